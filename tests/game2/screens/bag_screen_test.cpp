/*
 * Checks the purse animation by rebuilding each expected picture apart from the screen and
 * comparing it with what the screen draws. PlacesFrom repeats the random sequence that Load draws
 * from, and Expected paints purse and beans at those places on the same surface that Run uses, so
 * the surface is cleared between the two. Both sides agree only when they start from the same tick
 * count and previous random number. Sounds reach the shared list Played() through the static hook
 * BagScreen::playSound.
 */
#include "game2/screens/bag_screen.h"

#include "game2/core/game_time.h"
#include "tests/game2/screens/screens_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using screens_testing::Played;

class BagScreenTest : public screens_testing::ScreensWorldTest {
protected:
    void SetUp() override {
        Start();
        Played().clear();
        // The hook belongs to the class and outlives bag_, so TearDown sets it back to null. The
        // list is shared as well and is emptied first, so that counts start at 0.
        BagScreen::playSound = [](const char* path) { Played().push_back(path); };
        ASSERT_TRUE(bag_.Init(FolderSpr));
    }
    void TearDown() override {
        BagScreen::playSound = nullptr;
        // Also reached after a failed Load and after tests that unloaded the bag themselves, so
        // Unload has to bear both.
        bag_.Unload();
        ScreensWorldTest::TearDown();
    }
    // The surface as the purse should look: purse, resting beans, moving beans lifted by above pixels,
    // drawn from the banks at the places given.
    std::vector<std::uint16_t> Expected(std::int32_t amount, std::int32_t change, std::int32_t above,
                                        const std::vector<std::array<std::int32_t, 3>>& places) {
        Clear(0);
        SprBank purse;
        std::array<SprBank, 10> beans;
        EXPECT_TRUE(purse.Load(FolderSpr.JoinPath("bSac.spr")));
        for (int look = 0; look < 10; ++look)
            EXPECT_TRUE(
                beans[look].Load(FolderSpr.JoinPath(("bCao" + std::to_string(look) + ".spr").c_str())));
        Velkgen::CSurface& surface = game_.Surface();
        const std::int32_t x0 = 560, y0 = 40; // "BourseCacaoX" and "BourseCacaoY" of the world
        purse.Draw(surface, x0, y0, 0, true);
        // With amount 5 and change -2, beans 0 to 2 rest and, since the second loop starts at
        // amount, beans 5 and 6 move. With change 3, beans 0 to 4 rest and 5 to 7 move.
        const std::int32_t resting = change < 0 ? amount + change : amount;
        auto bean = [&](std::int32_t i, std::int32_t lift) {
            // A place is an offset from the purse: (-30, 45) lands at (530, 85) at rest and at
            // (530, 35) when lifted by 50.
            const auto& p = places[static_cast<std::size_t>(i)];
            beans[static_cast<std::size_t>(p[2])].Draw(surface, x0 + p[0], y0 + p[1] - lift, 0, true);
        };
        for (std::int32_t i = 0; i < resting && i < 64; ++i)
            bean(i, 0);
        const std::int32_t m = change < 0 ? -change : change;
        for (std::int32_t i = amount; i < amount + m && i < 64; ++i)
            bean(i, above);
        return Pixels();
    }
    std::vector<std::uint16_t> Pixels() {
        std::vector<std::uint16_t> pixels;
        for (std::int32_t y = 0; y < 480; ++y)
            for (std::int32_t x = 0; x < 640; ++x)
                pixels.push_back(PixelAt(x, y));
        return pixels;
    }
    // The places the game's random numbers give: each is the tick count XOR the one before rotated right.
    static std::vector<std::array<std::int32_t, 3>> PlacesFrom(std::uint32_t tick, std::uint32_t previous) {
        std::vector<std::array<std::int32_t, 3>> places;
        auto next = [&] { return previous = tick ^ (previous >> 1 | previous << 31); };
        for (int i = 0; i < 64; ++i) {
            // Three numbers per bean in a fixed order: x, y, look. The remainder is taken while
            // the number is unsigned, so a % 60 - 30 stays within -30 to 29.
            const std::uint32_t a = next(), b = next(), c = next();
            places.push_back({static_cast<std::int32_t>(a % 60) - 30, static_cast<std::int32_t>(b % 25) + 45,
                              static_cast<std::int32_t>(c % 10)});
        }
        return places;
    }

