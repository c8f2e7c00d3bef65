// Commands: (NAME op value) of a "/set" line or of a text the program sends. A flag or a plain variable
// takes the value; a keyword acts on the game.
#include "engine/base/disc.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/scene/decimal.h"
#include "engine/scene/wam.h"
#include "game1/scene/defname.h"
#include "game1/scene/interp_internal.h"
#include "game1/scene/tol_wam.h"
#include "game1/scene/warp_state.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace interp {

namespace {

// Pi / 180: a script angle of 90 becomes about 1.5708.
constexpr float kDegreesToRadians = 0.017453292f;

// Text of a value copied out of the (unterminated) line, for names and decimals.
struct Copy {
    char text[kInterpMaxConditionName];
    Copy(const char* v, const char* end) {
        v = SkipBlanks(v, end);
        // Longer text is cut so that the terminator fits. The copy runs to the end given, so it
        // may hold the ')' and what follows.
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(end - v), sizeof text - 1);
        std::memcpy(text, v, n);
        text[n] = '\0';
    }
};

// strtof() needs a terminated string and stops at the first character that is no part of the
// number: "1.5)" gives 1.5. Text without a number gives 0.
float ParseFloat(const char* v, const char* end) {
    const Copy copy(v, end);
    return std::strtof(copy.text, nullptr);
}

void ChangeWam(const Command& c) {
    const char* v = SkipBlanks(c.value, c.lineEnd);
    const char* close = Find(v, c.lineEnd, ')');
    // Blanks and tabs before the ')' would otherwise become part of the scene name.
    while (close > v && (close[-1] == ' ' || close[-1] == '\t'))
        --close;
    const Copy name(v, close);
    TolWam_Load(name.text);
    // The place must be chosen after the load, since wam_Root then describes the new scene.
    TolWam_SetCurrentLieu(wam_Root.lieux.first);
}

// False after a fatal report.
bool Vue(std::int32_t variable, std::int32_t n) {
    State& s = S();
    Set("NextWarpInvalide", 0);
    // Taken before the view changes, so that it holds the view being left. These four variables
    // are written even when the view below is not found.
    Set("ARRIVEEVUE", s.currentView);
    Set("CLICPERSO", 0);
    Set("CLICZONE", 0);
    lieu* place = TolWam_GetCurrentLieu();
    // Without a current place there is nothing to search, and the missing view takes the same path
    // as an unknown one.
    vue* view = place != nullptr ? wam_cherche_vue_id(place, n) : nullptr;
    if (view == nullptr) {
        // The scene file lacks the view: it is named, as a scene load names a view it cannot find.
        TolDebug_Fatal("TolWam_SetCurrentVue(NULL) : vue %d introuvable dans %s", static_cast<int>(n),
                       TolFile_GetPathWam(TolWam_GetCurrentName()).c_str());
        return false;
    }
    TolWam_SetCurrentVue(view);
    // Set before the hook runs, so the hook already finds the new view in the variable.
    Var(variable) = view->id;
    if (s.hooks.changeVue != nullptr)
        s.hooks.changeVue(view);
    Interp_ResetViewVars();
    // Written again because the hook and Interp_ResetViewVars() ran in between; whatever they did,
    // the variable ends as n.
    Var(variable) = n;
    // A click still waiting from the old view must not act in the new one.
    ClearMouse(kInterpMouseClick | kInterpMouseRightClick);
    return true;
}

// Loads the chapter, runs its init section and returns the first view block after that, or null
// when the load fails. The caller must go on from this position, since the one after the command
// belongs to the former chapter.
const char* Chapter(std::int32_t n) {
    State& s = S();
    s.chapterNumber = n;
    Set("CHAPTER", n);
    // Raised before the load and taken back only when the load fails.
    s.initRestart = true;
    if (!LoadCurrentChap(n)) {
        TolDebug_Fatal("SetVariables(): chapitre introuvable %s", Interp_ChapterPath(n).c_str());
        s.initRestart = false;
        return nullptr;
    }
    Interp_RunInit();
    return NextViewBlock(S().chapter);
}

