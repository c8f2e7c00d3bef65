// The interpreter: blocks, control lines, conditions, expressions, assignment and the error box.
#include "game2/script/script.h"

#include "game2/core/trace.h"
#include "game2/script/blanks.h"
#include "game2/script/script_hooks.h"
#include "platform/code_page.h"
#include "platform/debug_sink.h"
#include "platform/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Error numbers index this table, so an entry's place is its meaning: inserting one shifts the
// numbers passed to Error. 9, 11 and 13 share a text but come from different places: a second
// "else" met while skipping, an "elif" after an "else", and an "end" with an "if" still open.
constexpr const char* kErrorTexts[] = {
    "No error",
    "Unknown error",
    "Syntax error",
    "Command error",
    "Unfinished string",
    "Invalid expression",
    "Too many 'if' imbrications (max: 16)",
    "Missing 'then'",
    "No 'if' associated with 'else'",
    "Missing endif",
    "No 'if' associated with 'elif'",
    "Missing endif",
    "No 'if' associated with 'endif'",
    "Missing endif",
    "Division by zero",
};
constexpr std::int32_t kErrorCount = std::int32_t(std::size(kErrorTexts));

// Cuts the range to kTokenBytes - 1 characters and ends it with a zero, so the out buffer must
// hold kTokenBytes. The end must not lie before the start: the unsigned length would wrap and the
// copy would read past the range.
void CopyRange(char* out, const char* from, const char* to) {
    std::size_t n = std::size_t(to - from);
    n = std::min<std::size_t>(n, Script::kTokenBytes - 1);
    std::memcpy(out, from, n);
    out[n] = '\0';
}

} // namespace

const char* Script::ErrorText(std::int32_t code) {
    return code >= 0 && code < kErrorCount ? kErrorTexts[code] : kErrorTexts[1];
}

void Script::Error(std::int32_t code) {
    ShowRunTimeError(ErrorText(code));
}

// Counts, per line and message, how often this run has met the error and how often a box has told
// it. If a first run meets one twice, both are told (1 > 0, then 2 > 1); the next run's first two
// stay silent and its third is told. The function returns nothing, so the caller carries on the
// same way whatever the answer.
void Script::ShowRunTimeError(const char* message) {
    // A line run on every pass would raise its box on every pass: what an earlier run told is not told
    // again, and the script goes on as after Yes.
    const std::pair<std::int32_t, std::string> key(GetCurrentLine(), message);
    std::int32_t& told = told_[key];
    const std::int32_t met = ++metThisRun_[key];
    if (met <= told)
        return;
    told = met;
    // The box names the joined script's line; the log names the description's too.
    platform::OutputDebugString("Warning: script error: " + DescribedPlace() + ": " + message + "\n",
                                platform::DebugKind::Warning);
    const std::string text = CurrentPlace() + ": " + message + "\n\nContinue anyway?";
    // No ends the game after the error its box named: a failure's exit code, as the game's other stops.
    if (!GetScriptHooks().askRunTimeError(text.c_str(), "Script RunTime Error"))
        platform::PostQuitMessage(1);
}

// A depth of -1 means no "if" is open. The flags need no clearing, because an "if" writes the flag
// of its level before an "else" or "elif" can read it.
void Script::ResetState() {
    depth_ = -1;
    running_ = false;
}

// Starts a run: counts lines up to "begin" and returns the position after it. line_ is only
// advanced here, so it must already match the start position. Without a "begin" the result is null
// and running_ stays false, which makes Step return at once.
const char* Script::FindBegin(const char* p) {
    ResetState();
    // The counts of this run start again at zero while told_ is kept; that difference is what
    // silences errors already told by earlier runs.
    metThisRun_.clear();
    char line[kTokenBytes];
    char token[kTokenBytes];
    while (p != nullptr && *p != '\0') {
        const char* next = NextLine(p, line);
        ++line_;
        NextToken(line, token);
        if (ClassifyToken(token) == Code(BlockWord, Begin)) {
            running_ = true;
            return next;
        }
        p = next;
    }
    return nullptr;
}

