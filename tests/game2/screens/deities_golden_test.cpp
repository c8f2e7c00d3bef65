/*
 * Compares whole frames of the encyclopaedia with stored pictures, once for each of the two 16-bit
 * display formats. Each test first asserts the state it has steered the screen into, so that a
 * wrong panel or picture is reported as such and not as a mere difference of pixels.
 */
#include "tests/game2/screens/deities_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The parameter: the display in 5:5:5 (true) or 5:6:5.
class DeitiesFrameTest : public deities_testing::DeitiesTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // Has to be set before the base SetUp, which passes it to Start.
        rgb555_ = GetParam();
        DeitiesTest::SetUp();
    }
    static std::string Golden(const char* name) {
        return std::string(VELKGEN_GOLDEN_DIR) + "/" + name + (GetParam() ? "_555.png" : "_565.png");
    }
};

TEST_P(DeitiesFrameTest, TheIndexWithTheAlphabeticalListOpen) {
    ASSERT_EQ(game_.Surface().format.greenMask, GetParam() ? 0x3E0u : 0x7E0u);
    ASSERT_TRUE(screen_.Open(nullptr));
    Click(600, 450);
    ASSERT_EQ(screen_.GetPanel(), DeitiesScreen::AlphaPanel);
    const std::int32_t h = GameFonts[0].GetLineHeight();
    // Two pixels above the lower edge of row 1, so that row is drawn as hovered.
    Frame(625 - screen_.GetListWidth() + 2, 58 + 2 * h - 2, false);
    EXPECT_EQ(testing_golden::CompareWithGolden(Picture(), Golden("deities_index_alpha")), "");
}

TEST_P(DeitiesFrameTest, APageWithAHoveredLinkAndWithTheRelatedList) {
    ASSERT_TRUE(screen_.Open("SOLEIL"));
    ASSERT_EQ(screen_.GetPagePicture(0).width, 200);
    ASSERT_EQ(screen_.GetPagePicture(1).width, 160);
    // Link zones are read only after a frame has drawn the page's text, since the cursor position
    // below is taken from them.
    Frame(0, 0, false);
    const BitmapFont::LinkZone* zones = nullptr;
    GameFonts[5].GetLinkZones(zones);
    ASSERT_EQ(zones[0].link, 1);
    Frame(zones[0].xFrom + 1, zones[0].y - 2, false);
    ASSERT_FALSE(screen_.GetLinkHint().IsEmpty());
    EXPECT_EQ(testing_golden::CompareWithGolden(Picture(), Golden("deities_page_link")), "");
    Click(320, 450);
    ASSERT_EQ(screen_.GetPanel(), DeitiesScreen::RelatedPanel);
    const std::int32_t h = GameFonts[0].GetLineHeight();
    Frame(340 - screen_.GetRelatedHalfWidth(), screen_.GetRelatedTop() + h * 4 + 8, false);
    EXPECT_EQ(testing_golden::CompareWithGolden(Picture(), Golden("deities_page_related")), "");
}

INSTANTIATE_TEST_SUITE_P(BothFormats, DeitiesFrameTest, testing::Values(true, false));

} // namespace
