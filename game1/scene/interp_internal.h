// What the interpreter's files share: its state, the text scanning of script lines, and the names of
// the definitions kept in hash tables for the run.
#pragma once

#include "engine/media/tol_spw.h"
#include "engine/scene/decimal.h"
#include "game1/scene/interp.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace interp {

// A text a position lies in: the chapter, or a single command's work copy.
struct Text {
    const char* begin;
    const char* end;
    bool command;
};

struct State {
    char* chapter = nullptr; // kInterpChapterSize bytes once allocated
    // The command or condition being run, for the reports of the names it gives.
    Text runningText{};
    const char* runningLine = nullptr;
    std::int32_t length = 0;
    int chapterNumber = 0;
    std::uint32_t loads = 0;       // chapter loads so far: continuations name the one they belong to
    std::int32_t finInitLine = -1; // offset of the "/FININIT" line, -1 when none
    // The stop flag, the continuation and the command depth serve as Interp_PendingResume.
    bool stopped = false;
    InterpContinuation continuation;
    int commandDepth = 0; // RunOneCommand calls running
    bool initRunning = false;
    bool initRestart = false;
    char pending[kInterpCommandSize + 1] = {};
    bool hasPending = false;
    std::int32_t currentView = 0;
    char* defNames = nullptr;
    InterpHooks hooks;
    InterpMedia media;
    float nextYaw = 0.0f;
    float nextPitch = 0.0f;
};
State& S();

Text ChapterText();
// The text a position lies in: the chapter when it points into it, else none (begin null).
inline bool InChapter(const char* p) {
    const Text t = ChapterText();
    return t.begin != nullptr && p >= t.begin && p <= t.end;
}

// Line scanning. A line ends at its LF (a CR before it belongs to the line end).
inline const char* NextLine(const char* p, const char* end) {
    if (p >= end)
        return end;
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    return lf != nullptr ? static_cast<const char*>(lf) + 1 : end;
}
// The end of the line's text: its first CR or LF, or the end.
inline const char* LineEnd(const char* p, const char* end) {
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}
inline const char* SkipBlanks(const char* p, const char* end) {
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    return p;
}
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// The first c in [p, end), or end.
inline const char* Find(const char* p, const char* end, char c) {
    if (p >= end)
        return end;
    const void* found = std::memchr(p, c, static_cast<std::size_t>(end - p));
    return found != nullptr ? static_cast<const char*>(found) : end;
}
// A decimal number starts at v after blanks: digits, with a sign or not.
inline bool StartsNumber(const char* v, const char* end) {
    v = SkipBlanks(v, end);
    if (v < end && (*v == '-' || *v == '+'))
        ++v;
    return v < end && IsDigit(*v);
}
inline char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

enum class Line { Other, Comment, Con, Set, Go, Tim1, Tim2, View, Init, FinInit };
// The kind of the line at p (a line start); *body is set after its keyword.
Line Classify(const char* p, const char* end, const char** body);
// The header of view block n, or null.
const char* FindViewBlock(std::int32_t n);
// The first view block header at or after p, or the end of the chapter.
const char* NextViewBlock(const char* p);

// Marks the command or condition at p as the one running, for as long as it lives.
class RunningLine {
public:
    RunningLine(const Text& text, const char* p);
    ~RunningLine();
    RunningLine(const RunningLine&) = delete;
    RunningLine& operator=(const RunningLine&) = delete;

private:
    Text text_;
    const char* line_;
};

// Names read in parentheses: up to '=', '<', '>', '!', '#', ',', '+', '-' or the line end, upper-cased.
// Returns the operator's position (or the line end); the name is cut to capacity - 1 characters and
// *length tells its whole length.
const char* ReadName(const char* p, const char* lineEnd, char* name, int capacity, int* length);
// The flag number of a name FLAG followed by digits, or -1 for another name.
std::int64_t FlagNumber(const char* name, int length);

// The index of a name in a section (the leading run of letters, digits and '_'); an unknown name is the
// fatal report of the definitions, and then -1.
std::int32_t NameId(int kind, const char* name);
// Variable ids of names the engine uses, without a report: -1 when the definitions lack them.
std::int32_t KnownVariable(const char* name);
// The section a condition's value names, for its variable (a value that is no number).
int ValueKind(std::int32_t variable);
// Warns about each name the loaded chapter gives that the definitions lack, with the file and line.
void CheckChapterNames(const std::string& path);
// The line number of p in the text, from 1.
int LineNumber(const Text& text, const char* p);
// Forgets the names (definitions reloaded).
void ForgetNames();