// The value is "view,zone", so "12,3" acts on zone 3 of view 12. Without a comma no zone is
// touched, yet the variable still takes the view number.
void EnableZone(const Command& c, std::int32_t variable, int enable, bool byName) {
    const std::int32_t view = c.Number();
    const char* second = c.AfterComma();
    std::int32_t zone = 0;
    if (second != nullptr) {
        if (byName) {
            zone = NameId(kDefNameZonesClic, Copy(second, c.lineEnd).text);
            // An unknown zone name leaves before the variable is written.
            if (zone < 0)
                return;
        } else {
            if (!StartsNumber(second, c.lineEnd))
                c.WarnForm();
            // A badly formed number is warned about but still parsed and used.
            zone = ParseDecimal(second, c.lineEnd);
        }
        TolWam_EnableZone(view, zone, enable);
    }
    Var(variable) = view;
}

void StartMusik(const Command& c) {
    // c.value stands one past the operator, hence the step back. The test keeps the copy from
    // starting at the '(' when that ends the line.
    const char* from = c.value > c.open + 1 ? c.value - 1 : c.value; // the operator begins the script
    const char* close = Find(from, c.lineEnd, ')');
    // The ')' is copied too, when the line has one.
    const char* to = close < c.lineEnd ? close + 1 : c.lineEnd;
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(to - from), kInterpMusikScriptSize - 1);
    std::memcpy(Interp_MusikScript, from, n);
    Interp_MusikScript[n] = '\0';
    const InterpHooks& hooks = S().hooks;
    // Interp_PlayScriptMusic() may disturb the click flag, so its state is kept and put back; a
    // missing hook counts as no click.
    const bool click = hooks.clickFlag != nullptr && hooks.clickFlag();
    Interp_PlayScriptMusic();
    if (hooks.setClickFlag != nullptr)
        hooks.setClickFlag(click);
}

// Records where to resume but, unlike Pause(), does not stop the script. The position is recorded
// even when the disc number is then refused.
void ChangeCd(const Command& c, std::int32_t n) {
    SetContinuation(c.text, c.next);
    // Script numbers are one above the disc number: 2 asks for disc 1, and 1 is refused. The
    // 64-bit type keeps the subtraction from overflowing on the smallest int.
    const std::int64_t disc = static_cast<std::int64_t>(n) - 1;
    if (disc < 1 || disc > kTolDiscCount) {
        WarnAt(c.text, c.open, "SetVariables() : CHANGECD disque hors limites");
        return;
    }
    TolCD_RequireDisc(static_cast<int>(disc), 1);
}

void Cinema(const Command& c, std::int32_t variable) {
    const char* v = SkipBlanks(c.value, c.lineEnd);
    // '?' sets the variable back to 0 and starts nothing.
    if (v < c.lineEnd && *v == '?') {
        Var(variable) = 0;
        return;
    }
    const std::int32_t n = c.Number();
    const InterpMedia& media = S().media;
    if (media.fadeMusicToVolume != nullptr)
        media.fadeMusicToVolume(20);
    char video[32];
    char sound[32];
    // Padded to three digits: 7 gives "cine007.hnm" and "cine007.apc". Even the longest int fits
    // in 32 characters.
    std::snprintf(video, sizeof video, "cine%03d.hnm", n);
    std::snprintf(sound, sizeof sound, "cine%03d.apc", n);
    if (media.loadVoice2 != nullptr)
        media.loadVoice2(sound);
    const char* end = c.End();
    const char* comma = Find(v, end, ',');
    bool started = false;
    // A second number names a dialogue to run with the video: "7,120" starts video 7 with dialogue
    // 120.
    if (comma < end) {
        const std::int32_t dialogue = ParseDecimal(comma + 1, c.lineEnd);
        started = media.startDialogueVideo != nullptr && media.startDialogueVideo(video, dialogue);
    } else {
        started = media.startVideo != nullptr && media.startVideo(video);
    }
    ClearMouse(kInterpMouseClick | kInterpMouseDoubleClick | kInterpMouseRightClick | kInterpMouseFreeCursor);
    // The script waits only for a video that really began. Without the hook, or when it refuses,
    // the next command follows at once.
    if (started)
        Pause(c.text, c.next);
}

