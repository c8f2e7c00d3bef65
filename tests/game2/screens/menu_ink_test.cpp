// Where the menu pages' words are drawn against where they answer the pointer, on the sample world: each
// entry's ink, measured in the drawn picture, descenders included, lies inside its hover rectangle and
// fills it; a point on a word's last row of ink acts on it and the middle of the gap between two words on
// neither; and its highlight stays inside the page's panel. Also that every text of the pages reads at 4.5:1
// against what is behind it.
#include "game2/core/text_table.h"
#include "tests/game2/screens/menu_fixture.h"
#include "tests/game2/walk/text_oracle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using game2_walk::BoxOf;
using game2_walk::InkBox;
using game2_walk::InkOfColour;
using menu_testing::MenuTest;

// How far ink may lie outside its hover rectangle across, and how far descenders reach below the
// baseline at most.
constexpr std::int32_t kSlack = 3;
constexpr std::int32_t kDescent = 6;

std::int32_t Width(std::int32_t font, const MbString& text) {
    return GameFonts[font - 1].GetTextWidth(text.GetText());
}

// An entry: its hover rectangle (inclusive), the baseline its word is drawn on, and its colour there.
struct Entry {
    std::string name;
    InkBox hover;
    std::int32_t baseline;
    std::uint32_t rgb;
};

// The main page's and the options page's entries, drawn at (x + 20, y + 12), hovered in the box the
// page gives.
Entry TableEntry(const SaveLoadScreen::Item& item, const SaveLoadScreen::Box& box, const MbString& text,
                 std::uint32_t rgb) {
    return {text.GetText(), {box.left, box.top, box.right, box.bottom}, item.y + 12, rgb};
}

// The ink of the entry's colour, as drawn: from below the descenders of the entry above (a line less
// its own descent above the baseline) to its own descenders.
InkBox InkOf(const testing_golden::RgbPicture& picture, const Entry& entry, const InkBox& panel) {
    const InkBox search{panel.left, entry.baseline - 27 + kDescent + 1, panel.right,
                        entry.baseline + kDescent};
    return BoxOf(InkOfColour(picture, search, entry.rgb));
}

// Every ink pixel of the word, descenders too, lies in its hover rows, and the word fills them.
void CheckInk(const testing_golden::RgbPicture& picture, const Entry& entry, const InkBox& panel) {
    SCOPED_TRACE(entry.name);
    const InkBox all = InkOf(picture, entry, panel);
    ASSERT_FALSE(all.Empty());
    EXPECT_GE(all.left, entry.hover.left - kSlack);
    EXPECT_LE(all.right, entry.hover.right + kSlack);
    EXPECT_GE(all.top, entry.hover.top);
    EXPECT_LE(all.bottom, entry.hover.bottom);
    EXPECT_LE(all.bottom, entry.baseline + kDescent);
    EXPECT_GE(5 * (all.bottom - all.top + 1), 3 * (entry.hover.bottom - entry.hover.top + 1));
}

// The pixels that differ between two pictures.
InkBox Changed(const testing_golden::RgbPicture& a, const testing_golden::RgbPicture& b) {
    std::vector<game2_walk::InkPoint> points;
    for (std::uint32_t y = 0; y < a.height; ++y)
        for (std::uint32_t x = 0; x < a.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 3;
            if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2])
                points.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
        }
    return BoxOf(points);
}

// The main page's panel and the options page's, inside their frames.
constexpr InkBox kMainPanel{172, 192, 467, 426};
constexpr InkBox kOptionsPanel{182, 162, 587, 372};
constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kDisabled = 0x1E501E;

