/*
 * Plays one HNM video at a time from a single shared player state. Opening reads the header and
 * creates two surfaces in the display's 16-bit format; a frame is then decoded from the newest
 * surface into the other one, drawn if wanted, and the two change roles. TolHnm_start followed by
 * repeated TolHnm_continue calls runs a full-screen video until the latter returns 0, while the
 * open, decode and rewind calls let a caller step the frames itself. The game's loop type,
 * dialogue and clicks are reached through hooks.
 */
#include "engine/media/tol_hnm.h"

#include "engine/3d/convert.h"
#include "engine/3d/pixel_format.h"
#include "engine/3d/surface.h"
#include "engine/base/display.h"
#include "engine/base/file.h"
#include "engine/base/frame_clock.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/framework/direct_draw_window.h"
#include "engine/media/hnm.h"
#include "engine/media/hnm6_decoder.h"
#include "engine/media/hook_call.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_sound.h"
#include "engine/media/tol_spr.h"

#include <cstring>
#include <memory>
#include <string>

bool TolHnm_restoreMusic = false;
bool TolHnm_voice2Pending = false;

namespace {

TolHnmHooks g_hooks;

// unique_ptr calls this for a non-null pointer only, so TolFile_Close gets no null from here.
struct FileCloser {
    void operator()(TolFileObject* file) const { TolFile_Close(file); }
};
using OpenFile = std::unique_ptr<TolFileObject, FileCloser>;

// One player for the program: the first game plays one video at a time.
struct Player {
    Velkgen::TolHnm_Header header;
    OpenFile file;
    int frameCount = 0;
    int frame = 0;
    bool finished = true;
    int newer = 0; // 0: surface A holds the newest frame, 1: surface B
    // Chunks of the last block loaded. The alpha getters read them directly, so their answers
    // change with the next block and are reset when the player is freed.
    Velkgen::TolHnm_Chunks chunks;
    Velkgen::CSystemMemorySurface surfaceA;
    Velkgen::CSystemMemorySurface surfaceB;
    // Cleared by TolHnm_start and raised by TolHnm_start_dial after it; it adds the dialogue hooks
    // to the frame step and to the end of the video.
    bool inDialogue = false;
    // The loop type in force before TolHnm_start switched to the video loop; EndVideo puts it
    // back.
    int savedLoopType = 0;
};
Player g_player;

int LoopType() {
    return g_hooks.getLoopType ? g_hooks.getLoopType() : 0;
}
void SetLoopType(int loopType) {
    if (g_hooks.setLoopType)
        g_hooks.setLoopType(loopType);
}

Velkgen::CSystemMemorySurface& NewestSurface() {
    return g_player.newer == 1 ? g_player.surfaceB : g_player.surfaceA;
}
// The surface the next decode writes, which holds the newest frame once the player has advanced.
Velkgen::CSystemMemorySurface& DestinationSurface() {
    // With newer at 0 the decoder reads A and writes B; TolHnm_AdvanceBlock then sets newer to 1,
    // and B becomes the reference for the next frame.
    return g_player.newer == 0 ? g_player.surfaceB : g_player.surfaceA;
}

// Frees what belongs to the open file and leaves the frame counters, the finished flag and the
// saved loop type alone. EndVideo relies on that when it reads the loop type after closing.
void TolHnm_FreeSurfaces() {
    g_player.surfaceA.Release();
    g_player.surfaceB.Release();
    g_player.file.reset();
    g_player.chunks = Velkgen::TolHnm_Chunks();
}

// Prepares the decoder for the display's 16-bit format and gives that format.
Velkgen::CPixelFormat ChooseFormat() {
    const Velkgen::CPixelFormat display = Velkgen::CDirectDrawWindow::BackSurface().format;
    Velkgen::CPixelFormat format;
    // The comparison leaves the named format in the local variable, so a match can return it as it
    // stands. Header depth, decoder setup and returned format have to agree, since the surfaces
    // are created from the last of them.
    if (display == format.SetNamed(Velkgen::kFormatR5G5B5)) {
        g_player.header.SetDepth(15);
        Velkgen::Hnm6_Init15();
        return format;
    }
    if (display == format.SetNamed(Velkgen::kFormatR5G6B5)) {
        g_player.header.SetDepth(16);
        Velkgen::Hnm6_Init16();
        return format;
    }
    TolDebug_Fatal("window.CPixelFormat() incorrect");
    // Only reached while another fatal report runs.
    if (g_player.header.Depth() == 15) {
        Velkgen::Hnm6_Init15();
        return format.SetNamed(Velkgen::kFormatR5G5B5);
    }
    Velkgen::Hnm6_Init16();
    return format.SetNamed(Velkgen::kFormatR5G6B5);
}

// Opens the file and takes its header; no file stays open when the header is refused.
void TolHnm_ReadHeader(const char* path) {
    OpenFile file(TolFile_Open(path, kTolFileRead));
    // One past what a video's signed offsets reach is named, and not played.
    if (!file || !TolFile_WithinLimit(file.get(), platform::bounds::kVideo))
        return;
    g_player.header = Velkgen::TolHnm_Header();
    const std::uint32_t read =
        TolFile_Read(file.get(), g_player.header.bytes.data(), Velkgen::TolHnm_Header::kSize);
    // The signature is judged on a full header only; a short read falls through to the next test
    // and is reported there as an incorrect header.
    if (read == Velkgen::TolHnm_Header::kSize && !g_player.header.HasSignature()) {
        TolDebug_Fatal("Erreur Hnm Version incorrecte : %s", path);
        return;
    }
    if (read < Velkgen::TolHnm_Header::kSize || g_player.header.ReadAheadSize() == 0) {
        TolDebug_Fatal("Erreur Hnm Header incorrect : %s", path);
        return;
    }
    // A header the file denies is named once; the video plays as far as its blocks go.
    if (const std::string denied = Velkgen::TolHnm_HeaderDenied(g_player.header, TolFile_GetSize(file.get()));
        !denied.empty() && TolDebug_FirstDamageOf(path))
        TolDebug_Warning("TolHnm_ReadHeader(%s) : en-tête endommagé : %s", path, denied.c_str());
    // The first decode takes A as its reference and writes B, whichever surface the previous video
    // ended on.
    g_player.newer = 0;
    const Velkgen::CPixelFormat format = ChooseFormat();
    g_player.surfaceA.Create(640, 480, format, 0, 1);
    g_player.surfaceB.Create(640, 480, format, 0, 1);
    // Handing the file over comes last and is the sign of success: TolHnm_Open looks at this
    // pointer to learn whether the header was accepted. On the earlier returns the local owner
    // closes the file.
    g_player.file = std::move(file);
}

// Reads the next block; false at the end of the file.
bool LoadBlock() {
    if (Velkgen::Ubb_load_one_block(g_player.file.get()) == 0)
        return false;
    g_player.chunks = Velkgen::TolHnm_ParseBufferedBlock();
    return true;
}

// Decodes the image chunk of the loaded block, with both surfaces locked because one is read while
// the other is written. A block without an image chunk leaves the destination as it was.
void TolHnm_DecodeFrame() {
    Velkgen::SurfaceLock a(g_player.surfaceA, Velkgen::kSurfaceLockReadWrite);
    Velkgen::SurfaceLock b(g_player.surfaceB, Velkgen::kSurfaceLockReadWrite);
    const Velkgen::TolHnm_Chunk& image = g_player.chunks.image;
    if (!image)
        return;
    const auto* reference = static_cast<const std::uint16_t*>(NewestSurface().pixels);
    auto* destination = static_cast<std::uint16_t*>(DestinationSurface().pixels);
    const int result = Velkgen::Hnm6_DecodeFrame(image.data, image.size, reference, destination);
    // The decoder stops at the damaged block and the video plays on; the file is named once.
    const char* path = TolFile_GetName(g_player.file.get());
    // The result is tested first, so a good frame does not use up the one damage report of the
    // file.
    if (result != Velkgen::kHnm6Ok && TolDebug_FirstDamageOf(path))
        TolDebug_Warning("TolHnm_DecodeFrame(%s, image %d) : image endommagée : %s (%d)", path,
                         g_player.frame, Velkgen::Hnm6ResultText(result), result);
}

// Makes the surface just decoded the newest and counts the frame. With a frame count of 3, the
// third call takes frame from 2 to 3, which wraps to 0 and marks the video finished.
void TolHnm_AdvanceBlock() {
    g_player.newer ^= 1;
    if (++g_player.frame >= g_player.frameCount) {
        g_player.frame = 0;
        g_player.finished = true;
    }
}

// Reads and decodes the next frame; false (and finished) when no block is left.
bool DecodeNext() {
    if (!g_player.file || !LoadBlock()) {
        // A file that ends before the frames its header counts was cut: named once, and the video ends.
        const char* path = TolFile_GetName(g_player.file.get());
        // A video already marked finished has shown its counted frames, so running out of blocks
        // then is no sign of a cut file and gives no warning.
        if (g_player.file && !g_player.finished && g_player.frame < g_player.frameCount &&
            TolDebug_FirstDamageOf(path))
            TolDebug_Warning("TolHnm_DecodeNext(%s) : fichier coupé : %d images sur %d", path, g_player.frame,
                             g_player.frameCount);
        ++g_player.frame;
        g_player.finished = true;
        return false;
    }
    TolHnm_DecodeFrame();
    return true;
}

// Has to run between the decode and TolHnm_AdvanceBlock: the new picture is still in the
// destination surface, and the frame number still belongs to it. With no pixels to draw on, the
// step is skipped but the display is still unlocked.
void DrawNewestFrame() {
    Velkgen::SurfaceLock a(g_player.surfaceA, Velkgen::kSurfaceLockReadWrite);
    Velkgen::SurfaceLock b(g_player.surfaceB, Velkgen::kSurfaceLockReadWrite);
    TolDisplay_LockSurface();
    Velkgen::CSurface& draw = TolDisplay_GetSurface();
    if (draw.pixels) {
        Velkgen::TolSpr_SetDrawSurface(draw);
        Velkgen::ConvertSurface(draw, DestinationSurface());
        Velkgen::TolSpr_aff_spf(g_player.frame);
        TolDisplay_AutoBlit();
    }
    TolDisplay_UnlockSurface();
}

void FlipMainWindow() {
    if (Velkgen::CDirectDrawWindow* window = Velkgen::CDirectDrawWindow::Current())
        window->Flip();
}

// The end of a full-screen video: the loop type, the sounds and the script's deferred lines come back.
void EndVideo() {
    CallHook(g_hooks.clearClick);
    TolHnm_Close();
    SetLoopType(g_player.savedLoopType);
    Velkgen::TolSpr_clear_spf();
    // During the intro the next intro part takes over, so the sounds that follow a video are set
    // up only outside it.
    if (CallHook(g_hooks.isIntroRunning))
        CallHook(g_hooks.playNextIntro);
    else
        TolSound_InitBruitagesApresFli();
    if (g_player.inDialogue)
        CallHook(g_hooks.dialogueRemove);
    TolMuzik_Refill();
    if (CallHook(g_hooks.hasDeferredLines)) {
        CallHook(g_hooks.clearDeferredLines);
        CallHook(g_hooks.runSetLines);
    }
}

} // namespace