bool Dial(const Command& c) {
    std::int32_t n = 0;
    if (StartsNumber(c.value, c.lineEnd)) {
        n = ParseDecimal(c.value, c.lineEnd);
    } else {
        const std::int32_t variable = NameId(kDefNameVariables, Copy(c.value, c.lineEnd).text);
        // The false result becomes a null position in RunKeyword(), which ends the run.
        if (variable < 0)
            return false;
        n = Var(variable);
    }
    const InterpHooks& hooks = S().hooks;
    // Two dialogues must not overlap, so the running one is reported and stopped before the new
    // one starts.
    if (hooks.isDialogueRunning != nullptr && hooks.isDialogueRunning()) {
        TolDebug_Warning("SetVariables(): TolDial_start() sans stop prealable!!%s",
                         Interp_ChapterPlaceShown().c_str());
        if (hooks.stopDialogue != nullptr)
            hooks.stopDialogue();
    }
    if (hooks.startDialogue != nullptr)
        hooks.startDialogue(n);
    if (S().media.fadeMusicToVolume != nullptr)
        S().media.fadeMusicToVolume(16);
    // Waits whether or not a start hook is present.
    Pause(c.text, c.next);
    return true;
}

// Runs the keyword; the position after the command, or null after a fatal report.
const char* RunKeyword(const Command& c, Keyword keyword, std::int32_t variable) {
    State& s = S();
    const InterpHooks& hooks = s.hooks;
    switch (keyword) {
    case Keyword::ChangeWam:
        ChangeWam(c);
        break;
    case Keyword::Vue:
        if (!Vue(variable, c.Number()))
            return nullptr;
        break;
    case Keyword::NextVue: {
        const std::int32_t n = c.Number();
        lieu* place = TolWam_GetCurrentLieu();
        vue* view = place != nullptr ? wam_cherche_vue_id(place, n) : nullptr;
        // The hook is called even when the view is not found and then receives null; the variable
        // takes the number either way.
        if (hooks.setPendingVue != nullptr)
            hooks.setPendingVue(view);
        Var(variable) = n;
        break;
    }
    case Keyword::Chapter:
        // Chapter() gives its own position, as c.next points into the text it replaced.
        return Chapter(c.Number());
    case Keyword::Exit: {
        const std::int32_t n = c.Number();
        Var(variable) = n;
        // Only stores and logs the number; the script goes on to the next command.
        LogExit(n);
        break;
    }
    case Keyword::LimiteAngleWarpX:
    case Keyword::LimiteAngleWarpY: {
        const std::int32_t n = c.Number();
        // 999 is stored as -1, any other number as written: 45 stays 45.
        Var(variable) = n == 999 ? -1 : n;
        break;
    }
    case Keyword::AngleWarpX:
        // Stores the angle in a global and turns nothing at this point; the "Now" forms below pass
        // it to a hook at once instead.
        TolWarp_NextYaw = static_cast<float>(c.Number()) * kDegreesToRadians;
        break;
    case Keyword::AngleWarpY:
        TolWarp_NextPitch = static_cast<float>(c.Number()) * kDegreesToRadians;
        break;
    case Keyword::AngleWarpXNow:
    case Keyword::AngleWarpYNow: {
        const float angle = static_cast<float>(c.Number()) * kDegreesToRadians;
        void (*turn)(float) = keyword == Keyword::AngleWarpXNow ? hooks.setYaw : hooks.setPitch;
        if (turn != nullptr)
            turn(angle);
        break;
    }
    case Keyword::ZoomStart:
        // A decimal may begin with '.', which is why that character is accepted besides a number.
        if (!StartsNumber(c.value, c.lineEnd) && *SkipBlanks(c.value, c.lineEnd) != '.')
            c.WarnForm();
        if (hooks.zoomStart != nullptr)
            hooks.zoomStart(ParseFloat(c.value, c.lineEnd), 35.0f);
        break;
    case Keyword::ZoomPsychoStart: {
        const float step = static_cast<float>(c.Number());
        const char* second = c.AfterComma();
        // The step is a whole number, the target after the comma may have decimals and is 0 when
        // absent.
        const float target = second != nullptr ? ParseFloat(second, c.lineEnd) : 0.0f;
        if (hooks.zoomPsychoStart != nullptr)
            hooks.zoomPsychoStart(step, target);
        break;
    }
    case Keyword::DisableZoneClicNWNZ:
    case Keyword::EnableZoneClicNWNZ:
        EnableZone(c, variable, keyword == Keyword::EnableZoneClicNWNZ ? 1 : 0, false);
        break;
    case Keyword::DisableZoneClicNWNameZ:
    case Keyword::EnableZoneClicNWNameZ:
        EnableZone(c, variable, keyword == Keyword::EnableZoneClicNWNameZ ? 1 : 0, true);
        break;
    case Keyword::StartMusik:
        StartMusik(c);
        break;
    case Keyword::StopMusik:
        if (s.media.stopMusic != nullptr)
            s.media.stopMusic();
        break;
    case Keyword::ChangeCd:
        ChangeCd(c, c.Number());
        break;
    case Keyword::Cinema:
        Cinema(c, variable);
        break;
    case Keyword::Dial:
        if (!Dial(c))
            return nullptr;
        break;
    case Keyword::Credits:
        if (hooks.startCredits != nullptr)
            hooks.startCredits();
        Pause(c.text, c.next);
        break;
    case Keyword::NoEffect:
        break;
    case Keyword::StopSound:
        TolDebug_Warning("SetVariables() : STOPSOUND a faire");
        break;
    case Keyword::DeposeObj:
        TolDebug_Warning("SetVariables() : DEPOSEOBJ a faire");
        Var(variable) = c.Number();
        break;
    case Keyword::None:
        // A variable without a keyword just takes the number.
        Var(variable) = ParseDecimal(c.value, c.lineEnd);
        break;
    default:
        // Keywords not handled here go on to RunGameKeyword(), whose result is returned as it is.
        return RunGameKeyword(c, keyword, variable);
    }
    return c.next;
}

} // namespace

