// The view's animations: loading plain and packed banks with and without their rectangle trailer, the
// timing on the game clock, the face pixels kept and written back, the layer's repainting, the ray
// tests, the save record and the file names.
#include "game2/scenes/spw_layer.h"

#include "engine/3d/float_math.h"
#include "engine/3d/surface.h"
#include "engine/media/spr.h"
#include "engine/scene/wam_records.h"
#include "game2/core/trace.h"
#include "game2/scenes/game_view.h"
#include "game2/scenes/spw_anim.h"
#include "game2/script/le_bytes.h"
#include "game2/script/view_effect.h"
#include "game2/sound/pausable_clock.h"
#include "platform/clock.h"
#include "plugins/blitter/blitter.h"
#include "tests/platform/temp_folder.h"
#include "tools/lz/lz_writer.h"
#include "tools/spw/spw_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace spw_anim {

namespace fs = std::filesystem;
using namespace Velkgen::SpwTool;

// A rectangle of a frame on a face, filled with a colour.
struct Box {
    // The face is an index from 0 to 5 and the rest are pixels on that face. The right and bottom
    // edges are exclusive: left 10 and width 20 cover columns 10 to 29.
    int face, left, top, width, height;
};

// The colour changes with x, y and the seed, so a picture drawn shifted, or taken from another
// frame, gives other pixels. Sums past 255 wrap in the cast. Seed 1 begins at (77, 101, 187).
RgbaPicture Solid(int w, int h, int seed) {
    RgbaPicture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* px = p.At(x, y);
            px[0] = static_cast<std::uint8_t>(40 + seed * 37 + x * 3);
            px[1] = static_cast<std::uint8_t>(90 + seed * 11 + y * 5);
            px[2] = static_cast<std::uint8_t>(200 - seed * 13);
            px[3] = 255;
        }
    return p;
}

// One box per frame, moved a little each frame.
std::vector<std::uint8_t> Bank(const std::vector<std::vector<Box>>& frames, bool trailer) {
    // The seed runs on over the boxes of all frames, so two boxes of the same size still differ in
    // colour. A frame has one picture per face: a second box on the same face would replace the
    // first.
    std::vector<SpwFrame> out;
    int seed = 0;
    for (const auto& boxes : frames) {
        SpwFrame f;
        for (const Box& b : boxes) {
            SpwFacePicture& face = f.faces[static_cast<std::size_t>(b.face)];
            face.present = true;
            face.picture = Solid(b.width, b.height, seed++);
            face.left = b.left;
            face.top = b.top;
        }
        out.push_back(f);
    }
    SpwOptions options;
    options.trailer = trailer;
    return BuildSpw(out, options);
}

// Each frame lies 3 pixels further right and 2 further down. Moving(3, 1, 100, 50, 40) gives 40x40
// boxes on face 1 at (100, 50), (103, 52) and (106, 54).
std::vector<std::vector<Box>> Moving(int frames, int face, int left, int top, int size = 16) {
    std::vector<std::vector<Box>> out;
    for (int i = 0; i < frames; ++i)
        out.push_back({{face, left + 3 * i, top + 2 * i, size, size}});
    return out;
}

// The trace sink is a lambda without captures, so the list it fills has to be reachable without an
// object. It outlives a test, which is why SetUp clears it.
std::vector<std::string>& Traces() {
    static std::vector<std::string> traces;
    return traces;
}

class SpwAnimTest : public testing::Test {
protected:
    // The tests name files as Data\Spw\..., relative to the current folder, so the fixture moves
    // into the temporary folder before it creates that path. The virtual clock is set to zero
    // before GameClock starts, which leaves the tests in charge of the time that passes.
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(folder_.Path());
        fs::create_directories("Data/Spw");
        platform::VirtualClock::Activate(true);
        platform::VirtualClock::SetNanoseconds(0);
        GameClock.Init();
        Velkgen::Blitter_RegisterBuiltIn();
        ASSERT_EQ(Velkgen::Spr_InitForProgram(Velkgen::Program::Nelom, Velkgen::kSprVersionNelom,
                                              Velkgen::kSprRgb565, nullptr),
                  0);
        Traces().clear();
        SetTraceSink([](const char* m) { Traces().push_back(m); });
        Clean();
    }
    // Gives the six faces a fresh pattern that differs from pixel to pixel, so background put back
    // at the wrong place is noticed. The largest value, 511 * 31 + 511 * 7 = 19418, fits in 16
    // bits. Tests that draw several banks in turn call it again to start from equal faces.
    void Clean() {
        for (auto& face : faces_) {
            face.Create(kSpwFaceSize, kSpwFaceSize, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
            Velkgen::SurfaceLock hold(face, Velkgen::kSurfaceLockWrite);
            for (std::uint32_t y = 0; y < face.height; ++y)
                for (std::uint32_t x = 0; x < face.width; ++x)
                    reinterpret_cast<std::uint16_t*>(face.Row(y))[x] =
                        static_cast<std::uint16_t>(x * 31 + y * 7);
        }
        for (std::size_t i = 0; i < 6; ++i)
            pointers_[i] = &faces_[i];
    }
    // The old current folder is restored here because folder_, a member, is destroyed after
    // TearDown; by then the process must have left it.
    void TearDown() override {
        SetTraceSink(nullptr);
        Velkgen::Spr_Unload();
        fs::current_path(previous_);
    }
    static void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        testing_files::WriteFile(fs::path("Data/Spw") / name, std::string(bytes.begin(), bytes.end()));
    }
    // Joins the rows of the six faces in order, taking width pixels from each row, so padding at a
    // row's end never enters a comparison.
    std::vector<std::uint16_t> Pixels() {
        std::vector<std::uint16_t> out;
        for (auto& face : faces_) {
            Velkgen::SurfaceLock hold(face, Velkgen::kSurfaceLockRead);
            for (std::uint32_t y = 0; y < face.height; ++y) {
                const auto* row = reinterpret_cast<const std::uint16_t*>(face.Row(y));
                out.insert(out.end(), row, row + face.width);
            }
        }
        return out;
    }

    testing_files::TempFolder folder_;
    fs::path previous_;
    std::array<Velkgen::CSystemMemorySurface, 6> faces_;
    std::array<Velkgen::CSurface*, 6> pointers_{};
};

