// The icon bar: a panel 105 pixels high that slides up from the bottom of the screen over the view or a
// puzzle (mode 11), with 22 inventory cells and the buttons of the main menu, the object in hand, the list
// menu and the encyclopaedia.
#pragma once

#include "game2/core/mb_string.h"
#include "game2/scenes/spr_bank.h"

#include <cstdint>
#include <vector>

namespace Velkgen {
class CSurface;
}
class Game;
class Inventory;

class IconBar {
public:
    static constexpr std::int32_t kHeight = 105;
    static constexpr std::int32_t kTop = 375;
    static constexpr std::int32_t kSlideMs = 500;
    static constexpr std::int32_t kCells = 22;
    static constexpr std::int32_t kColumns = 11;
    static constexpr std::int32_t kStateSize = 11;
    enum Button : std::int32_t {
        MainMenuButton = 0,
        UseButton = 1,
        ListMenuButton = 3,
        EncyclopediaButton = 4
    };

    // "ICONBAR.SPR" from the folder; false when it is missing.
    bool Load(const MbString& folder);
    // Unloads the icons; the bar is then closed, at rest and linked to nothing, as the game's end leaves it.
    void Unload();
    void Link(Inventory* inventory, Game* game) {
        inventory_ = inventory;
        game_ = game;
    }

    // The first frame of mode 11: slides in from hidden.
    void Open();
    // Removes mode 11 and gives the mouse mode back unless it changed meanwhile.
    void Close();
    void SlideOut();
    // While a puzzle runs: with the bar closed, a right click or the key pushes mode 11 (true); else the
    // cursor follows the bar's rules.
    bool OnMouse(std::int32_t x, std::int32_t y, std::int32_t clicks, bool key);
    // One frame of mode 11; false once the bar has slid out completely.
    bool Update(std::int32_t x, std::int32_t y, std::int32_t clicks, bool key);
    void Draw(Velkgen::CSurface& surface);

    std::int32_t GetStateSize() const { return kStateSize; }
    void SaveState(std::vector<std::uint8_t>& block) const;
    // False, nothing changed, unless the block has 11 bytes; then the bar slides out.
    bool RestoreState(const std::uint8_t* block, std::size_t length);

    // The cell (slot 0-21) or button under a point relative to the bar's top-left corner; -1 when none.
    static std::int32_t CellAt(std::int32_t x, std::int32_t y);
    static std::int32_t ButtonAt(std::int32_t x, std::int32_t y);
    // Whether the use button shows as available.
    bool UseAvailable() const;

    bool IsOpen() const { return open_; }
    bool IsAnimating() const { return animating_; }
    bool IsSlidingIn() const { return slidingIn_; }
    std::int32_t GetOffset() const { return offset_; }
    std::int32_t GetHoverCell() const { return hoverCell_; }
    std::int32_t GetHoverButton() const { return hoverButton_; }
    std::int32_t GetClickedCell() const { return clickedCell_; }
    std::int32_t GetPressedButton() const { return pressedButton_; }
    bool IsListMenuEnabled() const { return listMenuEnabled_; }

private:
    bool PuzzleRunning() const;
    void ClickCell(std::int32_t cell);
    void PressButton(std::int32_t button);
    void UpdateCursor(std::int32_t x, std::int32_t y);
    void DrawLabel(Velkgen::CSurface& surface, std::int32_t top);

    Inventory* inventory_ = nullptr;
    Game* game_ = nullptr;
    bool open_ = false;
    bool slidingIn_ = false;
    bool animating_ = false;
    std::int32_t offset_ = kHeight;
    std::int32_t slideStart_ = 0;
    std::int32_t hoverCell_ = -1;
    std::int32_t clickedCell_ = -1;
    std::int32_t hoverButton_ = -1;
    std::int32_t pressedButton_ = -1;
    std::int32_t savedMouseMode_ = 1;
    bool listMenuEnabled_ = false;
    SprBank icons_;
};

// The game's icon bar.
IconBar& GameIconBar();
