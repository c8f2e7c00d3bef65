/*
 * Checks the condition judge on whole numbers and names: which comparisons cannot hold together,
 * when an earlier condition takes every case of a later one, when branches leave no case out, and
 * how clauses multiply out into alternatives. C turns a short text into a comparison and All joins
 * several into a conjunction, so the tables below read as conditions. A condition is a list of
 * conjunctions, of which one has to hold.
 */
#include "tools/conditions/conditions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace cj = condition_judge;

// "A=1", "A!2", "A<3", "A>4", "A<=5", "A>=6", "Z=NAME", "true", "false".
cj::Comparison C(const std::string& text) {
    cj::Comparison c;
    c.text = text;
    if (text == "true" || text == "false") {
        c.kind = text == "true" ? cj::Comparison::Kind::True : cj::Comparison::Kind::False;
        return c;
    }
    // Apart from "true" and "false", a text must hold an operator: without one, at is npos and the
    // compare below throws std::out_of_range.
    std::size_t at = text.find_first_of("=!<>");
    c.key = text.substr(0, at);
    std::size_t value = at + 1;
    // The two-character operators are tried first, or "A<=5" would read as Less with the value
    // "=5". Here at is 1 and value moves from 2 to 3, leaving "5".
    if (text.compare(at, 2, "<=") == 0 || text.compare(at, 2, ">=") == 0) {
        c.op = text[at] == '<' ? cj::Op::LessEqual : cj::Op::GreaterEqual;
        ++value;
    } else {
        c.op = text[at] == '='   ? cj::Op::Equal
               : text[at] == '!' ? cj::Op::NotEqual
               : text[at] == '<' ? cj::Op::Less
                                 : cj::Op::Greater;
    }
    c.value = text.substr(value);
    // Only the first character decides: "-5" and "3" count as numbers, "CLOCHE" as a name. The
    // cast keeps isdigit defined for negative chars.
    c.number =
        !c.value.empty() && (std::isdigit(static_cast<unsigned char>(c.value[0])) != 0 || c.value[0] == '-');
    return c;
}

cj::Conjunction All(const std::vector<std::string>& texts) {
    cj::Conjunction all;
    for (const std::string& t : texts)
        all.push_back(C(t));
    return all;
}

// Values are whole numbers, so N>5 with N<7 leaves just 6, and adding N!6 leaves nothing, though
// no two of the three clash by themselves.
TEST(Conditions, ComparisonsThatCannotHoldTogether) {
    const struct {
        std::vector<std::string> conjunction;
        bool contradiction;
    } kCases[] = {
        {{"VUE=8", "VUE=9"}, true},
        {{"VUE=8", "VUE=8"}, false},
        {{"Z=CLOCHE", "Z=MARQUE"}, true},
        {{"Z=CLOCHE", "Z!CLOCHE"}, true},
        {{"Z=CLOCHE", "Z!MARQUE"}, false},
        {{"N>5", "N<3"}, true},
        {{"N>5", "N<7"}, false},
        {{"N>5", "N<7", "N!6"}, true},
        {{"N>=5", "N<=5"}, false},
        {{"N>=5", "N<=5", "N!5"}, true},
        {{"VUE=8", "Z=CLOCHE"}, false},
        // A variable compared with a name and a number is not judged.
        {{"Z=CLOCHE", "Z=3"}, false},
        // Past the games' 32-bit values: not judged, and no sum runs over.
        {{"N>9223372036854775807", "N<5"}, false},
        {{"N<4294967296", "N>4294967296"}, false},
        // No 32-bit value passes these.
        {{"N>2147483647"}, true},
        {{"N<-2147483648"}, true},
        {{"N>=2147483647", "N<=2147483647"}, false},
        {{"N=-5", "N>-6"}, false},
        {{"N=-5", "N>-5"}, true},
        {{"false"}, true},
        {{"true", "VUE=1"}, false},
    };
    for (const auto& c : kCases) {
        // The label shows the first two comparisons at most, so a row with a third reads like the
        // row without it.
        SCOPED_TRACE(c.conjunction.front() + (c.conjunction.size() > 1 ? " & " + c.conjunction[1] : ""));
        EXPECT_EQ(cj::Contradiction(All(c.conjunction)).has_value(), c.contradiction);
    }
    // The clashing pair need not be adjacent: Z=CLOCHE is passed over, and the two come back in
    // the order they were written.
    const auto pair = cj::Contradiction(All({"VUE=8", "Z=CLOCHE", "VUE=9"}));
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->first.text, "VUE=8");
    EXPECT_EQ(pair->second.text, "VUE=9");
}

