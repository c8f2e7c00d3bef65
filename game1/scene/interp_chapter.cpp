// The chapter script: loading, the kinds of its lines, and the passes that find satisfied conditions
// and run their set lines.
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/base/memory.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/scene/decimal.h"
#include "game1/scene/defname.h"
#include "game1/scene/interp_internal.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace interp {

namespace {

// A run follows at most this many "/go" jumps, and an init walk at most this many chapter restarts:
// a script that jumps or restarts in a circle would otherwise hold the game for ever.
constexpr int kMaxJumps = 1000;
constexpr int kMaxRestarts = 100;

// Only the script's side is raised to capitals, so word must be given in capitals. The caller
// makes sure that n bytes can be read at p.
bool SameIgnoringCase(const char* p, const char* word, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (Upper(p[i]) != word[i])
            return false;
    return true;
}

void LogCondition(const char* line, const char* end) {
    LogScriptLine("Condition verifiée:", "interp: CON verifiée ", line, end);
}

// Evaluates the condition of a "/con" or timer line whose keyword ends at body.
bool Holds(const Text& t, const char* body) {
    // The condition is bounded by its own line rather than the chapter's end, so its evaluation
    // cannot run on into the set lines below it.
    return EvalCondition(t, body, LineEnd(body, t.end));
}

// Runs set lines from p: "/set" commands one after another, "/go" jumps, until a condition line, a
// section line, the end of the chapter, or a pause.
const char* RunLines(const char* p) {
    int jumps = 0;
    for (;;) {
        // Taken afresh each round, because a command run by Execute can change the chapter and
        // with it the length.
        const Text t = ChapterText();
        if (p == nullptr || t.begin == nullptr || p < t.begin || p > t.end)
            return nullptr;
        // The end itself is a valid place, where a run that used up the last line arrives; only a
        // position past it is refused above.
        if (p == t.end)
            return p;
        const char* body = nullptr;
        switch (Classify(p, t.end, &body)) {
        // A condition line gives null where a section line gives its position.
        // Interp_RunConditions relies on the difference: it stops on null and searches on from a
        // position.
        case Line::Con:
            return nullptr;
        case Line::View:
        case Line::Tim1:
        case Line::Tim2:
        case Line::Init:
        case Line::FinInit:
            return p;
        case Line::Set:
            p = Execute(t, body);
            // A pause leaves at once with the place Execute gave, before the next line is even
            // classified.
            if (p == nullptr || S().stopped)
                return p;
            break;
        case Line::Go: {
            // The jump lands on the line below the header, since the header is itself a section
            // line and would end the run: a jump to view 12 goes on just under "/12". A number
            // without a block only skips the "/go" line.
            const char* header = FindViewBlock(ParseDecimal(body, LineEnd(body, t.end)));
            if (header == nullptr) {
                p = NextLine(p, t.end);
            } else if (++jumps > kMaxJumps) {
                // The count belongs to one call: 1000 jumps are followed, and the 1001st ends the
                // run with null, as a condition line does.
                WarnAt(t, p, "Interp_RunSetLines() : trop de /go");
                return nullptr;
            } else {
                p = NextLine(header, t.end);
            }
            break;
        }
        default:
            p = NextLine(p, t.end);
            break;
        }
    }
}

// The set lines of the first satisfied group from p, or null (the guard rules of the chapter pass).
const char* Interp_FindTrueCondition(const char* p) {
    // While guard is set, the next condition decides for its whole view block. Take "/12", "/con
    // A", "/con B", "/set x", "/con C", "/set y". If A is false, the search skips to the next view
    // block. If A holds, no set line follows it, so guard drops and B and C become alternatives:
    // with B false and C true, the line "/set y" is returned. Had a set line followed A directly,
    // that line would have been returned at once.
    const Text t = ChapterText();
    bool guard = true;
    while (p != nullptr && p < t.end) {
        const char* body = nullptr;
        const Line kind = Classify(p, t.end, &body);
        const char* next = NextLine(p, t.end);
        if (kind == Line::View) {
            guard = true;
        } else if (kind == Line::Con) {
            if (!Holds(t, body)) {
                // NextViewBlock gives the chapter's end when no block is left, which ends the loop
                // and makes the result null.
                p = guard ? NextViewBlock(next) : next;
                continue;
            }
            LogCondition(p, t.end);
            const char* unused = nullptr;
            if (!guard || Classify(next, t.end, &unused) == Line::Set)
                return next;
            guard = false;
        }
        p = next;
    }
    return nullptr;
}

// One group of the init section: the set lines of its first satisfied condition (null for none), and
// the line after the group (its run of "/con" and "/set" lines).
struct Group {
    const char* set;
    const char* after;
};
// p must be at a "/con" line, as Interp_RunInit makes sure; the loop counts it as part of the
// group without classifying it. The first line of another kind, a comment included, closes the
// group.
Group Interp_NextCondBlock(const char* p) {
    const Text t = ChapterText();
    const char* unused = nullptr;
    const char* after = p;
    for (Line kind = Line::Con; after < t.end && (kind == Line::Con || kind == Line::Set);) {
        after = NextLine(after, t.end);
        kind = after < t.end ? Classify(after, t.end, &unused) : Line::Other;
    }
    const char* body = nullptr;
    Classify(p, t.end, &body);
    // The first condition guards the group: when it is false, the later "/con" lines are not
    // tried, even if they would hold.
    if (!Holds(t, body))
        return Group{nullptr, after};
    LogCondition(p, t.end);
    const char* next = NextLine(p, t.end);
    if (next < after && Classify(next, t.end, &unused) == Line::Set)
        return Group{next, after};
    // The first condition held but has no set line of its own, so the other conditions of the
    // group are alternatives and the first that holds wins.
    for (const char* q = next; q < after; q = NextLine(q, t.end)) {
        if (Classify(q, t.end, &body) == Line::Con && Holds(t, body)) {
            LogCondition(q, t.end);
            return Group{NextLine(q, t.end), after};
        }
    }
    return Group{nullptr, after};
}

// The line after "/INIT", or null.
const char* InitStart() {
    const Text t = ChapterText();
    const char* body = nullptr;
    for (const char* p = t.begin; p != nullptr && p < t.end; p = NextLine(p, t.end))
        if (Classify(p, t.end, &body) == Line::Init)
            return NextLine(p, t.end);
    return nullptr;
}

// Searches from the chapter's first line, the init section included. The kind is tested before the
// condition, so conditions of other lines are not evaluated here.
void TimerPass(Line kind) {
    const Text t = ChapterText();
    const char* body = nullptr;
    for (const char* p = t.begin; p != nullptr && p < t.end;) {
        const char* next = NextLine(p, t.end);
        if (Classify(p, t.end, &body) == kind && Holds(t, body)) {
            RunLines(next);
            // One timer line at most runs in a pass. Going on would also be wrong after a chapter
            // change, as t and next describe the text from before the run.
            return;
        }
        p = next;
    }
}

void ScenarioPass() {
    const State& s = S();
    if (s.chapter == nullptr)
        return;
    const Text t = ChapterText();
    // Starting below "/FININIT" keeps the init section's conditions out of the pass; a chapter
    // without that line is searched from its beginning. Only one group is run, whereas
    // Interp_RunConditions goes on to further ones.
    const char* start = s.finInitLine >= 0 ? NextLine(s.chapter + s.finInitLine, t.end) : s.chapter;
    if (const char* set = Interp_FindTrueCondition(start))
        RunLines(set);
}

} // namespace