// The first loaded view animation of that id and kind (with that animation number when it is not
// negative), or null.
Velkgen::TolSpw_Entry* FirstAnimation(std::int32_t id, int kind, int number);

// Keywords of the commands, by variable id.
enum class Keyword : std::uint8_t {
    None,
    ChangeWam,
    Vue,
    NextVue,
    Chapter,
    Exit,
    LimiteAngleWarpX,
    LimiteAngleWarpY,
    AngleWarpX,
    AngleWarpY,
    AngleWarpXNow,
    AngleWarpYNow,
    ZoomStart,
    ZoomPsychoStart,
    DisableZoneClicNWNZ,
    EnableZoneClicNWNZ,
    DisableZoneClicNWNameZ,
    EnableZoneClicNWNameZ,
    StartMusik,
    StopMusik,
    ChangeCd,
    Cinema,
    Dial,
    Credits,
    NoEffect,
    StopSound,
    DeposeObj,
    // The game-play keywords.
    Sacados,
    ObjetEnMain,
    ChangeObjectWorld,
    MessageClic,
    ViewBigSpr,
    Monde,
    TrajSound,
    NewSound,
    LoadMusik,
    DelMusik,
    HidePerso,
    ShowPerso,
    HideObjet,
    ShowObjet,
    ChangeAnimGotoPerso,
    PlayAnimP,
    PlayAnimO,
    ContinueAnim,
    StopAnim,
    GotoFramePerso,
    GotoFrameObjet,
    AnimTheFrame,
    AddFramePerso,
    AddFrameObjet,
    EnableSuj,
    DisableSuj,
    KillSuj,
    ClearSuj,
};
Keyword KeywordOf(std::int32_t variable);

// Variable access by id, range-checked.
inline std::int32_t& Var(std::int32_t id) {
    static std::int32_t scratch;
    if (id < 0 || id >= kInterpVariableCount) {
        scratch = 0;
        return scratch;
    }
    return Interp_Variables[id];
}
std::int32_t Get(const char* name);
void Set(const char* name, std::int32_t value);

// The file a text is reported as, and a position's byte offset in it.
const char* TextName(const Text& text);
// Warning about a script line: the text, then the file and the byte offset.
void WarnAt(const Text& text, const char* p, const char* what);

// Logs a script line (at most kInterpCommandSize characters) after logPrefix, and writes it after
// streamPrefix to the debug output stream.
void LogScriptLine(const char* logPrefix, const char* streamPrefix, const char* line, const char* end);

// A command of a text: runs it and returns the position after its line.
const char* Execute(const Text& text, const char* p);
// Pauses the run after the line that ends at next.
void Pause(const Text& text, const char* next);
bool EvalCondition(const Text& text, const char* p, const char* lineEnd);
// One command being executed: its text, line and parts.
struct Command {
    const Text& text;
    const char* open;    // its '('
    const char* value;   // after the operator
    const char* lineEnd; // the end of its line
    const char* next;    // the next line

    void WarnForm() const { WarnAt(text, open, "SetVariables() : valeur inattendue"); }
    std::int32_t Number() const {
        if (!StartsNumber(value, lineEnd))
            WarnForm();
        return ParseDecimal(value, lineEnd);
    }
    // The end of the command: its ')', or the line's end without one. What follows it is ignored.
    const char* End() const { return Find(value, lineEnd, ')'); }
    // The text after the command's comma, or null (with a warning) when there is none.
    const char* AfterComma() const {
        const char* end = End();
        const char* comma = Find(value, end, ',');
        if (comma == end) {
            WarnForm();
            return nullptr;
        }
        return comma + 1;
    }
};

// The continuation after the line that ends at next.
void SetContinuation(const Text& text, const char* next);
// The game-play keywords (inventory, messages, pictures, worlds, sounds, animations, subjects); the
// position after the command, or null after a fatal report.
const char* RunGameKeyword(const Command& c, Keyword keyword, std::int32_t variable);
// A name of a section that the value gives, without a report: -1 when the section lacks it.
std::int32_t QuietNameId(int kind, const char* name);
void ClearMouse(unsigned flags);
void LogExit(std::int32_t value);

} // namespace interp
