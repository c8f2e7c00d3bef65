// velk_script1 FOLDER CHAPTER STEP...: runs steps of the first game's chapter script on a scenario
// folder and prints what each did (see tools/script1/script_runner.h for the steps).
#include "engine/framework/program.h"
#include "tools/command_line/command_line.h"
#include "tools/script1/script_runner.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' && argv[i][1] == '-') {
            std::cerr << "velk_script1: unknown option " << argv[i] << " (it takes none)\n";
            return 2;
        }
    if (argc < 4) {
        std::cerr << "usage: velk_script1 FOLDER CHAPTER STEP...\n"
                     "steps: init, scene NAME, view N, out, timers, frame, second, command TEXT, resume,\n"
                     "       set NAME VALUE, flag N VALUE\n";
        return 2;
    }
    long chapter = 0;
    try {
        chapter = Velkgen::Tools::ArgumentNumber("CHAPTER", argv[2], 0, 999);
        for (int i = 3; i < argc; ++i)
            Velkgen::Tools::Choice("step", std::string(argv[i]).substr(0, std::string(argv[i]).find(' ')),
                                   {"init", "scene", "view", "out", "timers", "frame", "second", "command",
                                    "resume", "set", "flag"});
    } catch (const Velkgen::Tools::ArgumentError& e) {
        std::cerr << "velk_script1: " << e.what() << '\n';
        return 2;
    }
    std::error_code error;
    std::filesystem::current_path(argv[1], error);
    if (error) {
        std::cerr << "velk_script1: cannot enter " << argv[1] << '\n';
        return 1;
    }
    const std::vector<std::string> steps(argv + 3, argv + argc);
    std::cout << script_tool::RunSteps(static_cast<int>(chapter), steps);
    return 0;
}
