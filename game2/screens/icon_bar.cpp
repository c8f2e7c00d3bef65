/*
 * Runs a panel that slides up over the view, shows the first 22 inventory slots as cells and acts
 * on clicks. Link has to supply the inventory and the game first; OnMouse pushes the bar's mode,
 * Open starts the slide, Update advances it and handles input, and Close takes the mode off. Hit
 * testing and drawing share offset_, which is 0 when the bar is fully up and 105 when it is
 * hidden. Clicks end in ClickCell or PressButton, which change the hand or call into the game.
 */
#include "game2/screens/icon_bar.h"

#include "engine/3d/surface.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/screens/inventory.h"
#include "game2/screens/screen_clock.h"
#include "game2/script/color_table.h"
#include "game2/script/script_vars.h"

namespace {

// Button zones relative to the bar, bounds inclusive, by button number.
struct ButtonZone {
    std::int32_t button, left, top, right, bottom;
};
// Both bounds count, so 21 to 44 is 24 pixels. The zones neither overlap nor reach the cells' span
// of x 67 to 571, so one click cannot hit both a cell and a button.
constexpr ButtonZone kButtonZones[] = {{IconBar::MainMenuButton, 21, 72, 44, 95},
                                       {IconBar::UseButton, 21, 24, 44, 47},
                                       {IconBar::ListMenuButton, 598, 24, 621, 47},
                                       {IconBar::EncyclopediaButton, 598, 70, 621, 93}};

// The counter variable's value: the user's int variables, then the system's; 0 when neither has it.
std::int32_t CounterValue(const char* name) {
    if (const std::int32_t i = UserIntVars().Find(name); i >= 0)
        return UserIntVars().GetValue(i);
    if (const std::int32_t i = SystemIntVars().Find(name); i >= 0)
        return SystemIntVars().GetValue(i);
    return 0;
}

} // namespace

IconBar& GameIconBar() {
    static IconBar bar;
    return bar;
}

bool IconBar::Load(const MbString& folder) {
    return icons_.Load(folder.JoinPath("ICONBAR.SPR"));
}

void IconBar::Unload() {
    icons_.Unload();
    // The bar goes with its game: a game started after it finds it closed and at rest, and no pointer
    // to the game that ended is kept.
    open_ = slidingIn_ = animating_ = false;
    offset_ = kHeight;
    slideStart_ = 0;
    hoverCell_ = clickedCell_ = hoverButton_ = pressedButton_ = -1;
    savedMouseMode_ = 1;
    listMenuEnabled_ = false;
    inventory_ = nullptr;
    game_ = nullptr;
}

std::int32_t IconBar::CellAt(std::int32_t x, std::int32_t y) {
    for (std::int32_t row = 0; row < 2; ++row)
        for (std::int32_t column = 0; column < kColumns; ++column) {
            // Cells are 35 pixels square on a pitch of 47 by 45, and the strips between them
            // belong to none. Cell 12 is column 1 of row 1 and takes x 114 to 148, y 64 to 98.
            const std::int32_t left = 67 + 47 * column, top = 19 + 45 * row;
            if (x >= left && x <= left + 34 && y >= top && y <= top + 34)
                return column + kColumns * row;
        }
    return -1;
}

std::int32_t IconBar::ButtonAt(std::int32_t x, std::int32_t y) {
    for (const ButtonZone& zone : kButtonZones)
        if (x >= zone.left && x <= zone.right && y >= zone.top && y <= zone.bottom)
            return zone.button;
    return -1;
}

bool IconBar::PuzzleRunning() const {
    return game_ != nullptr && (game_->currentPuzzle != -1 || game_->FindMode(ModePuzzle) >= 0);
}

bool IconBar::UseAvailable() const {
    if (inventory_ == nullptr || PuzzleRunning())
        return false;
    const std::int32_t hand = inventory_->GetSelected();
    return hand >= 0 && (inventory_->GetPicture(hand) != nullptr || inventory_->GetPuzzle(hand) >= 0);
}

