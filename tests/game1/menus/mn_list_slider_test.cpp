// The list of dated entries, the sliders and the picture against the recording stand-ins: the window of
// shown rows and its clamped scroll, clicks on thumbnails, the newest-first order, the drag of both
// slider kinds with the worked example of the sound slider, and the date texts against `date`.
#include "game1/menus/mn_listbox.h"
#include "game1/menus/mn_slider.h"
#include "platform/date_format.h"

#include "tests/game1/menus/menu_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The defaults give 14 December 2026, a Monday, which is what wDayOfWeek 1 says.
SYSTEMTIME Time(int hour, int minute = 0, int day = 14) {
    SYSTEMTIME t;
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = static_cast<std::uint16_t>(day);
    t.wDayOfWeek = 1;
    t.wHour = static_cast<std::uint16_t>(hour);
    t.wMinute = static_cast<std::uint16_t>(minute);
    return t;
}

// One list at (100, 50) with thumbnails of 50 x 50 in rows 60 pixels high; every expected
// coordinate in these tests follows from those numbers.
class ListTest : public menu_testing::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        WriteMenuBank("save.spr", 20, 50, 50);
        list_.LoadBank("save.spr");
        // Needs the bank that LoadBank has just made: the recorder prints this name in place of
        // the pointer.
        drawn_.NameBank(list_.bank, "save");
        list_.SetPos(100, 50);
        list_.SetSize(200, 300); // five rows
    }
    // Payloads are 100 + i, so a copied entry tells its index. The hours count down from 20, which
    // allows at most 21 entries.
    void Fill(int n) {
        list_.entries.clear();
        for (int i = 0; i < n; ++i)
            list_.AddEntry({i, Time(20 - i), 100 + i}); // newest first: entry i has sprite i
    }
    CMnListBox list_;
};

