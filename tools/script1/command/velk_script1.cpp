// velk_script1 FOLDER CHAPTER STEP...: runs steps of the first game's chapter script on a scenario
// folder and prints what each did (see tools/script1/script_runner.h for the steps).
#include "engine/framework/program.h"
#include "game1/scene/interp.h"
#include "platform/paths.h"
#include "tools/command_line/command_line.h"
#include "tools/input_bounds.h"
#include "tools/script1/script_runner.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The engine header declares this constant and the program's own source defines it, once per
// executable.
const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

int main(int argc, char** argv) {
    // Every word after the program name is looked at, so a step text that starts with two dashes
    // is refused too. The second character is read only after a first '-', which keeps an empty
    // argument within its terminator.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1] == '-') {
            std::cerr << "velk_script1: unknown option " << argv[i] << " (it takes none)\n";
            return 2;
        }
    // Four words are the least: the program name, the folder, the chapter and one step.
    if (argc < 4) {
        std::cerr << "usage: velk_script1 FOLDER CHAPTER STEP...\n"
                     "steps: init, scene NAME, view N, out, timers, frame, second, command TEXT, resume,\n"
                     "       set NAME VALUE, flag N VALUE\n";
        return 2;
    }
    long chapter = 0;
    try {
        // The upper limit of 999 keeps the chapter within the three digits of the file name built
        // below.
        chapter = Velkgen::Tools::ArgumentNumber("CHAPTER", argv[2], 0, 999);
        // Only the first word of a step is checked, and before anything runs: "view 12" is tested
        // as "view". A step without a space gives npos, so substr takes it whole.
        for (int i = 3; i < argc; ++i)
            Velkgen::Tools::Choice("step", std::string(argv[i]).substr(0, std::string(argv[i]).find(' ')),
                                   {"init", "scene", "view", "out", "timers", "frame", "second", "command",
                                    "resume", "set", "flag"});
    } catch (const Velkgen::Tools::ArgumentError& e) {
        std::cerr << "velk_script1: " << e.what() << '\n';
        return 2;
    }
    std::error_code error;
    // The scenario's file names are relative, so the folder must be entered before any of them is
    // resolved.
    std::filesystem::current_path(argv[1], error);
    if (error) {
        std::cerr << "velk_script1: cannot enter " << argv[1] << '\n';
        return 1;
    }
    // The names and the chapter, refused here in the tool's words where the game would stop.
    char chapterName[32];
    // Chapter 7 gives "scenar\chapi007.con", 19 characters and a terminator, well inside the 32
    // bytes.
    std::snprintf(chapterName, sizeof chapterName, "scenar\\chapi%03ld.con", chapter);
    // Ties the tool's size limit to the interpreter's own: changing one without the other stops
    // the build.
    static_assert(Velkgen::Tools::input_bounds::kChapter.bytes == kInterpChapterSize);
    const std::pair<std::string, Velkgen::Tools::InputBound> files[] = {
        {"scenar\\defnames.con", Velkgen::Tools::input_bounds::kNameDefinitions},
        {chapterName, Velkgen::Tools::input_bounds::kChapter}};
    for (const auto& [name, bound] : files) {
        try {
            // A name that resolves to nothing is passed over here, and the run goes on.
            if (const auto file = platform::ResolveDataPath(name))
                Velkgen::Tools::CheckBoundedFile(*file, bound);
        } catch (const Velkgen::Tools::InputTooLarge& e) {
            std::cerr << "velk_script1: " << e.what() << '\n';
            return 1;
        } catch (const std::runtime_error&) {
            // The game's reader names what stands there.
        }
    }
    // Each argument is one whole step, so a step with spaces must reach the program as a single
    // quoted word.
    const std::vector<std::string> steps(argv + 3, argv + argc);
    std::cout << script_tool::RunSteps(static_cast<int>(chapter), steps);
    return 0;
}
