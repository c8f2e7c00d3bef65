#include "game2/core/debug_dialog.h"

#include "engine/3d/font.h"
#include "engine/framework/direct_draw_window.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"
#include "platform/tool_window.h"
#include "platform/window.h"

#include <climits>
#include <cstring>

namespace {

using Velkgen::ClipRect;
using Velkgen::ScreenPoint;

constexpr std::uint32_t kFace = 0xFFD4D0C8;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kShadow = 0xFF808080;
constexpr std::uint32_t kSelected = 0xFF000080;
constexpr std::int32_t kRowHeight = 16;

// Dialog units to pixels.
constexpr std::int32_t Du(std::int32_t units) {
    return units * 2;
}

struct Box {
    std::int32_t x, y, w, h;
    bool Holds(std::int32_t px, std::int32_t py) const {
        return px >= x && px < x + w && py >= y && py < y + h;
    }
};

// The three lists, 1019, 1020, 1021.
constexpr Box kLists[3] = {{Du(10), Du(50), Du(200), Du(43)},
                           {Du(10), Du(110), Du(200), Du(43)},
                           {Du(10), Du(170), Du(200), Du(43)}};
constexpr Box kHandBox{Du(10), Du(231), Du(95), Du(10)};
constexpr Box kOutputBox{Du(10), Du(261), Du(200), Du(77)};
// Template 106 over the window's middle.
constexpr Box kPrompt{(DebugDialog::kWidth - Du(119)) / 2, 200, Du(119), Du(82)};
constexpr Box kPromptName{kPrompt.x + Du(7), kPrompt.y + Du(7), Du(105), Du(13)};
constexpr Box kPromptValue{kPrompt.x + Du(7), kPrompt.y + Du(32), Du(105), Du(17)};
constexpr Box kPromptOk{kPrompt.x + Du(7), kPrompt.y + Du(61), Du(50), Du(14)};
constexpr Box kPromptCancel{kPrompt.x + Du(62), kPrompt.y + Du(61), Du(50), Du(14)};
constexpr std::int32_t kScrollBarWidth = 16;

void Fill(Velkgen::CSurface& s, const Box& b, std::uint32_t colour) {
    Velkgen::FillRect(s, ClipRect(b.x, b.y, b.x + b.w - 1, b.y + b.h - 1), colour);
}

void Frame(Velkgen::CSurface& s, const Box& b, std::uint32_t inside) {
    Fill(s, b, kShadow);
    Fill(s, {b.x + 1, b.y + 1, b.w - 2, b.h - 2}, inside);
}

void Text(Velkgen::CSurface& s, const Box& clip, std::int32_t x, std::int32_t y, const std::string& text,
          std::uint32_t colour) {
    Velkgen::DrawText(s, {x, y}, DebugDialog::FontText(text),
                      ClipRect(clip.x, clip.y, clip.x + clip.w - 1, clip.y + clip.h - 1), colour);
}

void Label(Velkgen::CSurface& s, std::int32_t xu, std::int32_t yu, const char* text) {
    // The '&' of a label marks its key and is not shown.
    std::string shown;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p != '&')
            shown += *p;
    Text(s, {Du(xu), Du(yu), DebugDialog::kWidth - Du(xu), kRowHeight}, Du(xu), Du(yu), shown, kBlack);
}

std::string Latin1(const char* text) {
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
        const std::uint8_t glyph = byte >= 0xA0 ? kFromA0[byte - 0xA0] : 0;
        c = glyph != 0 ? static_cast<char>(glyph) : '?';
    }
    return shown;
}

std::int32_t DebugDialog::ParseNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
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

bool DebugDialog::Create(Game* game) {
    Destroy();
    game_ = game;
    // Beside the game window, at the top of the screen, inside the screen's right edge.
    std::int32_t x = 0;
    if (game != nullptr && game->display != nullptr)
        x = platform::WindowRectOnScreen(game->display->window).right;
    const std::int32_t screen = platform::ToolWindowScreenWidth();
    if (x + kWidth > screen)
        x = screen - kWidth;
    if (!platform::CreateToolWindow("Debug", x, 0, kWidth, kHeight))
        return false;
    open_ = true;
    picture_.Create(kWidth, kHeight, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatX8R8G8B8), 0, 1);
    // The rows are those of the tables now; variables added later are not shown.
    const auto rowsOf = [](std::int32_t count) { return std::vector<Row>(static_cast<std::size_t>(count)); };
    rows_[0] = rowsOf(SystemStrVars().GetCount());
    rows_[1] = rowsOf(SystemIntVars().GetCount());
    rows_[2] = rowsOf(UserIntVars().GetCount());
    FillHandCombo();
    SetHand(handName_.c_str());
    RefreshVariables();
    Show();
    return true;
}