class MenuInkTest : public MenuTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        rgb555_ = GetParam();
        MenuTest::SetUp();
        SetSetting(SettingSaveAuto, 1);
    }
    // The page drawn with the pointer away from every entry, then hovering each entry in turn: the
    // words' ink against their rectangles, the hovered word in white, the highlight inside the panel
    // and over the rectangle.
    void CheckPage(const std::vector<Entry>& entries, const InkBox& panel, bool options) {
        Frame(630, 10);
        const testing_golden::RgbPicture still = Picture();
        for (const Entry& entry : entries)
            CheckInk(still, entry, panel);
        // A point on the last row of each word's ink (its foot or descenders) acts on that entry; the
        // middle of the gap between two words' ink on none.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Entry& entry = entries[i];
            SCOPED_TRACE(entry.name);
            const InkBox ink = InkOf(still, entry, panel);
            const auto hovered = [&] {
                return options ? menu_.GetHoveredOption() : menu_.GetHoveredChoice();
            };
            const std::int32_t x = (ink.left + ink.right) / 2;
            Frame(x, ink.bottom);
            EXPECT_EQ(hovered(), entry.rgb == kDisabled ? -1 : static_cast<int>(i)) << "foot " << ink.bottom;
            Frame(x, ink.top);
            EXPECT_EQ(hovered(), entry.rgb == kDisabled ? -1 : static_cast<int>(i)) << "top " << ink.top;
            if (i + 1 == entries.size())
                continue;
            const InkBox next = InkOf(still, entries[i + 1], panel);
            ASSERT_LT(ink.bottom + 1, next.top) << "no gap below";
            Frame(x, (ink.bottom + next.top) / 2);
            EXPECT_EQ(hovered(), -1) << "the gap's middle " << (ink.bottom + next.top) / 2;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            Entry entry = entries[i];
            if (entry.rgb == kDisabled)
                continue;
            const std::int32_t x = (entry.hover.left + entry.hover.right) / 2, y = entry.hover.bottom;
            Frame(x, y);
            EXPECT_EQ(options ? menu_.GetHoveredOption() : menu_.GetHoveredChoice(), static_cast<int>(i));
            const testing_golden::RgbPicture hovered = Picture();
            entry.rgb = kWhite;
            CheckInk(hovered, entry, panel);
            SCOPED_TRACE(entry.name);
            const InkBox lit = Changed(still, hovered);
            EXPECT_GE(lit.left, panel.left);
            EXPECT_LE(lit.right, panel.right);
            EXPECT_GE(lit.top, panel.top);
            EXPECT_LE(lit.bottom, panel.bottom);
            EXPECT_LE(lit.left, entry.hover.left);
            EXPECT_GE(lit.right, entry.hover.right);
            EXPECT_LE(lit.top, entry.hover.top);
            EXPECT_GE(lit.bottom, entry.hover.bottom);
        }
    }
};

TEST_P(MenuInkTest, MainPageWordsFillTheirHoverRows) {
    ASSERT_TRUE(Open(false, false));
    std::vector<Entry> entries;
    for (std::int32_t i = 0; i < SaveLoadScreen::kChoices; ++i) {
        const SaveLoadScreen::Item& item = SaveLoadScreen::kChoiceTable[static_cast<std::size_t>(i)];
        entries.push_back(TableEntry(item, menu_.ChoiceBox(i), MessageTable.GetTextString(item.message),
                                     menu_.IsChoiceEnabled(i) ? kBlack : kDisabled));
    }
    ASSERT_EQ(entries[0].rgb, kDisabled);
    CheckPage(entries, kMainPanel, false);
}

TEST_P(MenuInkTest, OptionsPageWordsFillTheirHoverRows) {
    ASSERT_TRUE(Open(false, false));
    const auto [x, y] = Choice(5);
    ASSERT_EQ(Click(x, y), 1);
    ASSERT_EQ(menu_.GetPage(), SaveLoadScreen::PageOptions);
    Frame(630, 10);
    std::vector<Entry> entries;
    for (std::int32_t i = 0; i < SaveLoadScreen::kOptions; ++i) {
        const SaveLoadScreen::Item& item = SaveLoadScreen::kOptionTable[static_cast<std::size_t>(i)];
        // The label, and but for the volume " : " and its value's message.
        MbString text = MessageTable.GetTextString(item.message);
        if (i != 4) {
            text += " : ";
            text += MessageTable.GetTextString(menu_.GetOptionValue(i));
        }
        entries.push_back(TableEntry(item, menu_.OptionBox(i), text, kBlack));
    }
    CheckPage(entries, kOptionsPanel, true);
}

