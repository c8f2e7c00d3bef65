// The names a chapter gives, checked when it is loaded. A name the definitions lack stops the game only
// when its line runs, which may be far into the game; the warning at load names the file and line at
// once. The lookups here report nothing themselves.
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "game1/scene/defname.h"
#include "game1/scene/interp_internal.h"

#include <functional>
#include <string>

namespace interp {

namespace {

// A leading name runs over ASCII letters, digits and '_' only, so a blank, a comma or ')' ends it:
// "PORTE_1,3" gives "PORTE_1".
bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_';
}

// Walks a text line by line, picks from each term or command the part that must be a defined name,
// and hands the unknown ones to the callback. It changes no game variable and runs no command.
class ChapterNames {
public:
    using Report = std::function<void(int line, const std::string& section, const std::string& name)>;

    // Only a reference to the text is kept, so the Text must outlive the object. Both users build
    // the object as a temporary and call Check() in the same expression.
    ChapterNames(const Text& text, Report report) : text_(text), report_(std::move(report)) {}

    void Check() {
        const char* body = nullptr;
        for (const char* p = text_.begin; p < text_.end; p = NextLine(p, text_.end)) {
            // Set before any lookup, because Warn() works out the line number from it.
            line_ = p;
            const char* end = LineEnd(p, text_.end);
            switch (Classify(p, text_.end, &body)) {
            case Line::Con:
            case Line::Tim1:
            case Line::Tim2:
                // Each '(' of a condition opens a term, so "(A=1)&(B=2)" is checked twice, once
                // from A and once from B. Find() gives back the end when the character is absent,
                // which stops the loop.
                for (const char* open = Find(body, end, '('); open < end; open = Find(open + 1, end, '('))
                    Term(open + 1, end);
                break;
            case Line::Set:
                // A "/set" line holds one command: only the first '(' counts, as in Execute().
                if (const char* open = Find(body, end, '('); open < end)
                    Command(open + 1, end);
                break;
            default:
                break;
            }
        }
    }

private:
    // The variable named at p: its id, -1 for a flag or a name the definitions lack; *op is its operator.
    std::int32_t Variable(const char* p, const char* end, const char** op) {
        char name[kInterpMaxConditionName];
        int length = 0;
        *op = ReadName(p, end, name, sizeof name, &length);
        // A flag such as FLAG12 is an index and has no definition to look up. The length counts
        // the characters that did not fit the buffer, so a name cut short is never looked up as if
        // it were whole.
        if (FlagNumber(name, length) >= 0 || length >= kInterpMaxConditionName)
            return -1;
        return Name(kDefNameVariables, name);
    }

    // Checks the variable first, then its value. The variable decides which section of the
    // definitions the value belongs to, so without a known variable the value cannot be checked.
    void Term(const char* p, const char* end) {
        const char* op = nullptr;
        const std::int32_t variable = Variable(p, end, &op);
        if (variable < 0 || op >= end)
            return;
        const char* v = SkipBlanks(op + 1, end);
        // A literal number is compared as it stands and needs no definition.
        if (StartsNumber(v, end))
            return;
        const int kind = ValueKind(variable);
        // The evaluator accepts NOT_ before an object here, so the prefix goes before the lookup:
        // "NOT_LAMPE" is checked as "LAMPE".
        if (variable == KnownVariable("SACADOS"))
            v = NotPrefixed(v, end);
        Name(kind, v, end);
    }