void DebugDialog::Destroy() {
    if (open_)
        platform::DestroyToolWindow();
    open_ = false;
    promptRow_ = -1;
    handDropped_ = false;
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

void DebugDialog::SetObjectList(const DefTable* definitions) {
    definitions_ = definitions;
    if (open_)
        FillHandCombo();
}

void DebugDialog::FillHandCombo() {
    if (!open_ || definitions_ == nullptr)
        return;
    hands_.clear();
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
    handSelection_ = hands_.empty() ? -1 : 0;
    Show();
}

void DebugDialog::SetHand(const char* name) {
    handName_ = Latin1(name);
    if (!open_)
        return;
    handSelection_ = 0;
    for (std::size_t i = 0; i < hands_.size() && !handName_.empty(); ++i)
        if (hands_[i] == handName_) {
            handSelection_ = static_cast<std::int32_t>(i);
            break;
        }
    Show();
}

void DebugDialog::AddOutput(const char* line) {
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
    Show();
}

void DebugDialog::RefreshVariables() {
    if (!open_)
        return;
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
    const std::string text = hands_[static_cast<std::size_t>(entry)].substr(0, 31);
    StrVarTable& strings = SystemStrVars();
    strings.SetValue(strings.Find("HAND"), text.c_str());
    for (std::size_t i = 0; i < rows_[0].size(); ++i)
        rows_[0][i].value = strings.GetValue(static_cast<std::int32_t>(i));
    Show();
}

void DebugDialog::OpenNewValue(std::int32_t row) {
    promptRow_ = row;
    promptText_ = std::to_string(UserIntVars().GetValue(row));
    Show();
}

void DebugDialog::NewValueOk(const char* typed) {
    if (promptRow_ < 0)
        return;
    const std::string text = Latin1(typed).substr(0, 49);
    if (promptRow_ < UserIntVars().GetCount())
        UserIntVars().SetValue(promptRow_, ParseNumber(text.c_str()));
    promptRow_ = -1;
    RefreshVariables();
}

void DebugDialog::NewValueCancel() {
    promptRow_ = -1;
    RefreshVariables();
}

ScreenPoint DebugDialog::RowPoint(std::int32_t list, std::int32_t row) {
    const Box& b = kLists[list];
    return {b.x + 8, b.y + 2 + kRowHeight * (row + 1) + kRowHeight / 2};
}

ScreenPoint DebugDialog::HandBoxPoint() {
    return {kHandBox.x + 8, kHandBox.y + 8};
}

ScreenPoint DebugDialog::HandEntryPoint(std::int32_t entry) {
    return {kHandBox.x + 8, kHandBox.y + kHandBox.h + kRowHeight * entry + kRowHeight / 2};
}

ScreenPoint DebugDialog::PromptOkPoint() {
    return {kPromptOk.x + 8, kPromptOk.y + 8};
}

ScreenPoint DebugDialog::PromptCancelPoint() {
    return {kPromptCancel.x + 8, kPromptCancel.y + 8};
}

void DebugDialog::Press(std::int32_t x, std::int32_t y, bool doubleClick) {
    if (promptRow_ >= 0) {
        if (kPromptOk.Holds(x, y))
            NewValueOk(promptText_.c_str());
        else if (kPromptCancel.Holds(x, y))
            NewValueCancel();
        return;
    }
    if (handDropped_) {
        handDropped_ = false;
        const std::int32_t entry = (y - kHandBox.y - kHandBox.h) / kRowHeight;
        if (x >= kHandBox.x && x < kHandBox.x + kHandBox.w && y >= kHandBox.y + kHandBox.h)
            SelectHand(entry);
        Show();
        return;
    }
    if (kHandBox.Holds(x, y)) {
        handDropped_ = true;
        Show();
        return;
    }
    const Box& users = kLists[2];
    if (doubleClick && users.Holds(x, y)) {
        const std::int32_t row = (y - users.y - 2) / kRowHeight - 1;
        if (row >= 0 && row < static_cast<std::int32_t>(rows_[2].size()))
            OpenNewValue(row);
    }
}

void DebugDialog::Pump() {
    if (!open_)
        return;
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
            break;
        case Kind::Escape:
            if (promptRow_ >= 0)
                NewValueCancel();
            break;
        case Kind::Close:
            if (promptRow_ >= 0)
                NewValueCancel();
            break;
        }
    }
}

std::vector<std::uint32_t> DebugDialog::Picture() {
    std::vector<std::uint32_t> pixels;
    if (picture_.pixels == nullptr)
        return pixels;
    Draw(picture_);
    pixels.reserve(static_cast<std::size_t>(kWidth) * kHeight);
    for (std::int32_t y = 0; y < kHeight; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture_.Row(static_cast<std::uint32_t>(y)));
        for (std::int32_t x = 0; x < kWidth; ++x)
            pixels.push_back(row[x] & 0xFFFFFFu);
    }
    return pixels;
}

void DebugDialog::Show() {
    if (open_)
        platform::PresentToolWindow(Picture(), kWidth, kHeight);
}

