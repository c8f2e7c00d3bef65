/*
 * Runs the main script's sections against a warp view and the game, and carries out the commands
 * shared with the dialogue script. Load indexes the headers with their ":init" and ":loop" lines,
 * GotoSection places the reading position, and Run publishes the view's state as script variables
 * before RunCommands steps through the block. DoCommand answers true when the run has to pause;
 * Run then keeps the place in the text, and a later call with fromStart false goes on from it.
 * Angles that the script changed are written back to the view after the commands.
 */
#include "game2/script/main_script.h"

#include "game2/core/data_file.h"
#include "game2/core/game.h"
#include "game2/core/game_time.h"
#include "game2/core/text_table.h"
#include "game2/scenes/warp_view.h"
#include "game2/script/blanks.h"
#include "game2/script/scene_file.h"
#include "game2/script/script_hooks.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

// The position of a word is its command number, which indexes kCommandBits and is what the
// switches compare with. A new word therefore needs its place in the enum and in the bit table as
// well; the null ends the list.
const char* const MainScript::kCommands[] = {
    "set",      "debug",   "music",       "sound",        "minute",     "showspw",     "hidespw",
    "showspr",  "hidespr", "enableclick", "disableclick", "enableinfo", "disableinfo", "dialog",
    "automove", "wait",    "lock",        "unlock",       "puzzle",     "sfx",         "gameover",
    "fmv",      "jump",    "money",       "mousemode",    "savegame",   nullptr};

// One entry per command, in the order of kCommands, tested against the mask given to Run. Commands
// that belong together share a bit: a mask of 0x30 lets the four show and hide commands and the
// two click switches through, and skips the others.
const std::int32_t MainScript::kCommandBits[CommandCount] = {
    0x1,  0x2,   0x4,   0x8,   0x1000, 0x10,  0x10,   0x10,   0x10,   0x20,    0x20,    0x40,    0x40,
    0x80, 0x100, 0x200, 0x400, 0x400,  0x800, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000};

namespace {

// The single-precision pi of the angle conversions.
constexpr float kSinglePrecisionPi = 3.1415927f;

bool Is(const char* token, const char* word) {
    return strcasecmp(token, word) == 0;
}

// A literal's text without its quotes.
void LiteralText(const char* token, char* out) {
    const char* open = token + 1;
    const char* close = std::strchr(open, '"');
    const std::size_t n = close != nullptr ? std::size_t(close - open) : std::strlen(open);
    std::memcpy(out, open, n);
    out[n] = '\0';
}

// A number literal with an optional decimal fraction and no sign; false for another token.
bool ParseFraction(const char* token, float& value) {
    if (*token < '0' || *token > '9')
        return false;
    double v = 0;
    const char* p = token;
    for (; *p >= '0' && *p <= '9'; ++p)
        v = v * 10 + (*p - '0');
    if (*p == '.') {
        double scale = 0.1;
        for (++p; *p >= '0' && *p <= '9'; ++p, scale *= 0.1)
            v += (*p - '0') * scale;
    }
    if (*p != '\0')
        return false;
    value = static_cast<float>(v);
    return true;
}

// The number of the view for messages and WARP_CURRENT, from the view's own scene or else the
// common one; 0 when no view is current.
std::int32_t CurrentViewId(const WarpView& view) {
    const SceneFile* scene = view.scene != nullptr ? view.scene : &TheSceneFile();
    return scene->currentView != nullptr ? scene->currentView->id : 0;
}

void SetInt(const char* name, std::int32_t value) {
    SystemIntVars().SetValue(SystemIntVars().Find(name), value);
}

std::int32_t GetInt(const char* name) {
    return SystemIntVars().GetValue(SystemIntVars().Find(name));
}

} // namespace

namespace {

// An argument read as a string: a literal's text; another token's value as a string expression after
// error 3.
void StringArgument(Script& s, const char* token, char* out) {
    if (Script::ClassOf(s.ClassifyToken(token)) == Script::StringLiteral) {
        LiteralText(token, out);
        return;
    }
    s.Error(3);
    s.EvalString(token, out);
}

// The words may come in any order and the last of a contradicting pair wins. Without words the
// music plays once with a fade. A "stop" anywhere turns the whole command into a stop, for which
// the name and the loop setting no longer count.
void DoMusic(Script& s, const char* arguments) {
    char token[Script::kTokenBytes];
    char name[Script::kTokenBytes] = {};
    bool loop = false, fade = true, stop = false;
    for (const char* p = arguments; (p = s.NextArgToken(p, token)) != nullptr;) {
        if (Script::ClassOf(s.ClassifyToken(token)) == Script::StringLiteral)
            LiteralText(token, name);
        else if (Is(token, "loop"))
            loop = true;
        else if (Is(token, "once"))
            loop = false;
        else if (Is(token, "stop"))
            stop = true;
        else if (Is(token, "fade"))
            fade = true;
        else if (Is(token, "nofade"))
            fade = false;
        else
            s.Error(3);
    }
    CommandHooks& hooks = GetGameHooks().commands;
    if (stop)
        hooks.stopMusic(fade);
    else
        hooks.playMusic(name, loop, fade, s.DescribedPlace().c_str());
}

} // namespace

