// The ambient sounds of a view: slots, random starts, placing by a stand-in positional routine, the fade
// across a travel video and the release after it.
#include "engine/base/paths.h"
#include "platform/random.h"
#include "tests/engine/media/sound_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace {

using sound_testing::SoundTest;
using sound_testing::WriteBytes;
using testing::ElementsAre;
using testing::HasSubstr;

// What the scene knows of one sound. The engine is given pointers to the source and to the
// strings, so a record has to stay in place while a slot uses it.
struct Record {
    std::string name;
    TolSoundSource source{};
    std::vector<int> chances;
    std::vector<std::string> recordings;
};

// The scene as the hooks show it.
struct Scene {
    std::string name = "bigile1.wam";
    // A map keeps its records at fixed addresses when others are added. The slots hold pointers to
    // the sources, which a growing vector would leave dangling.
    std::map<int, Record> sounds;
    std::map<int, std::vector<int>> views; // view number: sound ids
    // 0 stands for no current view and makes the currentView hook return false.
    int current = 1;
    std::vector<std::array<float, 3>> listeners; // what the positional routine was given
};
// Global because the hooks are functions without captures and have no other way to reach the
// scene.
Scene g_scene;

// Connects the engine's questions about the scene to g_scene, which a test can change between two
// calls.
TolSoundHooks SceneHooks() {
    TolSoundHooks hooks;
    hooks.currentView = [](TolSoundView* view) {
        if (g_scene.current == 0)
            return false;
        view->number = g_scene.current;
        // Every sound gets the same three parameters. The last, 7, comes back through soundPan3D
        // in the source's copied field, which shows that they were passed on.
        for (int id : g_scene.views[g_scene.current])
            view->sounds.push_back(TolViewSound{id, {0.5f, 1.0f, 7.0f}});
        return true;
    };
    hooks.sceneSound = [](int id, TolSceneSound* sound) {
        const auto found = g_scene.sounds.find(id);
        if (found == g_scene.sounds.end())
            return false;
        Record& r = found->second;
        sound->name = r.name.c_str();
        sound->source = &r.source;
        // Only as many entries as the record has are filled in, so a record may give a single
        // chance and leave the others as the engine passed them.
        for (std::size_t i = 0; i < r.chances.size(); ++i)
            sound->chances[i] = static_cast<std::int8_t>(r.chances[i]);
        for (std::size_t i = 0; i < r.recordings.size(); ++i)
            sound->recordings[i] = r.recordings[i].c_str();
        return true;
    };
    hooks.sceneName = [] { return g_scene.name.c_str(); };
    // Writes fixed levels instead of computing them from a distance, so a test can tell a placed
    // sound (200 and 100) from a silent one and see any fade applied afterwards. The listener is
    // noted for the travel test.
    hooks.soundPan3D = [](TolSoundSource* source, const float listener[3], const float params[3], float,
                          float) {
        source->level1 = 200;
        source->level2 = 100;
        source->copied = static_cast<std::int32_t>(params[2]);
        g_scene.listeners.push_back({listener[0], listener[1], listener[2]});
    };
    return hooks;
}

class AmbientTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        // Replacing the scene destroys the old records, which is why TearDown has to empty the
        // slots first.
        g_scene = Scene();
        TolSound_SetHooks(SceneHooks());
        // 2205 frames at 22050 Hz last a tenth of a second, so a sound still heard after a second
        // must be looping.
        for (const char* name : {"bed.apc", "call1.apc", "call2.apc", "wind.apc"})
            WriteBytes(DiscApc(name), apc_test::Encode(apc_test::Sine(22050, 1, 2205, 200, 5000)));
        g_scene.sounds[1] = Record{"bed", {}, {100, 0, 0, 0}, {"bed.apc"}};
        // Recordings with chances of 30 and 30 leave 40 in a hundred for a pause. A single chance
        // of 100, as for the other two, means a bed that starts at once and loops.
        g_scene.sounds[2] = Record{"call", {}, {30, 30, 0, 0}, {"call1.apc", "call2.apc"}};
        g_scene.sounds[3] = Record{"wind", {}, {100, 0, 0, 0}, {"wind.apc"}};
        g_scene.views[1] = {1, 2};
        // Both views contain sound 1, so a move between them has one source to keep, one to drop
        // and one to add.
        g_scene.views[2] = {1, 3};
    }
    void TearDown() override {
        // Has to come before the base TearDown and the next SetUp, while the sources the slots
        // point to still exist.
        TolSound_FreeBruitagesWarp();
        SoundTest::TearDown();
    }
    static TolSoundSource* Source(int id) { return &g_scene.sounds[id].source; }
    static bool Playing(int slot) { return TolSound_get_voice_state(kTolSoundFirstAmbientVoice + slot) != 0; }
};

TEST_F(AmbientTest, ALoopingBedStartsAtOnceSilentAndIsPlacedTheNextFrame) {
    TolSound_InitBruitagesWarp();
    const BruitageSlot& slot = TolSound_GetBruitageSlot(0);
    EXPECT_EQ(slot.sound, Source(1));
    ASSERT_GE(slot.ids[0], 0);
    EXPECT_EQ(slot.ids[1], -1);
    EXPECT_EQ(TolSound_GetEntry(slot.ids[0])->source, Source(1));
    // Loading does not set the loop. The first TolSound_GereBruitagesWarp does so when it starts a
    // recording with a chance of 100.
    EXPECT_EQ(TolSound_GetEntry(slot.ids[0])->loop, 0);

    TolSound_GereBruitagesWarp();
    EXPECT_TRUE(Playing(0));
    EXPECT_EQ(slot.current, 0);
    EXPECT_EQ(TolSound_GetEntry(slot.ids[0])->loop, 1);
    EXPECT_EQ(Source(1)->level1, 0); // silent until placed
    EXPECT_EQ(Source(1)->level2, 0);
    // Starting and placing take two calls: the first leaves the levels at 0, and only this one
    // asks the positional hook.
    TolSound_GereBruitagesWarp();
    EXPECT_EQ(Source(1)->level1, 200);
    EXPECT_EQ(Source(1)->copied, 7);
    const float listener[3] = {1093.7f, 593.859f, 324.556f};
    ASSERT_FALSE(g_scene.listeners.empty());
    EXPECT_EQ(g_scene.listeners.back(), (std::array<float, 3>{listener[0], listener[1], listener[2]}));
    Pass(1.0); // longer than the recording: it loops
    TolSound_GereBruitagesWarp();
    EXPECT_TRUE(Playing(0));
}

TEST_F(AmbientTest, ThirtyThirtyChancesChooseARecordingOrAPause) {
    for (std::uint32_t seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u}) {
        SCOPED_TRACE(seed);
        TolSound_FreeBruitagesWarp();
        g_scene.views[1] = {2};
        TolSound_InitBruitagesWarp();
        // Seeded after the loading, so that the next draw is the one made by
        // TolSound_GereBruitagesWarp.
        platform::ProcessRandom().Seed(seed);
        // A second generator with the same seed repeats the engine's draws, in the same order:
        // first the choice, then the length of the pause if there is one.
        platform::GameRandom mirror(seed);
        const int tick = TolClock_GetTickCount();
        TolSound_GereBruitagesWarp();
        const BruitageSlot& slot = TolSound_GetBruitageSlot(0);
        // Below 30 is the first recording, 30 to 59 the second, the rest a pause. A draw of 16000
        // gives 48, so the second recording.
        const int r = mirror.Next() * 100 / 32767;
        if (r < 60) {
            EXPECT_EQ(slot.current, r < 30 ? 0 : 1) << r;
            EXPECT_TRUE(Playing(0));
            EXPECT_EQ(TolSound_GetEntry(slot.ids[slot.current])->loop, 0);
        } else {
            // A pause lasts at least 15 ticks. A draw of 16000 gives 19 + 15 = 34.
            const int pause = mirror.Next() * 40 / 32767 + 15;
            EXPECT_EQ(slot.nextTry, tick + pause) << r;
            EXPECT_FALSE(Playing(0));
            // No start before the pause is over, then one frame to clear it, then a new draw.
            Tick(pause);
            TolSound_GereBruitagesWarp();
            EXPECT_NE(slot.nextTry, 0);
            Tick(1);
            TolSound_GereBruitagesWarp();
            EXPECT_EQ(slot.nextTry, 0);
        }
    }
}