// On return body is just past the keyword, or at the first character that is not blank for a
// comment or a line without a slash. Keywords match as prefixes: "/settings" is a Set line with
// its body at "tings". Case counts for "con", "set", "go" and "INIT", so "/CON" is Other, while
// "FININIT" is taken in any case.
Line Classify(const char* p, const char* end, const char** body) {
    p = SkipBlanks(p, end);
    *body = p;
    if (p >= end)
        return Line::Other;
    if (*p == '#')
        return Line::Comment;
    // A slash as the last byte of the text has no keyword; leaving here keeps the read of the byte
    // after it inside the chapter.
    if (*p != '/' || end - p < 2)
        return Line::Other;
    const char* q = p + 1;
    const std::size_t left = static_cast<std::size_t>(end - q);
    const auto is = [&](const char* word, std::size_t n) {
        return left >= n && std::memcmp(q, word, n) == 0;
    };
    Line kind = Line::Other;
    std::size_t length = 0;
    // The length stays 0 for a view header, so body is at the number itself, where FindViewBlock
    // parses it.
    if (IsDigit(*q))
        kind = Line::View;
    else if (is("con", 3))
        kind = Line::Con, length = 3;
    else if (is("set", 3))
        kind = Line::Set, length = 3;
    else if (is("go", 2))
        kind = Line::Go, length = 2;
    else if (is("tim1", 4) || is("Tim1", 4))
        kind = Line::Tim1, length = 4;
    else if (is("tim2", 4) || is("Tim2", 4))
        kind = Line::Tim2, length = 4;
    else if (is("INIT", 4))
        kind = Line::Init, length = 4;
    else if (left >= 7 && SameIgnoringCase(q, "FININIT", 7))
        kind = Line::FinInit, length = 7;
    *body = q + length;
    return kind;
}