void IconBar::Open() {
    slidingIn_ = true;
    animating_ = true;
    slideStart_ = ScreenNow();
    open_ = true;
    offset_ = kHeight;
    hoverCell_ = clickedCell_ = hoverButton_ = pressedButton_ = -1;
    if (game_ != nullptr) {
        // The old mode is saved before the bar sets its own, and the watch starts after that
        // switch, so that Close asks about later changes.
        savedMouseMode_ = game_->mouseMode;
        game_->SetMouseMode(1);
        game_->WatchMouseMode();
        // Read once, so the list menu button keeps this state for the whole showing.
        listMenuEnabled_ = game_->gameInProgress;
    }
}

void IconBar::Close() {
    open_ = false;
    if (game_ == nullptr)
        return;
    game_->RemoveMode(ModeIconBar);
    // Asked while the watch is still on. A mode set by something else during the showing must
    // stand, so the saved one is then not put back.
    const bool changed = game_->MouseModeChanged();
    game_->UnwatchMouseMode();
    if (!changed)
        game_->SetMouseMode(savedMouseMode_);
}

// Restarts the clock without touching offset_. Update derives the position from elapsed time
// alone, so the slide out starts from the fully raised position.
void IconBar::SlideOut() {
    slidingIn_ = false;
    animating_ = true;
    slideStart_ = ScreenNow();
}

bool IconBar::OnMouse(std::int32_t x, std::int32_t y, std::int32_t clicks, bool key) {
    if (!open_ && ((clicks & 4) != 0 || key)) {
        if (game_ != nullptr)
            game_->PushMode(ModeIconBar);
        return true;
    }
    // The point is made relative to the bar's moving top edge. With the bar closed, UpdateCursor
    // returns at once and the cursor stays as it was.
    UpdateCursor(x, y - offset_ - kTop);
    return false;
}

bool IconBar::Update(std::int32_t x, std::int32_t y, std::int32_t clicks, bool key) {
    if (inventory_ == nullptr || game_ == nullptr || !open_)
        return false;
    if (animating_) {
        // Subtracting unsigned keeps the interval right when the 32-bit clock wraps, and the
        // 64-bit type keeps the product below from overflowing.
        const std::int64_t elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(ScreenNow()) -
                                                               static_cast<std::uint32_t>(slideStart_));
        // After 250 ms step is 26250 / 500 = 52, so a bar sliding in stands at offset 53 and one
        // sliding out at 52.
        const std::int64_t step = elapsed * kHeight / kSlideMs;
        if (slidingIn_) {
            const std::int64_t offset = kHeight - step;
            offset_ = offset < 0 ? 0 : static_cast<std::int32_t>(offset > kHeight ? kHeight : offset);
            // Ends once step exceeds 105, which integer division first allows at 505 ms; at 500 ms
            // the offset is already 0 but clicks are still ignored.
            if (offset < 0)
                animating_ = false;
        } else {
            if (step > kHeight)
                return false;
            offset_ = static_cast<std::int32_t>(step < 0 ? 0 : step);
        }
    }
    const std::int32_t barY = y - offset_ - kTop;
    // Clicks count only at rest, including the frame in which the slide in ends. A left click in
    // the frame that starts the slide out is still handled.
    if (!animating_) {
        if ((clicks & 4) != 0 || key)
            SlideOut();
        hoverButton_ = ButtonAt(x, barY);
        if ((clicks & 1) != 0) {
            clickedCell_ = CellAt(x, barY);
            ClickCell(clickedCell_);
            pressedButton_ = hoverButton_;
            PressButton(pressedButton_);
        } else {
            clickedCell_ = -1;
        }
    }
    hoverCell_ = CellAt(x, barY);
    UpdateCursor(x, barY);
    return true;
}

