// The saved-games page of the main menu: the saves listed newest first, the name field, and the load,
// save, delete and back buttons.
#include "engine/3d/surface.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/data_file.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/core/settings.h"
#include "game2/core/text_table.h"
#include "game2/screens/save_load_screen.h"
#include "game2/screens/screen_clock.h"
#include "platform/file.h"
#include "platform/paths.h"

#include "platform/code_page.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// Indexed by button number, the same one IsButtonEnabled and the button messages (40 + number)
// use: 0 loads, 1 saves, 2 deletes, 3 goes back. RunFiles centres the texts on x = 120.
constexpr std::int32_t kButtonBaselines[SaveLoadScreen::kButtons] = {100, 150, 200, 330};
// The list of saves: its top, its first row's baseline and the step between rows.
constexpr std::int32_t kListTop = 216, kListBaseline = 235, kRowStep = 20;

// The digits of the keypad's keys, by key code.
char KeypadDigit(std::int32_t code) {
    constexpr struct {
        std::int32_t code;
        char digit;
    } kKeypad[] = {{71, '7'}, {72, '8'}, {73, '9'}, {75, '4'}, {76, '5'},
                   {77, '6'}, {79, '1'}, {80, '2'}, {81, '3'}, {82, '0'}};
    for (const auto& key : kKeypad)
        if (key.code == code)
            return key.digit;
    // No digit for this code. Type then sees a character of 0, which is neither alphanumeric nor a
    // blank, and goes on to the editing keys.
    return 0;
}

bool EndsWithSav(const std::string& name) {
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    // The case is folded, so "GAME.SAV" counts as a save too. The byte goes in as unsigned char
    // because tolower is undefined for the negative values a plain char can hold.
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".sav";
}

// The folder's saves in byte order of their names.
void ListFolder(const MbString& folder, std::vector<SaveLoadScreen::SaveRecord>& records) {
    // A folder that does not resolve adds no records, and the caller goes on with what it has.
    const std::optional<std::string> path = platform::ResolveDataPath(folder.GetText());
    if (!path)
        return;
    std::error_code error;
    std::vector<std::string> names;
    // The error-code forms keep a folder fault from throwing; the loop then ends and the names
    // found so far are still listed. increment sets the code anew, so a failed file-type test
    // below skips that one entry and not the rest.
    for (std::filesystem::directory_iterator it(*path, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The file layer reads '\' as a folder separator: such a name would load or delete another file.
        if (!EndsWithSav(name) || name.find('\\') != std::string::npos)
            continue;
        if (!it->is_regular_file(error)) {
            // A pipe, a folder or a device in a save's place: the player's, named once and left as it is.
            platform::TellNotAPlayerFile(folder.JoinPath(name.c_str()).GetText(), kSlotKept);
            continue;
        }
        names.push_back(name);
    }
    // A directory is walked in no fixed order. Sorting here gives the stable sort in ListSaves a
    // fixed order for saves of equal time.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        struct stat info {};
        // A file that has gone since the walk gets no row.
        if (stat((*path + "/" + name).c_str(), &info) != 0)
            continue;
        records.push_back({SaveNameFromDisk(name.substr(0, name.size() - 4)),
                           static_cast<std::int32_t>(static_cast<std::uint32_t>(info.st_mtim.tv_sec))});
    }
}

} // namespace

// The text for drawing a save's name in game font 1, cut to the width with "..." at its end. The
// stored names are left alone, since files are found by them and not by what is drawn.
MbString SaveLoadScreen::ShownName(const MbString& name, std::int32_t width) {
    // A file copied in may be named in UTF-8, as the system writes names, or in the game's code page.
    const std::string bytes = name.GetText();
    std::u32string characters;
    // UTF-8 is tried first, since code page text with accents seldom forms valid UTF-8, while
    // plain ASCII reads the same both ways. The clear drops anything a failed decode left behind.
    if (!DecodeUtf8(bytes, characters)) {
        characters.clear();
        for (const char b : bytes)
            characters += platform::AnsiCodePageToUnicode(static_cast<unsigned char>(b));
    }
    std::string text;
    for (const char32_t c : characters) {
        // One byte for each character, so taking a byte off below takes off a whole character. A
        // character the code page lacks becomes the placeholder.
        const unsigned char b = CodePageByte(c);
        text += b != 0 ? static_cast<char>(b) : kPlaceholder;
    }
    BitmapFont& font = GameFonts[0];
    if (font.GetTextWidth(text.c_str()) <= width)
        return MbString(text.c_str());
    // The dots are measured with the text. If the dots alone are too wide, the loop stops at the
    // empty text and "..." is returned anyway.
    while (!text.empty() && font.GetTextWidth((text + "...").c_str()) > width)
        text.pop_back();
    return MbString((text + "...").c_str());
}

