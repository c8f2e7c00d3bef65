// A list of short lines drawn over the picture, for puzzles to show their state while they are built.
#pragma once

#include "engine/3d/surface.h"

inline constexpr int kDebugTextLines = 64;
inline constexpr int kDebugTextLineSize = 256;

void DebugText_Clear();
// Stores the formatted text in the first empty line; nothing when none is empty, or when the text has
// 255 characters or more.
[[gnu::format(printf, 1, 2)]] void DebugText_Printf(const char* format, ...);
// The lines in order from the first, at x = 5 and y = 5 + 20 per line, in white, up to the first empty
// one.
void DebugText_Draw(Velkgen::CSurface& surface);
// Line i, "" when empty or out of range.
const char* DebugText_Line(int i);