// The position is kept as an offset from the start of its text, together with the load count and
// the kind of text, because a pointer would mean nothing once the text is replaced.
void SetContinuation(const Text& text, const char* next) {
    State& s = S();
    s.continuation.offset = static_cast<std::int32_t>(next - text.begin);
    s.continuation.chapterLoad = s.loads;
    s.continuation.inCommand = text.command;
}

void Pause(const Text& text, const char* next) {
    SetContinuation(text, next);
    // Inside a command sent by the program the depth is above 0: the position is recorded but the
    // script is not marked as stopped.
    if (S().commandDepth == 0)
        S().stopped = true;
}

// Runs the command on the line at p and returns where to go on: the next line as a rule, another
// place after a chapter change, null when a name is unknown or a keyword fails. A line without '('
// is skipped.
const char* Execute(const Text& text, const char* p) {
    const RunningLine running(text, p);
    Interp_LogSet(p, text.end);
    const char* lineEnd = LineEnd(p, text.end);
    const char* next = NextLine(p, text.end);
    const char* open = Find(p, lineEnd, '(');
    if (open == lineEnd)
        return next;
    char name[kInterpMaxConditionName];
    int length = 0;
    const char* op = ReadName(open + 1, lineEnd, name, sizeof name, &length);
    // A missing ')' is only reported; the command still runs with what the line holds.
    if (Find(op, lineEnd, ')') == lineEnd)
        WarnAt(text, open, "SetVariables() : ')' manquante");
    // Without an operator the value is empty and starts at the line end, never beyond it.
    const char* value = op < lineEnd ? op + 1 : lineEnd;

    // Flags come before the name lookup because they are indexes: FLAG12 writes Interp_Flags[12].
    // One out of range is reported and the script goes on.
    if (const std::int64_t flag = FlagNumber(name, length); flag >= 0) {
        if (flag < kInterpFlagCount)
            Interp_Flags[flag] = ParseDecimal(value, lineEnd);
        else
            WarnAt(text, open, "SetVariables() : FLAG hors limites");
        return next;
    }
    const std::int32_t variable = NameId(kDefNameVariables, name);
    if (variable < 0)
        return nullptr;
    if (op + 1 < lineEnd && (op[0] == '+' || op[0] == '-') && op[1] == op[0]) {
        // Unsigned arithmetic wraps at the limits where signed overflow would be undefined. ~0u
        // acts as -1: 5 + 0xFFFFFFFF gives 4.
        const std::uint32_t step = op[0] == '+' ? 1u : ~0u;
        Var(variable) = static_cast<std::int32_t>(static_cast<std::uint32_t>(Var(variable)) + step);
        // A step only changes the variable; a keyword's action is not run.
        return next;
    }
    const Command command{text, open, value, lineEnd, next};
    return RunKeyword(command, KeywordOf(variable), variable);
}

} // namespace interp

