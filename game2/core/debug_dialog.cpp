/*
 * Runs a debug window beside the game: three tables of script variables, a box that picks the
 * object in hand, a log of output lines and a small prompt that changes a user integer. The game
 * and script hooks reach one shared dialog; its setters store their state and call Show, which
 * repaints the whole picture and hands it to the platform window. Pump, called by the game, drains
 * the window's events into Press, Key, Wheel and the prompt. Drawing and hit tests share the same
 * boxes and ScrollOf, so a change of layout moves both together. Create must succeed before
 * anything is shown, but texts, output lines and the hand's name given earlier are kept for it.
 */
#include "game2/core/debug_dialog.h"

#include "engine/3d/font.h"
#include "engine/framework/direct_draw_window.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"
#include "platform/tool_window.h"
#include "platform/window.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

using Velkgen::ClipRect;
using Velkgen::ScreenPoint;

// The top byte of these colours does not reach the window, since Picture masks it off.
constexpr std::uint32_t kFace = 0xFFD4D0C8;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kShadow = 0xFF808080;
constexpr std::uint32_t kSelected = 0xFF000080;
constexpr std::uint32_t kTrack = 0xFFECE9E4;
// Painting multiplies by this height and Press divides by it, so a clicked row is the row drawn
// there.
constexpr std::int32_t kRowHeight = 16;

// Dialog units to pixels, across and down.
constexpr std::int32_t DuX(std::int32_t units) {
    // Integer division drops the fraction: 95 units give 1615 / 10 = 161 pixels.
    return units * 17 / 10;
}
constexpr std::int32_t Du(std::int32_t units) {
    return units * 2;
}

// A rectangle by corner and size whose right and bottom edges are outside it: x 17 with w 340
// holds 17 to 356. Neighbouring boxes that share an edge therefore never both hold a point.
struct Box {
    std::int32_t x, y, w, h;
    bool Holds(std::int32_t px, std::int32_t py) const {
        return px >= x && px < x + w && py >= y && py < y + h;
    }
};

// The three lists, 1019, 1020, 1021.
constexpr Box kLists[3] = {{DuX(10), Du(50), DuX(200), Du(43)},
                           {DuX(10), Du(110), DuX(200), Du(43)},
                           {DuX(10), Du(170), DuX(200), Du(43)}};
constexpr Box kHandBox{DuX(10), Du(231), DuX(95), Du(10)};
constexpr Box kOutputBox{DuX(10), Du(261), DuX(200), Du(77)};
// Template 106 over the window's middle.
constexpr Box kPrompt{(DebugDialog::kWidth - DuX(119)) / 2, 200, DuX(119), Du(82)};
// The prompt's parts are offsets from kPrompt, so moving that one box moves its fields and
// buttons, both as drawn and as clicked.
constexpr Box kPromptName{kPrompt.x + DuX(7), kPrompt.y + Du(7), DuX(105), Du(13)};
constexpr Box kPromptValue{kPrompt.x + DuX(7), kPrompt.y + Du(32), DuX(105), Du(17)};
constexpr Box kPromptOk{kPrompt.x + DuX(7), kPrompt.y + Du(61), DuX(50), Du(14)};
constexpr Box kPromptCancel{kPrompt.x + DuX(62), kPrompt.y + Du(61), DuX(50), Du(14)};
constexpr std::int32_t kScrollBarWidth = 16;
// The arrows are square; a thumb is never shorter than this.
constexpr std::int32_t kThumbLeast = 8;

// The rows of a list under its header, inside its border.
constexpr Box RowsArea(std::int32_t list) {
    // For list 0, the box at (17, 100) sized 340 by 86 gives rows at (18, 117) sized 322 by 68.
    // The scroll bar's column is left out even while no bar is drawn, so the columns do not shift
    // when one appears.
    const Box& b = kLists[list];
    return {b.x + 1, b.y + 1 + kRowHeight, b.w - 2 - kScrollBarWidth, b.h - 2 - kRowHeight};
}

constexpr std::int32_t kOutputTextY = kOutputBox.y + 2;

void Fill(Velkgen::CSurface& s, const Box& b, std::uint32_t colour) {
    // ClipRect is given the last pixel inside, hence the - 1: a box 1 wide covers just column b.x.
    Velkgen::FillRect(s, ClipRect(b.x, b.y, b.x + b.w - 1, b.y + b.h - 1), colour);
}

void Frame(Velkgen::CSurface& s, const Box& b, std::uint32_t inside) {
    // The border is what remains of the grey box after the inside is painted one pixel smaller on
    // each side.
    Fill(s, b, kShadow);
    Fill(s, {b.x + 1, b.y + 1, b.w - 2, b.h - 2}, inside);
}

// A raised button: light top and left edges, dark bottom and right.
void Raised(Velkgen::CSurface& s, const Box& b) {
    // Each fill covers part of the one before, so the order makes the edges: grey survives at the
    // bottom and right, white at the top and left.
    Fill(s, b, kShadow);
    Fill(s, {b.x, b.y, b.w - 1, b.h - 1}, kWhite);
    Fill(s, {b.x + 1, b.y + 1, b.w - 2, b.h - 2}, kFace);
}

// The arrow of a scroll bar's button: a triangle pointing up or down.
void Arrow(Velkgen::CSurface& s, const Box& b, bool down, std::uint32_t colour) {
    // Four lines of 1, 3, 5 and 7 pixels, each starting one pixel further left. Going down, the
    // row offset is reversed (3 - i), which puts the single pixel at the bottom.
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::int32_t y = b.y + (b.h - 4) / 2 + (down ? 3 - i : i);
        Fill(s, {b.x + b.w / 2 - 1 - i, y, 1 + 2 * i, 1}, colour);
    }
}