// The saved-games page's buttons, hovered strictly within half their width of x 120 and on font 4's line
// at their baseline moved down by the font's descent.
TEST_P(MenuInkTest, SavedGamesButtonsFillTheirHoverRows) {
    SetSetting(SettingSaveAuto, 0);
    MakeSave("UN.sav", 1000);
    ASSERT_TRUE(Open(true, false));
    const auto [x, y] = Choice(2);
    ASSERT_EQ(Click(x, y), 1);
    ASSERT_EQ(menu_.GetPage(), SaveLoadScreen::PageFiles);
    Frame(630, 10);
    Frame(630, 10);
    const testing_golden::RgbPicture still = Picture();
    const std::int32_t baselines[4] = {100, 150, 200, 330};
    const std::int32_t h = GameFonts[3].GetLineHeight(), d = GameFonts[3].GetDescent();
    for (std::int32_t i = 0; i < 4; ++i) {
        const MbString text = MessageTable.GetTextString(40 + i);
        const std::int32_t half = Width(4, text) / 2;
        // Load and delete wait for a selection; save for a name.
        const Entry entry{text.GetText(),
                          {120 - half + 1, baselines[i] - h + d + 1, 120 + half - 1, baselines[i] + d},
                          baselines[i],
                          i == 3 ? kBlack : kDisabled};
        CheckInk(still, entry, {22, 62, 227, 347});
    }
}

// WCAG's relative luminance of an 8-bit sRGB colour, and the contrast of two colours.
double Luminance(std::uint32_t rgb) {
    double sum = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int k = 0; k < 3; ++k) {
        const double c = static_cast<double>((rgb >> (16 - 8 * k)) & 0xff) / 255.0;
        sum += weights[k] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return sum;
}

double Contrast(std::uint32_t a, std::uint32_t b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::uint32_t PixelOf(const testing_golden::RgbPicture& picture, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

// Every text colour of the menu pages against the ground behind it, as drawn (so after the reduction to
// 15 or 16 bits): a point of the ground beside each text.
TEST_P(MenuInkTest, TextsReadAgainstTheirGround) {
    ASSERT_TRUE(Open(false, false));
    Frame(630, 10);
    const testing_golden::RgbPicture main = Picture();
    const auto [hx, hy] = Choice(1);
    Frame(hx, hy);
    const testing_golden::RgbPicture hovered = Picture();
    const auto [ox, oy] = Choice(5);
    Click(ox, oy);
    Frame(630, 10);
    const testing_golden::RgbPicture options = Picture();
    struct Case {
        const char* name;
        const testing_golden::RgbPicture& picture;
        std::int32_t x, y;
        std::vector<std::uint32_t> texts;
    };
    const Case cases[] = {
        {"main page's panel", main, 200, 255, {kBlack, kDisabled}},
        {"hovered choice's plate", hovered, 215, 265, {kWhite}},
        {"page title", main, 250, 165, {kWhite}},
        {"options' panel", options, 200, 240, {kBlack, kWhite}},
        {"options' title", options, 190, 120, {kWhite}},
    };
    for (const Case& c : cases)
        for (const std::uint32_t text : c.texts) {
            SCOPED_TRACE(c.name);
            EXPECT_GE(Contrast(text, PixelOf(c.picture, c.x, c.y)), 4.5) << std::hex << text;
        }
}

INSTANTIATE_TEST_SUITE_P(Formats, MenuInkTest, testing::Bool());

} // namespace
