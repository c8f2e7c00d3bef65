// The district map and the two labelled pictures on a recording host: the zone and spot tables, entry
// into a district, the held button, the frame of the pictures, and a missing bank.
#include "game2/core/game.h"
#include "game2/puzzles/picture_puzzles.h"
#include "tests/game2/puzzles/puzzle_host_fake.h"
#include "tests/platform/temp_folder.h"
#include "tools/spr/spr_writer.h"
#include "tools/world2/world2.h"

#include <gtest/gtest.h>

namespace puzzle_testing {
namespace {

TEST(DistrictMap, ZoneTests) {
    struct Case {
        std::int32_t x, y, zone;
    };
    const std::vector<Case> cases = {
        // Zone 0: -41 < x - y < 24 and 515 < x + y < 580.
        {280, 270, 0},
        {250, 290, 0},
        {258, 258, 0},
        {258, 257, -1},
        {290, 290, -1},
        {289, 290, 0},
        {250, 291, -1},
        {276, 240, 4},
        // Zone 1: 107 < x < 165 and 261 < y < 301, bounds exclusive.
        {108, 262, 1},
        {107, 280, -1},
        {165, 280, -1},
        {130, 261, -1},
        {130, 301, -1},
        {164, 300, 1},
        // Zone 2: 85 < d < 154 and 427 < s < 485.
        {290, 170, 2},
        {280, 180, 2},
        {270, 185, -1},
        // Zone 3: 82 < x < 211 and 415 < y < 473.
        {83, 416, 3},
        {210, 472, 3},
        {82, 440, -1},
        {150, 473, -1},
        // Zone 4: 28 < d < 140 and 508 < s < 626; (300, 250) fails zone 0's d test and lies here.
        {300, 250, 4},
        {330, 240, 4},
        {340, 286, -1},
        {300, 210, 4},
        {300, 208, -1},
        {300, 272, -1},
        // Nowhere.
        {0, 0, -1},
        {639, 479, -1},
        {-5, 600, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DistrictMap::HitTest(c.x, c.y), c.zone) << c.x << "," << c.y;
}

TEST(DistrictMap, TheDistrictTable) {
    const std::array<const char*, 5> variables = {"acces_quartier", "acces_chapultepec", "acces_marche",
                                                  "acces_village", "acces_place"};
    const std::array<const char*, 5> scenes = {"quartier", "chapu", "marche", "village", "place"};
    const std::array<std::int32_t, 5> messages = {54, 53, 51, 50, 52};
    for (std::size_t zone = 0; zone < 5; ++zone) {
        EXPECT_STREQ(kDistricts[zone].variable, variables[zone]);
        EXPECT_STREQ(kDistricts[zone].scene, scenes[zone]);
        EXPECT_EQ(kDistricts[zone].message, messages[zone]);
    }
}

class MapTest : public testing::Test {
protected:
    void SetUp() override {
        map_.Init(&host_, nullptr, 640, 480);
        for (const District& d : kDistricts)
            host_.variables[d.variable] = 0;
    }
    RecordingHost host_;
    DistrictMap map_;
};

TEST_F(MapTest, ALockedDistrictIsNeitherLitNorEntered) {
    EXPECT_TRUE(map_.Run(300, 250, 1));
    EXPECT_EQ(host_.cursor, 0);
    EXPECT_FALSE(map_.IsHovered());
    // A variable the table lacks reads the spare record, 0.
    host_.variables.erase("acces_place");
    EXPECT_TRUE(map_.Run(300, 250, 1));
    EXPECT_EQ(host_.cursor, 0);
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(MapTest, PointingLightsAndTheHeldButtonEnters) {
    host_.variables["acces_place"] = 1;
    // Pointing: lit, the hand cursor, and cleared again as the button is up.
    EXPECT_TRUE(map_.Run(300, 250, 0));
    EXPECT_EQ(host_.cursor, 9);
    EXPECT_FALSE(map_.IsHovered());
    EXPECT_EQ(map_.GetHoveredZone(), -1);
    EXPECT_TRUE(host_.calls.empty());
    // Moving onto it with the button held enters in that frame.
    EXPECT_FALSE(map_.Run(300, 250, 1));
    EXPECT_EQ(host_.calls, std::vector<std::string>{"gotoScene Data\\Game\\place.wa2 1 -2.35619998 0"});
    // The spare record set to 1 opens a district whose variable the table lacks.
    host_.calls.clear();
    host_.variables.erase("acces_chapultepec");
    host_.spare = 1;
    EXPECT_FALSE(map_.Run(130, 280, 1));
    EXPECT_EQ(host_.calls, std::vector<std::string>{"gotoScene Data\\Game\\chapu.wa2 1 -0.907599986 0"});
}

TEST_F(MapTest, EveryDistrictsSceneAndAngle) {
    const std::array<std::pair<std::int32_t, std::int32_t>, 5> points = {
        {{280, 270}, {130, 280}, {290, 170}, {150, 440}, {300, 250}}};
    for (std::size_t zone = 0; zone < 5; ++zone) {
        host_.calls.clear();
        host_.variables[kDistricts[zone].variable] = 1;
        EXPECT_FALSE(map_.Run(points[zone].first, points[zone].second, 1));
        char expected[200];
        std::snprintf(expected, sizeof(expected), "gotoScene Data\\Game\\%s.wa2 1 %.9g 0",
                      kDistricts[zone].scene, static_cast<double>(kDistricts[zone].angle));
        EXPECT_EQ(host_.calls, std::vector<std::string>{expected});
    }
}

TEST(DistrictMapFiles, AMissingBankLeavesNothingLoaded) {
    testing_files::TempFolder folder;
    testing_files::WorkingFolder working(folder.Path());
    std::filesystem::create_directories("Data/Spr");
    const std::vector<std::uint8_t> grey(640 * 480 * 3, 128);
    const auto jpeg = Velkgen::World2::EncodeJpeg(grey, 640, 480);
    testing_files::WriteFile("Data/Spr/Cbg.jpg", std::string(jpeg.begin(), jpeg.end()));
    Velkgen::SprTool::RgbaPicture square(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            square.At(x, y)[3] = 255;
    const std::vector<Velkgen::SprTool::BankSprite> sprite = {{square, 0, 0, 0, 0}};
    for (int zone = 0; zone < 4; ++zone)
        Velkgen::SprTool::WriteBank("Data/Spr/CZone" + std::to_string(zone) + ".spr", sprite, {});
    RecordingHost host;
    DistrictMap map;
    map.Init(&host, nullptr, 640, 480);
    EXPECT_FALSE(map.Enter(nullptr));
    EXPECT_EQ(map.GetPixels(), nullptr);
    for (int zone = 0; zone < 5; ++zone)
        EXPECT_FALSE(map.ZoneBank(zone).IsLoaded()) << zone;
    EXPECT_EQ(host.calls, (std::vector<std::string>{"music Conque24 011 -1", "ambient Cpcp_01 0 -1"}));
    // With the fifth bank it opens, and its leave unloads everything.
    Velkgen::SprTool::WriteBank("Data/Spr/CZone4.spr", sprite, {});
    EXPECT_TRUE(map.Enter(nullptr));
    EXPECT_NE(map.GetPixels(), nullptr);
    EXPECT_TRUE(map.ZoneBank(4).IsLoaded());
    map.Leave();
    EXPECT_EQ(map.GetPixels(), nullptr);
    EXPECT_FALSE(map.ZoneBank(0).IsLoaded());
    EXPECT_EQ(host.calls.back(), "clearMusic 1");
}

TEST(LabelledPictures, SpotTables) {
    BloodPicture blood;
    TzompantPuzzle tzompant;
    struct Case {
        const LabelledPicture* picture;
        std::int32_t x, y, spot;
    };
    const std::vector<Case> cases = {
        {&blood, 467, 338, 0},    {&blood, 581, 446, 0},    {&blood, 466, 400, -1},
        {&blood, 582, 400, -1},   {&blood, 341, 309, 1},    {&blood, 394, 395, 1},
        {&blood, 327, 404, 2},    {&blood, 220, 335, 3},    {&blood, 104, 315, 4},
        {&blood, 450, 134, 5},    {&blood, 605, 301, 5},    {&blood, 310, 161, 6},
        {&blood, 92, 240, 7},     {&blood, 172, 288, 7},    {&blood, 20, 20, -1},
        {&tzompant, 35, 204, 0},  {&tzompant, 139, 272, 0}, {&tzompant, 142, 175, 1},
        {&tzompant, 382, 290, 1}, {&tzompant, 497, 179, 2}, {&tzompant, 600, 296, 2},
        {&tzompant, 268, 339, 3}, {&tzompant, 414, 431, 3}, {&tzompant, 140, 300, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.picture->SpotAt(c.x, c.y), c.spot) << c.x << "," << c.y;
    EXPECT_EQ(kBloodSpots[5].message, 80);
    EXPECT_EQ(kTzompantSpots[3].message, 88);
}

TEST(LabelledPictures, TheFrameAndTheHeldButton) {
    RecordingHost host;
    TzompantPuzzle picture;
    picture.Init(&host, nullptr, 640, 480);
    EXPECT_TRUE(picture.Enter(nullptr));
    EXPECT_EQ(host.calls.front(), "music tzompant 111 -1");
    // The button still held from the click that opened it does not close it, even outside the frame.
    EXPECT_TRUE(picture.Run(10, 10, 1));
    EXPECT_EQ(host.cursor, 15);
    // A press inside does nothing; outside, a fresh press closes it.
    EXPECT_TRUE(picture.Run(300, 200, 0));
    EXPECT_EQ(host.cursor, 0);
    EXPECT_TRUE(picture.Run(300, 200, 1));
    EXPECT_TRUE(picture.Run(620, 200, 1));
    EXPECT_TRUE(picture.Run(620, 200, 0));
    EXPECT_FALSE(picture.Run(620, 200, 1));
    // The frame's edges: 25 and 615, 25 and 455 are inside.
    for (const auto& [x, y, inside] : std::vector<std::tuple<int, int, bool>>{{25, 25, true},
                                                                              {615, 455, true},
                                                                              {24, 100, false},
                                                                              {616, 100, false},
                                                                              {100, 24, false},
                                                                              {100, 456, false}}) {
        picture.Run(x, y, 0);
        EXPECT_EQ(host.cursor, inside ? 0 : 15) << x << "," << y;
    }
    picture.Leave();
    EXPECT_EQ(host.calls.back(), "clearMusic 1");
    BloodPicture blood;
    blood.Init(&host, nullptr, 640, 480);
    host.calls.clear();
    EXPECT_TRUE(blood.Enter(nullptr)); // its picture is missing here
    EXPECT_TRUE(blood.PreviousButton());
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
} // namespace puzzle_testing