// Passes over lines that must not run. With toEndif it goes to the "endif" of the current "if";
// without it, it also stops at an "else" or "elif" of the same level. The stopping line is
// returned unread, with line_ taken back by one, so that Step reads and counts it once. afterElse
// tells that the "else" of this level has already been met.
const char* Script::Skip(const char* p, bool toEndif, bool afterElse) {
    char line[kTokenBytes];
    char token[kTokenBytes];
    std::int32_t nesting = 0;
    while (p != nullptr && *p != '\0') {
        const char* next = NextLine(p, line);
        ++line_;
        NextToken(line, token);
        const std::int32_t code = ClassifyToken(token);
        if (code == Code(BlockWord, If)) {
            // An inner "if" hides its own "else", "elif" and "endif". For a false "if" holding
            // "if, else, endif" and then "else", nesting goes to 1, the inner "else" is passed
            // over, the inner "endif" brings it back to 0, and the outer "else" stops the skip.
            ++nesting;
        } else if (code == Code(BlockWord, Endif) || code == Code(BlockWord, End)) {
            // "end" stops the skip at whatever nesting, so a missing "endif" cannot carry the skip
            // into the text after the block; Step then reports the open "if".
            if (code == Code(BlockWord, End) || nesting == 0) {
                --line_; // handled again by Step
                return p;
            }
            --nesting;
        } else if ((code == Code(BlockWord, Else) || code == Code(BlockWord, Elif)) && nesting == 0) {
            const bool isElse = code == Code(BlockWord, Else);
            if (afterElse)
                Error(isElse ? 9 : 11);
            if (!toEndif) {
                --line_;
                return p;
            }
            // From the first "else" on, a further "else" or "elif" of this level is reported,
            // though the skip still goes on to the "endif".
            afterElse = afterElse || isElse;
        }
        p = next;
    }
    return p;
}

// Takes the text before "then" as the condition; what follows "then" on the line is dropped, since
// Step goes on with the next line. Without a "then" error 7 is raised and the whole rest of the
// line serves as the condition.
void Script::ExtractCondition(const char* text, char* out) {
    char token[kTokenBytes];
    const char* p = text;
    const char* start = nullptr;
    while ((p = CutToken(p, token, false, &start)) != nullptr) {
        if (ClassifyToken(token) == Code(BlockWord, Then)) {
            CopyRange(out, text, start);
            return;
        }
    }
    Error(7);
    CopyRange(out, text, text + std::strlen(text));
}

