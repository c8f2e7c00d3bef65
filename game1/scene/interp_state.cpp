/*
 * Keeps the interpreter's shared state and the services around it: name lookup, variable access,
 * places for reports, stop and resume, and the hooks to other modules. A script name goes through
 * FindQuiet to the hash table of its definitions section, and the id found there indexes the
 * variables or selects a keyword. The tables compare themselves with the loaded definitions at
 * each lookup and rebuild when those differ. Interp_Init must load the definitions before a name
 * can be found; Interp_InstallSeams then lets video, disc, clock, scene and debug code reach the
 * state behind S().
 */
#include "engine/base/disc.h"
#include "engine/base/file.h"
#include "engine/base/frame_clock.h"
#include "engine/base/log.h"
#include "engine/base/log_variables.h"
#include "engine/base/memory.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/media/tol_hnm.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_sound.h"
#include "engine/media/tol_spr.h"
#include "engine/media/tol_spw.h"
#include "engine/scene/wam.h"
#include "game1/scene/defname.h"
#include "game1/scene/interp_internal.h"
#include "game1/scene/inventaire.h"
#include "game1/scene/tol_wam.h"
#include "platform/debug_sink.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

std::int32_t Interp_Variables[kInterpVariableCount];
std::int32_t Interp_Flags[kInterpFlagCount];
char Interp_MusikScript[kInterpMusikScriptSize];

