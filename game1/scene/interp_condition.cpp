// Conditions: terms in parentheses joined by '&' and '|', read left to right; a term compares a game
// variable (or a flag) with a value whose form depends on the variable.
#include "engine/base/log.h"
#include "engine/base/report.h"
#include "engine/scene/decimal.h"
#include "game1/scene/defname.h"
#include "game1/scene/interp_internal.h"

#include <algorithm>

namespace interp {

namespace {

// Blanks and ')' are absent from the list, so a name without an operator runs on to the line end.
bool IsNameEnd(char c) {
    switch (c) {
    case '=':
    case '<':
    case '>':
    case '!':
    case '#':
    case ',':
    case '+':
    case '-':
        return true;
    default:
        return false;
    }
}

// A name given in a value, copied out of the (unterminated) text up to the line end.
struct ValueNameCopy {
    char text[kInterpMaxConditionName];
    ValueNameCopy(const char* v, const char* end) {
        // Blanks are not skipped here; the caller has already done so. Overlong text is cut to
        // leave room for the terminator.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(end - v), sizeof text - 1);
        std::memcpy(text, v, n);
        text[n] = '\0';
    }
};

// The number after the comma that follows the name, 0 when there is none.
std::int32_t NumberAfterComma(const char* v, const char* end) {
    const char* comma = Find(v, end, ',');
    // "PORTE,12" gives 12.
    return comma < end ? ParseDecimal(comma + 1, end) : 0;
}

// The caller chooses what stands for no frame; it is returned both without the media function and
// when that function fails.
std::int32_t FirstFrame(std::int32_t id, int kind, std::int32_t none) {
    std::int32_t frame = none;
    const InterpMedia& media = S().media;
    if (media.animationFrame == nullptr || !media.animationFrame(id, kind, &frame))
        return none;
    return frame;
}

// The value a term compares its variable with (the copies made while parsing count). *ok is false
// after a fatal report.
std::int32_t Interp_ParseValue(std::int32_t variable, const char* v, const char* end, bool* ok) {
    v = SkipBlanks(v, end);
    // A literal number counts as it is, whatever the variable.
    if (StartsNumber(v, end))
        return ParseDecimal(v, end);
    const ValueNameCopy name(v, end);
    // An unknown name clears *ok and yields 0, so the code after it never works with a negative
    // id. *ok is only ever lowered here, never raised again.
    const auto id = [&](int kind) {
        const std::int32_t found = NameId(kind, name.text);
        *ok = *ok && found >= 0;
        return std::max<std::int32_t>(found, 0);
    };
    if (variable == KnownVariable("NUMFRAMEOBJET")) {
        // The frame goes into the variable and the number after the comma is returned, so Term()
        // compares the two: "NUMFRAMEOBJET=PORTE,12" holds when the frame is 12.
        Var(variable) = FirstFrame(id(kDefNameObjets), 2, 0);
        return NumberAfterComma(v, end);
    }
    if (variable == KnownVariable("NUMFRAMEPERSO")) {
        Var(variable) = FirstFrame(id(kDefNamePersonnages), 1, -1);
        return NumberAfterComma(v, end);
    }
    if (variable == KnownVariable("SACADOS")) {
        const bool absent =
            end - v >= 4 && Upper(v[0]) == 'N' && Upper(v[1]) == 'O' && Upper(v[2]) == 'T' && v[3] == '_';
        const std::int32_t object =
            absent ? std::max<std::int32_t>(NameId(kDefNameObjets, name.text + 4), 0) : id(kDefNameObjets);
        const bool held = S().hooks.isObjectHeld != nullptr && S().hooks.isObjectHeld(object);
        // The wish is not met: the object is wanted but not held, or NOT_ is given and it is held.
        // The variable stays untouched and -1 is compared with it.
        if (held == absent)
            return -1;
        const std::int32_t sprite = DefName_GetParamIntFromId(kDefNameObjets, object);
        // The wish is met: variable and result take the same number, so '=' holds. With
        // "NOT_LAMPE" and no lamp held, held is false and absent true, which leads here.
        Var(variable) = sprite;
        return sprite;
    }
    if (variable == KnownVariable("SUJET"))
        return DefName_GetParamIntFromId(kDefNameSujets, id(kDefNameSujets));
    return id(ValueKind(variable));
}

// One term from just after its '('. *ok is false when the term makes the whole condition false.
bool Term(const Text& t, const char* p, const char* end, bool* ok) {
    char name[kInterpMaxConditionName];
    int length = 0;
    const char* op = ReadName(p, end, name, sizeof name, &length);
    // A name cut to the buffer could match another variable, so the whole condition fails instead.
    if (length >= kInterpMaxConditionName) {
        debug_log("      Nom de Variable Trop long!! %s", name);
        *ok = false;
        return false;
    }
    const char* value = op < end ? op + 1 : end;
    std::int32_t variable = -1;
    std::int32_t compared = 0;
    if (const std::int64_t flag = FlagNumber(name, length); flag >= 0) {
        variable = NameId(kDefNameVariables, "FLAG");
        std::int32_t flagValue = 0;
        if (flag < kInterpFlagCount)
            flagValue = Interp_Flags[flag];
        else
            WarnAt(t, p - 1, "Interp_EvalCondition() : FLAG hors limites");
        // The flag's value is copied into the variable FLAG, so the comparison below serves flags
        // and variables alike. A flag out of range counts as 0.
        Var(variable) = flagValue;
        compared = ParseDecimal(SkipBlanks(value, end), end);
    } else {
        variable = NameId(kDefNameVariables, name);
        if (variable < 0) {
            *ok = false;
            return false;
        }
        compared = Interp_ParseValue(variable, value, end, ok);
        if (!*ok)
            return false;
    }
    // Read only after the value is parsed, since parsing may have written the variable.
    const std::int32_t current = Var(variable);
    // A term without an operator, or with one not listed, is false but leaves *ok set, so a
    // following '|' can still save the condition.
    switch (op < end ? *op : '\0') {
    case '=':
        return current == compared;
    case '<':
        return current < compared;
    case '>':
        return current > compared;
    case '!':
        return current != compared;
    default:
        return false;
    }
}

} // namespace

// Also used by the check at load, so both look for a value in the same section. A variable not
// named here is taken to hold a click zone.
int ValueKind(std::int32_t variable) {
    if (variable == KnownVariable("NUMFRAMEPERSO") || variable == KnownVariable("CLICPERSO"))
        return kDefNamePersonnages;
    if (variable == KnownVariable("SUJET"))
        return kDefNameSujets;
    if (variable == KnownVariable("NUMFRAMEOBJET") || variable == KnownVariable("SACADOS") ||
        variable == KnownVariable("OBJETENMAIN") || variable == KnownVariable("CLICOBJET") ||
        variable == KnownVariable("DEPOSEOBJ"))
        return kDefNameObjets;
    return kDefNameZonesClic;
}

const char* ReadName(const char* p, const char* lineEnd, char* name, int capacity, int* length) {
    int n = 0;
    const char* q = p;
    // The first character never ends the name, even if it is an operator.
    while (q < lineEnd && (q == p || !IsNameEnd(*q))) {
        if (n < capacity - 1)
            name[n] = Upper(*q);
        // Counts past the capacity on purpose: callers detect a cut name by a length of at least
        // the capacity. "vue=12" gives "VUE", length 3, and the position of '='.
        ++n;
        ++q;
    }
    name[std::min(n, capacity - 1)] = '\0';
    *length = n;
    return q;
}

std::int64_t FlagNumber(const char* name, int length) {
    // The name must be in capitals, as ReadName() leaves it, and "FLAG" alone is an ordinary
    // variable.
    if (length <= 4 || length >= kInterpMaxConditionName || std::memcmp(name, "FLAG", 4) != 0)
        return -1;
    std::int64_t n = 0;
    for (int i = 4; i < length; ++i) {
        if (!IsDigit(name[i]))
            return -1;
        // Held at INT32_MAX at each digit, so a long run of digits cannot overflow and still falls
        // out of range.
        n = std::min<std::int64_t>(n * 10 + (name[i] - '0'), INT32_MAX);
    }
    return n;
}

// With "(A=1)|(B=2)&(C=3)", a true A skips B and goes on to C; a false A leaves it to B, which
// must then hold, as '&' follows it.
bool EvalCondition(const Text& t, const char* p, const char* end) {
    const RunningLine running(t, p);
    bool orTerm = false;
    for (;;) {
        const char* open = Find(p, end, '(');
        // No term is left and none has failed. A condition without any term is true as well.
        if (open == end)
            return true;
        const char* q = open + 1;
        for (; q < end; ++q) {
            if (*q == '|' || *q == '&') {
                orTerm = *q == '|';
                break;
            }
            // No joining sign stood before the next '(', so orTerm keeps the value of the term
            // before.
            if (*q == '(')
                break;
        }
        // Nothing follows the last term to make up for it, so it must hold by itself.
        if (q == end)
            orTerm = false;
        bool ok = true;
        const bool holds = Term(t, open + 1, end, &ok);
        if (!ok)
            return false;
        p = open + 1;
        if (!orTerm && !holds)
            return false;
        // One true alternative settles its group: the rest is skipped up to the next '&', and
        // without one the condition is true. A false alternative just passes on to the next term.
        if (orTerm && holds) {
            const char* amp = Find(p, end, '&');
            if (amp == end)
                return true;
            p = amp + 1;
        }
    }
}

} // namespace interp
