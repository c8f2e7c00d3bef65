#include "tools/world1/world1_conditions.h"

#include "engine/scene/decimal.h"
#include "game1/scene/interp_internal.h"
#include "tools/conditions/conditions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>

namespace Velkgen::World1 {

namespace cj = condition_judge;

namespace {

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string Trimmed(const std::string& text) {
    const std::size_t from = text.find_first_not_of(" \t");
    return from == std::string::npos ? std::string()
                                     : text.substr(from, text.find_last_not_of(" \t") - from + 1);
}

// One term "(NAME op VALUE)" as the game compares it: a flag by its number, an animation's frame by its
// object or character, the bag by the object and whether it is held; names in upper case.
std::optional<cj::Comparison> ReadTerm(const std::string& inside) {
    const std::size_t at = inside.find_first_of("=<>!#,+-");
    if (at == std::string::npos)
        return std::nullopt;
    cj::Comparison c;
    c.text = "(" + inside + ")";
    c.key = Upper(Trimmed(inside.substr(0, at)));
    switch (inside[at]) {
    case '=':
        c.op = cj::Op::Equal;
        break;
    case '<':
        c.op = cj::Op::Less;
        break;
    case '>':
        c.op = cj::Op::Greater;
        break;
    case '!':
        c.op = cj::Op::NotEqual;
        break;
    default:
        return std::nullopt;
    }
    std::string value = Upper(Trimmed(inside.substr(at + 1)));
    if ((c.key == "NUMFRAMEOBJET" || c.key == "NUMFRAMEPERSO") && value.find(',') != std::string::npos) {
        c.key += ":" + Trimmed(value.substr(0, value.find(',')));
        value = Trimmed(value.substr(value.find(',') + 1));
    } else if (c.key == "SACADOS") {
        // Held or not: the comparison the game makes of the object's number with itself or -1.
        const bool without = value.starts_with("NOT_");
        c.key += ":" + (without ? value.substr(4) : value);
        if (c.op != cj::Op::Equal)
            c.key += ":" + c.text; // judged only against itself
        value = without ? "OUT" : "IN";
    }
    // As the game reads the value: a flag's always as a number, the frame after the comma as one, any
    // other as a number when it starts as one (a sign or not), saturated at the 32-bit bounds.
    const bool flag = interp::FlagNumber(c.key.data(), static_cast<int>(c.key.size())) >= 0;
    const bool frame = c.key.starts_with("NUMFRAME") && c.key.find(':') != std::string::npos;
    if (flag || frame || interp::StartsNumber(value.data(), value.data() + value.size())) {
        c.number = true;
        value = std::to_string(ParseDecimal(value.data(), value.data() + value.size()));
    }
    c.value = value;
    return c;
}

// A condition as the game reads it: each term joined by the first '|' or '&' before the next '(' (a
// '|' makes it one of alternatives, which the next '&' term closes; the first kind carries on when
// neither comes). Alternatives that no '&' term closes let the condition hold whatever they give.
std::optional<cj::Condition> ReadCondition(const std::string& text) {
    std::vector<std::vector<cj::Comparison>> clauses;
    std::vector<cj::Comparison> clause;
    bool alternative = false;
    for (std::size_t open = text.find('('); open != std::string::npos;) {
        const std::size_t next = text.find('(', open + 1);
        const std::size_t stop = next == std::string::npos ? text.size() : next;
        const std::size_t join = text.find_first_of("|&", open + 1);
        if (join < stop)
            alternative = text[join] == '|';
        else if (next == std::string::npos)
            alternative = false;
        const std::size_t close = text.find(')', open + 1);
        const std::optional<cj::Comparison> term =
            ReadTerm(text.substr(open + 1, std::min(close, stop) - open - 1));
        if (!term)
            return std::nullopt;
        clause.push_back(*term);
        if (!alternative) {
            clauses.push_back(std::move(clause));
            clause.clear();
        }
        open = next;
    }
    return cj::FromClauses(clauses);
}

std::optional<cj::Condition> Both(const cj::Condition& guard, const cj::Condition& condition) {
    cj::Condition both;
    for (const cj::Conjunction& a : guard)
        for (const cj::Conjunction& b : condition) {
            cj::Conjunction c = a;
            c.insert(c.end(), b.begin(), b.end());
            both.push_back(std::move(c));
        }
    return both.size() > 256 ? std::nullopt : std::optional(both);
}

// What a line's condition is, after its keyword.
std::string BodyOf(const std::string& raw) {
    std::string line = Trimmed(raw);
    std::size_t at = 1;
    while (at < line.size() && std::isalnum(static_cast<unsigned char>(line[at])) != 0)
        ++at;
    return line.substr(at);
}

struct Path {
    std::size_t line;
    cj::Condition condition;
};

class Judge {
public:
    Judge(const std::vector<std::string>& lines, const ChapterPlaces& places,
          const std::function<std::string(std::size_t)>& where)
        : lines_(lines), places_(places), where_(where) {}

