/*
 * Runs the menu's main, options and saved-games pages, one frame for each RunMenu call. Open loads
 * the pictures and measures the texts, and until it has succeeded RunMenu answers -1; Leave ends
 * that state. RunMenu draws the background, passes the mouse to the page named by page_ and
 * returns a code telling the caller to stay, fail or act. A choice that needs confirming is kept
 * in question_ while the confirm box is up, and is returned after a Yes. The automatic-save
 * setting decides which saves count, so changing it also refreshes canContinue_ and noSaves_.
 */
#include "game2/screens/save_load_screen.h"

#include "engine/3d/surface.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/core/settings.h"
#include "game2/core/text_table.h"
#include "game2/script/color_table.h"
#include "platform/file_bounds.h"

#include <algorithm>
#include <cctype>

namespace {

// Fonts are numbered from 1 here and from 0 in GameFonts, so Font(4) is the GameFonts[3] of the
// saved-games page.
BitmapFont& Font(std::int32_t n) {
    return GameFonts[n - 1];
}

// A failed lookup is not reported to the caller. RunMain calls GetText itself for its title
// because it has to know.
MbString Message(std::int32_t n) {
    MbString text;
    MessageTable.GetText(n, text);
    return text;
}

// An entry drawn in game font 1 at (x + 20, y + 12): across from x - 9 to x + width + 19, and down over
// the rows its word inks, descenders included, so that the gap between two entries answers neither.
SaveLoadScreen::Box EntryBox(const SaveLoadScreen::Item& item, const MbString& text) {
    BitmapFont& font = Font(1);
    // The same offset the drawing uses; change both together or the mouse and the words part. The
    // entry at y = 245 has its baseline at 257.
    const std::int32_t baseline = item.y + 12;
    std::int32_t top = 0, bottom = 0;
    // A text with no ink still gets a box: for a baseline of 257, rows 236 to 254.
    if (!font.GetInkRows(text.GetText(), top, bottom)) {
        top = -21;
        bottom = -3;
    }
    return {item.x - 9, baseline + top, item.x + std::max(font.GetTextWidth(text.GetText()), 0) + 19,
            baseline + bottom};
}

// The page's option settings, in the order of the option table.
constexpr std::int32_t kOptionSettings[SaveLoadScreen::kOptions] = {
    SettingSaveAuto, SettingSubTitle, SettingMusic, SettingMivel3D, SettingVolume};

} // namespace

// Message number, x and y. The index is the choice number: it also picks the sprite in
// choiceBanks_, the box in choiceBoxes_ and the case in RunMain, so the order must match in all of
// them.
const std::array<SaveLoadScreen::Item, SaveLoadScreen::kChoices> SaveLoadScreen::kChoiceTable = {{
    {10, 230, 245},
    {11, 219, 272},
    {12, 209, 299},
    {13, 201, 326},
    {14, 197, 353},
    {15, 193, 380},
    {16, 194, 407},
}};

// Message number, x and y, as above. The index also picks the value in values_, the setting in
// kOptionSettings and the sprite in optionBanks_.
const std::array<SaveLoadScreen::Item, SaveLoadScreen::kOptions> SaveLoadScreen::kOptionTable = {{
    {20, 236, 220},
    {21, 223, 247},
    {22, 213, 274},
    {23, 206, 301},
    {24, 202, 328},
}};

// ---- opening and pages