TEST_F(AmbientTest, OnlyTheListedScenesHaveAmbientSounds) {
    g_scene.name = "Ailleurs.wam";
    TolSound_InitBruitagesWarp();
    EXPECT_EQ(TolSound_GetBruitageSlot(0).sound, nullptr);
    // An unlisted scene does not even load its recordings, so the first entry of the sound table
    // stays empty.
    EXPECT_EQ(TolSound_GetEntry(0)->data, nullptr);

    g_scene.name = "CHINE.WAM"; // listed, compared without case, and no row for its view
    TolSound_InitBruitagesWarp();
    EXPECT_EQ(TolSound_GetBruitageSlot(0).sound, Source(1));
    // Without a row for the view the listener stands at the origin, which the travel test below
    // uses as its destination.
    float position[3], travel[3];
    TolSound_GetListener(position, travel);
    EXPECT_THAT(position, ElementsAre(0.0f, 0.0f, 0.0f));

    g_scene.current = 0;
    TolSound_InitBruitagesWarp();
    EXPECT_THAT(Warnings(), ElementsAre("TolSound_InitBruitagesWarp(): current_vue=NULL!!!"));
}

TEST_F(AmbientTest, MoreThanEightSourcesOverflow) {
    // With sounds 1 and 2 the view has eleven sources for eight slots. Slots 2 to 7 take 10 to 15,
    // and the remaining three give a single warning.
    for (int id = 10; id < 19; ++id) {
        g_scene.sounds[id] = Record{"s", {}, {100}, {"wind.apc"}};
        g_scene.views[1].push_back(id);
    }
    g_scene.views[1].push_back(99); // no such record: skipped
    TolSound_InitBruitagesWarp();
    // The view's list comes from its scene file, which the report names.
    EXPECT_THAT(Warnings(), ElementsAre("TolSound_InitBruitagesWarp(vue 1) : tbl_bruits_du_warp OVERFLOW (" +
                                        TolFile_GetPathWam("bigile1.wam") + ")"));
    EXPECT_EQ(TolSound_GetBruitageSlot(7).sound, Source(15));
}

