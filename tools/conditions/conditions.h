// A condition as both games' interpreters evaluate it, brought to one form: the conjunctions of
// comparisons of which one must hold. On it, what a builder can tell before play: a conjunction whose
// comparisons cannot all hold, a condition that holds only when another does, and branches of which one
// always holds. Names are compared whole (a zone's, an object's); numbers as the games' 32-bit integers,
// each given as its game reads it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace condition_judge {

enum class Op { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };

struct Comparison {
    enum class Kind { Variable, True, False };
    Kind kind = Kind::Variable;
    std::string key; // the variable as the game finds it, in one case
    Op op = Op::Equal;
    std::string value; // a decimal number as the game reads the literal, or a name in one case
    bool number = false;
    std::string text; // as written, for messages

    bool operator==(const Comparison& other) const {
        return kind == other.kind && key == other.key && op == other.op && value == other.value &&
               number == other.number;
    }
};

using Conjunction = std::vector<Comparison>;
// Holds when one of its conjunctions holds; a conjunction of no comparison always holds.
using Condition = std::vector<Conjunction>;

// The comparison that holds exactly when this one does not.
Comparison Negated(Comparison c);

// Two comparisons of the conjunction (or one, twice) that cannot both hold; none when they all can.
std::optional<std::pair<Comparison, Comparison>> Contradiction(const Conjunction& conjunction);

// Whether no conjunction of the condition can hold.
bool Never(const Condition& condition);

// Why a condition never holds: its first conjunction's reason, and whether the game's own state could
// still make it hold. A conjunction whose comparisons can hold together is asked of its places, which give
// their reason (and that) when they keep it from holding.
struct NeverReason {
    std::string why;
    bool settable = false;
};
using PlaceReason = std::function<std::optional<NeverReason>(const Conjunction&)>;
std::optional<NeverReason> WhyNever(const Condition& condition, const PlaceReason& place);

// Whether every time the first holds, the second does.
bool Implies(const Conjunction& first, const Conjunction& second);

// Whether the later condition holds only when the earlier does (every conjunction of it that can hold
// implies one of the earlier's).
bool Covers(const Condition& earlier, const Condition& later);

// Whether one of the conditions holds whatever the values.
bool Always(const std::vector<Condition>& conditions);

// The conjunctions of a conjunction of alternatives (each clause holds when one of its comparisons does),
// none when there would be more than a builder should weigh.
std::optional<Condition> FromClauses(const std::vector<std::vector<Comparison>>& clauses);

} // namespace condition_judge