// ---- timing

struct TimingCase {
    // A start of -1 means the first frame in playing direction: 0 forwards, the last one in
    // reverse.
    const char* what;
    int frames;
    std::int32_t flags;
    std::int32_t start;
    // The first call starts the animation's time and later ones count from it, so the times must
    // rise. Frame -1 means that the animation has ended.
    std::vector<std::pair<std::uint32_t, std::int32_t>> expected; // (ms, frame)
};

TEST_F(SpwAnimTest, TimingTables) {
    Write("T10.spw", Bank(Moving(10, 0, 10, 10), false));
    Write("T4.spw", Bank(Moving(4, 0, 10, 10), false));
    // At rate 15 a frame lasts 1000 / 15 = 66 whole milliseconds. The first case starts at 1000:
    // at 1593 there are 593 / 66 = 8 steps, at 1594 there are 9, and at 1660 the tenth step passes
    // the last frame. Ping-pong shows each end twice, so 4 frames make a cycle of 8 steps. A start
    // frame the bank lacks reads as -1 does.
    const TimingCase cases[] = {
        {"once", 10, kSpwOnce, -1, {{1000, 0}, {1593, 8}, {1594, 9}, {1659, 9}, {1660, -1}}},
        {"ping-pong",
         4,
         kSpwPingPong,
         -1,
         {{0, 0}, {66, 1}, {132, 2}, {198, 3}, {264, 3}, {330, 2}, {396, 1}, {462, 0}, {528, 0}, {594, 1}}},
        {"reverse loop", 10, kSpwLoop | kSpwReverse, -1, {{0, 9}, {66, 8}, {594, 0}, {660, 9}}},
        {"reverse once", 4, kSpwOnce | kSpwReverse, -1, {{0, 3}, {198, 0}, {264, -1}}},
        {"hold", 4, kSpwHold, 2, {{0, 2}, {500, 2}, {5000, 2}}},
        {"hold reversed", 4, kSpwHold | kSpwReverse, -1, {{0, 3}, {100, 3}, {200, 3}}},
        {"frame outside the bank", 10, kSpwLoop, 42, {{0, 0}, {66, 1}}},
        {"frame outside, reversed", 10, kSpwLoop | kSpwReverse, 42, {{0, 9}}},
        {"start frame", 10, kSpwOnce, 5, {{0, 5}, {66, 6}, {330, -1}}},
    };
    // A new animation for each case, since UpdateFrameAt keeps the start time and frame between
    // calls.
    for (const TimingCase& c : cases) {
        SpwAnim anim;
        ASSERT_TRUE(
            anim.Load(c.frames == 10 ? "Data\\Spw\\T10.spw" : "Data\\Spw\\T4.spw", c.flags, c.start, 15));
        for (const auto& [ms, frame] : c.expected)
            EXPECT_EQ(anim.UpdateFrameAt(ms), frame) << c.what << " at " << ms;
    }
}

TEST_F(SpwAnimTest, CycleEndsQueuesAndRates) {
    Write("T4.spw", Bank(Moving(4, 0, 10, 10), false));
    SpwAnim loop;
    ASSERT_TRUE(loop.Load("Data\\Spw\\T4.spw", kSpwLoop, -1, 15));
    // Starts the time at 0. Four frames of 66 ms end the cycle at 264, where the loop is back at
    // frame 0.
    loop.UpdateFrameAt(0);
    EXPECT_EQ(loop.UpdateFrameAt(200), 3);
    EXPECT_EQ(loop.GetFlags() & kSpwCycleEnded, 0);
    EXPECT_EQ(loop.UpdateFrameAt(264), 0);
    EXPECT_NE(loop.GetFlags() & kSpwCycleEnded, 0);
    // The cycle-ended flag lasts for one update: set by the call that passed the end, cleared by
    // the next one, though both answer frame 0.
    EXPECT_EQ(loop.UpdateFrameAt(300), 0);
    EXPECT_EQ(loop.GetFlags() & kSpwCycleEnded, 0);
    // With something queued the end of a cycle hands over.
    EXPECT_EQ(loop.Queue("Data\\Spw\\T4.spw", kSpwOnce, -1, 15), 0);
    // The second cycle ends at 528. An entry is waiting, so the loop answers -1 instead of
    // starting again.
    EXPECT_EQ(loop.UpdateFrameAt(530), -1);
    // Entry 0 is still queued, as UpdateFrameAt does not take it out. These calls fill the other
    // places, and the next is refused with -1. No x.spw exists, so queuing does not look for the
    // file.
    for (int i = 1; i < kSpwQueueSize; ++i)
        EXPECT_EQ(loop.Queue("x.spw", 0, 0, 15), i);
    EXPECT_EQ(loop.Queue("x.spw", 0, 0, 15), -1);

    // Ping-pong: the end of a cycle is at the even turns.
    SpwAnim pong;
    ASSERT_TRUE(pong.Load("Data\\Spw\\T4.spw", kSpwPingPong, -1, 15));
    // At 264 the forward run of 4 steps is over but the way back is still to come, so no cycle has
    // ended. It ends at 528, after 8 steps.
    pong.UpdateFrameAt(0);
    pong.UpdateFrameAt(264);
    EXPECT_EQ(pong.GetFlags() & kSpwCycleEnded, 0);
    pong.UpdateFrameAt(528);
    EXPECT_NE(pong.GetFlags() & kSpwCycleEnded, 0);

    // A hold sets the flag at once and gives way to a queued entry.
    SpwAnim hold;
    ASSERT_TRUE(hold.Load("Data\\Spw\\T4.spw", kSpwHold, -1, 15));
    hold.UpdateFrameAt(0);
    EXPECT_EQ(hold.UpdateFrameAt(10), 0);
    EXPECT_NE(hold.GetFlags() & kSpwCycleEnded, 0);
    hold.Queue("Data\\Spw\\T4.spw", kSpwLoop, -1, 15);
    EXPECT_EQ(hold.UpdateFrameAt(20), -1);
    // The -1 above only reports that the entry may start; this call loads it. The flags then equal
    // those of the entry alone, so the cycle-ended flag of the hold is gone as well.
    EXPECT_TRUE(hold.PlayNextQueued());
    EXPECT_EQ(hold.GetQueueCount(), 0);
    EXPECT_EQ(hold.GetFlags(), kSpwLoop);

    // Rates outside 1-1000 read as 15.
    for (std::int32_t fps : {0, -5, 1001}) {
        SpwAnim anim;
        ASSERT_TRUE(anim.Load("Data\\Spw\\T4.spw", kSpwOnce, -1, fps));
        EXPECT_EQ(anim.GetFps(), 15);
        // Frame 1 at 66 ms shows that 15 is the rate played by, not just the one reported.
        anim.UpdateFrameAt(0);
        EXPECT_EQ(anim.UpdateFrameAt(66), 1);
    }
    // An empty animation answers 0 and false.
    SpwAnim empty;
    EXPECT_EQ(empty.UpdateFrameAt(10), 0);
    SpwRects rects;
    EXPECT_FALSE(empty.GetRects(0, rects));
    EXPECT_FALSE(empty.PlayNextQueued());
}