// The first argument is read in advance for its class and text, but DoSet, FormatDebug and DoMusic
// get the full argument text and read it again from its start.
void RunSharedCommand(Script& s, std::int32_t command, const char* arguments) {
    GameHooks& hooks = GetGameHooks();
    char token[Script::kTokenBytes];
    char text[Script::kTokenBytes];
    s.NextArgToken(arguments, token);
    const std::int32_t tokenClass = Script::ClassOf(s.ClassifyToken(token));
    switch (command) {
    case MainScript::Set: {
        // The assignment goes first, because the hand shown below is read back from the variable.
        // The inventory is synchronised last, after either hook has acted on the new value.
        s.DoSet(arguments);
        const bool hand = Is(token, "HAND"), invent = Is(token, "INVENT");
        if (hand)
            hooks.commands.debugShowHand(SystemStrVars().GetValue(SystemStrVars().Find("HAND")));
        if (invent)
            hooks.commands.debugRefillHands();
        if (hand || invent)
            hooks.commands.syncInventory();
        return;
    }
    case MainScript::Debug: {
        s.FormatDebug(arguments, text);
        // Twice a token's size leaves room for the line number in front of the text.
        char line[2 * Script::kTokenBytes];
        std::snprintf(line, sizeof line, "%d: %s", s.GetCurrentLine(), text);
        hooks.commands.debugOutput(line);
        return;
    }
    case MainScript::Music:
        DoMusic(s, arguments);
        return;
    case MainScript::Sound:
        StringArgument(s, token, text);
        hooks.commands.playSound(text, s.DescribedPlace().c_str());
        return;
    case MainScript::Minute: {
        // Another class of token is reported, but its value is still evaluated and marked.
        if (tokenClass != Script::Number)
            s.Error(3);
        MinTable.Mark(s.EvalInt(token));
        return;
    }
    default:
        return;
    }
}

// The fraction is cut toward zero: 1.0 radian is 57.29 degrees and gives 57, and -1.0 gives -57.
std::int32_t AngleToDegrees(double radians) {
    const double degrees = radians * 180.0 / static_cast<double>(kSinglePrecisionPi);
    // The view's angles are bounded; a far-out value would not fit.
    if (!(degrees > -2147483648.0 && degrees < 2147483648.0))
        return 0;
    return static_cast<std::int32_t>(degrees);
}

MainScript::MainScript() {
    SetCommands(kCommands);
}

MainScript& TheMainScript() {
    static MainScript script;
    return script;
}

void MainScript::Unload() {
    Script::Unload();
    sections_ = {};
    // Here count_ is the index of the last section, not their number, so -1 stands for none.
    count_ = -1;
}

bool MainScript::Load(const char* path) {
    sections_ = {};
    count_ = -1;
    // One that is not there is named: the visit's script is loaded with no check of the game's own.
    if (!LoadText(path)) {
        DataFile_CheckNeeded("script", path);
        return false;
    }
    const bool indexed = IndexSections();
    if (count_ < 0 && TextIsClean())
        DataFile_WarnDamaged("script", path, "it holds no section");
    // The world's builder joins the modder's descriptions into this one script, and writes its line file.
    const char* name = path;
    // Either kind of slash starts a new name, so the comparison below sees just what follows the
    // last one.
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    if (strcasecmp(name, "Nelom.scp") == 0)
        TellMissingLineFile();
    return indexed;
}