namespace interp {

// Takes the first match in index order among the entries that have data. A negative number accepts
// any animation of that id and kind; otherwise the entry must also have a record with that number,
// so an entry without a record cannot match.
Velkgen::TolSpw_Entry* FirstAnimation(std::int32_t id, int kind, int number) {
    for (int i = 0; i < Velkgen::TolSpw_Count(); ++i) {
        Velkgen::TolSpw_Entry& entry = Velkgen::TolSpw_GetEntry(i);
        if (entry.data != nullptr && entry.id == id && entry.kind == kind &&
            (number < 0 || (entry.hasRecord && entry.record.number == number)))
            return &entry;
    }
    return nullptr;
}

namespace {

// The music, voice 2, the video player and the view animations, reached directly; the tests put
// stand-ins in their place.
// A video the script names that the disc lacks is told; the script goes on without it.
bool ToldWhenMissing(const char* name, bool started) {
    // The disc is looked at only after a failed start, and the result is passed on unchanged: a
    // video that exists but did not start gives no warning here.
    if (!started) {
        const std::string path = TolFile_GetPathHnm(name);
        if (!TolFile_Exists(path))
            TolDebug_Warning("SetVariables(): CINEMA : video introuvable : %s", path.c_str());
    }
    return started;
}

InterpMedia DirectMedia() {
    InterpMedia media;
    media.startVideo = [](const char* name) { return ToldWhenMissing(name, TolHnm_start(name)); };
    media.startDialogueVideo = [](const char* name, int dialogue) {
        return ToldWhenMissing(name, TolHnm_start_dial(name, dialogue));
    };
    media.fadeMusicToVolume = [](int percent) { TolMuzik_FadeToVolume(percent); };
    media.stopMusic = [] { TolMuzik_Stop(); };
    media.playMusic = [](int music, int mark, int loops) { TolSound_PlayMusik(music, mark, loops); };
    media.currentMusic = [] { return static_cast<int>(current_music); };
    media.currentMark = [] { return TolMuzik_GetCurrentMark(); };
    media.loadVoice2 = [](const char* name) { TolSound_load_voix2(name); };
    media.isVoice2Busy = [] { return TolSound_get_voice_state(2) != 0; };
    // When no such animation is loaded the result is false and *frame keeps the caller's value, so
    // the result must be tested before the frame is used.
    media.animationFrame = [](std::int32_t id, int kind, std::int32_t* frame) {
        const Velkgen::TolSpw_Entry* entry = FirstAnimation(id, kind, -1);
        if (entry != nullptr)
            *frame = entry->currentFrame;
        return entry != nullptr;
    };
    media.animationNumberFrame = [](std::int32_t id, int kind, int animation, std::int32_t* frame) {
        const Velkgen::TolSpw_Entry* entry = FirstAnimation(id, kind, animation);
        if (entry != nullptr)
            *frame = entry->currentFrame;
        return entry != nullptr;
    };
    media.rewindAnimation = [](std::int32_t id, int kind) {
        Velkgen::TolSpw_Entry* entry = FirstAnimation(id, kind, -1);
        if (entry == nullptr)
            return;
        entry->currentFrame = 0;
        // A record's end value is one past the last frame, and 0 means that it sets no end. An end
        // value of 12 gives endFrame 11; with 0, or with no record, endFrame becomes the entry's
        // frameCount.
        const std::int32_t end = entry->hasRecord ? entry->record.endValue : 0;
        entry->endFrame = end != 0 ? end - 1 : entry->frameCount;
    };
    media.animationState = [](std::int32_t id, int kind) { return Velkgen::TolSpw_GetState(id, kind); };
    media.setTrajSound = [](const char* name) { TolSound_SetTrajSound(name); };
    media.playVoice2 = [](const char* name) { TolSound_play_voix2(name); };
    media.copyMusic = [](const char* list) { CopyMusikToDrive(list); };
    media.deleteMusic = [](const char* list) { DeleteMusikOnDrive(list); };
    return media;
}

} // namespace

// The state is built at the first call, with the direct media already in place, so no caller can
// see it before its media table is filled, whatever the order in which the program starts its
// modules.
State& S() {
    static State state = [] {
        State s;
        s.media = DirectMedia();
        return s;
    }();
    return state;
}

// With no chapter loaded both ends are null, which makes an empty range. The last member is the
// command flag: false marks the text as a chapter and not as a single command.
Text ChapterText() {
    const State& s = S();
    return Text{s.chapter, s.chapter != nullptr ? s.chapter + s.length : nullptr, false};
}

// The chapter name is built in one static buffer, so the pointer is good only until the next call
// for a chapter. Chapter 7 gives "chapi007.con"; a single command has no file and gets a fixed
// name.
const char* TextName(const Text& text) {
    static char name[32];
    if (text.command)
        return "RunOneCommand";
    std::snprintf(name, sizeof name, "chapi%03d.con", S().chapterNumber);
    return name;
}

// Marks a line as the running one for as long as the object lives. The previous text and line are
// kept in the object, so that when one run starts inside another, the outer place comes back once
// the inner one ends.
RunningLine::RunningLine(const Text& text, const char* p) : text_(S().runningText), line_(S().runningLine) {
    S().runningText = text;
    S().runningLine = p;
}

// Restores on every way out of the scope, early returns included. Objects of this class must end
// in the reverse order of their creation, as locals do, or an outdated place would be put back.
RunningLine::~RunningLine() {
    S().runningText = text_;
    S().runningLine = line_;
}

// Lines count from 1: the result is one more than the newlines before p. In "A\nB" a pointer to B
// gives 2. A pointer past the end is cut to the end, so the count never reads beyond the text.
int LineNumber(const Text& text, const char* p) {
    return 1 + static_cast<int>(std::count(text.begin, std::min(p, text.end), '\n'));
}

// The message shows the whole line from its start, wherever in it p points, while the byte offset
// is that of p itself, counted from 0 at the beginning of the text.
void WarnAt(const Text& text, const char* p, const char* what) {
    char line[kInterpCommandSize + 1];
    const char* start = p;
    // Looking at start[-1] is allowed only because start > text.begin is tested first.
    while (start > text.begin && start[-1] != '\n')
        --start;
    Interp_CopyScriptLine(line, start, text.end, sizeof line);
    TolDebug_Warning("%s : %s (%s, octet %d)", what, line, TextName(text), static_cast<int>(p - text.begin));
}

void LogScriptLine(const char* logPrefix, const char* streamPrefix, const char* line, const char* end) {
    char text[kInterpCommandSize + 1];
    Interp_CopyScriptLine(text, line, end, sizeof text);
    if (!debug_log_path().empty()) // formatting for a log that is not started costs every command
        debug_log("%s%s", logPrefix, text);
    // The whole line at once: the stream's buffer passes text on a character at a time.
    char out[64 + kInterpCommandSize + 2];
    // The prefix is cut to 64 bytes to match the room set aside for it in out; the line has its
    // own kInterpCommandSize bytes and the newline follows.
    const std::size_t a = std::min<std::size_t>(std::strlen(streamPrefix), 64);
    const std::size_t b = std::strlen(text);
    std::memcpy(out, streamPrefix, a);
    std::memcpy(out + a, text, b);
    // No terminator is written, since the string_view below carries the length.
    out[a + b] = '\n';
    platform::OutputDebugString(std::string_view(out, a + b + 1));
}

namespace {

// The names of one section, hashed once for the run: a lookup walks no text.
class NameTable {
public:
    // Rebuilds when the definitions changed; true when the table holds the section.
    bool Current(int kind) {
        // The section's two pointers and its count serve as the key that tells whether the table
        // still matches the definitions. The comparison does not look at the text itself, so new
        // text at the same address with the same end and count would pass for the old; Forget
        // covers that case.
        char* first = nullptr;
        char* end = nullptr;
        std::int32_t count = 0;
        DefName_GetSection(kind, &first, &end, &count);
        if (built_ && first == first_ && end == end_ && count == count_)
            return count_ > 0;
        Build(kind, first, end, count);
        return count_ > 0;
    }
    // -1 when the name is not in the table.
    std::int32_t Find(const char* name, int length) const {
        // Needs a table that has been built, so callers go through Current first, and an
        // upper-case name, since the stored names are upper case. The search ends because Build
        // leaves at least half of the slots empty.
        std::uint32_t slot = Hash(name, length) & mask_;
        for (;;) {
            const Slot& s = slots_[slot];
            // A free slot ends the chain of names that collided. This holds because names are
            // never removed one by one; a rebuild clears all slots together.
            if (s.id < 0)
                return -1;
            if (s.length == length && std::memcmp(s.name, name, static_cast<std::size_t>(length)) == 0)
                return s.id;
            slot = (slot + 1) & mask_;
        }
    }
    void Forget() { built_ = false; }
    // Counts the builds, so that what is derived from a table knows when to follow.
    std::uint32_t Generation() const { return generation_; }

private:
    struct Slot {
        char name[kDefNameMaxSize];
        std::int32_t length;
        std::int32_t id = -1;
    };