// ---- loading

TEST_F(SpwAnimTest, PlainAndPackedFilesDrawTheSameFaces) {
    // The same bank is stored plain, under an upper-case extension, and packed in two ways; each
    // must draw what the first draws.
    const auto file = Bank(Moving(3, 1, 100, 50, 40), true);
    Write("Plain.spw", file);
    Write("Upper.SPW", file);
    Write("Packed.spz", PackSpw(file));
    Write("Literal.spx", PackSpw(file, true));
    std::vector<std::vector<std::uint16_t>> drawn;
    for (const char* name : {"Plain.spw", "Upper.SPW", "Packed.spz", "Literal.spx"}) {
        // Each file needs untouched faces, or the pixels left by the one before would hide a
        // difference.
        Clean();
        SpwAnim anim;
        ASSERT_TRUE(anim.Load((std::string("Data\\Spw\\") + name).c_str(), kSpwLoop, 1, 15)) << name;
        EXPECT_EQ(anim.GetFrameCount(), 3);
        EXPECT_TRUE(anim.HasMoreRects()) << name;
        // The background is saved before the frame is drawn over it, for the same frame number in
        // both calls.
        anim.SaveBackground(pointers_.data(), 1);
        anim.DrawFrame(pointers_.data(), 1);
        drawn.push_back(Pixels());
    }
    for (std::size_t i = 1; i < drawn.size(); ++i)
        EXPECT_EQ(drawn[i], drawn[0]) << i;
}

TEST_F(SpwAnimTest, PackedPathFailures) {
    const auto file = Bank(Moving(2, 0, 10, 10), false);
    // The last argument is added to the size written in front of the packed bytes. Here it brings
    // that size to exactly 0x7FFFFFFF; in the next two files it makes it one byte too small and
    // one too large for what unpacks.
    Write("Huge.spz", PackSpw(file, false, 0x7FFFFFFF - static_cast<std::int32_t>(file.size())));
    Write("Short.spz", PackSpw(file, false, -1));
    Write("Long.spz", PackSpw(file, false, 1));
    auto cut = PackSpw(file);
    // The stored size stays right, but the last three packed bytes are missing, so unpacking
    // cannot reach it.
    cut.resize(cut.size() - 3);
    Write("Cut.spz", cut);
    // This one unpacks without error. It is refused for its content: the header begins with
    // SPRVELK, a sprite bank's.
    Write("NoBank.spz",
          Velkgen::LzTool::PackLzFile({'S', 'P', 'R', 'V', 'E', 'L', 'K', ' ', 0, 0, 0, 0}, {}));
    Write("Empty.spw", {});
    // Two bytes cannot hold the 4-byte size that a packed file starts with.
    Write("Tiny.spz", {1, 0});
    // A bank that cannot be used is named with its reason; a missing one is its caller's to tell.
    const struct {
        const char* name;
        SpwAnim::LoadError error;
        std::string told; // after "Warning: animation bank Data\Spw\<name> cannot be read: "
    } cases[] = {
        {"Absent.spz", SpwAnim::LoadNotFound, ""},
        {"Huge.spz", SpwAnim::LoadNoMemory, "its size of 2147483647 bytes is more than 67108864\n"},
        {"Short.spz", SpwAnim::LoadNotRead,
         "it does not unpack to its " + std::to_string(file.size() - 1) + " bytes\n"},
        {"Long.spz", SpwAnim::LoadNotRead,
         "it does not unpack to its " + std::to_string(file.size() + 1) + " bytes\n"},
        {"Cut.spz", SpwAnim::LoadNotRead,
         "it does not unpack to its " + std::to_string(file.size()) + " bytes\n"},
        {"NoBank.spz", SpwAnim::LoadNotRead, "it is not an animation bank\n"},
        {"Tiny.spz", SpwAnim::LoadNotRead, "it is shorter than its 4-byte size\n"},
        {"Empty.spw", SpwAnim::LoadNotRead, "its size of 0 bytes is not 1 to 67108864\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Traces are cleared per case, so the list compared below holds what this one load told.
        Traces().clear();
        SpwAnim anim;
        const std::string name = std::string("Data\\Spw\\") + c.name;
        EXPECT_FALSE(anim.Load(name.c_str(), kSpwLoop, -1, 15));
        EXPECT_EQ(anim.GetLoadError(), c.error);
        EXPECT_FALSE(anim.IsLoaded());
        const std::vector<std::string> told = {"Warning: animation bank " + name +
                                               " cannot be read: " + c.told};
        // For the absent file the list must be empty: Load reports LoadNotFound and leaves the
        // telling to its caller.
        EXPECT_EQ(Traces(), c.told.empty() ? std::vector<std::string>{} : told);
    }
    // The library's own file access is back afterwards.
    Write("Plain.spw", file);
    SpwAnim anim;
    EXPECT_TRUE(anim.Load("Data\\Spw\\Plain.spw", kSpwLoop, -1, 15));
}

// A bank whose frame count is 0 loads, shows nothing, and is told.
TEST_F(SpwAnimTest, ABankWithoutFramesIsTold) {
    auto file = Bank(Moving(2, 0, 10, 10), false);
    // The flags are a little-endian 32-bit value at byte 8. Bits 0x04 and 0x08 each put a block,
    // of 512 and 1024 bytes, between the header and the frame count: the count lies at byte 12
    // with neither bit set, at 1548 with both.
    const std::uint32_t flags = file[8] | file[9] << 8 | file[10] << 16 | std::uint32_t(file[11]) << 24;
    const std::size_t count = 12 + ((flags & 0x04) != 0 ? 512 : 0) + ((flags & 0x08) != 0 ? 1024 : 0);
    file[count] = file[count + 1] = 0;
    Write("None.spw", file);
    Traces().clear();
    SpwAnim anim;
    // Load still answers true, so a caller cannot take success to mean that there is a frame to
    // show.
    EXPECT_TRUE(anim.Load("Data\\Spw\\None.spw", kSpwLoop, -1, 15));
    EXPECT_EQ(anim.GetFrameCount(), 0);
    EXPECT_EQ(Traces(), std::vector<std::string>{
                            "Warning: animation bank Data\\Spw\\None.spw cannot be read: its frame "
                            "count is 0\n"});
}

// A frame whose face table would lie inside the frame table is told at load.
TEST_F(SpwAnimTest, AFrameOffsetIntoTheFrameTableIsTold) {
    auto file = Bank(Moving(2, 0, 10, 10), false);
    const std::uint32_t flags = file[8] | file[9] << 8 | file[10] << 16 | std::uint32_t(file[11]) << 24;
    // The frame table begins 4 bytes after the start of the frame count; its first 4 bytes are the
    // offset of frame 0.
    const std::size_t frames = 12 + ((flags & 0x04) != 0 ? 512 : 0) + ((flags & 0x08) != 0 ? 1024 : 0) + 4;
    // Offset 0 points before the end of the frame table. The load is expected to succeed all the
    // same, with the damaged frame named in the trace.
    std::fill(file.begin() + static_cast<std::ptrdiff_t>(frames),
              file.begin() + static_cast<std::ptrdiff_t>(frames + 4), std::uint8_t{0});
    Write("Inside.spw", file);
    Traces().clear();
    SpwAnim anim;
    EXPECT_TRUE(anim.Load("Data\\Spw\\Inside.spw", kSpwLoop, -1, 15));
    EXPECT_EQ(Traces(),
              std::vector<std::string>{"Warning: animation bank Data\\Spw\\Inside.spw is damaged: frame "
                                       "0: its face table at 0 lies inside the frame table; what lies "
                                       "there is not drawn\n"});
}

// A bank cut short loads and draws what it holds; the first record it lacks is told once, at load.
TEST_F(SpwAnimTest, ABankCutShortIsToldOnce) {
    const auto file = Bank(Moving(3, 1, 100, 50, 40), false);
    // One cut takes the last 20 bytes, the other half of the file, so the missing part begins at
    // different places.
    for (const std::size_t keep : {file.size() - 20, file.size() / 2}) {
        SCOPED_TRACE(keep);
        Write("Cut.spw",
              std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep)));
        Traces().clear();
        SpwAnim anim;
        ASSERT_TRUE(anim.Load("Data\\Spw\\Cut.spw", kSpwLoop, 0, 15));
        // Frame 2 is the last one, where the bytes are missing. Saving and drawing it must neither
        // fail nor add a second warning to the one from the load.
        anim.SaveBackground(pointers_.data(), 2);
        anim.DrawFrame(pointers_.data(), 2);
        ASSERT_EQ(Traces().size(), 1u);
        // Searching backwards from position 0 can match at the start alone, so this checks the
        // beginning of the message. The frame number after it depends on the cut.
        EXPECT_EQ(Traces()[0].rfind("Warning: animation bank Data\\Spw\\Cut.spw is damaged: frame ", 0), 0u)
            << Traces()[0];
    }
    Traces().clear();
    Write("Whole.spw", file);
    SpwAnim anim;
    ASSERT_TRUE(anim.Load("Data\\Spw\\Whole.spw", kSpwLoop, 0, 15));
    EXPECT_TRUE(Traces().empty());
}