namespace {

bool IsSpace(std::int32_t c) {
    return c == ' ';
}

} // namespace

std::vector<SaveLoadScreen::SaveRecord> SaveLoadScreen::ListSaves(bool automaticOnly) {
    std::vector<SaveRecord> records;
    if (!automaticOnly)
        ListFolder(FolderSavegame, records);
    ListFolder(FolderSavegameAuto, records);
    // Newest first. The sort must be stable: at equal times the saves of the first folder stay
    // ahead of the automatic ones, and names stay in byte order within a folder.
    std::stable_sort(records.begin(), records.end(),
                     [](const SaveRecord& a, const SaveRecord& b) { return a.time > b.time; });
    return records;
}

// Empties the name field along with refilling the list, but leaves selected_ and listTop_ alone;
// those are indexes into the old list, so the callers reset them.
std::int32_t SaveLoadScreen::ScanSaves(bool automaticOnly) {
    saveName_.Empty();
    caret_ = 0;
    saves_ = ListSaves(automaticOnly);
    return static_cast<std::int32_t>(saves_.size());
}

bool SaveLoadScreen::IsButtonEnabled(std::int32_t button) const {
    switch (button) {
    case 0:
    case 2:
        // A save copied in under a name the game would not write is shown, but neither loaded nor deleted.
        return selected_ >= 0 && IsSafeSaveName(saveName_);
    case 1: {
        // Judged without trailing blanks, as the save itself trims them. A name that
        // SaveGame_ExistsByName finds is refused; the delete in RunFiles takes that same answer to
        // mean the automatic folder.
        MbString name = saveName_;
        name.TrimRight();
        return !name.IsEmpty() && gameInProgress_ && !SaveGame_ExistsByName(name);
    }
    case 3:
        return true;
    default:
        return false;
    }
}

std::int32_t SaveLoadScreen::KnobY() const {
    const auto count = static_cast<std::int32_t>(saves_.size());
    // Everything fits, so the knob rests at the top. This also keeps the divisor below above zero.
    if (count <= kRows)
        return 245;
    // The knob's travel is 155 pixels. With 10 rows more than fit and listTop_ at 5, it stands at
    // 245 + 775 / 10 = 322.
    return std::clamp(245 + listTop_ * 155 / (count - kRows), 245, 400);
}

// Applies one key to the name field: the key code is in the high 16 bits, the character in the low
// 16. A character is inserted at the caret; otherwise the code is tried as an editing key. caret_
// stays between 0 and the name's length.
void SaveLoadScreen::Type(std::int32_t key) {
    const std::int32_t code = key >> 16;
    std::int32_t c = key & 0xFFFF;
    if (c == 0)
        c = KeypadDigit(code);
    const std::int32_t length = saveName_.GetLength();
    // The range test comes first because isalnum is defined only for unsigned char values and EOF.
    const bool alnum = c > 0 && c < 128 && std::isalnum(c) != 0;
    // A blank cannot be typed at the start of the name or beside another blank. One at the end is
    // accepted, as a word may follow it, and the save trims it if none does.
    const bool blank = IsSpace(c) && caret_ > 0 && !IsSpace(saveName_.GetAt(caret_ - 1)) &&
                       !IsSpace(saveName_.GetAt(caret_));
    if (alnum || blank) {
        const char ch = static_cast<char>(std::toupper(c));
        const char one[2] = {ch, '\0'};
        const MbString text = saveName_.Left(caret_) + one + saveName_.Mid(caret_, length - caret_);
        // A character that would make the name too wide is dropped and the caret stays, though the
        // row's selection is still cleared below.
        if (GameFonts[0].GetTextWidth(text.GetText()) < kNameWidthLimit) {
            saveName_ = text;
            ++caret_;
        }
        selected_ = -1;
        return;
    }
    switch (code) {
    case kKeyErase:
        if (caret_ > 0) {
            saveName_.Delete(caret_ - 1, 1);
            --caret_;
        }
        selected_ = -1;
        break;
    case kKeyHome:
        caret_ = 0;
        break;
    case kKeyLeft:
        caret_ = std::max(caret_ - 1, 0);
        break;
    case kKeyRight:
        caret_ = std::min(caret_ + 1, length);
        break;
    case kKeyEnd:
        caret_ = length;
        break;
    default:
        break;
    }
}