    // FNV-1a over the bytes of the name. The cast to unsigned char keeps accented characters from
    // being sign-extended, which would make the hash depend on the platform's char type.
    static std::uint32_t Hash(const char* name, int length) {
        std::uint32_t h = 2166136261u;
        for (int i = 0; i < length; ++i)
            h = (h ^ static_cast<unsigned char>(name[i])) * 16777619u;
        return h;
    }

    void Build(int kind, char* first, char* end, std::int32_t count) {
        // The number rises even when the section turns out empty, so that KeywordOf drops the
        // keywords it derived from the previous definitions.
        ++generation_;
        built_ = true;
        first_ = first;
        end_ = end;
        count_ = first != nullptr ? count : 0;
        // The size is a power of two, so that a mask can replace the modulo, and at least twice
        // the count. For 100 names it doubles from 16 until it reaches 256, and the mask is 255.
        std::size_t size = 16;
        while (size < static_cast<std::size_t>(count_) * 2)
            size *= 2;
        slots_.assign(size, Slot{});
        mask_ = static_cast<std::uint32_t>(size - 1);
        if (count_ == 0)
            return;
        char name[kDefNameMaxSize];
        DefName_FindFirst(kind, name);
        // The id is the position in the walk through the section. It also advances past a repeated
        // name, so the ids of the names behind it stay in step with the definitions.
        for (std::int32_t id = 0; name[0] != '\0' && id < count_; ++id) {
            const int length = static_cast<int>(std::strlen(name));
            // FindQuiet folds the searched name in the same way; both sides must use Upper, or the
            // hashes and the byte comparison would no longer agree.
            for (int i = 0; i < length; ++i)
                name[i] = Upper(name[i]);
            if (Find(name, length) < 0) { // a name given twice keeps its first index
                std::uint32_t slot = Hash(name, length) & mask_;
                while (slots_[slot].id >= 0)
                    slot = (slot + 1) & mask_;
                // Stored without a terminator; the length kept beside it bounds each comparison.
                std::memcpy(slots_[slot].name, name, static_cast<std::size_t>(length));
                slots_[slot].length = length;
                slots_[slot].id = id;
            }
            DefName_FindNext(name);
        }
    }

