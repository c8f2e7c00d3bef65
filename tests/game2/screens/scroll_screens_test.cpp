// The list menu and the credits on the sample world: the marked texts laid out and scrolled by the
// arrows on the virtual clock, the credits' substitutions, layout and scroll, the fading ramps at both
// edges of the window, the exit buttons, and golden frames.
#include "game2/core/text_table.h"
#include "game2/screens/credits_screen.h"
#include "game2/screens/list_menu_screen.h"
#include "platform/debug_sink.h"
#include "tests/game2/screens/screens_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of its statement, so the bytes are on disk before the
// platform's resolved paths are dropped. Without that clearing, a lookup made earlier in the test
// could still answer for the old state of the folder.
void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(fs::path("Data/Game") / name, std::ios::binary) << text;
    platform::ClearResolvedPaths();
}

MbString GamePath(const char* name) {
    return FolderGame.JoinPath(name);
}

// Holds both screens and the table the list reads. The Run helpers set the virtual clock before
// they call the screen, so the times in the tests are absolute milliseconds counted from At(0),
// not steps between frames.
class ScrollScreensTest : public screens_testing::ScreensWorldTest {
protected:
    void SetUp() override { Begin(true); }
    // Kept apart from SetUp so that the golden tests can start the world in either pixel format.
    // The line height is read after Start because the expected positions are all multiples of the
    // font that the world has loaded.
    void Begin(bool rgb555) {
        Start(rgb555);
        list_.Init(&game_, FolderSpr, 640, 480);
        credits_.Init(&game_, FolderSpr, 640, 480);
        At(0);
        h_ = GameFonts[0].GetLineHeight();
    }
    // The screens are left before the base fixture takes down the world they were initialised
    // with.
    void TearDown() override {
        list_.Leave();
        credits_.Leave();
        ScreensWorldTest::TearDown();
    }
    // A text table of n entries (from 1), each of `lines` text lines, the first `marked` marked.
    void MakeTexts(int n, int lines, int marked) {
        std::string text;
        for (int i = 1; i <= n; ++i) {
            text += "[" + std::to_string(i) + "]\r\n";
            for (int k = 0; k < lines; ++k)
                text += "Texte " + std::to_string(i) + " ligne " + std::to_string(k) + "\r\n";
        }
        // The marks go in after the load, on entries that then exist. A failed ASSERT here returns
        // from this helper alone, so the calling test would go on with an unloaded table.
        WriteFile("Texts.min", text);
        ASSERT_TRUE(texts_.Load(GamePath("Texts.min")));
        for (int i = 1; i <= marked; ++i)
            texts_.Mark(i);
    }
    // Returns what the screen returns: true while it stays open, false on the frame that closes
    // it.
    bool RunList(std::int64_t ms, std::int32_t x, std::int32_t y, bool held) {
        At(ms);
        return list_.Run(x, y, held ? 1 : 0);
    }
    bool RunCredits(std::int64_t ms, std::int32_t x = 0, std::int32_t y = 0, bool held = false) {
        At(ms);
        return credits_.Run(x, y, held ? 1 : 0);
    }
    // The default table has entries 1 and 3 and no entry 2, so "%1" in a credits text becomes
    // "Un".
    bool OpenCredits(const std::string& text, const std::string& table = "[1]\r\nUn\r\n[3]\r\nTrois\r\n") {
        WriteFile("Test.cr0", text);
        WriteFile("Test.crd", table);
        return credits_.Open(GamePath("Test.cr0").GetText(), GamePath("Test.crd").GetText());
    }

    TextTable texts_;
    // Takes the address of texts_, which must stay declared above it so that the table is built
    // first and destroyed last.
    ListMenuScreen list_{&texts_};
    CreditsScreen credits_;
    std::int32_t h_ = 0;
};

// ---- list menu

