/*
 * Judges conditions by what 32-bit integers and whole names allow. CanAllHold decides for the
 * comparisons of one variable, and Contradiction applies it to each variable of a conjunction.
 * Never, WhyNever and Always build on Contradiction, while Implies and through it Covers also add
 * the opposite of a wanted comparison and ask whether the set still can hold. What cannot be
 * judged counts as able to hold, so a contradiction is reported only when it is proven.
 * FromClauses brings a condition into the form that the others take.
 */
#include "tools/conditions/conditions.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <set>

namespace condition_judge {

namespace {

// Conditions beyond this many conjunctions are left to play.
constexpr std::size_t kMostConjunctions = 256;

// The values a variable of either game holds: a 32-bit integer.
constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();

// A number as its game reads it; one no game's reader gives (past the 32-bit values) is left unjudged.
std::optional<std::int64_t> NumberOf(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end is compared too: "12a"
    // reads 12 but is refused.
    if (error != std::errc() || end != text.data() + text.size() || value > kHighest || value < kLowest)
        return std::nullopt;
    return value;
}

// Whether comparisons of one variable can all hold at once. A variable compared with both numbers and
// names, or a name by its order, is not judged: they can.
bool CanAllHold(const std::vector<const Comparison*>& comparisons) {
    bool numbers = false, names = false;
    for (const Comparison* c : comparisons)
        (c->number ? numbers : names) = true;
    if (numbers && names)
        return true;
    if (names) {
        std::optional<std::string> equal;
        std::set<std::string> unequal;
        for (const Comparison* c : comparisons) {
            if (c->op == Op::Equal) {
                if (equal && *equal != c->value)
                    return false;
                equal = c->value;
            } else if (c->op == Op::NotEqual) {
                unequal.insert(c->value);
            }
        }
        // With no equality some name outside the excluded ones is left, so inequalities alone can
        // hold. An equality fails only when its own name is excluded.
        return !equal || !unequal.contains(*equal);
    }
    // A variable holds no value past its 32 bits: (X>2147483647) never holds.
    std::int64_t low = kLowest, high = kHighest;
    std::set<std::int64_t> unequal;
    for (const Comparison* c : comparisons) {
        const std::optional<std::int64_t> v = NumberOf(c->value);
        // One number that cannot be read leaves the whole variable unjudged, even when its other
        // comparisons conflict.
        if (!v)
            return true;
        switch (c->op) {
        case Op::Equal:
            low = std::max(low, *v);
            high = std::min(high, *v);
            break;
        case Op::NotEqual:
            unequal.insert(*v);
            break;
        case Op::Less:
            // Whole numbers let a strict bound become an inclusive one: X<5 gives a highest value
            // of 4. The sum is done in 64 bits, so stepping below the lowest 32-bit value does not
            // overflow.
            high = std::min(high, *v - 1);
            break;
        case Op::LessEqual:
            high = std::min(high, *v);
            break;
        case Op::Greater:
            low = std::max(low, *v + 1);
            break;
        case Op::GreaterEqual:
            low = std::max(low, *v);
            break;
        }
    }
    if (low > high)
        return false;
    // Only excluded values inside the range take anything from it, and the set counts a repeated
    // one once. X>=3, X<=4, X!=3 and X!=4 leave 2 values in the range with 2 excluded, so nothing
    // remains.
    const auto inside = static_cast<std::int64_t>(
        std::count_if(unequal.begin(), unequal.end(), [&](std::int64_t v) { return v >= low && v <= high; }));
    return high - low + 1 > inside;
}

// The pointers lead into the conjunction and are good only while it lives unchanged. They keep its
// order, which Contradiction needs to recognise a variable's first comparison.
std::vector<const Comparison*> Of(const Conjunction& conjunction, const std::string& key) {
    std::vector<const Comparison*> same;
    for (const Comparison& c : conjunction)
        if (c.kind == Comparison::Kind::Variable && c.key == key)
            same.push_back(&c);
    return same;
}

} // namespace

// Only the kind or the operator changes. The text stays as written, so a negated comparison serves
// for judging and not for messages.
Comparison Negated(Comparison c) {
    switch (c.kind) {
    case Comparison::Kind::True:
        c.kind = Comparison::Kind::False;
        return c;
    case Comparison::Kind::False:
        c.kind = Comparison::Kind::True;
        return c;
    case Comparison::Kind::Variable:
        break;
    }
    switch (c.op) {
    case Op::Equal:
        c.op = Op::NotEqual;
        break;
    case Op::NotEqual:
        c.op = Op::Equal;
        break;
    case Op::Less:
        c.op = Op::GreaterEqual;
        break;
    case Op::GreaterEqual:
        c.op = Op::Less;
        break;
    case Op::Greater:
        c.op = Op::LessEqual;
        break;
    case Op::LessEqual:
        c.op = Op::Greater;
        break;
    }
    return c;
}

std::optional<std::pair<Comparison, Comparison>> Contradiction(const Conjunction& conjunction) {
    for (const Comparison& c : conjunction)
        if (c.kind == Comparison::Kind::False)
            return std::pair{c, c};
    for (std::size_t i = 0; i < conjunction.size(); ++i) {
        const Comparison& first = conjunction[i];
        if (first.kind != Comparison::Kind::Variable)
            continue;
        const std::vector<const Comparison*> same = Of(conjunction, first.key);
        // Comparing addresses lets each variable be judged once, at its first comparison; its
        // later ones are passed over.
        if (same.front() != &first || CanAllHold(same))
            continue;
        // The first two that cannot both hold, else the first and the last of the variable.
        for (std::size_t a = 0; a < same.size(); ++a)
            for (std::size_t b = a + 1; b < same.size(); ++b)
                if (!CanAllHold({same[a], same[b]}))
                    return std::pair{*same[a], *same[b]};
        // Reached when the variable's comparisons fail only as a whole, or when there is just one.
        // X>=3, X<=4, X!=3, X!=4 have no conflicting pair, so X>=3 and X!=4 are given.
        // X>2147483647 alone is given twice, which WhyNever words as "never holds".
        return std::pair{*same.front(), *same.back()};
    }
    return std::nullopt;
}

bool Never(const Condition& condition) {
    // A condition of no conjunctions counts as never holding, since all_of is true for an empty
    // range.
    return std::all_of(condition.begin(), condition.end(),
                       [](const Conjunction& c) { return Contradiction(c).has_value(); });
}

std::optional<NeverReason> WhyNever(const Condition& condition, const PlaceReason& place) {
    // Without a conjunction there is no reason to give, so the answer is none here although Never
    // says true.
    if (condition.empty())
        return std::nullopt;
    NeverReason reason;
    for (const Conjunction& c : condition) {
        std::optional<NeverReason> why;
        if (const auto pair = Contradiction(c))
            why = NeverReason{pair->first == pair->second
                                  ? pair->first.text + " never holds"
                                  : pair->first.text + " and " + pair->second.text + " cannot both hold",
                              false};
        else
            why = place(c);
        // One conjunction that may hold is enough for the condition to hold, so reasons found for
        // earlier ones are dropped.
        if (!why)
            return std::nullopt;
        if (reason.why.empty())
            reason.why = why->why;
        // The text comes from the first conjunction that gives one, but any conjunction the game's
        // state could satisfy makes the whole condition settable.
        reason.settable = reason.settable || why->settable;
    }
    return reason;
}

// A first conjunction that cannot hold implies everything. Otherwise every comparison of the
// second must follow from those the first makes of the same variable; X>5 implies X>=3, because
// with the opposite X<3 the range runs from 6 to 2.
bool Implies(const Conjunction& first, const Conjunction& second) {
    if (Contradiction(first))
        return true;
    for (const Comparison& wanted : second) {
        if (wanted.kind == Comparison::Kind::True ||
            std::find(first.begin(), first.end(), wanted) != first.end())
            continue;
        // A first conjunction that itself holds a False comparison has already returned as a
        // contradiction, so nothing left can imply this one.
        if (wanted.kind == Comparison::Kind::False)
            return false;
        // The first implies the comparison when it cannot hold with the comparison's opposite.
        std::vector<const Comparison*> same = Of(first, wanted.key);
        if (same.empty())
            return false;
        const Comparison opposite = Negated(wanted);
        same.push_back(&opposite);
        if (CanAllHold(same))
            return false;
    }
    return true;
}

bool Covers(const Condition& earlier, const Condition& later) {
    // Stays false when no conjunction of the later condition can hold, so a condition that never
    // holds is not also reported as covered.
    bool any = false;
    for (const Conjunction& c : later) {
        if (Contradiction(c))
            continue;
        any = true;
        // One earlier conjunction must follow by itself; alternatives are not joined. X>0 is not
        // found covered by "X<5 or X>3", though together those take every value.
        if (std::none_of(earlier.begin(), earlier.end(), [&](const Conjunction& e) { return Implies(c, e); }))
            return false;
    }
    return any;
}

bool Always(const std::vector<Condition>& conditions) {
    Conjunction opposites;
    for (const Condition& condition : conditions)
        for (const Conjunction& c : condition) {
            // A conjunction of True comparisons alone holds at once, and so does an empty one, for
            // which all_of is true.
            if (std::all_of(c.begin(), c.end(),
                            [](const Comparison& x) { return x.kind == Comparison::Kind::True; }))
                return true;
            // Only single comparisons are gathered, because the opposite of a longer conjunction
            // is a choice and not one comparison. X<5 and X>=5 give the opposites X>=5 and X<5,
            // which contradict, so one of the two always holds.
            if (c.size() == 1)
                opposites.push_back(Negated(c.front()));
        }
    // The alternatives of one comparison each cover every value when no value escapes them all.
    return Contradiction(opposites).has_value();
}

std::optional<Condition> FromClauses(const std::vector<std::vector<Comparison>>& clauses) {
    // The start is one empty conjunction, which always holds, so no clauses give a condition that
    // always holds. A clause without alternatives empties the result, which then never holds.
    Condition result{Conjunction{}};
    for (const std::vector<Comparison>& clause : clauses) {
        // The product is the exact size of the next step and is tested before anything is built.
        // Eight clauses of two alternatives reach 256 and pass; a ninth would make 512 and gives
        // none.
        if (clause.size() * result.size() > kMostConjunctions)
            return std::nullopt;
        Condition next;
        for (const Conjunction& c : result)
            for (const Comparison& alternative : clause) {
                Conjunction grown = c;
                grown.push_back(alternative);
                next.push_back(std::move(grown));
            }
        result = std::move(next);
    }
    return result;
}

} // namespace condition_judge