bool MainScript::IndexSections() {
    sections_ = {};
    count_ = -1;
    char line[kTokenBytes];
    std::int32_t counter = 2;
    for (const char* p = GetText(); p != nullptr && *p != '\0' && count_ + 1 < kMaxSections; ++counter) {
        p = NextLine(p, line);
        const char* s = SkipBlanks(line);
        // The brackets may stand anywhere in the line, and the name between them is kept with its
        // blanks. This test comes before the one for labels, so a label line that contains a
        // bracketed word counts as a header.
        const char* open = std::strchr(s, '[');
        const char* close = open != nullptr ? std::strchr(open + 1, ']') : nullptr;
        if (close != nullptr) {
            Section& section = sections_[static_cast<std::size_t>(++count_)];
            std::size_t n = std::size_t(close - open - 1);
            if (n > kSectionNameLength)
                n = kSectionNameLength;
            std::memcpy(section.name, open + 1, n);
            // A label belongs to the header above it; one before the first header is ignored. Four
            // letters are compared, so ":initial" counts as ":init", and a repeated label replaces
            // the earlier one.
            section.name[n] = '\0';
        } else if (*s == ':' && count_ >= 0) {
            Section& section = sections_[static_cast<std::size_t>(count_)];
            if (strncasecmp(s + 1, "init", 4) == 0)
                section.initLine = counter;
            else if (strncasecmp(s + 1, "loop", 4) == 0)
                section.loopLine = counter;
        }
    }
    return count_ + 1 < kMaxSections;
}

bool MainScript::GotoSection(const char* name, std::int32_t part) {
    GotoLine(1);
    if (name == nullptr || *name == '\0' || (part != 0 && part != 1))
        return false;
    for (std::int32_t i = 0; i <= count_; ++i) {
        const Section& section = sections_[static_cast<std::size_t>(i)];
        if (strncasecmp(section.name, name, kSectionNameLength) != 0)
            continue;
        const std::int32_t line = part == 0 ? section.initLine : section.loopLine;
        return line != 0 && GotoLine(line);
    }
    return false;
}

// Returns true when the run came to its end and false when a command paused it. With fromStart it
// begins at the block after the current position, otherwise at the stored resume position;
// commands whose bit is not in mask are skipped.
bool MainScript::Run(WarpView& view, bool fromStart, std::int32_t mask) {
    // The top bit is cleared so that the script sees a number from 0 to 2147483647.
    SetInt("RANDOM", static_cast<std::int32_t>(NextRandom() & 0x7fffffffu));
    const std::int32_t before[4] = {AngleToDegrees(view.alpha), AngleToDegrees(view.beta),
                                    AngleToDegrees(view.betaMin), AngleToDegrees(view.betaMax)};
    static constexpr const char* kAngleNames[4] = {"WARP_ALPHA", "WARP_BETA", "WARP_BETA_MIN",
                                                   "WARP_BETA_MAX"};
    // The angles must be in the variables before the commands run, since the comparison after the
    // run takes a difference as a change by the script.
    for (int i = 0; i < 4; ++i)
        SetInt(kAngleNames[i], before[i]);
    SetInt("WARP_CURRENT", CurrentViewId(view));
    GetScriptHooks().refreshVariables();

    const char* from = nullptr;
    if (fromStart) {
        if (GetText() == nullptr)
            return true;
        from = FindBegin(GetPosition() != nullptr ? GetPosition() : GetText());
    } else {
        from = GetResumePosition();
    }
    // A run that finds nothing to do still ends any paused one: its resume position is no longer pending.
    bool finished = true;
    const char* resume = from != nullptr ? RunCommands(view, from, mask) : nullptr;
    if (resume != nullptr) {
        SetResumePosition(resume);
        finished = false;
    } else {
        // The state is reset at the end of a run but not at a pause, after which the same block
        // goes on.
        ResetState();
        SetResumePosition(nullptr);
    }

    // Only what a script changed moves the view: the rounding to whole degrees never does.
    const std::int32_t now[4] = {AngleToDegrees(view.alpha), AngleToDegrees(view.beta),
                                 AngleToDegrees(view.betaMin), AngleToDegrees(view.betaMax)};
    for (int i = 0; i < 4; ++i) {
        const std::int32_t value = GetInt(kAngleNames[i]);
        // Both sides are whole degrees. A view at 45.7 degrees is published as 45; if the variable
        // still holds 45 the view keeps its 45.7, and if the script set 46 the view gets 46 x pi /
        // 180, about 0.803 radians.
        if (value == now[i])
            continue;
        const double radians = static_cast<double>(value) * static_cast<double>(kSinglePrecisionPi) / 180.0;
        switch (i) {
        case 0:
            view.SetAlpha(radians);
            break;
        case 1:
            view.SetBeta(radians);
            break;
        case 2:
            view.SetBetaMin(radians);
            break;
        default:
            view.SetBetaMax(radians);
            break;
        }
    }
    GetScriptHooks().refreshVariables();
    return finished;
}

