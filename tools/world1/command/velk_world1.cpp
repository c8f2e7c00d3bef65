// velk_world1 DATA OUT: builds the first game's sample world from the descriptions in DATA (world.txt
// and the files it names) into OUT/install and OUT/disc1..disc4, written beside OUT first (OUT.building)
// and put in their place once the build succeeds.
#include "engine/framework/program.h"
#include "tools/world1/world1.h"

#include <cstdio>
#include <exception>

const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: velk_world1 DATA OUT\n", stderr);
        return 2;
    }
    try {
        Velkgen::World1::BuildWorld(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velk_world1: %s\n", e.what());
        return 1;
    }
    std::printf("velk_world1: wrote %s\n", argv[2]);
    return 0;
}