TEST_F(ScrollScreensTest, ListWithoutMarks) {
    MakeTexts(3, 1, 0);
    ASSERT_TRUE(list_.Load());
    // The list of marks ends with -1, so a table without marks gives the terminator alone rather
    // than an empty vector.
    EXPECT_EQ(list_.GetMarked(), std::vector<std::int32_t>{-1});
    EXPECT_EQ(list_.GetScroll(), 0);
    EXPECT_TRUE(RunList(10, 320, 240, false));
    EXPECT_TRUE(list_.LastDrawn().empty());
}

TEST_F(ScrollScreensTest, ShortListOpensAtTheTop) {
    ASSERT_GT(h_, 0);
    MakeTexts(3, 2, 2);
    ASSERT_TRUE(list_.Load());
    // Two entries of two lines with a blank between them are 5 lines, shorter than the 315-pixel
    // window, so the largest scroll comes out negative. The opening scroll must then be 0 and not
    // that negative value.
    EXPECT_LT(list_.GetMaxScroll(), 0);
    EXPECT_EQ(list_.GetScroll(), 0);
    EXPECT_EQ(list_.GetLineCount(1), 2);
    RunList(10, 320, 240, false);
    const auto& drawn = list_.LastDrawn();
    // Unmarked entry 3 is left out: 2 marked entries of 2 lines give 4 drawn lines. The blank line
    // between them is not recorded.
    ASSERT_EQ(drawn.size(), 4U);
    EXPECT_EQ(drawn[0].entry, 1);
    EXPECT_EQ(drawn[0].top, 80);
    EXPECT_TRUE(drawn[0].bullet);
    EXPECT_FALSE(drawn[1].bullet);
    // One empty line between the entries.
    EXPECT_EQ(drawn[2].top, 80 + 3 * h_);
    EXPECT_TRUE(drawn[2].bullet);
    EXPECT_EQ(drawn[0].red, 50);
    EXPECT_EQ(drawn[0].blue, 100);
}

TEST_F(ScrollScreensTest, LongListOpensAtTheEndWithTheNewestVisible) {
    MakeTexts(40, 1, 40);
    ASSERT_TRUE(list_.Load());
    // 40 entries of one line and one blank make 80 lines. The blank after the last entry does not
    // count, which leaves 79, and the window from 80 to 395 takes off 315 pixels.
    EXPECT_EQ(list_.GetMaxScroll(), 40 * 2 * h_ - h_ - 315);
    EXPECT_EQ(list_.GetScroll(), list_.GetMaxScroll());
    RunList(10, 320, 240, false);
    const auto& drawn = list_.LastDrawn();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().entry, 40);
    EXPECT_LE(drawn.back().top, 394);
}