// Null means the block is finished; another result is the place to resume from, just after the
// command that paused.
const char* MainScript::RunCommands(WarpView& view, const char* position, std::int32_t mask) {
    const char* p = position;
    std::int32_t command = -1;
    char arguments[kTokenBytes];
    for (;;) {
        p = Step(p, command, arguments);
        if (command < 0)
            return nullptr;
        // The mask is tested before DoCommand is called, so a masked command has no effect and
        // reading goes on behind it. When the pausing command was the last of the text, the text's
        // end is returned instead of null, which Run would take for a finished block.
        if (command < CommandCount && (mask & kCommandBits[command]) != 0 &&
            DoCommand(view, command, arguments))
            return p != nullptr ? p : GetText() + GetTextSize();
        if (p == nullptr)
            return nullptr;
    }
}

void MainScript::StringArgument(const char* token, char* out) {
    ::StringArgument(*this, token, out);
}

// The format has to take the name as a string and then the number, in this order; a longer message
// is cut at the buffer's size.
void MainScript::Message(const char* format, const char* name, std::int32_t number) {
    char text[2 * kTokenBytes];
    std::snprintf(text, sizeof text, format, name, number);
    ShowRunTimeError(text);
}

void MainScript::Message(const char* format, const char* name, std::int32_t number, std::int32_t view) {
    char text[2 * kTokenBytes];
    std::snprintf(text, sizeof text, format, name, number, view);
    ShowRunTimeError(text);
}

// True pauses the run after this command, false goes on with the next. Most cases that start
// something lasting return true, even when a bad argument was reported or there is no game;
// switches and settings return false.
bool MainScript::DoCommand(WarpView& view, std::int32_t command, const char* arguments) {
    Game* game = view.game;
    char token[kTokenBytes];
    char text[kTokenBytes];
    const char* rest = NextArgToken(arguments, token);
    const std::int32_t tokenClass = ClassOf(ClassifyToken(token));
    switch (command) {
    case Set:
    case Debug:
    case Music:
    case Sound:
    case Minute:
        RunSharedCommand(*this, command, arguments);
        return false;
    case ShowSpw:
    case ShowSpr:
        return DoShowSpw(view, arguments, command == ShowSpr);
    case HideSpw:
        StringArgument(token, text);
        // A negative answer means that nothing of this name was there to hide.
        if (view.HideSpw(text) < 0)
            Message("Spw \"%s\" not found (%d)", text, CurrentViewId(view));
        return false;
    case HideSpr:
        view.UnloadOverlay();
        return false;
    case EnableClick:
    case DisableClick:
    case EnableInfo:
    case DisableInfo:
        return DoSwitch(view, command, arguments);
    case Dialog:
        return DoDialog(view, arguments);
    case AutoMove:
        // A number picks a zone by its number, a literal picks the target by name.
        if (tokenClass == Number) {
            view.TurnToZoneNumber(EvalInt(token));
        } else if (tokenClass == StringLiteral) {
            LiteralText(token, text);
            view.TurnToTarget(text);
        } else {
            Error(3);
        }
        return true;
    case Wait: {
        // Without an argument the wait is one second; an argument that is not a number is reported
        // and waits one second too.
        std::int32_t seconds = 1;
        if (tokenClass == Number)
            seconds = EvalInt(token);
        else if (tokenClass != Empty)
            Error(3);
        if (game != nullptr)
            game->StartWait(seconds);
        return true;
    }
    case Lock:
    case Unlock:
        if (game != nullptr) {
            if (command == Lock)
                game->LockView();
            else
                game->UnlockView();
        }
        return false;
    case Puzzle: {
        std::int32_t slot = -1;
        // Scripts count puzzles from 1 and the game from 0: "puzzle 3" starts slot 2. After the
        // error the slot stays -1.
        if (tokenClass == Number)
            slot = EvalInt(token) - 1;
        else
            Error(3);
        if (game != nullptr)
            game->StartPuzzle(slot);
        return true;
    }
    case Sfx:
        return DoSfx(view, arguments);
    case GameOver: {
        std::int32_t value = 0;
        // Besides a number, an integer variable may give the outcome. Values above 0 pass true to
        // EndGame; 0, a negative value or no argument passes false.
        if (tokenClass == Number || tokenClass == SystemInt || tokenClass == UserInt)
            value = EvalInt(token);
        else if (tokenClass != Empty)
            Error(3);
        if (game != nullptr)
            game->EndGame(value > 0);
        return true;
    }
    case Fmv:
        text[0] = '\0';
        if (tokenClass == StringLiteral)
            LiteralText(token, text);
        else
            Error(3);
        if (game != nullptr)
            game->PlayMovie(text);
        return true;
    case Jump:
        return DoJump(view, arguments);
    case Money: {
        if (tokenClass == Empty)
            Error(3);
        const std::int32_t amount = EvalInt(token);
        // The first value is the amount, and the rest of the arguments is evaluated as the change,
        // 0 when nothing follows.
        const std::int32_t change = rest != nullptr ? EvalInt(rest) : 0;
        if (game != nullptr)
            game->StartMoneyAnimation(amount, change);
        return true;
    }
    case MouseMode: {
        std::int32_t mode = 0;
        if (Is(token, "border"))
            mode = 1;
        else if (Is(token, "center"))
            mode = 2;
        else
            Error(3);
        // An unknown word is reported and still sets mode 0.
        if (game != nullptr)
            game->SetMouseMode(mode);
        return false;
    }
    case SaveGame: {
        const std::int32_t slot = tokenClass == Empty ? 0 : EvalInt(token);
        if (game != nullptr) {
            // The request is just noted here with its slot, 0 when none is given; returning true
            // then stops the script at this point.
            game->saveRequested = true;
            game->requestedSlot = slot;
        }
        return true;
    }
    default:
        return false;
    }
}

