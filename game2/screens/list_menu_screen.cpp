/*
 * Shows the marked entries of a text table as a scrolling list and turns mouse input into
 * scrolling or closing. Load measures the wrapped entries once, with font 0, and from that sets
 * the scroll range; Run then works out the scroll position from the time an arrow has been held
 * and draws the frame. Draw turns that position into a first entry, a number of lines to skip and
 * a pixel offset, which DrawList lays out line by line. Line counts in Load and breaks in DrawList
 * must agree, so both use the same font and wrap width.
 */
#include "game2/screens/list_menu_screen.h"

#include "engine/3d/surface.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/core/text_table.h"
#include "game2/screens/screen_clock.h"

#include <algorithm>
#include <cassert>

namespace {

struct ClickZone {
    std::int32_t x0, x1, y0, y1;
    bool Has(std::int32_t x, std::int32_t y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Both ends of a zone count as inside, so each is 49 pixels square about the point where Draw puts
// its button: 26 to 74 and 46 to 94 centre on (50, 70). Move a zone and its sprite together.
constexpr ClickZone kUp{26, 74, 46, 94};
constexpr ClickZone kDown{26, 74, 381, 429};
constexpr ClickZone kExit{566, 614, 401, 449};

} // namespace

ListMenuScreen::ListMenuScreen(TextTable* texts) : texts_(texts) {}

TextTable& ListMenuScreen::Texts() const {
    return texts_ != nullptr ? *texts_ : MinTable;
}

bool ListMenuScreen::Load() {
    Release();
    Picture::Load(GetFolder().JoinPath("Mbg.jpg").GetText());
    h_ = GameFonts[0].GetLineHeight();
    assert(h_ > 0);
    SprBank* banks[] = {&bullet_,     &upPressed_,   &upNormal_,  &downPressed_,
                        &downNormal_, &exitPressed_, &exitNormal_};
    const char* names[] = {"Mpoint.spr", "Mup0.spr",  "Mup1.spr", "Mdown0.spr",
                           "Mdown1.spr", "MOut0.spr", "MOut1.spr"};
    for (std::size_t i = 0; i < std::size(banks); ++i)
        if (!banks[i]->Load(GetFolder().JoinPath(names[i]))) {
            Release();
            return false;
        }
    previousButton_ = 0;
    std::vector<std::int32_t> marks;
    if (h_ <= 0 || !Texts().GetMarks(marks)) {
        Release();
        return false;
    }
    marked_ = TakeMarks(marks);
    BitmapFont& font = GameFonts[0];
    lineCounts_.fill(0);
    std::int64_t total = 0;
    // An entry whose text cannot be had counts no lines but still takes its one empty line, as it
    // does in DrawList. The numbers were limited by TakeMarks, so they can index lineCounts_.
    for (std::size_t k = 0; marked_[k] != -1; ++k) {
        const std::int32_t n = marked_[k];
        std::int32_t lines = 0;
        MbString text;
        if (Texts().GetText(n, text)) {
            do {
                lines += std::max(font.CountLines(text.GetText(), kScrollWrapWidth, true), 0);
            } while (Texts().GetNextLine(text));
        }
        lineCounts_[static_cast<std::size_t>(n)] = lines;
        total += std::int64_t{h_} * (lines + 1);
    }
    // The last entry's empty line is left out, so the final text line ends at the window's bottom.
    // With h_ 20 and a total of 600 this gives 600 - 20 - 315 = 265; a list shorter than the
    // window gives a negative number, which the scroll position takes as 0.
    maxScroll_ = static_cast<std::int32_t>(total - h_ - (kScrollWindowBottom - kScrollWindowTop));
    scroll_ = std::max(maxScroll_, 0);
    direction_ = 0;
    fast_ = false;
    msPerPixel_ = kSlowMsPerPixel;
    ramp_.Fill(h_, 50, 50, 100, kScrollBackground[0], kScrollBackground[1], kScrollBackground[2]);
    loaded_ = true;
    return true;
}

std::vector<std::int32_t> ListMenuScreen::TakeMarks(const std::vector<std::int32_t>& marks) {
    // A restored marks block may hold numbers outside the table or more numbers than it has entries.
    std::vector<std::int32_t> taken;
    for (const std::int32_t n : marks) {
        if (n == -1 || static_cast<std::int32_t>(taken.size()) >= kEntries)
            break;
        if (n >= 0 && n < kEntries)
            taken.push_back(n);
    }
    taken.push_back(-1);
    return taken;
}

void ListMenuScreen::Release() {
    loaded_ = false;
    Picture::Unload();
    for (SprBank* bank :
         {&bullet_, &upPressed_, &upNormal_, &downPressed_, &downNormal_, &exitPressed_, &exitNormal_})
        bank->Unload();
    ramp_.Clear();
    // The lone -1 keeps the loops of Draw and DrawList in bounds after a release, since they look
    // for that end mark and not for the vector's size.
    marked_.assign(1, -1);
    drawn_.clear();
}

void ListMenuScreen::Leave() {
    Release();
}

bool ListMenuScreen::Run(std::int32_t x, std::int32_t y, std::int32_t buttons) {
    if (!loaded_)
        return false;
    const std::uint8_t held = (buttons & 1) != 0 ? 1 : 0;
    bool result = true;
    bool up = false, down = false, exit = false;
    // Holding the button away from the three zones is forgotten at the end of the frame, so the
    // next frame sees a fresh press. That lets a held button slid onto an arrow start scrolling
    // there, with its own start time.
    bool forget = false;
    const std::int32_t now = ScreenNow();
    if (held != 0 && previousButton_ == 0) {
        pressTime_ = now;
        pressScroll_ = scroll_;
        fast_ = false;
        msPerPixel_ = kSlowMsPerPixel;
        direction_ = kUp.Has(x, y) ? -1 : kDown.Has(x, y) ? 1 : 0;
    }
    // The subtraction is done unsigned, so a clock that wraps past the largest value still gives
    // the right small difference without signed overflow.
    const std::int32_t elapsed =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(pressTime_));
    if (held != 0 && direction_ == -1 && kUp.Has(x, y)) {
        scroll_ = pressScroll_ - elapsed / msPerPixel_;
        if (scroll_ <= 0) {
            scroll_ = 0;
        } else if (!fast_ && elapsed > kFastAfterMs) {
            // The fast rate counts from a new start point and time. Without moving both, the 1501
            // ms already spent would be divided by 4 in place of 13, and the list would jump from
            // 115 pixels travelled to 375.
            fast_ = true;
            pressScroll_ = scroll_;
            msPerPixel_ = kFastMsPerPixel;
            pressTime_ = now;
        }
        up = true;
    } else if (held != 0 && direction_ == 1 && kDown.Has(x, y)) {
        scroll_ = pressScroll_ + elapsed / msPerPixel_;
        if (scroll_ >= maxScroll_) {
            scroll_ = std::max(maxScroll_, 0);
        } else if (!fast_ && elapsed > kFastAfterMs) {
            fast_ = true;
            pressScroll_ = scroll_;
            msPerPixel_ = kFastMsPerPixel;
            pressTime_ = now;
        }
        down = true;
    } else if (held != 0) {
        if (kExit.Has(x, y))
            exit = true;
        else
            forget = true;
    } else if (previousButton_ != 0 && kExit.Has(x, y)) {
        result = false;
        exit = true;
    }
    DrawBackground();
    Draw(down, up, exit);
    previousButton_ = forget ? 0 : held;
    return result;
}

void ListMenuScreen::Draw(bool downPressed, bool upPressed, bool exitPressed) {
    Game* game = GetGame();
    if (game == nullptr || h_ <= 0)
        return;
    std::int32_t remaining = scroll_ / h_;
    std::size_t first = 0;
    // Whole entries above the window are stepped over, each with its empty line. With h_ 20 and
    // scroll 130, six lines are hidden; a first entry of three lines uses up four, so drawing
    // starts at the second entry with two lines to skip and an offset of 10.
    while (marked_[first] != -1 && lineCounts_[static_cast<std::size_t>(marked_[first])] + 1 <= remaining) {
        remaining -= lineCounts_[static_cast<std::size_t>(marked_[first])] + 1;
        ++first;
    }
    Velkgen::SurfaceLock lock(game->Surface(), Velkgen::kSurfaceLockWrite);
    DrawList(scroll_ % h_, remaining, static_cast<std::int32_t>(first));
    DrawSprite(upPressed ? upPressed_ : upNormal_, 50, 70);
    DrawSprite(downPressed ? downPressed_ : downNormal_, 50, 405);
    DrawSprite(exitPressed ? exitPressed_ : exitNormal_, 590, 425);
}

void ListMenuScreen::DrawList(std::int32_t offset, std::int32_t skip, std::int32_t first) {
    drawn_.clear();
    Game* game = GetGame();
    const std::int32_t h = h_;
    if (h <= 0 || first < 0 || first >= static_cast<std::int32_t>(marked_.size()))
        return;
    BitmapFont& font = GameFonts[0];
    std::int32_t t = kScrollWindowTop - offset;
    for (std::size_t k = static_cast<std::size_t>(first); marked_[k] != -1; ++k) {
        const std::int32_t n = marked_[k];
        bool firstLine = true;
        MbString text;
        bool more = Texts().GetText(n, text);
        while (more) {
            if (font.Layout(text.GetText())) {
                const std::int32_t count = font.BreakLines(text.GetText(), kScrollWrapWidth, starts_);
                for (std::int32_t line = 0; line < count; ++line) {
                    if (skip > 0) {
                        --skip;
                        firstLine = false;
                        continue;
                    }
                    if (t > kScrollWindowBottom - 1)
                        return;
                    std::int32_t entry = 0;
                    // The further a line sticks out of the window, the nearer its colour is to the
                    // background. With h 20, a line at 70 sticks out 10 pixels above and one at
                    // 385 sticks out 10 below, so both take entry 10, halfway along the ramp.
                    if (t < kScrollWindowTop && t > kScrollWindowTop - h)
                        entry = kScrollWindowTop - t;
                    else if (t > kScrollWindowBottom - h)
                        entry = t + h - kScrollWindowBottom;
                    const auto e = static_cast<std::size_t>(entry);
                    drawn_.push_back({n, t, ramp_.red[e], ramp_.green[e], ramp_.blue[e], firstLine});
                    if (game != nullptr) {
                        if (firstLine)
                            DrawSprite(bullet_, 50, h / 2 + t);
                        const auto l = static_cast<std::size_t>(line);
                        font.DrawGlyphRange(starts_[l], starts_[l + 1] - 1, 80, t + h, ramp_.red[e],
                                            ramp_.green[e], ramp_.blue[e], game->Surface());
                    }
                    firstLine = false;
                    t += h;
                }
            }
            more = Texts().GetNextLine(text);
        }
        // The line after the entry's last stays empty.
        t += h;
        if (t > kScrollWindowBottom - 1)
            return;
    }
}
