// nelom_script [--var FILE] [--def FILE] [--line N] SCRIPT [COMMAND...]: runs the block of the script
// that begins at or after line N (1 by default) and prints what happened; COMMAND words are taken as
// commands besides the game's own. Exit 1 when the script does not load or its block meets an error.
#include "engine/framework/program.h"
#include "tools/command_line/command_line.h"
#include "tools/nelom_script/nelom_script.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// The second game's scripts.
const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Nelom;

int main(int argc, char** argv) {
    ScriptRunOptions options;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
        const std::string option = argv[i];
        if (i + 1 == argc && (option == "--var" || option == "--def" || option == "--line")) {
            std::fprintf(stderr, "nelom_script: %s needs a value\n", argv[i]);
            return 2;
        }
        if (option == "--var") {
            options.varFile = argv[i + 1];
        } else if (option == "--def") {
            options.defFile = argv[i + 1];
        } else if (option == "--line") {
            try {
                options.line =
                    static_cast<int>(Velkgen::Tools::ArgumentNumber("--line", argv[i + 1], 1, 1000000));
            } catch (const Velkgen::Tools::ArgumentError& e) {
                std::fprintf(stderr, "nelom_script: %s\n", e.what());
                return 2;
            }
        } else {
            std::fprintf(stderr,
                         "nelom_script: unknown option %s (it takes --var FILE, --def FILE, --line N)\n",
                         argv[i]);
            return 2;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr,
                     "usage: nelom_script [--var FILE] [--def FILE] [--line N] SCRIPT [COMMAND...]\n");
        return 2;
    }
    options.script = argv[i++];
    for (; i < argc; ++i)
        options.commands.push_back(argv[i]);
    std::string transcript, errors;
    const bool ok = RunScript(options, transcript, errors);
    std::fputs(transcript.c_str(), ok ? stdout : stderr);
    std::fflush(stdout);
    std::fputs(errors.c_str(), stderr);
    return ok && errors.empty() ? 0 : 1;
}
