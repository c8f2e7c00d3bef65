// The first game's video player. Videos carry no sound of their own: the sound module loads the one that
// goes with a video on voice 2 and raises the play-at-next-video flag, and the player hands the music
// back to its full volume once the view shows again.
//
// Playing is a main-loop mode: TolHnm_start opens a 640x480 HNM6 video and switches the loop to type 1,
// then TolHnm_continue shows one frame per frame-clock tick until the video ends or the player clicks.
// The frame-stepping calls also serve the dialogue's background stream, without the loop mode.
#pragma once

#include <cstdint>

namespace Velkgen {
class CSurface;
class CDirectDrawWindow;
} // namespace Velkgen

// The music is to come back to 100 % once the game shows its view again (set when a video closes
// outside a dialogue).
extern bool TolHnm_restoreMusic;
// A sound has been loaded on voice 2 to start with the next video.
extern bool TolHnm_voice2Pending;

// The loop type of a full-screen video.
inline constexpr int kTolLoopVideo = 1;

// What the player calls in the game. Null members do nothing and read as false or 0.
struct TolHnmHooks {
    int (*getLoopType)() = nullptr;
    void (*setLoopType)(int loopType) = nullptr;
    bool (*isIntroRunning)() = nullptr; // the intro chain runs
    void (*playNextIntro)() = nullptr;
    bool (*isClicked)() = nullptr;       // the mouse-click flag
    bool (*isDoubleClicked)() = nullptr; // the double-click flag
    void (*clearClick)() = nullptr;      // clears the mouse-click flag
    void (*dialogueInitialise)(int dialogue) = nullptr;
    void (*dialogueUpdate)() = nullptr;
    void (*dialogueDisplay)(Velkgen::CDirectDrawWindow* window) = nullptr;
    void (*dialogueRemove)() = nullptr;
    // The chapter script left command lines to run after the video; clearing it, and running them.
    bool (*hasDeferredLines)() = nullptr;
    void (*clearDeferredLines)() = nullptr;
    void (*runSetLines)() = nullptr; // Interp_RunSetLines
};
// Installs the hooks and returns those they replace.
TolHnmHooks TolHnm_SetHooks(const TolHnmHooks& hooks);

// Main-loop mode. name is a file name inside the video folder. True when the video started; a start
// while a video plays warns and changes nothing.
bool TolHnm_start(const char* name);
// A video within dialogue n: the dialogue is prepared even when the start failed.
bool TolHnm_start_dial(const char* name, int dialogue);
// Per-tick step of loop type 1: 1 while the video goes on (or no tick came), 0 in the tick it ended.
int TolHnm_continue();

// Frame stepping. Open closes a video already open first; false when the file does not open or its
// header is refused.
bool TolHnm_Open(const char* path);
// Decodes and shows the next frame, then flips the main window.
void TolHnm_ShowFirstFrame();
// Reads, decodes and draws the next frame (with the overlay sprites of its number) into the draw surface.
void TolHnm_NextFrame();
// Reads and decodes the next frame without drawing it.
void TolHnm_DecodeNextFrame();
// Back to the first frame, decoded.
void TolHnm_Rewind();
// Ends the video and frees what the open took.
void TolHnm_Close();
// The end flag: true before any open, at the end of a video and after a close.
bool TolHnm_IsFinished();
// Frames decoded since the open or the last rewind (0 again at the frame count); the frame count.
int TolHnm_GetFrame();
int TolHnm_GetFrameCount();
// The frame surface holding the newest frame.
Velkgen::CSurface& TolHnm_GetFrameSurface();
// The alpha chunk of the current block, or null; its size.
const std::uint8_t* TolHnm_GetAlphaChunk();
std::uint32_t TolHnm_GetAlphaChunkSize();
bool TolHnm_HasAlpha();

// Clears the music-restore flag (a new music starts).
void TolHnm_ClearMusicRestore();
// When the music-restore flag is set: clears it, fades the music to 100 % and returns true.
bool TolHnm_RestoreMusicVolume();
