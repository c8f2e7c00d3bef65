// Conditions: the joins, the value forms by variable, flags, and names too long.
#include "tests/game1/scene/interp_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using interp_testing::InterpTest;

// One row of the table: the text that follows "/con", the state to set first, and what the
// evaluation must give and leave behind.
struct ConditionCase {
    const char* text;
    std::vector<std::pair<const char*, int>> variables;
    std::vector<std::pair<int, int>> flags;
    // True when the evaluation returns a position, false when it returns null.
    bool holds;
    int fatals;                                     // an unknown name shows that the term was read
    std::vector<std::pair<const char*, int>> after; // variables the parsing left
};

class ConditionTest : public InterpTest, public testing::WithParamInterface<ConditionCase> {};

// Loads the row's text as a one-line chapter and evaluates it in place, with the same held object
// and animation frames for each row.
TEST_P(ConditionTest, Holds) {
    const ConditionCase& c = GetParam();
    ASSERT_TRUE(Load(1, std::string("/con") + c.text + "\n"));
    for (const auto& [name, value] : c.variables)
        V(name) = value;
    for (const auto& [flag, value] : c.flags)
        Interp_Flags[flag] = value;
    Answers().heldObjects = {0};   // Cle
    // Lampe and Brume are both number 1 in their own lists, so the second half of the key tells
    // them apart: 2 for the object, 1 for the character.
    Answers().frames[{1, 2}] = 5;  // Lampe's animation at frame 5
    Answers().frames[{1, 1}] = 12; // Brume's at 12
    // Skips the four characters of "/con"; the row's text follows at once, with whatever space it
    // has.
    const char* position = Interp_GetChapterText() + 4;
    const char* end = Interp_EvalCondition(position);
    EXPECT_EQ(end != nullptr, c.holds) << c.text;
    // A condition that holds must have used up its whole line, even one without any term, and stop
    // at the line end. Null must not be read, hence the test first.
    if (end != nullptr) {
        EXPECT_EQ(*end, '\r');
    }
    EXPECT_EQ(Fatals(), c.fatals) << c.text;
    for (const auto& [name, value] : c.after)
        EXPECT_EQ(V(name), value) << c.text << " " << name;
}

// These two lengths lie on either side of the limit. A name of 63 characters is still looked up,
// and being unknown gives a fatal; one of 64 is refused before the lookup, so the condition is
// false with no fatal.
const std::string kName63(63, 'N');
const std::string kName64(64, 'N');
// Kept as named strings because the rows hold only their c_str() pointers, which must stay valid
// until the tests run.
const std::string kTerm63 = "(" + kName63 + "=1)";
const std::string kTerm64 = "(" + kName64 + "=1)";

