// The chapter-script interpreter of the first game: the game variables and flags, the chapter script
// ("chapi%03d.con") with its init section, view blocks, conditions and timer lines, the commands of its
// "/set" lines, the per-frame script events and the music script.
//
// Positions are pointers into the chapter text, which is not terminated: every scan stops at the
// chapter's length. A paused run keeps its continuation as an offset and the load count of its chapter,
// so that a later chapter never resumes at a stale place.
#pragma once

#include "engine/scene/wam_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kInterpVariableCount = 300;
inline constexpr int kInterpFlagCount = 1024;
inline constexpr int kInterpChapterSize = 64000;
inline constexpr const char* kInterpChapterTag = "CHAPTER POINTER";
// Longest command text; a command work copy adds "\r\n\r\n" and a terminator.
inline constexpr int kInterpCommandSize = 253;
inline constexpr int kInterpMusikScriptSize = 256;
inline constexpr int kInterpMaxMusicEntries = 255;
// A name in a condition of this length or more makes the condition false.
inline constexpr int kInterpMaxConditionName = 64;
// The music file name Interp_MusicChoice writes holds at most this many bytes with its terminator.
inline constexpr int kInterpMusicNameSize = 32;

extern std::int32_t Interp_Variables[kInterpVariableCount];
extern std::int32_t Interp_Flags[kInterpFlagCount];
extern char Interp_MusikScript[kInterpMusikScriptSize];

// Mouse flags the commands and per-frame events clear.
inline constexpr unsigned kInterpMouseClick = 1;       // the left-click flag
inline constexpr unsigned kInterpMouseDoubleClick = 2; // the double-press flag
inline constexpr unsigned kInterpMouseRightClick = 4;
inline constexpr unsigned kInterpMouseFreeCursor = 8;

// The game modules built above the interpreter: the warp camera, the panoramic view, the mouse, the
// main loop, the inventory, the dialogues, the credits and the disc-change screen. Null members do
// nothing and read as false or 0.
struct InterpHooks {
    void (*setYaw)(float radians) = nullptr;   // turns the camera now
    void (*setPitch)(float radians) = nullptr; // tilts the camera now
    void (*zoomStart)(float step, float target) = nullptr;
    void (*zoomPsychoStart)(float step, float target) = nullptr;
    // The camera's yaw and pitch in radians; false leaves ANGLEWARPX and ANGLEWARPY alone.
    bool (*cameraAngles)(float* yaw, float* pitch) = nullptr;
    void (*changeVue)(vue* view) = nullptr;     // the panoramic view enters the view
    void (*setPendingVue)(vue* view) = nullptr; // the destination of the next click on an exit, or null
    void (*cancelDeparture)() = nullptr;        // the view-animation hit of the tick is forgotten
    bool (*clickFlag)() = nullptr;              // the left-click flag
    void (*setClickFlag)(bool) = nullptr;
    void (*clearMouseFlags)(unsigned flags) = nullptr;   // kInterpMouse... bits
    void (*requestQuit)() = nullptr;                     // raises the game loop's quit flag
    bool (*isObjectHeld)(std::int32_t object) = nullptr; // the object is in the inventory
    void (*setObjectInHand)(std::int32_t object) = nullptr;
    bool (*isDialogueRunning)() = nullptr;
    void (*startDialogue)(std::int32_t dialogue) = nullptr;
    void (*stopDialogue)() = nullptr;
    void (*startCredits)() = nullptr;
    bool (*isWaitingForDisc)() = nullptr; // the disc-change screen waits
};
// Installs the hooks and returns those they replace.
InterpHooks Interp_SetHooks(const InterpHooks& hooks);

