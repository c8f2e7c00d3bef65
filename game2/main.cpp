// Nelom: the program's entry and its three framework hooks.
#include "engine/framework/application.h"
#include "engine/framework/debug_stream.h"
#include "engine/framework/program.h"
#include "plugins/blitter/blitter.h"
#include "plugins/codec/codec.h"

#include <exception>

const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Nelom;

namespace {

void OnStart(Velkgen::CApplication*) {
    // The video codec and the sprite blitter are built in; they answer to their plug-in names.
    Velkgen::Codec_RegisterBuiltIn();
    Velkgen::Blitter_RegisterBuiltIn();
    Velkgen::DebugOut() << "Nelom : start" << std::endl;
}

void OnEnd(Velkgen::CApplication*) { Velkgen::DebugOut() << "Nelom : end" << std::endl; }

void OnException(std::exception& e) { Velkgen::DebugOut() << "Error : " << e.what() << std::endl; }

struct HookInstaller {
    HookInstaller() {
        Velkgen::CApplication::SetStartHook(Velkgen::ApplicationHolder(
            Velkgen::FunctionCallback<Velkgen::CApplication*>(OnStart)));
        Velkgen::CApplication::SetEndHook(Velkgen::ApplicationHolder(
            Velkgen::FunctionCallback<Velkgen::CApplication*>(OnEnd)));
        Velkgen::CApplication::SetExceptionHook(Velkgen::ExceptionHolder(
            Velkgen::FunctionCallback<std::exception&>(OnException)));
    }
} hookInstaller;

} // namespace

int main(int argc, char** argv) { return Velkgen::StartProcess(argc, argv); }
