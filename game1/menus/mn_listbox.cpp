/*
 * Keeps a list of entries sorted by time and shows the stretch of it that a scroll value selects.
 * Draw and Click both take their rows from Shown, so the entry copied out is the one drawn under
 * the mouse as long as the entries and the scroll stay the same in between. The list frees its
 * sprite bank itself, while the output entry belongs to whoever set it.
 */
#include "game1/menus/mn_listbox.h"

#include "engine/media/tol_spr.h"
#include "game1/scene/tol_draw.h"
#include "game1/scene/tol_input.h"
#include "platform/date_format.h"

#include <algorithm>
#include <utility>

std::string MnFormatListTime(const SYSTEMTIME& time) {
    const platform::CalendarTime t{time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                                   time.wHour, time.wMinute, time.wSecond};
    return platform::FormatUserDate(t) + " " + platform::FormatUserTime(t);
}

CMnListBox::~CMnListBox() {
    if (bank != nullptr)
        Velkgen::TolSpr_LibereBank(&bank);
}

void CMnListBox::SetSize(int width, int height) {
    this->width = width;
    this->height = height;
}

CMnListBox::Window CMnListBox::Shown() const {
    const int n = static_cast<int>(entries.size());
    const int rows = height / kMnListRowHeight;
    if (n <= rows)
        return {0, n};
    // The scroll is kept to the entries even when it lies outside 0 .. 1.
    const float position = static_cast<float>(n - rows) * scroll;
    // Ten entries at height 240 leave 4 rows and a range of 6: scroll 0.5 gives first 3, and 0.99
    // gives 5.94, cut to 5. The last window is reached only at scroll 1.
    int first = 0;
    if (position >= static_cast<float>(n - rows))
        first = n - rows;
    else if (position > 0.0f)
        first = static_cast<int>(position);
    return {first, rows};
}

bool CMnListBox::IsMouseOver() const {
    const int n = static_cast<int>(entries.size());
    const int rows = std::max(0, height / kMnListRowHeight);
    return x < TolMouse_X && TolMouse_X < x + kMnListRowHeight && y < TolMouse_Y &&
           TolMouse_Y < y + kMnListRowHeight * std::min(n, rows);
}

int CMnListBox::Click() {
    if (!visible || !enabled || TolMouse_ClicFlag == 0 || !IsMouseOver())
        return 0;
    if (output != nullptr) {
        // IsMouseOver's strict bounds keep the difference from 1 to 60 times the shown rows less
        // 1, so the row always has an entry: 125 pixels down is row 2.
        const int row = (TolMouse_Y - y) / kMnListRowHeight;
        *output = entries[static_cast<std::size_t>(Shown().first + row)];
    }
    TolMouse_ClicFlag = 0;
    return kMnListCommand;
}

void CMnListBox::Draw() {
    if (!visible)
        return;
    const Window window = Shown();
    for (int i = 0; i < window.shown; ++i) {
        const CMnListEntry& e = entries[static_cast<std::size_t>(window.first + i)];
        const int rowY = y + kMnListRowHeight / 2 + kMnListRowHeight * i;
        TolDraw_Sprite(bank, e.sprite, x + kMnListRowHeight / 2, rowY, Velkgen::kTolSprModeNormal);
        const std::string row = MnFormatListTime(e.time);
        TolDraw_PrintBegin(kMnPopupFont, kMnWhite, true);
        TolDraw_PrintAt(x + 100, rowY, row.c_str());
        TolDraw_PrintEnd(true);
    }
}

void CMnListBox::AddEntry(CMnListEntry entry) {
    // Adding 7 to 9, 5, 3 swaps it with the 5, then the 5 with the 3, and the 3 is appended. Equal
    // times compare as 0 and are passed over.
    for (CMnListEntry& e : entries)
        if (CompareSystemTime(entry.time, e.time) == 1)
            std::swap(entry, e);
    entries.push_back(entry);
}