// Text is converted to the font's character set here, at drawing time, so stored strings keep
// their own bytes and still compare equal to names from the tables. The box cuts off what does not
// fit.
void Text(Velkgen::CSurface& s, const Box& clip, std::int32_t x, std::int32_t y, const std::string& text,
          std::uint32_t colour) {
    Velkgen::DrawText(s, {x, y}, DebugDialog::FontText(text),
                      ClipRect(clip.x, clip.y, clip.x + clip.w - 1, clip.y + clip.h - 1), colour);
}

// Takes its position in dialog units, unlike Text, which takes pixels.
void Label(Velkgen::CSurface& s, std::int32_t xu, std::int32_t yu, const char* text) {
    // The '&' of a label marks its key and is not shown.
    std::string shown;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p != '&')
            shown += *p;
    Text(s, {DuX(xu), Du(yu), DebugDialog::kWidth - DuX(xu), kRowHeight}, DuX(xu), Du(yu), shown, kBlack);
}

std::string Latin1(const char* text) {
    // Copies the bytes unchanged and turns null into an empty string, so the setters accept null.
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace

DebugDialog& TheDebugDialog() {
    // Never destroyed: the program can end from inside the window system (a lost display connection
    // exits from its error handler), where closing a window at exit would call back into it and hang.
    // The shutdown closes the window through the hooks.
    static DebugDialog& dialog = *new DebugDialog;
    return dialog;
}

// Maps byte for byte, so the length stays the same. Bytes below 0x80 pass unchanged, and those
// with no place in the font become '?'.
std::string DebugDialog::FontText(const std::string& text) {
    // Code page 437's place of each Latin letter from 0xA0 on; 0 where it has none.
    static constexpr std::uint8_t kFromA0[96] = {
        0xFF, 0xAD, 0x9B, 0x9C, 0,    0x9D, 0,    0,    0,    0,    0xA6, 0xAE, 0xAA, 0,    0,    0,
        0xF8, 0xF1, 0xFD, 0,    0,    0xE6, 0,    0xFA, 0,    0,    0xA7, 0xAF, 0xAC, 0xAB, 0,    0xA8,
        0,    0,    0,    0,    0x8E, 0x8F, 0x92, 0x80, 0,    0x90, 0,    0,    0,    0,    0,    0,
        0,    0xA5, 0,    0,    0,    0,    0x99, 0,    0,    0,    0,    0,    0x9A, 0,    0,    0xE1,
        0x85, 0xA0, 0x83, 0,    0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
        0,    0xA4, 0x95, 0xA2, 0x93, 0,    0x94, 0xF6, 0,    0x97, 0xA3, 0x96, 0x81, 0,    0,    0x98};
    std::string shown(text);
    for (char& c : shown) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80)
            continue;
        // The table starts at 0xA0, so 0xE8 reads index 0x48. Bytes 0x80 to 0x9F lie before it and
        // must not index it; they take 0 and end as '?'.
        const std::uint8_t glyph = byte >= 0xA0 ? kFromA0[byte - 0xA0] : 0;
        c = glyph != 0 ? static_cast<char>(glyph) : '?';
    }
    return shown;
}

// ---- scrolling

DebugDialog::Scroll DebugDialog::ScrollOf(std::int32_t control) const {
    if (control < kOutput) {
        const Box& b = kLists[control];
        return {b.x + b.w - 1 - kScrollBarWidth,
                b.y + 1,
                kScrollBarWidth,
                b.h - 2,
                static_cast<std::int32_t>(rows_[control].size()),
                kListRows};
    }
    if (control == kOutput)
        return {kOutputBox.x + kOutputBox.w - 1 - kScrollBarWidth,
                kOutputBox.y + 1,
                kScrollBarWidth,
                kOutputBox.h - 2,
                lines_,
                kOutputRows};
    // The drop list is as tall as its entries up to kDropRows, and starts one pixel below the hand
    // box to leave room for its frame. Press uses this y and height for the entries too, not just
    // for the bar.
    const auto total = static_cast<std::int32_t>(hands_.size());
    return {kHandBox.x + kHandBox.w - 1 - kScrollBarWidth,
            kHandBox.y + kHandBox.h + 1,
            kScrollBarWidth,
            kRowHeight * std::min(total, kDropRows),
            total,
            kDropRows};
}

bool DebugDialog::HasScrollBar(std::int32_t control) const {
    // The output's bar is always there; a list's and the drop list's only while they have rows hidden.
    if (control == kOutput)
        return true;
    if (control == kHandList && !handDropped_)
        return false;
    const Scroll bar = ScrollOf(control);
    return bar.total > bar.shown;
}

void DebugDialog::ScrollBy(std::int32_t control, std::int32_t count) {
    const Scroll bar = ScrollOf(control);
    // The clamp keeps first_ between 0 and the last position that fills the view, so callers may
    // pass any step, such as a whole page near an end. With fewer rows than fit, the upper limit
    // is 0.
    first_[control] = std::clamp(first_[control] + count, 0, std::max(0, bar.total - bar.shown));
}

// Scrolls by the least that brings the row into view, and not at all if it is there already. With
// first 2 and 4 rows shown, row 7 moves the view by 7 - 5 = 2, to rows 4 to 7.
void DebugDialog::ScrollTo(std::int32_t control, std::int32_t row) {
    const Scroll bar = ScrollOf(control);
    if (row < first_[control])
        ScrollBy(control, row - first_[control]);
    else if (row >= first_[control] + bar.shown)
        ScrollBy(control, row - (first_[control] + bar.shown - 1));
}