TEST_F(AmbientTest, ASharedSourcePlaysOnAcrossAMoveAndTheOtherFadesAndIsFreed) {
    // With its usual chances the call might draw a pause. 100 makes sure it is playing when the
    // move begins.
    g_scene.sounds[2].chances = {100, 0, 0, 0};
    TolSound_InitBruitagesWarp();
    TolSound_GereBruitagesWarp();
    ASSERT_TRUE(Playing(0));
    ASSERT_TRUE(Playing(1));
    const int bed = TolSound_GetBruitageSlot(0).ids[0];
    const int call = TolSound_GetBruitageSlot(1).ids[0];
    // Drops the lines of the first loading, so that a load line for the bed found later can only
    // come from the move.
    NewLogLines();

    g_scene.current = 2;
    TolSound_InitBruitagesWarp();
    EXPECT_EQ(TolSound_GetBruitageSlot(0).ids[0], bed);
    EXPECT_EQ(TolSound_GetBruitageSlot(1).sound, Source(2)); // still there until the video ends
    EXPECT_EQ(TolSound_GetBruitageSlot(2).sound, Source(3));
    int loads = 0;
    for (const std::string& line : NewLogLines())
        loads += line.find("**Bruitage bed :Load:") != std::string::npos;
    EXPECT_EQ(loads, 0);

    constexpr int kFrames = 30;
    TolSound_InitBruitagesHnm(kFrames);
    g_scene.listeners.clear();
    for (int e = 0; e < kFrames; ++e) {
        TolSound_GereBruitagesHnm();
        // The levels stay full for about a third of the video and then fall in a line. With 30
        // frames the divisor is 19.8: frame 10 gives 1.01 and still 200, frame 11 gives 0.96 and
        // 191, the last frame 0.05 and 10.
        const float f = (kFrames - e) / (kFrames * 0.66f);
        EXPECT_EQ(Source(2)->level1, f < 1 ? static_cast<int>(200 * f) : 200) << e;
        EXPECT_EQ(Source(1)->level1, 200) << e;
    }
    // The listener travels from the first view's place to the second's (the origin).
    ASSERT_GE(g_scene.listeners.size(), 2u);
    EXPECT_FLOAT_EQ(g_scene.listeners[0][0], 1093.7f);
    // The last step is taken with one thirtieth of the way still to go, so the listener is at 36.5
    // and not yet at 0.
    EXPECT_NEAR(g_scene.listeners.back()[0], 1093.7f / kFrames, 0.01f);

    // Only now is the source missing from the new view released, together with its recording and
    // voice. The shared bed keeps its entry and plays on.
    TolSound_InitBruitagesApresFli();
    EXPECT_EQ(TolSound_GetBruitageSlot(1).sound, nullptr);
    EXPECT_EQ(TolSound_GetEntry(call)->data, nullptr);
    EXPECT_FALSE(Playing(1));
    EXPECT_TRUE(Playing(0));
    EXPECT_EQ(TolSound_GetEntry(bed)->source, Source(1));

    TolSound_FreeBruitagesWarp();
    for (int s = 0; s < kMaxBruitParWarp; ++s)
        EXPECT_EQ(TolSound_GetBruitageSlot(s).sound, nullptr);
    EXPECT_EQ(TolSound_GetEntry(bed)->data, nullptr);
    EXPECT_FALSE(Playing(0));
}

TEST_F(AmbientTest, ARecordingSharedByTwoSlotsIsFreedOnlyWithTheLast) {
    // Another source with the same recording: both slots get the same entry of the sound table.
    g_scene.sounds[2] = Record{"bed2", {}, {100}, {"bed.apc"}};
    TolSound_InitBruitagesWarp();
    const int shared = TolSound_GetBruitageSlot(0).ids[0];
    EXPECT_EQ(TolSound_GetBruitageSlot(1).ids[0], shared);
    g_scene.current = 2;
    g_scene.views[2] = {1};
    // Called without a video or a new TolSound_InitBruitagesWarp; it compares the slots with the
    // view that is current now.
    TolSound_InitBruitagesApresFli();
    EXPECT_EQ(TolSound_GetBruitageSlot(1).sound, nullptr);
    EXPECT_NE(TolSound_GetEntry(shared)->data, nullptr);
}

} // namespace

namespace {

// A scene change before any view has loaded an ambient sound: every slot is free, nothing is freed.
TEST(AmbientStart, EverySlotIsFreeBeforeAnyView) {
    // A free slot holds -1 in its ids, because 0 is a valid entry of the sound table. Slots
    // starting at 0 would make the release below free an entry they never loaded.
    for (int s = 0; s < kMaxBruitParWarp; ++s)
        for (std::int32_t id : TolSound_GetBruitageSlot(s).ids)
            EXPECT_EQ(id, -1) << "slot " << s;
    TolSound_FreeBruitagesWarp();
    EXPECT_EQ(TolSound_GetBruitageSlot(0).sound, nullptr);
}

} // namespace
