// The ambient sounds of the current view: up to eight sources of the scene, each with up to four
// recordings started at random, placed around the listener every frame and faded across a travel video.
#include "engine/base/frame_clock.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/media/tol_sound.h"
#include "engine/media/tol_sound_internal.h"
#include "platform/random.h"

#include <cstring>
#include <strings.h>

namespace {

struct ListenerRow {
    // Index into tbl_listener_pos, so 3 means Riviere.wam; moving a name in that table hands its
    // rows to another scene.
    std::int32_t scene;
    std::int32_t view;
    float x, y, z;
};

// The listener's place in the views whose position is known; a listed scene's view without a row
// hears from the origin.
constexpr ListenerRow kListenerRows[] = {
    {0, 1, 1093.7f, 593.859f, 324.556f},
    {1, 1, 4428.92f, -10064.0f, -452.992f},
    {3, 300, 0.0f, 0.0f, 0.0f},
};

constexpr float kPi = 3.1415927f;

struct Ambient {
    BruitageSlot slots[kMaxBruitParWarp];
    float listener[3] = {};
    // The moving ear during a travel video: it starts at the previous view's place and gains step
    // after each frame.
    float travel[3] = {};
    float step[3] = {};
    // Length of the travel in frames, a float for the fade's division; 0 turns the fade off.
    float travelFrames = 0;
    float elapsed = 0;
};

// Only forgets: the voice must be stopped and the sounds freed before. The ids go to -1 because 0
// is a valid sound id; params and chances stay, since taking the slot overwrites them.
void FreeSlot(BruitageSlot& slot) {
    for (std::int32_t& id : slot.ids)
        id = -1;
    slot.sound = nullptr;
    slot.current = -1;
    slot.nextTry = 0;
}

// Every slot is free from the start, so a scene change before any view frees nothing.
Ambient& AmbientState() {
    static Ambient ambient = [] {
        Ambient a;
        for (BruitageSlot& slot : a.slots)
            FreeSlot(slot);
        return a;
    }();
    return ambient;
}

// Slots 0..7 play on voices 3..10, one fixed voice per slot.
int VoiceOf(int slot) {
    return kTolSoundFirstAmbientVoice + slot;
}

bool CurrentView(TolSoundView* view) {
    const auto hook = TolSound_Hooks().currentView;
    return hook != nullptr && hook(view);
}

bool SceneSound(int id, TolSceneSound* sound) {
    const auto hook = TolSound_Hooks().sceneSound;
    return hook != nullptr && hook(id, sound);
}

// Places the slot's source for the listener and sets the voice's volume and pan from its two levels,
// scaled by the fade when one is given.
void PlaceVoice(const BruitageSlot& slot, int voice, const float listener[3], float fade) {
    const TolSoundHooks& hooks = TolSound_Hooks();
    float yaw = 0, pitch = 0;
    if (hooks.viewAngles != nullptr)
        hooks.viewAngles(&yaw, &pitch);
    // The pan routine gets the camera's yaw plus half a turn. It rewrites both levels, so the fade
    // below starts from fresh ones at each frame and does not build up.
    if (hooks.soundPan3D != nullptr)
        hooks.soundPan3D(slot.sound, listener, slot.params, yaw + kPi, pitch);
    if (fade < 1.0f) {
        slot.sound->level1 = static_cast<std::int32_t>(static_cast<float>(slot.sound->level1) * fade);
        slot.sound->level2 = static_cast<std::int32_t>(static_cast<float>(slot.sound->level2) * fade);
    }
    int volume = 0, pan = 0;
    TolSound_SourceVolumePan(slot.sound, &volume, &pan);
    const SoundHandle handle = TolSound_GetVoiceHandle(voice);
    SysSnd_SetSoundVolume(handle, volume);
    SysSnd_SetSoundPan(handle, pan);
}

// One frame of every slot: ended voices are noticed, playing ones placed, silent ones perhaps started.
// A view given means the travel: sources it does not hear fade out.
void StepSlots(const float listener[3], const TolSoundView* view) {
    Ambient& a = AmbientState();
    for (int s = 0; s < kMaxBruitParWarp; ++s) {
        BruitageSlot& slot = a.slots[s];
        const int voice = VoiceOf(s);
        // The active flag outlives a recording that ran out; clearing it here lets
        // tst_start_new_bruitage start another on this voice.
        if (TolSound_IsVoiceActive(voice) && !TolSound_get_voice_state(voice)) {
            TolSound_SetVoiceInactive(voice);
            slot.current = -1;
        }
        if (slot.sound == nullptr || !TolSound_IsVoiceActive(voice))
            continue;
        float fade = 1.0f;
        if (view != nullptr && a.travelFrames > 0 && !TolSound_BruitageInVue(slot.sound, *view)) {
            // Full level for about the first third, then a straight fall. With 100 frames: 66 / 66
            // = 1 at 34 elapsed, 33 / 66 = 0.5 at 67, 1 / 66 at 99.
            const float f = (a.travelFrames - a.elapsed) / (a.travelFrames * 0.66f);
            if (f < 1.0f)
                fade = f;
        }
        PlaceVoice(slot, voice, listener, fade);
    }
    // The starts come last, so a voice found ended above can be used again within the same frame.
    for (int s = 0; s < kMaxBruitParWarp; ++s)
        tst_start_new_bruitage(s);
}

// Two slots may hold the same loaded sound; freeing it for one would take it from the other.
bool HeldByOtherSlot(int slot, std::int32_t id) {
    for (int s = 0; s < kMaxBruitParWarp; ++s) {
        if (s == slot || AmbientState().slots[s].sound == nullptr)
            continue;
        for (std::int32_t other : AmbientState().slots[s].ids)
            if (other == id)
                return true;
    }
    return false;
}

} // namespace

