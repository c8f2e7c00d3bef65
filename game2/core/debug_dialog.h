// The developer's debug window: the current scene file and panorama, the script's variables in three
// lists, the object in hand, and the output of the script's "debug" command. A second window of the
// platform beside the game's, laid out at two pixels per dialog unit and drawn with the engine's 8 x 16
// font; a double click on a user variable opens the "Nouvelle valeur" prompt over it. The lists, the
// output and the hand box's drop list scroll: by their scroll bars' arrows and tracks, by the wheel, and
// to keep a row chosen by the keys in view.
#pragma once

#include "engine/3d/draw.h"
#include "engine/3d/surface.h"
#include "platform/display.h"

#include <cstdint>
#include <string>
#include <vector>

class DefTable;
class Game;
struct GameHooks;

class DebugDialog {
public:
    static constexpr std::int32_t kMaxLines = 50;
    static constexpr std::int32_t kOutputSize = 12800;
    // A longer line is cut, so that 50 lines with their "\r\n" always fit the output.
    static constexpr std::int32_t kLineLength = 254;
    // The window: 219 x 345 dialog units, at 1.7 pixels a unit across and 2 down, so that it fits beside
    // a 640 x 480 window on a 1024 x 768 screen.
    static constexpr std::int32_t kWidth = 372;
    static constexpr std::int32_t kHeight = 690;
    // The controls that scroll: the three lists (0-2), the output and the hand box's drop list.
    static constexpr std::int32_t kOutput = 3;
    static constexpr std::int32_t kHandList = 4;
    // The rows a list shows whole, the lines of the output, the entries of the drop list.
    static constexpr std::int32_t kListRows = 4;
    static constexpr std::int32_t kOutputRows = 9;
    static constexpr std::int32_t kDropRows = 5;
    // Lines a notch of the wheel scrolls.
    static constexpr std::int32_t kWheelLines = 3;
    // The parts of a scroll bar.
    enum class BarPart { ArrowUp, ArrowDown, TrackUp, TrackDown };

    DebugDialog() = default;
    virtual ~DebugDialog() { Destroy(); }
    DebugDialog(const DebugDialog&) = delete;
    DebugDialog& operator=(const DebugDialog&) = delete;

    // Opens the window at the top of the screen beside the game's window (see Place); false when the
    // window cannot be made.
    bool Create(Game* game);
    // Where the window goes beside the game's window: its left edge, and how far the game's window moves
    // across. At the game window's right edge; when that passes the screen's right edge, ending at its left
    // edge if the screen has room there; when neither side has room but the screen holds both, the two
    // side by side in the middle of the screen, the game's moved; else ending at the screen's right edge.
    struct Placement {
        std::int32_t left;
        std::int32_t gameShift;
    };
    static Placement Place(const platform::DisplayRect& game, std::int32_t screenWidth);
    virtual void Destroy();
    bool Exists() const { return open_; }
    // Whether the window has the focus; the game stands still meanwhile.
    bool IsActive() const;

    void SetMivelText(const char* text);
    void SetSceneName(const char* text);
    void SetObjectList(const DefTable* definitions);
    void FillHandCombo();
    void SetHand(const char* name);
    void AddOutput(const char* line);
    void ShowOutput();
    void RefreshVariables();

    // The window's input (DebugDialogProc): its events handled, then the picture shown again.
    void Pump();
    // A choice in the hand list: "HAND" becomes the entry's text (31 characters at most).
    void SelectHand(std::int32_t entry);
    // The prompt (NewValueDialogProc) for the user variable of that row; OK stores the typed number, Cancel
    // nothing.
    void OpenNewValue(std::int32_t row);
    void NewValueOk(const char* typed);
    void NewValueCancel();
    bool NewValueOpen() const { return promptRow_ >= 0; }

    // The number at the text's start, as atoi reads it, kept within the int32 range.
    static std::int32_t ParseNumber(const char* text);
    // The window's texts are in the game's Latin code page; its font is in the order of code page 437.
    // The text with each letter at its place in the font, '?' for one the font lacks.
    static std::string FontText(const std::string& text);