    bool built_ = false;
    char* first_ = nullptr;
    char* end_ = nullptr;
    std::int32_t count_ = 0;
    std::vector<Slot> slots_;
    std::uint32_t mask_ = 0;
    std::uint32_t generation_ = 0;
};

// One table for each section, indexed by the kDefName kind; each is filled at the first lookup in
// its section.
std::array<NameTable, kDefNameEnd> g_tables;

struct KeywordName {
    const char* name;
    Keyword keyword;
};
// Links script names to what the interpreter does for them. The ids come from the definitions at
// run time, so a name that the definitions lack is simply passed over. Several names share
// NoEffect: they are known as keywords, unlike an ordinary variable, whose keyword is None.
constexpr KeywordName kKeywords[] = {
    {"CHANGEWAM", Keyword::ChangeWam},
    {"VUE", Keyword::Vue},
    {"NEXTVUE", Keyword::NextVue},
    {"CHAPTER", Keyword::Chapter},
    {"EXIT", Keyword::Exit},
    {"LIMITEANGLEWARPX", Keyword::LimiteAngleWarpX},
    {"LIMITEANGLEWARPY", Keyword::LimiteAngleWarpY},
    {"ANGLEWARPX", Keyword::AngleWarpX},
    {"ANGLEWARPY", Keyword::AngleWarpY},
    {"ANGLEWARPXNOW", Keyword::AngleWarpXNow},
    {"ANGLEWARPYNOW", Keyword::AngleWarpYNow},
    {"ZOOMSTART", Keyword::ZoomStart},
    {"ZOOMPSYCHOSTART", Keyword::ZoomPsychoStart},
    {"DISABLEZONECLICNWNZ", Keyword::DisableZoneClicNWNZ},
    {"ENABLEZONECLICNWNZ", Keyword::EnableZoneClicNWNZ},
    {"DISABLEZONECLICNWNAMEZ", Keyword::DisableZoneClicNWNameZ},
    {"ENABLEZONECLICNWNAMEZ", Keyword::EnableZoneClicNWNameZ},
    {"STARTMUSIK", Keyword::StartMusik},
    {"STOPMUSIK", Keyword::StopMusik},
    {"CHANGECD", Keyword::ChangeCd},
    {"CINEMA", Keyword::Cinema},
    {"DIAL", Keyword::Dial},
    {"CREDITS", Keyword::Credits},
    {"DISABLE", Keyword::NoEffect},
    {"SUJET", Keyword::NoEffect},
    {"LOADANIM", Keyword::NoEffect},
    {"HIDEGUEST", Keyword::NoEffect},
    {"SHOWGUEST", Keyword::NoEffect},
    {"ADDGUEST", Keyword::NoEffect},
    {"SUBGUEST", Keyword::NoEffect},
    {"INCPERSO", Keyword::NoEffect},
    {"STOPSOUND", Keyword::StopSound},
    {"DEPOSEOBJ", Keyword::DeposeObj},
    {"SACADOS", Keyword::Sacados},
    {"OBJETENMAIN", Keyword::ObjetEnMain},
    {"CHANGEOBJECTWORLD", Keyword::ChangeObjectWorld},
    {"MESSAGE_CLIC", Keyword::MessageClic},
    {"VIEWBIGSPR", Keyword::ViewBigSpr},
    {"MONDE", Keyword::Monde},
    {"TRAJSOUND", Keyword::TrajSound},
    {"NEWSOUND", Keyword::NewSound},
    {"LOADMUSIK", Keyword::LoadMusik},
    {"DELMUSIK", Keyword::DelMusik},
    {"HIDEPERSO", Keyword::HidePerso},
    {"SHOWPERSO", Keyword::ShowPerso},
    {"HIDEOBJET", Keyword::HideObjet},
    {"SHOWOBJET", Keyword::ShowObjet},
    {"CHANGEANIMGOTOPERSO", Keyword::ChangeAnimGotoPerso},
    {"PLAYANIMP", Keyword::PlayAnimP},
    {"PLAYANIMO", Keyword::PlayAnimO},
    {"CONTINUEANIM", Keyword::ContinueAnim},
    {"STOPANIM", Keyword::StopAnim},
    {"GOTOFRAMEPERSO", Keyword::GotoFramePerso},
    {"GOTOFRAMEOBJET", Keyword::GotoFrameObjet},
    {"ANIM_THE_FRAME", Keyword::AnimTheFrame},
    {"ADDFRAMEPERSO", Keyword::AddFramePerso},
    {"ADDFRAMEOBJET", Keyword::AddFrameObjet},
    {"ENABLESUJ", Keyword::EnableSuj},
    {"DISABLESUJ", Keyword::DisableSuj},
    {"KILLSUJ", Keyword::KillSuj},
    {"CLEARSUJ", Keyword::ClearSuj},
};

// The keyword of each variable id, rebuilt with the variables' table.
struct KeywordTable {
    std::array<Keyword, kInterpVariableCount> of{};
    bool built = false;
    // The generation of the variables' table from which the ids in "of" were taken; a different
    // number means that they may belong to other names.
    std::uint32_t generation = 0;
};
KeywordTable g_keywords;

// Reads the leading run of ASCII letters, digits and underscores and looks that up without
// reporting anything. The name therefore need not end with a terminator: "VUE=3" looks up VUE and
// sets the length to 3, which also tells a caller where the name stops. The length is set on
// failure too.
std::int32_t FindQuiet(int kind, const char* name, int* length) {
    int n = 0;
    char upper[kDefNameMaxSize];
    while (n < kDefNameMaxSize && name[n] != '\0' &&
           ((name[n] >= 'A' && name[n] <= 'Z') || (name[n] >= 'a' && name[n] <= 'z') || IsDigit(name[n]) ||
            name[n] == '_')) {
        upper[n] = Upper(name[n]);
        ++n;
    }
    *length = n;
    // A run that fills the whole buffer is too long to be a defined name. Current must succeed
    // before Find, because it builds the table that Find walks.
    if (n == 0 || n >= kDefNameMaxSize || !g_tables[kind].Current(kind))
        return -1;
    return g_tables[kind].Find(upper, n);
}

} // namespace

// The fast lookup comes first, and the slower DefName_GetIdName is called only when that fails,
// for its message. Its result is ignored: the hash table alone decides.
std::int32_t NameId(int kind, const char* name) {
    int length = 0;
    const std::int32_t id = FindQuiet(kind, name, &length);
    if (id >= 0)
        return id;
    DefName_GetIdName(kind, name); // the report of an empty, long or unknown name
    return -1;
}

std::int32_t QuietNameId(int kind, const char* name) {
    int length = 0;
    return FindQuiet(kind, name, &length);
}

std::int32_t KnownVariable(const char* name) {
    int length = 0;
    return FindQuiet(kDefNameVariables, name, &length);
}

// Needed whenever the definitions are freed or reloaded, since the memory manager may hand out the
// same address again and the tables could not see the change.
void ForgetNames() {
    for (NameTable& table : g_tables)
        table.Forget();
    g_keywords.built = false;
}

Keyword KeywordOf(std::int32_t variable) {
    NameTable& variables = g_tables[kDefNameVariables];
    // Called for its effect: it rebuilds the variables' table if the definitions changed, and so
    // brings the generation up to date before the comparison below.
    variables.Current(kDefNameVariables);
    if (!g_keywords.built || g_keywords.generation != variables.Generation()) {
        // Clears the old entries first, so that an id which no longer belongs to a keyword does
        // not keep one from earlier definitions.
        g_keywords.of.fill(Keyword::None);
        for (const KeywordName& k : kKeywords) {
            const std::int32_t id = KnownVariable(k.name);
            if (id >= 0 && id < kInterpVariableCount)
                g_keywords.of[static_cast<std::size_t>(id)] = k.keyword;
        }
        g_keywords.built = true;
        g_keywords.generation = variables.Generation();
    }
    // An id out of range, such as the -1 of a failed lookup, counts as no keyword, so callers need
    // not test it first.
    return variable >= 0 && variable < kInterpVariableCount
               ? g_keywords.of[static_cast<std::size_t>(variable)]
               : Keyword::None;
}

std::int32_t Get(const char* name) {
    return Var(NameId(kDefNameVariables, name));
}

void Set(const char* name, std::int32_t value) {
    Var(NameId(kDefNameVariables, name)) = value;
}

void ClearMouse(unsigned flags) {
    if (S().hooks.clearMouseFlags != nullptr)
        S().hooks.clearMouseFlags(flags);
}

void LogExit(std::int32_t value) {
    debug_log("Interp: EXIT demande (%d)", value);
    // The hook is optional; without one, EXIT leaves only the line in the log.
    if (S().hooks.requestQuit != nullptr)
        S().hooks.requestQuit();
}

} // namespace interp