// Sound, music, videos and view animations, as the interpreter reaches them. Null members do nothing
// and read as false, 0 or "not loaded".
struct InterpMedia {
    void (*fadeMusicToVolume)(int percent) = nullptr;
    void (*stopMusic)() = nullptr;
    void (*playMusic)(int music, int mark, int loops) = nullptr;
    int (*currentMusic)() = nullptr;                // the music playing, 0 for none
    int (*currentMark)() = nullptr;                 // the mark it started from
    void (*loadVoice2)(const char* name) = nullptr; // a sound for voice 2, started with the video
    bool (*isVoice2Busy)() = nullptr;
    bool (*startVideo)(const char* name) = nullptr; // true when it started
    bool (*startDialogueVideo)(const char* name, int dialogue) = nullptr;
    // The current frame of the first loaded view animation of that id and kind (1 character, 2
    // object); false when none is loaded.
    bool (*animationFrame)(std::int32_t id, int kind, std::int32_t* frame) = nullptr;
    // The same for the loaded animation of that id and kind with that animation number.
    bool (*animationNumberFrame)(std::int32_t id, int kind, int animation, std::int32_t* frame) = nullptr;
    // Rewinds the first loaded animation of that id and kind to frame 0, its end frame from its record.
    void (*rewindAnimation)(std::int32_t id, int kind) = nullptr;
    // The state the state list records for (id, kind): 0 hidden, 1 shown, 2 none.
    int (*animationState)(std::int32_t id, int kind) = nullptr;
    void (*setTrajSound)(const char* name) = nullptr; // the travel sound
    void (*playVoice2)(const char* name) = nullptr;   // a sound played at once on voice 2
    void (*copyMusic)(const char* list) = nullptr;    // musics copied to the hard disk
    void (*deleteMusic)(const char* list) = nullptr;  // and deleted from it
};
InterpMedia Interp_SetMedia(const InterpMedia& media);

// Where a paused run goes on: an offset into the chapter of that load, or into a single command.
struct InterpContinuation {
    std::int32_t offset = -1; // -1: nowhere
    std::uint32_t chapterLoad = 0;
    bool inCommand = false;
};

// Start-up: the name definitions are loaded and all flags cleared.
void Interp_Init();
// Frees the chapter buffer and the definitions text and forgets the names.
void Interp_Shutdown();
// Fills the lower modules' seams with the interpreter: the scene's variables, the disc request's
// resume, the clock's second step, the video's resume, the debug dump, the sprite layer's object in hand
// and overlays.
void Interp_InstallSeams();

// Reads "chapi%03d.con" into the chapter buffer; false when it does not open. A name the chapter gives
// that the definitions lack, and a last line without its line end, are warnings naming the file and line.
bool LoadCurrentChap(int chapter);
// A name a chapter's line gives that the definitions lack: the line (from 1), the section's marker and
// the name.
struct Interp_UnknownName {
    int line = 0;
    std::string section;
    std::string name;
};
// The names of a chapter's text that the indexed definitions (DefName_Init) lack, as the load checks
// them: for a world's builder, before the game would stop on the line.
std::vector<Interp_UnknownName> Interp_FindUnknownNames(const std::string& chapter);
// What the load of a chapter warns of in its layout (a missing parenthesis, a line of no keyword...), in
// the game's words, at its line: for a world's builder.
struct Interp_ChapterLineFault {
    int line = 0;
    std::string what;
};
std::vector<Interp_ChapterLineFault> Interp_FindChapterLineFaults(const std::string& chapter);
// The data name of the chapter's file ("scenar\chapi%03d.con"), for the reports that name it.
std::string Interp_ChapterPath(int chapter);
// Where the command or condition being run was written: "scenar\chapi000.con, ligne 12", or
// "RunOneCommand" for a single command; empty when none runs.
std::string Interp_ReportPlace();
// " (scenar\chapi000.con, ligne 12)" while a line of the chapter runs, for the reports of what it asks;
// empty otherwise (a single command is no file).
std::string Interp_ChapterPlaceShown();
void Interp_SetChapterVar();
int Interp_GetChapter();
// The chapter text and its length; null before the first load.
const char* Interp_GetChapterText();
std::int32_t Interp_GetChapterLength();

