// velk_world1 DATA OUT: builds the first game's sample world from the descriptions in DATA (world.txt
// and the files it names) into OUT/install and OUT/disc1..disc4, written beside OUT first (OUT.building)
// and put in their place once the build succeeds.
// velk_world1 --point FACE X Y: the zone line of the pixel (X, Y) of a 512 x 512 face (ft bk up dn lf rt),
// so that a zone drawn on a face picture can be written as the scene description takes it.
#include "engine/framework/program.h"
#include "tools/command_line/command_line.h"
#include "tools/description_lines.h"
#include "tools/world1/world1.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

namespace {

// The zone line of a face's pixel; 2 when the words are no face and pixel.
int Point(const std::vector<std::string>& words) {
    using namespace Velkgen::World1;
    const auto code = std::find(kFaceCodes.begin(), kFaceCodes.end(), words[0]);
    if (code == kFaceCodes.end()) {
        std::fprintf(stderr, "velk_world1: --point: face %s is not one of ft bk up dn lf rt\n",
                     words[0].c_str());
        return 2;
    }
    long pixel[2] = {};
    for (int k = 0; k < 2; ++k)
        try {
            pixel[k] = Velkgen::Tools::ArgumentNumber(k == 0 ? "X" : "Y",
                                                      words[static_cast<std::size_t>(k) + 1], 0, kFaceSize);
        } catch (const Velkgen::Tools::ArgumentError& e) {
            std::fprintf(stderr, "velk_world1: --point: %s\n", e.what());
            return 2;
        }
    const Direction d =
        FaceDirection(static_cast<int>(code - kFaceCodes.begin()), static_cast<double>(pixel[0]) / kFaceSize,
                      static_cast<double>(pixel[1]) / kFaceSize);
    // Three decimals place a point within a pixel of the face.
    const auto shown = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", v);
        std::string s = text;
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
        return s == "-0" ? std::string("0") : s;
    };
    std::printf("point %s %s %s\n", shown(d.x).c_str(), shown(d.y).c_str(), shown(d.z).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words;
    try {
        Velkgen::Tools::CommandLine line(argc, argv);
        if (const auto point = line.Option("--point", 3)) {
            Velkgen::Tools::AtMost(line.Words(""), 0, "");
            return Point(*point);
        }
        words = line.Words("--point");
        Velkgen::Tools::AtMost(words, 2, "DATA OUT");
    } catch (const Velkgen::Tools::ArgumentError& e) {
        std::fprintf(stderr, "velk_world1: %s\n", e.what());
        return 2;
    }
    if (words.size() != 2) {
        std::fputs(
            "usage: velk_world1 DATA OUT\n"
            "       velk_world1 --point FACE X Y\n"
            "  DATA is the descriptions' folder (tools/world1/data), OUT the world's (build/world1).\n"
            "  --point prints the zone line of the pixel (X, Y) of a 512 x 512 face (ft bk up dn lf rt).\n",
            stderr);
        return 2;
    }
    if (!std::filesystem::is_directory(words[0])) {
        std::fprintf(stderr, "velk_world1: DATA %s is not a folder (such as tools/world1/data)\n",
                     words[0].c_str());
        return 1;
    }
    // The test suite's builds share the views the builder's own code writes, the same in every world: the
    // first writes them into that folder, the others copy them (the suite empties it as each run begins).
    if (const char* kept = std::getenv("VELKGEN_WORLD1_CODE_VIEWS_DIR"); kept != nullptr && *kept != '\0')
        Velkgen::World1::KeepCodeViewsIn(kept);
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