TEST_F(ScrollScreensTest, ArrowsOnTheVirtualClock) {
    MakeTexts(60, 1, 60);
    ASSERT_TRUE(list_.Load());
    const std::int32_t max = list_.GetMaxScroll();
    // The steps below take up to 140 pixels off the end position, so the list has to be long
    // enough not to reach the top on the way.
    ASSERT_GT(max, 400);
    // The up arrow: a pixel per 13 ms, then after 1.5 s a pixel per 4 ms, down to the top.
    struct Step {
        std::int64_t ms;
        std::int32_t scroll;
    };
    // Pressed at 1000: 130 ms / 13 = 10 pixels, 1000 / 13 = 76 and 1501 / 13 = 115, rounded down.
    // The frame at 2501 is past the 1.5 s but still counts at the slow rate; from there 100 ms / 4
    // adds 25, giving 140.
    const Step up[] = {{1000, max}, {1130, max - 10}, {2000, max - 76}, {2501, max - 115}, {2601, max - 140}};
    for (const Step& s : up) {
        RunList(s.ms, 50, 70, true);
        EXPECT_EQ(list_.GetScroll(), s.scroll) << s.ms;
    }
    // Enough time at 4 ms a pixel for the remaining max - 140 pixels, plus 400 ms that would carry
    // the list 100 pixels too far if the scroll did not stop at 0.
    RunList(2601 + 4 * (max - 140) + 400, 50, 70, true);
    EXPECT_EQ(list_.GetScroll(), 0);
    // A frame with the button up ends the press, so the down arrow starts again at the slow rate:
    // 130 ms later it has moved 10 pixels, not 32.
    RunList(20000, 50, 70, false);
    // The down arrow the same way, stopping at the end.
    RunList(30000, 50, 405, true);
    RunList(30130, 50, 405, true);
    EXPECT_EQ(list_.GetScroll(), 10);
    RunList(90000, 50, 405, true);
    EXPECT_EQ(list_.GetScroll(), max);
    // Leaving the arrow while held stops the scroll: the press is forgotten.
    RunList(91000, 50, 70, false);
    RunList(91100, 50, 70, true);
    // The 130 ms since the press would be worth 10 pixels, but the pointer is off the arrow on
    // this frame, so none of them are applied.
    RunList(91230, 200, 200, true);
    EXPECT_EQ(list_.GetScroll(), max);
    // Coming back onto the arrow still held counts as a new press.
    RunList(91300, 50, 70, true);
    EXPECT_EQ(list_.GetScroll(), max);
    // 13 ms after the return is one pixel. Had the press of 91100 still counted, the list would
    // have moved much further.
    RunList(91313, 50, 70, true);
    EXPECT_EQ(list_.GetScroll(), max - 1);
}

TEST_F(ScrollScreensTest, ThePressThatSlidesOntoTheExit) {
    MakeTexts(3, 1, 3);
    ASSERT_TRUE(list_.Load());
    // The exit looks at where the button is released, not where it was pressed. Holding over it
    // keeps the screen open, and the release there closes it.
    EXPECT_TRUE(RunList(10, 300, 300, true));
    EXPECT_TRUE(RunList(20, 590, 425, true));
    EXPECT_TRUE(RunList(30, 590, 425, true));
    EXPECT_FALSE(RunList(40, 590, 425, false));
    // Pressed on the exit and released beside it: nothing.
    ASSERT_TRUE(list_.Load());
    EXPECT_TRUE(RunList(50, 590, 425, true));
    EXPECT_TRUE(RunList(60, 500, 425, false));
    // Two opposite corners of the exit, each 24 pixels from the centre at 590, 425. Both still
    // count as on the button.
    EXPECT_TRUE(RunList(70, 614, 449, true));
    EXPECT_FALSE(RunList(80, 566, 401, false));
}

TEST_F(ScrollScreensTest, FadedLinesAtBothEdges) {
    MakeTexts(60, 1, 60);
    ASSERT_TRUE(list_.Load());
    const ColorRamp& ramp = list_.Ramp();
    // One entry for each pixel a line can stick out of the window, from 0 for a line fully inside
    // to h_ for one fully outside. Entry 0 is the plain text colour and the last one the colour
    // the text fades into.
    ASSERT_EQ(ramp.Size(), h_ + 1);
    EXPECT_EQ(ramp.red[0], 50);
    EXPECT_EQ(ramp.green[0], 50);
    EXPECT_EQ(ramp.blue[0], 100);
    EXPECT_EQ(ramp.red[static_cast<std::size_t>(h_)], 239);
    EXPECT_EQ(ramp.green[static_cast<std::size_t>(h_)], 213);
    EXPECT_EQ(ramp.blue[static_cast<std::size_t>(h_)], 171);
    // Mid-scroll at every offset within a line, each line's colour by its top.
    for (std::int32_t k = 0; k < h_; ++k) {
        // The released frame forgets the previous press, so the 13 ms of the new one move the list
        // by exactly one pixel per turn. After h_ turns each offset within a line has been drawn
        // once.
        RunList(1000 + 1000 * k, 50, 70, false);
        RunList(1000 + 1000 * k + 1, 50, 70, true);
        RunList(1000 + 1000 * k + 1 + 13, 50, 70, true);
        for (const auto& line : list_.LastDrawn()) {
            // The entry is the number of pixels outside the window: a top of 77 is 3 above the
            // upper edge and takes entry 3, while a top of 395 - h_ + 4 reaches 4 below the lower
            // edge and takes entry 4.
            std::int32_t entry = 0;
            if (line.top < 80)
                entry = 80 - line.top;
            else if (line.top > 395 - h_)
                entry = line.top + h_ - 395;
            SCOPED_TRACE(testing::Message() << "top " << line.top);
            EXPECT_GT(line.top, 80 - h_);
            EXPECT_LE(line.top, 394);
            EXPECT_EQ(line.red, ramp.red[static_cast<std::size_t>(entry)]);
            EXPECT_EQ(line.green, ramp.green[static_cast<std::size_t>(entry)]);
            EXPECT_EQ(line.blue, ramp.blue[static_cast<std::size_t>(entry)]);
        }
    }
}

