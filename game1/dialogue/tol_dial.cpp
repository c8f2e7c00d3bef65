/*
 * Connects the dialogue object to the game: its loop type, warp camera, sprites, music and script
 * interpreter. TolDial_start saves the loop type and view angles, TolDial_continue then advances
 * the dialogue and moves the camera as speakers change, TolDial_Display draws, and TolDial_stop
 * undoes the changes and resumes the script. What has to be undone is kept in the shared state g,
 * so start must come before continue and stop. TolDial_InstallSeams hands these functions to the
 * other modules as hooks.
 */
#include "game1/dialogue/tol_dial.h"

#include "engine/base/display.h"
#include "engine/base/frame_clock.h"
#include "engine/base/report.h"
#include "engine/media/tol_hnm.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_sound.h"
#include "engine/media/tol_spr.h"
#include "engine/media/tol_spw.h"
#include "engine/pipeline/configurer.h"
#include "game1/dialogue/tol_dial_sujet.h"
#include "game1/scene/game_seams.h"
#include "game1/scene/interp.h"
#include "game1/scene/tol_config.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_main.h"
#include "game1/scene/tol_warp.h"
#include "game1/scene/tol_warp_camera.h"

#include <cstring>
#include <numbers>
#include <string>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr const char* TolDial_HeroTable[5] = {"H1", "Heros", "Heros", "Heros", "Heros"};
constexpr const char* kDS = "DS";

struct Glue {
    std::int32_t world = 0;
    std::int32_t savedLoopType = 0;
    bool running = false;
    std::string previousSpeaker;
    bool heroSpoke = false;
    int hiddenAnimation = -1;
    float savedYaw = 0.0f;
    float savedPitch = 0.0f;
    TolDialCameraChanges changes;
};

Glue g;

// An index outside the table falls back to the first world's name.
const char* Hero() {
    return TolDial_HeroTable[g.world >= 0 && g.world < 5 ? g.world : 0];
}

// The flag is toggled, not set: a second half turn cancels the first, and the flag tells whether
// one is still to be undone.
void TurnByPi() {
    TolWarp_RotateYaw(kPi);
    g.changes.turned = !g.changes.turned;
}

// The rotation is relative, so a pitch up has to be matched by one down; the flag remembers that
// it is due.
void PitchDS(bool up) {
    TolWarp_RotatePitch(up ? kTolDialPitchDS : -kTolDialPitchDS);
    g.changes.pitchedDS = up;
}

// Forgetting the index makes a second call harmless, which matters because both a change of
// speaker and the stop call this.
void ShowHiddenAnimation() {
    if (g.hiddenAnimation >= 0 && g.hiddenAnimation < Velkgen::kTolSpwMaxVisibles)
        Velkgen::TolSpw_GetEntry(g.hiddenAnimation).state = 1;
    g.hiddenAnimation = -1;
}

// Undoes whatever the dialogue did to the warp camera, however it ends.
void RestoreCamera() {
    // Each step is taken only if its flag is set, and clears that flag, so a repeated call undoes
    // nothing twice.
    if (g.changes.turned)
        TurnByPi();
    if (g.changes.pitchedDS)
        PitchDS(false);
    if (g.changes.levelled) {
        // Opposite of the rotation by +savedPitch with which TolDial_continue levelled the camera.
        TolWarp_RotatePitch(-g.savedPitch);
        g.changes.levelled = false;
    }
    if (g.changes.fieldOfView) {
        // Goes back to the fixed default; the field of view from before the dialogue is not saved.
        TolWarp_SetFieldOfView(kTolDialDefaultFocal);
        g.changes.fieldOfView = false;
    }
}

// The world of a world's dialogue text file.
int WorldOfText(const char* text) {
    static const char* const kTexts[5] = {"dialIR.txt", "dialYU.txt", "dialCH.txt", "dialSH.txt",
                                          "dialTI.txt"};
    // The match ignores case: "DIALYU.TXT" gives world 2. A null or unknown name gives world 1.
    for (int i = 0; i < 5; ++i)
        if (text != nullptr && strcasecmp(text, kTexts[i]) == 0)
            return i + 1;
    return 1;
}

} // namespace

dlg_Dialog& TolDial_GetDialog() {
    static dlg_Dialog TolDial_Dialog;
    return TolDial_Dialog;
}

void TolDial_ResetMondeIndex() {
    g.world = 0;
}

void TolDial_LoadMondeFiles(const char* text, const char* command, const char* persos, int world) {
    dlg_Dialog& d = TolDial_GetDialog();
    d.LoadScript(text, command, persos);
    // Worlds count from 1 and the hero table from 0, so world 2 selects entry 1. This must be set
    // before Hero() is asked for the resident below.
    g.world = world - 1;
    d.RemoveResidents();
    d.AddResident(Hero());
}

