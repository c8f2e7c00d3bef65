// The canoe's river file, the ordering of its path, the shuffle, the position under the mouse and the
// quarter turn.
#include "game1/puzzles/pz_text_number.h"
#include "tests/game1/pirogue/pz_pirogue_fixture.h"

#include <Eigen/Geometry>

#include <cmath>
#include <cstring>

namespace pz_testing {
namespace {

using Velkgen::Tools::PirogRiverText;
using Velkgen::Tools::PirogSampleRiver;
using Velkgen::Tools::RiverPoint;

// Each point's x equals its place in the file, so a test can tell from x alone which entry landed
// in a slot of the table.
std::string Entries(int count) {
    std::vector<RiverPoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back({"P" + std::to_string(i), static_cast<float>(i), 0.5f, -1.0f});
    return PirogRiverText(points);
}

TEST(PzTextNumber, ReadsAsAtofAndStepsToTheNextNumber) {
    struct Case {
        const char* text;
        float value;
        const char* rest; // what the next read starts at; null when the reader lost its position
    };
    // The rest column shows where reading resumes. Characters stuck to a number go with it:
    // "12abc.5 x 9" gives 12 and resumes at x, not at the .5. Commas, blanks, line ends and the $
    // are passed over, while a minus sign is kept for the next number. As with atof, 1e400
    // overflows to infinity, 0x10 is hexadecimal, and a lone minus gives 0.
    const Case cases[] = {
        {"1.5, -2.25]", 1.5f, "-2.25]"},    {"-3e2 7", -300.0f, "7"}, {"12abc.5 x 9", 12.0f, "x 9"},
        {"0.125\r\n$Mesh", 0.125f, "Mesh"}, {"  4", 4.0f, "4"},       {"-", 0.0f, ""},
        {"1e400 2", INFINITY, "2"},         {"0x10 3", 16.0f, "3"},
    };
    for (const Case& c : cases) {
        const char* end = c.text + std::strlen(c.text);
        // A value no case expects, so a reader that returns without storing anything fails the
        // comparison.
        float value = -99.0f;
        const char* next = pz_text::ReadNumber(c.text, end, &value);
        EXPECT_EQ(value, c.value) << c.text;
        ASSERT_NE(next, nullptr) << c.text;
        EXPECT_STREQ(next, c.rest) << c.text;
    }
    float value = 0.0f;
    const char text[] = "5";
    // The start equals the end here, an empty range: the reader answers null, unlike a number that
    // ends the text, which gives a pointer to the end.
    EXPECT_EQ(pz_text::ReadNumber(text + 1, text + 1, &value), nullptr);
    // The reader stops at the end it is given, whatever lies after it.
    const char cut[] = "12345678";
    // Three of the eight digits are in range, so the value is 123 and the returned pointer is the
    // given end itself, where the 4 stands.
    EXPECT_EQ(*pz_text::ReadNumber(cut, cut + 3, &value), '4');
    EXPECT_EQ(value, 123.0f);
}

TEST_F(PirogTest, TheSampleRiverIsReadInFileOrder) {
    const std::vector<RiverPoint> river = PirogSampleRiver();
    EXPECT_EQ(Read(PirogRiverText(river)), "");
    PzPirogue& p = pz_Pirogue();
    ASSERT_EQ(p.nb_trajet, static_cast<int>(river.size()));
    for (int i = 0; i < p.nb_trajet; ++i) {
        EXPECT_EQ(pz_PointName(p.trajet[i].name), river[static_cast<std::size_t>(i)].name);
        // The coordinates went through decimal text and back, hence a tolerance instead of
        // equality.
        EXPECT_NEAR(p.trajet[i].x, river[static_cast<std::size_t>(i)].x, 1e-4);
        EXPECT_NEAR(p.trajet[i].y, river[static_cast<std::size_t>(i)].y, 1e-4);
        // Plain reading leaves the gap marks at zero; the ordering tests below look at them after
        // recalc_trajet.
        EXPECT_EQ(p.trajet[i].gap, 0);
    }
    EXPECT_EQ(pz_PointName(p.trajet[0].name), "X9E1");
}

TEST_F(PirogTest, EveryReaderMessageFromABrokenFile) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Points are counted from 0 and offsets from the start of the text. For AB1 the first entry
    // takes 18 characters and its line end one more, so the second entry starts at 19. Its name
    // ends at the blank, before the word Point.
    const Case cases[] = {
        {"", "Fichier introuvable:3d\\pz_pirog\\traj_pirog.txt"},
        // Each names the file, and where the point's entry starts.
        {"no marker here [1,2,3]", "read_coord_traj() err thirst Mesh (3d\\pz_pirog\\traj_pirog.txt)"},
        {"$Mesh:X9E1 [1,2,3]\n$Mesh:AB1 Point 4, 5, 6\n",
         "read_coord_traj() err '[' Point 1 :AB1 (3d\\pz_pirog\\traj_pirog.txt, offset 19)"},
        {"$Mesh:X9E1 [1,2",
         "read_coord_traj() err decode 1 Point 0 :X9E1 (3d\\pz_pirog\\traj_pirog.txt, offset 0)"},
        {"$Mesh:X9E1 [",
         "read_coord_traj() err decode 1 Point 0 :X9E1 (3d\\pz_pirog\\traj_pirog.txt, offset 0)"},
        {"$Mesh:X9E1 [1, 2, ]]]",
         "read_coord_traj() err decode 1 Point 0 :X9E1 (3d\\pz_pirog\\traj_pirog.txt, offset 0)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text), c.message) << c.text;
    fake.files.erase(kRiverPath);
    EXPECT_EQ(Read(""), "Fichier introuvable:3d\\pz_pirog\\traj_pirog.txt");
}

TEST_F(PirogTest, FourHundredEntriesFillTheTableWithAWarningAndMoreAreLeftOut) {
    // One below the table's size, exactly full, and one too many.
    for (const int count : {399, 400, 401}) {
        fake.log.clear();
        EXPECT_EQ(Read(Entries(count)), "") << count;
        EXPECT_EQ(pz_Pirogue().nb_trajet, std::min(count, MAX_COORD_TRAJET)) << count;
        // The warning comes as soon as the table is full: 400 entries all fit and still give one,
        // and 401 give one, not two.
        EXPECT_EQ(fake.With("warning").size(), count >= 400 ? 1u : 0u) << count;
        if (count >= 400) {
            EXPECT_EQ(fake.With("warning").front(), "warning read_coord_traj(): MAX_COORD_TRAJET overflow");
        }
    }
    // From the last round, with 401 entries: the final slot holds entry 399, so the extra one was
    // dropped and did not overwrite it.
    EXPECT_EQ(pz_Pirogue().trajet[399].x, 399.0f);
}

TEST_F(PirogTest, NamesFillEightBytesAndLongerOnesAreCut) {
    // Eight characters, nine characters, and a name ended by a tab with more text before the
    // bracket.
    EXPECT_EQ(Read("$Mesh:ABCDEFGH [1 2 3]\n$Mesh:ABCDEFGHI [4 5 6]\n$Mesh:A\tx [7 8 9]"), "");
    PzPirogue& p = pz_Pirogue();
    ASSERT_EQ(p.nb_trajet, 3);
    // A name of eight characters leaves no room for a terminating zero, so it is compared as bytes
    // and not as a string.
    EXPECT_EQ(std::memcmp(p.trajet[0].name, "ABCDEFGH", 8), 0);
    EXPECT_EQ(std::memcmp(p.trajet[1].name, "ABCDEFGH", 8), 0);
    // The second entry is stored under the same cut name but keeps its own coordinates.
    EXPECT_EQ(p.trajet[1].x, 4.0f);
    EXPECT_EQ(pz_PointName(p.trajet[2].name), "A");
    EXPECT_EQ(p.trajet[2].z, 9.0f);
    // Names are compared over their eight bytes only.
    EXPECT_EQ(find_mesh_name("ABCDEFGHZ"), 0);
    try {
        find_mesh_name("ABCDEFGX");
        ADD_FAILURE() << "no report";
    } catch (const PzFatal& fatal) {
        EXPECT_EQ(std::string(fatal.what()), "find_mesh_name(): ABCDEFGX non trouvé");
    }
}

// Reads and orders a river given as text; the fatal report's text, or "".
std::string Order(PirogTest& test, const std::string& text, PirogFake& fake) {
    (void)test;
    // Writes the file entry directly, because the fixture's SetRiver is protected and this is a
    // free function.
    fake.files[kRiverPath].assign(text.begin(), text.end());
    try {
        read_coord_traj();
        // The stones stand on X9E1, so a river meant to be ordered without a report should contain
        // that point, as those below do.
        for (int k = 0; k < kPzPirogueStones; ++k)
            std::strncpy(pz_Pirogue().pierres[k].point, "X9E1", 8);
        recalc_trajet();
    } catch (const PzFatal& fatal) {
        return fatal.what();
    }
    return "";
}

TEST_F(PirogTest, EveryOrderingMessage) {
    struct Case {
        const char* text;
        const char* message;
    };
    // In these names the second character ties the points of a piece together, and the third is E
    // or S at its ends and A between them: X9E1, X9A2, X9S3 make one piece. X9A1 as the first
    // point is neither end, hence the first message.
    const Case cases[] = {
        {"$Mesh:X9A1 [0 0 0]", "recalc_trajet() err Debut de sequence X9A1 (3d\\pz_pirog\\traj_pirog.txt)"},
        // Ends meet at once from the second piece, which then has no direction.
        {"$Mesh:X9E1 [0 0 0] $Mesh:X9A2 [1 0 0] $Mesh:X9S3 [2 0 0] $Mesh:X1A4 [50 0 0] $Mesh:X1E5 [3 0 0] "
         "$Mesh:X1A6 [60 0 0]",
         "recalc_trajet() err Direction Debut de sequence X1E5 case 1 (3d\\pz_pirog\\traj_pirog.txt)"},
        // A piece without its closing end runs to the table's end.
        {"$Mesh:X9E1 [0 0 0] $Mesh:X9A2 [1 0 0] $Mesh:X9A3 [2 0 0]",
         "recalc_trajet() err Fin de sequence X9E1 (3d\\pz_pirog\\traj_pirog.txt)"},
        {"$Mesh:Y9E1 [0 0 0] $Mesh:Y9A2 [1 0 0] $Mesh:Y9S3 [2 0 0]",
         "recalc_trajet() : premier point déplacé!!"},
        // A point left over that no end leads to.
        {"$Mesh:X9E1 [0 0 0] $Mesh:X9A2 [1 0 0] $Mesh:X9S3 [2 0 0] $Mesh:X1A4 [9 9 9]",
         "recalc_trajet(): p_trajet = NULL pour last_trajet=X9S3 n=3 (3d\\pz_pirog\\traj_pirog.txt)"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the log checks after the loop concern the last case only.
        fake.log.clear();
        EXPECT_EQ(Order(*this, c.text, fake), c.message) << c.text;
    }
    EXPECT_EQ(fake.With("warning").size(), 1u);
    EXPECT_EQ(fake.With("warning").front(), "warning ----err-----");
    // The path goes to the log before and after the copy.
    EXPECT_EQ(fake.With("log 0 : ").size(), 2u);
}

TEST_F(PirogTest, AFullTableWithoutClosingEndStopsAtFourHundredCopies) {
    // Pieces that go back and forth: every piece's end is 'E', so no closing 'S' is ever met.
    std::string text = "$Mesh:X9E1 [0 0 0]";
    // With X9E1 this makes exactly MAX_COORD_TRAJET points of a single piece, so the search for
    // its closing end has to stop at the end of the table.
    for (int i = 1; i < MAX_COORD_TRAJET; ++i)
        text += "$Mesh:X9A" + std::to_string(i) + " [" + std::to_string(i) + " 0 0]";
    EXPECT_EQ(Order(*this, text, fake),
              "recalc_trajet() err Fin de sequence X9E1 (3d\\pz_pirog\\traj_pirog.txt)");
}

TEST_F(PirogTest, OrderingJoinsThePiecesByTheirNearestEndsAndMarksTheGaps) {
    // Piece 9 ends at x = 10. The nearest free end is X2E7 at 11, so piece 2 follows, forwards, up
    // to 30. From there X1E6 at 40 is closer than X1S4 at 100, so piece 1 is taken from its last
    // point back to its first.
    const std::string text = "$Mesh:X9E1 [0 0 0] $Mesh:W9A2 [5 0 0] $Mesh:X9S3 [10 0 0]"
                             " $Mesh:X1S4 [100 0 0] $Mesh:W1A5 [95 0 0] $Mesh:X1E6 [40 0 0]"
                             " $Mesh:X2E7 [11 0 0] $Mesh:W2A8 [20 0 0] $Mesh:X2S9 [30 0 0]";
    EXPECT_EQ(Order(*this, text, fake), "");
    PzPirogue& p = pz_Pirogue();
    std::vector<std::string> names;
    std::vector<int> gaps;
    for (int i = 0; i < p.nb_trajet; ++i) {
        names.push_back(pz_PointName(p.trajet[i].name));
        gaps.push_back(p.trajet[i].gap);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"X9E1", "W9A2", "X9S3", "X2E7", "W2A8", "X2S9", "X1E6", "W1A5",
                                               "X1S4"}));
    EXPECT_EQ(gaps, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The third piece read backwards from its last point; 10 units away: no gap. Now 20 away: a gap.
    const std::string far = "$Mesh:X9E1 [0 0 0] $Mesh:W9A2 [5 0 0] $Mesh:X9S3 [10 0 0]"
                            " $Mesh:X2E7 [30 0 0] $Mesh:W2A8 [40 0 0] $Mesh:X2S9 [50 0 0]";
    EXPECT_EQ(Order(*this, far, fake), "");
    // Index 3 is the first point of the second piece: the mark sits on the point after the break,
    // 30 - 10 = 20 units from X9S3.
    EXPECT_EQ(p.trajet[3].gap, 1);
}

TEST_F(PirogTest, PrintTrajetJoinsEachPiecesInnerPoints) {
    EXPECT_EQ(Read("$Mesh:X9E1 [0 0 0] $Mesh:W9A2 [5 0 0] $Mesh:W9A3 [6 0 0] $Mesh:X9S4 [10 0 0]"
                   " $Mesh:X1E5 [11 0 0] $Mesh:X1S6 [12 0 0]"),
              "");
    // Drops whatever reading the river logged, so that the comparison sees the printed path alone.
    fake.log.clear();
    print_trajet();
    // The numbers are indexes in the table. The two ends of a piece get a line each, the inner
    // points share one, and an empty line closes the piece.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"log 0 : X9E1", "log 1 : W9A2 - 2 : W9A3", "log 3 : X9S4",
                                                  "log ", "log 4 : X1E5", "log 5 : X1S6", "log "}));
}

