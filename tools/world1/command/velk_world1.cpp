// velk_world1 DATA OUT: builds the first game's sample world from the descriptions in DATA (world.txt
// and the files it names) into OUT/install and OUT/disc1..disc4, written beside OUT first (OUT.building)
// and put in their place once the build succeeds.
#include "engine/framework/program.h"
#include "tools/command_line/command_line.h"
#include "tools/description_lines.h"
#include "tools/world1/world1.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

int main(int argc, char** argv) {
    std::vector<std::string> words;
    try {
        words = Velkgen::Tools::CommandLine(argc, argv).Words("");
        Velkgen::Tools::AtMost(words, 2, "DATA OUT");
    } catch (const Velkgen::Tools::ArgumentError& e) {
        std::fprintf(stderr, "velk_world1: %s\n", e.what());
        return 2;
    }
    if (words.size() != 2) {
        std::fputs(
            "usage: velk_world1 DATA OUT\n"
            "  DATA is the descriptions' folder (tools/world1/data), OUT the world's (build/world1).\n",
            stderr);
        return 2;
    }
    if (!std::filesystem::is_directory(words[0])) {
        std::fprintf(stderr, "velk_world1: DATA %s is not a folder (such as tools/world1/data)\n",
                     words[0].c_str());
        return 1;
    }
    try {
        std::vector<std::string> warnings;
        Velkgen::World1::BuildWorld(words[0], words[1], &warnings);
        for (const std::string& warning : warnings)
            std::fprintf(stderr, "%s\n", warning.c_str());
    } catch (const Velkgen::World1::DescriptionFaults& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const description_text::DescriptionFileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velk_world1: %s\n", e.what());
        return 1;
    }
    std::printf("velk_world1: wrote %s\n", words[1].c_str());
    return 0;
}