    BagScreen bag_;
};

TEST_F(BagScreenTest, PlacesComeFromTheRandomSequence) {
    At(0);
    SetPreviousRandom(0x9E3779B9u);
    const std::uint32_t tick = GetTickCountMs();
    ASSERT_TRUE(bag_.Load(5, 3));
    const auto places = PlacesFrom(tick, 0x9E3779B9u);
    for (std::int32_t i = 0; i < 64; ++i) {
        EXPECT_EQ(bag_.PlaceX(i), places[i][0]) << i;
        EXPECT_EQ(bag_.PlaceY(i), places[i][1]) << i;
        EXPECT_EQ(bag_.PlaceLook(i), places[i][2]) << i;
        EXPECT_GE(bag_.PlaceX(i), -30);
        EXPECT_LE(bag_.PlaceX(i), 29);
        EXPECT_GE(bag_.PlaceY(i), 45);
        EXPECT_LE(bag_.PlaceY(i), 69);
    }
}

TEST_F(BagScreenTest, FramesOfAddingTakingAndNothing) {
    struct Frame {
        std::int64_t ms;
        std::int32_t above;
    };
    struct Case {
        std::int32_t amount, change;
        const char* sound;
        std::vector<Frame> frames;
    };
    // The move covers 50 pixels from 500 to 1000 ms. At 999 ms, 499 * 50 / 500 is 49 in whole
    // numbers: 1 pixel is left when adding, 49 are reached when taking. A change of 0 expects the
    // taking sound.
    const Case cases[] = {
        {5,
         3,
         "Data\\Sound\\kkoin.wav",
         {{0, 50}, {499, 50}, {500, 50}, {750, 25}, {999, 1}, {1000, 0}, {1249, 0}}},
        {5,
         -2,
         "Data\\Sound\\kkoout.wav",
         {{0, 0}, {499, 0}, {500, 0}, {750, 25}, {999, 49}, {1000, 50}, {1249, 50}}},
        {5, 0, "Data\\Sound\\kkoout.wav", {{0, 0}, {750, 0}, {1249, 0}}},
    };
    for (const Case& c : cases) {
        Played().clear();
        At(0);
        SetPreviousRandom(12345);
        const auto places = PlacesFrom(GetTickCountMs(), 12345);
        ASSERT_TRUE(bag_.Load(c.amount, c.change));
        for (const Frame& f : c.frames) {
            const auto expected = Expected(c.amount, c.change, f.above, places);
            Clear(0);
            At(f.ms);
            EXPECT_TRUE(bag_.Run(game_.Surface())) << c.change << " at " << f.ms;
            EXPECT_TRUE(Pixels() == expected) << c.change << " at " << f.ms;
            EXPECT_EQ(Played().size(), f.ms >= 500 ? 1U : 0U) << c.change << " at " << f.ms;
        }
        ASSERT_EQ(Played().size(), 1U);
        EXPECT_EQ(Played()[0], c.sound);
        At(1250);
        EXPECT_FALSE(bag_.Run(game_.Surface()));
        bag_.Unload();
    }
}

TEST_F(BagScreenTest, AnyAmountCostsNothing) {
    // The pairs sit where plain int sums break: 60 + 2147483647 overflows, the lowest int has no
    // positive counterpart, and 70 - 80 falls below zero while 70 exceeds the 64 places.
    for (const auto& [amount, change] : {std::pair{60, 2147483647}, std::pair{-5, -2147483647 - 1},
                                         std::pair{2147483647, 3}, std::pair{70, -80}}) {
        At(0);
        ASSERT_TRUE(bag_.Load(amount, change));
        for (std::int64_t ms : {0, 750, 1200}) {
            At(ms);
            EXPECT_TRUE(bag_.Run(game_.Surface())) << amount << " " << change;
        }
        bag_.Unload();
    }
}

TEST_F(BagScreenTest, AMissingBeanBankFailsTheLoad) {
    std::filesystem::remove("Data/Spr/bCao7.spr");
    // A fill other than 0 lets even black drawing show.
    Clear(0x0421);
    EXPECT_FALSE(bag_.Load(5, 3));
    EXPECT_FALSE(bag_.Run(game_.Surface()));
    EXPECT_EQ(PixelAt(560, 80), 0x0421);
    EXPECT_TRUE(Played().empty());
}

} // namespace