// Gives the place of the running line for messages: an empty string when nothing runs, the fixed
// name for a single command, and otherwise the chapter's path with its line number.
std::string Interp_ReportPlace() {
    const interp::State& s = interp::S();
    if (s.runningLine == nullptr)
        return {};
    if (s.runningText.command)
        return interp::TextName(s.runningText);
    const interp::Text chapter = interp::ChapterText();
    // The chapter may have been replaced or freed while the line was still marked as running. Its
    // pointer then lies outside the present text, no line can be counted, and only the path is
    // given.
    if (s.runningLine < chapter.begin || s.runningLine > chapter.end)
        return Interp_ChapterPath(s.chapterNumber);
    return Interp_ChapterPath(s.chapterNumber) + ", ligne " +
           std::to_string(interp::LineNumber(chapter, s.runningLine));
}

std::string Interp_ChapterPlaceShown() {
    const interp::State& s = interp::S();
    if (s.runningLine == nullptr || s.runningText.command)
        return {};
    return " (" + Interp_ReportPlace() + ")";
}

// The former hooks are returned, so that a caller can change some of them, or put them back
// afterwards.
InterpHooks Interp_SetHooks(const InterpHooks& hooks) {
    return std::exchange(interp::S().hooks, hooks);
}

InterpMedia Interp_SetMedia(const InterpMedia& media) {
    return std::exchange(interp::S().media, media);
}