TEST_F(SpwAnimTest, TrailerAndRectangles) {
    // The first box spans columns 500 to 529 and so passes the edge of the 512-pixel face; its
    // rectangle is expected to stop at 512. The second frame has a box on face 2 alone.
    const std::vector<std::vector<Box>> frames = {{{0, 500, 20, 30, 10}, {5, 0, 20, 12, 10}},
                                                  {{2, 100, 200, 20, 30}}};
    const auto withTrailer = Bank(frames, true);
    Write("With.spw", withTrailer);
    Write("Without.spw", Bank(frames, false));
    // Four kinds of damage to one good trailer. The lower-case one is still accepted, two make the
    // trailer unusable, and the stretched rectangles are cut down to the face.
    Write("Lower.spw", Damage(withTrailer, SpwDamage::TrailerLowCase));
    Write("Outside.spw", Damage(withTrailer, SpwDamage::TrailerOutside));
    Write("CutTable.spw", Damage(withTrailer, SpwDamage::TableCutShort));
    Write("Stretched.spw", Damage(withTrailer, SpwDamage::RectsOutsideFace));

    SpwAnim anim;
    ASSERT_TRUE(anim.Load("Data\\Spw\\With.spw", kSpwLoop, -1, 15));
    SpwRects zone, more;
    ASSERT_TRUE(anim.GetRects(0, zone));
    ASSERT_TRUE(anim.GetMoreRects(0, more));
    // The writer's box reaches past the front face's right edge: clipped there.
    EXPECT_EQ(zone[0], (SpwRect{true, 500, 20, 512, 30}));
    EXPECT_EQ(zone[5], (SpwRect{true, 0, 20, 12, 30}));
    EXPECT_FALSE(zone[1].present);
    EXPECT_EQ(more, zone);
    // The bank has two frames, so 2 is the first index past the end. Both getters answer false for
    // an index outside the bank.
    EXPECT_FALSE(anim.GetRects(2, zone));
    EXPECT_FALSE(anim.GetMoreRects(-1, more));

    // A bank without a usable trailer still loads, it just has no second set of rectangles. The
    // same object is loaded again each time, so what With.spw left behind must be gone.
    for (const char* name : {"Without.spw", "Outside.spw", "CutTable.spw"}) {
        Traces().clear();
        ASSERT_TRUE(anim.Load((std::string("Data\\Spw\\") + name).c_str(), kSpwLoop, -1, 15));
        EXPECT_FALSE(anim.HasMoreRects()) << name;
        EXPECT_FALSE(anim.GetMoreRects(0, more));
        // A bank written without a trailer is normal and says nothing; a damaged trailer gives one
        // warning that names the file.
        EXPECT_EQ(Traces().size(), std::strcmp(name, "Without.spw") == 0 ? 0u : 1u) << name;
        if (!Traces().empty()) {
            EXPECT_NE(Traces()[0].find(name), std::string::npos);
        }
    }
    ASSERT_TRUE(anim.Load("Data\\Spw\\Lower.spw", kSpwLoop, -1, 15));
    EXPECT_TRUE(anim.HasMoreRects());
    ASSERT_TRUE(anim.Load("Data\\Spw\\Stretched.spw", kSpwLoop, -1, 15));
    ASSERT_TRUE(anim.GetMoreRects(0, more));
    EXPECT_EQ(more[0], (SpwRect{true, 0, 0, 512, 512}));
}