// Carries out control lines until it meets a command, whose index and arguments it hands to the
// caller, with the position of the next line. Null means no text is left, yet a command may come
// with it when it stood on the last line, so the caller must look at both. After "end" the command
// is -1 and the position may still be non-null; the following call then returns null.
const char* Script::Step(const char* p, std::int32_t& command, char* arguments) {
    command = -1;
    arguments[0] = '\0';
    if (!running_)
        return nullptr;
    char line[kTokenBytes];
    char token[kTokenBytes];
    char condition[kTokenBytes];
    while (p != nullptr && *p != '\0' && running_ && command < 0) {
        const char* next = NextLine(p, line);
        ++line_;
        const char* rest = NextToken(line, token);
        const std::int32_t code = ClassifyToken(token);
        const std::int32_t index = IndexOf(code);
        switch (ClassOf(code)) {
        case Empty:
        case Comment:
            break;
        case BlockWord:
            switch (index) {
            case Begin:
            case Then:
                break;
            case End:
                // Clearing running_ ends this loop and makes later calls return null until
                // FindBegin finds another "begin".
                running_ = false;
                if (depth_ != -1)
                    Error(13);
                break;
            case If: {
                // The level is counted before its condition is evaluated and even when it is past
                // the limit, so that its own "endif" takes off the right level.
                ++depth_;
                ExtractCondition(rest, condition);
                const bool holds = EvalCondition(condition);
                if (depth_ >= kMaxDepth) {
                    Error(6); // the lines of this "if" run whatever its condition
                } else {
                    // The flag tells whether a branch of this "if" has been taken. When it is
                    // false, Skip stops at the next "elif", "else" or "endif" of this level and
                    // the loop handles that line next.
                    flags_[depth_] = holds;
                    if (!holds)
                        next = Skip(next, false, false);
                }
                break;
            }
            case Else:
                if (depth_ < 0) {
                    Error(8);
                } else if (depth_ >= kMaxDepth || flags_[depth_]) {
                    // Past 16 levels there is no flag: the "if" ran, so its "else" is skipped.
                    next = Skip(next, true, true);
                } else {
                    // Reached by a skip from a branch that did not hold, so the lines after "else"
                    // run. Had a branch run, its last line would have led here with the flag set,
                    // and the rest up to "endif" would be skipped.
                    flags_[depth_] = true;
                }
                break;
            case Elif: {
                ExtractCondition(rest, condition);
                // Evaluated before the flag is looked at, so an error in the condition is reported
                // even when an earlier branch has run. Further "elif" lines passed over by Skip
                // are not evaluated.
                const bool holds = EvalCondition(condition);
                if (depth_ < 0) {
                    Error(10);
                } else if (depth_ >= kMaxDepth || flags_[depth_]) {
                    next = Skip(next, true, false);
                } else if (holds) {
                    flags_[depth_] = true;
                } else {
                    next = Skip(next, false, false);
                }
                break;
            }
            case Endif:
                if (depth_ - 1 < -1)
                    Error(12); // the depth stays at -1
                else
                    --depth_;
                break;
            }
            break;
        case Command: {
            // A command index of zero or more ends the loop once p has moved on. line_ stays on
            // the command's own line, so errors raised while it is carried out name that line.
            command = index;
            const char* from = SkipBlanks(rest);
            CopyRange(arguments, from, from + std::strlen(from));
            break;
        }
        default:
            // A line starting with an unknown word is reported and passed over; the run goes on
            // with the next one.
            Error(2);
            break;
        }
        p = next;
    }
    return p != nullptr && *p != '\0' ? p : nullptr;
}

// ---- expressions

std::int32_t Script::OperandValue(std::int32_t code) const {
    switch (ClassOf(code)) {
    case Number:
        // A number's value is carried in the token code itself, where a variable's code carries
        // its index in the table.
        return IndexOf(code);
    case SystemInt:
        return SystemIntVars().GetValue(IndexOf(code));
    case UserInt:
        return UserIntVars().GetValue(IndexOf(code));
    default:
        return 0;
    }
}

std::int32_t Script::Unary(std::int32_t op, std::int32_t value) {
    // Negating through unsigned arithmetic wraps instead of overflowing: -2147483648 gives itself.
    return op == Minus ? std::int32_t(0u - std::uint32_t(value)) : value;
}

// Sums, differences and products wrap in 32 bits, so 2147483647 + 1 gives -2147483648. Division by
// zero raises error 14 and gives 0, and the expression goes on with that.
std::int32_t Script::Arith(std::int32_t op, std::int32_t a, std::int32_t b) {
    const auto ua = std::uint32_t(a);
    const auto ub = std::uint32_t(b);
    switch (op) {
    case Plus:
        return std::int32_t(ua + ub);
    case Minus:
        return std::int32_t(ua - ub);
    case Times:
        return std::int32_t(ua * ub);
    case Divide:
    case Modulo:
        if (b == 0) {
            Error(14);
            return 0;
        }
        // The one quotient that does not fit: give the wrapped result instead of a trap.
        if (a == std::numeric_limits<std::int32_t>::min() && b == -1)
            return op == Divide ? a : 0;
        // Division truncates toward zero and the remainder takes the sign of the dividend: -7 / 2
        // is -3 and -7 % 2 is -1.
        return op == Divide ? a / b : a % b;
    default:
        return a;
    }
}