// The name comes first and the options follow in free order. Of the playback words the last one
// wins, while "reverse" and "wait" add up as flags.
bool MainScript::DoShowSpw(WarpView& view, const char* arguments, bool overlay) {
    char token[kTokenBytes];
    char name[kTokenBytes];
    const char* p = NextArgToken(arguments, token);
    StringArgument(token, name);
    std::int32_t number = 0;
    std::int32_t playback = 1;
    std::int32_t flags = 0;
    bool back = false, next = false;
    while (p != nullptr && (p = NextArgToken(p, token)) != nullptr) {
        if (ClassOf(ClassifyToken(token)) == Number)
            number = EvalInt(token);
        else if (Is(token, "front"))
            back = false;
        else if (Is(token, "back"))
            back = true;
        else if (Is(token, "once"))
            playback = 0;
        else if (Is(token, "loop"))
            playback = 1;
        else if (Is(token, "pingpong"))
            playback = 2;
        else if (Is(token, "first"))
            playback = 3;
        else if (Is(token, "reverse"))
            flags |= 4;
        else if (Is(token, "wait"))
            flags |= 0x10;
        else if (Is(token, "next"))
            next = true;
        else
            Error(3);
    }
    if (overlay) {
        // Only the name counts for the overlay.
        if (!view.LoadOverlay(name))
            Message("Spr \"%s\" not found (%d)", name, CurrentViewId(view));
        return false;
    }
    // The playback sits in the low two bits and the flags above it, so they combine without
    // overlap: "pingpong reverse wait" gives 2 | 4 | 0x10 = 0x16.
    const std::int32_t mode = playback | flags;
    // With "next" the picture is queued, and "front" or "back" then has no effect, as QueueSpw is
    // not given it.
    const bool shown = next ? view.QueueSpw(name, number, mode, -1) >= 0
                            : view.ShowSpw(name, number, mode, true, !back) >= 0;
    if (!shown)
        Message("Spw \"%s(%d)\" not found (%d)", name, number, CurrentViewId(view));
    if ((flags & 0x10) == 0)
        return false;
    if (view.game != nullptr)
        view.game->StartWaitAnimation(name);
    return true;
}

bool MainScript::DoSwitch(WarpView& view, std::int32_t command, const char* arguments) {
    char token[kTokenBytes];
    char name[kTokenBytes];
    NextArgToken(arguments, token);
    // The name is evaluated as a string expression, so unlike in the other commands a token that
    // is not a literal is no error here.
    EvalString(token, name);
    const bool on = command == EnableClick || command == EnableInfo;
    if (command == EnableClick || command == DisableClick) {
        if (!view.EnableClick(name, on))
            Message("Can't enable/disable Spw/Zone \"%s\" (%d)", name, CurrentViewId(view));
    } else if (!view.EnableLegend(name, on)) {
        Message("Can't enable/disable Spw/Zone info\"%s\" (%d)", name, CurrentViewId(view));
    }
    return false;
}

