/*
 * Drives the encyclopaedia's index through simulated mouse frames and checks the state it reports:
 * tabs, subjects, entries, history, the alphabetical list and the warnings for damaged files. A
 * test writes its own pages or index file first, then calls Open, which reads the index file, and
 * only then sends frames. Frame returns false once the screen has closed. A press counts from a
 * released frame to a held one, so drags and arrow repeats depend on the frames sent before, and
 * the steps in the tables cannot be reordered.
 */
#include "platform/debug_sink.h"
#include "tests/game2/screens/deities_fixture.h"

#include <gtest/gtest.h>

namespace {

using deities_testing::DeitiesTest;
using deities_testing::MakePage;

// SetUp loads the pages but leaves the screen closed, so each test calls Open itself.
class DeitiesIndexTest : public DeitiesTest {};

TEST_F(DeitiesIndexTest, OpensAtTheIndexWithTheTabsSubjectsAndEntries) {
    ASSERT_TRUE(screen_.Open(nullptr));
    EXPECT_EQ(screen_.GetShownPage(), 0);
    ASSERT_EQ(screen_.GetTabs().count, 6);
    EXPECT_STREQ(screen_.GetTabs().titles[0].GetText(), "Le ciel");
    EXPECT_EQ(screen_.GetSubjects().count, 3);
    EXPECT_EQ(screen_.GetEntries().count, 2);
    EXPECT_EQ(screen_.GetEntries().pages[0], Page("SOLEIL"));
    EXPECT_EQ(screen_.GetRowCount(), 360 / GameFonts[0].GetLineHeight());
    // Titles centred on 79 + 97m, moved in at both edges.
    for (std::int32_t m = 0; m < 6; ++m) {
        // A title 200 wide shows both limits: on tab 0 the centre moves from 79 to 100 and x is 0;
        // on tab 5 it moves from 564 to 539 and x is 439.
        const std::int32_t w = screen_.GetTabs().widths[static_cast<std::size_t>(m)];
        std::int32_t c = 79 + 97 * m;
        c = std::max(c, w / 2);
        if (c + w / 2 > 639)
            c = 639 - w / 2;
        EXPECT_EQ(screen_.GetTabTitleX(m), c - w / 2) << m;
    }
    EXPECT_TRUE(Frame(320, 240, false));
}

TEST_F(DeitiesIndexTest, TabTitlesAreMovedInAtTheScreenEdges) {
    using Velkgen::Tools::HyperTextPage;
    const std::string wide(20, 'W');
    std::vector<HyperTextPage> pages;
    pages.push_back(MakePage("IDX", "Index", "", {"T1", "T2", "T3", "T4", "T5", "T6"}));
    for (int t = 1; t <= 6; ++t)
        pages.push_back(MakePage("T" + std::to_string(t), wide, "IDX", {}));
    WritePages(pages);
    ASSERT_TRUE(screen_.Open(nullptr));
    const std::int32_t w = screen_.GetTabs().widths[0];
    ASSERT_GT(w / 2, 79);
    EXPECT_EQ(screen_.GetTabTitleX(0), 0);
    // The half is taken off twice because it is rounded down: a width of 201 gives 639 - 100 - 100
    // = 439, where 639 - 201 would give 438.
    EXPECT_EQ(screen_.GetTabTitleX(5), 639 - w / 2 - w / 2);
    // A tab without subjects keeps subject 0 and its slider does nothing.
    EXPECT_EQ(screen_.GetSubjects().count, 0);
    Click(50, 150);
    Frame(50, 300, true);
    EXPECT_EQ(screen_.GetSubject(), 0);
    EXPECT_EQ(screen_.GetDrag(), DeitiesScreen::NoDrag);
}

TEST_F(DeitiesIndexTest, TheTabSliderFollowsTheDragWithinItsEndsAndBand) {
    ASSERT_TRUE(screen_.Open(nullptr));
    struct Step {
        std::int32_t x, y;
        bool held;
        std::int32_t tab, drag;
    };
    // The tab is the one whose centre, 79 + 97m, is nearest: x 300 gives 539 / 194 = 2, and the
    // change from tab 0 to 1 falls between x 127 and 128. The frame at y 141 still moves the tab
    // from 0 to 2 while it ends the drag.
    const Step steps[] = {
        {79, 120, false, 0, -1},  {79, 120, true, 0, 0},    // a click on the slider starts the drag
        {300, 120, true, 2, 0},                             // (2x - 61) / 194
        {588, 120, true, 5, 0},   {560, 138, true, 5, 0},   // the far end holds 5
        {55, 120, true, 0, 0},                              // the near end holds 0
        {250, 141, true, 2, -1},                            // leaving the band ends the drag
        {273, 120, false, 2, -1}, {273, 120, true, 2, 0},   // again from tab 2
        {400, 120, true, 3, 0},   {400, 120, false, 3, -1}, // the release ends it
    };
    for (const Step& s : steps) {
        Frame(s.x, s.y, s.held);
        EXPECT_EQ(screen_.GetTab(), s.tab) << s.x << "," << s.y;
        EXPECT_EQ(screen_.GetDrag(), s.drag) << s.x << "," << s.y;
    }
}

TEST_F(DeitiesIndexTest, TheSubjectSliderMovesOverThreeSubjects) {
    ASSERT_TRUE(screen_.Open(nullptr));
    Click(50, 160);
    EXPECT_EQ(screen_.GetDrag(), DeitiesScreen::DragSubject);
    // Subjects lie 28 pixels apart from y 160, so 175 is nearer to row 1 at 188 than to row 0. At
    // 240 the nearest row would be 3, which three subjects do not have, and the last one is held.
    Frame(50, 175, true);
    EXPECT_EQ(screen_.GetSubject(), 1);
    Frame(50, 240, true);
    EXPECT_EQ(screen_.GetSubject(), 2);
    EXPECT_EQ(screen_.GetEntries().pages[0], Page("VENUS"));
    Frame(50, 28 * 3 + 160, true);
    EXPECT_EQ(screen_.GetSubject(), 2);
    EXPECT_EQ(screen_.GetDrag(), DeitiesScreen::DragSubject);
    Frame(50, 28 * 3 + 161, true);
    EXPECT_EQ(screen_.GetDrag(), DeitiesScreen::NoDrag);
}

TEST_F(DeitiesIndexTest, ALongEntryListEndsAt440AndAHeldEntryOpensItsPage) {
    using Velkgen::Tools::HyperTextPage;
    std::vector<HyperTextPage> pages;
    pages.push_back(MakePage("IDX", "Index", "", {"T1"}));
    pages.push_back(MakePage("T1", "Tab", "IDX", {"T11", "T12", "T13", "T14", "T15", "T16"}));
    std::vector<std::string> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back("E" + std::to_string(i));
    // Six subjects share the ten entries, so that the last one, at y 300, has too little room
    // below it for 10 * 20 pixels of list.
    for (int s = 1; s <= 6; ++s)
        pages.push_back(MakePage("T1" + std::to_string(s), "Subject " + std::to_string(s), "T1", entries));
    for (const std::string& key : entries)
        pages.push_back(MakePage(key, "Entry " + key, "T16", {}));
    WritePages(pages);
    ASSERT_TRUE(screen_.Open(nullptr));
    const std::int32_t h = GameFonts[0].GetLineHeight();
    EXPECT_EQ(screen_.GetEntryTop(), h / 2 + 160);
    Click(80, 160 + 28 * 5);
    Frame(80, 160 + 28 * 5, false);
    ASSERT_EQ(screen_.GetSubject(), 5);
    // Starting beside its subject, the list would run past 440, so it is pushed up to 240. Subject
    // 0 at y 160 had room and kept its place half a line below.
    EXPECT_EQ(screen_.GetEntryTop(), 440 - 20 * 10);
    // Entry 3 held: the history position first moves to its end.
    const std::int32_t y = screen_.GetEntryTop() + 20 * 3 - 2;
    Frame(330, y, false);
    EXPECT_EQ(screen_.GetHoveredEntry(), 3);
    EXPECT_TRUE(Frame(330, y, true));
    EXPECT_EQ(screen_.GetShownPage(), Page("E3"));
    EXPECT_EQ(screen_.GetHistoryPosition(), 1);
    // The tab is stored one higher than its number, so 1 stands for tab 0.
    EXPECT_EQ(screen_.GetHistory(0).tabPlusOne, 1);
    EXPECT_EQ(screen_.GetHistory(0).subject, 5);
}

TEST_F(DeitiesIndexTest, LeaderDotsFollowTheSelectedSubject) {
    ASSERT_TRUE(screen_.Open(nullptr));
    Frame(600, 300, false);
    // Dots are spaced 17 pixels apart leftwards from x 290 and stop where the subject's title
    // ends. The cursor is kept away at (600, 300) so that hovering does not change the row.
    const std::int32_t end = screen_.GetSubjects().widths[0] + 70;
    ASSERT_LT(end, 290);
    const std::uint16_t dot = PixelAt(290, 160);
    EXPECT_NE(dot, PixelAt(290, 150));
    for (std::int32_t x = 290; x > 0; x -= 17) {
        if (x > end) {
            EXPECT_EQ(PixelAt(x, 160), dot) << x;
        } else {
            EXPECT_NE(PixelAt(x, 160), dot) << x;
        }
    }
    // On the second subject they move down a row.
    Click(70, 188);
    Frame(600, 300, false);
    EXPECT_EQ(PixelAt(290, 188), dot);
    EXPECT_NE(PixelAt(290, 160), dot);
}

TEST_F(DeitiesIndexTest, AnEntryOpenedFromTheIndexMovesTheHistoryToItsEnd) {
    ASSERT_TRUE(screen_.Open(nullptr));
    ASSERT_TRUE(screen_.ShowPage(Page("LUNE")));
    ASSERT_TRUE(screen_.ShowPage(Page("VENUS")));
    // VENUS lies in slot 1 and the step back leaves the position at 1, where the next page would
    // be written over it. Opening an entry from the index goes to the end first, so SOLEIL comes
    // third and VENUS is kept.
    ASSERT_TRUE(screen_.HistoryBack());
    EXPECT_EQ(screen_.GetHistoryPosition(), 1);
    Click(90, 450);
    ASSERT_EQ(screen_.GetShownPage(), 0);
    // Tab 0, subject 0 of the page shown last: the sun's entries.
    ASSERT_EQ(screen_.GetSubject(), 1);
    Click(70, 160);
    ASSERT_EQ(screen_.GetSubject(), 0);
    Frame(322, screen_.GetEntryTop() - 3, false);
    Frame(322, screen_.GetEntryTop() - 3, true);
    EXPECT_EQ(screen_.GetShownPage(), Page("SOLEIL"));
    EXPECT_EQ(screen_.GetHistoryPosition(), 3);
    EXPECT_EQ(screen_.GetHistory(1).page, Page("VENUS"));
}

TEST_F(DeitiesIndexTest, TheIndexIsDrawnOnItsOwnPictureAgain) {
    ASSERT_TRUE(screen_.Open(nullptr));
    Frame(5, 5, false);
    const testing_golden::RgbPicture before = Picture();
    ASSERT_TRUE(screen_.ShowPage(Page("LUNE")));
    Click(90, 450);
    ASSERT_EQ(screen_.GetShownPage(), 0);
    // Returning from LUNE selects the subject that lists it, so the first tab is shown afresh to
    // get the starting state back before the pictures are compared.
    ASSERT_TRUE(screen_.ShowTab(0));
    Frame(5, 5, false);
    EXPECT_TRUE(Picture().rgb == before.rgb);
    // Without its picture the screen closes on the way back.
    ASSERT_TRUE(screen_.ShowPage(Page("LUNE")));
    std::remove("Data/Spr/DSbg.jpg");
    platform::ClearResolvedPaths();
    Frame(90, 450, false);
    EXPECT_FALSE(Frame(90, 450, true));
}

TEST_F(DeitiesIndexTest, TheAlphabeticalListGroupsLettersAndClosesOnAClickOutside) {
    // The file holds a count line, then a key line and a title line for each entry. Three entries
    // make five items, as each new letter adds a heading row; Balam and bison share one despite
    // their case.
    WriteIndex("3\r\n[AUBE]\r\naube\r\n[BALAM]\r\nBalam\r\n[BISON]\r\nbison\r\n");
    ASSERT_TRUE(screen_.Open(nullptr));
    EXPECT_EQ(screen_.GetItems().size(), 5u);
    Click(600, 450);
    EXPECT_EQ(screen_.GetPanel(), DeitiesScreen::AlphaPanel);
    EXPECT_STREQ(screen_.GetRowText(0).GetText(), "- A -");
    EXPECT_STREQ(screen_.GetRowText(1).GetText(), "aube");
    EXPECT_STREQ(screen_.GetRowText(2).GetText(), "- B -");
    EXPECT_STREQ(screen_.GetRowText(3).GetText(), "Balam");
    EXPECT_STREQ(screen_.GetRowText(4).GetText(), "bison");
    EXPECT_STREQ(screen_.GetRowKey(3).GetText(), "[BALAM]");
    EXPECT_TRUE(screen_.GetRowKey(2).IsEmpty());
    // A hovered row finds its page through its key without brackets; a click shows it.
    const std::int32_t h = GameFonts[0].GetLineHeight();
    const std::int32_t left = 625 - screen_.GetListWidth();
    EXPECT_EQ(screen_.RunAlphaList(left + 2, 58 + 4 * h - 2, false), Page("BALAM"));
    // Row 2 is the heading "- B -", which has no key and so leads to no page.
    EXPECT_EQ(screen_.RunAlphaList(left + 2, 58 + 3 * h - 2, false), -1);
    Click(left + 2, 58 + 4 * h - 2);
    EXPECT_EQ(screen_.GetShownPage(), Page("BALAM"));
    // In the index again, a click outside closes the list without choosing.
    ASSERT_TRUE(screen_.Open(nullptr));
    Click(600, 450);
    Frame(600, 450, false);
    Click(100, 300);
    EXPECT_EQ(screen_.GetPanel(), DeitiesScreen::NoPanel);
    EXPECT_EQ(screen_.GetShownPage(), 0);
}

TEST_F(DeitiesIndexTest, TheArrowsRepeatOnTheApplicationClock) {
    std::string text = "200\r\n";
    // Numbers from 1000 keep all titles equally long, and the common first letter gives a single
    // heading, as item 0.
    for (int i = 0; i < 200; ++i)
        text += "[K" + std::to_string(i) + "]\r\nA" + std::to_string(1000 + i) + "\r\n";
    WriteIndex(text);
    ASSERT_TRUE(screen_.Open(nullptr));
    Click(600, 450);
    Frame(600, 450, false);
    ASSERT_EQ(screen_.GetPanel(), DeitiesScreen::AlphaPanel);
    const std::int32_t middle = 620 - screen_.GetListWidth() / 2;
    // The up arrow is not active at the top.
    Frame(middle, 53, true);
    EXPECT_EQ(screen_.GetFirstItem(), 0);
    Frame(middle, 53, false);
    struct Step {
        std::int64_t ms;
        bool held;
        std::int32_t first;
    };
    // The first held frame steps at once, then a step needs 150 ms: none at 1100, one at 1150. By
    // 3000, after 2000 ms of holding, 50 ms are enough. A late frame such as 2900 still makes one
    // step only. The release at 3120 resets this: 3130 steps at once, 3200 is too early again and
    // 3280 is 150 ms later.
    const Step steps[] = {{1000, true, 1}, {1100, true, 1}, {1150, true, 2},  {1299, true, 2},
                          {1300, true, 3}, {2900, true, 4}, {3000, true, 5},  {3049, true, 5},
                          {3050, true, 6}, {3100, true, 7}, {3120, false, 7}, {3130, true, 8},
                          {3200, true, 8}, {3280, true, 9}};
    for (const Step& s : steps) {
        At(s.ms);
        Frame(middle, 423, s.held);
        EXPECT_EQ(screen_.GetFirstItem(), s.first) << s.ms;
    }
    // The up arrow keeps its own held flag: its first held frame steps at once.
    At(3290);
    Frame(middle, 53, true);
    EXPECT_EQ(screen_.GetFirstItem(), 8);
    // Item 0 is the heading and item 1 is A1000, so item 8 is A1007.
    EXPECT_STREQ(screen_.GetRowText(0).GetText(), "A1007");
}

TEST_F(DeitiesIndexTest, TheListWidthGrowsNeverShrinksAndOutlivesClosing) {
    const std::string longTitle(40, 'M');
    WriteIndex("1\r\n[LONG]\r\n" + longTitle + "\r\n");
    ASSERT_TRUE(screen_.Open(nullptr));
    EXPECT_EQ(screen_.GetListWidth(), DeitiesScreen::kFirstListWidth);
    Click(600, 450);
    // The width is measured when the list is opened, not in Open, which is why it was still the
    // first width above. The maximum covers fonts in which the title is narrower than that.
    const std::int32_t wide = GameFonts[0].GetTextWidth(longTitle.c_str()) + 10;
    EXPECT_EQ(screen_.GetListWidth(), std::max(wide, DeitiesScreen::kFirstListWidth));
    screen_.Leave();
    WriteIndex("1\r\n[S]\r\nS\r\n");
    ASSERT_TRUE(screen_.Open(nullptr));
    Click(600, 450);
    EXPECT_EQ(screen_.GetListWidth(), std::max(wide, DeitiesScreen::kFirstListWidth));
}

TEST_F(DeitiesIndexTest, DamagedIndexFiles) {
    struct Case {
        const char* name;
        std::string text;
        bool opens;
        std::size_t items;
        const char* told = "";
    };
    // An index that lists nothing is named, and so are bytes no text holds.
    const char* unread = "Warning: encyclopaedia index Data\\Game\\nelom.dei cannot be read\n";
    const Case cases[] = {
        {"a count with a letter", "2x\r\n[AUBE]\r\naube\r\n", false, 0, unread},
        {"an empty count", "\r\n[AUBE]\r\naube\r\n", false, 0, unread},
        {"a count above 32768", "32769\r\n[AUBE]\r\naube\r\n", false, 0, unread},
        {"more entries than announced", "1\r\n[AUBE]\r\naube\r\n[BISON]\r\nbison\r\n", true, 2},
        {"an empty title is skipped", "2\r\n[AUBE]\r\n\r\n[BISON]\r\nbison\r\n", true, 2},
        {"an empty key ends the list", "2\r\n\r\naube\r\n[BISON]\r\nbison\r\n", true, 0},
        // A file that ends before its count's entries was cut short: named, its entries listed.
        {"the largest count", "32768\r\n[AUBE]\r\naube\r\n", true, 2,
         "Warning: encyclopaedia index Data\\Game\\nelom.dei cannot be read: it ends after 1 of the 32768 "
         "entries its first line announces\n"},
        {"cut within the second entry", "2\r\n[AUBE]\r\naube\r\n[BISON]\r\n", true, 2,
         "Warning: encyclopaedia index Data\\Game\\nelom.dei cannot be read: it ends after 1 of the 2 "
         "entries its first line announces\n"},
        {"empty", "", false, 0, "Warning: encyclopaedia index Data\\Game\\nelom.dei cannot be read: empty\n"},
        {"a byte no text holds", std::string("1\r\n[AUBE]\r\na\x01ube\r\n"), true, 2,
         "Warning: encyclopaedia index Data\\Game\\nelom.dei cannot be read: byte 0x01 at offset 12 (line 3) "
         "is not text\n"},
    };
    for (const Case& c : cases) {
        WriteIndex(c.text);
        std::string told;
        // The sink holds a reference to told, which lives for one pass of the loop, so the
        // previous sink is put back before the pass ends. It appends, as a message may arrive in
        // pieces.
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        EXPECT_EQ(screen_.Open(nullptr), c.opens) << c.name;
        platform::SetDebugSink(previous);
        EXPECT_EQ(told, c.told) << c.name;
        if (c.opens) {
            EXPECT_EQ(screen_.GetItems().size(), c.items) << c.name;
        }
        screen_.Leave();
    }
    std::remove("Data/Game/nelom.dei");
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    EXPECT_FALSE(screen_.Open(nullptr));
    platform::SetDebugSink(previous);
    EXPECT_EQ(told, "Warning: encyclopaedia index Data\\Game\\nelom.dei cannot be read: missing\n");
    EXPECT_FALSE(Frame(0, 0, false));
    // Pages without the index page (a changed byte in its key) cannot be opened: the pages are named.
    Velkgen::Tools::HyperTextPage page;
    // The index file is still missing from the step above, yet only the pages are named: without
    // [IDX], Open stops before it complains about the index.
    page.key = "IDY";
    WritePages({page});
    told.clear();
    const platform::DebugSink before =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    EXPECT_FALSE(screen_.Open(nullptr));
    platform::SetDebugSink(before);
    EXPECT_EQ(told, "Warning: encyclopaedia Data\\Game\\Nelom.dem cannot be read: it has no page [IDX]\n");
}

TEST_F(DeitiesIndexTest, TheExitAndIndexButtonsAtTheirEdges) {
    ASSERT_TRUE(screen_.Open(nullptr));
    // These two points lie one pixel outside the exit button, at its left and lower edges; (12,
    // 430) and (54, 469) further down are inside and close the screen.
    EXPECT_TRUE(Click(11, 430));
    EXPECT_TRUE(Click(54, 470));
    Frame(585, 429, false);
    EXPECT_TRUE(Frame(585, 429, true));
    EXPECT_EQ(screen_.GetPanel(), DeitiesScreen::AlphaPanel);
    // A click on the index button while the list is open closes it.
    Frame(628, 470, false);
    Frame(628, 470, true);
    EXPECT_EQ(screen_.GetPanel(), DeitiesScreen::NoPanel);
    EXPECT_FALSE(Click(12, 430));
    ASSERT_TRUE(screen_.Open(nullptr));
    EXPECT_FALSE(Click(54, 469));
}

} // namespace

