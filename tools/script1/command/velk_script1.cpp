// velk_script1 FOLDER CHAPTER STEP...: runs steps of the first game's chapter script on a scenario
// folder and prints what each did (see tools/script1/script_runner.h for the steps).
#include "engine/framework/program.h"
#include "tools/script1/script_runner.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: velk_script1 FOLDER CHAPTER STEP...\n"
                     "steps: init, scene NAME, view N, out, timers, frame, second, command TEXT, resume,\n"
                     "       set NAME VALUE, flag N VALUE\n";
        return 2;
    }
    std::error_code error;
    std::filesystem::current_path(argv[1], error);
    if (error) {
        std::cerr << "velk_script1: cannot enter " << argv[1] << '\n';
        return 1;
    }
    const std::vector<std::string> steps(argv + 3, argv + argc);
    std::cout << script_tool::RunSteps(std::atoi(argv[2]), steps);
    return 0;
}
