// nelom_script [--var FILE] [--def FILE] [--line N] SCRIPT [COMMAND...]: runs the block of the script
// that begins at or after line N (1 by default) and prints what happened.
#include "engine/framework/program.h"
#include "tools/nelom_script/nelom_script.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// The second game's scripts.
const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Nelom;

int main(int argc, char** argv) {
    ScriptRunOptions options;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
        const std::string option = argv[i];
        if (option == "--var") {
            options.varFile = argv[i + 1];
        } else if (option == "--def") {
            options.defFile = argv[i + 1];
        } else if (option == "--line") {
            options.line = std::atoi(argv[i + 1]);
        } else {
            std::fprintf(stderr, "nelom_script: unknown option %s\n", argv[i]);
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
    std::string transcript;
    const bool ok = RunScript(options, transcript);
    std::fputs(transcript.c_str(), ok ? stdout : stderr);
    return ok ? 0 : 1;
}
