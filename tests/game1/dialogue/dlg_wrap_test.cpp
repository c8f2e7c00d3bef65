// Subtitles cut into lines on a font of fixed widths: break characters, a long word, the line limit, a
// trailing lead byte, the printing of the lines with their shadow, and a font without height.
#include "game1/dialogue/dlg_dialog.h"
#include "tests/support/draw_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using draw_testing::DrawRecorder;
using testing::ElementsAre;

int g_height = DrawRecorder::kGlyphHeight;

class WrapTest : public testing::Test {
protected:
    void SetUp() override {
        dlg_TextHooks hooks;
        hooks.printBegin = DrawRecorder::PrintBegin;
        hooks.setColour = DrawRecorder::SetColour;
        hooks.printAt = DrawRecorder::PrintAt;
        hooks.textSize = DrawRecorder::TextSize;
        hooks.printEnd = DrawRecorder::PrintEnd;
        hooks.height = [] { return g_height; };
        hooks.isPartitionCode = [](const char* text) { return *text == ' ' || *text == '-'; };
        previous_ = dlg_Dialog_SetTextHooks(hooks);
        g_height = DrawRecorder::kGlyphHeight;
    }
    void TearDown() override { dlg_Dialog_SetTextHooks(previous_); }

    dlg_TextHooks previous_;
    DrawRecorder recorder_;
};

// Lines of a 640 x 480 screen: 620 pixels, 77 glyphs of 8, fit; the 78th reaches the limit.
std::vector<std::string> Wrap(const std::string& text, int width = 640, int height = 480) {
    return dlg_WrapText(text, width, height, DrawRecorder::kGlyphHeight);
}

TEST_F(WrapTest, ShortTextIsOneLine) {
    EXPECT_THAT(Wrap("Bonjour."), ElementsAre("Bonjour."));
    EXPECT_THAT(Wrap(""), ElementsAre(""));
}

TEST_F(WrapTest, LinesBreakAfterTheLastBreakCharacter) {
    const std::string word(30, 'a');
    const std::string text = word + " " + word + " " + word + "-" + word;
    // 30 + 1 + 30 + 1 = 62 glyphs, then the third word reaches 78 glyphs: the line ends after the blank.
    EXPECT_THAT(Wrap(text), ElementsAre(word + " " + word + " ", word + "-" + word));
}

TEST_F(WrapTest, ALongWordIsCutOneCharacterShortAndEndsTheText) {
    const std::string text(100, 'x');
    EXPECT_THAT(Wrap(text + " suite"), ElementsAre(std::string(77, 'x')));
    // A break point in an earlier line does not count.
    EXPECT_THAT(Wrap("ab " + std::string(75, 'y') + std::string(90, 'z')),
                ElementsAre("ab ", std::string(75, 'y') + "zz"));
}

TEST_F(WrapTest, TheLineLimitDropsTheRestAndKeepsTheNewEmptyLine) {
    // A screen 100 high: (100 - 20) / 16 = 5 lines.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "mot" + std::to_string(i % 10) + " ";
    const std::vector<std::string> lines = Wrap(text, 100, 100);
    // 80 pixels a line: 10 glyphs reach the limit, so each line holds two words of five.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "mot0 mot1 ");
    EXPECT_EQ(lines[3], "mot6 mot7 ");
    EXPECT_EQ(lines[4], "");
}

TEST_F(WrapTest, ALeadByteAtTheEndIsTakenAlone) {
    EXPECT_THAT(Wrap("abc\xc9"), ElementsAre("abc\xc9"));
    EXPECT_THAT(Wrap("\xc9\xa0z"), ElementsAre("\xc9\xa0z"));
}

TEST_F(WrapTest, TextLongerThanTheBufferIsCut) {
    std::string text;
    while (text.size() < 1100)
        text += "a ";
    std::size_t total = 0;
    for (const std::string& line : Wrap(text, 4000, 4000))
        total += line.size();
    EXPECT_EQ(total, 1023u);
}

// The wrap as the subtitle's description has it, measuring the whole line after every character.
std::vector<std::string> WrapMeasuringWholeLines(const std::string& text, int limit, int maxLines,
                                                 int (*measure)(const std::string&)) {
    std::vector<std::string> lines(1);
    std::size_t i = 0, breakInLine = 0, breakInText = 0;
    while (i < text.size()) {
        const std::size_t length =
            (static_cast<unsigned char>(text[i]) & 0x80) != 0 && i + 1 < text.size() ? 2 : 1;
        std::string& line = lines.back();
        line.append(text, i, length);
        const bool isBreak = text[i] == ' ' || text[i] == '-';
        i += length;
        if (isBreak) {
            breakInLine = line.size();
            breakInText = i;
        }
        if (measure(line) < limit)
            continue;
        if (breakInLine == 0) {
            line.resize(line.size() - length);
            break;
        }
        line.resize(breakInLine);
        i = breakInText;
        breakInLine = 0;
        lines.emplace_back();
        if (static_cast<int>(lines.size()) >= maxLines)
            break;
    }
    return lines;
}

// Widths that differ from byte to byte, a line's width the sum of its bytes'.
int ByteWidth(unsigned char c) {
    return 3 + c % 7;
}

TEST_F(WrapTest, ARunningWidthGivesTheLinesOfMeasuringEachLineWhole) {
    dlg_TextHooks hooks = dlg_Dialog_SetTextHooks(dlg_TextHooks());
    hooks.textSize = [](const char* text, int length, int* width, int* height) {
        *width = 0;
        for (int k = 0; k < length && text[k] != '\0'; ++k)
            *width += ByteWidth(static_cast<unsigned char>(text[k]));
        *height = 16;
    };
    dlg_Dialog_SetTextHooks(hooks);
    const auto measure = [](const std::string& line) {
        int width = 0;
        for (unsigned char c : line)
            width += ByteWidth(c);
        return width;
    };
    const std::string texts[] = {
        "Le vieux portail grince sous la lune, et l'etang garde ses secrets depuis que le chateau dort.",
        "D\xe9j\xe0 l\xe0 ? Vous \xeates \xe0 Tolvaren, pr\xe8s du fleuve gel\xe9 - soyez le bienvenu, "
        "voyageur "
        "venu de loin \x85 et reposez-vous.",
        std::string(300, 'w') + " fin",
        "mot-compose-tres-long-sans-blanc-mais-avec-des-tirets-qui-sont-autant-de-points-de-coupure-"
        "possibles",
        "\xc9\xa0\xc9\xa0\xc9\xa0 abc \xc9",
    };
    for (const std::string& text : texts)
        for (const int width : {120, 200, 640}) {
            SCOPED_TRACE(text.substr(0, 20) + " " + std::to_string(width));
            EXPECT_EQ(dlg_WrapText(text, width, 100, 16),
                      WrapMeasuringWholeLines(text, width - 20, 5, measure));
        }
}

} // namespace
