// The second game run in-process through the framework's main on the headless back end, as the end-to-end
// tests run it, and what such a run leaves behind undone.
#pragma once

#include "engine/framework/application.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_input.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "platform/process.h"
#include "tests/platform/temp_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace nelom_e2e {

// The framework's main on the words (the program's path first), started from the root folder as a
// desktop starts the program; the code the program ends with, -1 when the main returned without one.
// Its frames wait for a sixtieth of a second of the virtual clock, as on a screen: without it a headless
// frame passes only the moment the game waits between frames, and each second of play draws hundreds of
// pictures nobody looks at.
inline int RunInProcess(std::vector<std::string> words) {
    testing_files::ScopedEnvironment retrace("VELKGEN_VSYNC", "on");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::filesystem::current_path("/");
    int code = -1;
    platform::ExitInterception interception;
    try {
        Velkgen::CApplication().Run(static_cast<int>(words.size()), argv.data());
    } catch (const platform::ProcessExit& exit) {
        code = exit.code;
    }
    return code;
}

// The framework's start and end hooks, the input state, the display driver and the headless window and
// input, as they were before a run.
inline void EndInProcessRun() {
    Velkgen::CApplication::SetStartHook(Velkgen::ApplicationHolder());
    Velkgen::CApplication::SetEndHook(Velkgen::ApplicationHolder());
    Velkgen::ResetInputState();
    Velkgen::CDirectDraw::DriverEnd();
    platform::HeadlessDisplay::Reset();
    platform::HeadlessInput::Reset();
}

} // namespace nelom_e2e
