#include "game1/menus/tol_menu_grid.h"

#include <gtest/gtest.h>

namespace {

struct GridCase {
    int left, top, w, h, columns, rows;
    bool columnMajor;
    int mx, my;
    int cell;
};

TEST(TolMenuGridHitTest, CellsAndEdges) {
    const GridCase cases[] = {
        // The close-up object's row of eight cells.
        {0, 200, 80, 150, 8, 1, false, 0, 200, 0},
        {0, 200, 80, 150, 8, 1, false, 639, 349, 7},
        {0, 200, 80, 150, 8, 1, false, 640, 200, -1}, // the far edges lie outside
        {0, 200, 80, 150, 8, 1, false, 0, 350, -1},
        {0, 200, 80, 150, 8, 1, false, -1, 250, -1},
        {0, 200, 80, 150, 8, 1, false, 90, 199, -1},
        {0, 200, 80, 150, 8, 1, false, 90, 250, 1},
        // Two rows of three, counted by rows and by columns.
        {10, 20, 30, 40, 3, 2, false, 75, 65, 5},
        {10, 20, 30, 40, 3, 2, true, 75, 65, 5},
        {10, 20, 30, 40, 3, 2, false, 45, 65, 4},
        {10, 20, 30, 40, 3, 2, true, 45, 65, 3},
        {10, 20, 30, 40, 3, 2, true, 10, 59, 0},
        {10, 20, 30, 40, 3, 2, true, 10, 60, 1},
        // A grid without cells hits nothing.
        {0, 0, 0, 10, 4, 4, false, 0, 0, -1},
        {0, 0, 10, 10, 0, 4, false, 0, 0, -1},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mx << "," << c.my << (c.columnMajor ? " by columns" : ""));
        EXPECT_EQ(TolMenu_GridHitTest(c.left, c.top, c.w, c.h, c.columns, c.rows, c.columnMajor, c.mx, c.my),
                  c.cell);
    }
}

} // namespace
