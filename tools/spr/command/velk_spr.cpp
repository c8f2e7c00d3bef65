// velk_spr: writes a sprite bank from pictures (PAM or PPM; convert other pictures with ImageMagick).
#include "engine/framework/program.h"
#include "tools/spr/spr_writer.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

// The writer serves both games.
const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

namespace {

// Returns the exit status for a wrong command line, so main can pass it straight on; failures in
// reading or writing give 1 instead.
int Usage() {
    std::fputs(
        "usage: velk_spr [--opaque | --plain] [--version1] [--palette512] [--palette1024] [--hotspots]\n"
        "                OUTPUT.spr PICTURE[@X,Y[,HX,HY]]...\n"
        "  Pictures become sprites in order; X,Y is the stored position of the picture's top-left\n"
        "  corner, HX,HY its hot spot (with --hotspots). --opaque ignores alpha (black is transparent),\n"
        "  --plain writes three bytes a pixel instead of runs.\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace Velkgen;
    // Starts from the defaults, among them run-length with alpha.
    SprTool::BankOptions options;
    int i = 1;
    // Options count only before the output name: the first word without two dashes ends the loop,
    // and whatever follows is taken as output and pictures. The two layout options set the same
    // field, so the last one given wins.
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        if (option == "--opaque")
            options.layout = SprLayout::RunLengthOpaque;
        else if (option == "--plain")
            options.layout = SprLayout::PlainAlpha;
        else if (option == "--version1")
            options.version1 = true;
        else if (option == "--palette512")
            options.palette512 = true;
        else if (option == "--palette1024")
            options.palette1024 = true;
        else if (option == "--hotspots")
            options.hotSpots = true;
        else {
            std::fprintf(stderr,
                         "velk_spr: unknown option %s (it takes --opaque, --plain, --version1, --palette512, "
                         "--palette1024, --hotspots)\n",
                         option.c_str());
            return 2;
        }
    }
    // At least the output and one picture must be left.
    if (argc - i < 2)
        return Usage();
    const std::string output = argv[i++];
    try {
        // Every picture is read before the bank is written, so one that cannot be read leaves an
        // existing output file as it was.
        std::vector<SprTool::BankSprite> sprites;
        for (; i < argc; ++i) {
            std::string argument = argv[i];
            // A fresh sprite for each argument: without a position, x, y and the hot spot stay 0.
            SprTool::BankSprite sprite;
            const std::size_t at = argument.rfind('@');
            if (at != std::string::npos) {
                const std::string place = argument.substr(at + 1);
                argument.resize(at);
                const int fields = std::sscanf(place.c_str(), "%d,%d,%d,%d", &sprite.x, &sprite.y,
                                               &sprite.hotX, &sprite.hotY);
                // "10,20" fills two fields and "10,20,4,5" four. One or three would leave half a
                // pair, so they are refused.
                if (fields != 2 && fields != 4) {
                    std::fprintf(stderr, "velk_spr: \"%s\" is not PICTURE@X,Y or PICTURE@X,Y,HX,HY\n",
                                 argv[i]);
                    return 2;
                }
            }
            // Throws when the picture cannot be used; the handler below prints the message and
            // ends with 1.
            sprite.picture = SprTool::ReadPicture(argument);
            sprites.push_back(std::move(sprite));
        }
        SprTool::WriteBank(output, sprites, options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velk_spr: %s\n", error.what());
        return 1;
    }
    return 0;
}
