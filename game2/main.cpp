// Nelom: the program's entry and its three framework hooks.
#include "engine/framework/application.h"
#include "engine/framework/program.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/puzzles/program_hooks.h"
#include "game2/sound/sound_hooks.h"
#include "game2/sound/sound_player.h"
#include "platform/disc_drives.h"
#include "plugins/blitter/blitter.h"
#include "plugins/codec/codec.h"

#include <exception>

const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Nelom;

namespace {

void OnStart(Velkgen::CApplication*) {
    // The video codec and the sprite blitter are built in; they answer to their plug-in names.
    Velkgen::Codec_RegisterBuiltIn();
    Velkgen::Blitter_RegisterBuiltIn();
    Program_FillHooks(GetGameHooks());
    GameStartHook();
}

void OnEnd(Velkgen::CApplication*) {
    GameEndHook();
}

void OnException(std::exception& e) {
    GameExceptionHook(e.what());
}

struct HookInstaller {
    HookInstaller() {
        Velkgen::CApplication::SetStartHook(
            Velkgen::ApplicationHolder(Velkgen::FunctionCallback<Velkgen::CApplication*>(OnStart)));
        Velkgen::CApplication::SetEndHook(
            Velkgen::ApplicationHolder(Velkgen::FunctionCallback<Velkgen::CApplication*>(OnEnd)));
        Velkgen::CApplication::SetExceptionHook(
            Velkgen::ExceptionHolder(Velkgen::FunctionCallback<std::exception&>(OnException)));
    }
} hookInstaller;

} // namespace

int main(int argc, char** argv) {
    // The drive setting of the second game lies in its own folder.
    platform::SetGameConfigName("nelom");
    if (Velkgen::ShowHelpIfAsked(argc, argv, GameCommandLineHelp()))
        return 0;
    // The one player lives as long as the program, and ends while the platform's sound still exists.
    SoundPlayer player;
    InstallSoundPlayer(&player);
    const int code = Velkgen::StartProcess(argc, argv);
    InstallSoundPlayer(nullptr);
    return code;
}
