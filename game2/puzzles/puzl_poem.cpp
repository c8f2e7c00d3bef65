/*
 * Lets the player move two sprite halves about and join them at one of three vertical offsets. Run
 * turns the button into a press and calls Frame, which places a half held as the selected object,
 * draws both halves and then handles picking up or dragging. Frame also chooses the cursor, and a
 * press under the leave cursor makes Run give the host the objects to keep. A half moves from one
 * press to the next, not while the button is held. state_ is what gets saved, while the drag and
 * button fields belong to the visit and are set by Enter.
 */
#include "game2/puzzles/puzl_poem.h"

#include "engine/3d/surface.h"
#include "game2/core/bitmap_font.h"
#include "game2/puzzles/puzzle_slots.h"
#include "game2/script/color_table.h"
#include "game2/script/le_bytes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Each row is a rectangle of offsets from a half's point, low and high x, then low and high y,
// followed by its message number. HalfHolds gives half 0 offsets up to 0 and half 1 offsets from 0
// on, so the first two rows match only half 0 and the other four only half 1.
const std::array<PoemLabel, 6> kPoemLabels = {{
    {-193, -144, -99, -54, 60},
    {-124, -67, -17, 17, 61},
    {153, 214, -109, -58, 62},
    {62, 118, -97, -63, 63},
    {65, 115, 57, 92, 64},
    {36, 77, -21, 10, 65},
}};

namespace {

constexpr std::int32_t kJoinedTextEntry = 27;
constexpr std::int32_t kStartX[2] = {270, 320};
constexpr std::int32_t kStartY = 240;
const char* const kHalfNames[2] = {"POEME1", "POEME2"};
const char* const kJoinedNames[3] = {"POEME3_1", "POEME3_2", "POEME3_3"};

struct JoinWindow {
    std::int32_t dyLow, dyHigh, snapped;
};
// Each window spans 20 pixels of y[1] - y[0] around the value it snaps to: 75 lies in 68 to 88 and
// becomes 78. LoadState places joined objects with the same differences, as 207 - 280 = -73, so
// both must change together.
constexpr JoinWindow kJoins[3] = {{-83, -63, -73}, {-10, 10, 0}, {68, 88, 78}};

MbString PoemFile(const char* name) {
    return PuzzleFolder("PuzlPoem").JoinPath(name);
}

bool Same(const char* a, const char* b) {
    return a != nullptr && strcasecmp(a, b) == 0;
}

} // namespace

PuzlPoem::~PuzlPoem() {
    PuzlPoem::Leave();
}

// ---- the rules

std::int32_t PuzlPoem::JoinAt(std::int32_t dx, std::int32_t dy, std::int32_t* snapped) {
    if (dx < -10 || dx > 5)
        return 0;
    for (std::int32_t j = 0; j < 3; ++j)
        if (dy >= kJoins[j].dyLow && dy <= kJoins[j].dyHigh) {
            if (snapped != nullptr)
                *snapped = kJoins[j].snapped;
            return j + 1;
        }
    return 0;
}

bool PuzlPoem::HalfHolds(std::int32_t half, std::int32_t hx, std::int32_t hy, std::int32_t x,
                         std::int32_t y) {
    // A half's point lies on its joining edge, with half 0 to the left of it and half 1 to the
    // right, so joined halves share one x.
    const std::int32_t left = half == 0 ? hx - 220 : hx;
    const std::int32_t right = half == 0 ? hx : hx + 260;
    return x >= left && x <= right && y >= hy - 140 && y <= hy + 140;
}

void PuzlPoem::Clamp(std::int32_t half, std::int32_t& x, std::int32_t& y) {
    // The limits keep the whole half on a 640 by 480 screen: half 1 at x 379 ends at 639, and y
    // 339 ends at 479.
    x = half == 0 ? std::clamp(x, 220, 639) : std::clamp(x, 0, 379);
    y = std::clamp(y, 140, 339);
}