// Relies on Update having checked inventory_ and game_, as PressButton does. On an occupied cell
// an empty hand takes the object, clicking the held object's own cell puts it back, and a
// different object in hand does nothing.
void IconBar::ClickCell(std::int32_t cell) {
    if (cell < 0)
        return;
    const std::int32_t hand = inventory_->GetSelected();
    if (inventory_->GetName(cell) != nullptr) {
        if (hand < 0)
            inventory_->Select(cell);
        else if (hand == cell)
            inventory_->Select(-1);
        return;
    }
    if (hand < 0)
        return;
    // The object moves to the free cell and leaves the hand.
    const MbString name(inventory_->GetName(hand));
    inventory_->SetSlot(cell, name.GetText());
    // No notify, because the object is still owned and INVENT must keep its name. With slot 3 in
    // hand and free cell 7 clicked, slot 7 holds the object and slot 3 becomes free.
    inventory_->RemoveObject(hand, false);
    inventory_->Select(-1);
}

void IconBar::PressButton(std::int32_t button) {
    switch (button) {
    case MainMenuButton:
        game_->OpenMainMenu();
        break;
    case UseButton: {
        if (PuzzleRunning())
            break;
        const std::int32_t hand = inventory_->GetSelected();
        const std::int32_t puzzle = inventory_->GetPuzzle(hand);
        // A picture takes precedence over a puzzle number. Objects count puzzles from 1 and the
        // game from 0, so puzzle 3 starts slot 2; an empty hand gives null and -1 and does
        // nothing.
        if (const char* picture = inventory_->GetPicture(hand); picture != nullptr)
            game_->OpenPictureViewer(picture);
        else if (puzzle >= 1 && puzzle <= Game::kPuzzles)
            game_->StartPuzzle(puzzle - 1); // only numbers 1-8 name a puzzle slot
        break;
    }
    case ListMenuButton:
        if (listMenuEnabled_)
            game_->OpenListMenu();
        break;
    case EncyclopediaButton:
        game_->OpenEncyclopedia(nullptr);
        break;
    default:
        break;
    }
}

void IconBar::UpdateCursor(std::int32_t x, std::int32_t y) {
    if (!open_ || game_ == nullptr || inventory_ == nullptr || y < 0)
        return;
    const std::int32_t hand = inventory_->GetSelected();
    const std::int32_t button = ButtonAt(x, y);
    // The object in hand serves as the cursor, also over the use button because that button acts
    // on it; the other buttons bring back cursor 0.
    if (hand >= 0) {
        if (button == -1 || button == UseButton)
            game_->cursor.Set(GameCursor::ObjectKind, inventory_->GetObjectId(hand));
        else
            game_->cursor.Set(GameCursor::CursorKind, 0);
        return;
    }
    const std::int32_t cell = CellAt(x, y);
    game_->cursor.Set(GameCursor::CursorKind, cell >= 0 && inventory_->GetName(cell) != nullptr ? 10 : 0);
}

