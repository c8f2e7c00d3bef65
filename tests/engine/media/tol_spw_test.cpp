// The view animations' layer: loading from files, frames over ticks for each end value, the state list
// and its save blocks, frame tables, random choices and pauses on a seeded generator, follow-ups and
// links, FRAMECHEVAL, half rate, the face areas against a per-pixel model, the cursor over an animation,
// and the screen-to-face mapping against a double-precision ray.
#include "engine/base/frame_clock.h"
#include "engine/base/paths.h"
#include "engine/media/tol_spw.h"
#include "platform/file_bounds.h"
#include "tests/engine/base/base_fixture.h"
#include "tests/engine/media/spw_fixtures.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

namespace Velkgen {
namespace {

using namespace spw_testing;

struct Hooked {
    std::int32_t chevalId = -1;
    std::int32_t frameCheval = 0;
    std::vector<std::int32_t> chevalFrames;
    int viewEntries = 0;
    CubeFaceCameras* cameras = nullptr;
    const Camera* warp = nullptr;
};
Hooked g;

// A 512 x 512 face image that needs no locking.
class FaceSurface : public CSurface {
public:
    FaceSurface() : store(512 * 512, 0x1234) {
        width = height = 512;
        pitch = 512;
        pixels = store.data();
    }
    void Lock(std::uint32_t) override {}
    void Unlock() override {}
    std::vector<std::uint16_t> store;
};

class TolSpwTest : public base_testing::BaseTest {
protected:
    void SetUp() override {
        BaseTest::SetUp();
        g = Hooked();
        TolSpwHooks hooks;
        hooks.chevalId = [] { return g.chevalId; };
        hooks.getFrameCheval = [] { return g.frameCheval; };
        hooks.setFrameCheval = [](std::int32_t frame) { g.chevalFrames.push_back(frame); };
        hooks.viewEntry = [] { ++g.viewEntries; };
        hooks.currentView = [] { return 12; };
        hooks.sceneName = [] { return "Yard.wam"; };
        hooks.faceCameras = [] { return g.cameras; };
        hooks.warpCamera = [] { return g.warp; };
        previous_ = TolSpw_SetHooks(hooks);
        TolSpw_MainInit();
        TolSpw_ClearStates();
        TakeStream();
    }
    void TearDown() override {
        TolSpw_End();
        TolSpw_ClearStates();
        TolSpw_SetHooks(previous_);
        BaseTest::TearDown();
    }

    // A file of frames frames, each a 2 x 2 square on face 0 at (4 x frame, 8).
    std::string Write(const std::string& name, int frames, int variant = 40) {
        std::vector<SpwTool::SpwFrame> list(static_cast<std::size_t>(frames));
        for (int f = 0; f < frames; ++f)
            list[static_cast<std::size_t>(f)].faces[0] = {true, spr_testing::Filled(2, 2, 200, 100, 50, 255),
                                                          4 * f, 8};
        SpwTool::SpwOptions options;
        options.variant = variant;
        SpwTool::WriteSpw((folder_ / name), list, options);
        return name;
    }
    int Load(const std::string& name, TolSpwObjectRecord object, TolSpwAnimationRecord anim) {
        return TolSpw_load(name.c_str(), object, anim);
    }
    static void Tick() {
        TolClock_SpwTickFlag = 1;
        TolSpw_GereAnims();
    }
    bool StreamHas(const std::string& text) { return TakeStream().find(text) != std::string::npos; }

    TolSpwHooks previous_;
};

TolSpwAnimationRecord Running(std::int32_t endValue = 0, std::int32_t start = 0) {
    TolSpwAnimationRecord anim;
    anim.initialState = 1;
    anim.animatedFlag = 1;
    anim.endValue = endValue;
    anim.startFrame = start;
    return anim;
}

TEST_F(TolSpwTest, EndValuesAsFramesOverTicks) {
    struct Case {
        std::int32_t endValue;
        std::vector<std::int32_t> frames; // after each tick
        std::int32_t finalState;
    } cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}, 1},
        {5, {1, 2, 3, 0, 1, 2, 3, 4, 0, 1}, 1},
        {-1, {-1, -1, -1}, 0},
    };
    const std::string file = Write("ABW1012000.SPW", 10);
    for (const Case& c : cases) {
        TolSpw_FreeAll();
        ASSERT_EQ(Load(file, {3, kTolSpwCharacter, 0}, Running(c.endValue)), 1);
        EXPECT_EQ(TolSpw_GetEntry(0).frameCount, 10);
        EXPECT_EQ(TolSpw_GetEntry(0).currentFrame, 0);
        std::vector<std::int32_t> seen;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            Tick();
            seen.push_back(TolSpw_GetEntry(0).currentFrame);
        }
        EXPECT_EQ(seen, c.frames) << "end value " << c.endValue;
        EXPECT_EQ(TolSpw_GetEntry(0).state, c.finalState) << "end value " << c.endValue;
    }
    // Without the tick flag nothing moves.
    TolSpw_FreeAll();
    Load(file, {3, kTolSpwCharacter, 0}, Running());
    TolClock_SpwTickFlag = 0;
    TolSpw_GereAnims();
    EXPECT_EQ(TolSpw_GetEntry(0).currentFrame, 0);
}

