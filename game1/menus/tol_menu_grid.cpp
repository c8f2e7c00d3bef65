#include "game1/menus/tol_menu_grid.h"

#include <cstdint>

int TolMenu_GridHitTest(int left, int top, int w, int h, int columns, int rows, bool columnMajor, int mx,
                        int my) {
    // 64-bit sums: a grid near the end of the int range has no edge that wraps.
    const std::int64_t right = static_cast<std::int64_t>(left) + static_cast<std::int64_t>(w) * columns;
    const std::int64_t bottom = static_cast<std::int64_t>(top) + static_cast<std::int64_t>(h) * rows;
    if (w <= 0 || h <= 0 || mx < left || mx >= right || my < top || my >= bottom)
        return -1;
    const int col = (mx - left) / w;
    const int row = (my - top) / h;
    return columnMajor ? col * rows + row : row * columns + col;
}
