/*
 * Reads a script line by line with the interpreter's own tokenizer and checks whether its branches
 * can run. ReadCondition turns the tokens between "if" or "elif" and "then" into an "or" of
 * conjunctions, built from the comparisons ReadComparison normalises to key, operator and value.
 * JudgeScriptConditions keeps the open "if"s as a stack of chains and puts questions about them to
 * condition_judge: can this hold, do the earlier branches always hold, do they cover this one.
 * What cannot be weighed becomes an opaque comparison or an empty condition, so that it is not
 * misjudged. Findings leave as a thrown fault, which ends the judging, or as a warning, after
 * which it goes on.
 */
#include "tools/world2/world2_conditions.h"

#include "game2/script/main_script.h"
#include "game2/script/script.h"
#include "tools/conditions/conditions.h"
#include "tools/world2/world2_files.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <vector>

namespace Velkgen::World2 {

namespace cj = condition_judge;

namespace {

std::string Cased(std::string text, bool upper) {
    std::transform(text.begin(), text.end(), text.begin(), [upper](unsigned char c) {
        return static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
    });
    return text;
}

// The code packs a class and an index, taken apart by Script::ClassOf and Script::IndexOf. The
// word keeps the script's spelling, with a string's quotes still on it.
struct Token {
    std::int32_t code;
    std::string word;
};

std::int32_t ClassOf(const Token& t) {
    return Script::ClassOf(t.code);
}

// Text variables (SystemString) are left out on purpose: one standing alone or compared with a
// number is not read as a number and ends up Opaque.
bool IsVariable(const Token& t) {
    const std::int32_t c = ClassOf(t);
    return c == Script::SystemInt || c == Script::UserInt || c == Script::Other;
}

// A number as the game's tokenizer reads it: its digits kept to 16 bits (70000 is 4464).
std::int32_t Value(const Token& t) {
    return Script::IndexOf(t.code);
}

// Single spaces replace the script's own spacing, so comparisons that differ only in blanks get
// the same text, which Opaque also uses as a key.
std::string Joined(const std::vector<Token>& tokens) {
    std::string text;
    for (const Token& t : tokens)
        text += (text.empty() ? "" : " ") + t.word;
    return text;
}

// A comparison this judge does not weigh: it stands only for itself.
cj::Comparison Opaque(const std::string& text) {
    cj::Comparison c;
    // The whole text is the key, so unweighed comparisons spelled alike, case included, are taken
    // for the same one, while the "#" marks them off from a plain variable's key.
    c.key = "#" + text;
    c.value = "1";
    c.number = true;
    c.text = text;
    return c;
}

// One comparison as the game makes it: a variable with a number, MOUSE_CLICK or another text variable with
// a string (without regard to case), two numbers or two strings; a variable alone is compared with 0.
cj::Comparison ReadComparison(const std::vector<Token>& tokens) {
    const std::string text = Joined(tokens);
    const auto op = std::find_if(tokens.begin(), tokens.end(),
                                 [](const Token& t) { return ClassOf(t) == Script::CompareOp; });
    cj::Comparison c;
    c.text = text;
    if (op == tokens.end()) {
        if (tokens.size() == 1 && IsVariable(tokens[0])) {
            // Keys are upper case so that differing spellings of one variable meet under one key.
            // "if door" becomes DOOR != 0.
            c.key = Cased(tokens[0].word, true);
            c.op = cj::Op::NotEqual;
            c.value = "0";
            c.number = true;
            return c;
        }
        // The number is tested after its cut to 16 bits, so "if 65536" reads as 0 and is False.
        if (tokens.size() == 1 && ClassOf(tokens[0]) == Script::Number) {
            c.kind = Value(tokens[0]) != 0 ? cj::Comparison::Kind::True : cj::Comparison::Kind::False;
            return c;
        }
        return Opaque(text);
    }
    // Exactly one operand must stand on each side, three tokens in all; "a = b c" has four and
    // stays opaque.
    if (op - tokens.begin() != 1 || tokens.end() - op != 2)
        return Opaque(text);
    // The order here must follow the indices of Script's CompareOp words, since the operator's
    // index picks the entry directly. An index past the end makes the comparison opaque.
    static const cj::Op kOps[] = {cj::Op::Equal,   cj::Op::NotEqual,  cj::Op::Less,
                                  cj::Op::Greater, cj::Op::LessEqual, cj::Op::GreaterEqual};
    const std::int32_t index = Script::IndexOf(op->code);
    if (index >= static_cast<std::int32_t>(std::size(kOps)))
        return Opaque(text);
    Token left = tokens[0], right = tokens[2];
    cj::Op compared = kOps[index];
    const bool texts = ClassOf(left) == Script::SystemString || ClassOf(right) == Script::SystemString ||
                       ClassOf(left) == Script::StringLiteral || ClassOf(right) == Script::StringLiteral;
    // Texts are weighed only for equality; an order between them is left unjudged.
    if (texts && compared != cj::Op::Equal && compared != cj::Op::NotEqual)
        return Opaque(text);
    // The variable on the left.
    if (ClassOf(left) == Script::Number || ClassOf(left) == Script::StringLiteral) {
        // Swapping the sides mirrors the order operators: "3 < X" becomes X > 3. Equal and
        // NotEqual read the same both ways. If the left is still a number or a string afterwards,
        // neither side was a variable.
        std::swap(left, right);
        if (compared == cj::Op::Less || compared == cj::Op::Greater)
            compared = compared == cj::Op::Less ? cj::Op::Greater : cj::Op::Less;
        else if (compared == cj::Op::LessEqual || compared == cj::Op::GreaterEqual)
            compared = compared == cj::Op::LessEqual ? cj::Op::GreaterEqual : cj::Op::LessEqual;
    }
    // Takes what lies between the opening quote and the next one.
    const auto literal = [](const std::string& word) { return word.substr(1, word.find('"', 1) - 1); };
    if (ClassOf(left) == Script::Number && ClassOf(right) == Script::Number) {
        // Both may have been swapped above, with the operator mirrored to match: "3 < 5" arrives
        // as 5 > 3 and still holds.
        const std::int32_t a = Value(left), b = Value(right);
        const bool holds = compared == cj::Op::Equal       ? a == b
                           : compared == cj::Op::NotEqual  ? a != b
                           : compared == cj::Op::Less      ? a < b
                           : compared == cj::Op::Greater   ? a > b
                           : compared == cj::Op::LessEqual ? a <= b
                                                           : a >= b;
        c.kind = holds ? cj::Comparison::Kind::True : cj::Comparison::Kind::False;
        return c;
    }
    if (ClassOf(left) == Script::StringLiteral && ClassOf(right) == Script::StringLiteral) {
        const bool same = Cased(literal(left.word), false) == Cased(literal(right.word), false);
        // True when sameness agrees with the operator: "Key" != "KEY" gives same = true against
        // Equal = false, hence False.
        c.kind =
            same == (compared == cj::Op::Equal) ? cj::Comparison::Kind::True : cj::Comparison::Kind::False;
        return c;
    }
    c.key = Cased(left.word, true);
    c.op = compared;
    // A number variable is weighed only against a number. Two variables, or a number variable and
    // a string, fall through to Opaque at the end.
    if (IsVariable(left) && ClassOf(right) == Script::Number) {
        c.value = std::to_string(Value(right));
        c.number = true;
        return c;
    }
    if (ClassOf(left) == Script::SystemString && ClassOf(right) == Script::StringLiteral) {
        // Lower case, to match the names in ClickPlaces; number is left unset, which the check for
        // misplaced names relies on.
        c.value = Cased(literal(right.word), false);
        return c;
    }
    return Opaque(text);
}

// A condition as the game evaluates it: every comparison, combined strictly from left to right ("and",
// "or" without precedence), a leading "not" turning the first.
std::optional<cj::Condition> ReadCondition(const std::vector<Token>& tokens) {
    // There is one more part than there are operators: ors[n - 1] tells how parts[n] joins what
    // stands before it.
    std::vector<std::vector<Token>> parts(1);
    std::vector<bool> ors;
    bool negated = false;
    for (std::size_t n = 0; n < tokens.size(); ++n) {
        const Token& t = tokens[n];
        if (n == 0 && t.code == Script::Code(Script::LogicOp, Script::Not)) {
            negated = true;
        } else if (t.code == Script::Code(Script::LogicOp, Script::And) ||
                   t.code == Script::Code(Script::LogicOp, Script::Or)) {
            ors.push_back(t.code == Script::Code(Script::LogicOp, Script::Or));
            parts.emplace_back();
        } else {
            parts.back().push_back(t);
        }
    }
    // A missing operand, as in "a = 1 and" or an empty condition, gives no condition at all, and
    // the callers then skip judging it.
    if (std::any_of(parts.begin(), parts.end(), [](const std::vector<Token>& p) { return p.empty(); }))
        return std::nullopt;
    cj::Comparison first = ReadComparison(parts[0]);
    if (negated) {
        first = cj::Negated(first);
        first.text = "not " + first.text;
    }
    cj::Condition result{{first}};
    for (std::size_t n = 1; n < parts.size(); ++n) {
        const cj::Comparison c = ReadComparison(parts[n]);
        // An "or" adds a conjunction; an "and" goes into every conjunction so far, which keeps the
        // strict left-to-right order. "a = 1 or b = 2 and c = 3" goes from {a}, {b} to {a, c}, {b,
        // c}, that is (a or b) and c.
        if (ors[n - 1])
            result.push_back({c});
        else
            for (cj::Conjunction& conjunction : result)
                conjunction.push_back(c);
        // Each "or" adds one conjunction, so a condition with 256 of them reaches 257 and is given
        // up unjudged.
        if (result.size() > 256)
            return std::nullopt;
    }
    return result;
}

// The condition is empty for an "else" and for a condition that could not be read; the checks pass
// over both.
struct Branch {
    int line;
    std::string text;
    std::optional<cj::Condition> condition;
};

} // namespace

void JudgeScriptConditions(const std::filesystem::path& description, const std::string& text,
                           const ClickPlaces& places, const std::function<void(const std::string&)>& warn) {
    Script script;
    script.SetCommands(MainScript::kCommands);
    char token[Script::kTokenBytes];
    std::istringstream in(text);
    std::string view;                        // the key of the section's view, "" when none
    std::vector<std::vector<Branch>> chains; // the open "if"s, each with its branches so far
    int number = 0;
    // A clicked name the section's view does not hold; none when it does, or the section is no view's.
    const auto outOfPlace = [&](const cj::Conjunction& c) -> std::optional<cj::NeverReason> {
        // Sections without an entry in places.names are not checked for clicked names.
        const auto names = places.names.find(view);
        if (names == places.names.end())
            return std::nullopt;
        // Only Equal is looked at, since a comparison with an absent name by NotEqual can well
        // hold. Empty values and those starting with a digit are let through.
        for (const cj::Comparison& x : c)
            if ((x.key == "MOUSE_CLICK" || x.key == "MOUSE_OVER") && x.op == cj::Op::Equal && !x.number &&
                !x.value.empty() && std::isdigit(static_cast<unsigned char>(x.value[0])) == 0 &&
                !names->second.contains(x.value))
                return cj::NeverReason{"the view " + view + " holds no zone or objet named " + x.value +
                                           " (" + x.text + ")",
                                       places.set.contains(x.value)};
        return std::nullopt;
    };
    const auto fault = [&](int line, const std::string& what, bool warning) {
        if (warning)
            warn(LineReport(description, line, what, true));
        else
            throw LineFault(description, line, what);
    };
    // A branch's own condition that never holds.
    // Inside the branches taken of the "if"s around it (those of one conjunction each).
    const auto never = [&](const Branch& b) {
        if (!b.condition)
            return;
        cj::Conjunction around;
        const Branch* inside = nullptr;
        // The last chain is left out because it is the branch's own. In each outer chain the last
        // branch is the one being read now; only its own condition counts, not the failure of the
        // branches before it.
        for (std::size_t n = 0; n + 1 < chains.size(); ++n) {
            const Branch& taken = chains[n].back();
            if (taken.condition && taken.condition->size() == 1) {
                around.insert(around.end(), taken.condition->front().begin(), taken.condition->front().end());
                inside = &taken;
            }
        }
        // Each alternative gets the outer comparisons too, so X = 2 inside "if X = 1" is judged as
        // X = 1 and X = 2.
        cj::Condition within = *b.condition;
        for (cj::Conjunction& c : within)
            c.insert(c.begin(), around.begin(), around.end());
        // Said of the branch alone when it never holds by itself.
        const bool alone = cj::WhyNever(*b.condition, outOfPlace).has_value();
        if (const auto reason = cj::WhyNever(alone ? *b.condition : within, outOfPlace))
            fault(b.line,
                  "this condition never holds: " + reason->why +
                      (alone || inside == nullptr
                           ? std::string()
                           : " (inside " + inside->text + " at " + description.string() + ":" +
                                 std::to_string(inside->line) + ")") +
                      ", so its lines never run" +
                      (reason->settable ? " (unless a script's own set line gives MOUSE_CLICK the name first)"
                                        : ""),
                  reason->settable);
    };
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t open = line.find('[');
        if (open != std::string::npos && line.find(']', open + 1) != std::string::npos) {
            // The key is cut and lowered as ClickPlaces keys its views. A new section also drops
            // any "if" left open in the one before.
            view = Cased(line.substr(open + 1, line.find(']', open + 1) - open - 1).substr(0, 6), false);
            chains.clear();
        }
        std::vector<Token> tokens;
        for (const char* p = script.NextToken(line.c_str(), token); p != nullptr && token[0] != '\0';
             p = script.NextToken(p, token)) {
            const std::int32_t code = script.ClassifyToken(token);
            if (Script::ClassOf(code) == Script::Comment)
                break;
            // The word is copied here because the next NextToken call writes over the buffer.
            tokens.push_back({code, token});
        }
        if (tokens.empty())
            continue;
        const auto is = [&](Script::BlockWords word) {
            return tokens.front().code == Script::Code(Script::BlockWord, word);
        };
        // "End" closes all the open chains at once, while "Endif" closes only the innermost. An
        // "Endif", "Elif" or "Else" with no chain open is ignored.
        if (is(Script::End)) {
            chains.clear();
            continue;
        }
        if (is(Script::Endif)) {
            if (!chains.empty())
                chains.pop_back();
            continue;
        }
        const bool isIf = is(Script::If), isElif = is(Script::Elif), isElse = is(Script::Else);
        if (!isIf && !isElif && !isElse)
            continue;
        if (!isIf && chains.empty())
            continue;
        Branch branch{number, line.substr(line.find_first_not_of(" \t")), std::nullopt};
        if (!isElse) {
            // Without a "then", the condition runs to the end of the line.
            const auto then = std::find_if(tokens.begin() + 1, tokens.end(), [](const Token& t) {
                return t.code == Script::Code(Script::BlockWord, Script::Then);
            });
            branch.condition = ReadCondition(std::vector<Token>(tokens.begin() + 1, then));
        }
        if (isIf) {
            // The chain is pushed before judging, because never takes the last chain for the
            // branch's own and skips it.
            chains.push_back({branch});
            never(branch);
            continue;
        }
        const std::vector<Branch>& before = chains.back();
        // The same conditions are kept in two forms: known as a list, one for each branch, and any
        // as a single "or" of all their conjunctions.
        std::vector<cj::Condition> known;
        cj::Condition any;
        for (const Branch& b : before)
            if (b.condition) {
                known.push_back(*b.condition);
                any.insert(any.end(), b.condition->begin(), b.condition->end());
            }
        const auto first = [&] {
            return before.front().text + " at " + description.string() + ":" +
                   std::to_string(before.front().line);
        };
        // Asked first, as it applies to "elif" and "else" alike: after "if X = 1" and "elif X !=
        // 1" no case is left for a third branch.
        if (cj::Always(known)) {
            fault(number,
                  "this " + std::string(isElse ? "else" : "elif") +
                      " never runs: one of the branches before it always holds (from " + first() + ")",
                  false);
        } else if (isElif) {
            never(branch);
            if (branch.condition) {
                // Single branches are tried before their union so that the message can name the
                // one to blame, as with "elif X > 5" after "if X > 3". The union is for cases such
                // as "X = 1 or X = 2" after separate branches for 1 and for 2.
                const auto wider = std::find_if(before.begin(), before.end(), [&](const Branch& b) {
                    return b.condition && cj::Covers(*b.condition, *branch.condition);
                });
                if (wider != before.end())
                    fault(number,
                          "this elif never runs: whenever it holds, " + wider->text + " at " +
                              description.string() + ":" + std::to_string(wider->line) +
                              " holds too, and its branch is taken first",
                          false);
                else if (cj::Covers(any, *branch.condition))
                    fault(number,
                          "this elif never runs: whenever it holds, one of the branches before it holds too "
                          "(from " +
                              first() + ")",
                          false);
            }
        }
        // Added only after the checks, so that a branch is not compared with itself. From here on
        // it is the chain's last branch, the one never reads for the "if"s nested inside it.
        chains.back().push_back(branch);
    }
}

} // namespace Velkgen::World2