bool SaveLoadScreen::Open(bool gameInProgress, bool canContinue) {
    // Opening again starts from nothing loaded. opened_ stays false until the last step, so a
    // failure on the way leaves a menu that RunMenu refuses to run.
    Release();
    opened_ = false;
    gameInProgress_ = gameInProgress;
    canContinue_ = canContinue;
    page_ = PageMain;
    if (GetGame() != nullptr)
        GetGame()->cursor.Set(GameCursor::CursorKind, 0);
    // Kept for LoadPage, so that a background loaded later is held to the same need as this first
    // one.
    picturesNeeded_ = platform::NeededHere(platform::bounds::kGamePicture);
    if (!Picture::Load(GetFolder().JoinPath("SAbg.jpg").GetText()))
        return false;
    saveName_.Empty();
    caret_ = 0;
    // The two lists run in step: names[i] is the file for banks[i]. Gathering them first gives one
    // loading loop and one way out on failure.
    std::vector<SprBank*> banks;
    std::vector<MbString> names;
    auto add = [&](SprBank& bank, const MbString& name) {
        banks.push_back(&bank);
        names.push_back(name);
    };
    MbString name;
    for (std::int32_t i = 0; i < kChoices; ++i) {
        name.Format("%s%d.spr", "SAp", i + 1);
        add(choiceBanks_[static_cast<std::size_t>(i)], name);
    }
    for (std::int32_t i = 0; i < 2; ++i) {
        // Picture 0 is the plain one and picture 1 the hovered one; the back and arrow sprites
        // follow the same rule.
        name.Format("%s%d.spr", "SAout", i);
        add(quitBanks_[static_cast<std::size_t>(i)], name);
    }
    for (std::int32_t i = 0; i < kOptions; ++i) {
        name.Format("%s%d.spr", "SOp", i + 1);
        add(optionBanks_[static_cast<std::size_t>(i)], name);
    }
    for (std::int32_t i = 0; i < 2; ++i) {
        name.Format("%s%d.spr", "SOout", i);
        add(backBanks_[static_cast<std::size_t>(i)], name);
    }
    add(knob_, "SOvol.spr");
    for (std::int32_t i = 0; i < 4; ++i) {
        // The first digit is the arrow, up or down, and the second its state: i = 0 to 3 gives
        // SFf00, SFf01, SFf10 and SFf11.
        name.Format("%s%d%d.spr", "SFf", i / 2, i % 2);
        add(arrowBanks_[static_cast<std::size_t>(i)], name);
    }
    for (std::size_t i = 0; i < banks.size(); ++i)
        if (!banks[i]->Load(GetFolder().JoinPath(names[i]))) {
            // One missing bank fails the whole opening, and what was loaded before it is dropped,
            // the background included.
            Release();
            return false;
        }
    // Measured once, as these texts do not change while the menu is open. The options' texts do,
    // so MeasureOption measures them again after each change.
    for (std::int32_t i = 0; i < kChoices; ++i) {
        const Item& item = kChoiceTable[static_cast<std::size_t>(i)];
        choiceBoxes_[static_cast<std::size_t>(i)] = EntryBox(item, Message(item.message));
    }
    for (std::int32_t i = 0; i < kButtons; ++i)
        buttonWidths_[static_cast<std::size_t>(i)] = Font(4).GetTextWidth(Message(40 + i).GetText());
    // The saves and the options are looked at past the pictures, and the menu goes on without them.
    const platform::NeededFiles optional(false);
    ReadOptions();
    question_ = NoQuestion;
    hoveredChoice_ = -1;
    hoveredOption_ = -1;
    hoveredButton_ = -1;
    quitHovered_ = false;
    saves_.clear();
    selected_ = -1;
    listTop_ = 0;
    doubleClickState_ = 0;
    rescan_ = false;
    // With automatic saving on and no automatic save, the saved-games choice is disabled.
    noSaves_ = AutoSaveOn() && ListSaves(true).empty();
    opened_ = true;
    return true;
}

// Unloads the pictures but leaves opened_ as it is, so ending the menu goes through Leave. Open
// calls this before anything is loaded and again after a partial load.
void SaveLoadScreen::Release() {
    Picture::Unload();
    for (SprBank& bank : choiceBanks_)
        bank.Unload();
    for (SprBank& bank : quitBanks_)
        bank.Unload();
    for (SprBank& bank : optionBanks_)
        bank.Unload();
    for (SprBank& bank : backBanks_)
        bank.Unload();
    knob_.Unload();
    for (SprBank& bank : arrowBanks_)
        bank.Unload();
}

void SaveLoadScreen::Leave() {
    opened_ = false;
    Release();
}

// The name without its folder, trimmed as the Save button judges it: "GAME 1 " gives "GAME 1.sav".
// It follows saveName_, so it must be read before the next frame's rescan empties the field.
MbString SaveLoadScreen::GetSaveFileName() const {
    MbString name = saveName_;
    name.TrimRight();
    return name + ".sav";
}

bool SaveLoadScreen::LoadPage(const char* picture, Page page) {
    // The page changes even if its picture then fails to load; the callers turn that failure into
    // -1.
    page_ = page;
    const platform::NeededFiles needed(picturesNeeded_);
    return Picture::Load(GetFolder().JoinPath(picture).GetText());
}

bool SaveLoadScreen::ShowMain() {
    question_ = NoQuestion;
    return LoadPage("SAbg.jpg", PageMain);
}

// The options are not read again here: values_ was filled by Open and is kept in step with the
// settings by WriteOption.
bool SaveLoadScreen::ShowOptions() {
    // The button still down from the choice that opened the page is no click on it.
    optionsButton_ = 1;
    hoveredOption_ = -1;
    return LoadPage("SObg.jpg", PageOptions);
}