TEST_F(SpwAnimTest, BackgroundComesBackByteForByte) {
    // The first box starts at (500, 500) and is 40x40, so just 12x12 of it lies on the face.
    // Saving and restoring must clip it the same way as drawing does.
    Write("A.spw", Bank({{{0, 500, 500, 40, 40}, {3, 10, 10, 20, 20}}}, false));
    const auto clean = Pixels();
    SpwAnim anim;
    ASSERT_TRUE(anim.Load("Data\\Spw\\A.spw", kSpwLoop, -1, 15));
    anim.SaveBackground(pointers_.data(), 0);
    anim.DrawFrame(pointers_.data(), 0);
    // Without this check a draw that changed nothing would pass the comparison after the restore.
    EXPECT_NE(Pixels(), clean);
    EXPECT_TRUE(anim.DrawnRects()[0].present);
    // Puts the saved pixels back and forgets the drawn rectangles, so the animation no longer
    // counts as painted on the faces.
    anim.RestoreBackground(pointers_.data());
    EXPECT_EQ(Pixels(), clean);
    EXPECT_FALSE(anim.DrawnRects()[0].present);
}

// ---- the layer

// The ghost draws the view a second time each frame, with older angles: its animations advance once.
TEST_F(SpwAnimTest, TheGhostDrawsTheViewWithoutAdvancingItsAnimations) {
    Write("A.spw", Bank(Moving(8, 0, 10, 10), false));
    GameView view;
    view.InitCamera(640, 480);
    ASSERT_TRUE(view.MakePlaceholderPanorama());
    ASSERT_EQ(view.AddSpw("Data\\Spw\\A.spw", kSpwLoop, -1, true), 0);
    Velkgen::CSystemMemorySurface screen;
    screen.Create(640, 480, view.faceFormat, 0, 1);
    GhostEffect ghost;
    ghost.Attach(&screen, &view);
    const float p[8] = {1, 1, 0, 0, 0, 0, 0, 0};
    ghost.Start(p);
    // This first update starts the animation's time; the 100 ms that follow then move it before
    // the ghost comes in.
    view.UpdateCamera(screen);
    platform::VirtualClock::AdvanceNanoseconds(100'000'000);
    view.UpdateCamera(screen);
    ASSERT_TRUE(ghost.BeforeDraw(screen));
    // Read between the ghost's two calls. The second draw must leave this frame number alone
    // although 300 ms pass before it.
    const std::int32_t frame = view.GetSpw(0)->GetFrame();
    // Time passes between the view's drawing and the ghost's (a slow frame): the ghost moves nothing.
    platform::VirtualClock::AdvanceNanoseconds(300'000'000);
    ASSERT_TRUE(ghost.AfterDraw(screen));
    EXPECT_EQ(view.GetSpw(0)->GetFrame(), frame);
    // The freeze must be lifted once the ghost has drawn, or the view's own animations would stand
    // still from then on. The next update shows them moving again.
    EXPECT_FALSE(view.freezeAnimations);
    view.UpdateCamera(screen);
    EXPECT_NE(view.GetSpw(0)->GetFrame(), frame);
    ghost.Stop();
}

TEST_F(SpwAnimTest, SeventeenthIsRefusedAndNothingRepainted) {
    Write("A.spw", Bank(Moving(2, 0, 10, 10), false));
    SpwLayer layer;
    // The layer paints on these faces through pointers it is given; they belong to the fixture.
    layer.spwFaces = pointers_.data();
    // A successful AddSpw answers the slot's index, so the slots fill from 0 upwards.
    for (int i = 0; i < kSpwSlots; ++i)
        ASSERT_EQ(layer.AddSpw("Data\\Spw\\A.spw", kSpwLoop, -1, true), i);
    const auto before = Pixels();
    // A full layer refuses before it touches the faces, which the pixel comparison below confirms.
    EXPECT_EQ(layer.InsertSpw("Data\\Spw\\A.spw", kSpwLoop, -1, 3), -1);
    EXPECT_EQ(layer.GetSpwCount(), kSpwSlots);
    EXPECT_EQ(Pixels(), before);
    EXPECT_EQ(layer.AddSpw("Data\\Spw\\Absent.spw", kSpwLoop, -1, true), -1);
    EXPECT_FALSE(layer.RemoveSpw(16));
    EXPECT_FALSE(layer.RemoveSpw(-1));
    layer.RemoveAllSpw();
    EXPECT_EQ(layer.GetSpwCount(), 0);
}