// Searches from the start of the chapter each time, so of two blocks with the same number the
// earlier one is found.
const char* FindViewBlock(std::int32_t n) {
    const Text t = ChapterText();
    const char* body = nullptr;
    for (const char* p = t.begin; p != nullptr && p < t.end; p = NextLine(p, t.end))
        if (Classify(p, t.end, &body) == Line::View && ParseDecimal(body, LineEnd(body, t.end)) == n)
            return p;
    return nullptr;
}

// A header at p itself counts, so a caller that wants a later block passes the line after it. The
// end is returned in place of null, to suit loops that run while p is below the end.
const char* NextViewBlock(const char* p) {
    const Text t = ChapterText();
    const char* body = nullptr;
    for (; p < t.end; p = NextLine(p, t.end))
        if (Classify(p, t.end, &body) == Line::View)
            return p;
    return t.end;
}

} // namespace interp

std::string Interp_ChapterPath(int chapter) {
    char name[32];
    // Three digits are the least, not the most: 7 gives "chapi007.con" and 1234 gives
    // "chapi1234.con". The longest int still fits in the 32 bytes.
    std::snprintf(name, sizeof name, "chapi%03d.con", chapter);
    return TolFile_GetPathScenar(name);
}

bool LoadCurrentChap(int chapter) {
    interp::State& s = interp::S();
    const std::string path = Interp_ChapterPath(chapter);
    TolFileHandle file = TolFile_Open(path, kTolFileRead);
    // Nothing of the state has changed yet, so the chapter loaded before stays usable.
    if (file == nullptr)
        return false;
    // The whole size: the low 32 bits of one past 4 GB could pass for a chapter.
    const std::int64_t whole = TolFile_GetSize64(file);
    // A file of exactly 64000 bytes is accepted: the text is not terminated, so the buffer needs
    // no spare byte.
    if (whole > kInterpChapterSize) {
        TolFile_Close(file);
        // The script buffer's size: a chapter past it stops the game.
        constexpr platform::FileBound kChapter{kInterpChapterSize, "a chapter", true};
        TolDebug_OwnWarning(
            "%s", platform::TooLargeWarning(path, static_cast<std::uint64_t>(whole), kChapter).c_str());
        TolDebug_Fatal("LoadCurrentChap(): Buffer scenario insuffisant!!!!! pour : %s", path.c_str());
        return false;
    }
    // The buffer is allocated once at full size and reused by later loads. An old pointer
    // therefore still lies inside it but shows other text, which is why continuations carry the
    // load count.
    if (s.chapter == nullptr)
        s.chapter = static_cast<char*>(mem_alloc(kInterpChapterSize, kInterpChapterTag));
    if (s.chapter == nullptr) {
        TolFile_Close(file);
        return false;
    }
    // A negative size is taken as 0. An empty file skips the read, passes the check below and
    // becomes a chapter of length 0.
    const auto size = static_cast<std::uint32_t>(std::max<std::int64_t>(whole, 0));
    const std::uint32_t got = size > 0 ? TolFile_Read(file, s.chapter, size) : 0;
    TolFile_Close(file);
    // Whatever happens next, positions into the previous text are stale.
    ++s.loads;
    s.chapterNumber = chapter;
    // Emptied before the read is checked: after a short read the buffer holds a mix of texts, and
    // the old length would let the scans walk through it.
    s.length = 0;
    s.finInitLine = -1;
    if (got != size) {
        TolDebug_Fatal("LoadCurrentChap() :lecture incomplete (%d octets != %d) : %s", static_cast<int>(got),
                       static_cast<int>(size), path.c_str());
        return false;
    }
    s.length = static_cast<std::int32_t>(size);
    const interp::Text t = interp::ChapterText();
    const char* body = nullptr;
    for (const char* p = t.begin; p < t.end; p = interp::NextLine(p, t.end)) {
        if (interp::Classify(p, t.end, &body) == interp::Line::FinInit) {
            // A byte offset from the chapter's start, not a line number; -1 stands for a chapter
            // without the line.
            s.finInitLine = static_cast<std::int32_t>(p - t.begin);
            break;
        }
    }
    // A file cut short most often loses its last line end: what is left of that line still runs.
    if (t.end > t.begin && t.end[-1] != '\n')
        TolDebug_Warning("LoadCurrentChap(): derniere ligne sans fin de ligne (%s, ligne %d)", path.c_str(),
                         interp::LineNumber(t, t.end));
    // A script is text: a control byte is a damaged one (a line end with a bit changed joins two lines).
    const char* control = std::find_if(t.begin, t.end, [](char c) {
        // Without the cast an accented letter could count as a control byte: where char is signed,
        // 0xE9 is -23 and so below 0x20.
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F;
    });
    if (control != t.end)
        TolDebug_Warning("LoadCurrentChap(): caractere de controle 0x%02X (%s, ligne %d, octet %d)",
                         static_cast<unsigned char>(*control), path.c_str(), interp::LineNumber(t, control),
                         static_cast<int>(control - t.begin));
    interp::CheckChapterNames(path);
    return true;
}