void Interp_Init() {
    interp::State& s = interp::S();
    if (s.defNames != nullptr) {
        DefName_Reset();
        mem_free(s.defNames, kDefNamesTag);
    }
    // Must come before the new definitions are used: they may lie where the freed ones were, and
    // the tables would take them for the same text.
    interp::ForgetNames();
    s.defNames = LoadDefNames();
    // Only the flags are zeroed; the variables and the music script keep their values through a
    // new Interp_Init.
    for (std::int32_t& flag : Interp_Flags)
        flag = 0;
}

// Gives back the chapter and the definitions and forgets a stopped or pending run. The hooks, the
// media table, the variables, the flags and the music script stay as they are. Since the pointers
// are cleared, a second call frees nothing.
void Interp_Shutdown() {
    interp::State& s = interp::S();
    if (s.chapter != nullptr)
        mem_free(s.chapter, kInterpChapterTag);
    s.chapter = nullptr;
    s.length = 0;
    if (s.defNames != nullptr)
        mem_free(s.defNames, kDefNamesTag);
    s.defNames = nullptr;
    DefName_Reset();
    interp::ForgetNames();
    s.stopped = false;
    s.continuation = InterpContinuation{};
    s.hasPending = false;
    s.initRunning = false;
    s.initRestart = false;
}

std::int32_t Interp_VariableId(const char* name) {
    return interp::NameId(kDefNameVariables, name);
}