// Works strictly from left to right, without precedence: 2 + 3 * 4 gives 5 and then 20. pending
// holds the operator waiting for its right operand, -1 for none. Errors do not stop the
// evaluation; the offending token is dropped or its operator ignored, and empty text gives 0.
std::int32_t Script::EvalInt(const char* text) {
    char token[kTokenBytes];
    std::int32_t result = 0;
    std::int32_t pending = -1;
    bool haveOperand = false;
    const char* p = text;
    while ((p = NextToken(p, token)) != nullptr) {
        const std::int32_t code = ClassifyToken(token);
        const std::int32_t tokenClass = ClassOf(code);
        if (tokenClass == Number || tokenClass == SystemInt || tokenClass == UserInt) {
            const std::int32_t value = OperandValue(code);
            if (pending < 0) {
                if (haveOperand) {
                    Error(5); // an operand after an operand
                    // The earlier value is kept: "3 4" gives 3 after the error.
                    continue;
                }
                result = value;
            } else if (!haveOperand) {
                // An operator before the first operand can only be a sign. For another one, as in
                // "* 5", error 5 is raised and the plain value 5 is taken.
                if (pending == Plus || pending == Minus) {
                    result = Unary(pending, value);
                } else {
                    Error(5);
                    result = value;
                }
            } else {
                result = Arith(pending, result, value);
            }
            haveOperand = true;
            pending = -1;
        } else if (tokenClass == ArithOp && pending < 0) {
            pending = IndexOf(code);
        } else {
            // Also reached by a second operator in a row: in "2 + * 3" the "*" is reported and
            // dropped, the "+" still waits, and the result is 5.
            Error(5);
        }
    }
    return result;
}

// Takes a literal, a number or a system string variable as text. The out buffer must hold
// kTokenBytes and must not overlap the text, since it is emptied before the text is read.
void Script::EvalString(const char* text, char* out) {
    char token[kTokenBytes];
    out[0] = '\0';
    const char* p = NextToken(text, token);
    const std::int32_t code = ClassifyToken(token);
    switch (ClassOf(code)) {
    case StringLiteral: {
        // From the text itself, so that a literal cut to the token's size keeps its content.
        const char* open = SkipBlanks(text) + 1;
        const char* close = std::strchr(open, '"');
        if (close == nullptr) {
            Error(5);
            close = open + std::strlen(open);
        }
        CopyRange(out, open, close);
        break;
    }
    case Number:
        std::snprintf(out, kTokenBytes, "%d", IndexOf(code));
        break;
    case SystemString:
        CopyRange(out, SystemStrVars().GetValue(IndexOf(code)),
                  SystemStrVars().GetValue(IndexOf(code)) +
                      std::strlen(SystemStrVars().GetValue(IndexOf(code))));
        if (NextToken(p, token) != nullptr)
            Error(5);
        break;
    // Other tokens, integer variables among them, raise error 5 and leave the empty text.
    default:
        Error(5);
        break;
    }
}

// Strings can be tested for equality alone, ignoring case; another operator raises error 5 and
// counts as false.
bool Script::CompareStrings(std::int32_t op, const char* a, const char* b) {
    switch (op) {
    case Equal:
        return platform::CompareTextNoCase(a, b) == 0;
    case NotEqual:
        return platform::CompareTextNoCase(a, b) != 0;
    default:
        Error(5);
        return false;
    }
}

bool Script::CompareInts(std::int32_t op, std::int32_t a, std::int32_t b) {
    switch (op) {
    case Equal:
        return a == b;
    case NotEqual:
        return a != b;
    case Less:
        return a < b;
    case Greater:
        return a > b;
    case LessEqual:
        return a <= b;
    case GreaterEqual:
        return a >= b;
    default:
        return false;
    }
}

// The right side must be a list variable and the operator "in"; otherwise error 5 is raised and
// the test is false. Words after the list are reported too, but the search is still made.
bool Script::TestInList(std::int32_t op, const char* value, const char* text) {
    char token[kTokenBytes];
    const char* p = NextToken(text, token);
    const std::int32_t code = ClassifyToken(token);
    if (op != In || ClassOf(code) != ListVar) {
        Error(5);
        return false;
    }
    if (NextToken(p, token) != nullptr)
        Error(5);
    char item[kVarValueSize];
    // AssignList cuts items to kVarValueSize before storing them, so the value is brought to the
    // same size before it is looked for.
    CopyField(item, kVarValueSize, value);
    return ListVars().GetList(IndexOf(code)).Find(item) >= 0;
}

