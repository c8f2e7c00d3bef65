/*
 * Scrolls a text file upwards through a window at a speed set by the clock, until the last line
 * has left it or the exit button is released. Open loads the pictures and hands the text to
 * OpenText, whose Layout pass stores the offset, height in screen lines and width of the file
 * lines. Run turns elapsed time into scroll_, and DrawText finds the visible lines from that and
 * the line table, then reads them from the file again. Layout and drawing must prepare a line in
 * the same way, or the stored heights would no longer fit the text.
 */
#include "game2/screens/credits_screen.h"

#include "engine/3d/surface.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/screens/screen_clock.h"

#include <cassert>
#include <cctype>
#include <cstring>
#include <string>

namespace {

// Both ends are inclusive: the zone is 49 by 49 pixels, centred on 590, 425, the point where Draw
// puts the exit sprite.
bool InExit(std::int32_t x, std::int32_t y) {
    return x >= 566 && x <= 614 && y >= 401 && y <= 449;
}

} // namespace

bool CreditsScreen::Open(const char* textPath, const char* tablePath) {
    Release();
    // The result of this load is not checked; the banks, the text and the table decide whether the
    // screen opens.
    Picture::Load(GetFolder().JoinPath("Mbg.jpg").GetText());
    if (!exitPressed_.Load(GetFolder().JoinPath("MOut0.spr")) ||
        !exitNormal_.Load(GetFolder().JoinPath("MOut1.spr"))) {
        Release();
        return false;
    }
    if (!OpenText(textPath, tablePath)) {
        Release();
        return false;
    }
    // The clock starts after the loading, so the time spent there does not move the text.
    startTime_ = ScreenNow();
    previousButton_ = 0;
    return true;
}

bool CreditsScreen::OpenText(const char* textPath, const char* tablePath) {
    h_ = GameFonts[0].GetLineHeight();
    assert(h_ > 0);
    file_.Close();
    table_.reset();
    // The assert vanishes in builds with NDEBUG, so a font without height is turned away here as
    // well, before the ramps are filled from h_.
    if (h_ <= 0)
        return false;
    textRamp_.Fill(h_, 50, 50, 100, kScrollBackground[0], kScrollBackground[1], kScrollBackground[2]);
    headingRamp_.Fill(h_, 150, 50, 50, kScrollBackground[0], kScrollBackground[1], kScrollBackground[2]);
    // Without its text or its table the screen has nothing to scroll: each is named when missing or empty.
    if (!DataFile_CheckNeeded("credits text", textPath))
        return false;
    if (!file_.Open(textPath, DataFile::OpenRead | DataFile::OpenText, platform::bounds::kCreditsText))
        return false;
    // DrawText seeks and reads the visible lines anew on each call, so the file is held in memory.
    file_.LoadIntoMemory();
    // Damaged text would scroll by as garbage, untold.
    DataFile_CheckTextFile("credits text", textPath);
    table_ = std::make_unique<TextTable>();
    if (!table_->Load(tablePath)) {
        DataFile_WarnNotLoaded("credits' name table", tablePath);
        file_.Close();
        table_.reset();
        return false;
    }
    Layout();
    scroll_ = 0;
    finished_ = false;
    return true;
}

void CreditsScreen::Release() {
    Picture::Unload();
    exitPressed_.Unload();
    exitNormal_.Unload();
    textRamp_.Clear();
    headingRamp_.Clear();
    file_.Close();
    table_.reset();
    lines_.fill(-1);
    total_ = 0;
    drawn_.clear();
}

void CreditsScreen::Leave() {
    Release();
}

MbString CreditsScreen::Substitute(const MbString& line, TextTable& table) {
    const char* s = line.GetText();
    if (std::strchr(s, '%') == nullptr)
        return line;
    std::string out;
    // Text put in goes straight to out and is not scanned again, so a percent sign inside a table
    // text stays as it is. "%12 of %%" gives entry 12 followed by " of %".
    for (std::size_t i = 0; s[i] != '\0';) {
        if (s[i] != '%') {
            out += s[i++];
            continue;
        }
        ++i;
        if (s[i] == '%') {
            out += '%';
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(s[i])) != 0) {
            std::size_t digits = 0;
            std::int32_t n = 0;
            for (; std::isdigit(static_cast<unsigned char>(s[i])) != 0; ++i, ++digits)
                if (digits < 4)
                    n = n * 10 + (s[i] - '0');
            MbString text;
            if (digits <= 4)
                table.GetText(n, text);
            out += text.GetText();
        } else if (s[i] != '\0') {
            // The character after the percent sign goes with it (a whole multibyte character).
            const MbString rest(s + i);
            i += static_cast<std::size_t>(rest.Left(1).GetByteLength());
        }
    }
    return MbString(out.c_str());
}

CreditsScreen::LineKind CreditsScreen::Classify(const MbString& line, MbString& text) {
    const char* s = line.GetText();
    if (s[0] == '#') {
        text = MbString(s + 1);
        return LineHeading;
    }
    if (s[0] == '/') {
        text.Empty();
        return LineGap;
    }
    if (s[0] == '\0') {
        text.Empty();
        return LineBlank;
    }
    text = line;
    return LineText;
}

CreditsScreen::LineKind CreditsScreen::ReadLine(std::int32_t i, MbString& text) {
    MbString line;
    // A bad index or a failed seek leaves the line empty, which Classify turns into LineBlank.
    if (i >= 0 && i < kMaxLines && file_.Seek(offsets_[static_cast<std::size_t>(i)], 0) >= 0)
        file_.ReadLine(line, -1);
    line.Trim();
    return Classify(table_ != nullptr ? Substitute(line, *table_) : line, text);
}