TEST_F(ScrollScreensTest, MarksOutsideTheTableAreNotTaken) {
    // The 1100 marks run from 0 to 1023 and then repeat 0 to 75. The result keeps 1024 of them and
    // adds the closing -1, which makes 1025.
    std::vector<std::int32_t> many;
    for (int i = 0; i < 1100; ++i)
        many.push_back(i % 1024);
    many.push_back(-1);
    const std::vector<std::int32_t> taken = ListMenuScreen::TakeMarks(many);
    ASSERT_EQ(taken.size(), 1025U);
    EXPECT_EQ(taken[1023], 1023);
    EXPECT_EQ(taken.back(), -1);
    // Values outside 0 to 1023 are skipped without ending the list. The first -1 does end it, so
    // the 8 behind it is not taken.
    EXPECT_EQ(ListMenuScreen::TakeMarks({5, 1024, -7, 2000, 6, -1, 8}),
              (std::vector<std::int32_t>{5, 6, -1}));
    EXPECT_EQ(ListMenuScreen::TakeMarks({}), std::vector<std::int32_t>{-1});
}

TEST_F(ScrollScreensTest, ListMissingBank) {
    MakeTexts(3, 1, 1);
    fs::remove(fs::path("Data/Spr/Mdown1.spr"));
    // Makes the next lookup see that the file is gone. One missing sprite bank fails the whole
    // load, and a Run after that reports the screen as closed at once.
    platform::ClearResolvedPaths();
    EXPECT_FALSE(list_.Load());
    EXPECT_FALSE(list_.Run(0, 0, 0));
}

// ---- credits

