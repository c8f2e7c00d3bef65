// Tolvaren2: the program's entry. The game's three framework hooks are installed before main runs.
#include "engine/framework/application.h"
#include "engine/framework/program.h"
#include "game1/scene/tol_config.h"
#include "game1/scene/tol_main.h"
#include "platform/process.h"
#include "plugins/blitter/blitter.h"
#include "plugins/codec/codec.h"

const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

namespace {

struct HookInstaller {
    HookInstaller() { TolMain_InstallHooks(); }
} hookInstaller;

} // namespace

int main(int argc, char** argv) {
    // The first game reads no command-line words of its own.
    if (Velkgen::ShowHelpIfAsked(argc, argv, "Command-line words: none.\n"))
        return 0;
    // The video codec and the sprite blitter are built in; they answer to their plug-in names.
    Velkgen::Codec_RegisterBuiltIn();
    Velkgen::Blitter_RegisterBuiltIn();
    TolMain_InstallProgramSeams();
    // A session that ends takes the display with it: the settings are written as at a quit.
    platform::SetLostDisplayWriter(&TolConfig_Save);
    return Velkgen::StartProcess(argc, argv);
}