// Runs one frame of the page and answers 0 to load, 1 to save, 2 to go back and 3 to stay, which
// RunMenu turns into its own codes. The page is drawn first; a pending question then takes the
// frame, and otherwise a click is acted on.
std::int32_t SaveLoadScreen::RunFiles(std::int32_t x, std::int32_t y, bool held) {
    Game* game = GetGame();
    Velkgen::CSurface& surface = game->Surface();
    // A click is the frame the button goes down, not the frames it is held. ShowFiles sets
    // filesButton_ to 1 so that the press that opened the page does not count.
    const bool click = held && filesButton_ == 0;
    filesButton_ = held ? 1 : 0;
    const bool automatic = AutoSaveOn();
    // A rescan is put off to the next frame because ScanSaves empties saveName_, and
    // GetSaveFileName still needs that name after this method has answered load or save.
    if (rescan_) {
        listTop_ = 0;
        selected_ = -1;
        ScanSaves(automatic);
        RecomputeNoSaves();
        rescan_ = false;
    }
    if (doubleClickState_ != 0 && ScreenSince(doubleClickTime_) > kDoubleClickMs)
        doubleClickState_ = 0;
    // Taken in each frame whether or not it is used, so keys pressed during a question do not wait
    // and land in the name afterwards.
    const std::int32_t key = KeyQueue_Pop();
    const bool open = question_ != NoQuestion;
    if (!open && gameInProgress_ && key != 0 && !automatic)
        Type(key);
    const auto count = static_cast<std::int32_t>(saves_.size());
    hoveredButton_ = -1;
    BitmapFont& font1 = GameFonts[0];
    BitmapFont& font4 = GameFonts[3];
    if (!open) {
        if (x >= 197 && x <= 227 && y >= 200 && y <= 232) {
            hoveredButton_ = 4;
        } else if (x >= 197 && x <= 227 && y >= 406 && y <= 434) {
            hoveredButton_ = 5;
        } else {
            for (std::int32_t i = 0; i < kButtons; ++i) {
                const std::int32_t half = buttonWidths_[static_cast<std::size_t>(i)] / 2;
                const std::int32_t base = kButtonBaselines[i];
                // A disabled button is never hovered, and the clicks below go by hoveredButton_,
                // so this test also keeps it from being pressed. A text 80 wide answers from x =
                // 81 to 159.
                if (IsButtonEnabled(i) && x > 120 - half && x < 120 + half && font4.LineHolds(base, y)) {
                    hoveredButton_ = i;
                    break;
                }
            }
        }
    }
    bool doubleClick = false;
    {
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
        DrawSprite(arrowBanks_[hoveredButton_ == 4 ? 1 : 0], 320, 240);
        DrawSprite(arrowBanks_[hoveredButton_ == 5 ? 3 : 2], 320, 240);
        for (std::int32_t i = 0; i < kButtons; ++i) {
            MbString text;
            MessageTable.GetText(40 + i, text);
            DrawItem(4, text, 120 - buttonWidths_[static_cast<std::size_t>(i)] / 2, kButtonBaselines[i],
                     i == hoveredButton_, IsButtonEnabled(i));
        }
        font1.DrawText(ShownName(saveName_, kListWidth).GetText(), 265, 158, 0, 0, 0, surface, false, -1);
        // Names are typed only over a game in progress: the empty field says so.
        MbString note;
        const bool noted =
            !gameInProgress_ && !automatic && saveName_.IsEmpty() && MessageTable.GetText(kOnlyInGame, note);
        if (noted)
            GameFonts[2].DrawText(note.GetText(), 265, 158, 30, 80, 30, surface, false, -1);
        // The caret shows for kBlinkMs and hides for as long. It is placed by the shown form of
        // the text before it, since that is what was drawn.
        if (!open && !noted && (ScreenNow() / kBlinkMs) % 2 == 0)
            font1.DrawText("_",
                           265 + font1.GetTextWidth(ShownName(saveName_.Left(caret_), kListWidth).GetText()),
                           155, 0, 0, 0, surface, false, -1);
        // Each row answers down to its descenders; the first also up to the list's top.
        const std::int32_t rowsTop = kListBaseline - kRowStep + font1.GetDescent() + 1;
        if (!open && click && x > 265 && x < 555 && y >= kListTop) {
            // The max gives the strip above the first row to that row. With a descent of 4,
            // rowsTop is 220: y = 216 gives row 0 and y = 240 gives row 1.
            const std::int32_t record = listTop_ + std::max(y - rowsTop, 0) / kRowStep;
            if (record < count) {
                selected_ = record;
                saveName_ = saves_[static_cast<std::size_t>(record)].name;
                caret_ = saveName_.GetLength();
                // A second click on the same record before the state times out. Clearing the state
                // makes a third click start a new pair; a click on another record does so too.
                if (doubleClickState_ == 1 && doubleClickRecord_ == record) {
                    doubleClick = true;
                    doubleClickState_ = 0;
                } else {
                    doubleClickState_ = 1;
                    doubleClickTime_ = ScreenNow();
                    doubleClickRecord_ = record;
                }
            }
        }
        if (count > kRows) {
            // Goes by the button being held, so the list follows a drag. With 10 rows more than
            // fit, y = 323 gives 780 / 155 = 5; positions above 245 give a negative number and are
            // clamped to 0.
            if (held && !open && x > 206 && x < 226 && y > 235 && y < 410)
                listTop_ = std::clamp((count - kRows) * (y - 245) / 155, 0, count - kRows);
            DrawSprite(knob_, 216, KnobY());
        }
        for (std::int32_t i = 0; i < kRows && listTop_ + i < count; ++i) {
            const std::int32_t record = listTop_ + i;
            const bool red = record == selected_ && !open;
            font1.DrawText(ShownName(saves_[static_cast<std::size_t>(record)].name, kListWidth).GetText(),
                           265, kListBaseline + kRowStep * i, red ? 255 : 0, 0, 0, surface, false, -1);
        }
    }
    if (open) {
        // A question still open and one answered No both come back as NoQuestion and keep the page
        // up.
        switch (AnswerQuestion(x, y, held)) {
        case DeleteQuestion: {
            if (IsSafeSaveName(saveName_)) {
                const bool automaticSave = SaveGame_ExistsByName(saveName_);
                const MbString name = saveName_ + ".sav";
                platform::RemoveFile(
                    SaveFileOnDisk((automaticSave ? FolderSavegameAuto : FolderSavegame).JoinPath(name))
                        .GetText());
            }
            // The deleted save may have been the one to resume, so the main page's first choice is
            // judged again.
            canContinue_ = GetGameHooks().saves.canResume(*game);
            rescan_ = true;
            return 3;
        }
        case OverwriteQuestion:
            rescan_ = true;
            return 1;
        case LoadQuestion:
            rescan_ = true;
            return 0;
        default:
            return 3;
        }
    }
    if (!click && !doubleClick)
        return 3;
    // The first click of a double click has selected the row, so a double click loads under the
    // same conditions as the button.
    if ((doubleClick && IsButtonEnabled(0)) || (click && hoveredButton_ == 0)) {
        caret_ = 0;
        if (selected_ < 0)
            saveName_.Empty();
        listTop_ = 0;
        // The name stays for the loader, but the selection goes: after a No to the question, a row
        // must be clicked again before Load is enabled.
        selected_ = -1;
        if (saveName_.IsEmpty())
            return 3;
        // With no game in progress there is nothing to lose, so no question is asked.
        if (!gameInProgress_)
            return 0;
        Ask(513, LoadQuestion);
        return 3;
    }
    switch (hoveredButton_) {
    case 1: {
        // A blank typed last is no part of the name: the file and the list would differ.
        saveName_.TrimRight();
        caret_ = std::min(caret_, saveName_.GetLength());
        // Case is ignored because typed names are upper case while a file's name may not be.
        const bool exists = std::any_of(saves_.begin(), saves_.end(), [this](const SaveRecord& record) {
            return record.name.CompareNoCase(saveName_.GetText()) == 0;
        });
        if (exists) {
            Ask(511, OverwriteQuestion);
            return 3;
        }
        rescan_ = true;
        return 1;
    }
    case 2:
        Ask(512, DeleteQuestion);
        return 3;
    case 3:
        return 2;
    case 4:
        if (listTop_ > 0)
            --listTop_;
        return 3;
    case 5:
        // With no more records than rows, the right side is zero or negative and the list does not
        // move.
        if (listTop_ < count - kRows)
            ++listTop_;
        return 3;
    default:
        return 3;
    }
}