void CreditsScreen::Layout() {
    lines_.fill(-1);
    widths_.fill(-1);
    offsets_.fill(0);
    total_ = 0;
    if (!file_.IsOpen())
        return;
    file_.Seek(0, 0);
    BitmapFont& font = GameFonts[0];
    for (std::int32_t i = 0; i < kMaxLines && !file_.IsEof(); ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The offset is taken before the read, because ReadLine seeks to the start of this line
        // later.
        offsets_[k] = file_.Tell();
        MbString line;
        if (!file_.ReadLine(line, -1))
            break;
        line.Trim();
        MbString text;
        // Substitution comes before classification, so a table text that begins with "#" makes its
        // line a heading.
        const LineKind kind = Classify(table_ != nullptr ? Substitute(line, *table_) : line, text);
        if (kind == LineGap) {
            lines_[k] = kGapLines;
        } else if (kind == LineBlank) {
            lines_[k] = 1;
        } else {
            const std::int32_t count = font.CountLines(text.GetText(), kScrollWrapWidth, true);
            // -1 marks the end of the table, so a negative count is stored as 0 and does not cut
            // the credits short.
            lines_[k] = count < 0 ? 0 : count;
            // DrawText centres a text of one screen line by this width: 200 pixels wide starts at
            // 320 - 100 = 220. A wrapped text gets -1 and starts at 80.
            widths_[k] = count == 1 ? font.GetTextWidth(text.GetText()) : -1;
        }
        total_ += lines_[k];
    }
}

bool CreditsScreen::Run(std::int32_t x, std::int32_t y, std::int32_t buttons) {
    if (!file_.IsOpen())
        return false;
    const std::uint8_t held = (buttons & 1) != 0 ? 1 : 0;
    const bool released = held == 0 && previousButton_ != 0;
    // The unsigned subtraction gives the right difference even when the clock wraps; 2500 ms make
    // a scroll of 250 pixels.
    scroll_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(ScreenNow()) -
                                        static_cast<std::uint32_t>(startTime_)) /
              10;
    bool normal = true;
    if (InExit(x, y)) {
        if (held != 0)
            normal = false;
        // The place of the release counts, not that of the press. The last frame is not drawn.
        if (released) {
            previousButton_ = held;
            return false;
        }
    }
    Draw(normal);
    previousButton_ = held;
    return !finished_;
}

void CreditsScreen::Draw(bool exitNormal) {
    Game* game = GetGame();
    if (game == nullptr)
        return;
    DrawBackground();
    Velkgen::SurfaceLock lock(game->Surface(), Velkgen::kSurfaceLockWrite);
    DrawSprite(exitNormal ? exitNormal_ : exitPressed_, 590, 425);
    DrawText();
}

void CreditsScreen::DrawText() {
    drawn_.clear();
    if (h_ <= 0 || !file_.IsOpen())
        return;
    Game* game = GetGame();
    const std::int32_t h = h_;
    // c is the baseline of the next screen line. At scroll 0 it equals h + kScrollWindowBottom,
    // just past the limit of the drawing loop, so the text starts out hidden.
    std::int32_t c = h - scroll_ + kScrollWindowBottom;
    std::int32_t i = 0;
    while (c <= kScrollWindowTop - 1) {
        if (i >= kMaxLines || lines_[static_cast<std::size_t>(i)] < 0) {
            finished_ = true;
            return;
        }
        const std::int32_t n = lines_[static_cast<std::size_t>(i)];
        // A file line whose last screen line has reached the window is kept. With h 20, three
        // screen lines and c 30 above the window top, the last baseline lies 10 below the top: the
        // loop stops, and the first two are skipped further down.
        if (c + (n - 1) * h > kScrollWindowTop - 1) {
            break;
        }
        c += n * h;
        ++i;
    }
    BitmapFont& font = GameFonts[0];
    for (; c < h + kScrollWindowBottom && i < kMaxLines && lines_[static_cast<std::size_t>(i)] >= 0; ++i) {
        MbString text;
        const LineKind kind = ReadLine(i, text);
        if (kind == LineGap) {
            c += kGapLines * h;
            continue;
        }
        if (kind == LineBlank) {
            c += h;
            continue;
        }
        const std::int32_t width = widths_[static_cast<std::size_t>(i)];
        const std::int32_t x = width >= 0 ? 320 - width / 2 : 80;
        const ColorRamp& ramp = kind == LineHeading ? headingRamp_ : textRamp_;
        if (!font.Layout(text.GetText()))
            continue;
        const std::int32_t count = font.BreakLines(text.GetText(), kScrollWrapWidth, starts_);
        for (std::int32_t k = 0; k < count && c < h + kScrollWindowBottom; ++k, c += h) {
            if (c < kScrollWindowTop)
                continue;
            // Entry 0 is used in the middle of the window. At the top edge the entry climbs from 1
            // to h as the line leaves, at the bottom it falls from h - 1 to 1 as the line enters,
            // so the ramps need h + 1 entries.
            std::int32_t entry = 0;
            if (c < h + kScrollWindowTop)
                entry = h - c + kScrollWindowTop;
            else if (c >= kScrollWindowBottom + 1)
                entry = c - kScrollWindowBottom;
            const auto e = static_cast<std::size_t>(entry);
            // The record is made even without a game, so LastDrawn can be read when no surface
            // exists.
            drawn_.push_back({i, c, x, ramp.red[e], ramp.green[e], ramp.blue[e]});
            if (game != nullptr)
                font.DrawGlyphRange(starts_[static_cast<std::size_t>(k)],
                                    starts_[static_cast<std::size_t>(k) + 1] - 1, x, c, ramp.red[e],
                                    ramp.green[e], ramp.blue[e], game->Surface());
        }
    }
}