bool SaveLoadScreen::ShowFiles() {
    filesButton_ = 1;
    selected_ = -1;
    ScanSaves(AutoSaveOn());
    listTop_ = 0;
    saveName_.Empty();
    caret_ = 0;
    question_ = NoQuestion;
    doubleClickState_ = 0;
    rescan_ = false;
    hoveredButton_ = -1;
    return LoadPage("SFbg.jpg", PageFiles);
}

// Read from the setting at each call and not cached, so a change on the options page counts at
// once.
bool SaveLoadScreen::AutoSaveOn() const {
    return SaveAutoIsOn(GetGame() != nullptr ? GetGame()->ReadSetting(SettingSaveAuto)
                                             : RegistrySettings::Read(SettingSaveAuto));
}

void SaveLoadScreen::RecomputeNoSaves() {
    noSaves_ = AutoSaveOn() && ListSaves(true).empty();
}

// Runs the open box for one frame. A negative answer means it is still up, 0 means No and anything
// else Yes. NoQuestion is returned for both of the first two; they differ in that question_ is
// cleared once an answer is in.
SaveLoadScreen::Question SaveLoadScreen::AnswerQuestion(std::int32_t x, std::int32_t y, bool held) {
    const std::int32_t answer = TheConfirmBox().Run(x, y, held ? 1 : 0);
    if (answer < 0)
        return NoQuestion;
    const Question asked = question_;
    question_ = NoQuestion;
    return answer == 0 ? NoQuestion : asked;
}

// question_ is set after the box has opened. If it does not open, the page carries on as though
// nothing had been asked.
bool SaveLoadScreen::Ask(std::int32_t message, Question question) {
    if (!TheConfirmBox().Open(message, GetGame()))
        return false;
    question_ = question;
    return true;
}

void SaveLoadScreen::DrawItem(std::int32_t font, const MbString& text, std::int32_t x, std::int32_t y,
                              bool hovered, bool enabled) {
    if (GetGame() == nullptr)
        return;
    // White when hovered, black when enabled, and 30, 80, 30 when disabled. Hovered wins over
    // disabled, and titles pass it as true to be drawn white.
    const std::int32_t c[3] = {hovered   ? 255
                               : enabled ? 0
                                         : 30,
                               hovered   ? 255
                               : enabled ? 0
                                         : 80,
                               hovered   ? 255
                               : enabled ? 0
                                         : 30};
    Font(font).DrawText(text.GetText(), x, y, c[0], c[1], c[2], GetGame()->Surface(), false, -1);
}

// Answers -1 when the menu is not open or a page fails to load, 1 to stay, 4 to load the named
// save and 5 to save under it; the other codes come from RunMain. Bit 0 of buttons is the button
// that clicks.
std::int32_t SaveLoadScreen::RunMenu(std::int32_t x, std::int32_t y, std::int32_t buttons) {
    if (GetGame() == nullptr || !opened_)
        return -1;
    DrawBackground();
    const bool held = (buttons & 1) != 0;
    switch (page_) {
    case PageMain:
        return RunMain(x, y, held);
    case PageOptions:
        // False means the back picture was pressed.
        if (RunOptions(x, y, held))
            return 1;
        return ShowMain() ? 1 : -1;
    case PageFiles:
        switch (RunFiles(x, y, held)) {
        case 0:
            return 4;
        case 1:
            return 5;
        case 2:
            return ShowMain() ? 1 : -1;
        default:
            return 1;
        }
    }
    return 1;
}

// ---- main page

bool SaveLoadScreen::IsChoiceEnabled(std::int32_t choice) const {
    // Choice 0 needs either a game in progress or a save to resume; RunMain prefers the save when
    // there is one.
    if (choice == 0)
        return gameInProgress_ || canContinue_;
    if (choice == 2)
        return !noSaves_;
    return choice >= 0 && choice < kChoices;
}