namespace {

// The parts of a scroll bar: its two arrows, and the thumb inside the track between them (empty when
// nothing is hidden).
struct BarBoxes {
    Box up, down, track, thumb;
};

BarBoxes BarBoxesOf(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t total,
                    std::int32_t shown, std::int32_t first) {
    // The thumb starts with height 0, which DrawScrollBar and PressScrollBar read as no thumb.
    BarBoxes boxes{{x, y, w, w}, {x, y + h - w, w, w}, {x, y + w, w, h - 2 * w}, {x, y + w, w, 0}};
    // total > shown also keeps both divisions below from dividing by zero.
    if (total > shown && boxes.track.h > 0) {
        // A list's bar is 84 high, leaving a track of 84 - 32 = 52. With 10 rows and 4 shown the
        // thumb is 52 * 4 / 10 = 20 high and has 32 pixels of room; first 3 puts it 32 * 3 / 6 =
        // 16 below the track's top, and first 6, the last position, makes it end with the track.
        // With 100 rows the share would be 2 pixels, so kThumbLeast applies.
        const std::int32_t length = std::max(kThumbLeast, boxes.track.h * shown / total);
        const std::int32_t room = boxes.track.h - length;
        boxes.thumb = {x, boxes.track.y + room * first / (total - shown), w, length};
    }
    return boxes;
}

// A scroll bar: its arrows, grey when nothing is hidden, and its thumb over the track.
void DrawScrollBar(Velkgen::CSurface& s, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                   std::int32_t total, std::int32_t shown, std::int32_t first) {
    const BarBoxes parts = BarBoxesOf(x, y, w, h, total, shown, first);
    Fill(s, {x, y, w, h}, kTrack);
    const std::uint32_t arrow = total > shown ? kBlack : kShadow;
    Raised(s, parts.up);
    Arrow(s, parts.up, false, arrow);
    Raised(s, parts.down);
    Arrow(s, parts.down, true, arrow);
    if (parts.thumb.h > 0)
        Raised(s, parts.thumb);
}

} // namespace

// Returns true for any press on a bar that is present, even one that scrolls nothing, so that
// Press does not go on to treat it as a click on a row. The arrows move one row and the track
// beside the thumb one page; a press on the thumb itself moves nothing.
bool DebugDialog::PressScrollBar(std::int32_t control, std::int32_t x, std::int32_t y) {
    if (!HasScrollBar(control))
        return false;
    const Scroll bar = ScrollOf(control);
    if (!Box{bar.x, bar.y, bar.w, bar.h}.Holds(x, y))
        return false;
    const BarBoxes parts = BarBoxesOf(bar.x, bar.y, bar.w, bar.h, bar.total, bar.shown, first_[control]);
    if (parts.up.Holds(x, y))
        ScrollBy(control, -1);
    else if (parts.down.Holds(x, y))
        ScrollBy(control, 1);
    else if (parts.thumb.h > 0 && y < parts.thumb.y)
        ScrollBy(control, -bar.shown);
    else if (parts.thumb.h > 0 && y >= parts.thumb.y + parts.thumb.h)
        ScrollBy(control, bar.shown);
    Show();
    return true;
}

void DebugDialog::CloseHandList() {
    // The choice stands as it is: Key has already applied each entry it passed.
    handDropped_ = false;
    Show();
}

void DebugDialog::Wheel(std::int32_t x, std::int32_t y, std::int32_t notches) {
    // The dropped list takes the wheel wherever the pointer is; otherwise the control under it.
    std::int32_t control = handDropped_ ? kHandList : -1;
    for (std::int32_t list = 0; list < 3 && control < 0; ++list)
        if (kLists[list].Holds(x, y))
            control = list;
    if (control < 0 && kOutputBox.Holds(x, y))
        control = kOutput;
    if (control < 0)
        return;
    // Positive notches move the view towards the first row, hence the minus sign.
    ScrollBy(control, -notches * kWheelLines);
    Show();
}

void DebugDialog::Key(bool down) {
    const std::int32_t step = down ? 1 : -1;
    // Moving through the hand's entries writes the HAND variable at once through SelectHand. At
    // either end the key does nothing; the choice does not wrap round.
    if (focus_ == kHandList) {
        // The box changes its choice as the keys move through its entries, dropped or not.
        const std::int32_t entry = handSelection_ + step;
        if (entry >= 0 && entry < static_cast<std::int32_t>(hands_.size())) {
            SelectHand(entry);
            ScrollTo(kHandList, entry);
            Show();
        }
        return;
    }
    // focus_ is -1 after a press on the output box or a reset, and then the keys do nothing.
    if (focus_ < 0 || focus_ >= kOutput || rows_[focus_].empty())
        return;
    const auto count = static_cast<std::int32_t>(rows_[focus_].size());
    // With no row selected, either key selects row 0; after that the selection moves by one and
    // stops at the ends.
    selected_[focus_] = selected_[focus_] < 0 ? 0 : std::clamp(selected_[focus_] + step, 0, count - 1);
    ScrollTo(focus_, selected_[focus_]);
    Show();
}