// Splits the text at its first comparison operator and chooses the kind of comparison from the
// first token of both sides. Without an operator the text is an integer expression that holds when
// it is not zero. A leading "not" turns the result of the whole comparison, not just of its left
// side.
bool Script::EvalComparison(const char* text) {
    char token[kTokenBytes];
    const char* p = text;
    const char* after = NextToken(p, token);
    const bool negate = after != nullptr && ClassifyToken(token) == Code(LogicOp, Not);
    if (negate)
        p = after;

    const char* scan = p;
    const char* start = nullptr;
    std::int32_t op = -1;
    // When the loop stops at an operator, start points to it and scan lies just past it; these are
    // the end of the left side and the start of the right one.
    while ((scan = CutToken(scan, token, false, &start)) != nullptr) {
        const std::int32_t code = ClassifyToken(token);
        if (ClassOf(code) == CompareOp) {
            op = IndexOf(code);
            break;
        }
    }
    bool result;
    if (op < 0) {
        result = EvalInt(p) != 0;
    } else {
        char left[kTokenBytes];
        CopyRange(left, p, start);
        const char* right = scan;
        NextToken(right, token);
        const std::int32_t rightClass = ClassOf(ClassifyToken(token));
        NextToken(left, token);
        const std::int32_t leftClass = ClassOf(ClassifyToken(token));
        char a[kTokenBytes];
        char b[kTokenBytes];
        // The order of the tests matters: a list on the right is looked at first, because a string
        // on the left would otherwise send the test to CompareStrings. One string side is enough
        // to compare both as strings.
        if (rightClass == ListVar) {
            EvalString(left, a);
            result = TestInList(op, a, right);
        } else if (leftClass == StringLiteral || leftClass == SystemString || rightClass == StringLiteral ||
                   rightClass == SystemString) {
            EvalString(left, a);
            EvalString(right, b);
            result = CompareStrings(op, a, b);
        } else {
            // The left side is evaluated in its own statement so that its errors come before those
            // of the right side; the order of two calls within one argument list is not fixed.
            const std::int32_t a = EvalInt(left);
            result = CompareInts(op, a, EvalInt(right));
        }
    }
    return negate ? !result : result;
}

// Joins comparisons from left to right, "and" binding no tighter than "or": "1 = 1 or 1 = 1 and 1
// = 2" is false, being (true or true) and false. Each comparison is evaluated before it is joined,
// so errors are reported even in one that can no longer change the result.
bool Script::EvalCondition(const char* text) {
    char token[kTokenBytes];
    char comparison[kTokenBytes];
    bool result = false;
    std::int32_t logic = -1; // none before the first comparison
    const char* from = text;
    const char* scan = text;
    for (;;) {
        const char* start = nullptr;
        const char* next = CutToken(scan, token, false, &start);
        const std::int32_t code = next != nullptr ? ClassifyToken(token) : Code(Empty, 0);
        if (next != nullptr && code != Code(LogicOp, And) && code != Code(LogicOp, Or)) {
            // Tokens inside a comparison only move scan; from stays at its start until "and", "or"
            // or the end of the text closes it.
            scan = next;
            continue;
        }
        CopyRange(comparison, from, next != nullptr ? start : from + std::strlen(from));
        bool holds = false;
        if (NextToken(comparison, token) == nullptr)
            Error(5); // an empty comparison counts as false
        else
            holds = EvalComparison(comparison);
        if (logic < 0)
            result = holds;
        else if (logic == And)
            result = result && holds;
        else
            result = result || holds;
        if (next == nullptr)
            return result;
        logic = IndexOf(code);
        // The next comparison starts after the joining word. With nothing behind that word, the
        // next pass finds an empty comparison and raises error 5.
        from = scan = next;
    }
}

// ---- assignment

