/*
 * Drives the encyclopaedia screen as a player would and reads back its state or its pixels. Tests
 * that need their own pages build them in memory, write them with WritePages and then open the
 * screen, because page numbers, history and pictures all follow from what Open finds on disk.
 * Input goes in as frames and clicks at screen coordinates, so the tests depend on the positions
 * of the buttons. The picture tests compare the drawn surface with a crop made by ImageMagick, in
 * both 16-bit pixel layouts.
 */
#include "game2/scenes/jpeg.h"
#include "platform/debug_sink.h"
#include "tests/game2/screens/deities_fixture.h"
#include "tools/world2/world2.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using deities_testing::DeitiesTest;
using deities_testing::MakePage;
using Velkgen::Tools::HyperTextPage;

// Writes a gradient instead of a flat colour: red grows with x, green with y and blue along the
// diagonal, so a picture drawn shifted or with a wrong row length gives different pixels. The
// dimensions must be positive, since both are divisors.
void WriteJpeg(const std::string& path, int w, int h) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Three bytes a pixel, rows without padding: in a picture 200 wide, pixel (10, 2)
            // starts at byte (2 * 200 + 10) * 3 = 1230.
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            // Dividing by the width keeps the value under 255: for a width of 64 the last column
            // gives 63 * 255 / 64 = 251, so the cast loses nothing.
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            p[1] = static_cast<std::uint8_t>(y * 255 / h);
            p[2] = static_cast<std::uint8_t>((x + y) % 256);
        }
    const auto jpeg = Velkgen::World2::EncodeJpeg(rgb, w, h);
    // An output stream creates the file but not its folders, so these must exist first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk when the function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
}

// The file name goes in without its extension; the screen looks for it as Data/Doczone/<name>.jpg.
Velkgen::Tools::HyperTextImage Image(int x, int y, const std::string& file) {
    Velkgen::Tools::HyperTextImage image;
    image.x = x;
    image.y = y;
    image.file = file;
    return image;
}

// Sets only the text, which leaves the position, width and alignment at the block's defaults.
Velkgen::Tools::HyperTextBlock Block(const std::string& text) {
    Velkgen::Tools::HyperTextBlock block;
    block.lines = {text};
    return block;
}

class DeitiesPageTest : public DeitiesTest {
protected:
    // The back surface's pixels, rows packed.
    std::vector<std::uint16_t> Pixels() {
        Velkgen::CSurface& surface = game_.Surface();
        // The lock must outlive the loop, since the row pointers point into the surface's memory.
        // It is released when the function returns, after the pixels have been copied.
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockRead);
        std::vector<std::uint16_t> pixels;
        for (std::uint32_t y = 0; y < surface.height; ++y) {
            // Each row's address is asked for separately because rows may lie further apart than
            // their width. The cast makes row + surface.width count pixels, not bytes.
            const auto* row = reinterpret_cast<const std::uint16_t*>(surface.Row(y));
            pixels.insert(pixels.end(), row, row + surface.width);
        }
        return pixels;
    }
    // The root, six tabs (tab 2 with two subjects, tab 6 with none), a page 7 that is no tab, subjects
    // and the entries the cases need.
    std::vector<HyperTextPage> TreePages() {
        std::vector<HyperTextPage> pages;
        // The order of these calls sets the page numbers: the index is page 0, T1 to T6 are pages
        // 1 to 6 and X7 is page 7, just past the last tab. Tabs count from 0, so T1 is tab 0.
        // Inserting a page before X7 would change what the cases below test.
        pages.push_back(MakePage("IDX", "Index", "", {"T1", "T2", "T3", "T4", "T5", "T6"}));
        pages.push_back(MakePage("T1", "Un", "IDX", {"T11", "T12", "T13"}));
        pages.push_back(MakePage("T2", "Deux", "IDX", {"T21", "T22"}));
        for (int t = 3; t <= 5; ++t)
            pages.push_back(MakePage("T" + std::to_string(t), "Tab", "IDX", {"T" + std::to_string(t) + "1"}));
        pages.push_back(MakePage("T6", "Six", "IDX"));
        pages.push_back(MakePage("X7", "Sept", ""));
        // T1L names T1 as its parent but is not in T1's own list, so its key gives a subject
        // number beyond the tab's three subjects. T2B and T6A do the same for their tabs.
        for (const char* key : {"T11", "T12", "T13", "T1L"})
            pages.push_back(MakePage(key, std::string("Sujet ") + key, "T1", {"E1"}));
        for (const char* key : {"T21", "T22", "T2B"})
            pages.push_back(MakePage(key, std::string("Sujet ") + key, "T2", {"E1"}));
        pages.push_back(MakePage("T31", "Sujet", "T3", {"E1"}));
        pages.push_back(MakePage("T41", "Sujet", "T4", {"E1"}));
        pages.push_back(MakePage("T51", "Sujet", "T5", {"E1"}));
        pages.push_back(MakePage("T6A", "Sujet", "T6", {"E1"}));
        // Parents for the entries whose grandparent gives no tab: G1 leads to a key of no page, G2
        // to the index and G3 to page 7. Q5 leads to a real tab, but its key has no third
        // character to give a subject.
        pages.push_back(MakePage("G1", "G1", "NOPE"));
        pages.push_back(MakePage("G2", "G2", "IDX"));
        pages.push_back(MakePage("G3", "G3", "X7"));
        pages.push_back(MakePage("Q5", "Q5", "T3"));
        // Entry E1 takes the first parent, E10 the last, which is empty. The case table of the
        // next test relies on this order.
        const char* parents[] = {"T13", "T2B", "NOPE", "G1", "G2", "G3", "Q5", "T1L", "T6A", ""};
        for (int i = 0; i < 10; ++i)
            pages.push_back(
                MakePage("E" + std::to_string(i + 1), "Entry " + std::to_string(i + 1), parents[i]));
        return pages;
    }
};