// Reads leading white space, one optional sign and then digits up to the first other character: "
// -12x" gives -12. Text without digits, an empty string included, gives 0. The pointer must not be
// null.
std::int32_t DebugDialog::ParseNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // The limit is one past INT32_MAX so that "-2147483648" comes out exact, while the same
        // digits without the sign are brought down to INT32_MAX below. Limiting at each digit also
        // keeps the 64-bit value from overflowing on long input.
        value = value * 10 + (*p - '0');
        // Past the int32 range the number stays at its limit.
        if (value > static_cast<std::int64_t>(INT32_MAX) + 1)
            value = static_cast<std::int64_t>(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// Returns the debug window's left edge and how far the game's window must move sideways for both
// to fit, 0 when it stays where it is.
DebugDialog::Placement DebugDialog::Place(const platform::DisplayRect& game, std::int32_t screenWidth) {
    if (game.right + kWidth <= screenWidth)
        return {game.right, 0};
    // No room on the right: on the left when there is room there, so as not to hide the game.
    if (game.left - kWidth >= 0)
        return {game.left - kWidth, 0};
    const std::int32_t width = game.right - game.left;
    // Neither side has room but the screen is wide enough for both, so the pair is centred. Were
    // kWidth 380, a game from 200 to 1000 on a screen of 1280 would give left = (1280 - 800 - 380)
    // / 2 = 50, the debug window at 850 and a shift of -150.
    if (width > 0 && width + kWidth <= screenWidth) {
        const std::int32_t left = (screenWidth - width - kWidth) / 2;
        return {left + width, left - game.left};
    }
    // The two cannot stand side by side, so the debug window goes to the screen's right edge and
    // may overlap the game.
    return {screenWidth - kWidth, 0};
}

bool DebugDialog::Create(Game* game) {
    // Starts from the closed state, so a second Create replaces the window and resets scrolling,
    // selections and the prompt.
    Destroy();
    game_ = game;
    platform::DisplayRect beside{};
    const bool hasWindow = game != nullptr && game->display != nullptr;
    if (hasWindow)
        beside = platform::WindowRectOnScreen(game->display->window);
    const Placement place = Place(beside, platform::ToolWindowScreenWidth());
    if (hasWindow && place.gameShift != 0) {
        // The shift is a distance, so the one found from the window's outer rectangle is added to
        // the client area's left edge here.
        const platform::DisplayRect client = platform::ClientRectOnScreen(game->display->window);
        platform::MoveMainWindow(game->display->window, client.left + place.gameShift, client.top);
    }
    // On failure open_ is still false from Destroy, so later setters store their state without
    // painting.
    if (!platform::CreateToolWindow("Debug", place.left, 0, kWidth, kHeight))
        return false;
    // The game runs as soon as it starts: the focus the new window takes as it opens (at once, or once its
    // events arrive) goes back to the game's window.
    focusBackFrames_ = hasWindow ? kFocusBackFrames : 0;
    if (hasWindow)
        platform::FocusMainWindow(game->display->window);
    // Must be set before the filling below, because FillHandCombo, SetHand and RefreshVariables
    // leave early or do less while the dialog is closed.
    open_ = true;
    // Picture reads the surface's rows as 32-bit pixels, so the format must stay 32 bits wide.
    picture_.Create(kWidth, kHeight, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatX8R8G8B8), 0, 1);
    // The rows are those of the tables now; variables added later are not shown.
    const auto rowsOf = [](std::int32_t count) { return std::vector<Row>(static_cast<std::size_t>(count)); };
    // The rows are sized before RefreshVariables, which fills as many as there are and adds none.
    rows_[0] = rowsOf(SystemStrVars().GetCount());
    rows_[1] = rowsOf(SystemIntVars().GetCount());
    rows_[2] = rowsOf(UserIntVars().GetCount());
    FillHandCombo();
    // FillHandCombo puts the choice back to the blank entry, so the name last given to SetHand,
    // perhaps while the window was closed, is looked up again after it.
    SetHand(handName_.c_str());
    ShowOutput();
    RefreshVariables();
    Show();
    return true;
}

// Can be called when already closed. The output, the two texts, the hand's name and the
// definitions stay, so the next Create shows them again.
void DebugDialog::Destroy() {
    if (open_)
        platform::DestroyToolWindow();
    open_ = false;
    focusBackFrames_ = 0;
    promptRow_ = -1;
    handDropped_ = false;
    std::fill(std::begin(first_), std::end(first_), 0);
    std::fill(std::begin(selected_), std::end(selected_), -1);
    focus_ = -1;
    picture_.Release();
}

bool DebugDialog::IsActive() const {
    return open_ && platform::ToolWindowHasFocus();
}

void DebugDialog::SetMivelText(const char* text) {
    mivelText_ = Latin1(text).substr(0, 255);
    Show();
}

void DebugDialog::SetSceneName(const char* text) {
    sceneText_ = Latin1(text).substr(0, 255);
    Show();
}

// Keeps the pointer and not a copy, so the table must live as long as the dialog may refill its
// list from it.
void DebugDialog::SetObjectList(const DefTable* definitions) {
    definitions_ = definitions;
    if (open_)
        FillHandCombo();
}

void DebugDialog::FillHandCombo() {
    if (!open_ || definitions_ == nullptr)
        return;
    hands_.clear();
    // The list is a blank entry for an empty hand, the inventory, a second blank as separator if
    // there was any inventory, then the defined objects. With A and B carried and A, B and C
    // defined it reads "", A, B, "", A, B, C, so a carried object appears twice.
    hands_.emplace_back();
    ListVarTable& lists = ListVars();
    const std::int32_t invent = lists.Find("INVENT");
    if (invent >= 0) {
        const ListValue& items = lists.GetList(invent);
        for (std::int32_t i = 0; i < items.GetCount(); ++i)
            hands_.emplace_back(items.GetItem(i));
        if (items.GetCount() > 0)
            hands_.emplace_back();
    }
    for (std::int32_t i = 0; i < definitions_->GetCount(DefTable::Objects); ++i)
        hands_.emplace_back(Latin1(definitions_->GetName(DefTable::Objects, i)));
    // Only the box's choice goes back to the blank entry; the HAND variable is not touched.
    handSelection_ = hands_.empty() ? -1 : 0;
    first_[kHandList] = 0;
    Show();
}