TEST_F(PirogTest, TheShuffleLeavesTheBoardAsAlways) {
    EXPECT_EQ(Read(PirogRiverText(PirogSampleRiver())), "");
    init_plateau();
    for (PzPierre& stone : pz_Pirogue().pierres)
        std::strncpy(stone.point, "X9E1", 8);
    melange_plateau();
    // Each pair is sprite and tile, where sprite = 4 * tile + quarter turns. Position 1 has tile 2
    // turned once: 4 * 2 + 1 = 9. The fixture's Solve undoes exactly this board, for example with
    // three right clicks on position 1, so the two must change together.
    const int expected[9][2] = {{12, 3}, {9, 2}, {6, 1}, {22, 5}, {25, 6}, {3, 0}, {28, 7}, {19, 4}, {32, 8}};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(pz_Pirogue().plateau[k].sprite, expected[k][0]) << k;
        EXPECT_EQ(pz_Pirogue().plateau[k].tile, expected[k][1]) << k;
    }
    // The shuffled river is broken somewhere.
    bool broken = false;
    // Where the breaks fall is left open; a single marked gap is enough to show that the shuffle
    // moved the river along with the tiles.
    for (int i = 0; i < pz_Pirogue().nb_trajet; ++i)
        broken = broken || pz_Pirogue().trajet[i].gap != 0;
    EXPECT_TRUE(broken);
}