bool MainScript::DoDialog(WarpView& view, const char* arguments) {
    char token[kTokenBytes];
    char id[kTokenBytes];
    char target[kTokenBytes] = {};
    const char* p = NextArgToken(arguments, token);
    if (ClassOf(ClassifyToken(token)) == StringLiteral)
        LiteralText(token, id);
    else
        std::memcpy(id, token, sizeof id);
    // The defaults stay for numbers not given: a single 5 leads to 5 and 2. A third number or a
    // second literal falls through to the error.
    std::int32_t numbers[2] = {1, 2};
    std::int32_t count = 0;
    bool haveTarget = false, off = false;
    while (p != nullptr && (p = NextArgToken(p, token)) != nullptr) {
        const std::int32_t tokenClass = ClassOf(ClassifyToken(token));
        if (tokenClass == StringLiteral && !haveTarget) {
            LiteralText(token, target);
            haveTarget = true;
        } else if (tokenClass == Number && count < 2) {
            numbers[count++] = EvalInt(token);
        } else if (Is(token, "off")) {
            off = true;
        } else {
            Error(3);
        }
    }
    // The mode first: the turn toward the speaker goes on top of it and runs before the conversation.
    if (view.game != nullptr)
        view.game->PushMode(off ? ModeDialogLine : ModeDialog);
    GetGameHooks().commands.setDialog(id, target, numbers[0], numbers[1], off);
    return true;
}

bool MainScript::DoSfx(WarpView& view, const char* arguments) {
    char token[kTokenBytes];
    const char* p = NextArgToken(arguments, token);
    if (ClassOf(ClassifyToken(token)) != Number) {
        Error(3);
        return true;
    }
    const std::int32_t n = EvalInt(token);
    bool on = true;
    // Parameters left out stay 1. "sfx 3 on 0.5 2" starts effect 2, counted from 0, with 0.5, 2
    // and six ones.
    float parameters[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    std::int32_t count = 0;
    const char* q = p != nullptr ? NextArgToken(p, token) : nullptr;
    if (q != nullptr && (Is(token, "on") || Is(token, "off"))) {
        on = Is(token, "on");
        q = NextArgToken(q, token);
    }
    // Numbers past the eighth are read and dropped: the effect holds 8.
    for (float value = 0; q != nullptr && ParseFraction(token, value); q = NextArgToken(q, token)) {
        if (count < 8)
            parameters[count] = value;
        ++count;
    }
    if (view.game != nullptr) {
        if (on)
            view.game->StartSfx(n - 1, parameters);
        else
            view.game->StopSfx(n - 1);
    }
    return true;
}

bool MainScript::DoJump(WarpView& view, const char* arguments) {
    char token[kTokenBytes];
    char scene[kTokenBytes] = {};
    const char* p = NextArgToken(arguments, token);
    std::int32_t tokenClass = ClassOf(ClassifyToken(token));
    if (tokenClass == StringLiteral) {
        LiteralText(token, scene);
        // The token buffer still holds the scene's name when nothing follows, so it is emptied;
        // the missing view number is then reported below.
        p = p != nullptr ? NextArgToken(p, token) : nullptr;
        if (p == nullptr)
            token[0] = '\0';
        tokenClass = ClassOf(ClassifyToken(token));
    }
    if (tokenClass != Number) {
        Error(3);
        return true;
    }
    // Read before the next token, which overwrites the same buffer.
    const std::int32_t id = EvalInt(token);
    // Without angles both stay at kKeepAngle. One given angle sets the second to 0: "jump 12 90"
    // passes about 1.571 and 0 radians.
    float angles[2] = {Game::kKeepAngle, Game::kKeepAngle};
    const char* q = NextArgToken(p, token);
    if (q != nullptr) {
        angles[0] = static_cast<float>(EvalInt(token)) * kSinglePrecisionPi / 180.0f;
        angles[1] = 0;
        if (NextArgToken(q, token) != nullptr)
            angles[1] = static_cast<float>(EvalInt(token)) * kSinglePrecisionPi / 180.0f;
    }
    if (id == 0 || view.game == nullptr)
        return true;
    // A scene file that cannot be read was named as it was opened; one without the view is named here.
    if (scene[0] != '\0' && !view.game->OpenScene(scene))
        return true;
    if (!view.game->GotoView(id, angles[0], angles[1]))
        view.TellSceneLacks("view " + std::to_string(id) + " is not given, and a script jumps to it");
    return true;
}