// Shows a hand the game has set, without writing the HAND variable; SelectHand is the direction
// that writes it.
void DebugDialog::SetHand(const char* name) {
    handName_ = Latin1(name);
    if (!open_)
        return;
    // An empty or unknown name leaves the blank first entry chosen. The search stops at the first
    // match, so a carried object is found in the inventory part before its definition.
    handSelection_ = 0;
    for (std::size_t i = 0; i < hands_.size() && !handName_.empty(); ++i)
        if (hands_[i] == handName_) {
            handSelection_ = static_cast<std::int32_t>(i);
            break;
        }
    Show();
}

// Works while the window is closed too, so earlier lines are there when it opens. One call counts
// as one line in lines_, so the text should hold no line break of its own.
void DebugDialog::AddOutput(const char* line) {
    // At the limit the oldest line is cut together with its "\r\n", and lines_ stays the same
    // because one line leaves as one comes in.
    if (lines_ >= kMaxLines) {
        const std::size_t end = output_.find('\r');
        std::size_t cut = end == std::string::npos ? output_.size() : end + 1;
        if (cut < output_.size() && output_[cut] == '\n')
            ++cut;
        output_.erase(0, cut);
    } else {
        ++lines_;
    }
    output_ += Latin1(line).substr(0, kLineLength);
    output_ += "\r\n";
    if (open_)
        ShowOutput();
}

void DebugDialog::ShowOutput() {
    // The caret at the end, the last lines in view.
    first_[kOutput] = std::max(0, lines_ - kOutputRows);
    Show();
}

void DebugDialog::RefreshVariables() {
    if (!open_)
        return;
    // Row i stands for variable i of its table, and the row count is the one taken in Create, so
    // the tables must not shrink while the window is open. Scrolling and selection are left alone.
    for (std::size_t i = 0; i < rows_[0].size(); ++i)
        rows_[0][i] = {SystemStrVars().GetName(static_cast<std::int32_t>(i)),
                       SystemStrVars().GetValue(static_cast<std::int32_t>(i))};
    const auto ints = [](std::vector<Row>& rows, const IntVarTable& table) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = {table.GetName(static_cast<std::int32_t>(i)),
                       std::to_string(table.GetValue(static_cast<std::int32_t>(i)))};
    };
    ints(rows_[1], SystemIntVars());
    ints(rows_[2], UserIntVars());
    Show();
}

void DebugDialog::SelectHand(std::int32_t entry) {
    if (entry < 0 || entry >= static_cast<std::int32_t>(hands_.size()))
        return;
    handSelection_ = entry;
    // The variable gets at most 31 characters of the name, while the box goes on showing the entry
    // in full.
    const std::string text = hands_[static_cast<std::size_t>(entry)].substr(0, 31);
    StrVarTable& strings = SystemStrVars();
    strings.SetValue(strings.Find("HAND"), text.c_str());
    // Reads the string values back so that the HAND row in the first list shows the new object at
    // once.
    for (std::size_t i = 0; i < rows_[0].size(); ++i)
        rows_[0][i].value = strings.GetValue(static_cast<std::int32_t>(i));
    Show();
}

// A promptRow_ of 0 or more is what makes the prompt modal: Press then serves its two buttons
// only, and Pump drops the wheel and the arrow keys. The row is used directly as the index of the
// user integer.
void DebugDialog::OpenNewValue(std::int32_t row) {
    promptRow_ = row;
    promptText_ = std::to_string(UserIntVars().GetValue(row));
    Show();
}

void DebugDialog::NewValueOk(const char* typed) {
    if (promptRow_ < 0)
        return;
    const std::string text = Latin1(typed).substr(0, 49);
    // The row is checked against the table as it is now, and a value for a row no longer there is
    // dropped. An empty field stores 0.
    if (promptRow_ < UserIntVars().GetCount())
        UserIntVars().SetValue(promptRow_, ParseNumber(text.c_str()));
    // Cleared before RefreshVariables, whose repaint would otherwise still draw the prompt.
    promptRow_ = -1;
    RefreshVariables();
}

void DebugDialog::NewValueCancel() {
    promptRow_ = -1;
    RefreshVariables();
}

ScreenPoint DebugDialog::RowPoint(std::int32_t list, std::int32_t row) const {
    const Box area = RowsArea(list);
    // The middle of the row's height, counted as Press counts it: in list 0 unscrolled, row 2
    // gives y = 117 + 1 + 32 + 8 = 158, and Press gets (158 - 117 - 1) / 16 = 2. A row scrolled
    // out of view gives a point outside the area, so RowShown should be asked first.
    return {area.x + 8, area.y + 1 + kRowHeight * (row - first_[list]) + kRowHeight / 2};
}

bool DebugDialog::RowShown(std::int32_t list, std::int32_t row) const {
    return row >= first_[list] && row < first_[list] + kListRows &&
           row < static_cast<std::int32_t>(rows_[list].size());
}

ScreenPoint DebugDialog::HandBoxPoint() {
    return {kHandBox.x + 8, kHandBox.y + 8};
}

ScreenPoint DebugDialog::HandEntryPoint(std::int32_t entry) const {
    return {kHandBox.x + 8,
            kHandBox.y + kHandBox.h + 1 + kRowHeight * (entry - first_[kHandList]) + kRowHeight / 2};
}

