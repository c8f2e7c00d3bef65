// The small question box: its messages and picture, the button held from the opening click, the answers'
// hit bands at their edges, and its picture in both 16-bit layouts.
#include "engine/3d/surface.h"
#include "engine/media/spr.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/core/settings.h"
#include "game2/core/text_table.h"
#include "platform/paths.h"
#include "plugins/blitter/blitter.h"
#include "tests/game2/core/game_world_fixture.h"
#include "tests/game2/core/golden_png.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Drives a question box through opening, pointer input and drawing, using real message text, fonts
// and a picture. SetUp loads the messages and fonts before a test body runs, because the expected
// hit bands are measured from that same text. Run takes a pointer position and button state and
// gives 1, 0 or -1 for no answer; an answer also closes the box, so later input needs another
// Open.
class ConfirmBoxTest : public testing::Test {
protected:
    void SetUp() override {
        Velkgen::Blitter_RegisterBuiltIn();
        ASSERT_TRUE(MessageTable.Load(FolderGame.JoinPath("Nelom.msg")));
        ASSERT_TRUE(LoadGameFonts(FolderFont));
    }
    void TearDown() override { UnloadGameFonts(); }

    // Declared ahead of box_, so it is constructed first and destroyed after it.
    game_testing::WorldFolder world_;
    ConfirmBox box_;
};

TEST_F(ConfirmBoxTest, AnswersAndTheHeldButton) {
    ASSERT_TRUE(box_.Open(511, nullptr));
    BitmapFont& font = GameFonts[0];
    const std::int32_t h = font.GetLineHeight();
    const std::int32_t w28 = font.GetTextWidth(MessageTable.GetTextString(28).GetText());
    const std::int32_t w27 = font.GetTextWidth(MessageTable.GetTextString(27).GetText());
    // The button still down from the opening click counts for nothing until released.
    EXPECT_EQ(box_.Run(260, 300, 1), -1);
    // This point lies inside the band of answer 1, so only the held button keeps the result at -1.
    EXPECT_EQ(box_.Run(260, 300, 1), -1);
    EXPECT_EQ(box_.Run(260, 300, 0), -1);
    struct Row {
        std::int32_t x, y;
        std::int32_t answer;
    };
    // Bands include both edges: half the text width either side of x 260 or 380, and y from 300 -
    // h to 300. With w28 = 41, 41 / 2 is 20, so x 240 and 280 answer while 239 and 281 miss.
    const Row rows[] = {
        {260 - w28 / 2, 300 - h, 1},
        {260 + w28 / 2, 300, 1},
        {260 - w28 / 2 - 1, 300, -1},
        {260 + w28 / 2 + 1, 300, -1},
        {260, 300 - h - 1, -1},
        {260, 301, -1},
        {380 - w27 / 2, 300, 0},
        {380 + w27 / 2, 300 - h, 0},
        {380 + w27 / 2 + 1, 300, -1},
        {380 - w27 / 2 - 1, 300, -1},
        {320, 240, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << "," << row.y);
        ASSERT_TRUE(box_.IsLoaded() || box_.Open(511, nullptr));
        // A release must come first, since a press counts as held over from opening until the
        // button has been up.
        box_.Run(row.x, row.y, 0);
        EXPECT_EQ(box_.Run(row.x, row.y, 1), row.answer);
        EXPECT_EQ(box_.IsLoaded(), row.answer == -1);
        box_.Run(row.x, row.y, 0);
    }
}

TEST_F(ConfirmBoxTest, MissingMessageOrPicture) {
    // The picture still exists here, so the unknown message alone makes Open fail.
    EXPECT_FALSE(box_.Open(999, nullptr));
    fs::remove(fs::path("Data") / "Spr" / "Message.spr");
    platform::ClearResolvedPaths();
    EXPECT_FALSE(box_.Open(511, nullptr));
    EXPECT_FALSE(box_.IsLoaded());
}

TEST_F(ConfirmBoxTest, GoldenFrames) {
    struct Case {
        std::uint32_t id;
        const char* name;
        std::int32_t x, y;
    };
    const Case cases[] = {{Velkgen::kFormatR5G5B5, "confirm_box_555.png", 260, 298},
                          {Velkgen::kFormatR5G6B5, "confirm_box_565.png", 380, 298}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Velkgen::CSystemMemorySurface surface;
        surface.Create(640, 480, Velkgen::CPixelFormat().SetNamed(c.id), 0, 1);
        // The sprite format must match the surface's layout and be set before Open.
        ASSERT_EQ(Velkgen::Spr_InitForProgram(
                      Velkgen::Program::Nelom, Velkgen::kSprVersionNelom,
                      c.id == Velkgen::kFormatR5G6B5 ? Velkgen::kSprRgb565 : Velkgen::kSprRgb555, nullptr),
                  0);
        ASSERT_TRUE(box_.Open(511, nullptr));
        box_.Draw(surface, c.x, c.y);
        Velkgen::Spr_Unload();
        // An empty result means the frame matches.
        EXPECT_EQ(testing_golden::CompareWithGolden(testing_golden::SurfaceToRgb(surface),
                                                    std::string(VELKGEN_GOLDEN_DIR) + "/" + c.name),
                  "");
    }
}

} // namespace