    // What the window shows.
    const std::string& Output() const { return output_; }
    std::int32_t OutputLines() const { return lines_; }
    const std::vector<std::string>& HandEntries() const { return hands_; }
    std::int32_t HandSelection() const { return handSelection_; }
    const std::string& HandName() const { return handName_; }
    const std::string& SceneName() const { return sceneText_; }
    const std::string& MivelText() const { return mivelText_; }
    // The rows of list 1019 (system strings), 1020 (system ints) and 1021 (user ints): name and value.
    struct Row {
        std::string name, value;
    };
    const std::vector<Row>& Rows(std::int32_t list) const { return rows_[static_cast<std::size_t>(list)]; }
    // The first row, line or entry a control shows; the row selected in a list (-1 for none); whether
    // the hand box's list is down; whether a control shows its scroll bar.
    std::int32_t FirstShown(std::int32_t control) const { return first_[control]; }
    std::int32_t ListSelection(std::int32_t list) const { return selected_[list]; }
    bool HandListDropped() const { return handDropped_; }
    bool HasScrollBar(std::int32_t control) const;
    // The picture of the window, 0x00RRGGBB packed rows.
    std::vector<std::uint32_t> Picture();

    // Where things lie in the window, in pixels, as the controls are scrolled now: a row of list (0-2)
    // and whether it is shown whole, the hand box and an entry of its drop list, a part of a control's
    // scroll bar, and the middle of a control (where the wheel turns it).
    Velkgen::ScreenPoint RowPoint(std::int32_t list, std::int32_t row) const;
    bool RowShown(std::int32_t list, std::int32_t row) const;
    static Velkgen::ScreenPoint HandBoxPoint();
    Velkgen::ScreenPoint HandEntryPoint(std::int32_t entry) const;
    Velkgen::ScreenPoint ScrollBarPoint(std::int32_t control, BarPart part) const;
    Velkgen::ScreenPoint ControlPoint(std::int32_t control) const;
    static Velkgen::ScreenPoint PromptOkPoint();
    static Velkgen::ScreenPoint PromptCancelPoint();

private:
    void Draw(Velkgen::CSurface& surface);
    void Show();
    void Press(std::int32_t x, std::int32_t y, bool doubleClick);
    // A control's scroll bar (x, y, width, height), its count of rows and how many it shows.
    struct Scroll {
        std::int32_t x, y, w, h;
        std::int32_t total, shown;
    };
    Scroll ScrollOf(std::int32_t control) const;
    // The control's first shown row moved by the count, kept within its rows.
    void ScrollBy(std::int32_t control, std::int32_t count);
    // The control scrolled as little as shows the row whole.
    void ScrollTo(std::int32_t control, std::int32_t row);
    // A click on the control's scroll bar, when it has one there; whether it was.
    bool PressScrollBar(std::int32_t control, std::int32_t x, std::int32_t y);
    void Wheel(std::int32_t x, std::int32_t y, std::int32_t notches);
    void CloseHandList();
    void Key(bool down);

    bool open_ = false;
    Game* game_ = nullptr;
    // Frames after the window opened during which the focus it took goes back to the game's window.
    static constexpr std::int32_t kFocusBackFrames = 120;
    std::int32_t focusBackFrames_ = 0;
    std::string sceneText_;
    std::string mivelText_;
    std::string scriptText_;
    const DefTable* definitions_ = nullptr;
    std::string handName_;
    std::int32_t lines_ = 0;
    std::string output_;
    std::vector<std::string> hands_;
    std::int32_t handSelection_ = -1;
    bool handDropped_ = false;
    std::vector<Row> rows_[3];
    std::int32_t first_[5] = {};
    std::int32_t selected_[3] = {-1, -1, -1};
    // The control that takes the keys (0-2 a list, kHandList the hand box), -1 for none.
    std::int32_t focus_ = -1;
    std::int32_t promptRow_ = -1;
    std::string promptText_;
    Velkgen::CSystemMemorySurface picture_;
};

DebugDialog& TheDebugDialog();
// The debug hooks of the game and the script on the one dialog; the command word "debug" sets the flag.
void DebugDialog_FillHooks(GameHooks& hooks);