void TolDial_FreeAll() {
    if (TolDial_SujetBank != nullptr)
        Velkgen::TolSpr_LibereBank(&TolDial_SujetBank);
    TolDial_GetDialog().FreeScripts();
}

bool TolDial_IsDialDisplayable800(std::int32_t n) {
    switch (n) {
    case 44:
    case 82:
    case 83:
    case 84:
    case 85:
    case 86:
    case 87:
    case 88:
    case 187:
    case 188:
    case 189:
        return true;
    default:
        return false;
    }
}

bool TolDial_start(std::int32_t n) {
    // Read before the loop type is changed below, since TolDial_stop puts this value back.
    g.savedLoopType = TolMain_GetLoopType();
    // A puzzle may have left every material drawing with opacity; the faces draw without it.
    Velkgen::Tol3D_ForceOpacity = 0;
    TolMain_SetLoopType(kTolLoopDial);
    if (TolDial_IsDialDisplayable800(n))
        TolDisplay_EnableRenderWarp800(true, "TolDial_start(%d): TolDial_IsDialDisplayable800",
                                       static_cast<int>(n));
    TolMuzik_SetDialogMode(true);
    g.running = true;
    TolDial_GetDialog().Initialise(static_cast<unsigned long>(n));
    // The pitch saved here is what later levels the camera and, with its sign reversed, restores
    // it.
    TolWarp_GetViewAngles(&g.savedYaw, &g.savedPitch);
    g.previousSpeaker.clear();
    g.heroSpoke = false;
    g.hiddenAnimation = -1;
    g.changes = TolDialCameraChanges();
    return true;
}

bool TolDial_Initialise(std::int32_t n) {
    return TolDial_GetDialog().Initialise(static_cast<unsigned long>(n));
}

bool TolDial_Update() {
    return TolDial_GetDialog().Update();
}

void TolDial_Remove() {
    TolDial_GetDialog().Remove();
}

// One step of a running dialogue; false means that it has ended. Reply mode 1 leaves the camera
// alone here, mode 2 only follows the change from the hero to another speaker, and the remaining
// modes level the camera, set the focal and turn it to whoever speaks. The hero is seen half a
// turn away from the others: for speakers A, hero, B the camera turns once at the hero and back at
// B.
bool TolDial_continue() {
    dlg_Dialog& d = TolDial_GetDialog();
    TolSound_GereMusik();
    // A click ends the current reply, and clearing the flag keeps the same click from ending the
    // next one too.
    if (TolMouse_ClicFlag != 0) {
        d.SetReplyFinished();
        TolMouse_ClicFlag = 0;
    }
    if (!d.Update()) {
        if (g.changes.pitchedDS)
            PitchDS(false);
        return false;
    }
    const int kind = d.GetCurrentReplyMode();
    const std::string speaker = d.GetCurrentSpeaker();
    if (kind == 1)
        return true;
    if (kind == 2) {
        // Nothing is followed until the hero has spoken in a reply of another mode, for only then
        // can a half turn be outstanding.
        if (g.heroSpoke && speaker != g.previousSpeaker && speaker != Hero()) {
            if (g.previousSpeaker == Hero())
                TurnByPi();
            g.previousSpeaker = speaker;
        }
        return true;
    }
    // The faces are seen with the camera level; the stop gives the player's pitch back.
    if (g.previousSpeaker.empty() && !g.changes.levelled) {
        TolWarp_RotatePitch(g.savedPitch);
        g.changes.levelled = true;
    }
    // Set on every pass, even when the speaker stays the same, because it stands before the test
    // that returns early.
    TolWarp_SetFieldOfView(d.GetCurrentFocal());
    g.changes.fieldOfView = true;
    if (speaker == g.previousSpeaker)
        return true;
    // The earlier speaker's animation must be shown again before the new index overwrites the only
    // record of it.
    ShowHiddenAnimation();
    if (speaker == kDS)
        PitchDS(true);
    else if (g.previousSpeaker == kDS && g.changes.pitchedDS)
        PitchDS(false);
    if (speaker != Hero()) {
        if (g.previousSpeaker == Hero())
            TurnByPi();
        g.previousSpeaker = speaker;
        // Hides the new speaker's own animation in the panorama while the reply runs; the index is
        // kept so that it can be shown again.
        g.hiddenAnimation = d.FindSpeakerAnimation();
        if (g.hiddenAnimation != -1)
            Velkgen::TolSpw_GetEntry(g.hiddenAnimation).state = 0;
        return true;
    }
    g.heroSpoke = true;
    g.previousSpeaker = speaker;
    // Reached only when the speaker has just changed to the hero, so a hero with several replies
    // in a row turns the camera once.
    TurnByPi();
    return true;
}

