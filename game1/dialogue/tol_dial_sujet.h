// The conversation subjects of the characters: one list of up to 16 subjects per character id of the
// name definitions, changed by the chapter script's subject commands and shown, for the character the
// player clicked, as a grid of icons from the world's subject bank.
#pragma once

#include "engine/media/spr.h"

#include <cstdint>

inline constexpr int kTolDialCharacters = 256;
inline constexpr int kTolDialMaxSujets = 16;

struct TolDialSujet {
    std::int32_t number = 0; // the icon's sprite and the value SUJET takes
    std::int32_t id = 0;     // its id in the subject section of the name definitions
    std::uint8_t enabled = 0;
};

struct TolDialSujetRecord {
    std::int32_t count = 0;
    TolDialSujet subjects[kTolDialMaxSujets];
};

extern TolDialSujetRecord SujetList[kTolDialCharacters];
// The world's subject icons; sprite 0 is the cell frame.
extern Velkgen::SprBankData* TolDial_SujetBank;

// The record of a character id; null, with a warning naming the caller, for an id outside 0-255.
TolDialSujetRecord* TolDial_SujetRecord(std::int32_t character, const char* caller);

// The script commands; text is "character,subject,subject..." up to an optional ')'.
void TolDial_EnableSujText(const char* text);
void TolDial_DisableSujText(const char* text);
void TolDial_KillSujText(const char* text);
void TolDial_ClearSujList(std::int32_t character);
std::int32_t TolDial_SujetCount(std::int32_t character);
// Every list emptied (a new game).
void TolDial_ResetSujets();

// The grid of the character in CLICPERSO; its origin is kept for the hit test.
void TolDial_DrawSujetGrid();
void TolDial_DrawSujetColumnCells();
// The top-left corner of the column's first cell: each cell is drawn over the 62 x 62 square from there.
void TolDial_SujetColumnOrigin(int* x, int* y);
// The number of the subject under a click, -2 for a click outside the grid, -1 without a click.
int TolDial_HitSujetGrid();
// The grid's top-left corner as the last drawing or hit test left it.
void TolDial_SujetGridOrigin(int* x, int* y);