// Inside the parallelogram of a position (its borders belonging to the lines of the board's test).
int PositionByParallelogram(int x, int y) {
    for (int k = 0; k < 9; ++k) {
        const int col = k % 3, row = k / 3;
        // The corner where a position starts: a column adds (121, 46), a row adds (-89, 63).
        // Position 4, column 1 and row 1, starts at (302, 195).
        const double ox = 121 * col - 89 * row + 270, oy = 46 * col + 63 * row + 86;
        // Solve (x, y) = o + a (121, 46) + b (-89, 63).
        const double det = 121.0 * 63.0 - (-89.0) * 46.0;
        const double px = x - ox, py = y - oy;
        // Cramer's rule gives the share of the way along each side. For (286, 140) in position 0,
        // px = 16 and py = 54, so a = 5814 / 11717 and b = 5798 / 11717, both just under one half:
        // the middle of the tile.
        const double a = (px * 63.0 - (-89.0) * py) / det;
        const double b = (121.0 * py - 46.0 * px) / det;
        // Strict comparisons: a point exactly on a border belongs to no position.
        if (a > 0 && a < 1 && b > 0 && b < 1)
            return k;
    }
    return -1;
}

TEST(PzPirogueBoard, FindCaseAtAgreesWithTheParallelograms) {
    int inside = 0;
    for (int y = 0; y < 480; y += 3)
        for (int x = 0; x < 640; x += 3) {
            const int expected = PositionByParallelogram(x, y);
            // The check runs over the points outside the board too, where both functions must
            // answer -1.
            const int found = find_case_at(x, y);
            // The lines themselves are shared; away from them the two tests agree.
            if (expected >= 0 || found >= 0) {
                // A point counts as near a line when any of its eight neighbours falls in another
                // position, or in none. Such points are skipped, since the two tests may round a
                // border differently.
                bool onLine = false;
                for (int dy = -1; dy <= 1 && !onLine; ++dy)
                    for (int dx = -1; dx <= 1 && !onLine; ++dx)
                        onLine = PositionByParallelogram(x + dx, y + dy) != expected;
                if (onLine)
                    continue;
            }
            EXPECT_EQ(found, expected) << x << "," << y;
            inside += expected >= 0;
        }
    // Guards against a loop that compares nothing but -1 with -1. Nine tiles of 11717 pixels,
    // sampled at one pixel in nine, give about 11700 points before the border ones are skipped.
    EXPECT_GT(inside, 1000);
    // Left of the board a point has no column: no position, whatever its row.
    EXPECT_EQ(find_case_at(100, 160), -1);
    // Beyond the right edge too: by the sums above (620, 330) lies about 3.7 columns along in row
    // 1, while the columns end at 3.
    EXPECT_EQ(find_case_at(620, 330), -1);
    EXPECT_EQ(find_case_at(60, 200), -1);
}