// Draws the page, then handles a pending question or the button. It acts on the button being down
// and keeps no earlier state, which is why the pages opened from here start with their own button
// state set to down.
std::int32_t SaveLoadScreen::RunMain(std::int32_t x, std::int32_t y, bool held) {
    Velkgen::CSurface& surface = GetGame()->Surface();
    quitHovered_ = false;
    {
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
        if (question_ == NoQuestion && x >= 299 && x <= 341 && y >= 428 && y <= 468) {
            DrawSprite(quitBanks_[1], 320, 240);
            const MbString hint = Message(17);
            BitmapFont& font = Font(1);
            const std::int32_t w = font.GetTextWidth(hint.GetText());
            const std::int32_t h = font.GetLineHeight();
            // The strip behind the hint goes on before the text, so that the text is not changed
            // with it. It reaches 4 pixels past the text on both sides: a hint 100 wide gets 108,
            // from x = 266.
            GameColorTable().ApplyRect(surface, 320 - w / 2 - 4, 479 - h, w + 8, h, false);
            font.DrawText(hint.GetText(), 320 - w / 2, 479, 255, 255, 255, surface, false, -1);
            quitHovered_ = true;
        } else {
            DrawSprite(quitBanks_[0], 320, 240);
        }
    }
    hoveredChoice_ = -1;
    // While a question is open nothing is hovered, so no choice lights up beneath the box.
    if (question_ == NoQuestion)
        for (std::int32_t i = 0; i < kChoices; ++i) {
            if (IsChoiceEnabled(i) && ChoiceBox(i).Holds(x, y)) {
                hoveredChoice_ = i;
                break;
            }
        }
    {
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
        MbString title;
        if (!MessageTable.GetText(1, title))
            return -1;
        BitmapFont& font = Font(4);
        DrawItem(4, title, 320 - font.GetTextWidth(title.GetText()) / 2, font.GetLineHeight() + 144, true,
                 true);
        for (std::int32_t i = 0; i < kChoices; ++i) {
            const Item& item = kChoiceTable[static_cast<std::size_t>(i)];
            DrawItem(1, Message(item.message), item.x + 20, item.y + 12, i == hoveredChoice_,
                     IsChoiceEnabled(i));
        }
    }
    if (question_ != NoQuestion) {
        const Question asked = AnswerQuestion(x, y, held);
        // No, and a box still open, both give 1, which keeps the menu running.
        return asked == QuitQuestion ? 0 : asked == NewGameQuestion ? 3 : asked == VisitQuestion ? 6 : 1;
    }
    if (hoveredChoice_ >= 0) {
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
        DrawSprite(choiceBanks_[static_cast<std::size_t>(hoveredChoice_)], 320, 240);
    }
    if (!held)
        return 1;
    if (quitHovered_) {
        Ask(510, QuitQuestion);
        return 1;
    }
    switch (hoveredChoice_) {
    case 0:
        return canContinue_ ? 9 : 2;
    case 1:
        // Starting anew asks first when there is a game in progress or one to resume; otherwise it
        // goes straight ahead.
        if (gameInProgress_ || canContinue_) {
            Ask(513, NewGameQuestion);
            return 1;
        }
        return 3;
    case 2:
        return ShowFiles() ? 1 : -1;
    case 3:
        // With automatic saving on, or with no game in progress, no question is needed here.
        if (gameInProgress_ && !AutoSaveOn()) {
            Ask(513, VisitQuestion);
            return 1;
        }
        return 6;
    case 4:
        return 7;
    case 5:
        return ShowOptions() ? 1 : -1;
    case 6:
        return 8;
    default:
        return 1;
    }
}

// ---- options page

void SaveLoadScreen::ReadOptions() {
    auto read = [this](std::int32_t setting) {
        return GetGame() != nullptr ? GetGame()->ReadSetting(setting) : RegistrySettings::Read(setting);
    };
    // values_ holds message numbers for the first four options, so OptionText can show them
    // directly: 25 or 26, 27 or 28, and 29 to 33. The fifth holds the volume itself, 0 to 100.
    values_[0] = SaveAutoIsOn(read(SettingSaveAuto)) ? 25 : 26;
    values_[1] = read(SettingSubTitle) != 0 ? 28 : 27;
    values_[2] = read(SettingMusic) != 0 ? 28 : 27;
    // Capped while still unsigned, so a stored value out of range, however large, becomes 4 and
    // shows message 33.
    values_[3] = 29 + static_cast<std::int32_t>(std::min<std::uint32_t>(read(SettingMivel3D), 4));
    values_[4] = static_cast<std::int32_t>(std::min<std::uint32_t>(read(SettingVolume), 100));
    for (std::int32_t i = 0; i < kOptions; ++i)
        MeasureOption(i);
}

MbString SaveLoadScreen::OptionText(std::int32_t option) const {
    MbString text = Message(kOptionTable[static_cast<std::size_t>(option)].message);
    // The volume has no value text; the knob RunOptions draws shows it.
    if (option != 4) {
        text += " : ";
        text += Message(values_[static_cast<std::size_t>(option)]);
    }
    return text;
}