ScreenPoint DebugDialog::ScrollBarPoint(std::int32_t control, BarPart part) const {
    const Scroll bar = ScrollOf(control);
    const BarBoxes parts = BarBoxesOf(bar.x, bar.y, bar.w, bar.h, bar.total, bar.shown, first_[control]);
    const std::int32_t x = bar.x + bar.w / 2;
    switch (part) {
    case BarPart::ArrowUp:
        return {x, parts.up.y + parts.up.h / 2};
    case BarPart::ArrowDown:
        return {x, parts.down.y + parts.down.h / 2};
    case BarPart::TrackUp:
        // Halfway between the track's top and the thumb's. With the thumb at the top there is no
        // track above it, and the point falls on the thumb, where a press moves nothing; TrackDown
        // behaves alike at the bottom.
        return {x, (parts.track.y + parts.thumb.y) / 2};
    case BarPart::TrackDown:
        return {x, (parts.thumb.y + parts.thumb.h + parts.track.y + parts.track.h) / 2};
    }
    return {x, bar.y};
}

ScreenPoint DebugDialog::ControlPoint(std::int32_t control) const {
    if (control < kOutput)
        return {kLists[control].x + kLists[control].w / 2, kLists[control].y + kLists[control].h / 2};
    if (control == kOutput)
        return {kOutputBox.x + kOutputBox.w / 2, kOutputBox.y + kOutputBox.h / 2};
    const Scroll bar = ScrollOf(kHandList);
    return {kHandBox.x + kHandBox.w / 2, bar.y + bar.h / 2};
}

ScreenPoint DebugDialog::PromptOkPoint() {
    return {kPromptOk.x + 8, kPromptOk.y + 8};
}

ScreenPoint DebugDialog::PromptCancelPoint() {
    return {kPromptCancel.x + 8, kPromptCancel.y + 8};
}

void DebugDialog::Press(std::int32_t x, std::int32_t y, bool doubleClick) {
    // The tests run from the topmost layer down: prompt, dropped list, then the controls. While
    // the prompt is up, a click outside its buttons is swallowed.
    if (promptRow_ >= 0) {
        if (kPromptOk.Holds(x, y))
            NewValueOk(promptText_.c_str());
        else if (kPromptCancel.Holds(x, y))
            NewValueCancel();
        return;
    }
    // Must come before the output box: the dropped list starts at y 483 and the output box at 522,
    // so from the third entry on the two overlap. The click that closes the list is used up and
    // does not reach the control beneath.
    if (handDropped_) {
        // The drop list's bar scrolls it and leaves it down; an entry is taken; any other click closes it.
        if (PressScrollBar(kHandList, x, y))
            return;
        handDropped_ = false;
        const Scroll bar = ScrollOf(kHandList);
        // A y of 523 in an unscrolled list gives (523 - 483) / 16 = 2, the third entry. SelectHand
        // checks the range once more.
        if (Box{kHandBox.x, bar.y, kHandBox.w, bar.h}.Holds(x, y))
            SelectHand(first_[kHandList] + (y - bar.y) / kRowHeight);
        Show();
        return;
    }
    if (kHandBox.Holds(x, y)) {
        focus_ = kHandList;
        handDropped_ = true;
        // Opens scrolled just far enough to show the current choice; with none (-1) it opens at
        // the top.
        first_[kHandList] = 0;
        ScrollTo(kHandList, std::max(handSelection_, 0));
        Show();
        return;
    }
    if (kOutputBox.Holds(x, y)) {
        // The output takes no keys, so the arrow keys do nothing until a list or the hand box is
        // clicked.
        focus_ = -1;
        PressScrollBar(kOutput, x, y);
        return;
    }
    for (std::int32_t list = 0; list < 3; ++list) {
        if (!kLists[list].Holds(x, y))
            continue;
        focus_ = list;
        if (PressScrollBar(list, x, y))
            return;
        const Box area = RowsArea(list);
        // The pixel line right under the header belongs to no row. Without the second test, -1 /
        // 16 would round to 0 and select the first row.
        if (!area.Holds(x, y) || y < area.y + 1)
            return;
        const std::int32_t row = first_[list] + (y - area.y - 1) / kRowHeight;
        if (row >= static_cast<std::int32_t>(rows_[list].size()))
            return;
        // The row clicked is selected and brought whole into view.
        selected_[list] = row;
        ScrollTo(list, row);
        Show();
        // Only the third list, the user integers, can be edited.
        if (doubleClick && list == 2)
            OpenNewValue(row);
        return;
    }
}

void DebugDialog::Pump() {
    if (!open_)
        return;
    // For a few calls after Create the window system may still give the new window the focus. The
    // first time that is seen it goes back to the game and the watch ends, so a later click by the
    // user keeps the focus here.
    if (focusBackFrames_ > 0) {
        --focusBackFrames_;
        if (platform::ToolWindowHasFocus() && game_ != nullptr && game_->display != nullptr) {
            platform::FocusMainWindow(game_->display->window);
            focusBackFrames_ = 0;
        }
    }
    platform::ToolWindowEvent event;
    while (platform::NextToolWindowEvent(event)) {
        using Kind = platform::ToolWindowEvent::Kind;
        switch (event.kind) {
        case Kind::Press:
        case Kind::DoubleClick:
            Press(event.x, event.y, event.kind == Kind::DoubleClick);
            break;
        case Kind::Text:
            // The value's field takes digits only.
            if (promptRow_ >= 0)
                for (char c : event.text)
                    if (c >= '0' && c <= '9' && promptText_.size() < 49)
                        promptText_ += c;
            Show();
            break;
        case Kind::Backspace:
            if (promptRow_ >= 0 && !promptText_.empty())
                promptText_.pop_back();
            Show();
            break;
        case Kind::Enter:
            if (promptRow_ >= 0)
                NewValueOk(promptText_.c_str());
            else if (handDropped_)
                CloseHandList();
            break;
        case Kind::Escape:
            if (promptRow_ >= 0)
                NewValueCancel();
            else if (handDropped_)
                CloseHandList();
            break;
        case Kind::Close:
            // The window's close (its button, the manager's) ends the debug window; the game plays on.
            if (promptRow_ >= 0)
                NewValueCancel();
            Destroy();
            // Leaves the loop, because the window whose events it was reading is gone.
            return;
        case Kind::Wheel:
            if (promptRow_ < 0)
                Wheel(event.x, event.y, event.notches);
            break;
        case Kind::Up:
        case Kind::Down:
            if (promptRow_ < 0)
                Key(event.kind == Kind::Down);
            break;
        }
    }
}