namespace {

TEST(HyperTextIndexWriter, TitlesInOrderWithTheirCaseFoldedAndDamagedCounts) {
    using Velkgen::Tools::HyperTextPage;
    const std::vector<HyperTextPage> pages = {
        deities_testing::MakePage("IDX", "Index", ""), deities_testing::MakePage("B2", "bison", ""),
        deities_testing::MakePage("A1", "aube", ""), deities_testing::MakePage("NONE", "", ""),
        deities_testing::MakePage("B1", "Balam", "")};
    // IDX is left out by request and NONE for its empty title. Titles decide the order, not keys,
    // and case is ignored: by byte values Balam would come before aube.
    const auto entries = Velkgen::Tools::HyperTextIndexEntries(pages, {"IDX"});
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].key, "A1");
    EXPECT_EQ(entries[1].key, "B1");
    EXPECT_EQ(entries[2].key, "B2");
    EXPECT_EQ(Velkgen::Tools::HyperTextIndexText(entries, false),
              "3\n[A1]\naube\n[B1]\nBalam\n[B2]\nbison\n");
    // The flag switches to CR LF line ends, and the last argument replaces the count, which is how
    // a damaged file is made.
    EXPECT_EQ(Velkgen::Tools::HyperTextIndexText({{"K", ""}}, true, "x1"), "x1\r\n[K]\r\n\r\n");
}

TEST_F(DeitiesIndexTest, TheSampleWorldsIndexHasBothLetterCases) {
    ASSERT_TRUE(screen_.Open(nullptr));
    Click(600, 450);
    // Ignoring case keeps the three A titles together under one heading; by byte values Balam
    // would come between Abaxi and aigle royal.
    EXPECT_STREQ(screen_.GetRowText(0).GetText(), "- A -");
    EXPECT_STREQ(screen_.GetRowText(1).GetText(), "Abaxi");
    EXPECT_STREQ(screen_.GetRowText(2).GetText(), "aigle royal");
    EXPECT_STREQ(screen_.GetRowText(3).GetText(), "aube");
    EXPECT_STREQ(screen_.GetRowText(4).GetText(), "- B -");
    EXPECT_STREQ(screen_.GetRowText(5).GetText(), "Balam");
}

} // namespace