void Interp_SetChapterVar() {
    interp::Set("CHAPTER", interp::S().chapterNumber);
}

int Interp_GetChapter() {
    return interp::S().chapterNumber;
}

const char* Interp_GetChapterText() {
    return interp::S().chapter;
}

std::int32_t Interp_GetChapterLength() {
    return interp::S().length;
}

void CtrlScenarIN() {
    debug_log("# CtrlScenarIN #");
    interp::ScenarioPass();
}

// Runs the same pass as CtrlScenarIN; only the logged line differs.
void CtrlScenarOUT() {
    debug_log("# CtrlScenarOUT #");
    interp::ScenarioPass();
}

bool Interp_RunInit() {
    interp::State& s = interp::S();
    // A call made while the walk is running returns at once; the outer walk starts over by itself
    // when initRestart is raised.
    if (s.initRunning)
        return true;
    s.initRunning = true;
    int restarts = 0;
    const char* p = interp::InitStart();
    while (p != nullptr && !s.stopped) {
        // Tested before p is used, because after a chapter change p still belongs to the previous
        // text. 100 restarts are followed and the 101st ends the walk.
        if (s.initRestart) {
            s.initRestart = false;
            if (++restarts > interp::kMaxRestarts) {
                TolDebug_Warning("Interp_RunInit() : trop de changements de chapitre (chapi%03d.con)",
                                 s.chapterNumber);
                break;
            }
            p = interp::InitStart();
            continue;
        }
        const interp::Text t = interp::ChapterText();
        if (p >= t.end)
            break;
        const char* body = nullptr;
        const interp::Line kind = interp::Classify(p, t.end, &body);
        if (kind == interp::Line::FinInit)
            break;
        if (kind == interp::Line::Con) {
            const interp::Group group = interp::Interp_NextCondBlock(p);
            if (group.set != nullptr)
                interp::RunLines(group.set);
            // The walk goes on below the group wherever the run ended, so a "/go" among its set
            // lines does not move the walk.
            p = group.after;
        } else if (kind == interp::Line::Set) {
            // A set line outside a group runs without any condition.
            p = interp::Execute(t, body);
        } else {
            p = interp::NextLine(p, t.end);
        }
    }
    // The loop is left only by its condition or a break, so this line is reached each time;
    // otherwise later calls would return without running anything.
    s.initRunning = false;
    return true;
}