std::int32_t Script::AssignList(const char* text) {
    char token[kTokenBytes];
    char op[kTokenBytes];
    char third[kTokenBytes];
    const char* p = NextToken(text, token);
    const std::int32_t code = ClassifyToken(token);
    const char* value = NextToken(p, op);
    const std::int32_t opCode = ClassifyToken(op);
    NextToken(value, third);
    const std::int32_t thirdClass = ClassOf(ClassifyToken(third));
    if (ClassOf(code) != ListVar || (opCode != Code(ArithOp, Plus) && opCode != Code(ArithOp, Minus)) ||
        (thirdClass != StringLiteral && thirdClass != SystemString)) {
        Error(5);
        return code;
    }
    char item[kTokenBytes];
    EvalString(value, item);
    // Cuts the item to the size TestInList uses for its search, so that long texts still match.
    item[kVarValueSize - 1] = '\0';
    ListValue& list = ListVars().GetList(IndexOf(code));
    if (opCode == Code(ArithOp, Plus))
        list.Add(item);
    else
        list.Remove(item);
    return code;
}

// The target must be a variable followed by "="; otherwise error 3 is raised and nothing is set.
// An error inside the value does not prevent the assignment: a division by zero, for example,
// stores what the expression then gives.
void Script::DoSet(const char* arguments) {
    char name[kTokenBytes];
    char token[kTokenBytes];
    const char* p = NextToken(arguments, name);
    const std::int32_t code = ClassifyToken(name);
    const std::int32_t tokenClass = ClassOf(code);
    const std::int32_t index = IndexOf(code);
    if (tokenClass != SystemInt && tokenClass != SystemString && tokenClass != ListVar &&
        tokenClass != UserInt) {
        Error(3);
        return;
    }
    const char* rest = NextToken(p, token);
    if (ClassifyToken(token) != Code(CompareOp, Equal)) {
        Error(3);
        return;
    }
    switch (tokenClass) {
    case SystemInt:
    case UserInt: {
        IntVarTable& table = tokenClass == SystemInt ? SystemIntVars() : UserIntVars();
        table.SetValue(index, EvalInt(rest));
        // The value is read back from the table, so the trace shows what the variable now holds.
        Trace("%s(%d) set %s= %d\n", fileName_.c_str(), GetCurrentLine(), table.GetName(index),
              table.GetValue(index));
        break;
    }
    case SystemString: {
        char value[kTokenBytes];
        EvalString(rest, value);
        SystemStrVars().SetValue(index, value);
        Trace("%s(%d) set %s= \"%s\"\n", fileName_.c_str(), GetCurrentLine(), SystemStrVars().GetName(index),
              SystemStrVars().GetValue(index));
        break;
    }
    default:
        // For a list the right side must name the same list again, as in set L = L + "x"; a
        // different first token there is reported as error 3.
        if (AssignList(rest) != code)
            Error(3);
        break;
    }
}

// Describes the first token for the "debug" command: the text of a literal, or a variable's name
// and value. The out buffer must hold kTokenBytes; longer text is cut.
void Script::FormatDebug(const char* arguments, char* out) {
    char token[kTokenBytes];
    NextToken(arguments, token);
    const std::int32_t code = ClassifyToken(token);
    const std::int32_t index = IndexOf(code);
    out[0] = '\0';
    switch (ClassOf(code)) {
    case StringLiteral:
        std::snprintf(out, kTokenBytes, "%s", token);
        break;
    case SystemInt:
        std::snprintf(out, kTokenBytes, "%s= %d", SystemIntVars().GetName(index),
                      SystemIntVars().GetValue(index));
        break;
    case UserInt:
        std::snprintf(out, kTokenBytes, "%s= %d", UserIntVars().GetName(index),
                      UserIntVars().GetValue(index));
        break;
    case SystemString:
        std::snprintf(out, kTokenBytes, "%s= \"%s\"", SystemStrVars().GetName(index),
                      SystemStrVars().GetValue(index));
        break;
    // Numbers, lists and unknown words leave the empty text set above, without an error raised
    // here.
    default:
        break;
    }
}
