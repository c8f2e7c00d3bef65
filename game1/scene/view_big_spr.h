// Two pictures shown over the panorama: the big-sprite view (loop type 11), one sprite of a bank in the
// middle of the screen until a click, and the close-up object, a picture of an inventory object with
// eight hot spots in a row, each of which starts a dialogue.
#pragma once

#include "engine/media/spr.h"

// The close-up object's hot spots: 8 cells of 80 x 150 pixels in one row from (0, 200).
inline constexpr int kCloseUpObjectLeft = 0;
inline constexpr int kCloseUpObjectTop = 200;
inline constexpr int kCloseUpObjectCellWidth = 80;
inline constexpr int kCloseUpObjectCellHeight = 150;
inline constexpr int kCloseUpObjectCells = 8;
// A bank name of the big-sprite view holds at most this many characters.
inline constexpr int kViewBigSprNameMax = 63;

// Opens the view on the bank the text names (up to ')', a line end or its end); the bank load's result.
bool ViewBigSpr_Start(const char* text);
void ViewBigSpr_continue();
Velkgen::SprBankData* ViewBigSpr_GetBank();

// Loads the bank as the close-up object and shows it.
void CloseUpObject_Load(const char* bank);
// One frame of the close-up object; 0 when it is not shown, else 1.
int CloseUpObject();
void CloseUpObject_Free();
bool BigObj_IsShown();
// The cell the last frame found under the cursor, -1 outside.
int CloseUpObject_LastHotSpot();

// Both closed and their banks freed (tests, shutdown).
void ViewBigSpr_Reset();