TEST_F(ListTest, TheWindowOfShownEntriesFollowsTheScrollAndIsKeptToTheEntries) {
    struct Case {
        int n;
        float scroll;
        int first, shown;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first row is the scroll times the entries that do not fit, rounded down: 12 entries in 5
    // rows leave 7, and 0.5 x 7 = 3.5 gives 3. Scrolls outside 0 to 1 are held at the ends, and
    // NaN counts as 0. The value 1e30 would not fit an int if it were converted before being
    // limited.
    for (const Case& c : {Case{0, 0.0f, 0, 0}, Case{3, 0.7f, 0, 3}, Case{5, 1.0f, 0, 5}, Case{12, 0.0f, 0, 5},
                          Case{12, 1.0f, 7, 5}, Case{12, 0.5f, 3, 5}, Case{12, 2.0f, 7, 5},
                          Case{12, -1.0f, 0, 5}, Case{12, nan, 0, 5}, Case{12, 1e30f, 7, 5}}) {
        // Fill replaces the entries but leaves the scroll alone, so the scroll is set anew for
        // each case.
        Fill(c.n);
        *list_.GetScrollPointer() = c.scroll;
        const CMnListBox::Window w = list_.Shown();
        EXPECT_EQ(w.first, c.first) << c.n << " " << c.scroll;
        EXPECT_EQ(w.shown, c.shown) << c.n << " " << c.scroll;
    }
}

TEST_F(ListTest, DrawShowsThumbnailAndDateOfEachShownRow) {
    Fill(12);
    list_.scroll = 0.5f;
    list_.Draw();
    Lines expected;
    for (int i = 0; i < 5; ++i) {
        const int e = 3 + i;
        // The middle of the row: the list's top, half a row, then whole rows, so 80, 140 and on to
        // 320. The thumbnail's x of 130 is likewise 100 + 30.
        const int y = 50 + 30 + 60 * i;
        expected.push_back("sprite save " + std::to_string(e) + " 130 " + std::to_string(y) + " 0");
        expected.push_back("begin TolFT_POPUP 00FFFFFF");
        expected.push_back("text 200 " + std::to_string(y) + " " + MnFormatListTime(Time(20 - e)));
        expected.push_back("end");
    }
    // Drawn() also empties the record, so the check after the empty list sees only that second
    // Draw.
    EXPECT_EQ(Drawn(), expected);
    // An empty list draws nothing and takes no click.
    Fill(0);
    list_.Draw();
    EXPECT_TRUE(Drawn().empty());
    Mouse(130, 80);
    Press();
    EXPECT_EQ(list_.Click(), 0);
    // The click was not used up and is left for another control.
    EXPECT_EQ(TolMouse_ClicFlag, 1);
}

TEST_F(ListTest, AClickOnAThumbnailCopiesItsEntryAndClearsTheFlag) {
    Fill(12);
    list_.scroll = 1.0f; // entries 7-11
    // Payload -1 belongs to no entry that Fill makes, so it shows that nothing was copied.
    CMnListEntry out{-1, {}, -1};
    list_.SetOutput(&out);
    struct Case {
        int x, y;
        int result;
        int payload; // -1: nothing copied
    };
    // With a scroll of 1.0 the top row is entry 7, payload 107. The thumbnail column answers
    // strictly between x = 100 and x = 160, and y = 110, where two rows meet, belongs to the lower
    // one. A click at x = 200, on the date, is not taken.
    for (const Case& c :
         {Case{101, 51, 20, 107}, Case{159, 109, 20, 107}, Case{130, 110, 20, 108}, Case{130, 349, 20, 111},
          Case{160, 80, 0, -1}, Case{100, 80, 0, -1}, Case{130, 350, 0, -1}, Case{200, 80, 0, -1}}) {
        out.payload = -1;
        Mouse(c.x, c.y);
        Press();
        EXPECT_EQ(list_.Click(), c.result) << c.x << "," << c.y;
        EXPECT_EQ(out.payload, c.payload) << c.x << "," << c.y;
        EXPECT_EQ(TolMouse_ClicFlag, c.result == 0 ? 1 : 0);
    }
    // Three entries in five rows: only three rows answer, whatever the scroll.
    Fill(3);
    // No entries are left over, so even the full scroll keeps entry 0 in the top row.
    list_.scroll = 1.0f;
    // The last pixel line of the third row, y = 229; the next press, at y = 231, falls in the
    // empty fourth.
    Mouse(130, 50 + 60 * 3 - 1);
    Press();
    EXPECT_EQ(list_.Click(), 20);
    EXPECT_EQ(out.payload, 102);
    Mouse(130, 50 + 60 * 3 + 1);
    Press();
    EXPECT_EQ(list_.Click(), 0);
    // Without an output the click still answers and is used up.
    list_.SetOutput(nullptr);
    Mouse(130, 60);
    Press();
    EXPECT_EQ(list_.Click(), 20);
    EXPECT_EQ(TolMouse_ClicFlag, 0);
    // Hidden or disabled: no answer.
    list_.Hide();
    // The mouse has not moved since the click that was answered, so only the hiding makes the
    // difference.
    Press();
    EXPECT_EQ(list_.Click(), 0);
}

// The result compares whole dates: 23:59 on the 13th comes after 10:00 on the 14th, although its
// hour is later. Payloads 3 and 4 share 11:00 and stay as they were added.
TEST_F(ListTest, EntriesAreKeptNewestFirstAndEqualTimesInTheirOrder) {
    list_.entries.clear();
    list_.AddEntry({0, Time(10), 1});
    list_.AddEntry({0, Time(12), 2});
    list_.AddEntry({0, Time(11), 3});
    list_.AddEntry({0, Time(11), 4});
    list_.AddEntry({0, Time(23, 59, 13), 5});
    std::vector<int> order;
    for (const CMnListEntry& e : list_.entries)
        order.push_back(e.payload);
    EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 1, 5}));
}