// A scene missing here gets no ambient sounds, since TolSound_InitBruitagesWarp gives up on it; a
// listed one needs no row in kListenerRows.
const char* const tbl_listener_pos[kTolListenerSceneCount] = {
    "bigile1.wam", "yucatan.wam", "Xibalba.wam",  "Riviere.wam", "Miniature.wam",
    "Chine.wam",   "Pyratez.wam", "SalleRoi.wam", "Rhea.wam",    "Tolvaren.wam"};

int TolSound_ListenerScene(const char* sceneName) {
    if (sceneName == nullptr)
        return -1;
    for (int i = 0; i < kTolListenerSceneCount; ++i)
        if (strcasecmp(sceneName, tbl_listener_pos[i]) == 0)
            return i;
    return -1;
}

// Leaves position untouched when there is no row, so the caller sets its default first, as
// TolSound_InitBruitagesWarp does with zeros.
bool TolSound_ListenerPosition(int scene, int view, float position[3]) {
    for (const ListenerRow& row : kListenerRows) {
        if (row.scene == scene && row.view == view) {
            position[0] = row.x;
            position[1] = row.y;
            position[2] = row.z;
            return true;
        }
    }
    return false;
}

// Ambient{} zeroes the slots, and an id of 0 would pass for a loaded sound, hence the FreeSlot
// pass. No voice is stopped and no sound freed here.
void TolSound_ResetAmbient() {
    Ambient& a = AmbientState();
    a = Ambient{};
    for (BruitageSlot& slot : a.slots)
        FreeSlot(slot);
}

const BruitageSlot& TolSound_GetBruitageSlot(int slot) {
    return AmbientState().slots[slot < 0 || slot >= kMaxBruitParWarp ? 0 : slot];
}

void TolSound_GetListener(float position[3], float travel[3]) {
    for (int i = 0; i < 3; ++i) {
        position[i] = AmbientState().listener[i];
        travel[i] = AmbientState().travel[i];
    }
}

// Takes slots for the current view's sources but leaves the earlier ones playing, so that
// TolSound_GereBruitagesHnm can fade them during the travel and TolSound_InitBruitagesApresFli
// drop them after it.
void TolSound_InitBruitagesWarp() {
    Ambient& a = AmbientState();
    TolSoundView view;
    if (!CurrentView(&view)) {
        TolDebug_Warning("TolSound_InitBruitagesWarp(): current_vue=NULL!!!");
        return;
    }
    // The old place becomes the start of the travel before the new one is looked up;
    // TolSound_InitBruitagesHnm derives its step from the two.
    for (int i = 0; i < 3; ++i) {
        a.travel[i] = a.listener[i];
        a.listener[i] = 0;
    }
    const auto sceneName = TolSound_Hooks().sceneName;
    const int scene = TolSound_ListenerScene(sceneName != nullptr ? sceneName() : nullptr);
    if (scene < 0)
        return;
    TolSound_ListenerPosition(scene, view.number, a.listener);

    for (const TolViewSound& entry : view.sounds) {
        TolSceneSound record;
        if (!SceneSound(entry.sonId, &record) || record.source == nullptr)
            continue;
        // A source already in a slot keeps its voice, recording and params, so it plays on without
        // a break.
        bool playing = false;
        for (const BruitageSlot& slot : a.slots)
            playing = playing || slot.sound == record.source;
        if (playing)
            continue;
        int s = 0;
        while (s < kMaxBruitParWarp && a.slots[s].sound != nullptr)
            ++s;
        // A ninth source is dropped with the rest of the list; the slots already taken stay.
        if (s == kMaxBruitParWarp) {
            TolDebug_Warning("TolSound_InitBruitagesWarp(vue %d) : tbl_bruits_du_warp OVERFLOW (%s)",
                             view.number, TolFile_GetPathWam(sceneName()).c_str());
            return;
        }
        BruitageSlot& slot = a.slots[s];
        for (int i = 0; i < kTolSoundRecordings; ++i) {
            const char* recording = record.recordings[i];
            if (recording == nullptr || recording[0] == '\0')
                break;
            debug_log("**Bruitage %s :Load: %s No %d wav No %d", record.name, recording, s, i);
            slot.ids[i] = TolSound_load(recording, record.source);
            TolSound_SetLoop(slot.ids[i], 0);
        }
        slot.sound = record.source;
        std::memcpy(slot.params, entry.params, sizeof slot.params);
        std::memcpy(slot.chances, record.chances, sizeof slot.chances);
        slot.current = -1;
        slot.nextTry = 0;
    }
}