TEST_F(SpwAnimTest, OverlapTable) {
    struct Case {
        Box a, b;
        bool overlap;
    };
    const Case cases[] = {
        {{0, 10, 10, 20, 20}, {0, 20, 20, 20, 20}, true},  // inside
        {{0, 10, 10, 20, 20}, {0, 30, 10, 20, 20}, true},  // right edge = left edge: touching counts
        {{0, 10, 10, 20, 20}, {0, 31, 10, 20, 20}, false}, // one pixel apart
        {{0, 10, 10, 20, 20}, {0, 10, 30, 20, 20}, true},  // bottom edge = top edge
        {{0, 10, 10, 20, 20}, {0, 10, 31, 20, 20}, false},
        {{0, 10, 10, 20, 20}, {1, 10, 10, 20, 20}, false}, // other face
        {{0, 10, 10, 100, 4}, {0, 50, 0, 4, 100}, true},   // a cross
    };
    for (const Case& c : cases) {
        // Both files are written anew for each case, with one box in one frame each.
        Write("A.spw", Bank({{c.a}}, false));
        Write("B.spw", Bank({{c.b}}, false));
        // No faces are set here: the overlap test works on the rectangles of the two slots and
        // needs nothing painted.
        SpwLayer layer;
        layer.AddSpw("Data\\Spw\\A.spw", kSpwLoop, -1, true);
        layer.AddSpw("Data\\Spw\\B.spw", kSpwLoop, -1, true);
        // The answer must not depend on the order of the slots. A slot does not overlap itself,
        // and an index without an animation gives false.
        EXPECT_EQ(layer.Overlaps(0, 1), c.overlap) << c.b.left << "," << c.b.top;
        EXPECT_EQ(layer.Overlaps(1, 0), c.overlap);
        EXPECT_FALSE(layer.Overlaps(0, 0));
        EXPECT_FALSE(layer.Overlaps(0, 5));
    }
}

// After every step the faces must be the clean faces with every slot's last drawn frame painted on them
// in slot order.
TEST_F(SpwAnimTest, RepaintKeepsTheFacesExact) {
    // The boxes are placed to collide: Slow, Fast, Still and Once share an area of face 0, while
    // Edge lies on faces 0 and 5 at once. Removing or moving one therefore uncovers parts of
    // others.
    Write("Slow.spw", Bank(Moving(5, 0, 40, 40, 50), false));
    Write("Fast.spw", Bank(Moving(7, 0, 60, 50, 30), false));
    Write("Edge.spw",
          Bank({{{0, 490, 100, 22, 30}, {5, 0, 100, 10, 30}}, {{0, 495, 104, 17, 30}, {5, 0, 104, 14, 30}}},
               false));
    Write("Still.spw", Bank({{{0, 70, 60, 40, 40}}}, false));
    Write("Once.spw", Bank(Moving(3, 0, 45, 45, 20), false));
    const char* names[] = {"Slow.spw", "Fast.spw", "Edge.spw", "Still.spw", "Once.spw"};
    std::array<Velkgen::CSystemMemorySurface, 6> clean;
    std::array<Velkgen::CSurface*, 6> cleanPointers{};
    for (std::size_t i = 0; i < 6; ++i) {
        clean[i].Create(512, 512, faces_[i].format);
        Velkgen::SurfaceLock a(clean[i], Velkgen::kSurfaceLockWrite), b(faces_[i], Velkgen::kSurfaceLockRead);
        // 512 pixels of 2 bytes make 1024 bytes. Copying row by row works whatever the pitch of
        // the two surfaces is.
        for (std::uint32_t y = 0; y < 512; ++y)
            std::memcpy(clean[i].Row(y), faces_[i].Row(y), 1024);
        cleanPointers[i] = &clean[i];
    }
    // Only the front and right faces are painted on.
    const auto painted = [](std::array<Velkgen::CSystemMemorySurface, 6>& from) {
        std::vector<std::uint16_t> out;
        for (std::size_t f : {0u, 5u}) {
            Velkgen::SurfaceLock hold(from[f], Velkgen::kSurfaceLockRead);
            for (std::uint32_t y = 0; y < 512; ++y) {
                const auto* row = reinterpret_cast<const std::uint16_t*>(from[f].Row(y));
                out.insert(out.end(), row, row + 512);
            }
        }
        return out;
    };
    std::array<Velkgen::CSystemMemorySurface, 6> work;
    std::array<Velkgen::CSurface*, 6> workPointers{};
    for (std::size_t i = 0; i < 6; ++i) {
        work[i].Create(512, 512, faces_[i].format);
        workPointers[i] = &work[i];
    }
    // Builds the right answer the slow way: fresh copies of the clean faces, then each slot's
    // shown frame from slot 0 up, so later slots cover earlier ones. The layer repaints in place
    // and must arrive at the same pixels.
    const auto expected = [&](const SpwLayer& layer) {
        for (std::size_t i : {0u, 5u}) {
            Velkgen::SurfaceLock a(work[i], Velkgen::kSurfaceLockWrite),
                b(clean[i], Velkgen::kSurfaceLockRead);
            for (std::uint32_t y = 0; y < 512; ++y)
                std::memcpy(work[i].Row(y), clean[i].Row(y), 1024);
        }
        for (std::int32_t s = 0; s < layer.GetSpwCount(); ++s)
            layer.GetSpw(s)->DrawFrame(workPointers.data(), layer.GetSpw(s)->GetShownFrame());
        return painted(work);
    };
    // A fixed seed gives the same sequence of steps on each run, so the step number in a failure
    // can be reached again.
    std::mt19937 random(4);
    SpwLayer layer;
    layer.spwFaces = pointers_.data();
    std::uint32_t now = 0;
    for (int step = 0; step < 160; ++step) {
        // Values 0, 1 and 2 insert, remove and queue; the other seven let time pass. When the
        // layer is full or empty, a step that cannot be done falls through to the passing of time.
        const int op = static_cast<int>(random() % 10);
        const char* name = names[random() % 5];
        const std::int32_t mode = static_cast<std::int32_t>(random() % 4);
        if (op == 0 && layer.GetSpwCount() < kSpwSlots) {
            layer.InsertSpw((std::string("Data\\Spw\\") + name).c_str(), mode, -1,
                            static_cast<std::int32_t>(random() % 5));
        } else if (op == 1 && layer.GetSpwCount() > 0) {
            layer.RemoveSpw(static_cast<std::int32_t>(random() % static_cast<unsigned>(layer.GetSpwCount())));
        } else if (op == 2 && layer.GetSpwCount() > 0) {
            layer.GetSpw(static_cast<std::int32_t>(random() % static_cast<unsigned>(layer.GetSpwCount())))
                ->Queue((std::string("Data\\Spw\\") + name).c_str(), mode | (random() % 2 ? kSpwWaited : 0),
                        -1, 15);
        } else {
            // The time only grows, by 0 to 119 ms, so an update may find nothing to do or skip a
            // frame of 66 ms. The virtual clock counts in nanoseconds.
            now += static_cast<std::uint32_t>(random() % 120);
            platform::VirtualClock::SetNanoseconds(static_cast<std::int64_t>(now) * 1'000'000);
            layer.Update();
        }
        ASSERT_TRUE(painted(faces_) == expected(layer)) << "step " << step;
    }
    // With no slot left, the faces must be the clean ones again. This time all six are compared,
    // in the order Pixels uses, so paint on a face that no bank names would show as well.
    layer.RemoveAllSpw();
    const auto restored = Pixels();
    std::vector<std::uint16_t> cleanPixels;
    for (auto& face : clean) {
        Velkgen::SurfaceLock hold(face, Velkgen::kSurfaceLockRead);
        for (std::uint32_t y = 0; y < 512; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(face.Row(y));
            cleanPixels.insert(cleanPixels.end(), row, row + 512);
        }
    }
    EXPECT_EQ(restored, cleanPixels);
}