int TolDial_Display(Velkgen::CSurface* surface) {
    dlg_Dialog& d = TolDial_GetDialog();
    const int kind = d.GetCurrentReplyMode();
    if (kind == -1)
        return -1;
    // Only mode 1 updates the warp camera during a reply. Modes 0 and 1 have the panorama rendered
    // and the surface unlocked before the dialogue draws; other modes go straight to the
    // dialogue's own drawing.
    if (kind == 1)
        TolWarp_UpdateCamera();
    if (kind == 0 || kind == 1) {
        TolWarp_Render();
        TolDisplay_UnlockSurface();
    }
    return d.Display(surface, TolDial_ShowText != 0);
}

// Ends the dialogue however far it got. The camera flags and the hidden index say what is left to
// undo, so stopping before the first reply is fine.
void TolDial_stop() {
    RestoreCamera();
    ShowHiddenAnimation();
    TolMuzik_SetDialogMode(false);
    TolMuzik_FadeToVolume(100);
    TolDial_GetDialog().Remove();
    g.running = false;
    TolMain_SetLoopType(g.savedLoopType);
    // Both variables are written before the interpreter resumes, so the script continues with the
    // new values.
    Interp_SetVariable("CLICPERSO", 0);
    Interp_SetVariable("SUJET", -2);
    if (Interp_IsStopped())
        Interp_Resume();
}

bool TolDial_IsDialogueRunning() {
    return g.running;
}

void TolDial_SetDialogueRunning(bool running) {
    g.running = running;
}

const TolDialCameraChanges& TolDial_GetCameraChanges() {
    return g.changes;
}

int TolDial_GetHiddenAnimation() {
    return g.hiddenAnimation;
}

void TolDial_InstallSeams() {
    TolDialHooks dial;
    dial.resetMonde = TolDial_ResetMondeIndex;
    dial.free = TolDial_FreeAll;
    dial.isRunning = TolDial_IsDialogueRunning;
    dial.replyMode = [] { return TolDial_GetDialog().GetCurrentReplyMode(); };
    dial.display = [] { TolDial_Display(nullptr); };
    dial.drawSujets = TolDial_DrawSujetGrid;
    dial.drawSujetColumn = TolDial_DrawSujetColumnCells;
    dial.hitSujet = TolDial_HitSujetGrid;
    dial.subjectCount = TolDial_SujetCount;
    dial.stop = TolDial_stop;
    dial.enableSuj = TolDial_EnableSujText;
    dial.disableSuj = TolDial_DisableSujText;
    dial.killSuj = TolDial_KillSujText;
    dial.clearSuj = TolDial_ClearSujList;
    dial.loadMonde = [](const char* subjectBank, const char* dialogues, const char* comments,
                        const char* infos) {
        // The old bank is released first, since the load writes its result to the same pointer.
        if (TolDial_SujetBank != nullptr)
            Velkgen::TolSpr_LibereBank(&TolDial_SujetBank);
        Velkgen::TolSpr_LoadBank(subjectBank, &TolDial_SujetBank, false);
        // The hook receives no world number, so it is worked out from the name of the dialogue
        // file.
        TolDial_LoadMondeFiles(dialogues, comments, infos, WorldOfText(dialogues));
    };
    TolDial_SetHooks(dial);

    // Setting an empty table returns the one in place. Only the dialogue's entries are changed
    // before it is put back, which keeps the hooks others have installed; the video and
    // interpreter tables below are handled the same way.
    TolClockHooks clock = TolClock_SetHooks(TolClockHooks());
    clock.dialogueContinue = TolDial_continue;
    clock.dialogueStop = TolDial_stop;
    TolClock_SetHooks(clock);

    TolHnmHooks hnm = TolHnm_SetHooks(TolHnmHooks());
    hnm.dialogueInitialise = [](int n) { TolDial_Initialise(n); };
    hnm.dialogueUpdate = [] { TolDial_Update(); };
    // Draws the dialogue alone: unlike TolDial_Display, this hook neither updates the warp camera
    // nor renders the panorama.
    hnm.dialogueDisplay = [](Velkgen::CDirectDrawWindow*) {
        TolDial_GetDialog().Display(nullptr, TolDial_ShowText != 0);
    };
    hnm.dialogueRemove = TolDial_Remove;
    TolHnm_SetHooks(hnm);

    InterpHooks interp = Interp_SetHooks(InterpHooks());
    interp.isDialogueRunning = TolDial_IsDialogueRunning;
    interp.startDialogue = [](std::int32_t n) { TolDial_start(n); };
    interp.stopDialogue = TolDial_stop;
    Interp_SetHooks(interp);
}