TEST_F(TolSpwTest, LoadingTakesTheRecordsFields) {
    const std::string file = Write("ABW1012000.SPW", 4);
    TolSpwAnimationRecord anim = Running(3, 1);
    anim.clickValue = 2;
    anim.pause = -7;
    anim.number = 2;
    ASSERT_EQ(Load(file, {9, kTolSpwObject, 44}, anim), 1);
    const TolSpw_Entry& e = TolSpw_GetEntry(0);
    EXPECT_EQ(e.id, 9);
    EXPECT_EQ(e.kind, kTolSpwObject);
    EXPECT_EQ(e.objectParameter, 44);
    EXPECT_EQ(e.startFrame, 1);
    EXPECT_EQ(e.currentFrame, 1);
    EXPECT_EQ(e.endFrame, 2);
    EXPECT_EQ(e.clickValue, 2);
    EXPECT_EQ(e.pauseCounter, 7);
    EXPECT_EQ(e.visible, 1);
    EXPECT_EQ(e.followUp, -1);
    EXPECT_EQ(e.frameTab[0], kTolSpwSlotFree);
    EXPECT_TRUE(TolSpw_IsActive());
    EXPECT_EQ(TolSpw_GetNbSpw(), 1);
    EXPECT_EQ(TolSpw_find_index_anum(9, 2), 0);

    // A file missing, or of another kind, is a warning and no entry.
    EXPECT_EQ(Load("NONE.SPW", {1, 1, 0}, anim), 0);
    EXPECT_TRUE(StreamHas("Can't load SPW :NONE.SPW (" + TolFile_GetPathWam("Yard.wam") + ")"));
    std::vector<std::uint8_t> bytes = SpwTool::BuildSpw({}, {});
    bytes[0] = 'X';
    spr_testing::WriteFile((folder_ / "BAD.SPW"), bytes);
    EXPECT_EQ(Load("BAD.SPW", {1, 1, 0}, anim), 0);
    EXPECT_TRUE(StreamHas("BAD.SPW (offset 0)"));
    bytes = SpwTool::Damage(SpwTool::BuildSpw({SpwTool::SpwFrame()}, {}), SpwTool::SpwDamage::ShortDirectory);
    spr_testing::WriteFile((folder_ / "SHORT.SPW"), bytes);
    SpwBankData* data = nullptr;
    EXPECT_EQ(TolSpw_LoadFile("SHORT.SPW", &data), 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_TRUE(StreamHas("SHORT.SPW (offset 12)"));
    // A bank without a frame: its count is named.
    spr_testing::WriteFile((folder_ / "EMPTY.SPW"), SpwTool::BuildSpw({}, {}));
    EXPECT_EQ(TolSpw_LoadFile("EMPTY.SPW", &data), 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_TRUE(StreamHas("EMPTY.SPW (offset 12)"));
    // One frame more than the table holds: the first frame's record now starts inside the table.
    bytes = SpwTool::BuildSpw({SpwTool::SpwFrame(), SpwTool::SpwFrame()}, {});
    const std::size_t count =
        8 + 4 + SprPaletteBytes(static_cast<std::uint32_t>(SprReadInt32(bytes.data() + 8)));
    bytes[count] = static_cast<std::uint8_t>(bytes[count] + 1);
    spr_testing::WriteFile((folder_ / "MORE.SPW"), bytes);
    EXPECT_EQ(TolSpw_LoadFile("MORE.SPW", &data), 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(TakeStream(),
              "erreur: #### Fichier .SPW incorrect :MORE.SPW (offset " + std::to_string(count + 4) + ")\n");
    // The first frame's record not where the table ends: every face of it would be read askew.
    bytes = SpwTool::BuildSpw({SpwTool::SpwFrame(), SpwTool::SpwFrame()}, {});
    bytes[count + 4] = static_cast<std::uint8_t>(bytes[count + 4] + 1);
    spr_testing::WriteFile((folder_ / "ASKEW.SPW"), bytes);
    EXPECT_EQ(TolSpw_LoadFile("ASKEW.SPW", &data), 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(TakeStream(),
              "erreur: #### Fichier .SPW incorrect :ASKEW.SPW (offset " + std::to_string(count + 4) + ")\n");
    EXPECT_EQ(TolSpw_Count(), 1);

    // A still entry of 128 frames or more does not fit its frame table.
    TolSpwAnimationRecord still = Running();
    still.animatedFlag = 0;
    EXPECT_EQ(Load(Write("BIG.SPW", 128), {2, 1, 0}, still), 0);
    EXPECT_TRUE(StreamHas("nbframe>MAX_FRAME_TAB for :128 (BIG.SPW)"));
    EXPECT_EQ(TolSpw_Count(), 2);
}

TEST_F(TolSpwTest, TheThirtyFifthAnimationIsAFatalReport) {
    const std::string file = Write("A.SPW", 1);
    for (int i = 0; i < kTolSpwMaxVisibles; ++i)
        ASSERT_EQ(Load(file, {i, 1, 0}, Running()), 1);
    EXPECT_EQ(Load(file, {99, 1, 0}, Running()), 0);
    EXPECT_EQ(base_testing::Fatal().quits, 1);
    EXPECT_TRUE(
        StreamHas("TolSpw_load(): n>MAX_SPW_VISIBLES for :A.SPW (" + TolFile_GetPathWam("Yard.wam") + ")"));
    EXPECT_EQ(TolSpw_Count(), kTolSpwMaxVisibles);
}

TEST_F(TolSpwTest, StateListAndItsSaveBlocks) {
    EXPECT_EQ(TolSpw_GetState(5, 1), 2);
    TolSpw_SetState(5, 0, 1);
    TolSpw_SetState(5, 1, 2);
    TolSpw_SetState(5, 1, 1);
    EXPECT_EQ(TolSpw_GetState(5, 1), 1);
    EXPECT_EQ(TolSpw_GetState(5, 2), 1);
    EXPECT_EQ(TolSpw_GetStateCount(), 2);

    const std::string file = Write("A.SPW", 3);
    TolSpwAnimationRecord one = Running(), two = Running();
    one.number = 1;
    two.number = 2;
    Load(file, {7, 1, 0}, one);
    Load(file, {7, 1, 0}, two);
    TolSpw_Disable(7, 1, false);
    EXPECT_EQ(TolSpw_GetEntry(0).state, 0);
    EXPECT_EQ(TolSpw_GetEntry(1).state, 1);
    EXPECT_EQ(TolSpw_GetState(7, 1), 0);
    TolSpw_GetEntry(1).state = 0;
    TolSpw_Enable(7, 1, 2);
    EXPECT_EQ(TolSpw_GetEntry(0).state, 0);
    EXPECT_EQ(TolSpw_GetEntry(1).state, 1);
    EXPECT_EQ(TolSpw_GetState(7, 1), 1);
    TolSpw_Disable(7, 1, true); // kept on screen, recorded hidden
    EXPECT_EQ(TolSpw_GetEntry(1).state, 1);
    EXPECT_EQ(TolSpw_GetState(7, 1), 0);

    // The 1025th distinct pair is refused.
    for (int i = TolSpw_GetStateCount(); i < kTolSpwMaxStates; ++i)
        TolSpw_SetState(1000 + i, 1, 3);
    TakeStream();
    TolSpw_SetState(5000, 1, 3);
    EXPECT_EQ(TolSpw_GetStateCount(), kTolSpwMaxStates);
    EXPECT_EQ(TolSpw_GetState(5000, 3), 2);
    EXPECT_TRUE(StreamHas("(5000, 3)"));

    // Written field by field and read back.
    std::vector<std::uint8_t> records(kTolSpwStateBlockSize), count(kTolSpwStateCountSize);
    TolSpw_WriteStateBlock(records.data());
    TolSpw_WriteStateCount(count.data());
    EXPECT_EQ(Le32(records.data() + 12), 5);
    EXPECT_EQ(Le32(records.data() + 16), 1);
    EXPECT_EQ(Le32(records.data() + 20), 2);
    EXPECT_EQ(Le32(count.data()), kTolSpwMaxStates);
    TolSpw_ClearStates();
    ASSERT_TRUE(TolSpw_ReadStateBlocks(records.data(), count.data()));
    EXPECT_EQ(TolSpw_GetStateCount(), kTolSpwMaxStates);
    EXPECT_EQ(TolSpw_GetState(7, 1), 0);
    EXPECT_EQ(TolSpw_GetState(1500, 3), 1);

    // A count outside 0..1024 is refused and changes nothing.
    for (std::int32_t bad : {-1, kTolSpwMaxStates + 1}) {
        SprWriteInt32(count.data(), bad);
        std::vector<std::uint8_t> zero(kTolSpwStateBlockSize);
        EXPECT_FALSE(TolSpw_ReadStateBlocks(zero.data(), count.data()));
        EXPECT_TRUE(StreamHas("nombre d'etats " + std::to_string(bad)));
        EXPECT_EQ(TolSpw_GetStateCount(), kTolSpwMaxStates);
        EXPECT_EQ(TolSpw_GetState(7, 1), 0);
    }
    SprWriteInt32(count.data(), 0);
    EXPECT_TRUE(TolSpw_ReadStateBlocks(records.data(), count.data()));
    EXPECT_EQ(TolSpw_GetState(7, 1), 2);
}

TEST_F(TolSpwTest, RecordedStatesDecideOnLoading) {
    const std::string file = Write("A.SPW", 3);
    // Without a record each keeps its own state.
    Load(file, {4, 1, 0}, Running());
    Load(file, {4, 1, 0}, Running());
    EXPECT_EQ(TolSpw_GetEntry(0).state, 1);
    EXPECT_EQ(TolSpw_GetEntry(1).state, 1);
    // Recorded shown: only the first loaded runs.
    TolSpw_FreeAll();
    TolSpw_SetState(4, 1, 1);
    TolSpwAnimationRecord hidden = Running();
    hidden.initialState = 0;
    Load(file, {4, 1, 0}, hidden);
    Load(file, {4, 1, 0}, Running());
    EXPECT_EQ(TolSpw_GetEntry(0).state, 1);
    EXPECT_EQ(TolSpw_GetEntry(1).state, 0);
    // Recorded hidden: hidden on every later visit.
    for (int visit = 0; visit < 2; ++visit) {
        TolSpw_FreeAll();
        TolSpw_SetState(4, 0, 1);
        Load(file, {4, 1, 0}, Running());
        EXPECT_EQ(TolSpw_GetEntry(0).state, 0);
    }
}

TEST_F(TolSpwTest, FrameTables) {
    const std::string file = Write("A.SPW", 3);
    TolSpwAnimationRecord still = Running();
    still.animatedFlag = 0;
    Load(file, {6, 2, 0}, still);
    Load(file, {6, 2, 0}, still);
    EXPECT_EQ(AddSpwToFrameTab(6, 2), 1);
    EXPECT_EQ(TolSpw_GetEntry(0).frameTab[0], 2);
    EXPECT_EQ(TolSpw_GetEntry(1).frameTab[0], 2);
    EXPECT_EQ(IsSpwInFrameTab(6, 2), 1);
    EXPECT_EQ(FindSpwInFrameTab(6, 2), 2);
    EXPECT_EQ(FindSpwInFrameTab(6, 1), -1);
    EXPECT_EQ(IsSpwInFrameTab(6, 1), 0);
    EXPECT_EQ(AddSpwToFrameTab(8, 1), 0);
    // An animation the scene file does not give is told with the scene file.
    const std::string scene = " (" + TolFile_GetPathWam("Yard.wam") + ")";
    EXPECT_TRUE(StreamHas("AddSpwToFrameTab impossible for - non trouvé - :8" + scene));
    EXPECT_EQ(SubSpwToFrameTab(6, 1), 0);
    EXPECT_TRUE(StreamHas("SubSpwToFrameTab impossible !! for :6 1"));
    EXPECT_EQ(SubSpwToFrameTab(8, 1), 1);

    // Fill the tables: the last entry's full table is a warning.
    for (int i = 1; i < kTolSpwFrameTabSize; ++i)
        ASSERT_EQ(AddSpwToFrameTab(6, i % 100), 1);
    EXPECT_EQ(AddSpwToFrameTab(6, 1), 0);
    EXPECT_TRUE(StreamHas("AddSpwToFrameTab impossible - Trop d'entrée - for :6"));
    // Removing from a full table moves the last slot's frame into the freed one and frees the last slot.
    const std::uint8_t last = TolSpw_GetEntry(0).frameTab[kTolSpwFrameTabSize - 1];
    EXPECT_EQ(SubSpwToFrameTab(6, 2), 1);
    EXPECT_EQ(TolSpw_GetEntry(0).frameTab[0], last);
    EXPECT_EQ(TolSpw_GetEntry(0).frameTab[kTolSpwFrameTabSize - 1], kTolSpwSlotFree);
    // Only the first entry changed; a full table without the frame passes the call on.
    EXPECT_EQ(TolSpw_GetEntry(1).frameTab[0], 2);
    ClearSpwFrameTab(6);
    EXPECT_EQ(TolSpw_GetEntry(0).frameTab[0], kTolSpwSlotFree);
    EXPECT_EQ(IsSpwInFrameTab(6, 2), 0);
    std::fill(std::begin(TolSpw_GetEntry(0).frameTab), std::end(TolSpw_GetEntry(0).frameTab),
              std::uint8_t{50});
    TolSpw_GetEntry(1).frameTab[0] = 2;
    EXPECT_EQ(SubSpwToFrameTab(6, 2), 1);
    EXPECT_EQ(TolSpw_GetEntry(1).frameTab[0], kTolSpwSlotFree);
    EXPECT_EQ(SubSpwToFrameTab(6, 2), 0); // the first table is full, the second has room: a warning
}

// The result CheckRnd's draw gives for a seed: (rand & 1023) / 10, at most 100.
int DrawFor(std::uint32_t seed) {
    platform::GameRandom random(seed);
    return std::min((random.Next() & 1023) / 10, 100);
}

TEST_F(TolSpwTest, RandomChoicesBySeed) {
    const std::string file = Write("A.SPW", 6);
    // Weights 30, 30 and 40: a draw of 0..30 picks entry 0, 31..60 entry 1, 61..100 entry 2.
    for (int want : {0, 1, 2}) {
        std::uint32_t seed = 1;
        while (true) {
            const int r = DrawFor(seed);
            if ((r <= 30 ? 0 : r <= 60 ? 1 : 2) == want)
                break;
            ++seed;
        }
        TolSpw_FreeAll();
        for (int i = 0; i < 3; ++i) {
            TolSpwAnimationRecord anim = Running(i == 0 ? 4 : 0);
            anim.number = i + 1;
            anim.randomWeight = i == 2 ? 40 : 30;
            anim.initialState = i == 0 ? 1 : 0;
            Load(file, {5, 1, 0}, anim);
        }
        TolSpw_GetEntry(0).currentFrame = -1;
        platform::ProcessRandom().Seed(seed);
        const int result = CheckRnd(0);
        const TolSpw_Entry& e = TolSpw_GetEntry(0);
        if (want == 0) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(e.currentFrame, 0);
            EXPECT_EQ(e.followUp, -1);
            continue;
        }
        // Entry 0 ends at frame 3 of 6: it plays out its remaining frames, then hands over.
        EXPECT_EQ(result, 1) << want;
        EXPECT_EQ(e.currentFrame, 3);
        EXPECT_EQ(e.endFrame, 6);
        EXPECT_EQ(e.followUp, want);
        EXPECT_TRUE(e.linkedByChoice);
        EXPECT_EQ(TolSpw_GetEntry(want).currentFrame, 0);
        EXPECT_EQ(TolSpw_GetEntry(want).endFrame, 6);
        // Played out, it stops and the chosen one runs from entry 0's start frame.
        for (int t = 0; t < 3; ++t)
            Tick();
        EXPECT_EQ(e.state, 0) << want;
        EXPECT_EQ(TolSpw_GetEntry(want).state, 1);
        EXPECT_EQ(TolSpw_GetEntry(want).currentFrame, 0);
    }
    // No weight, or a follow-up: no choice.
    TolSpw_GetEntry(1).followUp = 2;
    EXPECT_EQ(CheckRnd(1), 0);
    TolSpw_GetEntry(1).record.randomWeight = 0;
    TolSpw_GetEntry(1).followUp = -1;
    EXPECT_EQ(CheckRnd(1), 0);
}

TEST_F(TolSpwTest, SeventeenCandidatesAreAWarning) {
    const std::string file = Write("A.SPW", 1);
    for (int i = 0; i < kTolSpwMaxAnim + 1; ++i) {
        TolSpwAnimationRecord anim = Running();
        anim.randomWeight = 1;
        Load(file, {5, 1, 0}, anim);
    }
    TakeStream();
    CheckRnd(0);
    // The animations come from the scene file, which is named.
    EXPECT_TRUE(
        StreamHas("### Erreur ### MAX_ANIM dans 'CheckRnd' (" + TolFile_GetPathWam("Yard.wam") + ")"));
}

TEST_F(TolSpwTest, PausesWaitThenDrawTheirLength) {
    const std::string file = Write("A.SPW", 2);
    TolSpwAnimationRecord anim = Running();
    anim.pause = -40;
    Load(file, {5, 1, 0}, anim);
    platform::ProcessRandom().Seed(99);
    platform::GameRandom copy(99);
    Tick(); // 0 -> 1
    std::vector<std::int32_t> frames;
    for (int t = 0; t < 42; ++t) {
        Tick();
        frames.push_back(TolSpw_GetEntry(0).currentFrame);
    }
    // It ends, waits the record's 40 ticks, then restarts with a new pause of 10 + a random part.
    std::vector<std::int32_t> expected(40, -1);
    expected.push_back(0);
    expected.push_back(1);
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(TolSpw_GetEntry(0).pauseCounter, 10 + copy.Next() * 40 / 32767);
}

TEST_F(TolSpwTest, FollowUpsAndLinks) {
    const std::string file = Write("A.SPW", 3);
    int recordA = 0, recordB = 0;
    TolSpwAnimationRecord a = Running(0, 1), b = Running();
    a.identity = &recordA;
    a.link = 'B';
    a.linked = &recordB;
    a.number = 1;
    b.identity = &recordB;
    b.initialState = 0;
    b.number = 2;
    Load(file, {5, 1, 0}, a);
    Load(file, {5, 1, 0}, b);
    TolSpw_AfterLoad();
    EXPECT_EQ(g.viewEntries, 1);
    EXPECT_EQ(TolSpw_GetEntry(0).followUp, 1);
    EXPECT_EQ(TolSpw_FindByAnimation(&recordB), 1);
    Tick();
    Tick();
    EXPECT_EQ(TolSpw_GetEntry(0).state, 0);
    EXPECT_EQ(TolSpw_GetEntry(1).state, 1);
    EXPECT_EQ(TolSpw_GetEntry(1).currentFrame, 1);

    // A link byte of 0 links nothing; the script ties them by number.
    TolSpw_FreeAll();
    a.link = 0;
    Load(file, {5, 1, 0}, a);
    Load(file, {5, 1, 0}, b);
    TolSpw_AfterLoad();
    EXPECT_EQ(TolSpw_GetEntry(0).followUp, -1);
    EXPECT_EQ(TolSpw_SetNextAnim(5, 1, 2), 1);
    EXPECT_EQ(TolSpw_GetEntry(0).followUp, 1);
    TolSpw_find_index_anum(5, 9);
    const std::string scene = " (" + TolFile_GetPathWam("Yard.wam") + ")";
    EXPECT_TRUE(
        StreamHas("TolSpw_find_index_anum(): vue 12 ! TolSpw_find_index_anum(5, 9) introuvable" + scene));
    TolSpw_find_index(8);
    EXPECT_TRUE(StreamHas("TolSpw_find_index(): vue 12 ! TolSpw_find_index(8) introuvable" + scene));
}

// A bank the view left out goes unnoticed until a caller looks for its sprite set and cannot go on
// without it: the report names the bank, and one left out for its size, told then as one the game goes
// on without, is told again as one it cannot go on without, so that its last warning says what follows.
TEST_F(TolSpwTest, ABankLeftOutIsNamedByTheCallerThatCannotGoOnWithoutIt) {
    const std::string good = Write("G.SPW", 3);
    const std::string huge = Write("H.SPW", 3);
    std::filesystem::resize_file(folder_ / huge, (std::uint64_t{1} << 32) + 1);
    const std::string size = std::to_string((std::uint64_t{1} << 32) + 1);
    const std::string bound = std::to_string(platform::bounds::kAnimationBank.bytes);
    const std::string told = huge + " holds " + size + " bytes, more than the " + bound +
                             " bytes an animation bank can use: the game ";
    const struct {
        const char* name;
        std::string file;
        std::string first;  // told at the view's load
        std::string needed; // told again before the report, empty for none
    } cases[] = {
        {"past its bound", huge, told + "goes on without it", told + "cannot go on without it"},
        {"missing", "M.SPW", "#### Fichier .SPW introuvable :M.SPW", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TolSpw_FreeAll();
        TolDebug_ForgetDamage();
        TakeStream();
        ASSERT_EQ(Load(good, {5, kTolSpwObject, 0}, Running()), 1);
        EXPECT_EQ(Load(c.file, {7, kTolSpwObject, 0}, Running()), 0);
        EXPECT_TRUE(StreamHas(c.first));
        // Another set's lookup names nothing of it.
        EXPECT_EQ(TolSpw_find_index(5), 0);
        EXPECT_EQ(TolSpw_NeededBanks(5), "");
        EXPECT_EQ(TakeStream(), "");

        TolSpw_find_index(7);
        const std::string stream = TakeStream();
        const std::string report = "TolSpw_find_index(): vue 12 ! TolSpw_find_index(7) introuvable (" +
                                   TolFile_GetPathWam("Yard.wam") + "); its bank " + c.file + " was left out";
        const std::size_t fatal = stream.find(report);
        EXPECT_NE(fatal, std::string::npos) << stream;
        if (!c.needed.empty()) {
            EXPECT_LT(stream.find("warning: " + c.needed), fatal) << stream;
        } else {
            EXPECT_EQ(stream.find("cannot go on"), std::string::npos) << stream;
        }
        TolSpw_find_index_anum(7, 3);
        EXPECT_TRUE(StreamHas("TolSpw_find_index_anum(7, 3) introuvable (" + TolFile_GetPathWam("Yard.wam") +
                              "); its bank " + c.file + " was left out"));

        // The next view's load forgets it.
        TolSpw_FreeAll();
        EXPECT_EQ(TolSpw_NeededBanks(7), "");
    }
}

TEST_F(TolSpwTest, FrameChevalFollowsTheHorse) {
    const std::string file = Write("A.SPW", 8);
    g.chevalId = 11;
    g.frameCheval = 4;
    Load(file, {11, kTolSpwZone, 0}, Running());
    EXPECT_EQ(TolSpw_GetEntry(0).currentFrame, 4);
    Tick();
    Tick();
    EXPECT_EQ(g.chevalFrames, (std::vector<std::int32_t>{5, 6}));
}

// The face pixels a set of frames covers within the caller's rectangles, pixel by pixel.
using PixelSet = std::set<std::tuple<int, int, int>>;

PixelSet Covered(const SpanRegionList& regions) {
    PixelSet out;
    for (int f = 0; f < 6; ++f) {
        const SpanRegionList::Rows& rows = regions.Face(f);
        for (int y = 0; y < static_cast<int>(rows.size()); ++y)
            for (SpanLink* s = rows[static_cast<std::size_t>(y)].sentinel->next;
                 s != rows[static_cast<std::size_t>(y)].sentinel; s = s->next)
                for (int x = s->x0; x <= s->x1; ++x)
                    out.insert({f, x, y});
    }
    return out;
}

TEST_F(TolSpwTest, FaceAreasMatchAPixelModel) {
    // Frames 0..3: a 6 x 5 square at (4 f + 10, 20 + f) on face 0 and at (500, 3 f) on face 3, which
    // reaches past the face's edge.
    std::vector<SpwTool::SpwFrame> frames(4);
    for (int f = 0; f < 4; ++f) {
        frames[static_cast<std::size_t>(f)].faces[0] = {true, spr_testing::Filled(6, 5, 9, 9, 9, 255),
                                                        4 * f + 10, 20 + f};
        frames[static_cast<std::size_t>(f)].faces[3] = {true, spr_testing::Filled(6, 5, 9, 9, 9, 255), 509,
                                                        3 * f};
    }
    SpwTool::WriteSpw((folder_ / "Z.SPW"), frames, {});
    TolSpwAnimationRecord still = Running();
    still.animatedFlag = 0;
    Load("Z.SPW", {1, 1, 0}, still);
    Load("Z.SPW", {2, 1, 0}, Running(0, 2));
    TolSpw_GetEntry(0).frameTab[0] = 1;
    TolSpw_GetEntry(0).frameTab[1] = kTolSpwSlotSkipped;
    TolSpw_GetEntry(0).frameTab[2] = 3;

    const ClipRect clipSets[][6] = {
        {ClipRect(0, 0, 511, 511), {}, {}, ClipRect(0, 0, 511, 511), {}, {}},
        {ClipRect(14, 21, 23, 24), {}, {}, ClipRect(505, 2, 511, 9), {}, {}},
        {ClipRect(100, 100, 200, 200), {}, {}, ClipRect(0, 0, 10, 10), {}, {}},
    };
    for (int entry = 0; entry < 2; ++entry)
        for (const auto& clips : clipSets) {
            SpanRegionList regions(512);
            TolSpw_AddZonesToRegion(entry, regions, clips);
            PixelSet model;
            const std::vector<int> shown = entry == 0 ? std::vector<int>{1, 3} : std::vector<int>{2};
            for (int f : shown)
                for (auto [face, left, top] : {std::tuple{0, 4 * f + 10, 20 + f}, std::tuple{3, 509, 3 * f}})
                    // The frame's rectangle runs from its corner to corner + size, both taken.
                    for (int y = top; y <= top + 5; ++y)
                        for (int x = left; x <= left + 6; ++x)
                            if (clips[face].Contains(x, y) && x < 512 && y < 512)
                                model.insert({face, x, y});
            EXPECT_EQ(Covered(regions), model) << "entry " << entry;
        }
}

// Frames past 127 in the table are frames like the others, not negative numbers.
TEST_F(TolSpwTest, FrameTablesHoldFramesPast127) {
    constexpr int kFrame = 200;
    std::vector<SpwTool::SpwFrame> frames(kFrame + 1);
    frames[kFrame].faces[0] = {true, spr_testing::Filled(6, 5, 9, 9, 9, 255), 40, 50};
    SpwTool::WriteSpw((folder_ / "H.SPW"), frames, {});
    TolSpwAnimationRecord still = Running();
    still.animatedFlag = 0;
    Load("H.SPW", {3, 1, 0}, still);
    ASSERT_EQ(AddSpwToFrameTab(3, kFrame), 1);
    EXPECT_EQ(FindSpwInFrameTab(3, kFrame), kFrame);
    const ClipRect clips[6] = {ClipRect(0, 0, 511, 511)};
    SpanRegionList regions(512);
    TolSpw_AddZonesToRegion(0, regions, clips);
    PixelSet model;
    for (int y = 50; y <= 55; ++y)
        for (int x = 40; x <= 46; ++x)
            model.insert({0, x, y});
    EXPECT_EQ(Covered(regions), model);
    EXPECT_EQ(SubSpwToFrameTab(3, kFrame), 1);
    EXPECT_EQ(IsSpwInFrameTab(3, kFrame), 0);
}

// A warp camera of the screen, turned by q.
void SetUpWarp(Camera& warp, const Quaternion& q) {
    warp.SetProjection(Camera::kDefaultFieldOfView, 640, 480, 4, 3);
    warp.SetViewport(ClipRect(0, 0, 639, 479));
    warp.frame.SetOrientation(WorldFrame(), q);
}

Quaternion RandomTurn(platform::GameRandom& random) {
    Eigen::Vector4d v;
    for (int i = 0; i < 4; ++i)
        v[i] = random.Next() / 16383.5 - 1.0;
    v.normalize();
    return Quaternion(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                      static_cast<float>(v[3]));
}

Eigen::Quaterniond ToEigen(const Quaternion& q) {
    return Eigen::Quaterniond(q.w, q.x, q.y, q.z);
}

TEST_F(TolSpwTest, ScreenToFaceFollowsARayThroughTheCube) {
    CubeFaceCameras cameras(512);
    Camera warp;
    platform::GameRandom random(5);
    int compared = 0;
    for (int turn = 0; turn < 40; ++turn) {
        const Quaternion q = RandomTurn(random);
        SetUpWarp(warp, q);
        for (int k = 0; k < 12; ++k) {
            const float sx = static_cast<float>(random.Next() % 640),
                        sy = static_cast<float>(random.Next() % 480);
            int x = 0, y = 0, face = -2;
            TolSpw_ScreenToFace(cameras, warp, sx, sy, &x, &y, &face);
            // The ray in world space, in double precision.
            const Eigen::Vector3d eye((sx - warp.CenterX()) / warp.FocalX(),
                                      (sy - warp.CenterY()) / warp.FocalY(), 1.0);
            const Eigen::Vector3d ray = ToEigen(q) * eye;
            const Camera& faceCamera = cameras.GetFaceCamera(0);
            int wantFace = -1;
            double px = 0, py = 0;
            bool nearEdge = false;
            for (int f = 0; f < 6 && wantFace < 0; ++f) {
                const Eigen::Vector3d local = ToEigen(cameras.Orientation(f)).conjugate() * ray;
                if (local.z() <= 0)
                    continue;
                px = faceCamera.FocalX() * local.x() / local.z() + faceCamera.CenterX();
                py = faceCamera.FocalY() * local.y() / local.z() + faceCamera.CenterY();
                // Pixels are the projection truncated toward zero, as every conversion here.
                for (double v : {px, py})
                    nearEdge |= std::fabs(v + 1.0) < 0.01 || std::fabs(v - 512.0) < 0.01 ||
                                std::fabs(v - std::round(v)) < 1e-3;
                const double ix = std::trunc(px), iy = std::trunc(py);
                if (ix >= 0 && ix <= 511 && iy >= 0 && iy <= 511)
                    wantFace = f;
            }
            if (nearEdge)
                continue;
            ++compared;
            ASSERT_EQ(face, wantFace) << sx << "," << sy;
            EXPECT_EQ(x, static_cast<int>(px));
            EXPECT_EQ(y, static_cast<int>(py));
        }
    }
    EXPECT_GT(compared, 300);
}

TEST_F(TolSpwTest, CursorOverByKindAndHalfRateDrawing) {
    CubeFaceCameras cameras(512);
    Camera warp;
    SetUpWarp(warp, Quaternion::Identity());
    g.cameras = &cameras;
    g.warp = &warp;
    int cx = 0, cy = 0, face = -1;
    TolSpw_ScreenToFace(cameras, warp, 320, 240, &cx, &cy, &face);
    ASSERT_EQ(face, 0);
    // A square whose rectangle holds the centre pixel, on face 0.
    std::vector<SpwTool::SpwFrame> frames(1);
    frames[0].faces[0] = {true, spr_testing::Filled(10, 10, 255, 0, 0, 255), cx - 5, cy - 5};
    SpwTool::WriteSpw((folder_ / "C.SPW"), frames, {});
    ClipRect clips[6] = {ClipRect(0, 0, 511, 511)};
    FaceSurface surfaces[6];
    CSurface* const faces[6] = {&surfaces[0], &surfaces[1], &surfaces[2],
                                &surfaces[3], &surfaces[4], &surfaces[5]};
    struct Case {
        std::int32_t kind, click;
        int over;
    } cases[] = {{1, 2, 2}, {2, 3, 1}, {3, 1, 2}, {4, 4, 1}, {1, 0, 0}};
    for (const Case& c : cases) {
        TolSpw_FreeAll();
        TolSpwAnimationRecord anim = Running();
        anim.clickValue = c.click;
        Load("C.SPW", {1, c.kind, 0}, anim);
        TolSpw_ResetCursorOver();
        EXPECT_EQ(TolSpw_DrawFrames(0, faces, clips), c.over != 0) << c.kind;
        EXPECT_EQ(TolSpw_GetCursorOver(), c.over) << c.kind;
    }
    // A half-rate entry is drawn on odd ticks only.
    for (int tick = 0; tick < 2; ++tick) {
        surfaces[0].store.assign(surfaces[0].store.size(), 0x1234);
        TolSpw_GetEntry(0).halfRate = 1;
        TolSpw_DrawFrames(0, faces, clips);
        const bool odd = (TolClock_GetTickCount() & 1) != 0;
        EXPECT_EQ(surfaces[0].store[static_cast<std::size_t>(cy * 512 + cx)] != 0x1234, odd);
        TolClock_Tick(nullptr);
    }
    // Outside the caller's rectangle nothing is drawn.
    surfaces[0].store.assign(surfaces[0].store.size(), 0x1234);
    TolSpw_GetEntry(0).halfRate = 0;
    clips[0] = ClipRect(0, 0, 10, 10);
    TolSpw_DrawFrames(0, faces, clips);
    EXPECT_EQ(surfaces[0].store, std::vector<std::uint16_t>(512 * 512, 0x1234));
}

TEST_F(TolSpwTest, ZonesOfFramesOutsideTheFileAndOfDamagedFiles) {
    Load(Write("A.SPW", 3), {1, 1, 0}, Running());
    const TolSpw_Entry& e = TolSpw_GetEntry(0);
    TolSpwZone zones[6];
    for (std::int32_t frame : {3, -1, -2, 65536}) {
        zones[0] = TolSpwZone{1, 1, 1, 1};
        Get_ZoneSpw(e.data, e.size, frame, zones);
        EXPECT_FALSE(zones[0].Present()) << frame;
    }
    Get_ZoneSpw(e.data, e.size, 2, zones);
    EXPECT_EQ(zones[0].width, 2);
    EXPECT_EQ(zones[0].x, -8);
    EXPECT_EQ(zones[0].y, -8);
    EXPECT_EQ(base_testing::Fatal().quits, 0);

    const std::vector<std::uint8_t> whole = SpwTool::BuildSpw(
        {SpwTool::SpwFrame{{SpwTool::SpwFacePicture{true, spr_testing::Filled(2, 2, 1, 1, 1, 255), 0, 0}}}},
        {});
    // The first frame's offset led into the frame table: the frames' records follow it.
    std::vector<std::uint8_t> intoTable = whole;
    const std::size_t firstOffset =
        8 + 4 + SprPaletteBytes(static_cast<std::uint32_t>(SprReadInt32(whole.data() + 8))) + 4;
    std::fill_n(intoTable.begin() + static_cast<std::ptrdiff_t>(firstOffset), 4, std::uint8_t{0});
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{"a face offset", SpwTool::Damage(whole, SpwTool::SpwDamage::FaceOffset)}};
    // A frame offset into the table is refused at loading, naming the entry.
    spr_testing::WriteFile(folder_ / "T.SPW", intoTable);
    SpwBankData* refused = nullptr;
    EXPECT_EQ(TolSpw_LoadFile("T.SPW", &refused), 0u);
    EXPECT_TRUE(StreamHas("T.SPW (offset " + std::to_string(firstOffset) + ")"));
    int quits = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spr_testing::WriteFile(folder_ / "D.SPW", c.bytes);
        Load("D.SPW", {2, 1, 0}, Running());
        const TolSpw_Entry& d = TolSpw_GetEntry(TolSpw_GetNbSpw() - 1);
        // The entry read is this case's bank.
        ASSERT_EQ(SprReadInt32(SprBank_Bytes(d.data) + firstOffset - 8),
                  SprReadInt32(c.bytes.data() + firstOffset));
        Get_ZoneSpw(d.data, d.size, 0, zones);
        EXPECT_EQ(base_testing::Fatal().quits, ++quits);
        EXPECT_TRUE(StreamHas("corrompues (D.SPW, frame 0, offset"));
    }
}

TEST_F(TolSpwTest, ACutBankIsDrawnAsFarAsItGoesAndNamedOnce) {
    // A run-length layout and a plain one, each cut inside its last record's pixels.
    for (const int variant : {40, 4}) {
        const std::string name = "CUT" + std::to_string(variant) + ".SPW";
        Write(name, 1, variant);
        std::string bytes = testing_files::ReadFile(folder_ / name);
        // The writer leaves 16 bytes after the last record: 3 more go into its pixels.
        bytes.resize(bytes.size() - 16 - 3);
        testing_files::WriteFile(folder_ / name, bytes);
        ASSERT_EQ(Load(name, {variant, 1, 0}, Running()), 1) << variant;
        const TolSpw_Entry& e = TolSpw_GetEntry(TolSpw_Count() - 1);
        std::vector<std::uint16_t> pixels(std::size_t{kTolSpwFaceSize} * kTolSpwFaceSize);
        TolSpwFaceImage image;
        image.pixels = pixels.data();
        TolSpw_BlitFrame(e.data, image, 0, 0);
        TolSpw_BlitFrame(e.data, image, 0, 0);
        const std::string stream = TakeStream();
        const std::string told = "Fichier .SPW incorrect :" + name + " (image 0, face 0";
        const std::size_t at = stream.find(told);
        EXPECT_NE(at, std::string::npos) << variant << stream;
        EXPECT_EQ(stream.find(told, at + 1), std::string::npos) << variant;
    }
}

} // namespace
} // namespace Velkgen