void TolSound_GereBruitagesWarp() {
    StepSlots(AmbientState().listener, nullptr);
}

// One random draw picks the recording. With chances 20, 30, 0, 0 a draw of 35 is past 20 but under
// 50 and starts recording 1; a draw of 70 starts none and sets a wait.
void tst_start_new_bruitage(int slot) {
    if (slot < 0 || slot >= kMaxBruitParWarp)
        return;
    BruitageSlot& s = AmbientState().slots[slot];
    const int voice = VoiceOf(slot);
    if (s.sound == nullptr || TolSound_IsVoiceActive(voice))
        return;
    // The call that finds the wait over only clears it; the draw comes at the next call.
    if (s.nextTry != 0) {
        if (TolClock_GetTickCount() > s.nextTry)
            s.nextTry = 0;
        return;
    }
    platform::GameRandom& random = platform::ProcessRandom();
    const int r = random.Next() * 100 / platform::GameRandom::kMax;
    int sum = 0;
    int chosen = -1;
    for (int i = 0; i < kTolSoundRecordings; ++i) {
        // The sum runs on past the chosen recording because the wait below needs the total.
        sum += s.chances[i];
        if (chosen < 0 && sum > r)
            chosen = i;
    }
    if (chosen >= 0 && s.ids[chosen] >= 0) {
        s.current = chosen;
        if (s.chances[0] == 100) {
            TolSound_SetLoop(s.ids[chosen], 1);
            if (chosen != 0)
                TolDebug_Warning("tst_start_new_bruitage() :100%% != wav 0!!");
        }
        // Silent until the next frame places it.
        s.sound->level1 = 0;
        s.sound->level2 = 0;
        TolSound_play(s.ids[chosen], voice);
        return;
    }
    // The rarer the sounds, the longer the wait can be: a total of 50 gives 15 ticks plus a random
    // part of about 50 at most.
    s.nextTry = TolClock_GetTickCount() + random.Next() * (100 - sum) / platform::GameRandom::kMax + 15;
}

// Call after TolSound_InitBruitagesWarp, which sets both ends of the travel. From 0 to 300 over
// 100 frames the step is 3; zero frames give no movement and no fade.
void TolSound_InitBruitagesHnm(int frames) {
    Ambient& a = AmbientState();
    for (int i = 0; i < 3; ++i)
        a.step[i] = frames > 0 ? (a.listener[i] - a.travel[i]) / static_cast<float>(frames) : 0.0f;
    a.travelFrames = static_cast<float>(frames);
    a.elapsed = 0;
}

void TolSound_GereBruitagesHnm() {
    Ambient& a = AmbientState();
    TolSoundView view;
    if (!CurrentView(&view))
        return;
    // Placed before the ear moves, so the first frame is heard from the previous view's place.
    StepSlots(a.travel, &view);
    for (int i = 0; i < 3; ++i)
        a.travel[i] += a.step[i];
    a.elapsed += 1;
}

// Compares source addresses, not ids, so two records sharing a source count as the same sound.
bool TolSound_BruitageInVue(const TolSoundSource* sound, const TolSoundView& view) {
    for (const TolViewSound& entry : view.sounds) {
        TolSceneSound record;
        if (SceneSound(entry.sonId, &record) && record.source == sound)
            return true;
    }
    return false;
}

// For the end of a travel: frees the slots the current view does not hear and leaves the others
// playing.
void TolSound_InitBruitagesApresFli() {
    Ambient& a = AmbientState();
    TolSoundView view;
    if (!CurrentView(&view)) {
        TolDebug_Warning("TolSound_InitBruitagesApresFli(): current_vue=NULL!!!");
        return;
    }
    for (int s = 0; s < kMaxBruitParWarp; ++s) {
        BruitageSlot& slot = a.slots[s];
        if (slot.sound == nullptr || TolSound_BruitageInVue(slot.sound, view))
            continue;
        for (std::int32_t& id : slot.ids) {
            if (id < 0)
                continue;
            TolSound_stop_voice(VoiceOf(s));
            if (!HeldByOtherSlot(s, id)) {
                debug_log("**Bruitage TolSound_InitBruitagesApresFli() : free: No %d", id);
                TolSound_free(id, VoiceOf(s));
            }
            id = -1;
        }
        FreeSlot(slot);
    }
}

// Empties the slots whatever the view; the listener and travel positions stay.
void TolSound_FreeBruitagesWarp() {
    Ambient& a = AmbientState();
    for (int s = 0; s < kMaxBruitParWarp; ++s) {
        BruitageSlot& slot = a.slots[s];
        for (int i = 0; i < kTolSoundRecordings; ++i) {
            if (slot.ids[i] < 0)
                continue;
            debug_log("**Bruitage free: No %d, wav %d", s, i);
            TolSound_stop_voice(VoiceOf(s));
            TolSound_free(slot.ids[i], VoiceOf(s));
        }
        FreeSlot(slot);
    }
}