void SaveLoadScreen::MeasureOption(std::int32_t option) {
    optionBoxes_[static_cast<std::size_t>(option)] =
        EntryBox(kOptionTable[static_cast<std::size_t>(option)], OptionText(option));
}

// Turns the shown value back into the stored one, the reverse of ReadOptions: message 25 is stored
// as 1 and 26 as 0, 28 as 1, and 31 as 2. The caller changes values_ first.
void SaveLoadScreen::WriteOption(std::int32_t option) {
    const std::int32_t v = values_[static_cast<std::size_t>(option)];
    std::uint32_t value = 0;
    switch (option) {
    case 0:
        value = static_cast<std::uint32_t>(26 - v);
        break;
    case 1:
    case 2:
        value = static_cast<std::uint32_t>(v - 27);
        break;
    case 3:
        value = static_cast<std::uint32_t>(v - 29);
        break;
    default:
        value = static_cast<std::uint32_t>(v);
        break;
    }
    if (GetGame() != nullptr)
        GetGame()->WriteSetting(kOptionSettings[option], value);
    else
        RegistrySettings::Write(kOptionSettings[option], value);
    // The new value's text may be wider or narrower, and the entry's box has to follow it.
    MeasureOption(option);
}

bool SaveLoadScreen::RunOptions(std::int32_t x, std::int32_t y, bool held) {
    Velkgen::CSurface& surface = GetGame()->Surface();
    const bool click = held && optionsButton_ == 0;
    optionsButton_ = held ? 1 : 0;
    {
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
        if (x >= 581 && x <= 622 && y >= 393 && y <= 435) {
            DrawSprite(backBanks_[1], 320, 240);
            if (held)
                return false;
        } else {
            DrawSprite(backBanks_[0], 320, 240);
        }
    }
    hoveredOption_ = -1;
    for (std::int32_t i = 0; i < kOptions; ++i) {
        if (OptionBox(i).Holds(x, y)) {
            hoveredOption_ = i;
            break;
        }
    }
    std::int32_t& volume = values_[4];
    // The slider answers while the button is held, where no entry is hovered. It reverses the
    // knob's position below: x = 293 gives 75 * 2 / 3 = 50, and 50 draws the knob at 293. The ends
    // are clamped, so x = 216 gives 0.
    if (hoveredOption_ < 0 && held && x > 215 && x < 370 && y > 346 && y < 362) {
        volume = std::clamp((x - 218) * 2 / 3, 0, 100);
        WriteOption(4);
    }
    if (click && hoveredOption_ >= 0) {
        std::int32_t& v = values_[static_cast<std::size_t>(hoveredOption_)];
        switch (hoveredOption_) {
        case 0:
            v = v == 25 ? 26 : 25;
            WriteOption(0);
            // After the write, because both this check and RecomputeNoSaves must see the new
            // setting; AutoSaveOn reads the stored one.
            canContinue_ = GetGameHooks().saves.canResume(*GetGame());
            RecomputeNoSaves();
            break;
        case 1:
        case 2:
            v = v == 27 ? 28 : 27;
            WriteOption(hoveredOption_);
            break;
        case 3:
            // Steps through messages 29 to 33 and wraps round to 29.
            v = v >= 33 ? 29 : v + 1;
            WriteOption(3);
            break;
        default:
            // A click on the volume's entry goes up to the next quarter, so 30 becomes 50, and
            // from 100 it returns to 0.
            v = v < 25 ? 25 : v < 50 ? 50 : v < 75 ? 75 : v < 100 ? 100 : 0;
            WriteOption(4);
            break;
        }
    }
    Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
    BitmapFont& title = Font(4);
    DrawItem(4, Message(2), 200, title.GetLineHeight() + 100, true, true);
    for (std::int32_t i = 0; i < kOptions; ++i) {
        const Item& item = kOptionTable[static_cast<std::size_t>(i)];
        DrawItem(1, OptionText(i), item.x + 20, item.y + 12, i == hoveredOption_, true);
    }
    if (hoveredOption_ >= 0)
        DrawSprite(optionBanks_[static_cast<std::size_t>(hoveredOption_)], 320, 240);
    // volume refers to values_[4], so a change made in this frame already moves the knob.
    DrawSprite(knob_, static_cast<std::int32_t>(218 + 1.5 * volume), 356);
    return true;
}
