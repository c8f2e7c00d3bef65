// The four view effects on a placeholder panorama, timed by the game clock on the virtual clock with a
// seeded random generator: the fade's passes, the shake's factors and restore, the swing's roll, the
// ghost's ring and checkerboard, and their save blocks.
#include "game2/script/view_effect.h"

#include "game2/core/game_time.h"
#include "game2/scenes/game_view.h"
#include "game2/sound/pausable_clock.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Velkgen::CSystemMemorySurface;

constexpr double kPi = 3.14159265358979323846;

// Gathers the pixels of all faces into one vector for whole-picture comparisons. Rows are fetched
// one by one through Row and copied by width, so any padding between rows stays out. The faces
// must have 16-bit pixels.
std::vector<std::uint16_t> FacePixels(const WarpView& view) {
    std::vector<std::uint16_t> pixels;
    for (Velkgen::CSurface* face : view.facePointers)
        for (std::uint32_t y = 0; y < face->height; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(face->Row(y));
            pixels.insert(pixels.end(), row, row + face->width);
        }
    return pixels;
}

class ViewEffectTest : public testing::Test {
protected:
    // The virtual clock is switched on and set before GameClock is initialised, so each test
    // starts from the same time and moves on only through AdvanceMs. The screen comes last because
    // it takes its pixel format from the view.
    void SetUp() override {
        platform::VirtualClock::Activate(true);
        platform::VirtualClock::SetNanoseconds(10'000'000'000);
        GameClock.Init();
        SetPreviousRandom(0);
        view_.InitCamera(640, 480);
        ASSERT_TRUE(view_.MakePlaceholderPanorama());
        screen_.Create(640, 480, view_.faceFormat, 0, 1);
    }
    void AdvanceMs(std::int64_t ms) { platform::VirtualClock::AdvanceNanoseconds(ms * 1'000'000); }

    GameView view_;
    CSystemMemorySurface screen_;
};

TEST_F(ViewEffectTest, FadePercentIsKeptWithinOneToHundred) {
    // The percentage is 100 / n without its fraction, so 3 gives 33. It is then held within 1 to
    // 100: 0.5 would give 200 and becomes 100, while -2 and 1000 end at 1. Zero counts as 100 and
    // NaN as 1.
    const struct {
        float n;
        std::int32_t percent;
    } rows[] = {{1, 100}, {4, 25}, {3, 33}, {0, 100}, {0.5f, 100}, {-2, 1}, {1000, 1}, {NAN, 1}};
    for (const auto& row : rows)
        EXPECT_EQ(FadeEffect::Percent(row.n), row.percent) << row.n;
}

TEST_F(ViewEffectTest, FadePassesEqualTheTable) {
    FadeEffect fade;
    fade.Attach(&screen_, &view_);
    const float n4[8] = {4, 1, 1, 1, 1, 1, 1, 1};
    const std::vector<std::uint16_t> start = FacePixels(view_);
    fade.Start(n4);
    EXPECT_TRUE(view_.freezeAnimations);
    ColorTable expected;
    // The first parameter, 4, means 25 percent, so the fade's table must equal a 25 percent blend
    // towards black.
    expected.BuildBlend(0, 0, 0, 25);
    EXPECT_EQ(std::memcmp(fade.Table().Table(), expected.Table(), 65536), 0);
    AdvanceMs(999);
    EXPECT_TRUE(fade.BeforeDraw(screen_));
    EXPECT_EQ(FacePixels(view_), start);
    AdvanceMs(2001); // three seconds: three passes at once
    EXPECT_TRUE(fade.BeforeDraw(screen_));
    EXPECT_EQ(fade.StepsApplied(), 3);
    // Each pass works on the result of the one before, so the expected picture is made by running
    // the table three times over the start.
    std::vector<std::uint16_t> want = start;
    for (int pass = 0; pass < 3; ++pass)
        expected.ApplyRun16(want.data(), static_cast<std::int32_t>(want.size()));
    EXPECT_EQ(FacePixels(view_), want);
    fade.Stop();
    EXPECT_FALSE(view_.freezeAnimations);
    EXPECT_FALSE(fade.BeforeDraw(screen_));

    // N = 1 is black after one second.
    ASSERT_TRUE(view_.MakePlaceholderPanorama());
    // Without parameters the fade behaves as for 1, a full blend to black in a single pass. The
    // panorama was made anew because the passes above had changed its faces for good.
    fade.Start(nullptr);
    AdvanceMs(1000);
    fade.BeforeDraw(screen_);
    for (std::uint16_t pixel : FacePixels(view_))
        ASSERT_EQ(pixel, 0);
    fade.Stop();
}

TEST_F(ViewEffectTest, FadeRestoredAfterAnHour) {
    FadeEffect fade;
    fade.Attach(&screen_, &view_);
    const float n[8] = {10, 1, 1, 1, 1, 1, 1, 1};
    fade.Start(n);
    std::vector<std::uint8_t> block(56);
    // BeforeDraw is not called during this hour, so the block is saved with 3600 seconds elapsed
    // and no pass yet drawn.
    AdvanceMs(3'600'000);
    fade.SaveState(block.data());
    // The loaded faces take at most 32 passes, which leave every channel where all 3600 would.
    ASSERT_TRUE(view_.MakePlaceholderPanorama());
    // All 3600 passes: once a pass changes nothing, the rest change nothing either.
    std::vector<std::uint16_t> all = FacePixels(view_);
    for (int pass = 0; pass < 3600; ++pass) {
        const std::vector<std::uint16_t> before = all;
        fade.Table().ApplyRun16(all.data(), static_cast<std::int32_t>(all.size()));
        if (all == before)
            break;
    }
    FadeEffect restored;
    restored.Attach(&screen_, &view_);
    restored.Start(n);
    ASSERT_TRUE(restored.LoadState(block.data(), block.size()));
    restored.BeforeDraw(screen_);
    // The step count follows the elapsed time, one a second, and not the number of passes really
    // run over the faces.
    EXPECT_EQ(restored.StepsApplied(), 3600);
    EXPECT_EQ(FacePixels(view_), all);
}

TEST_F(ViewEffectTest, ShakeFactorsAndRestore) {
    // Only the size of the factor is bounded, not its sign; the 1e-12 leaves room for rounding.
    for (int i = 0; i < 200; ++i) {
        AdvanceMs(1);
        const double r = ShakeEffect::RandomFactor();
        EXPECT_GE(std::fabs(r), 0.5 - 1e-12);
        EXPECT_LE(std::fabs(r), 0.95 + 1e-12);
    }
    ShakeEffect shake;
    shake.Attach(&screen_, &view_);
    // The first parameter is the duration in milliseconds, the second the amplitude.
    const float p[8] = {2000, 2, 1, 1, 1, 1, 1, 1};
    view_.alpha = 0.25;
    view_.beta = -0.125;
    view_.gamma = 0.0625;
    view_.zoom = 1.5;
    shake.Start(p);
    // The same draws from the same generator state.
    SetPreviousRandom(77);
    // Draws the factors the effect is about to use, in its own order: alpha, beta, gamma, zoom.
    // The generator is then set back to the same state, so BeforeDraw draws the same four.
    double r[4];
    for (double& value : r)
        value = ShakeEffect::RandomFactor();
    SetPreviousRandom(77);
    ASSERT_TRUE(shake.BeforeDraw(screen_));
    // With amplitude 2 and a factor of at most 0.95, an angle moves by no more than about 0.047.
    // The zoom moves in proportion to itself, here by at most 0.07125. The comparison is exact, so
    // the order of the multiplications matters.
    EXPECT_EQ(view_.alpha, 0.25 + r[0] * 2.0 * kPi / 128);
    EXPECT_EQ(view_.beta, -0.125 + r[1] * 2.0 * kPi / 128);
    EXPECT_EQ(view_.gamma, 0.0625 + r[2] * 2.0 * kPi / 128);
    EXPECT_EQ(view_.zoom, 1.5 + r[3] * 2.0 * 1.5 * 0.025);
    EXPECT_TRUE(shake.AfterDraw(screen_));
    EXPECT_EQ(view_.alpha, 0.25);
    EXPECT_EQ(view_.beta, -0.125);
    EXPECT_EQ(view_.gamma, 0.0625);
    EXPECT_EQ(view_.zoom, 1.5);
    // Two seconds, then it stops by itself; a duration of 1 shakes until stopped.
    AdvanceMs(1999);
    // No time passed between Start and the first frame, so this is 1999 ms in and still shaking;
    // one millisecond later the 2000 are used up.
    EXPECT_TRUE(shake.BeforeDraw(screen_));
    shake.AfterDraw(screen_);
    AdvanceMs(1);
    EXPECT_FALSE(shake.BeforeDraw(screen_));
    const float forever[8] = {1, 2, 1, 1, 1, 1, 1, 1};
    shake.Start(forever);
    AdvanceMs(1'000'000);
    EXPECT_TRUE(shake.BeforeDraw(screen_));
    shake.AfterDraw(screen_);
    // A huge amplitude keeps the zoom at a tenth or more.
    const float huge[8] = {1, 1e6f, 1, 1, 1, 1, 1, 1};
    // At this amplitude a negative factor would push the zoom far below zero. AfterDraw must run
    // in each round, since it brings back the 1.5 that the lower bound is measured from.
    shake.Start(huge);
    for (int i = 0; i < 50; ++i) {
        AdvanceMs(1);
        ASSERT_TRUE(shake.BeforeDraw(screen_));
        EXPECT_GE(view_.zoom, 1.5 * 0.1);
        shake.AfterDraw(screen_);
    }
}

TEST_F(ViewEffectTest, SwingRollFollowsItsFormula) {
    SwingEffect swing;
    swing.Attach(&screen_, &view_);
    // The table holds one full sine period in 80 entries, as 0.0125 is 1 / 80.
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(swing.Table()[static_cast<std::size_t>(i)],
                  static_cast<float>(std::sin(2 * kPi * i * 0.0125)));
    const float p[8] = {3, 1, 1, 1, 1, 1, 1, 1};
    // The random draw chooses only between two phases, 0 and 40, which lie half a period apart.
    for (std::uint32_t seed : {0u, 1u}) {
        SetPreviousRandom(seed);
        swing.Start(p);
        const std::int32_t phase = swing.Phase();
        EXPECT_TRUE(phase == 0 || phase == 40);
        // The steps add up: the frames fall at 0, 100, 266, 5266 and 18545 ms. The last step is
        // one millisecond short of a full round of the table, 80 * 166 = 13280.
        for (std::int64_t step : {0, 100, 166, 5000, 13279}) {
            AdvanceMs(step);
            ASSERT_TRUE(swing.BeforeDraw(screen_));
            // The phase enters twice, as milliseconds added to the time and as a starting entry.
            // With phase 40 at 266 ms, t is 306 and c is 40 + 1 = 41, and the roll lies 140 / 166
            // of the way from entry 41 to entry 42. The modulo joins entry 79 back to entry 0.
            const std::uint32_t t = swing.Elapsed() + static_cast<std::uint32_t>(phase);
            const std::uint32_t c = static_cast<std::uint32_t>(phase) + t / 166;
            const double low = swing.Table()[c % 80] * 3.0 * kPi / 64;
            const double high = swing.Table()[(c + 1) % 80] * 3.0 * kPi / 64;
            EXPECT_EQ(view_.gamma, low + (high - low) * (t % 166) / 166.0);
        }
        // The roll stays where it was when the swing stops.
        const double gamma = view_.gamma;
        swing.Stop();
        EXPECT_FALSE(swing.BeforeDraw(screen_));
        EXPECT_EQ(view_.gamma, gamma);
    }
}

TEST_F(ViewEffectTest, GhostRingAndCheckerboard) {
    GhostEffect ghost;
    ghost.Attach(&screen_, &view_);
    const float p[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    ghost.Start(p);
    // The ghost's picture is half the screen in each direction.
    EXPECT_EQ(ghost.Picture().width, 320u);
    EXPECT_EQ(ghost.Picture().height, 240u);
    EXPECT_EQ(ghost.Head(), -1);
    // Head and current through six frames: the head is the oldest of up to four.
    const std::int32_t heads[6] = {0, 0, 0, 0, 1, 2};
    const std::int32_t currents[6] = {0, 1, 2, 3, 0, 1};
    for (int i = 0; i < 6; ++i) {
        view_.alpha = 0.1 * i;
        view_.beta = -0.01 * i;
        ASSERT_TRUE(ghost.BeforeDraw(screen_));
        EXPECT_EQ(ghost.Head(), heads[i]);
        EXPECT_EQ(ghost.Current(), currents[i]);
        EXPECT_EQ(ghost.Ring()[static_cast<std::size_t>(currents[i])].alpha, 0.1 * i);
    }
    // The drawing: the view's own picture stays on every other pixel, the camera comes back unchanged.
    for (std::uint32_t y = 0; y < 480; ++y)
        std::memset(screen_.Row(y), 0x5A, 640 * 2);
    const double alpha = view_.alpha, zoom = view_.zoom;
    ASSERT_TRUE(ghost.AfterDraw(screen_));
    EXPECT_EQ(view_.alpha, alpha);
    EXPECT_EQ(view_.zoom, zoom);
    // Both strides are odd, so the samples hit both colours of the checkerboard. Where x + y is
    // even the pixel comes from the half-size picture: screen pixel (6, 14) shows picture pixel
    // (3, 7).
    for (std::uint32_t y = 0; y < 480; y += 7)
        for (std::uint32_t x = 0; x < 640; x += 3) {
            const std::uint16_t pixel = reinterpret_cast<const std::uint16_t*>(screen_.Row(y))[x];
            if ((x + y) % 2 == 1)
                ASSERT_EQ(pixel, 0x5A5A) << x << "," << y;
            else
                ASSERT_EQ(pixel, reinterpret_cast<const std::uint16_t*>(ghost.Picture().Row(y / 2))[x / 2])
                    << x << "," << y;
        }
    ghost.Stop();
    EXPECT_EQ(ghost.Picture().pixels, nullptr);
}

TEST_F(ViewEffectTest, SaveBlocks) {
    SwingEffect swing;
    swing.Attach(&screen_, &view_);
    SetPreviousRandom(1);
    const float p[8] = {1.5f, 2, 3, 4, 5, 6, 7, 8};
    swing.Start(p);
    AdvanceMs(1234);
    // Filled with 0xEE so that a byte SaveState left unwritten would differ from the expected
    // zero. Elapsed time is at 0, a byte of 1 at 4, eight floats at 5 to 36 and the phase at 52;
    // bytes 37 to 51 must be zero.
    std::vector<std::uint8_t> block(56, 0xEE);
    swing.SaveState(block.data());
    std::vector<std::uint8_t> expected(56, 0);
    const std::uint32_t elapsed = 1234;
    std::memcpy(&expected[0], &elapsed, 4);
    expected[4] = 1;
    std::memcpy(&expected[5], p, 32);
    const std::int32_t phase = swing.Phase();
    std::memcpy(&expected[52], &phase, 4);
    EXPECT_EQ(block, expected);
    SwingEffect other;
    other.Attach(&screen_, &view_);
    // Started with other parameters, so the 8.0 read below can only have come from the block.
    other.Start(nullptr);
    ASSERT_TRUE(other.LoadState(block.data(), block.size()));
    EXPECT_EQ(other.Elapsed(), 1234u);
    EXPECT_EQ(other.Phase(), phase);
    EXPECT_EQ(other.Parameters()[7], 8.0f);
    // Hostile blocks change nothing.
    for (std::int32_t bad : {1, 39, 41, -40}) {
        std::vector<std::uint8_t> hostile = block;
        std::memcpy(&hostile[52], &bad, 4);
        // Changes the elapsed time as well, from 1234 to 1024, so that a load which took the time
        // before refusing the phase would be noticed.
        hostile[0] = 0;
        EXPECT_FALSE(other.LoadState(hostile.data(), hostile.size())) << bad;
        EXPECT_EQ(other.Elapsed(), 1234u);
    }
    EXPECT_FALSE(other.LoadState(block.data(), 55));
    EXPECT_FALSE(other.LoadState(nullptr, 56));

    GhostEffect ghost;
    ghost.Attach(&screen_, &view_);
    ghost.Start(p);
    for (int i = 0; i < 5; ++i) {
        view_.alpha = 0.5 * i;
        view_.beta = 0.25 * i;
        ghost.BeforeDraw(screen_);
    }
    // Head is at 52, the current slot at 56, and the ring starts at 60, which leaves 16 bytes for
    // each of its four slots. After five frames slot 0 holds the fifth camera, with alpha 2.
    std::vector<std::uint8_t> ring(124, 0xEE);
    ghost.SaveState(ring.data());
    std::int32_t head, current;
    std::memcpy(&head, &ring[52], 4);
    std::memcpy(&current, &ring[56], 4);
    EXPECT_EQ(head, 1);
    EXPECT_EQ(current, 0);
    double a0;
    std::memcpy(&a0, &ring[60], 8);
    EXPECT_EQ(a0, 0.5 * 4);
    GhostEffect back;
    back.Attach(&screen_, &view_);
    back.Start(p);
    ASSERT_TRUE(back.LoadState(ring.data(), ring.size()));
    // Saving the restored effect must give the same 124 bytes, which covers the ring entries not
    // read one by one above.
    std::vector<std::uint8_t> again(124);
    back.SaveState(again.data());
    EXPECT_EQ(again, ring);
    for (std::size_t offset : {52u, 56u})
        for (std::int32_t bad : {-2, 4, 1 << 30}) {
            // Spoils one index at a time, head or current, with values that name no slot of the
            // ring; the head must still be 1 after all six refusals.
            std::vector<std::uint8_t> hostile = ring;
            std::memcpy(&hostile[offset], &bad, 4);
            EXPECT_FALSE(back.LoadState(hostile.data(), hostile.size())) << offset << " " << bad;
        }
    EXPECT_EQ(back.Head(), 1);
    ghost.Stop();
    back.Stop();
}

} // namespace