// Showing an entry selects the tab from its grandparent and the subject from the third character
// of its parent's key. For E1 the parent T13 belongs to T1, page 1, hence tab 0, and '3' gives
// subject 2. Letters go on after the digits: 'A' gives 9, 'B' 10 and 'L' 20. Where no tab can be
// found, the tab and subject stay as they were.
TEST_F(DeitiesPageTest, WherePagesBelongAndTheMendedParents) {
    WritePages(TreePages());
    struct Case {
        const char* name;
        const char* entry;
        std::int32_t tab, subject; // after showing it, from tab 1 subject 1
        const char* parent;        // the history's parent key
        // Going back to the index puts a subject that the tab does not have back to 0. Subject 10
        // on T2, which has two, becomes 0, while subject 2 on T1, which has three, stays.
        std::int32_t indexSubject; // the subject once the index is shown again
    };
    const Case cases[] = {
        {"a parent key whose third character is '3'", "E1", 0, 2, "T13", 2},
        {"a parent key whose third character is 'B'", "E2", 1, 10, "T2B", 0},
        {"a parent that names no page", "E3", 1, 1, "E3", 1},
        {"a grandparent that names no page", "E4", 1, 1, "G1", 1},
        {"a grandparent that is page 0", "E5", 1, 1, "G2", 1},
        {"a grandparent that is page 7", "E6", 1, 1, "G3", 1},
        {"a two-character parent key", "E7", 2, 1, "Q5", 0},
        {"subject 20 on a three-subject tab", "E8", 0, 20, "T1L", 0},
        {"a tab without subjects", "E9", 5, 9, "T6A", 0},
        {"no parent", "E10", 1, 1, "E10", 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(screen_.Open(nullptr)) << c.name;
        // Starting from tab 1, subject 1 and not from zeros lets a kept selection be told from one
        // that was reset.
        ASSERT_TRUE(screen_.ShowTab(1));
        ASSERT_TRUE(screen_.ShowSubject(1));
        ASSERT_TRUE(screen_.ShowPage(Page(c.entry))) << c.name;
        EXPECT_EQ(screen_.GetTab(), c.tab) << c.name;
        EXPECT_EQ(screen_.GetSubject(), c.subject) << c.name;
        // Record 0 is the entry itself: the index shown by Open takes no place in the history. An
        // entry whose parent names no page is recorded as its own parent, as E3 and E10 expect.
        const DeitiesScreen::HistoryRecord& record = screen_.GetHistory(0);
        EXPECT_EQ(record.parent, Page(c.parent)) << c.name;
        EXPECT_EQ(record.tabPlusOne, c.tab + 1) << c.name;
        // The related button of the tab and the index drawn again stay within their tables.
        Frame(320, 200, false);
        // This point lies in the index button's zone, which runs from (74, 438) to (107, 471).
        EXPECT_TRUE(Click(90, 450)) << c.name;
        EXPECT_EQ(screen_.GetShownPage(), 0) << c.name;
        EXPECT_EQ(screen_.GetTab(), c.tab) << c.name;
        EXPECT_EQ(screen_.GetSubject(), c.indexSubject) << c.name;
        EXPECT_TRUE(Frame(320, 200, false)) << c.name;
        screen_.Leave();
    }
}

// The history position counts the pages up to and including the one shown, so the shown page is
// record position - 1. When all 128 records are taken, a new page pushes out the oldest.
TEST_F(DeitiesPageTest, TheHistoryKeeps128PagesAndCutsItsEndOnANewPage) {
    std::vector<HyperTextPage> pages = {MakePage("IDX", "Index", "", {"T1"}), MakePage("T1", "Tab", "IDX")};
    for (int i = 0; i < 130; ++i)
        pages.push_back(MakePage("P" + std::to_string(i), "Page " + std::to_string(i), ""));
    WritePages(pages);
    ASSERT_TRUE(screen_.Open(nullptr));
    // Shows P0 to P128, one page more than the history holds. P0 falls out, which leaves P1 in
    // record 0 and P128 in record 127.
    for (int i = 0; i < 129; ++i)
        ASSERT_TRUE(screen_.ShowPage(Page(("P" + std::to_string(i)).c_str())));
    EXPECT_EQ(screen_.GetHistoryPosition(), 128);
    EXPECT_EQ(screen_.GetHistoryEnd(), 128);
    EXPECT_EQ(screen_.GetHistory(0).page, Page("P1"));
    EXPECT_EQ(screen_.GetHistory(127).page, Page("P128"));
    int backs = 0;
    while (screen_.HistoryBack())
        ++backs;
    // From record 127 there are 127 steps back to record 0, where HistoryBack returns false and
    // ends the loop.
    EXPECT_EQ(backs, 127);
    EXPECT_EQ(screen_.GetShownPage(), Page("P1"));
    EXPECT_TRUE(screen_.HistoryForward());
    EXPECT_EQ(screen_.GetShownPage(), Page("P2"));

    // Back twice, then a new page: the forward history ends there.
    ASSERT_TRUE(screen_.Open(nullptr));
    for (const char* key : {"P1", "P2", "P3", "P4"})
        ASSERT_TRUE(screen_.ShowPage(Page(key)));
    ASSERT_TRUE(screen_.HistoryBack());
    ASSERT_TRUE(screen_.HistoryBack());
    EXPECT_EQ(screen_.GetShownPage(), Page("P2"));
    EXPECT_EQ(screen_.GetHistoryEnd(), 4);
    // Two steps back from position 4 leave P2 at position 2 and the end still at 4. The new page
    // takes position 3 and pulls the end down to it, so P3 and P4 can no longer be reached.
    ASSERT_TRUE(screen_.ShowPage(Page("P9")));
    EXPECT_EQ(screen_.GetHistoryPosition(), 3);
    EXPECT_EQ(screen_.GetHistoryEnd(), 3);
    EXPECT_FALSE(screen_.HistoryForward());
    // The back and forward buttons.
    Frame(270, 450, false);
    // The pressed frame follows an unpressed one at the same spot, so the press begins over the
    // button. The frames for the forward button do likewise.
    Frame(270, 450, true);
    EXPECT_EQ(screen_.GetShownPage(), Page("P2"));
    Frame(370, 450, false);
    Frame(370, 450, true);
    EXPECT_EQ(screen_.GetShownPage(), Page("P9"));
}

// Clicks on opposite corners of the button zones and on points one pixel outside. Both corners
// belong to a zone: the closing button covers x 18 to 53 and y 439 to 468, so (53, 468) closes the
// screen and (53, 469) does nothing.
TEST_F(DeitiesPageTest, TheButtonZonesAtTheirInclusiveEdges) {
    const std::int32_t soleil = Page("SOLEIL");
    struct Case {
        std::int32_t x, y;
        bool stays;         // the screen stays open
        std::int32_t shown; // -1: the page; 0: the index
        std::int32_t panel;
    };
    const Case cases[] = {
        {18, 439, false, -1, 0}, {53, 468, false, -1, 0}, {17, 439, true, -1, 0},  {53, 469, true, -1, 0},
        {74, 438, true, 0, 0},   {107, 471, true, 0, 0},  {73, 438, true, -1, 0},  {584, 434, true, -1, 1},
        {619, 470, true, -1, 1}, {620, 470, true, -1, 0}, {300, 427, true, -1, 2}, {341, 471, true, -1, 2},
        {299, 427, true, -1, 0},
    };
    for (const Case& c : cases) {
        // Opened afresh for each click, so that a panel or page left by one case cannot affect the
        // next.
        ASSERT_TRUE(screen_.Open("SOLEIL"));
        ASSERT_EQ(screen_.GetShownPage(), soleil);
        EXPECT_EQ(Click(c.x, c.y), c.stays) << c.x << "," << c.y;
        EXPECT_EQ(screen_.GetShownPage(), c.shown < 0 ? soleil : 0) << c.x << "," << c.y;
        EXPECT_EQ(screen_.GetPanel(), c.panel) << c.x << "," << c.y;
        screen_.Leave();
    }
    // The hovered bank is drawn over the zone.
    ASSERT_TRUE(screen_.Open("SOLEIL"));
    Frame(0, 0, false);
    // The sample lies two pixels inside the corner of the closing button, first with the cursor
    // away from it and then with the cursor on the corner itself.
    const std::uint16_t normal = PixelAt(20, 441);
    Frame(18, 439, false);
    EXPECT_NE(PixelAt(20, 441), normal);
    // A click on the list's own button closes the open list.
    Click(600, 450);
    ASSERT_EQ(screen_.GetPanel(), DeitiesScreen::AlphaPanel);
    Frame(600, 450, false);
    Frame(600, 450, true);
    EXPECT_EQ(screen_.GetPanel(), DeitiesScreen::NoPanel);
    Frame(320, 450, false);
    Frame(320, 450, true);
    ASSERT_EQ(screen_.GetPanel(), DeitiesScreen::RelatedPanel);
    Frame(320, 450, false);
    Frame(320, 450, true);
    EXPECT_EQ(screen_.GetPanel(), DeitiesScreen::NoPanel);
}

// In the text, @4(lune) marks the word as link 4, and the page's link list ties number 4 to the
// page LUNE. The hint shows the title of that target page, not the marked word.
TEST_F(DeitiesPageTest, ALinkUnderTheCursorShowsItsTitleAndOpensOnAPress) {
    std::vector<HyperTextPage> pages = {MakePage("IDX", "Index", "", {"T1"}), MakePage("T1", "Tab", "IDX")};
    HyperTextPage first = MakePage("A", "Premier", "");
    first.blocks = {Block("Voir la @4(lune) ici.")};
    first.links = {{4, "LUNE"}};
    pages.push_back(first);
    pages.push_back(MakePage("LUNE", "La lune", ""));
    WritePages(pages);
    ASSERT_TRUE(screen_.Open("A"));
    // The link zones come from drawing the text, so a frame has to run before they can be read
    // from the font.
    Frame(0, 0, false);
    const BitmapFont::LinkZone* zones = nullptr;
    GameFonts[5].GetLinkZones(zones);
    ASSERT_NE(zones, nullptr);
    ASSERT_EQ(zones[0].link, 4);
    // A zone's y is the text's base line, so y - 1 lies within the letters. Both values are copied
    // here because the frames that follow draw the text again.
    const std::int32_t x = zones[0].xFrom + 1, y = zones[0].y - 1;
    EXPECT_TRUE(Frame(x, y, false));
    EXPECT_STREQ(screen_.GetLinkHint().GetText(), "La lune");
    EXPECT_EQ(game_.cursor.GetIndex(), 9);
    // On its descenders' last row still; below the line's descenders no hint.
    const std::int32_t descent = GameFonts[5].GetDescent();
    ASSERT_GT(descent, 0);
    Frame(x, zones[0].y + descent, false);
    EXPECT_STREQ(screen_.GetLinkHint().GetText(), "La lune");
    Frame(x, zones[0].y + descent + 1, false);
    EXPECT_TRUE(screen_.GetLinkHint().IsEmpty());
    EXPECT_EQ(game_.cursor.GetIndex(), 0);
    // The frame before left the link, so the cursor moves back onto it before the press.
    Frame(x, y, false);
    EXPECT_TRUE(Frame(x, y, true));
    EXPECT_EQ(screen_.GetShownPage(), Page("LUNE"));
    EXPECT_EQ(screen_.GetHistoryPosition(), 2);
}

// A picture that cannot be found keeps its slot, with an empty name and a height of 0. The second
// picture therefore stays in slot 1 with its own position and does not move down to slot 0.
TEST_F(DeitiesPageTest, AMissingPictureIsLeftOutAndTheCaptionMovesUp) {
    std::vector<HyperTextPage> pages = {MakePage("IDX", "Index", "", {"T1"}), MakePage("T1", "Tab", "IDX")};
    HyperTextPage page = MakePage("A", "Premier", "");
    page.caption = "Une image";
    page.images = {Image(30, 50, "nothere"), Image(300, 60, "there")};
    pages.push_back(page);
    WritePages(pages);
    WriteJpeg("Data/Doczone/there.jpg", 64, 32);
    ASSERT_TRUE(screen_.Open("A"));
    EXPECT_TRUE(screen_.GetPagePicture(0).name.IsEmpty());
    EXPECT_EQ(screen_.GetPagePicture(0).height, 0);
    EXPECT_EQ(screen_.GetPagePicture(1).width, 64);
    EXPECT_EQ(screen_.GetPagePicture(1).x, 300);
    EXPECT_TRUE(Frame(0, 0, false));
    EXPECT_EQ(screen_.GetShownPage(), Page("A"));
}

// A picture that is missing, empty or does not decode is named; the page is shown without it.
TEST_F(DeitiesPageTest, ADamagedPictureIsNamed) {
    std::vector<HyperTextPage> pages = {MakePage("IDX", "Index", "", {"T1"}), MakePage("T1", "Tab", "IDX")};
    HyperTextPage page = MakePage("A", "Premier", "");
    page.images = {Image(30, 50, "bad")};
    pages.push_back(page);
    WritePages(pages);
    // The bytes only choose what is written: any text stands for 300 zero bytes, which can be read
    // but not decoded, and an empty text for an empty file. Just the empty and the missing file
    // add a reason to the warning.
    const struct {
        const char* bytes; // nullptr: no file
        const char* why;
    } cases[] = {{"zeros", ""}, {"", ": empty"}, {nullptr, ": missing"}};
    for (const auto& c : cases) {
        // Takes away the file of the case before, without which the last case would still find
        // one.
        std::remove("Data/Doczone/bad.jpg");
        if (c.bytes != nullptr)
            std::ofstream("Data/Doczone/bad.jpg", std::ios::binary)
                << (*c.bytes != '\0' ? std::string(300, '\0') : std::string());
        std::string told;
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        ASSERT_TRUE(screen_.Open("A"));
        platform::SetDebugSink(previous);
        // Comparing the whole text also shows that the warning came once and that nothing else was
        // told while the page opened.
        EXPECT_EQ(told, std::string("Warning: encyclopaedia picture Data\\Doczone\\bad.jpg cannot be read") +
                            c.why + "\n");
        EXPECT_EQ(screen_.GetPagePicture(0).height, 0);
        EXPECT_EQ(screen_.GetShownPage(), Page("A"));
        screen_.Leave();
    }
}

TEST_F(DeitiesPageTest, TheRelatedListOfTheParent) {
    ASSERT_TRUE(screen_.Open("SOLEIL"));
    Click(320, 450);
    ASSERT_EQ(screen_.GetPanel(), DeitiesScreen::RelatedPanel);
    const std::int32_t h = GameFonts[0].GetLineHeight();
    EXPECT_STREQ(screen_.GetRelatedTitle().GetText(), "LE SOLEIL");
    EXPECT_EQ(screen_.GetRelatedCount(), 2);
    // The list grows upwards from row 408. With a line height of 12, its top would be 408 - 48 =
    // 360 and row0 below 360 + 36 + 10 = 406.
    EXPECT_EQ(screen_.GetRelatedTop(), 408 - h * 4);
    const std::int32_t widest =
        std::max(GameFonts[0].GetTextWidth("LE SOLEIL"),
                 std::max(GameFonts[0].GetTextWidth("Soleil"), GameFonts[0].GetTextWidth("aube")));
    // Half the widest text, title included, plus 10 pixels of margin. A widest text of 81 pixels
    // gives 40 + 10 = 50, and so a left edge at 335 - 50 = 285.
    EXPECT_EQ(screen_.GetRelatedHalfWidth(), widest / 2 + 10);
    // The shown page stays parsed.
    EXPECT_EQ(GameHyperText().Current().key, "SOLEIL");
    const std::int32_t left = 335 - screen_.GetRelatedHalfWidth();
    const std::int32_t row0 = screen_.GetRelatedTop() + h * 3 + 10;
    // The row just above row0 still belongs to the entry of the page shown, which cannot be
    // chosen. The left edge itself lies outside the list, hence left + 1 for a hit.
    EXPECT_EQ(screen_.RunRelatedList(left + 1, row0 - 1), -1); // the page shown
    EXPECT_EQ(screen_.RunRelatedList(left + 1, row0 + h - 1), Page("AUBE"));
    EXPECT_EQ(screen_.RunRelatedList(left, row0 + h - 1), -1);
    // The rectangle is darkened.
    Clear(0x7FFF);
    screen_.RunRelatedList(0, 0);
    EXPECT_NE(PixelAt(325, screen_.GetRelatedTop() + 1), 0x7FFF);
    EXPECT_EQ(PixelAt(325, screen_.GetRelatedTop() - 1), 0x7FFF);
    Frame(left + 1, row0 + h - 1, false);
    Frame(left + 1, row0 + h - 1, true);
    EXPECT_EQ(screen_.GetShownPage(), Page("AUBE"));
}

// The picture file's crop by ImageMagick, packed to the display's 16 bits.
std::vector<std::uint16_t> MagickCrop(const std::string& jpeg, int w, int h, bool rgb565) {
    const std::string out = "crop.rgb";
    const std::string command = "convert '" + jpeg + "' -crop " + std::to_string(w) + "x" +
                                std::to_string(h) + "+0+0 +repage -depth 8 rgb:" + out;
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(out, std::ios::binary);
    const std::vector<std::uint8_t> rgb((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
    std::vector<std::uint16_t> pixels;
    // The raw output has no header, just three bytes a pixel. The bound i + 2 drops an incomplete
    // last pixel.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        pixels.push_back(rgb565 ? Jpeg_Pack565(rgb[i], rgb[i + 1], rgb[i + 2])
                                : Jpeg_Pack555(rgb[i], rgb[i + 1], rgb[i + 2]));
    return pixels;
}

// Two JPEG decoders may round differently, so each colour may be off by one step. The colours have
// to be separated first: in 5-5-5, 0x0400 and 0x03FF differ by 1 as numbers, but by 31 steps in
// green and in blue.
bool WithinOneStep(std::uint16_t a, std::uint16_t b, bool rgb565) {
    const int shifts[3] = {rgb565 ? 11 : 10, 5, 0};
    const int masks[3] = {31, rgb565 ? 63 : 31, 31};
    for (int k = 0; k < 3; ++k)
        if (std::abs(((a >> shifts[k]) & masks[k]) - ((b >> shifts[k]) & masks[k])) > 1)
            return false;
    return true;
}

TEST_F(DeitiesPageTest, APictureIsClippedToTheSurface) {
    WriteJpeg("Data/Doczone/wide.jpg", 200, 150);
    const bool rgb565 = game_.Surface().format.greenMask == 0x7E0;
    struct Placement {
        int x, y;
        int visibleW, visibleH;
    };
    // On a 640 by 480 surface the first picture shows 640 - 600 = 40 columns and 480 - 400 = 80
    // rows. The other two begin beyond the right edge and below the last row, so nothing of them
    // may appear.
    const Placement placements[] = {{600, 400, 40, 80}, {700, 10, 0, 0}, {10, 480, 0, 0}};
    for (const Placement& p : placements) {
        auto page = [&](const std::string& file) {
            std::vector<HyperTextPage> pages = {MakePage("IDX", "Index", "", {"T1"}),
                                                MakePage("T1", "Tab", "IDX")};
            HyperTextPage a = MakePage("A", "Image", "");
            a.images = {Image(p.x, p.y, file)};
            pages.push_back(a);
            return pages;
        };
        // The same page with a picture that does not exist gives the background to compare with;
        // the two pages differ only in the file name.
        WritePages(page("missing"));
        ASSERT_TRUE(screen_.Open("A"));
        Frame(0, 0, false);
        const std::vector<std::uint16_t> withoutPixels = Pixels();
        screen_.Leave();
        WritePages(page("wide"));
        ASSERT_TRUE(screen_.Open("A"));
        Frame(0, 0, false);
        const std::vector<std::uint16_t> crop = MagickCrop("Data/Doczone/wide.jpg", 40, 80, rgb565);
        ASSERT_EQ(crop.size(), 40u * 80u);
        const std::vector<std::uint16_t> withPixels = Pixels();
        int outside = 0, inside = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const std::uint16_t pixel = withPixels[static_cast<std::size_t>(y) * 640 + x];
                const bool visible = x >= p.x && y >= p.y && x < p.x + p.visibleW && y < p.y + p.visibleH;
                if (!visible) {
                    // Mismatches are counted and checked once per placement, as one check for each
                    // of the 307200 pixels would flood the output.
                    outside += pixel != withoutPixels[static_cast<std::size_t>(y) * 640 + x];
                } else {
                    inside += !WithinOneStep(pixel, crop[static_cast<std::size_t>(y - p.y) * 40 + (x - p.x)],
                                             rgb565);
                }
            }
        EXPECT_EQ(outside, 0) << p.x << "," << p.y;
        EXPECT_EQ(inside, 0) << p.x << "," << p.y;
        screen_.Leave();
    }
}

class DeitiesPage565Test : public DeitiesPageTest {
protected:
    void SetUp() override {
        // Has to be set before the base SetUp runs, so that the setup already sees it.
        rgb555_ = false;
        DeitiesPageTest::SetUp();
    }
};

TEST_F(DeitiesPage565Test, APictureIsClippedToTheSurface) {
    // Confirms the layout with six green bits, without which the test could pass on a 5-5-5
    // surface and prove nothing new.
    ASSERT_EQ(game_.Surface().format.greenMask, 0x7E0u);
    WriteJpeg("Data/Doczone/wide.jpg", 200, 150);
    std::vector<HyperTextPage> pages = {MakePage("IDX", "Index", "", {"T1"}), MakePage("T1", "Tab", "IDX")};
    HyperTextPage a = MakePage("A", "Image", "");
    a.images = {Image(600, 400, "wide")};
    pages.push_back(a);
    WritePages(pages);
    ASSERT_TRUE(screen_.Open("A"));
    Frame(0, 0, false);
    const std::vector<std::uint16_t> crop = MagickCrop("Data/Doczone/wide.jpg", 40, 80, true);
    ASSERT_EQ(crop.size(), 40u * 80u);
    int inside = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 40; ++x)
            inside +=
                !WithinOneStep(PixelAt(600 + x, 400 + y), crop[static_cast<std::size_t>(y) * 40 + x], true);
    EXPECT_EQ(inside, 0);
}

} // namespace