TEST_F(ScrollScreensTest, Substitutions) {
    TextTable table;
    WriteFile("Subst.crd", "[3]\r\nTrois\r\nsecond line\r\n[7]\r\nSept\r\n");
    ASSERT_TRUE(table.Load(GamePath("Subst.crd")));
    // An entry gives its first line only. Up to four digits form a number, so "%0003" is entry 3,
    // while five digits are swallowed and give nothing. An unknown number, a percent before
    // another character and a lone percent at the end vanish too. "%%" yields a plain percent that
    // does not start a number, hence "%%3" becomes "%3".
    const struct {
        const char* line;
        const char* text;
    } cases[] = {
        {"a %3 b", "a Trois b"}, {"%%", "%"},       {"100 %% sûr", "100 % sûr"},
        {"%x%3", "Trois"},       {"end %", "end "}, {"%03", "Trois"},
        {"%0003", "Trois"},      {"%00003", ""},    {"%99", ""},
        {"%7%3", "SeptTrois"},   {"%%3", "%3"},     {"%", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CreditsScreen::Substitute(c.line, table), c.text) << c.line;
}

TEST_F(ScrollScreensTest, LayoutOfHeadingsGapsBlanksAndTexts) {
    const std::string longText(120, 'x');
    std::string words;
    for (int i = 0; i < 40; ++i)
        words += "mot ";
    ASSERT_TRUE(OpenCredits("#Titre\r\n/\r\n\r\n  Un texte %1  \r\n" + words + "\r\n#\r\n"));
    BitmapFont& font = GameFonts[0];
    EXPECT_EQ(credits_.GetLineCount(0), 1);
    EXPECT_EQ(credits_.GetLineWidth(0), font.GetTextWidth("Titre"));
    // A slash alone on its line is a gap of five lines.
    EXPECT_EQ(credits_.GetLineCount(1), 5);
    EXPECT_EQ(credits_.GetLineCount(2), 1);
    // A width of -1 marks an entry without a single measured line: here a blank one, further down
    // a text that wraps.
    EXPECT_EQ(credits_.GetLineWidth(2), -1);
    EXPECT_EQ(credits_.GetLineCount(3), 1);
    EXPECT_EQ(credits_.GetLineWidth(3), font.GetTextWidth("Un texte Un"));
    // The expected count leaves out the last space because the layout trims each text before
    // wrapping it at 480 pixels.
    const std::int32_t wrapped = font.CountLines(words.substr(0, words.size() - 1).c_str(), 480, true);
    EXPECT_GT(wrapped, 1);
    EXPECT_EQ(credits_.GetLineCount(4), wrapped);
    EXPECT_EQ(credits_.GetLineWidth(4), -1);
    // A heading mark with nothing behind it is still an entry but takes no height. The next index
    // is past the end and answers -1.
    EXPECT_EQ(credits_.GetLineCount(5), 0);
    EXPECT_EQ(credits_.GetLineCount(6), -1);
    EXPECT_EQ(credits_.GetTotalLines(), 1 + 5 + 1 + 1 + wrapped);
}

TEST_F(ScrollScreensTest, OnlyTheFirst513Lines) {
    std::string text;
    for (int i = 0; i < 514; ++i)
        text += "L" + std::to_string(i) + "\r\n";
    ASSERT_TRUE(OpenCredits(text));
    EXPECT_EQ(credits_.GetLineCount(512), 1);
    EXPECT_EQ(credits_.GetTotalLines(), 513);
    // The last line shown is the 513th; then the credits end.
    const std::int64_t end = 10LL * (514 * h_ + 316);
    EXPECT_TRUE(RunCredits(end - 10));
    EXPECT_FALSE(RunCredits(end));
}

TEST_F(ScrollScreensTest, ThreeCentredTextsThenTheScreenCloses) {
    ASSERT_TRUE(OpenCredits("Un\r\nDeux\r\nTrois\r\n"));
    BitmapFont& font = GameFonts[0];
    // 100 pixels a second on the application clock.
    EXPECT_TRUE(RunCredits(1000));
    EXPECT_EQ(credits_.GetScroll(), 100);
    const auto& drawn = credits_.LastDrawn();
    ASSERT_EQ(drawn.size(), 3U);
    EXPECT_EQ(drawn[0].x, 320 - font.GetTextWidth("Un") / 2);
    EXPECT_EQ(drawn[1].x, 320 - font.GetTextWidth("Deux") / 2);
    // At scroll 0 the first baseline would be h_ + 395, with the line just below the window. At
    // one second it has risen by 100.
    EXPECT_EQ(drawn[0].baseline, h_ - 100 + 395);
    EXPECT_EQ(drawn[1].baseline, drawn[0].baseline + h_);
    // Three lines and one more. With a line height of 20 this would be 10 * (80 + 316) = 3960 ms,
    // and one pixel earlier the window is already empty but the screen is still open.
    const std::int64_t end = 10LL * (4 * h_ + 316);
    EXPECT_TRUE(RunCredits(end - 10));
    EXPECT_TRUE(credits_.LastDrawn().empty());
    EXPECT_FALSE(RunCredits(end));
    EXPECT_TRUE(credits_.IsFinished());
}

TEST_F(ScrollScreensTest, GapAndBlankLines) {
    ASSERT_TRUE(OpenCredits("A\r\n/\r\nB\r\n\r\nC\r\n"));
    RunCredits(3000);
    const auto& drawn = credits_.LastDrawn();
    ASSERT_EQ(drawn.size(), 3U);
    // The gap's five lines and B's own line make 6. The blank line and C's own line make 2.
    EXPECT_EQ(drawn[1].baseline - drawn[0].baseline, 6 * h_);
    EXPECT_EQ(drawn[2].baseline - drawn[1].baseline, 2 * h_);
}

TEST_F(ScrollScreensTest, CreditsRampsAtBothEdges) {
    std::string text;
    for (int i = 0; i < 80; ++i)
        text += (i % 3 == 0 ? "#Titre " : "Nom ") + std::to_string(i) + "\r\n";
    ASSERT_TRUE(OpenCredits(text));
    EXPECT_EQ(credits_.HeadingRamp().red[0], 150);
    EXPECT_EQ(credits_.HeadingRamp().blue[0], 50);
    EXPECT_EQ(credits_.HeadingRamp().red[static_cast<std::size_t>(h_)], 239);
    EXPECT_EQ(credits_.TextRamp().green[static_cast<std::size_t>(h_)], 213);
    bool top = false, bottom = false;
    // A step of 10 ms is one pixel, so the h_ steps show the lines at every offset within a line
    // height.
    for (std::int64_t ms = 4000; ms < 4000 + 10 * h_; ms += 10) {
        RunCredits(ms);
        for (const auto& line : credits_.LastDrawn()) {
            const bool heading = line.fileLine % 3 == 0;
            const ColorRamp& ramp = heading ? credits_.HeadingRamp() : credits_.TextRamp();
            std::int32_t entry = 0;
            // Baselines are at the foot of a line, so the top edge compares with h_ + 80. A
            // baseline of 80 is a line wholly above the window and takes entry h_; at the bottom,
            // 396 is one pixel out and takes entry 1.
            if (line.baseline < h_ + 80) {
                entry = h_ - line.baseline + 80;
                top = true;
            } else if (line.baseline >= 396) {
                entry = line.baseline - 395;
                bottom = true;
            }
            SCOPED_TRACE(testing::Message() << "baseline " << line.baseline);
            EXPECT_GE(line.baseline, 80);
            EXPECT_LT(line.baseline, h_ + 395);
            EXPECT_EQ(line.red, ramp.red[static_cast<std::size_t>(entry)]);
            EXPECT_EQ(line.green, ramp.green[static_cast<std::size_t>(entry)]);
            EXPECT_EQ(line.blue, ramp.blue[static_cast<std::size_t>(entry)]);
        }
    }
    // Guards against a loop that passes because no line touched one of the edges.
    EXPECT_TRUE(top);
    EXPECT_TRUE(bottom);
}

TEST_F(ScrollScreensTest, CreditsExitButton) {
    ASSERT_TRUE(OpenCredits("Un\r\n"));
    // All these frames come within 40 ms, long before the credits could scroll to their end, so
    // the false on the last one comes from the button.
    EXPECT_TRUE(RunCredits(10, 590, 425, true));
    EXPECT_TRUE(RunCredits(20, 400, 425, false));
    EXPECT_TRUE(RunCredits(30, 590, 425, true));
    EXPECT_FALSE(RunCredits(40, 590, 425, false));
}

// A missing credits file is named, and the screen does not open.
TEST_F(ScrollScreensTest, CreditsMissingFiles) {
    WriteFile("Only.cr0", "Un\r\n");
    std::string told;
    // The sink writes into a local string, so the previous one has to be put back before the test
    // returns. The checks in between are EXPECT, which do not leave the function early.
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    EXPECT_FALSE(credits_.Open(GamePath("Only.cr0").GetText(), GamePath("None.crd").GetText()));
    EXPECT_FALSE(credits_.Open(GamePath("None.cr0").GetText(), GamePath("Nelom.crd").GetText()));
    platform::SetDebugSink(previous);
    EXPECT_EQ(told, "Warning: credits' name table Data\\Game\\None.crd cannot be read: missing\n"
                    "Warning: credits text Data\\Game\\None.cr0 cannot be read: missing\n");
    EXPECT_FALSE(credits_.Run(0, 0, 0));
    // The sample world's credits open.
    EXPECT_TRUE(credits_.Open(GamePath("Nelom.cr0").GetText(), GamePath("Nelom.crd").GetText()));
}

// Damaged credits files are named: text with bytes no text holds, and a name table with no entry.
TEST_F(ScrollScreensTest, CreditsDamagedFilesAreNamed) {
    const struct {
        const char* text;
        const char* table;
        bool opens;
        const char* told;
    } cases[] = {
        {"Un\r\n\x01\x02\r\n", "[1]\r\nUn\r\n", true,
         "Warning: credits text Data\\Game\\Bad.cr0 cannot be read: byte 0x01 at offset 4 (line 2) is not "
         "text\n"},
        {"Un\r\n", "; The names\r\n", false,
         "Warning: credits' name table Data\\Game\\Bad.crd cannot be read\n"},
        {"", "[1]\r\nUn\r\n", false, "Warning: credits text Data\\Game\\Bad.cr0 cannot be read: empty\n"},
        {"Un\r\n", "", false, "Warning: credits' name table Data\\Game\\Bad.crd cannot be read: empty\n"},
    };
    for (const auto& c : cases) {
        WriteFile("Bad.cr0", c.text);
        WriteFile("Bad.crd", c.table);
        std::string told;
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        EXPECT_EQ(credits_.Open(GamePath("Bad.cr0").GetText(), GamePath("Bad.crd").GetText()), c.opens);
        platform::SetDebugSink(previous);
        EXPECT_EQ(told, c.told);
    }
}

// Runs the same screens in both pixel formats: true is 5:5:5, false is 5:6:5. Its SetUp replaces
// the parent's, which would start the world in 5:5:5.
class ScrollGoldenTest : public ScrollScreensTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override { Begin(GetParam()); }
    // The comparison answers with an empty string when the picture matches. The suffix keeps a
    // separate reference for each format.
    void Check(const std::string& name) {
        EXPECT_EQ(testing_golden::CompareWithGolden(Picture(), std::string(VELKGEN_GOLDEN_DIR) + "/" + name +
                                                                   (GetParam() ? "_555" : "_565") + ".png"),
                  "");
    }
};

TEST_P(ScrollGoldenTest, ListMidScrollAndCredits) {
    // Marks the global table instead of the fixture's. This must come before the list is loaded,
    // since loading is when the marks are collected.
    ASSERT_TRUE(MinTable.Load(GamePath("Nelom.min")));
    for (int n = 700; n <= 713; ++n)
        MinTable.Mark(n);
    ListMenuScreen list;
    list.Init(&game_, FolderSpr, 640, 480);
    ASSERT_TRUE(list.Load());
    At(100);
    list.Run(50, 70, 1);
    // Three and a half lines at 13 ms a pixel, so that the picture shows lines cut by the window's
    // edges.
    At(100 + 13 * (h_ / 2 + 3 * h_));
    list.Run(50, 70, 1);
    Check("list_menu");
    list.Leave();
    // The table outlives this test, so its marks are taken out again for the ones that follow.
    MinTable.ClearMarks();
    ASSERT_TRUE(credits_.Open(GamePath("Nelom.cr0").GetText(), GamePath("Nelom.crd").GetText()));
    RunCredits(2345);
    Check("credits");
}

INSTANTIATE_TEST_SUITE_P(Formats, ScrollGoldenTest, testing::Bool());

} // namespace