// Repaints before copying, so the result shows the current state. It is empty while no surface
// exists, as before Create or after Destroy.
std::vector<std::uint32_t> DebugDialog::Picture() {
    std::vector<std::uint32_t> pixels;
    if (picture_.pixels == nullptr)
        return pixels;
    Draw(picture_);
    pixels.reserve(static_cast<std::size_t>(kWidth) * kHeight);
    for (std::int32_t y = 0; y < kHeight; ++y) {
        // Each row's address is asked for separately, so the copy does not depend on how far apart
        // the surface's rows lie in memory.
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture_.Row(static_cast<std::uint32_t>(y)));
        for (std::int32_t x = 0; x < kWidth; ++x)
            pixels.push_back(row[x] & 0xFFFFFFu);
    }
    return pixels;
}

// Called after each change of state. It repaints everything and does nothing while closed, which
// is why the setters need no check of their own before calling it.
void DebugDialog::Show() {
    if (open_)
        platform::PresentToolWindow(Picture(), kWidth, kHeight);
}

void DebugDialog::Draw(Velkgen::CSurface& s) {
    // Held until the end of the function, so the surface is unlocked again before Picture reads
    // the pixels.
    Velkgen::SurfaceLock lock(s, Velkgen::kSurfaceLockWrite);
    Fill(s, {0, 0, kWidth, kHeight}, kFace);
    Label(s, 10, 5, "Wam:");
    Text(s, {DuX(62), Du(5), DuX(100) + 80, kRowHeight}, DuX(62), Du(5), sceneText_, kBlack);
    Label(s, 10, 15, "Script:");
    Text(s, {DuX(62), Du(15), DuX(100) + 80, kRowHeight}, DuX(62), Du(15), scriptText_, kBlack);
    Label(s, 10, 25, "Mivel3D:");
    Text(s, {DuX(62), Du(25), DuX(100) + 80, kRowHeight}, DuX(62), Du(25), mivelText_, kBlack);
    // The hexadecimal escape ends at the m, which is not a hexadecimal digit; a letter from a to f
    // there would become part of it.
    const char* titles[3] = {"Variables syst\xe8me (&string)", "Variables syst\xe8me (&int)",
                             "Variables &utilisateur (int)"};
    const std::int32_t titleY[3] = {40, 100, 160};
    for (std::int32_t list = 0; list < 3; ++list) {
        Label(s, 10, titleY[list], titles[list]);
        const Box& b = kLists[list];
        Frame(s, b, kWhite);
        // "Nom" two thirds of the width less a scroll bar, "Valeur" one third.
        const std::int32_t inner = b.w - 2 - kScrollBarWidth;
        // Of the 322 pixels inside, names get 214, so the values start at x 17 + 4 + 214 = 235.
        const std::int32_t nameWidth = inner * 2 / 3;
        Fill(s, {b.x + 1, b.y + 1, b.w - 2, kRowHeight}, kFace);
        Text(s, b, b.x + 4, b.y + 1, "Nom", kBlack);
        Text(s, b, b.x + 4 + nameWidth, b.y + 1, "Valeur", kBlack);
        const Box rowsArea = RowsArea(list);
        const auto& rows = rows_[static_cast<std::size_t>(list)];
        // Goes on until the area is full rather than for kListRows rows, so a row cut by the lower
        // edge is drawn too. The 68 pixels hold four whole rows and 3 pixels of a fifth, and the
        // min below stops its highlight at the edge.
        for (auto i = static_cast<std::size_t>(first_[list]); i < rows.size(); ++i) {
            const std::int32_t y =
                rowsArea.y + 1 + kRowHeight * (static_cast<std::int32_t>(i) - first_[list]);
            if (y >= rowsArea.y + rowsArea.h)
                break;
            const bool selected = static_cast<std::int32_t>(i) == selected_[list];
            if (selected)
                Fill(s, {rowsArea.x, y, rowsArea.w, std::min(kRowHeight, rowsArea.y + rowsArea.h - y)},
                     kSelected);
            const std::uint32_t ink = selected ? kWhite : kBlack;
            // The name is clipped to its own column, so a long one does not run into the value.
            Text(s, {rowsArea.x, rowsArea.y, nameWidth, rowsArea.h}, b.x + 4, y, rows[i].name, ink);
            Text(s, rowsArea, b.x + 4 + nameWidth, y, rows[i].value, ink);
        }
        if (HasScrollBar(list)) {
            const Scroll bar = ScrollOf(list);
            DrawScrollBar(s, bar.x, bar.y, bar.w, bar.h, bar.total, bar.shown, first_[list]);
        }
    }
    Label(s, 10, 220, "Objet en main (&HAND)");
    Frame(s, kHandBox, kWhite);
    if (handSelection_ >= 0 && handSelection_ < static_cast<std::int32_t>(hands_.size()))
        Text(s, kHandBox, kHandBox.x + 3, kHandBox.y + 2, hands_[static_cast<std::size_t>(handSelection_)],
             kBlack);
    // Across, the labels and the two boxes keep clear of the hand's label at the narrower scale.
    Label(s, 131, 217, "Alpha");
    Label(s, 172, 217, "Beta");
    Frame(s, {DuX(129), Du(231), DuX(33), Du(10)}, kFace);
    Frame(s, {DuX(170), Du(231), DuX(33), Du(10)}, kFace);
    Label(s, 10, 250, "Debug (&Output)");
    Frame(s, kOutputBox, kWhite);
    {
        // The lines from the first shown, as far as they fit beside the bar.
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < output_.size()) {
            const std::size_t end = output_.find("\r\n", start);
            lines.push_back(
                output_.substr(start, end == std::string::npos ? std::string::npos : end - start));
            start = end == std::string::npos ? output_.size() : end + 2;
        }
        const Scroll bar = ScrollOf(kOutput);
        const Box text{kOutputBox.x + 1, kOutputBox.y + 1, kOutputBox.w - 2 - bar.w, kOutputBox.h - 2};
        for (auto i = static_cast<std::size_t>(first_[kOutput]);
             i < lines.size() && static_cast<std::int32_t>(i) < first_[kOutput] + kOutputRows; ++i)
            Text(s, text, kOutputBox.x + 3,
                 kOutputTextY + kRowHeight * (static_cast<std::int32_t>(i) - first_[kOutput]), lines[i],
                 kBlack);
        DrawScrollBar(s, bar.x, bar.y, bar.w, bar.h, bar.total, bar.shown, first_[kOutput]);
    }
    // Drawn after the controls because it lies over the output box; the prompt comes later still
    // and covers whatever is beneath it.
    if (handDropped_) {
        const Scroll bar = ScrollOf(kHandList);
        const bool hasBar = HasScrollBar(kHandList);
        // The frame goes one pixel above and below the rows, so its top line at y 482 touches the
        // hand box, which ends at 481.
        const Box drop{kHandBox.x, bar.y - 1, kHandBox.w, bar.h + 2};
        const Box entries{drop.x + 1, bar.y, drop.w - 2 - (hasBar ? bar.w : 0), bar.h};
        Frame(s, drop, kWhite);
        for (std::int32_t i = first_[kHandList];
             i < static_cast<std::int32_t>(hands_.size()) && i < first_[kHandList] + kDropRows; ++i) {
            const std::int32_t y = entries.y + kRowHeight * (i - first_[kHandList]);
            if (i == handSelection_)
                Fill(s, {entries.x, y, entries.w, kRowHeight}, kSelected);
            Text(s, entries, drop.x + 3, y, hands_[static_cast<std::size_t>(i)],
                 i == handSelection_ ? kWhite : kBlack);
        }
        if (hasBar)
            DrawScrollBar(s, bar.x, bar.y, bar.w, bar.h, bar.total, bar.shown, first_[kHandList]);
    }
    if (promptRow_ >= 0) {
        Frame(s, kPrompt, kFace);
        Fill(s, {kPrompt.x + 1, kPrompt.y + 1, kPrompt.w - 2, kRowHeight + 2}, kSelected);
        Text(s, kPrompt, kPrompt.x + 4, kPrompt.y + 2, "Nouvelle valeur", kWhite);
        Frame(s, kPromptName, kFace);
        // The row may no longer exist in the table; the name is then left blank, and NewValueOk
        // makes the same check before storing.
        const std::string name =
            promptRow_ < UserIntVars().GetCount() ? UserIntVars().GetName(promptRow_) : std::string();
        Text(s, kPromptName,
             kPromptName.x + (kPromptName.w - 10 * static_cast<std::int32_t>(name.size())) / 2,
             kPromptName.y + 5, name, kShadow);
        Frame(s, kPromptValue, kWhite);
        Text(s, kPromptValue, kPromptValue.x + 3, kPromptValue.y + 9, promptText_, kBlack);
        Frame(s, kPromptOk, kFace);
        Text(s, kPromptOk, kPromptOk.x + (kPromptOk.w - 20) / 2, kPromptOk.y + 6, "OK", kBlack);
        Frame(s, kPromptCancel, kFace);
        Text(s, kPromptCancel, kPromptCancel.x + (kPromptCancel.w - 60) / 2, kPromptCancel.y + 6, "Cancel",
             kBlack);
    }
}