    // A guard, judged alone: false when it never holds, and its group with it.
    bool Guard(std::size_t line, const cj::Condition& guard) { return !Never(line, guard, std::nullopt); }

    // A condition that runs its lines when it holds, after the earlier ones of its pass.
    void Runs(std::size_t line, const cj::Condition& condition, std::optional<std::size_t> guard,
              std::vector<Path>& earlier) {
        if (Never(line, condition, guard))
            return;
        for (const Path& e : earlier) {
            if (!cj::Covers(e.condition, condition))
                continue;
            const bool same = cj::Covers(condition, e.condition);
            faults_.push_back(
                {ConditionFault::Kind::Shadowed, true, line,
                 "this condition never runs its lines: " +
                     (same ? "it is given at " + where_(e.line) + " already, " + Shown(e.line) + ", which"
                           : "whenever it holds, " + Shown(e.line) + " at " + where_(e.line) +
                                 " holds too, and") +
                     " comes first in the pass (the game runs the first that holds)"});
            return;
        }
        earlier.push_back({line, condition});
        AnyView(line, condition);
    }

    std::vector<ConditionFault> Faults() { return std::move(faults_); }

private:
    // A zone's name is looked up alone: a condition on a zone of several views that names none of them runs
    // at a click on it in any.
    void AnyView(std::size_t line, const cj::Condition& condition) {
        for (const cj::Conjunction& c : condition) {
            const auto has = [&](const char* key) {
                return std::find_if(c.begin(), c.end(), [&](const cj::Comparison& x) {
                    return x.kind == cj::Comparison::Kind::Variable && x.key == key && x.op == cj::Op::Equal;
                });
            };
            const auto zone = has("CLICZONE");
            if (zone == c.end() || zone->number || has("VUE") != c.end())
                continue;
            const auto views = places_.zoneViews.find(zone->value);
            if (views == places_.zoneViews.end() || views->second.size() < 2)
                continue;
            std::string in;
            for (const int v : views->second)
                in += (in.empty() ? "" : ", ") + std::to_string(v);
            faults_.push_back({ConditionFault::Kind::AnyView, false, line,
                               "this condition names the zone " + zone->value + " of " + zone->text +
                                   " and no view: it is a zone of views " + in +
                                   ", and a click on it in any of them runs these lines; name the view "
                                   "with (VUE=N) unless that is meant"});
            return;
        }
    }

private:
    std::string Shown(std::size_t line) const { return Trimmed(lines_[line]); }

    // A zone compared with a view that has no zone of that name.
    std::optional<cj::NeverReason> OutOfPlace(const cj::Conjunction& c) const {
        const auto equal = [&](const char* key) -> const cj::Comparison* {
            const auto found = std::find_if(c.begin(), c.end(), [&](const cj::Comparison& x) {
                return x.kind == cj::Comparison::Kind::Variable && x.key == key && x.op == cj::Op::Equal;
            });
            return found == c.end() ? nullptr : &*found;
        };
        const cj::Comparison* view = equal("VUE");
        const cj::Comparison* zone = equal("CLICZONE");
        if (view == nullptr || zone == nullptr || !view->number || zone->number)
            return std::nullopt;
        const auto views = places_.zoneViews.find(zone->value);
        int number = 0;
        const char* digits = view->value.data();
        if (std::from_chars(digits, digits + view->value.size(), number).ec != std::errc() ||
            views == places_.zoneViews.end() || views->second.contains(number))
            return std::nullopt;
        std::string in;
        for (const int v : views->second)
            in += (in.empty() ? "" : ", ") + std::to_string(v);
        return cj::NeverReason{"the zone " + zone->value + " of " + zone->text + " is no zone of view " +
                                   view->value + " of " + view->text + " (it is in view " + in +
                                   "), so a click never sets it there",
                               places_.zonesSet.contains(zone->value)};
    }

    bool Never(std::size_t line, const cj::Condition& condition, std::optional<std::size_t> guard) {
        const std::optional<cj::NeverReason> reason =
            cj::WhyNever(condition, [&](const cj::Conjunction& c) { return OutOfPlace(c); });
        if (!reason)
            return false;
        faults_.push_back(
            {ConditionFault::Kind::Never, !reason->settable, line,
             "this condition never holds: " + reason->why +
                 (guard ? " (with the guard of its group, " + Shown(*guard) + " at " + where_(*guard) + ")"
                        : std::string()) +
                 (reason->settable
                      ? "; only a chapter's own CLICZONE command can set it there, which may be meant"
                      : "")});
        return true;
    }

