// The game object's sound hooks, on the program's sound player.
#include "game2/sound/sound_hooks.h"

#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/core/settings.h"
#include "game2/sound/sound_player.h"

#include <cstring>

namespace {

// Read by the hooks at each call, so installing another player redirects them. Nothing here
// deletes it.
SoundPlayer* player = nullptr;

} // namespace

SoundPlayer* TheSoundPlayer() {
    return player;
}

// Points the game's sound hooks and three of its command hooks at the player. Null puts the
// defaults back, which must happen because the lambdas use the pointer unchecked.
void InstallSoundPlayer(SoundPlayer* installed) {
    player = installed;
    SoundHooks& hooks = GetGameHooks().sound;
    CommandHooks& commands = GetGameHooks().commands;
    if (installed == nullptr) {
        hooks = SoundHooks{};
        // Only the three music and sound commands are reset, taken from a fresh set; the other
        // command hooks keep their values.
        const CommandHooks none;
        commands.playMusic = none.playMusic;
        commands.stopMusic = none.stopMusic;
        commands.playSound = none.playSound;
        return;
    }
    // The main script's "music" and "sound": a music remembered, an effect without position.
    commands.playMusic = [](const char* name, bool loop, bool fade, const char* namedBy) {
        player->PlayMusic(name, loop, fade, true, -1, namedBy);
    };
    commands.stopMusic = [](bool fade) { player->ClearMusic(fade); };
    commands.playSound = [](const char* name, const char* namedBy) {
        player->PlaySound(name, 0.0f, 0, 0.0f, 0.0f, namedBy);
    };
    hooks.init = [](std::int32_t rate, std::int32_t bits, std::int32_t channels) {
        // Without a display the address of the game object is passed, so the window argument is
        // not null either way.
        const void* window = TheGame.display ? static_cast<const void*>(TheGame.display.get())
                                             : static_cast<const void*>(&TheGame);
        return player->Init(window, rate, bits, channels);
    };
    hooks.loadAmbientTable = [](const char* path) { return player->GetAmbientTable().Load(path); };
    hooks.openMusicList = [](const char* path) { return player->GetMusicList().Open(path); };
    // Asks the platform, not the player, as the volume hook below also does.
    hooks.hasWaveOut = [] { return platform::WaveOutDeviceCount() > 0; };
    hooks.setWaveOutVolume = [](std::int32_t percent) {
        platform::SetWaveOutVolume(WaveOutVolumeWord(static_cast<std::uint32_t>(percent)));
    };
    hooks.enableMusic = [](bool on) { player->EnableMusic(on); };
    hooks.stopAll = [] { player->StopAll(); };
    hooks.enableAmbient = [](bool on) { player->EnableAmbient(on); };
    hooks.playAmbient = [](const char* key) { player->PlayAmbient(key, true, -1); };
    // The views remember what they pick; the menus' "main" music is not remembered.
    hooks.playRandomMusic = [](const char* section, bool force) {
        // The section is compared as text, so it must not be null.
        player->GetMusicList().PlayRandom(section, std::strcmp(section, "main") != 0, force);
    };
    hooks.playMusicFromList = [](const char* section) {
        player->PlayMusicFromList(section, 0, false, true, false, -1);
    };
    hooks.stopAmbient = [] { player->StopCurrentAmbient(true); };
    // Fades out the current music channel, which -1 selects.
    hooks.stopMusic = [] { player->StopMusic(true, -1); };
    hooks.resumeMusic = [] { player->ResumeMusic(true); };
    hooks.resumeAmbient = [] { player->ResumeAmbient(); };
    // Ends the effects and the spoken line only; music and ambience have their own stop hooks
    // above.
    hooks.stopEffectsAndVoice = [] {
        player->StopSoundSlot(-1);
        player->StopDialog();
    };
    hooks.clearRememberedMusic = [] { player->ClearMusic(true); };
}