// Replaces the whole set and returns the old one, so that a caller can put it back later.
TolHnmHooks TolHnm_SetHooks(const TolHnmHooks& hooks) {
    const TolHnmHooks previous = g_hooks;
    g_hooks = hooks;
    return previous;
}

// Releases a video still open before reading the new one. On failure the player is left without
// file or surfaces and marked finished, and the result is false.
bool TolHnm_Open(const char* path) {
    if (g_player.file)
        TolHnm_FreeSurfaces();
    g_player.finished = false;
    TolHnm_ReadHeader(path);
    if (!g_player.file) {
        TolHnm_FreeSurfaces();
        g_player.finished = true;
        return false;
    }
    g_player.frame = 0;
    g_player.frameCount = static_cast<int>(g_player.header.FrameCount());
    return true;
}

// Decodes, draws and advances one frame without flipping, which lets TolHnm_continue put the
// dialogue on top of the picture first.
void TolHnm_NextFrame() {
    if (!DecodeNext())
        return;
    DrawNewestFrame();
    TolHnm_AdvanceBlock();
}

void TolHnm_ShowFirstFrame() {
    TolHnm_NextFrame();
    FlipMainWindow();
}

// Steps the video without touching the display; the caller takes the picture from
// TolHnm_GetFrameSurface.
void TolHnm_DecodeNextFrame() {
    if (DecodeNext())
        TolHnm_AdvanceBlock();
}

