// The hit test of a grid of equal cells on the screen, used by the menu pages and the game's pictures
// with hot spots.
#pragma once

// The cell under (mx, my) of a grid of columns x rows cells of w x h pixels from (left, top): row x
// columns + column, or column x rows + row when columnMajor is set; -1 outside. The far edges (left + w x
// columns, top + h x rows) lie outside.
int TolMenu_GridHitTest(int left, int top, int w, int h, int columns, int rows, bool columnMajor, int mx,
                        int my);