    // The counterpart of Term() for a command. The keyword, not ValueKind(), tells where the
    // value's name must be defined. When RunKeyword() or RunGameKeyword() gives a keyword another
    // form of value, its case here must follow.
    void Command(const char* p, const char* end) {
        const char* op = nullptr;
        const std::int32_t variable = Variable(p, end, &op);
        // "++" and "--" step the variable and carry no value, so nothing is left to check after
        // the variable itself.
        if (variable < 0 || op >= end || (op + 1 < end && (op[0] == '+' || op[0] == '-') && op[1] == op[0]))
            return;
        // The value ends at ')', or at the line end when there is none, so a comma or a name
        // beyond the command is not taken for part of it.
        const char* close = Find(op + 1, end, ')');
        const char* v = SkipBlanks(op + 1, close);
        switch (KeywordOf(variable)) {
        case Keyword::Sacados:
            Name(kDefNameObjets, NotPrefixed(v, close), close);
            break;
        case Keyword::ObjetEnMain:
            // A value that begins with '0' is not taken for an object name.
            if (v < close && *v != '0')
                Name(kDefNameObjets, v, close);
            break;
        case Keyword::ChangeObjectWorld:
        case Keyword::HideObjet:
        case Keyword::ShowObjet:
        case Keyword::PlayAnimO:
        case Keyword::GotoFrameObjet:
        case Keyword::AddFrameObjet:
            // Name() reads only the leading name, so what follows a comma is ignored here.
            Name(kDefNameObjets, v, close);
            break;
        case Keyword::HidePerso:
        case Keyword::ShowPerso:
        case Keyword::ChangeAnimGotoPerso:
        case Keyword::PlayAnimP:
        case Keyword::StopAnim:
        case Keyword::GotoFramePerso:
        case Keyword::AddFramePerso:
        case Keyword::ClearSuj:
            Name(kDefNamePersonnages, v, close);
            break;
        case Keyword::ContinueAnim:
        case Keyword::AnimTheFrame:
            // The name may be an object or a character, so both sections are asked quietly and a
            // single warning names both. Calling Name() for each would report a valid character as
            // a missing object.
            if (const std::string name = Leading(v, close);
                !name.empty() && QuietNameId(kDefNameObjets, name.c_str()) < 0 &&
                QuietNameId(kDefNamePersonnages, name.c_str()) < 0)
                Warn(std::string(DefName_Marker(kDefNameObjets)) + " ou " +
                         DefName_Marker(kDefNamePersonnages),
                     name);
            break;
        case Keyword::Dial:
            // Dial() accepts a dialogue number or the name of a variable that holds one; only the
            // second form needs a lookup.
            if (!StartsNumber(v, close))
                Name(kDefNameVariables, v, close);
            break;
        case Keyword::DisableZoneClicNWNameZ:
        case Keyword::EnableZoneClicNWNameZ:
            // The view number comes first and the zone name follows the comma, as EnableZone()
            // reads them. Without a comma there is no name to check.
            if (const char* comma = Find(v, close, ','); comma < close)
                Name(kDefNameZonesClic, SkipBlanks(comma + 1, close), close);
            break;
        default:
            break;
        }
    }

    // The letters match in either case but the '_' must be there: "not_X" gives "X", while "NOTE"
    // comes back unchanged.
    static const char* NotPrefixed(const char* v, const char* end) {
        if (end - v >= 4 && Upper(v[0]) == 'N' && Upper(v[1]) == 'O' && Upper(v[2]) == 'T' && v[3] == '_')
            return v + 4;
        return v;
    }
    // Empty when the text ends at v or when the first character cannot belong to a name.
    static std::string Leading(const char* v, const char* end) {
        const char* p = v;
        while (p < end && IsNameChar(*p))
            ++p;
        return std::string(v, p);
    }

    // The id of the name that starts at v, -1 (with the warning) when the section lacks it. An empty name
    // is no name given.
    std::int32_t Name(int kind, const char* v, const char* end) {
        // The temporary string lives until the call returns, so passing its c_str() is sound.
        return Name(kind, Leading(v, end).c_str());
    }
    std::int32_t Name(int kind, const char* name) {
        // ReadName() does not stop at blanks, so a variable name may arrive with some behind it;
        // cutting it again looks up "VUE " as "VUE".
        const std::string leading = Leading(name, name + std::char_traits<char>::length(name));
        if (leading.empty())
            return -1;
        const std::int32_t id = QuietNameId(kind, leading.c_str());
        if (id < 0)
            Warn(DefName_Marker(kind), leading);
        return id;
    }

    void Warn(const std::string& section, const std::string& name) const {
        report_(LineNumber(text_, line_), section, name);
    }