// In the first row A holds, B does not and C does: A and (B or C) is true. UNKNOWN serves as a
// probe: where no fatal is expected, the term was skipped because the result was already settled,
// as after a false A before '&' or a true A before '|'. Two terms with no join use the previous
// one, or '&' at the start. Flag and frame terms leave the value they read in their variable, so
// NUMFRAMEOBJET=Lampe,5 leaves 5 there, and a flag number out of range reads as 0.
INSTANTIATE_TEST_SUITE_P(
    Interp, ConditionTest,
    testing::Values(
        // Joins: '|' binds tighter than '&'.
        ConditionCase{"(A=1)&(B=2)|(C=3)", {{"A", 1}, {"B", 0}, {"C", 3}}, {}, true, 0, {}},
        ConditionCase{"(A=1)&(UNKNOWN=2)|(C=3)", {{"A", 0}}, {}, false, 0, {}},
        ConditionCase{"(A=1)|(UNKNOWN=1)", {{"A", 1}}, {}, true, 0, {}},
        ConditionCase{"(A=1)|(B=1)&(C=1)", {{"B", 1}, {"C", 1}}, {}, true, 0, {}},
        ConditionCase{"(A=1)|(B=1)&(C=1)", {{"B", 1}}, {}, false, 0, {}},
        ConditionCase{"(A=1)|(UNKNOWN=1)&(C=1)", {{"A", 1}, {"C", 1}}, {}, true, 0, {}},
        ConditionCase{"(A=1)|(B=1)", {}, {}, false, 0, {}},
        ConditionCase{"(A=1) (B=1)", {{"A", 1}}, {}, false, 0, {}}, // no join: the previous kind
        ConditionCase{"(A=1)| (B=1) (C=1)", {{"C", 1}}, {}, true, 0, {}},
        // Operators and numbers.
        ConditionCase{"(A<5)", {{"A", 4}}, {}, true, 0, {}},
        ConditionCase{"(A<5)", {{"A", 5}}, {}, false, 0, {}},
        ConditionCase{"(A>5)", {{"A", 6}}, {}, true, 0, {}},
        ConditionCase{"(A!5)", {{"A", 6}}, {}, true, 0, {}},
        ConditionCase{"(A!5)", {{"A", 5}}, {}, false, 0, {}},
        ConditionCase{"(a= \t7)", {{"A", 7}}, {}, true, 0, {}},
        ConditionCase{"(A=-3)", {{"A", -3}}, {}, true, 0, {}},
        ConditionCase{"(A=99999999999)", {{"A", 2147483647}}, {}, true, 0, {}},
        ConditionCase{"", {}, {}, true, 0, {}}, ConditionCase{" no term at all", {}, {}, true, 0, {}},
        // Flags: the value goes through the variable FLAG.
        ConditionCase{"(FLAG12=1)", {}, {{12, 1}}, true, 0, {{"FLAG", 1}}},
        ConditionCase{"(flag12=0)", {}, {{12, 1}}, false, 0, {{"FLAG", 1}}},
        ConditionCase{"(FLAG1023=3)", {}, {{1023, 3}}, true, 0, {}},
        ConditionCase{"(FLAG1024=0)", {{"FLAG", 5}}, {}, true, 0, {{"FLAG", 0}}},
        ConditionCase{"(FLAG99999999999=0)", {}, {}, true, 0, {}},
        ConditionCase{"(FLAG=2)", {{"FLAG", 2}}, {}, true, 0, {}},
        // Value forms by variable.
        ConditionCase{"(SACADOS=Cle)", {}, {}, true, 0, {{"SACADOS", 4}}},
        ConditionCase{"(SACADOS=Lampe)", {}, {}, false, 0, {{"SACADOS", 0}}},
        ConditionCase{"(SACADOS=NOT_Lampe)", {}, {}, true, 0, {{"SACADOS", 7}}},
        ConditionCase{"(SACADOS=NOT_Cle)", {}, {}, false, 0, {}},
        ConditionCase{"(SUJET=Tour)", {{"SUJET", 12}}, {}, true, 0, {}},
        ConditionCase{"(OBJETENMAIN=Lampe)", {{"OBJETENMAIN", 1}}, {}, true, 0, {}},
        ConditionCase{"(CLICOBJET=CHEVAL)", {{"CLICOBJET", 2}}, {}, true, 0, {}},
        ConditionCase{"(DEPOSEOBJ=Cle)", {{"DEPOSEOBJ", 0}}, {}, true, 0, {}},
        ConditionCase{"(CLICPERSO=Brume)", {{"CLICPERSO", 1}}, {}, true, 0, {}},
        ConditionCase{"(CLICZONE=Fenetre)", {{"CLICZONE", 1}}, {}, true, 0, {}},
        ConditionCase{"(A=Fenetre)", {{"A", 1}}, {}, true, 0, {}},
        ConditionCase{"(NUMFRAMEOBJET=Lampe,5)", {}, {}, true, 0, {{"NUMFRAMEOBJET", 5}}},
        ConditionCase{"(NUMFRAMEOBJET=Cle,0)", {{"NUMFRAMEOBJET", 3}}, {}, true, 0, {{"NUMFRAMEOBJET", 0}}},
        ConditionCase{"(NUMFRAMEPERSO>Brume,10)", {}, {}, true, 0, {{"NUMFRAMEPERSO", 12}}},
        ConditionCase{"(NUMFRAMEPERSO=Ash,-1)", {}, {}, true, 0, {{"NUMFRAMEPERSO", -1}}},
        // Unknown names are fatal reports; names of 64 characters or more make the condition false.
        ConditionCase{"(UNKNOWN=1)", {}, {}, false, 1, {}},
        ConditionCase{"(CLICZONE=Nowhere)", {}, {}, false, 1, {}},
        ConditionCase{"(NAME_OF_THIRTY_ONE_CHARACTERS_X=0)", {}, {}, true, 0, {}},
        ConditionCase{kTerm63.c_str(), {}, {}, false, 1, {}},
        ConditionCase{kTerm64.c_str(), {}, {}, false, 0, {}}));

// The name of 70 characters makes the condition false and is logged with its first 63. The flag
// out of range is milder: it reads as 0, so "=0" holds, and one warning is given.
TEST_F(InterpTest, ConditionNamesTooLongAreLoggedAndFlagsOutOfRangeWarned) {
    ASSERT_TRUE(Load(1, "/con (" + std::string(70, 'X') + "=1)\n/con (FLAG2000=0)\n"));
    const char* text = Interp_GetChapterText();
    // Drops the lines logged by the load, leaving those of the evaluation.
    NewLogLines();
    EXPECT_EQ(Interp_EvalCondition(text + 4), nullptr);
    const std::vector<std::string> logged = LogWith("Nom de Variable Trop long!!");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("      Nom de Variable Trop long!! " + std::string(63, 'X')), std::string::npos);

    // Empties the reports in the same way before the second condition, whose single report is
    // checked.
    Reports();
    const char* second = std::strstr(text, "/con (FLAG2000");
    EXPECT_NE(Interp_EvalCondition(second + 4), nullptr);
    const std::vector<std::string> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("FLAG hors limites"), std::string::npos);
    // The offset told is that of the opening parenthesis, five characters past the start of "/con
    // (".
    EXPECT_NE(reports[0].find("chapi001.con, octet " + std::to_string(second + 5 - text)), std::string::npos)
        << reports[0];
}

} // namespace