std::int32_t Interp_ReadVar(const char* name) {
    return interp::Get(name);
}

void Interp_WriteVar(const char* name, std::int32_t value) {
    debug_log("Interp_WriteVar(%s,%d)", name, value);
    interp::Set(name, value);
}

std::int32_t Interp_AddVar(const char* name, std::int32_t delta) {
    std::int32_t& v = interp::Var(interp::NameId(kDefNameVariables, name));
    // Adds as unsigned because signed overflow is undefined in C++. The sum wraps round instead:
    // 2147483647 plus 1 becomes -2147483648.
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(delta));
    debug_log("Interp_AddVar(%s,%d) := %d", name, delta, v);
    return v;
}

void Interp_SetVariable(const char* name, std::int32_t value) {
    interp::Set(name, value);
}

bool Interp_IsStopped() {
    return interp::S().stopped;
}
void Interp_SetStopped(bool stopped) {
    interp::S().stopped = stopped;
}
InterpContinuation Interp_GetContinuation() {
    return interp::S().continuation;
}
bool Interp_IsInCommand() {
    return interp::S().commandDepth > 0;
}

bool Interp_Resume() {
    if (!interp::S().stopped)
        return false;
    // Cleared before the run and not after it, so that if the resumed lines stop again, the new
    // stop is not wiped out on return.
    interp::S().stopped = false;
    Interp_RunSetLines(interp::S().continuation);
    return true;
}

// Hidden means that the animation state is 0, with kind 2 for an object and kind 1 for a
// character. A null name, or a media table without animationState, counts as not hidden. The text
// in from only serves the warning.
bool Interp_is_perso_hidden(const char* name, const char* from) {
    if (name == nullptr)
        return false;
    int length = 0;
    const std::int32_t object = interp::FindQuiet(kDefNameObjets, name, &length);
    const std::int32_t character = interp::FindQuiet(kDefNamePersonnages, name, &length);
    // The name should be in exactly one of the two sections. Being in both or in neither makes the
    // two tests equal and is told, but the function still answers: an object goes before a
    // character, and an unknown name is treated as character 0.
    if ((object >= 0) == (character >= 0))
        TolDebug_Warning("Interp_is_perso_hidden(): PB avec SPF %s %s", name,
                         from != nullptr ? ("(" + std::string(from) + ")").c_str() : "");
    const InterpMedia& media = interp::S().media;
    if (media.animationState == nullptr)
        return false;
    if (object >= 0)
        return media.animationState(object, 2) == 0;
    return media.animationState(character >= 0 ? character : 0, 1) == 0;
}

namespace {

// Lists the characters attached to the way from one view to another, each with its prefix and
// whether it is hidden at this moment. The list is empty when there is no current place, no such
// view or no such destination.
std::vector<Velkgen::TolSprOverlayCharacter> OverlayCharacters(int view, int destinationView) {
    std::vector<Velkgen::TolSprOverlayCharacter> characters;
    lieu* place = TolWam_GetCurrentLieu();
    const vue* from = place != nullptr ? wam_cherche_vue_id(place, view) : nullptr;
    if (from == nullptr)
        return characters;
    const std::string scene = TolFile_GetPathWam(TolWam_GetCurrentName());
    for (const destination* d = from->destinations.first; d != nullptr; d = d->next) {
        if (d->targetVueId != destinationView)
            continue;
        for (const id_spf* spf = d->spfs.first; spf != nullptr; spf = spf->next) {
            char prefix[kWamNameSize + 1];
            wam_cherche_prefixe_perso(prefix, sizeof prefix, spf->name);
            characters.push_back(
                Velkgen::TolSprOverlayCharacter{prefix, Interp_is_perso_hidden(spf->name, scene.c_str())});
        }
        // Only the first destination that leads to the view counts; later ones with the same
        // target are ignored.
        break;
    }
    return characters;
}

} // namespace