TEST_F(PirogTest, AQuarterTurnMovesATilesPointsByMinusAQuarterAboutItsCentre) {
    EXPECT_EQ(Read(PirogRiverText(PirogSampleRiver())), "");
    init_plateau();
    PzPirogue& p = pz_Pirogue();
    // A copy, because the turn rewrites the points in place.
    const std::vector<TrajPoint> before(p.trajet, p.trajet + p.nb_trajet);
    for (int k = 0; k < kPzPirogueStones; ++k)
        std::strncpy(p.pierres[k].point, "X9E1", 8);
    const int position = 0;
    tourne_case_trajet(position, std::numbers::pi_v<float> * 0.5f);
    const Velkgen::Vec3 c = pz_PirogueCentre(position);
    // The call is given plus a quarter while the points turn by minus a quarter about the vertical
    // axis: one 10 units along x from the centre ends 10 units down y.
    const Eigen::AngleAxisd turn(-std::numbers::pi / 2, Eigen::Vector3d::UnitZ());
    int moved = 0;
    for (const TrajPoint& old : before) {
        // The ordering may have moved the point in the table: find it by name.
        const std::int32_t index = find_mesh_name(old.name);
        const TrajPoint& now = p.trajet[index];
        // Names count tiles from 1, so the points of tile 0, which lies on position 0 before any
        // shuffle, carry a 1 here. The other points must be exactly unchanged, not merely close.
        if (old.name[1] != '1') {
            EXPECT_EQ(now.x, old.x);
            continue;
        }
        const Eigen::Vector3d expected =
            Eigen::Vector3d(c.x, c.y, c.z) +
            turn * (Eigen::Vector3d(old.x, old.y, old.z) - Eigen::Vector3d(c.x, c.y, c.z));
        EXPECT_NEAR(now.x, expected.x(), 1e-3);
        EXPECT_NEAR(now.y, expected.y(), 1e-3);
        EXPECT_EQ(now.z, old.z);
        ++moved;
    }
    // Without this the test would pass on a river with no points on the turned tile.
    EXPECT_GT(moved, 10);
    // Three more turns complete the circle. The points come back only to within rounding, because
    // each turn works on the result of the one before, hence the tolerance below.
    for (int i = 0; i < 3; ++i)
        tourne_case_trajet(position, std::numbers::pi_v<float> * 0.5f);
    for (const TrajPoint& old : before) {
        const TrajPoint& now = p.trajet[find_mesh_name(old.name)];
        EXPECT_NEAR(now.x, old.x, 1e-3);
        EXPECT_NEAR(now.y, old.y, 1e-3);
    }
}

} // namespace
} // namespace pz_testing