void Interp_RunTimers() {
    if (interp::S().chapter == nullptr)
        return;
    if (interp::Get("TESTTIME1") != 0)
        interp::TimerPass(interp::Line::Tim1);
    // Read after the first pass, so a "/tim1" line that changes TESTTIME2 already counts in this
    // call.
    if (interp::Get("TESTTIME2") != 0)
        interp::TimerPass(interp::Line::Tim2);
}

void Interp_RunConditions() {
    const interp::State& s = interp::S();
    if (s.chapter == nullptr)
        return;
    const interp::Text t = interp::ChapterText();
    // Where the view blocks start (Interp_FindViewBlocks).
    const char* p = s.finInitLine >= 0 ? interp::NextLine(s.chapter + s.finInitLine, t.end) : s.chapter;
    while (p != nullptr && p < t.end && !s.stopped) {
        const char* set = interp::Interp_FindTrueCondition(p);
        if (set == nullptr)
            return;
        const char* after = interp::RunLines(set);
        // Only forward progress is followed. A "/go" to an earlier block can end the run at or
        // before set, and searching again from there could find the same condition for ever.
        if (after == nullptr || after <= set)
            return;
        p = after;
    }
}

const char* Interp_RunSetLines(const char* position) {
    if (!interp::InChapter(position)) {
        TolDebug_Warning("Interp_RunSetLines() : position hors du chapitre");
        return nullptr;
    }
    return interp::RunLines(position);
}

const char* Interp_RunSetLines(const InterpContinuation& continuation) {
    const interp::State& s = interp::S();
    if (continuation.inCommand) {
        TolDebug_Warning("Interp_RunSetLines() : reprise d'une commande isolee ignoree");
        return nullptr;
    }
    // An offset equal to the length is valid: the run paused on the last line. Loading the same
    // chapter again also raises the load count, so a continuation from before it is refused.
    if (continuation.offset < 0 || continuation.chapterLoad != s.loads || continuation.offset > s.length ||
        s.chapter == nullptr) {
        TolDebug_Warning("Interp_RunSetLines() : reprise d'un autre chapitre ignoree (chapi%03d.con)",
                         s.chapterNumber);
        return nullptr;
    }
    return interp::RunLines(s.chapter + continuation.offset);
}

// The position is that of the condition's own text, past the "/con" keyword, as Classify gives it
// in body; no keyword is skipped here.
const char* Interp_EvalCondition(const char* position) {
    if (!interp::InChapter(position))
        return nullptr;
    const interp::Text t = interp::ChapterText();
    const char* end = interp::LineEnd(position, t.end);
    return interp::EvalCondition(t, position, end) ? end : nullptr;
}