void IconBar::Draw(Velkgen::CSurface& surface) {
    if (!open_ || inventory_ == nullptr)
        return;
    const std::int32_t top = kTop + offset_;
    Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
    auto draw = [&](std::int32_t sprite, std::int32_t x, std::int32_t y) {
        icons_.Draw(surface, x, y, sprite, false);
    };
    draw(0, 0, top);
    // The bool adds one pixel to both coordinates, so a hovered button shifts from x 21 to 22.
    const bool menuHover = hoverButton_ == MainMenuButton;
    draw(1, 21 + menuHover, top + 72 + menuHover);
    if (UseAvailable()) {
        const bool hover = hoverButton_ == UseButton;
        draw(2, 21 + hover, top + 24 + hover);
    } else {
        draw(3, 21, top + 24);
    }
    if (listMenuEnabled_) {
        const bool hover = hoverButton_ == ListMenuButton;
        draw(5, 598 + hover, top + 24 + hover);
    } else {
        draw(8, 598, top + 24);
    }
    const bool encyclopediaHover = hoverButton_ == EncyclopediaButton;
    draw(6, 598 + encyclopediaHover, top + 70 + encyclopediaHover);
    SprBank* objects = game_ != nullptr ? &game_->cursor.Bank(GameCursor::ObjectKind) : nullptr;
    const std::int32_t hand = inventory_->GetSelected();
    for (std::int32_t cell = 0; cell < kCells; ++cell) {
        // This is the middle of the zone CellAt tests: for cell 12, cx is 131, midway between 114
        // and 148.
        const std::int32_t cx = 84 + 47 * (cell % kColumns), cy = top + 36 + 45 * (cell / kColumns);
        draw(7, cx, cy - 1);
        const std::int32_t id = inventory_->GetObjectId(cell);
        if (objects != nullptr && cell != hand && inventory_->GetName(cell) != nullptr && id >= 0)
            objects->Draw(surface, cx, cy, id, false);
    }
    DrawLabel(surface, top);
}

void IconBar::DrawLabel(Velkgen::CSurface& surface, std::int32_t top) {
    if (offset_ != 0 || inventory_->GetSelected() >= 0 || inventory_->GetName(hoverCell_) == nullptr)
        return;
    const char* label = inventory_->GetLabel(hoverCell_);
    MbString text(label);
    if (const char* counter = inventory_->GetCounterName(hoverCell_); counter != nullptr)
        text.Format("%s (%d)", label != nullptr ? label : "", CounterValue(counter));
    if (text.IsEmpty())
        return;
    BitmapFont& font = GameFonts[2];
    const std::int32_t w = font.GetTextWidth(text.GetText()), h = font.GetLineHeight();
    const std::int32_t column = hoverCell_ % kColumns, row = hoverCell_ / kColumns;
    // Centres the text on the cell's middle and lower edge. With w 60 in column 2, x0 is 64: the
    // text starts at 148, half its width left of 178, and the rectangle starts at 145 to leave 3
    // pixels on either side.
    const std::int32_t x0 = 47 * column - w / 2, y0 = 45 * row + top - h / 2 + 53;
    GameColorTable().ApplyRect(surface, x0 + 81, y0, w + 6, h, false);
    font.DrawText(text.GetText(), x0 + 84, y0 + h, 208, 224, 240, surface, false, -1);
}

void IconBar::SaveState(std::vector<std::uint8_t>& block) const {
    // Three flag bytes, then offset_ in bytes 3 to 6 and savedMouseMode_ in 7 to 10, low byte
    // first on any machine.
    block.assign(kStateSize, 0);
    block[0] = open_ ? 1 : 0;
    block[1] = slidingIn_ ? 1 : 0;
    block[2] = animating_ ? 1 : 0;
    for (int i = 0; i < 4; ++i) {
        block[static_cast<std::size_t>(3 + i)] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(offset_) >> (8 * i));
        block[static_cast<std::size_t>(7 + i)] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(savedMouseMode_) >> (8 * i));
    }
}

bool IconBar::RestoreState(const std::uint8_t* block, std::size_t length) {
    if (block == nullptr || length != kStateSize)
        return false;
    auto dword = [&](std::size_t at) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(block[at]) |
                                         static_cast<std::uint32_t>(block[at + 1]) << 8 |
                                         static_cast<std::uint32_t>(block[at + 2]) << 16 |
                                         static_cast<std::uint32_t>(block[at + 3]) << 24);
    };
    open_ = block[0] != 0;
    slidingIn_ = block[1] != 0;
    animating_ = block[2] != 0;
    offset_ = dword(3);
    savedMouseMode_ = dword(7);
    // The block has no slideStart_, so a saved slide cannot resume. This sets both slide flags
    // anew, and the next Update of an open bar replaces the offset.
    SlideOut();
    return true;
}