void DebugDialog::Draw(Velkgen::CSurface& s) {
    Velkgen::SurfaceLock lock(s, Velkgen::kSurfaceLockWrite);
    Fill(s, {0, 0, kWidth, kHeight}, kFace);
    Label(s, 10, 5, "Wam:");
    Text(s, {Du(45), Du(5), Du(100) + 80, kRowHeight}, Du(45), Du(5), sceneText_, kBlack);
    Label(s, 10, 15, "Script:");
    Text(s, {Du(45), Du(15), Du(100) + 80, kRowHeight}, Du(45), Du(15), scriptText_, kBlack);
    Label(s, 10, 25, "Mivel3D:");
    Text(s, {Du(45), Du(25), Du(100) + 80, kRowHeight}, Du(45), Du(25), mivelText_, kBlack);
    const char* titles[3] = {"Variables syst\xe8me (&string)", "Variables syst\xe8me (&int)",
                             "Variables &utilisateur (int)"};
    const std::int32_t titleY[3] = {40, 100, 160};
    for (std::int32_t list = 0; list < 3; ++list) {
        Label(s, 10, titleY[list], titles[list]);
        const Box& b = kLists[list];
        Frame(s, b, kWhite);
        // "Nom" two thirds of the width less a scroll bar, "Valeur" one third.
        const std::int32_t inner = b.w - 2 - kScrollBarWidth;
        const std::int32_t nameWidth = inner * 2 / 3;
        Fill(s, {b.x + 1, b.y + 1, b.w - 2, kRowHeight}, kFace);
        Text(s, b, b.x + 4, b.y + 1, "Nom", kBlack);
        Text(s, b, b.x + 4 + nameWidth, b.y + 1, "Valeur", kBlack);
        Fill(s, {b.x + b.w - 1 - kScrollBarWidth, b.y + 1, kScrollBarWidth, b.h - 2}, kFace);
        const Box rowsArea{b.x + 1, b.y + 1 + kRowHeight, inner, b.h - 2 - kRowHeight};
        const auto& rows = rows_[static_cast<std::size_t>(list)];
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::int32_t y = rowsArea.y + 1 + kRowHeight * static_cast<std::int32_t>(i);
            if (y >= rowsArea.y + rowsArea.h)
                break;
            Text(s, {rowsArea.x, rowsArea.y, nameWidth, rowsArea.h}, b.x + 4, y, rows[i].name, kBlack);
            Text(s, rowsArea, b.x + 4 + nameWidth, y, rows[i].value, kBlack);
        }
    }
    Label(s, 10, 220, "Objet en main (&HAND)");
    Frame(s, kHandBox, kWhite);
    if (handSelection_ >= 0 && handSelection_ < static_cast<std::int32_t>(hands_.size()))
        Text(s, kHandBox, kHandBox.x + 3, kHandBox.y + 2, hands_[static_cast<std::size_t>(handSelection_)],
             kBlack);
    Label(s, 112, 217, "Alpha");
    Label(s, 159, 217, "Beta");
    Frame(s, {Du(110), Du(231), Du(33), Du(10)}, kFace);
    Frame(s, {Du(159), Du(231), Du(33), Du(10)}, kFace);
    Label(s, 10, 250, "Debug (&Output)");
    Frame(s, kOutputBox, kWhite);
    {
        // The last lines that fit, as the edit box scrolled to its end shows them.
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < output_.size()) {
            const std::size_t end = output_.find("\r\n", start);
            lines.push_back(
                output_.substr(start, end == std::string::npos ? std::string::npos : end - start));
            start = end == std::string::npos ? output_.size() : end + 2;
        }
        const std::int32_t fit = (kOutputBox.h - 4) / kRowHeight;
        const std::size_t first = lines.size() > static_cast<std::size_t>(fit) ? lines.size() - fit : 0;
        for (std::size_t i = first; i < lines.size(); ++i)
            Text(s, kOutputBox, kOutputBox.x + 3,
                 kOutputBox.y + 2 + kRowHeight * static_cast<std::int32_t>(i - first), lines[i], kBlack);
    }
    if (handDropped_) {
        const Box drop{kHandBox.x, kHandBox.y + kHandBox.h, kHandBox.w,
                       kRowHeight * static_cast<std::int32_t>(hands_.size())};
        Frame(s, drop, kWhite);
        for (std::size_t i = 0; i < hands_.size(); ++i) {
            const std::int32_t y = drop.y + kRowHeight * static_cast<std::int32_t>(i);
            if (static_cast<std::int32_t>(i) == handSelection_)
                Fill(s, {drop.x + 1, y, drop.w - 2, kRowHeight}, kSelected);
            Text(s, drop, drop.x + 3, y, hands_[i],
                 static_cast<std::int32_t>(i) == handSelection_ ? kWhite : kBlack);
        }
    }
    if (promptRow_ >= 0) {
        Frame(s, kPrompt, kFace);
        Fill(s, {kPrompt.x + 1, kPrompt.y + 1, kPrompt.w - 2, kRowHeight + 2}, kSelected);
        Text(s, kPrompt, kPrompt.x + 4, kPrompt.y + 2, "Nouvelle valeur", kWhite);
        Frame(s, kPromptName, kFace);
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
        TheDebugDialog().SetObjectList(&definitions);
    };
}
