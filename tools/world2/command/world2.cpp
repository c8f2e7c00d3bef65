// world2: builds the second game's sample world, or installs it into a program folder.
#include "tools/world2/world2.h"
#include "engine/framework/program.h"
#include "tools/command_line/command_line.h"
#include "tools/description_lines.h"

#include <cstdio>
#include <exception>
#include <string>

// Declared in the framework's namespace and defined here with the game's own value.
const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Nelom;

// Exit status: 0 once a command has run, 1 when its work failed, 2 when the arguments are wrong.
int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        // Inside the try, so that an ArgumentError from here is reported and ends with status 2.
        Velkgen::Tools::CommandLine(argc, argv).Words("");
        // argc counts the program's name and the command too: build with DESCRIPTIONS and OUT
        // makes 4.
        if (command == "build" && argc == 4) {
            // No warn function is given, so warnings go to standard error and the status stays 0.
            Velkgen::World2::BuildWorld(argv[2], argv[3]);
            std::printf("world2: wrote %s/install and %s/disc\n", argv[3], argv[3]);
            return 0;
        }
        if (command == "install" && argc == 5) {
            Velkgen::World2::InstallWorld(argv[2], argv[3], argv[4]);
            return 0;
        }
        // Reached only when neither command ran: "world2 build x" has argc 3, so it is told what
        // build takes, then the usage; an empty command gets the usage alone.
        if (command != "build" && command != "install" && !command.empty())
            std::fprintf(stderr, "world2: %s is not a command: build or install\n", command.c_str());
        else if (!command.empty())
            std::fprintf(stderr, "world2: %s takes %s\n", command.c_str(),
                         command == "build" ? "DESCRIPTIONS OUT" : "WORLD FOLDER PROGRAM");
    } catch (const Velkgen::World2::DescriptionError& e) {
        // "FILE:LINE: error: ...", as compilers print it.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const description_text::DescriptionFileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const Velkgen::Tools::ArgumentError& e) {
        std::fprintf(stderr, "world2: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        // This handler stays last: DescriptionError is a std::runtime_error, and caught here it
        // would get a prefix before its FILE:LINE.
        std::fprintf(stderr, "world2: %s\n", e.what());
        return 1;
    }
    std::fputs(
        "usage: world2 build DESCRIPTIONS OUT\n"
        "       world2 install WORLD FOLDER PROGRAM\n"
        "  build writes OUT/install and OUT/disc from the descriptions (tools/world2/world, described in\n"
        "  docs/world2.md); install makes FOLDER the program's folder (PROGRAM, the game nelom, linked\n"
        "  in) and writes the registry key when it is absent; start the game with\n"
        "  VELKGEN_DISC_DRIVES=WORLD/disc.\n",
        stderr);
    return 2;
}