// Covered means that the earlier condition holds wherever the later one does. N>3 covers N=5 but
// not N>2, which also lets 3 through.
TEST(Conditions, ALaterConditionCoveredByAnEarlierOne) {
    const struct {
        cj::Condition earlier, later;
        bool covered;
    } kCases[] = {
        {{All({"VUE=8"})}, {All({"VUE=8", "Z=CLOCHE"})}, true},
        {{All({"VUE=8", "Z=CLOCHE"})}, {All({"VUE=8"})}, false},
        {{All({"VUE=8", "Z=CLOCHE"})}, {All({"VUE=8", "Z=CLOCHE"})}, true},
        {{All({"N>3"})}, {All({"N=5"})}, true},
        {{All({"N>3"})}, {All({"N>2"})}, false},
        {{All({"N!0"})}, {All({"N>0"})}, true},
        {{All({"Z!CLOCHE"})}, {All({"Z=MARQUE"})}, true},
        // Either alternative of the earlier one covers its part of the later.
        {{All({"VUE=8", "Z=CLOCHE"}), All({"VUE=8", "Z=MARQUE"})}, {All({"VUE=8", "Z=MARQUE"})}, true},
        {{All({"VUE=8", "Z=CLOCHE"})}, {All({"VUE=8", "Z=CLOCHE"}), All({"VUE=8", "Z=MARQUE"})}, false},
        // A later condition that never holds is named as such, not as covered.
        {{All({"VUE=1"})}, {All({"VUE=8", "VUE=9"})}, false},
        {{All({"true"})}, {All({"VUE=3"})}, true},
    };
    for (std::size_t n = 0; n < std::size(kCases); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(cj::Covers(kCases[n].earlier, kCases[n].later), kCases[n].covered);
    }
}

// The branches must together leave no value out: N<5 and N>4 meet between 4 and 5, while N<5 and
// N>5 miss 5.
TEST(Conditions, BranchesOfWhichOneAlwaysHolds) {
    EXPECT_TRUE(cj::Always({{All({"Z=BELL"})}, {All({"Z!BELL"})}}));
    EXPECT_TRUE(cj::Always({{All({"N<5"}), All({"N>=5"})}}));
    EXPECT_TRUE(cj::Always({{All({"N<5"})}, {All({"N>4"})}}));
    EXPECT_FALSE(cj::Always({{All({"N<5"})}, {All({"N>5"})}}));
    EXPECT_TRUE(cj::Always({{All({"true"})}}));
    EXPECT_FALSE(cj::Always({{All({"Z=BELL"})}, {All({"Z=ALTAR"})}}));
    // Alternatives on two variables cover nothing together.
    EXPECT_FALSE(cj::Always({{All({"A=1"})}, {All({"B!1"})}}));
    // Conjunctions of two comparisons are not weighed.
    EXPECT_FALSE(cj::Always({{All({"A=1", "B=1"})}, {All({"A!1"})}}));
}

TEST(Conditions, ClausesOfAlternativesBecomeConjunctions) {
    const auto condition = cj::FromClauses({{C("VUE=8")}, {C("Z=CLOCHE"), C("Z=MARQUE")}});
    ASSERT_TRUE(condition.has_value());
    // Stops the test before the indexing below could run past the end. One alternative times two
    // gives two conjunctions.
    ASSERT_EQ(condition->size(), 2u);
    EXPECT_EQ((*condition)[0], All({"VUE=8", "Z=CLOCHE"}));
    EXPECT_EQ((*condition)[1], All({"VUE=8", "Z=MARQUE"}));
    // Too many to weigh: none.
    std::vector<std::vector<cj::Comparison>> wide(9, {C("A=1"), C("A=2")});
    // Nine clauses of two alternatives would multiply out to 2^9 = 512 conjunctions.
    EXPECT_FALSE(cj::FromClauses(wide).has_value());
}

} // namespace