    // Not owned, see the constructor.
    const Text& text_;
    Report report_;
    // Start of the line being checked.
    const char* line_ = nullptr;
};

// The chapter's layout: what a cut or a changed byte leaves that no script holds. A line that starts
// with '/' but no keyword, a command or condition without its parentheses, an init section without its
// end, a condition with nothing to run before the next view block or the end, and a chapter without any
// line of script.
void CheckChapterLines(const Text& text, const std::function<void(const char* what, int line)>& report) {
    const auto warn = [&](const char* what, const char* line) { report(what, LineNumber(text, line)); };
    const char* body = nullptr;
    const char* init = nullptr;
    const char* pendingCon = nullptr; // a condition no "/set" has followed yet
    // Whether any line was recognised as script; comments and unknown lines do not count.
    bool finInit = false, script = false;
    for (const char* p = text.begin; p < text.end; p = NextLine(p, text.end)) {
        const char* end = LineEnd(p, text.end);
        const Line kind = Classify(p, text.end, &body);
        if (kind != Line::Other && kind != Line::Comment)
            script = true;
        // Tested before the switch, since the view or end-of-init line closes the block the
        // condition stood in. Clearing it afterwards keeps the same condition from being reported
        // again.
        if ((kind == Line::View || kind == Line::FinInit) && pendingCon != nullptr) {
            warn("condition sans /set avant le bloc suivant", pendingCon);
            pendingCon = nullptr;
        }
        switch (kind) {
        case Line::Other:
            // Unrecognised text is accepted unless it begins, after blanks, with '/', the mark of
            // a keyword.
            if (const char* first = SkipBlanks(p, end); first < end && *first == '/')
                warn("ligne inconnue", p);
            break;
        case Line::Con:
        case Line::Tim1:
        case Line::Tim2:
        case Line::Set: {
            const char* open = Find(body, end, '(');
            // The ')' is sought from the '(' onwards, so one that stands before it does not count.
            if (open >= end || Find(open, end, ')') >= end)
                warn("parenthese manquante", p);
            if (kind == Line::Set)
                pendingCon = nullptr;
            else if (pendingCon == nullptr)
                pendingCon = p;
            break;
        }
        case Line::Go:
            pendingCon = nullptr;
            break;
        case Line::Init:
            init = p;
            break;
        case Line::FinInit:
            finInit = true;
            break;
        default:
            break;
        }
    }
    // No later block closes the last condition, so it is tested once more after the loop.
    if (pendingCon != nullptr)
        warn("condition sans /set a la fin du chapitre", pendingCon);
    if (init != nullptr && !finInit)
        warn("/INIT sans /FININIT", init);
    if (!script)
        warn("aucune ligne de script", text.end);
}

} // namespace

void CheckChapterNames(const std::string& path) {
    const Text text = ChapterText();
    CheckChapterLines(text, [&](const char* what, int line) {
        TolDebug_Warning("LoadCurrentChap(): %s (%s, ligne %d)", what, path.c_str(), line);
    });
    // Without definitions every name would count as unknown. The layout check above needs none, so
    // it has already run.
    if (!DefName_IsInit())
        return;
    ChapterNames(text, [&](int line, const std::string& section, const std::string& name) {
        TolDebug_Warning("LoadCurrentChap(): Nom de %s inconnu:%s (%s, ligne %d), absent de %s",
                         section.c_str(), name.c_str(), path.c_str(), line,
                         TolFile_GetPathScenar(kDefNamesFile).c_str());
    }).Check();
}

} // namespace interp

std::vector<Interp_UnknownName> Interp_FindUnknownNames(const std::string& chapter) {
    std::vector<Interp_UnknownName> unknown;
    if (!DefName_IsInit())
        return unknown;
    // Starts from empty lookup tables, so the answers come from the definitions in place now.
    interp::ForgetNames();
    // The Text only points into the caller's string; the last member false marks it as a chapter
    // and not a sent command.
    const interp::Text text{chapter.data(), chapter.data() + chapter.size(), false};
    interp::ChapterNames(text, [&](int line, const std::string& section, const std::string& name) {
        unknown.push_back({line, section, name});
    }).Check();
    // The caller's definitions may go once this returns; no table may keep pointers into them.
    interp::ForgetNames();
    return unknown;
}

// Needs no definitions: the layout alone is examined, and the faults come in the order they are
// found, those of the whole chapter last.
std::vector<Interp_ChapterLineFault> Interp_FindChapterLineFaults(const std::string& chapter) {
    std::vector<Interp_ChapterLineFault> faults;
    const interp::Text text{chapter.data(), chapter.data() + chapter.size(), false};
    interp::CheckChapterLines(text, [&](const char* what, int line) { faults.push_back({line, what}); });
    return faults;
}