// ---- the hooks

void DebugDialog_FillHooks(GameHooks& hooks) {
    hooks.debug.debugWordSetsFlag = true;
    hooks.debug.create = [](Game& game) { TheDebugDialog().Create(&game); };
    hooks.debug.destroy = [] { TheDebugDialog().Destroy(); };
    hooks.debug.pump = [] { TheDebugDialog().Pump(); };
    hooks.debug.isActive = [] { return TheDebugDialog().IsActive(); };
    hooks.debug.setWamText = [](const char* text) { TheDebugDialog().SetSceneName(text); };
    hooks.debug.setMivelText = [](const char* text) { TheDebugDialog().SetMivelText(text); };
    hooks.commands.debugWindowExists = [] { return TheDebugDialog().Exists(); };
    hooks.commands.debugOutput = [](const char* line) { TheDebugDialog().AddOutput(line); };
    hooks.commands.debugShowHand = [](const char* name) { TheDebugDialog().SetHand(name); };
    hooks.commands.debugRefillHands = [] { TheDebugDialog().FillHandCombo(); };
    GetScriptHooks().refreshVariables = [] { TheDebugDialog().RefreshVariables(); };
    GetScriptHooks().setObjectList = [](const DefTable& definitions) {
        // Passes on the address of the caller's table, which the dialog keeps.
        TheDebugDialog().SetObjectList(&definitions);
    };
}