// Seeks to the first block just past the header, which is still in memory, and decodes that frame
// at once. Afterwards the player stands at frame 1, or at 0 for a video of a single frame.
void TolHnm_Rewind() {
    if (!g_player.file || TolFile_Seek(g_player.file.get(), Velkgen::TolHnm_Header::kSize, 0)) {
        TolDebug_Warning("TolFile_Seek FAILED");
        g_player.finished = true;
        return;
    }
    g_player.frame = 0;
    g_player.finished = false;
    if (!LoadBlock()) {
        g_player.finished = true;
        return;
    }
    TolHnm_DecodeFrame();
    TolHnm_AdvanceBlock();
    // The advance marks a one-frame video finished; a rewound video has to count as running, so
    // the flag is cleared again.
    g_player.finished = false;
}

void TolHnm_Close() {
    g_player.finished = true;
    TolHnm_FreeSurfaces();
    // The voice 2 sound belongs to the video being closed. Dropping it with its flag keeps it from
    // starting with a later video.
    if (TolHnm_voice2Pending) {
        TolSound_FreeVoix2();
        TolHnm_voice2Pending = false;
        TolSound_ClearTrajSound();
    }
    if (LoopType() != kTolLoopDialogue)
        TolHnm_restoreMusic = true;
}

bool TolHnm_IsFinished() {
    return g_player.finished;
}