// ---- rays

TEST_F(SpwAnimTest, RaysThroughFacePixelsHitTheirRectangles) {
    std::mt19937 random(9);
    Velkgen::CubeFaceCameras cameras(512);
    for (int trial = 0; trial < 60; ++trial) {
        const int face = static_cast<int>(random() % 6);
        // A rectangle starts at 399 at most and is 8 to 107 pixels long, so it ends by 506. Points
        // 2.5 pixels past its edge are therefore still on the same face.
        const int left = static_cast<int>(random() % 400), top = static_cast<int>(random() % 400);
        const int w = 8 + static_cast<int>(random() % 100), h = 8 + static_cast<int>(random() % 100);
        Write("R.spw", Bank({{{face, left, top, w, h}}}, false));
        SpwAnim anim;
        ASSERT_TRUE(anim.Load("Data\\Spw\\R.spw", kSpwLoop, -1, 15));
        // Turns a pixel of a face into a direction in the world. The camera's world frame is
        // brought up to date first, as ToWorld depends on it.
        const auto ray = [&](int f, double x, double y) {
            const Velkgen::Camera& c = cameras.GetFaceCamera(f);
            c.frame.UpdateWorld();
            return c.frame.ToWorld(
                c.Unproject(Velkgen::Vec3(static_cast<float>(x), static_cast<float>(y), 0.5f)));
        };
        const int right = std::min(left + w, 512), bottom = std::min(top + h, 512);
        // Points 1.5 pixels inside two opposite corners must hit and points 2.5 pixels outside
        // must miss. The gap leaves room for rounding at the edge itself.
        EXPECT_TRUE(anim.HitTest(ray(face, left + 1.5, top + 1.5), cameras, 0, true));
        EXPECT_TRUE(anim.HitTest(ray(face, right - 1.5, bottom - 1.5), cameras, 0, true));
        EXPECT_FALSE(anim.HitTest(ray(face, right + 2.5, top + 1.5), cameras, 0, true));
        EXPECT_FALSE(anim.HitTest(ray(face, left + 1.5, bottom + 2.5), cameras, 0, true));
        // The same pixel position on another face must miss: the face counts as well as the
        // coordinates. Face 5 wraps round to face 0.
        EXPECT_FALSE(anim.HitTest(ray((face + 1) % 6, left + 1.5, top + 1.5), cameras, 0, true));
        // The centre's direction is the rectangle's middle pixel's.
        Velkgen::Vec3 centre = anim.GetPoint(0, cameras, true);
        const Velkgen::Vec3 middle = ray(face, (left + right) / 2.0, (top + bottom) / 2.0);
        // Neither vector has length 1, so the dot product is divided by both lengths. A cosine
        // above 0.999 allows about 2.5 degrees between the two directions.
        const double cosine = Velkgen::DotVec3(centre, middle) /
                              std::sqrt(static_cast<double>(centre.LengthSquared()) * middle.LengthSquared());
        EXPECT_GT(cosine, 0.999) << trial;
        // The top point is no lower than the centre.
        const Velkgen::Vec3 topPoint = anim.GetTopPoint(0, cameras, true);
        // The angle above the horizon. The sign is turned because y grows downwards here: a
        // smaller y gives a larger elevation.
        const auto elevation = [](const Velkgen::Vec3& v) {
            return -std::atan2(static_cast<double>(v.y),
                               std::sqrt(static_cast<double>(v.x) * v.x + v.z * v.z));
        };
        EXPECT_GE(elevation(topPoint) + 1e-5, elevation(centre));
        // The bank has one frame, so frame 3 does not exist and the answer is the zero vector.
        EXPECT_EQ(anim.GetPoint(3, cameras, true), Velkgen::Vec3());
    }
}

// ---- the save record and the names