void Interp_InstallSeams() {
    // The same steps serve for each module below: an empty set is swapped in to obtain the present
    // hooks, the interpreter's own fields are changed, and the set is put back. Fields that others
    // have filled thus survive, whatever the order of installation.
    TolWamHooks wam = TolWam_SetHooks(TolWamHooks());
    wam.setVariable = Interp_SetVariable;
    TolWam_SetHooks(wam);

    TolCDHooks cd = TolCD_SetHooks(TolCDHooks());
    cd.isInterpreterInCommand = Interp_IsInCommand;
    cd.isResumePending = Interp_IsStopped;
    cd.setResumePending = Interp_SetStopped;
    // Runs the kept lines without touching the stop flag; the disc code clears that itself through
    // setResumePending, whereas Interp_Resume does both.
    cd.resumeScript = [] { Interp_RunSetLines(interp::S().continuation); };
    TolCD_SetHooks(cd);

    TolClockHooks clock = TolClock_SetHooks(TolClockHooks());
    clock.scriptSecondStep = Interp_UpdateTimeVars;
    TolClock_SetHooks(clock);

    // A video that a chapter's CINEMA started resumes the run at its end.
    TolHnmHooks hnm = TolHnm_SetHooks(TolHnmHooks());
    hnm.hasDeferredLines = Interp_IsStopped;
    hnm.clearDeferredLines = [] { Interp_SetStopped(false); };
    hnm.runSetLines = [] { Interp_RunSetLines(Interp_GetContinuation()); };
    TolHnm_SetHooks(hnm);

    TolDebugVariableSource source = TolDebug_SetVariableSource(TolDebugVariableSource());
    source.variableCount = [] {
        std::int32_t count = 0;
        // Only the count is wanted, so the two pointers are passed as null. It is capped to the
        // array's size, because the index goes straight to Var.
        DefName_GetSection(kDefNameVariables, nullptr, nullptr, &count);
        return static_cast<int>(std::min(count, kInterpVariableCount));
    };
    source.variableName = [](int index) {
        char name[kDefNameMaxSize];
        DefName_GetNameFromId(name, kDefNameVariables, index);
        return std::string(name);
    };
    source.variableValue = [](int index) { return interp::Var(index); };
    source.flagValue = [](int index) {
        return index >= 0 && index < kInterpFlagCount ? Interp_Flags[index] : 0;
    };
    source.objectCount = Inventaire_GetNbObj;
    source.objectLine = [](int slot, std::string* line) { return Inventaire_GetDebugLine(line, slot); };
    source.musicScript = [] {
        // strnlen bounds the read, as a script that fills the array leaves no room for a
        // terminator.
        return std::string(Interp_MusikScript, strnlen(Interp_MusikScript, sizeof Interp_MusikScript));
    };
    TolDebug_SetVariableSource(source);

    Velkgen::TolSpwHooks spw = Velkgen::TolSpw_SetHooks(Velkgen::TolSpwHooks());
    // The quiet lookup gives -1 without a message for definitions that have no such object. The
    // two hooks below likewise read 0 and write nothing when their variable is missing.
    spw.chevalId = [] {
        int length = 0;
        return interp::FindQuiet(kDefNameObjets, "CHEVAL", &length);
    };
    spw.getFrameCheval = [] {
        const std::int32_t id = interp::KnownVariable("FRAMECHEVAL");
        return id >= 0 ? interp::Var(id) : 0;
    };
    spw.setFrameCheval = [](std::int32_t frame) {
        if (const std::int32_t id = interp::KnownVariable("FRAMECHEVAL"); id >= 0)
            interp::Var(id) = frame;
    };
    spw.currentView = [] {
        const vue* view = TolWam_GetCurrentVue();
        return view != nullptr ? view->id : 0;
    };
    spw.sceneName = TolWam_GetCurrentName;
    Velkgen::TolSpw_SetHooks(spw);

    Velkgen::TolSprHooks spr = Velkgen::TolSpr_SetHooks(Velkgen::TolSprHooks());
    spr.clearObjectInHandVariable = [] { interp::Set("OBJETENMAIN", 0); };
    spr.overlayCharacters = OverlayCharacters;
    Velkgen::TolSpr_SetHooks(spr);
}