int TolHnm_GetFrame() {
    return g_player.frame;
}

int TolHnm_GetFrameCount() {
    return g_player.frameCount;
}

// Gives the last decoded picture once the player has advanced. The surface is released when the
// video closes or another one opens.
Velkgen::CSurface& TolHnm_GetFrameSurface() {
    return NewestSurface();
}

const std::uint8_t* TolHnm_GetAlphaChunk() {
    return g_player.chunks.alpha.data;
}

std::uint32_t TolHnm_GetAlphaChunkSize() {
    return g_player.chunks.alpha.size;
}

bool TolHnm_HasAlpha() {
    return static_cast<bool>(g_player.chunks.alpha);
}

// Refuses to start inside another video's loop. The music ring is topped up before the file is
// opened and again once the first frame and the sounds are ready, so that it has data to play
// during the loading.
bool TolHnm_start(const char* name) {
    if (LoopType() == kTolLoopVideo) {
        TolDebug_Warning("TolHnm_start(%s): deja en TolMain_loop_HNM!!", name);
        return false;
    }
    g_player.inDialogue = false;
    const std::string path = TolFile_GetPathHnm(name);
    TolMuzik_Refill();
    if (!TolHnm_Open(path.c_str())) {
        if (LoopType() != kTolLoopDialogue)
            TolMuzik_FadeToVolume(100);
        return false;
    }
    // Read before the loop type changes, otherwise EndVideo would return to the video loop.
    g_player.savedLoopType = LoopType();
    SetLoopType(kTolLoopVideo);
    Velkgen::TolSpr_check_spf(path.c_str(), g_player.frameCount);
    TolHnm_ShowFirstFrame();
    TolClock_MarkTick();
    TolSound_InitBruitagesHnm(g_player.frameCount);
    // Started after the first frame is on screen. The flag stays set on purpose of TolHnm_Close,
    // which frees the voice when it finds it.
    if (TolHnm_voice2Pending)
        TolSound_play(TolSound_GetVoix2Id(), 2);
    TolMuzik_Refill();
    return true;
}

bool TolHnm_start_dial(const char* name, int dialogue) {
    const bool started = TolHnm_start(name);
    // Set after the start, because TolHnm_start clears it. The dialogue is initialised even when
    // the video did not open; the return value tells which happened.
    g_player.inDialogue = true;
    if (g_hooks.dialogueInitialise)
        g_hooks.dialogueInitialise(dialogue);
    return started;
}

// Returns 1 while the video runs, including calls between two ticks that do nothing, and 0 once it
// has ended and been cleaned up. The dialogue is drawn after the frame and before the flip. The
// last frame is flipped too before the end is handled, and a click ends the video early.
int TolHnm_continue() {
    if (!TolClock_NewTick())
        return 1;
    TolSound_GereMusik();
    TolHnm_NextFrame();
    if (g_player.inDialogue) {
        CallHook(g_hooks.dialogueUpdate);
        if (g_hooks.dialogueDisplay)
            g_hooks.dialogueDisplay(Velkgen::CDirectDrawWindow::Current());
    }
    FlipMainWindow();
    if (!g_player.finished && !CallHook(g_hooks.isClicked) && !CallHook(g_hooks.isDoubleClicked)) {
        TolSound_GereBruitagesHnm();
        return 1;
    }
    EndVideo();
    return 0;
}

void TolHnm_ClearMusicRestore() {
    TolHnm_restoreMusic = false;
}

// The flag is used up even when the fade does nothing, as with no sound card or with idle music.
bool TolHnm_RestoreMusicVolume() {
    if (!TolHnm_restoreMusic)
        return false;
    TolHnm_restoreMusic = false;
    TolMuzik_FadeToVolume(100);
    return true;
}