// The position must lie in the loaded chapter; any other gives null and runs nothing.
const char* SetVariables(const char* position) {
    if (!interp::InChapter(position))
        return nullptr;
    return interp::Execute(interp::ChapterText(), position);
}

void RunOneCommand(const char* text) {
    if (text == nullptr)
        return;
    // Looking one character past the limit is enough to tell an overlong command from one that
    // just fits.
    std::size_t n = strnlen(text, kInterpCommandSize + 1);
    if (n > static_cast<std::size_t>(kInterpCommandSize)) {
        TolDebug_Warning("RunOneCommand(%s) : commande overflow", text);
        n = kInterpCommandSize;
    }
    char copy[kInterpCommandSize + 5];
    std::memcpy(copy, text, n);
    // Line ends are added so that the command reads like a chapter line. Five bytes are copied
    // with the terminator, but the text given to Execute() stops before it, at n + 4.
    std::memcpy(copy + n, "\r\n\r\n", 5);
    interp::State& s = interp::S();
    // The depth tells Pause() that a command is running. It is a counter, not a flag, because a
    // command may send another.
    ++s.commandDepth;
    // The returned position is dropped, as it may point into the local copy.
    interp::Execute(interp::Text{copy, copy + n + 4, true}, copy);
    --s.commandDepth;
}

void RunOneCommand_Format(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string text = debug_vformat(format, args);
    va_end(args);
    // The formatted text falls under the same length limit as a plain command.
    RunOneCommand(text.c_str());
}

void RunOneCommand_AfterDisplay(const char* text) {
    if (text == nullptr)
        return;
    interp::State& s = interp::S();
    std::size_t n = strnlen(text, kInterpCommandSize + 1);
    if (n > static_cast<std::size_t>(kInterpCommandSize)) {
        TolDebug_Warning("RunOneCommand_AfterDisplay(%s) : commande overflow", text);
        n = kInterpCommandSize;
    }
    // There is one slot, so a second command replaces one still waiting. Nothing runs here; the
    // buffer must hold kInterpCommandSize characters and the terminator.
    std::memcpy(s.pending, text, n);
    s.pending[n] = '\0';
    s.hasPending = true;
}

void Interp_LogSet(const char* position, const char* end) {
    interp::LogScriptLine("interp: SET", "interp: SET ", position, end);
}

// Copies the line at position without its line end and terminates the result. A null position
// gives an empty string.
void Interp_CopyScriptLine(char* destination, const char* position, const char* end, int size) {
    if (destination == nullptr || size <= 0)
        return;
    const char* lineEnd = position != nullptr ? interp::LineEnd(position, end) : position;
    const std::size_t length = static_cast<std::size_t>(lineEnd - position);
    // One byte is kept for the terminator: with size 8, a line of 12 characters gives 7 and the
    // warning.
    const std::size_t n = std::min(length, static_cast<std::size_t>(size - 1));
    if (n > 0)
        std::memcpy(destination, position, n);
    destination[n] = '\0';
    // Comes after the terminator is written, because the message prints the copy.
    if (length > n)
        TolDebug_Warning("Interp_CopyScriptLine(%d) Overflow [%s]%s", size, destination,
                         Interp_ChapterPlaceShown().c_str());
}
