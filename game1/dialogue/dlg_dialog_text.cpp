// Subtitles: the reply's text cut into lines that fit the screen, printed bottom-aligned with a shadow.
#include "engine/base/display.h"
#include "engine/base/tol_font.h"
#include "game1/dialogue/dlg_dialog.h"

#include <algorithm>
#include <utility>

namespace {

dlg_TextHooks g_text;

constexpr std::size_t kTextBuffer = 1024;
constexpr int kMargin = 20;
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kBlack = 0x00000000;
constexpr const char* kDialogFont = "TolFT_Dialog";

// The width of one character of one or two bytes. A line's width is the sum of its characters' advances,
// so the wrap keeps a running width instead of measuring the line again after every character.
int Measure(const char* character, std::size_t length) {
    const char piece[3] = {character[0], length > 1 ? character[1] : '\0', '\0'};
    int width = 0, height = 0;
    if (g_text.textSize != nullptr) {
        g_text.textSize(piece, static_cast<int>(length), &width, &height);
        return width;
    }
    platform::TextExtent size{};
    TolFont_GetTextSize(piece, static_cast<std::int32_t>(length), size);
    return size.cx;
}

// The height in pixels of a line in the current font.
int DrawnHeight() {
    int width = 0, height = 0;
    if (g_text.textSize != nullptr) {
        g_text.textSize(" ", 1, &width, &height);
        return height;
    }
    platform::TextExtent size{};
    TolFont_GetTextSize(" ", 1, size);
    return size.cy;
}

bool IsBreak(const char* text) {
    return g_text.isPartitionCode != nullptr ? g_text.isPartitionCode(text) : TolFont_IsPartitionCode(text);
}

} // namespace

dlg_TextHooks dlg_Dialog_SetTextHooks(const dlg_TextHooks& hooks) {
    return std::exchange(g_text, hooks);
}

std::vector<std::string> dlg_WrapText(const std::string& source, int screenWidth, int screenHeight,
                                      int lineHeight) {
    std::vector<std::string> lines(1);
    if (lineHeight <= 0)
        return {};
    const std::string text = source.substr(0, kTextBuffer - 1);
    const int maxLines = (screenHeight - kMargin) / lineHeight;
    const int limit = screenWidth - kMargin;
    std::size_t i = 0;
    std::size_t breakInLine = 0; // bytes of the line up to its last break point; 0 for none
    std::size_t breakInText = 0; // where the text goes on after that break point
    int width = 0;               // of the line so far
    while (i < text.size()) {
        // A lead byte takes the next byte with it, unless it is the text's last.
        const std::size_t length =
            (static_cast<unsigned char>(text[i]) & 0x80) != 0 && i + 1 < text.size() ? 2 : 1;
        std::string& line = lines.back();
        line.append(text, i, length);
        const char* character = text.c_str() + i;
        i += length;
        if (IsBreak(character)) {
            breakInLine = line.size();
            breakInText = i;
        }
        width += Measure(character, length);
        if (width < limit)
            continue;
        if (breakInLine == 0) {
            line.erase(line.size() - length);
            break;
        }
        line.resize(breakInLine);
        i = breakInText;
        breakInLine = 0;
        width = 0;
        lines.emplace_back();
        if (static_cast<int>(lines.size()) >= maxLines)
            break;
    }
    return lines;
}

void dlg_Dialog::DisplayText(Velkgen::CSurface* surface) {
    const dlg_Replique* r = GetCurrentReply();
    if (r == nullptr)
        return;
    int screenWidth = TolDisplay_GetScreenWidth();
    int screenHeight = TolDisplay_GetScreenHeight();
    if (g_text.screenSize != nullptr)
        g_text.screenSize(&screenWidth, &screenHeight);
    if (g_text.printBegin != nullptr)
        g_text.printBegin(kDialogFont, kWhite);
    else if (surface != nullptr)
        TolFont_PrintBeginOn(*surface, kDialogFont, kWhite);
    else
        TolFont_PrintBegin(kDialogFont, kWhite);
    const auto end = [] {
        if (g_text.printEnd != nullptr)
            g_text.printEnd();
        else
            TolFont_PrintEnd();
    };
    // The height of the font printing began with; without one no line can be placed.
    int h = g_text.height != nullptr ? g_text.height() : TolFont_GetHeight();
    if (h <= 0)
        return end();
    // That height is the font's size in points, which the font draws taller in pixels: the lines are
    // spaced by what it draws, so that one line's descenders keep clear of the next line's ascenders.
    h = std::max(h, DrawnHeight());
    const auto colour = [](std::uint32_t c) {
        if (g_text.setColour != nullptr)
            g_text.setColour(c);
        else
            TolFont_SetTextColor(c);
    };
    const auto print = [](int x, int y, const std::string& line) {
        if (g_text.printAt != nullptr)
            g_text.printAt(x, y, line.c_str());
        else
            TolFont_PrintAt(x, y, line.c_str());
    };
    const std::vector<std::string> lines = dlg_WrapText(r->text, screenWidth, screenHeight, h);
    const int n = static_cast<int>(lines.size());
    for (int i = 0; i < n; ++i) {
        const int y = screenHeight - (n - i) * h;
        colour(kBlack);
        print(11, y - 9, lines[static_cast<std::size_t>(i)]);
        colour(kWhite);
        print(10, y - 10, lines[static_cast<std::size_t>(i)]);
    }
    end();
}