    const std::vector<std::string>& lines_;
    const ChapterPlaces& places_;
    const std::function<std::string(std::size_t)>& where_;
    std::vector<ConditionFault> faults_;
};

} // namespace

ChapterLine KindOf(const std::string& raw) {
    const std::size_t start = raw.find_first_not_of(" \t");
    const std::string line = start == std::string::npos ? std::string() : raw.substr(start);
    if (line.size() < 2 || line[0] != '/')
        return ChapterLine::Other;
    if (std::isdigit(static_cast<unsigned char>(line[1])) != 0)
        return ChapterLine::View;
    if (line.starts_with("/con"))
        return ChapterLine::Con;
    if (line.starts_with("/set"))
        return ChapterLine::Set;
    if (line.starts_with("/INIT"))
        return ChapterLine::Init;
    if (Upper(line).starts_with("/FININIT"))
        return ChapterLine::FinInit;
    if (line.starts_with("/tim1") || line.starts_with("/Tim1"))
        return ChapterLine::Tim1;
    if (line.starts_with("/tim2") || line.starts_with("/Tim2"))
        return ChapterLine::Tim2;
    return ChapterLine::Other;
}

std::vector<ConditionFault> JudgeChapterConditions(const std::vector<std::string>& lines,
                                                   const ChapterPlaces& places,
                                                   const std::function<std::string(std::size_t)>& where) {
    Judge judge(lines, places, where);
    const auto kind = [&](std::size_t n) { return n < lines.size() ? KindOf(lines[n]) : ChapterLine::Other; };
    const auto finInit = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& l) { return KindOf(l) == ChapterLine::FinInit; });
    const std::size_t passStart =
        finInit == lines.end() ? 0 : static_cast<std::size_t>(finInit - lines.begin()) + 1;

    // The groups of the init section, each on its own: a run of /con and /set lines whose guard's first
    // holding condition runs.
    bool init = false;
    for (std::size_t n = 0; n < passStart; ++n) {
        if (kind(n) == ChapterLine::Init)
            init = true;
        if (!init || kind(n) != ChapterLine::Con)
            continue;
        // A group: this /con and the /con and /set lines that follow it (a /set met outside one runs alone).
        std::size_t end = n + 1;
        while (kind(end) == ChapterLine::Con || kind(end) == ChapterLine::Set)
            ++end;
        const std::size_t start = n;
        n = end - 1;
        const std::optional<cj::Condition> guard = ReadCondition(BodyOf(lines[start]));
        if (!guard)
            continue;
        std::vector<Path> earlier;
        if (kind(start + 1) == ChapterLine::Set) {
            judge.Runs(start, *guard, std::nullopt, earlier);
            continue;
        }
        if (!judge.Guard(start, *guard))
            continue;
        for (std::size_t m = start + 1; m < end; ++m)
            if (kind(m) == ChapterLine::Con)
                if (const auto sub = ReadCondition(BodyOf(lines[m])))
                    if (const auto both = Both(*guard, *sub))
                        judge.Runs(m, *both, start, earlier);
    }

    // The pass over the view blocks: a block's first /con is its guard, alone when its /set lines follow
    // it (a /con after it is never tried, a fault of its own), else the guard of every /con after it.
    std::vector<Path> earlier;
    bool guarding = true, passed = false;
    std::optional<cj::Condition> guard;
    std::size_t guardLine = 0;
    for (std::size_t n = passStart; n < lines.size(); ++n) {
        if (kind(n) == ChapterLine::View) {
            guarding = true;
            passed = false;
            guard.reset();
        }
        if (kind(n) != ChapterLine::Con || passed)
            continue;
        const std::optional<cj::Condition> condition = ReadCondition(BodyOf(lines[n]));
        if (guarding) {
            guarding = false;
            guard.reset();
            guardLine = n;
            if (kind(n + 1) == ChapterLine::Set) {
                passed = true;
                if (condition)
                    judge.Runs(n, *condition, std::nullopt, earlier);
            } else if (condition && judge.Guard(n, *condition)) {
                guard = condition;
            } else {
                passed = true;
            }
            continue;
        }
        if (condition && guard)
            if (const auto both = Both(*guard, *condition))
                judge.Runs(n, *both, guardLine, earlier);
    }

    // The timer passes: the first /tim1 (or /tim2) line that holds runs.
    for (const ChapterLine timer : {ChapterLine::Tim1, ChapterLine::Tim2}) {
        std::vector<Path> timers;
        for (std::size_t n = 0; n < lines.size(); ++n)
            if (kind(n) == timer)
                if (const auto condition = ReadCondition(BodyOf(lines[n])))
                    judge.Runs(n, *condition, std::nullopt, timers);
    }
    return judge.Faults();
}

} // namespace Velkgen::World1
