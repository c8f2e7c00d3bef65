/*
 * Keeps each character's list of conversation subjects and turns it into a clickable icon grid.
 * Script text is split into names, the first resolved to a record and the others to subject
 * numbers, and a small action is then applied to each subject. Drawing and hit testing both take
 * the character from the script variable CLICPERSO and share the grid origin, so the grid must be
 * drawn before a click on it is tested. Counts are clamped to 0-16 before they bound a loop or an
 * index, because the records are global and can be filled from outside.
 */
#include "game1/dialogue/tol_dial_sujet.h"

#include "engine/base/report.h"
#include "game1/menus/tol_menu_grid.h"
#include "game1/scene/defname.h"
#include "game1/scene/interp.h"
#include "game1/scene/tol_draw.h"
#include "game1/scene/tol_input.h"

#include <algorithm>
#include <string>
#include <vector>

TolDialSujetRecord SujetList[kTolDialCharacters];
Velkgen::SprBankData* TolDial_SujetBank = nullptr;

namespace {

constexpr int kGridX = 450;
constexpr int kGridTop = 180;
// Bottom edge of a grid of one to four icons, which grows upwards from here.
constexpr int kGridBase = 366;
constexpr int kCell = 62;
constexpr int kRows = 4;
constexpr int kIconOffset = 25;
// Half of the 62-pixel cell, so the frame is centred on it.
constexpr int kFrameOffset = 31;
constexpr int kHitMargin = 16;
constexpr int kColumnCells = 5;
constexpr int kColumnFirstSprite = 26;

int g_gridX = kGridX;
// Left by the last drawing; the hit test reads it and does not work it out again.
int g_gridY = kGridTop;

std::string Trim(std::string s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    std::size_t start = 0;
    while (start < s.size() && blank(s[start]))
        ++start;
    return s.substr(start);
}

// The character's name, then its subjects' names.
std::vector<std::string> SplitNames(const char* text) {
    std::vector<std::string> names;
    if (text == nullptr)
        return names;
    std::string value(text);
    // Everything from the first ')' is dropped, so "A, B )" yields "A" and "B".
    if (const std::size_t close = value.find(')'); close != std::string::npos)
        value.resize(close);
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = value.find(',', start);
        // Empty parts are kept, as in "A,,B", so the first element is always the character's
        // place; the caller skips empty subjects.
        names.push_back(Trim(value.substr(start, comma == std::string::npos ? comma : comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return names;
}

TolDialSujet* FindNumber(TolDialSujetRecord& record, std::int32_t number) {
    const int n = std::clamp(record.count, 0, kTolDialMaxSujets);
    for (int i = 0; i < n; ++i)
        if (record.subjects[i].number == number)
            return &record.subjects[i];
    return nullptr;
}

// Runs the action on each subject of the command's character.
template <class Action> void ForEachSubject(const char* text, const char* caller, Action action) {
    const std::vector<std::string> names = SplitNames(text);
    if (names.empty() || names[0].empty())
        return;
    // An id outside the table gives a warning and null, and the whole command then does nothing.
    TolDialSujetRecord* record =
        TolDial_SujetRecord(DefName_GetIdName(kDefNamePersonnages, names[0].c_str()), caller);
    if (record == nullptr)
        return;
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (names[i].empty())
            continue;
        action(*record, names[i], DefName_GetParamInt(kDefNameSujets, names[i].c_str()));
    }
}

TolDialSujetRecord* ClickedRecord() {
    return TolDial_SujetRecord(Interp_ReadVar("CLICPERSO"), "TolDial_DrawSujets");
}

int Count(const TolDialSujetRecord& record) {
    return std::clamp(record.count, 0, kTolDialMaxSujets);
}

} // namespace

TolDialSujetRecord* TolDial_SujetRecord(std::int32_t character, const char* caller) {
    if (character < 0 || character >= kTolDialCharacters) {
        TolDebug_Warning("%s: personnage hors de la liste des sujets: %d", caller, character);
        return nullptr;
    }
    return &SujetList[character];
}

// A subject already listed is switched on in place and keeps its position; a new one goes to the
// end. When the list is full only that subject is dropped, and the rest of the command still runs.
void TolDial_EnableSujText(const char* text) {
    ForEachSubject(text, "TolDial_EnableSuj",
                   [](TolDialSujetRecord& record, const std::string& name, std::int32_t number) {
                       if (TolDialSujet* subject = FindNumber(record, number)) {
                           subject->enabled = 1;
                           return;
                       }
                       if (Count(record) >= kTolDialMaxSujets) {
                           TolDebug_Warning("TolDial_EnableSuj: plus de place pour le sujet %s%s",
                                            name.c_str(), Interp_ChapterPlaceShown().c_str());
                           return;
                       }
                       // The clamped count is written back first, so a negative stored count
                       // cannot index before the array.
                       record.count = Count(record);
                       TolDialSujet& added = record.subjects[record.count++];
                       added.number = number;
                       added.id = DefName_GetIdName(kDefNameSujets, name.c_str());
                       added.enabled = 1;
                   });
}

// The entry stays in the list: its icon keeps its cell, drawn in mode 1 instead of 0, until the
// subject is enabled again or killed.
void TolDial_DisableSujText(const char* text) {
    ForEachSubject(text, "TolDial_DisableSuj",
                   [](TolDialSujetRecord& record, const std::string&, std::int32_t number) {
                       if (TolDialSujet* subject = FindNumber(record, number))
                           subject->enabled = 0;
                   });
}

void TolDial_KillSujText(const char* text) {
    ForEachSubject(text, "TolDial_KillSuj",
                   [](TolDialSujetRecord& record, const std::string&, std::int32_t number) {
                       TolDialSujet* subject = FindNumber(record, number);
                       if (subject == nullptr)
                           return;
                       // A match means at least one counted entry, so end[-1] exists. Killing the
                       // first of three moves entries 1 and 2 down to 0 and 1, clears entry 2 and
                       // leaves a count of 2, with the order kept.
                       TolDialSujet* end = record.subjects + Count(record);
                       std::copy(subject + 1, end, subject);
                       end[-1] = TolDialSujet();
                       record.count = Count(record) - 1;
                   });
}

// Only the count is reset; the old entries stay in the array until added subjects overwrite them.
void TolDial_ClearSujList(std::int32_t character) {
    if (TolDialSujetRecord* record = TolDial_SujetRecord(character, "TolDial_ClearSuj"))
        record->count = 0;
}

std::int32_t TolDial_SujetCount(std::int32_t character) {
    const TolDialSujetRecord* record = TolDial_SujetRecord(character, "TolDial_SujetCount");
    return record != nullptr ? Count(*record) : 0;
}

void TolDial_ResetSujets() {
    std::fill(std::begin(SujetList), std::end(SujetList), TolDialSujetRecord());
}

void TolDial_DrawSujetGrid() {
    const TolDialSujetRecord* record = ClickedRecord();
    if (record == nullptr)
        return;
    const int n = Count(*record);
    g_gridX = kGridX;
    // Up to four icons rest on y 366, so one starts at 304 and three at 180. Five or more fill
    // columns downwards from 180.
    g_gridY = n > kRows ? kGridTop : kGridBase - kCell * n;
    int x = g_gridX;
    int top = g_gridY;
    for (int i = 0; i < n; ++i) {
        // A new column starts after four icons: icon 4 goes to x 512, y 180.
        if (i > 0 && i % kRows == 0) {
            x += kCell;
            top = kGridTop;
        }
        const int y = top + kCell * (i % kRows);
        const TolDialSujet& subject = record->subjects[i];
        TolDraw_SpriteCentre(TolDial_SujetBank, subject.number, x + kIconOffset, y + kIconOffset,
                             subject.enabled != 0 ? 0 : 1);
        // Drawn after the icon, so the frame lies over it.
        TolDraw_SpriteCentre(TolDial_SujetBank, 0, x + kFrameOffset, y + kFrameOffset, 0);
    }
}

// Five fixed cells with sprites 26 to 30, their tops running from y 180 to 428, whatever subjects
// a character has.
void TolDial_DrawSujetColumnCells() {
    for (int k = 0; k < kColumnCells; ++k) {
        const int y = kGridTop + kCell * k;
        TolDraw_SpriteCentre(TolDial_SujetBank, kColumnFirstSprite + k, kGridX + kIconOffset, y + kIconOffset,
                             0);
        TolDraw_SpriteCentre(TolDial_SujetBank, 0, kGridX + kFrameOffset, y + kFrameOffset, 0);
    }
}

void TolDial_SujetColumnOrigin(int* x, int* y) {
    *x = kGridX;
    *y = kGridTop;
}

int TolDial_HitSujetGrid() {
    if (TolMouse_ClicFlag == 0)
        return -1;
    g_gridX = kGridX;
    const TolDialSujetRecord* record = TolDial_SujetRecord(Interp_ReadVar("CLICPERSO"), "TolDial_HitSujet");
    if (record == nullptr)
        return -2;
    const int n = Count(*record);
    // Rounded up: five subjects need two columns of four rows.
    const int columns = (n + kRows - 1) / kRows;
    const int rows = std::min(n, kRows);
    const int cell = TolMenu_GridHitTest(g_gridX - kHitMargin, g_gridY - kHitMargin, kCell, kCell, columns,
                                         rows, true, TolMouse_X, TolMouse_Y);
    // The last column may be partly empty: with five subjects the tested area has eight cells, and
    // cells 5 to 7 count as outside.
    if (cell < 0 || cell >= n)
        return -2;
    return record->subjects[cell].number;
}

void TolDial_SujetGridOrigin(int* x, int* y) {
    *x = g_gridX;
    *y = g_gridY;
}