// What `date` prints for the time under the pinned LC_TIME.
std::string DateCommand(const char* locale, const SYSTEMTIME& t) {
    char command[256];
    // LC_ALL would override LC_TIME, so it is emptied, which counts as unset. The doubled percent
    // signs reach `date` as %x and %X, the locale's own date and time; in the C locale the test's
    // time reads 12/14/26 09:05:07.
    std::snprintf(command, sizeof command,
                  "LC_ALL= LANG= LC_CTYPE= LC_TIME=%s date -d '%04d-%02d-%02d %02d:%02d:%02d' '+%%x %%X'",
                  locale, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    FILE* pipe = popen(command, "r");
    std::string out;
    char buffer[256];
    // If the pipe could not be opened the loop is skipped and the result stays empty, so the
    // comparison fails instead of the program.
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        out += buffer;
    if (pipe != nullptr)
        pclose(pipe);
    // `date` ends its line with a line feed, which the row's text does not have.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST_F(ListTest, ARowsTextIsTheDateAndTimeAsDatePrintsThem) {
    SYSTEMTIME t = Time(9, 5);
    t.wSecond = 7;
    t.wDayOfWeek = 1;
    for (const char* locale : {"C", "C.UTF-8", "POSIX"}) {
        // Pinned anew for each pass; the command gets the same locale through its own environment.
        menu_testing::PinnedTimeLocale pinned(locale);
        EXPECT_EQ(MnFormatListTime(t), DateCommand(locale, t)) << locale;
    }
}

TEST(DateFormat, TextIsTurnedIntoWindows1252WithQuestionMarksForWhatItLacks) {
    EXPECT_EQ(platform::ToWindows1252("12/14/26", "UTF-8"), "12/14/26");
    // The literals are split because a hex escape takes every hex digit that follows: \xA9 and c
    // in one piece would be read as a single number. The accented e becomes E9 and the euro sign
    // 80; the Japanese character has no place in the code page and becomes one '?', though it is
    // three bytes long.
    EXPECT_EQ(platform::ToWindows1252("d\xC3\xA9"
                                      "c \xE2\x82\xAC \xE6\x97\xA5",
                                      "UTF-8"),
              "d\xE9"
              "c \x80 ?");
    // A byte the codeset does not read becomes one '?'.
    EXPECT_EQ(platform::ToWindows1252("a\xFF"
                                      "b",
                                      "UTF-8"),
              "a?b");
    // The same byte means the same letter in both sets, so the codeset passed in decides whether
    // it can be read.
    EXPECT_EQ(platform::ToWindows1252("caf\xE9", "ISO-8859-1"), "caf\xE9");
}

class SliderTest : public menu_testing::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        WriteMenuBank("m_son.spr", 1, 130, 15);
        WriteMenuBank("g_son.spr", 1, 10, 10);
    }
    // The sound slider of the worked example: track origin (255, 194), 115 x 15, knob offset (10, 6).
    void MakeSound(CMnHSlider& s) {
        s.LoadBanks("m_son.spr", "g_son.spr");
        drawn_.NameBank(s.trackBank, "track");
        drawn_.NameBank(s.knobBank, "knob");
        s.SetPos(320, 200);
        // Counted from the position: 320 - 65 = 255 and 200 - 6 = 194.
        s.SetTrackOrigin(-65, -6);
        // Added to the point on the track to place the knob: a value of 0.2 draws it at 255 + 23 +
        // 10 = 288.
        s.SetKnobOffset(10, 6);
        s.SetTrackSize(115, 15);
        s.SetValuePointer(&value_);
        s.SetCommand(12);
    }
    // Starts at a value that no drag in these tests sets, so a press that should do nothing can be
    // told apart.
    float value_ = 0.5f;
};

TEST_F(SliderTest, TheWorkedExampleOfTheSoundSlider) {
    CMnHSlider s;
    MakeSound(s);
    EXPECT_EQ(s.trackX, 255);
    EXPECT_EQ(s.trackY, 194);
    // Along the track the hit area reaches 10 pixels past each end, limits excluded: 245 < x <
    // 380. Across it, it reaches half the thickness, 15 / 2 = 7, to each side of the origin: 187 <
    // y < 201.
    struct Hit {
        int x, y;
        bool over;
    };
    for (const Hit& h :
         {Hit{245, 194, false}, Hit{246, 194, true}, Hit{379, 194, true}, Hit{380, 194, false},
          Hit{300, 187, false}, Hit{300, 188, true}, Hit{300, 200, true}, Hit{300, 201, false}}) {
        Mouse(h.x, h.y);
        EXPECT_EQ(s.IsMouseOver(), h.over) << h.x << "," << h.y;
    }
    struct Press {
        int x;
        float value;
        int knobX;
    };
    // The value is (x - 255) / 115 held to 0 to 1: 278 gives 23 / 115 = 0.2, while 250 and 375 lie
    // in the margins and give the ends.
    for (const Press& p : {Press{278, 0.2f, 288}, Press{250, 0.0f, 265}, Press{375, 1.0f, 380}}) {
        Mouse(p.x, 194);
        // Qualified because the local struct Press hides the fixture's method of that name.
        MenuTest::Press();
        EXPECT_EQ(s.Click(), 12);
        EXPECT_FLOAT_EQ(value_, p.value) << p.x;
        s.Draw();
        EXPECT_EQ(Drawn(),
                  (Lines{"sprite track 0 320 200 0", "sprite knob 0 " + std::to_string(p.knobX) + " 200 0"}))
            << p.x;
        // The first Click after the release ends the drag.
        TolMouse_ClicFlag = 0;
        Release();
        EXPECT_EQ(s.Click(), 0);
        EXPECT_FALSE(s.dragging);
    }
}