TEST_F(SpwAnimTest, SaveRecordByteForByte) {
    Write("GuA10303.spw", Bank(Moving(6, 0, 10, 10), false));
    objet_spw def{};
    std::strcpy(def.name, "Guard");
    std::strcpy(def.prefix, "Gu");
    def.kind = kObjetSpwCharacter;
    animation entry{};
    entry.state = 'A';
    entry.number = 1;
    entry.vueId = 3;
    entry.previousVueId = 3;
    ViewSpwAnim anim;
    std::uint8_t record[kSpwRecordSize];
    // The filler makes untouched bytes visible: it must survive the first WriteRecord and be gone
    // after the second, down to the unused end of the record.
    std::memset(record, 0xEE, sizeof record);
    anim.WriteRecord(record);
    EXPECT_EQ(record[0], 0xEE); // nothing written without a definition
    ASSERT_TRUE(anim.Load("Data\\Spw\\GuA10303.spw", kSpwPingPong | kSpwWaited, 4, 15));
    anim.Attach(&def, &entry);
    // The composed name has the view numbers in 3 digits, 003 and 003, although the file was
    // loaded under its 2-digit name. The record keeps the name that was loaded.
    EXPECT_STREQ(anim.composedName, "Data\\Spw\\GuA1003003.spw");
    anim.clickEnabled = true;
    anim.Queue("Data\\Spw\\GuT10303.spw", kSpwOnce, -1, 15);
    // The definition belongs to the queue entry just added, at index 0; it is stored beside the
    // file name, not inside the Queue call.
    anim.SetQueuedDefinition(0, "Guard", 2);
    anim.WriteRecord(record);
    EXPECT_STREQ(reinterpret_cast<const char*>(record), "Data\\Spw\\GuA10303.spw");
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 256), "Guard");
    // A one-byte state at 288 puts the numbers after it on odd offsets, so they are read byte by
    // byte through GetLe32. The queue begins at 320. Within an entry, flags, start frame and rate
    // follow the 256-byte name at 256, 260 and 264, then the definition name at 268 and its number
    // at 300.
    const struct {
        std::size_t offset;
        std::int32_t value;
    } fields[] = {{289, 1},        {293, 3},
                  {297, 3},        {301, 15},
                  {305, 4},        {309, kSpwPingPong | kSpwWaited},
                  {316, 1},        {320 + 256, kSpwOnce},
                  {320 + 260, -1}, {320 + 264, 15},
                  {320 + 300, 2}};
    for (const auto& f : fields)
        EXPECT_EQ(GetLe32(record + f.offset), f.value) << f.offset;
    EXPECT_EQ(record[288], 'A');
    EXPECT_EQ(record[313], 0);
    EXPECT_EQ(record[314], 1);
    EXPECT_EQ(record[315], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 320), "Data\\Spw\\GuT10303.spw");
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 320 + 268), "Guard");
    // One entry takes 304 bytes. Places for entries that are not queued must be zero, so equal
    // states give equal records.
    for (std::size_t i = 320 + 304; i < kSpwRecordSize; ++i)
        ASSERT_EQ(record[i], 0) << i;

    ViewSpwAnim back;
    // Loaded with other flags and another frame on purpose, so the values checked below can only
    // come from the record.
    ASSERT_TRUE(back.Load("Data\\Spw\\GuA10303.spw", 0, 0, 15));
    ASSERT_TRUE(back.RestoreRecord(record));
    EXPECT_EQ(back.GetFrame(), 4);
    EXPECT_EQ(back.GetFlags(), kSpwPingPong | kSpwWaited);
    EXPECT_EQ(back.GetQueueCount(), 1);
    EXPECT_STREQ(back.GetQueuedDefinition(0).name, "Guard");
    EXPECT_TRUE(back.clickEnabled);

    // Hostile records are refused, naming the field.
    const struct {
        // A byte of 0 means that the queue count alone is wrong. Otherwise the named text field is
        // filled to its full length, which leaves it without a terminating zero.
        std::size_t offset;
        std::uint8_t byte;
        std::int32_t count;
        const char* field;
    } bad[] = {{316, 0, 9, "queue count"},        {316, 0, -1, "queue count"},
               {0, 'x', 1, "file name"},          {256, 'x', 1, "definition name"},
               {320, 'x', 1, "queued file name"}, {320 + 268, 'x', 1, "queued definition name"}};
    for (const auto& b : bad) {
        std::uint8_t hostile[kSpwRecordSize];
        std::memcpy(hostile, record, sizeof hostile);
        // The text cases need a count of 1, so that the queued entry is in use and its names are
        // looked at.
        PutLe32(hostile + 316, b.count);
        if (b.byte != 0)
            std::memset(hostile + b.offset, b.byte, b.offset == 256 || b.offset == 320 + 268 ? 32 : 256);
        // CheckRecord names the first bad field without changing anything. RestoreRecord must
        // refuse for the same field and trace it once.
        EXPECT_STREQ(ViewSpwAnim::CheckRecord(hostile), b.field);
        Traces().clear();
        EXPECT_FALSE(back.RestoreRecord(hostile));
        ASSERT_EQ(Traces().size(), 1u);
        EXPECT_NE(Traces()[0].find(b.field), std::string::npos);
    }
    // A rate outside 1-1000 reads as 15; a frame outside the bank as the first.
    PutLe32(record + 301, 0);
    PutLe32(record + 305, 99);
    ASSERT_TRUE(back.RestoreRecord(record));
    EXPECT_EQ(back.GetFps(), 15);
    EXPECT_EQ(back.GetFrame(), 0);
}

TEST_F(SpwAnimTest, NamesProbeAndResolve) {
    objet_spw def{};
    std::strcpy(def.prefix, "Ob");
    animation entry{};
    entry.state = 'B';
    entry.number = 2;
    entry.vueId = 7;
    entry.previousVueId = 5;
    const auto bank = Bank(Moving(1, 0, 0, 0), false);
    // The order: 2-digit z, 2-digit w, 3-digit z, 3-digit w; each removed in turn.
    const char* order[] = {"ObB20705.spz", "ObB20705.spw", "ObB2007005.spz", "ObB2007005.spw"};
    for (const char* name : order)
        Write(name, bank);
    // All four files exist at first. Removing each one once it was found lets the next in order
    // win, until none is left and the answer is empty.
    for (const char* name : order) {
        EXPECT_EQ(std::string(SpwFile_Find(def, entry).GetText()), std::string("Data\\Spw\\") + name);
        fs::remove(fs::path("Data/Spw") / name);
    }
    EXPECT_TRUE(SpwFile_Find(def, entry).IsEmpty());
    EXPECT_EQ(SpwFileName2("Ob", 'B', 2, 7, 5, true, false), "ObB2007005.spw");

    Write("ObB20705.spw", bank);
    // For each of the two stems one form exists: ObB2 with 2 digits and ObC3 with 3. The saved
    // names below ask for the other form in two cases.
    Write("ObC3012034.spw", bank);
    // The length of the name without its extension decides how it is read. ObB2007005 is shortened
    // to 07 and 05, ObC31234 is lengthened to 012 and 034. Other has 5 characters, fits neither
    // form and gives an empty name.
    const struct {
        const char* saved;
        const char* expected;
    } cases[] = {
        {"Data\\Spw\\ObB2007005.spw", "Data\\Spw\\ObB20705.spw"}, // 10 characters: 2-digit form
        {"Data\\Spw\\ObB20705.spw", "Data\\Spw\\ObB20705.spw"},   // 8 characters, as saved
        {"Data\\Spw\\ObC31234.spw", "Data\\Spw\\ObC3012034.spw"}, // 8 characters: 3-digit form
        {"Data\\Spw\\ObD2007005.spw", ""},                        // neither file
        {"Data\\Spw\\Other.spw", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(SpwFile_Resolve(c.saved).GetText(), c.expected) << c.saved;
}

} // namespace spw_anim
