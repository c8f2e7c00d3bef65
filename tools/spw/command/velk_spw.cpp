// velk_spw: writes an animation bank from pictures (PAM or PPM; convert other pictures with ImageMagick).
#include "engine/framework/program.h"
#include "tools/spw/spw_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

// The writer serves both games; their animation banks share one layout.
const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

namespace {

int Usage() {
    std::fputs(
        "usage: velk_spw [--variant N] [--both-palettes] [--trailer] [--packed]\n"
        "                [--name PREFIX STATE NUMBER VIEW PREVIOUS] OUTPUT FRAME...\n"
        "  FRAME is FACE=PICTURE[@X,Y], joined by '+' for several faces of one frame: FACE 0..5 (front,\n"
        "  back, up, down, left, right), X,Y where the picture's top-left corner lies on the face.\n"
        "  N is one of 3, 4, 14, 15, 27, 28, 38, 39, 40 (default 40: runs with alpha, colour words).\n"
        "  With --name, OUTPUT is a folder and the file takes the scene's name of the animation.\n",
        stderr);
    return 2;
}

// "0=a.pam@10,20+2=b.pam"
bool ParseFrame(const std::string& text, Velkgen::SpwTool::SpwFrame& frame) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('+', start), text.size());
        std::string part = text.substr(start, end - start);
        const std::size_t equals = part.find('=');
        if (equals != 1 || part[0] < '0' || part[0] > '5')
            return false;
        auto& face = frame.faces[static_cast<std::size_t>(part[0] - '0')];
        std::string path = part.substr(2);
        const std::size_t at = path.rfind('@');
        if (at != std::string::npos) {
            if (std::sscanf(path.c_str() + at + 1, "%d,%d", &face.left, &face.top) != 2)
                return false;
            path.resize(at);
        }
        face.picture = Velkgen::SprTool::ReadPicture(path);
        face.present = true;
        start = end + 1;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    using namespace Velkgen;
    SpwTool::SpwOptions options;
    std::string name;
    bool packed = false;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        if (option == "--variant" && i + 1 < argc)
            options.variant = std::atoi(argv[++i]);
        else if (option == "--both-palettes")
            options.bothPalettes = true;
        else if (option == "--trailer")
            options.trailer = true;
        else if (option == "--packed")
            packed = true;
        else if (option == "--name" && i + 5 < argc) {
            name = SpwTool::SpwFileName(argv[i + 1], argv[i + 2][0], std::atoi(argv[i + 3]),
                                        std::atoi(argv[i + 4]), std::atoi(argv[i + 5]));
            i += 5;
        } else
            return Usage();
    }
    if (argc - i < 2 || SpwTool::SpwFlags(options.variant) == 0)
        return Usage();
    std::string output = argv[i++];
    if (!name.empty())
        output += "/" + name;
    try {
        std::vector<SpwTool::SpwFrame> frames;
        for (; i < argc; ++i) {
            SpwTool::SpwFrame frame;
            if (!ParseFrame(argv[i], frame))
                return Usage();
            frames.push_back(std::move(frame));
        }
        if (packed) {
            const std::vector<std::uint8_t> file = SpwTool::PackSpw(SpwTool::BuildSpw(frames, options));
            std::FILE* out = std::fopen(output.c_str(), "wb");
            if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size()) {
                if (out != nullptr)
                    std::fclose(out);
                throw std::runtime_error("cannot write " + output);
            }
            std::fclose(out);
        } else {
            SpwTool::WriteSpw(output, frames, options);
        }
        std::printf("%s\n", output.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velk_spw: %s\n", error.what());
        return 1;
    }
    return 0;
}