void CtrlScenarIN();
void CtrlScenarOUT();
bool Interp_RunInit();
void Interp_RunTimers();
// Runs set lines from a position of the chapter; null when the run ended at a condition line.
const char* Interp_RunSetLines(const char* position);
// After a subject was chosen: runs the true conditions of the view blocks one after another, until none
// holds or a run ends at a condition line.
void Interp_RunConditions();
// Resumes a paused run (the caller has cleared the stop flag); nothing, with a warning, when the
// continuation belongs to another chapter load or to a single command.
const char* Interp_RunSetLines(const InterpContinuation& continuation);
// The end of the condition's line when it holds, else null.
const char* Interp_EvalCondition(const char* position);

// Pause state.
bool Interp_IsStopped();
void Interp_SetStopped(bool stopped);
InterpContinuation Interp_GetContinuation();
bool Interp_IsInCommand();
// When paused: clears the stop flag and resumes at the continuation; false when not paused.
bool Interp_Resume();

std::int32_t Interp_ReadVar(const char* name);
void Interp_WriteVar(const char* name, std::int32_t value);
std::int32_t Interp_AddVar(const char* name, std::int32_t delta);
// The id of a game variable (the fatal report of an unknown name gives -1 when it returns).
std::int32_t Interp_VariableId(const char* name);
// A variable set without logging, as the other modules set engine variables.
void Interp_SetVariable(const char* name, std::int32_t value);
// Whether the object or character of that name is hidden; a name of neither is told, with the file that
// gave it when given.
bool Interp_is_perso_hidden(const char* name, const char* from = nullptr);

// The save games' blocks: the chapter number (4 bytes), the variables (1200), the flags (4096) and the
// music script (256), little-endian. The music script read is the caller's to have checked for its end.
inline constexpr std::size_t kInterpChapterBlockSize = 4;
inline constexpr std::size_t kInterpVariablesBlockSize = kInterpVariableCount * 4;
inline constexpr std::size_t kInterpFlagsBlockSize = kInterpFlagCount * 4;
inline constexpr std::size_t kInterpMusikScriptBlockSize = kInterpMusikScriptSize;
void Interp_WriteChapterBlock(std::uint8_t* out);
void Interp_ReadChapterBlock(const std::uint8_t* in);
void Interp_WriteVariablesBlock(std::uint8_t* out);
void Interp_ReadVariablesBlock(const std::uint8_t* in);
void Interp_WriteFlagsBlock(std::uint8_t* out);
void Interp_ReadFlagsBlock(const std::uint8_t* in);
void Interp_WriteMusikScriptBlock(std::uint8_t* out);
void Interp_ReadMusikScriptBlock(const std::uint8_t* in);

// Commands.
const char* SetVariables(const char* position);
// Switches the world: the object in hand cleared; for worlds 1 to 6 the world's disc requested (resume as
// TolCD_RequireDisc takes it), its object bank, subject bank and dialogue texts loaded.
void Interp_ChangeMonde(std::int32_t world, int resume);
// What a world loads: the disc it asks for (0: any disc), its object and subject banks and its dialogue
// texts (subtitles, commands, characters).
struct Interp_World {
    int disc;
    const char* objects;
    const char* subjects;
    const char* dialogues;
    const char* comments;
    const char* infos;
};
// Worlds 1 to 6; null for any other number, which loads nothing.
const Interp_World* Interp_FindWorld(std::int32_t world);
void RunOneCommand(const char* text);
[[gnu::format(printf, 1, 2)]] void RunOneCommand_Format(const char* format, ...);
void RunOneCommand_AfterDisplay(const char* text);
void Interp_LogSet(const char* position, const char* end);
// Copies the line at position (up to its CR, LF or end) into destination, at most size - 1 characters.
void Interp_CopyScriptLine(char* destination, const char* position, const char* end, int size);

// Per-frame events.
void Interp_GereFrame();
void Interp_ResetViewVars();
void Interp_UpdateTimeVars();
void Interp_SpecialEvent(int n);

// Music script.
void Interp_PlayScriptMusic();
int Interp_MusicChoice(char* name, int* mark, int* loops);
bool Interp_SelectMusic(int* music, int* mark, int* loops, int* count);
int Interp_NextNumber(const char** position, const char* end);