TEST_F(SliderTest, ADragFollowsTheMouseUntilTheRelease) {
    CMnHSlider s;
    MakeSound(s);
    // A press outside does nothing.
    Mouse(200, 194);
    Press();
    EXPECT_EQ(s.Click(), 0);
    EXPECT_FALSE(s.dragging);
    EXPECT_FLOAT_EQ(value_, 0.5f);
    // Grabbed on the track, then followed outside the hit area, clamped.
    Mouse(255 + 23, 194);
    EXPECT_EQ(s.Click(), 12);
    // With the click used up, the answers below can come only from the drag that is going on.
    TolMouse_ClicFlag = 0;
    struct Step {
        int x, y;
        float value;
    };
    // Only x counts during a drag, so y = 400 still gives 46 / 115 = 0.4; positions beyond the
    // track stop at 0 and 1.
    for (const Step& st : {Step{255 + 46, 400, 0.4f}, Step{100, 0, 0.0f}, Step{600, 194, 1.0f}}) {
        Mouse(st.x, st.y);
        EXPECT_EQ(s.Click(), 12);
        EXPECT_FLOAT_EQ(value_, st.value);
    }
    // Hidden or disabled during the drag: nothing changes, the drag goes on afterwards.
    s.Hide();
    Mouse(255 + 23, 194);
    EXPECT_EQ(s.Click(), 0);
    EXPECT_TRUE(s.dragging);
    EXPECT_FLOAT_EQ(value_, 1.0f);
    s.Show();
    s.Disable();
    EXPECT_EQ(s.Click(), 0);
    s.Enable();
    // No new press was made: the drag outlived the hiding and the disabling, and now takes up the
    // place where the mouse went meanwhile.
    EXPECT_EQ(s.Click(), 12);
    EXPECT_FLOAT_EQ(value_, 0.2f);
    Release();
    EXPECT_EQ(s.Click(), 0);
    // A new press is needed to grab again.
    TolMouse_HeldFlag = 1;
    // The mouse is still on the track and the button counts as held, but without the click flag
    // that starts no drag.
    EXPECT_EQ(s.Click(), 0);
}

TEST_F(SliderTest, TheVerticalSliderMovesTheListsScroll) {
    WriteMenuBank("m_load.spr", 1, 20, 200);
    WriteMenuBank("g_load.spr", 1, 20, 12);
    CMnListBox list;
    CMnVSlider s;
    s.LoadBanks("m_load.spr", "g_load.spr");
    drawn_.NameBank(s.trackBank, "track");
    drawn_.NameBank(s.knobBank, "knob");
    s.SetPos(400, 250);
    s.SetTrackOrigin(-10, -106); // (390, 144), 20 x 200
    s.SetKnobOffset(10, 6);
    s.SetTrackSize(20, 200);
    // Slider and list share this one float, so moving the knob scrolls the list with no call
    // between them.
    s.SetValuePointer(list.GetScrollPointer());
    struct Hit {
        int x, y;
        bool over;
    };
    // The same rule turned by a quarter: 10 pixels past each end, 134 < y < 354, and half the
    // width of 20 to each side of the origin, 380 < x < 400.
    for (const Hit& h :
         {Hit{380, 200, false}, Hit{381, 200, true}, Hit{399, 200, true}, Hit{400, 200, false},
          Hit{390, 134, false}, Hit{390, 135, true}, Hit{390, 353, true}, Hit{390, 354, false}}) {
        Mouse(h.x, h.y);
        EXPECT_EQ(s.IsMouseOver(), h.over) << h.x << "," << h.y;
    }
    Mouse(390, 144 + 50);
    Press();
    EXPECT_EQ(s.Click(), 0); // its command is 0, yet the value moves
    EXPECT_TRUE(s.dragging);
    // 50 of the 200 pixels give 0.25, and the knob is drawn at y = 144 + 50 + 6 = 200.
    EXPECT_FLOAT_EQ(list.scroll, 0.25f);
    s.Draw();
    EXPECT_EQ(Drawn(), (Lines{"sprite track 0 400 250 0", "sprite knob 0 400 200 0"}));
}

TEST_F(SliderTest, APictureDrawsItsSpriteAndTakesNoClick) {
    CMnPicture p;
    p.LoadBank("m_son.spr");
    drawn_.NameBank(p.bank, "pic");
    p.SetPos(12, 34);
    Mouse(12, 34);
    Press();
    EXPECT_EQ(p.Click(), 0);
    p.Draw();
    p.Hide();
    p.Draw();
    // A single line for two calls of Draw: the hidden picture added nothing.
    EXPECT_EQ(Drawn(), Lines{"sprite pic 0 12 34 0"});
}

using SliderDeathTest = SliderTest;

// GoogleTest runs suites whose names end in DeathTest before the others. An assertion built out
// under NDEBUG cannot end the process, so the test is skipped there.
TEST_F(SliderDeathTest, ASliderWithoutItsValueIsAProgrammingError) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are off";
#else
    // Runs the test binary afresh for each death instead of going on in a bare fork, which matters
    // once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CMnHSlider s;
    s.SetTrackSize(100, 10);
    // The pattern must occur in what the dying process writes to stderr, so the assertion has to
    // name the missing call.
    EXPECT_DEATH(s.Click(), "SetValuePointer");
    EXPECT_DEATH(s.Draw(), "SetValuePointer");
#endif
}

} // namespace