std::int32_t PuzlPoem::LabelAt(std::int32_t dx, std::int32_t dy) {
    for (std::size_t i = 0; i < kPoemLabels.size(); ++i) {
        const PoemLabel& l = kPoemLabels[i];
        if (dx >= l.dxLow && dx <= l.dxHigh && dy >= l.dyLow && dy <= l.dyHigh)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t PuzlPoem::HalfAt(std::int32_t x, std::int32_t y) const {
    const bool on0 = state_.present[0] && HalfHolds(0, state_.x[0], state_.y[0], x, y);
    const bool on1 = state_.present[1] && HalfHolds(1, state_.x[1], state_.y[1], x, y);
    // Where both are hit, the half drawn last, on top, is taken.
    if (on0 && on1)
        return 1 - state_.bottom;
    return on0 ? 0 : on1 ? 1 : -1;
}

// ---- the state block

void PuzlPoem::SaveState(std::uint8_t* destination) const {
    PutLe32(destination + 0, state_.x[0]);
    PutLe32(destination + 4, state_.y[0]);
    PutLe32(destination + 8, state_.x[1]);
    PutLe32(destination + 12, state_.y[1]);
    PutLe32(destination + 16, state_.bottom);
    PutLe32(destination + 20, state_.join);
    destination[24] = state_.present[0] ? 1 : 0;
    destination[25] = state_.present[1] ? 1 : 0;
    destination[26] = 0;
    destination[27] = 0;
}

void PuzlPoem::LoadState(const std::uint8_t* source) {
    if (source != nullptr) {
        state_.x[0] = GetLe32(source + 0);
        state_.y[0] = GetLe32(source + 4);
        state_.x[1] = GetLe32(source + 8);
        state_.y[1] = GetLe32(source + 12);
        state_.bottom = GetLe32(source + 16);
        state_.join = GetLe32(source + 20);
        state_.present[0] = source[24] != 0;
        state_.present[1] = source[25] != 0;
        return;
    }
    // A fresh visit: the object in hand says how the halves lie.
    state_ = State();
    PuzzleHost* host = GetHost();
    const char* selected = host != nullptr ? host->SelectedObject() : nullptr;
    bool named = true;
    if (Same(selected, "POEME3_1")) {
        state_.x = {319, 319};
        state_.y = {280, 207};
        state_.join = 1;
    } else if (Same(selected, "POEME3_2")) {
        state_.x = {319, 319};
        state_.y = {240, 240};
        state_.join = 2;
    } else if (Same(selected, "POEME3_3")) {
        state_.x = {319, 319};
        state_.y = {200, 278};
        state_.join = 3;
    } else if (Same(selected, "POEME1")) {
        state_.present = {true, false};
    } else if (Same(selected, "POEME2")) {
        state_.present = {false, true};
    } else {
        named = false;
    }
    // A match needs a selected name and so a host, which is why host is used without a test here.
    if (named)
        host->RemoveSelectedObject();
}

bool PuzlPoem::CheckState(const std::uint8_t* block, std::size_t length) const {
    if (block == nullptr || length != static_cast<std::size_t>(kStateSize))
        return false;
    for (std::size_t half = 0; half < 2; ++half) {
        const std::int32_t x = GetLe32(block + 8 * half);
        const std::int32_t y = GetLe32(block + 8 * half + 4);
        if (x < 0 || x > 639 || y < 0 || y > 479)
            return false;
    }
    // Drawing uses bottom and 1 - bottom as indexes, so only 0 and 1 may pass.
    const std::int32_t bottom = GetLe32(block + 16);
    const std::int32_t join = GetLe32(block + 20);
    return bottom >= 0 && bottom <= 1 && join >= 0 && join <= 3;
}

// ---- opening and closing

bool PuzlPoem::Enter(const std::uint8_t* block) {
    const MbString base = PoemFile("poeme");
    for (std::size_t half = 0; half < 2; ++half) {
        char name[320];
        std::snprintf(name, sizeof(name), "%s%d.spr", base.GetText(), static_cast<int>(half));
        if (!halves_[half].Load(name)) {
            UnloadAll();
            return false;
        }
    }
    LoadState(block);
    // Starting as held keeps a button that is down on entry from counting as a press.
    previous_ = current_ = 1;
    press_ = 0;
    dragged_ = -1;
    return true;
}

void PuzlPoem::UnloadAll() {
    for (SprBank& bank : halves_)
        bank.Unload();
}

void PuzlPoem::Leave() {
    UnloadAll();
}

// ---- one frame

void PuzlPoem::PlaySound(const char* name) {
    if (PuzzleHost* host = GetHost())
        host->PlaySound(PoemFile(name).GetText());
}

bool PuzlPoem::Run(std::int32_t x, std::int32_t y, std::int32_t buttons) {
    previous_ = current_;
    current_ = static_cast<std::uint8_t>(buttons & 1);
    press_ = previous_ == 0 ? current_ : 0;
    cursorX_ = x;
    cursorY_ = y;
    cursor_ = 0;
    cursorKind_ = 0;
    if (Velkgen::CSurface* display = GetDisplay()) {
        // One lock spans the whole frame, which is why DrawHalf uses DrawSpriteNoLock. It ends
        // with this block, before the cursor is set.
        Velkgen::SurfaceLock lock(*display, Velkgen::kSurfaceLockWrite);
        Frame(x, y);
    } else {
        Frame(x, y);
    }
    SetObjectCursor(cursorKind_, cursor_);
    if (cursor_ != kCursorLeave || press_ == 0)
        return true;
    // The player leaves with what the visit made.
    if (PuzzleHost* host = GetHost()) {
        // A joined pair goes back as one object in place of its halves. Picking up a half sets
        // join to 0, so a pair taken apart goes back as halves.
        if (state_.join >= 1 && state_.join <= 3)
            host->AddObject(kJoinedNames[state_.join - 1]);
        else {
            if (state_.present[0])
                host->AddObject(kHalfNames[0]);
            if (state_.present[1])
                host->AddObject(kHalfNames[1]);
        }
    }
    return false;
}

void PuzlPoem::ClearScreen() {
    Velkgen::CSurface* display = GetDisplay();
    if (display == nullptr || display->pixels == nullptr)
        return;
    for (std::uint32_t row = 0; row < display->height; ++row)
        std::memset(display->Row(row), 0, static_cast<std::size_t>(display->width) * 2);
}

void PuzlPoem::DrawHalf(std::int32_t half) {
    const auto h = static_cast<std::size_t>(half);
    if (state_.present[h])
        DrawSpriteNoLock(halves_[h], state_.x[h], state_.y[h], 0);
}

void PuzlPoem::DrawLabelAt(std::int32_t half, std::int32_t label) {
    Velkgen::CSurface* display = GetDisplay();
    PuzzleHost* host = GetHost();
    const PoemLabel& l = kPoemLabels[static_cast<std::size_t>(label)];
    MbString text;
    std::int32_t w = 0, h = 0;
    if (display == nullptr || !MeasureLabel(l.message, text, w, h))
        return;
    const auto n = static_cast<std::size_t>(half);
    // Centres the box on the label: row 0 with x 319 and a text 80 wide gives -169 + 319 - 40 - 5
    // = 105. The box is 10 wider than the text, which starts at 110.
    const std::int32_t left = ((l.dxLow + l.dxHigh) >> 1) + state_.x[n] - (w >> 1) - 5;
    const std::int32_t top = ((l.dyLow + l.dyHigh) >> 1) + state_.y[n] + 15;
    host->Shading().ApplyRect(*display, left, top, w + 10, h, false);
    host->Font(1).DrawText(text.GetText(), left + 5, top + h, 255, 255, 255, *display, false, -1);
}

void PuzlPoem::Frame(std::int32_t x, std::int32_t y) {
    ClearScreen();
    PuzzleHost* host = GetHost();
    const char* selected = host != nullptr ? host->SelectedObject() : nullptr;
    if (selected != nullptr) {
        cursor_ = host->SelectedObjectId();
        cursorKind_ = 2;
        for (std::size_t half = 0; half < 2; ++half) {
            if (!Same(selected, kHalfNames[half]))
                continue;
            if (press_ != 0) {
                state_.present[half] = true;
                state_.x[half] = kStartX[half];
                state_.y[half] = kStartY;
                host->RemoveSelectedObject();
                // The press is used up here, so placing a half does not also pick it up or leave
                // the puzzle further down.
                press_ = 0;
                host->SlideOutIconBar();
            } else {
                cursorKind_ = 1;
            }
            break;
        }
    }
    DrawHalf(state_.bottom);
    DrawHalf(1 - state_.bottom);

    if (dragged_ < 0) {
        const std::int32_t half = HalfAt(x, y);
        if (half < 0) {
            if (x >= 25 && x <= 615 && y >= 25 && y <= 455)
                return;
            cursor_ = kCursorLeave;
            cursorKind_ = 0;
            return;
        }
        cursor_ = kCursorHand;
        cursorKind_ = 0;
        const auto n = static_cast<std::size_t>(half);
        const std::int32_t label = LabelAt(x - state_.x[n], y - state_.y[n]);
        if (label >= 0)
            DrawLabelAt(half, label);
        if (press_ != 0) {
            state_.join = 0;
            PlaySound("sound\\pickpoem.wav");
            dragged_ = half;
            // The offset keeps the grabbed spot under the pointer: a half at 319 taken at 300 gets
            // 19, which is added to the pointer's x while dragging.
            offsetX_ = state_.x[n] - x;
            offsetY_ = state_.y[n] - y;
        }
        return;
    }

    const auto d = static_cast<std::size_t>(dragged_);
    state_.x[d] = x + offsetX_;
    state_.y[d] = y + offsetY_;
    cursor_ = kCursorNone;
    cursorKind_ = 0;
    Clamp(dragged_, state_.x[d], state_.y[d]);
    std::int32_t dx = state_.x[1] - state_.x[0];
    std::int32_t dy = state_.y[1] - state_.y[0];
    // The dragged half comes to the top only once the two no longer overlap. At dx -480 the right
    // edge of half 1 is at x[0] - 220, the left edge of half 0, and 280 is the full height of a
    // half.
    if (dragged_ == state_.bottom && (dx >= 0 || dx <= -480 || dy >= 280 || dy <= -280))
        state_.bottom = 1 - state_.bottom;
    if (press_ == 0)
        return;
    const std::int32_t half = dragged_;
    dragged_ = -1;
    // A drop too far to the side, or of a lone half, is silent. Past this test JoinAt can fail
    // only on dy, and then the drop sound plays.
    if (!state_.present[0] || !state_.present[1] || dx < -10 || dx > 5)
        return;
    std::int32_t snapped = 0;
    const std::int32_t join = JoinAt(dx, dy, &snapped);
    if (join == 0) {
        PlaySound("sound\\droppoem.wav");
        return;
    }
    const auto other = static_cast<std::size_t>(1 - half);
    // Only the dropped half moves to fit. If half 0 is dropped at dy -70 from half 1 at y 207,
    // snapped is -73 and y[0] becomes 207 + 73 = 280.
    state_.x[d] = state_.x[other];
    if (half == 1)
        state_.y[1] = state_.y[0] + snapped;
    else
        state_.y[0] = state_.y[1] - snapped;
    state_.join = join;
    PlaySound("sound\\plugpoem.wav");
    if (host != nullptr)
        host->MarkText(kJoinedTextEntry);
}
