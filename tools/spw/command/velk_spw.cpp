// velk_spw: writes an animation bank from pictures (PAM or PPM; convert other pictures with ImageMagick).
#include "engine/framework/program.h"
#include "tools/command_line/command_line.h"
#include "tools/spw/spw_writer.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

// The writer serves both games; their animation banks share one layout.
const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

namespace {

// Gives back the status that main returns for a wrong command line.
int Usage() {
    std::fputs(
        "usage: velk_spw [--variant N] [--both-palettes] [--trailer] [--packed]\n"
        "                [--name PREFIX STATE NUMBER VIEW PREVIOUS] OUTPUT FRAME...\n"
        "  The options may stand anywhere among the other words.\n"
        "  FRAME is FACE=PICTURE[@X,Y], joined by '+' for several faces of one frame: FACE 0..5 (front,\n"
        "  back, up, down, left, right), X,Y where the picture's top-left corner lies on the face.\n"
        "  N is one of 3, 4, 14, 15, 27, 28, 38, 39, 40 (default 40: runs with alpha, colour words).\n"
        "  With --name, OUTPUT is a folder and the file takes the scene's name of the animation.\n"
        "  With --packed, give OUTPUT a last letter other than 'w' (such as .spz): the game reads a bank\n"
        "  whose name ends in 'w' unpacked.\n",
        stderr);
    return 2;
}

// "0=a.pam@10,20+2=b.pam"
bool ParseFrame(const std::string& text, Velkgen::SpwTool::SpwFrame& frame) {
    // Cuts the text at each '+' and fills one face per part. In the example the first '+' is at
    // 13, so the parts are 0 to 12 and 14 to 20; start then becomes 22, past the length of 21, and
    // the loop ends. False means the wording is wrong, while a picture that cannot be read throws.
    std::size_t start = 0;
    // The equals case matters: after a trailing '+' start is the length, the empty part has no '='
    // and the frame is refused. An empty text is refused the same way.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('+', start), text.size());
        std::string part = text.substr(start, end - start);
        const std::size_t equals = part.find('=');
        // The '=' must be the second character, which makes the face a single digit. That test
        // comes first, so part[0] is read only when it exists.
        if (equals != 1 || part[0] < '0' || part[0] > '5')
            return false;
        // A face named twice in one frame keeps the later picture.
        auto& face = frame.faces[static_cast<std::size_t>(part[0] - '0')];
        std::string path = part.substr(2);
        const std::size_t at = path.rfind('@');
        if (at != std::string::npos) {
            // Both numbers are required once there is an '@'; without one the face keeps its
            // default position.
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
    std::vector<std::string> words;
    // What goes wrong with the options is reported here with status 2, before any picture is read.
    try {
        Tools::CommandLine line(argc, argv);
        options.variant = static_cast<int>(line.Number("--variant", 0, 255, options.variant));
        // The range above is wide, so a number such as 5 gets this far; flags of 0 mark a variant
        // that cannot be written.
        if (SpwTool::SpwFlags(options.variant) == 0)
            throw Tools::ArgumentError("--variant " + std::to_string(options.variant) +
                                       " is not one of 3, 4, 14, 15, 27, 28, 38, 39, 40");
        options.bothPalettes = line.Flag("--both-palettes");
        options.trailer = line.Flag("--trailer");
        packed = line.Flag("--packed");
        // The five values arrive in the order PREFIX, STATE, NUMBER, VIEW, PREVIOUS.
        if (const auto naming = line.Option("--name", 5)) {
            const std::vector<std::string>& n = *naming;
            // Makes sure that n[1][0] below is the whole state and not the start of a longer word.
            if (n[1].size() != 1)
                throw Tools::ArgumentError("--name STATE \"" + n[1] + "\" is not one character");
            name = SpwTool::SpwFileName(
                n[0], n[1][0], static_cast<int>(Tools::ArgumentNumber("--name NUMBER", n[2], 0, 9)),
                static_cast<int>(Tools::ArgumentNumber("--name VIEW", n[3], 0, 999)),
                static_cast<int>(Tools::ArgumentNumber("--name PREVIOUS", n[4], 0, 999)));
        }
        // Asked for after the options, so what comes back is the output followed by the frames.
        words = line.Words(
            "--variant N, --both-palettes, --trailer, --packed, --name PREFIX STATE NUMBER VIEW PREVIOUS");
    } catch (const Tools::ArgumentError& error) {
        std::fprintf(stderr, "velk_spw: %s\n", error.what());
        return 2;
    }
    // The output and at least one frame are needed.
    if (words.size() < 2)
        return Usage();
    std::string output = words[0];
    // Joined before the test of the last letter, which therefore looks at the final file name and
    // not at the folder. The test only warns; the bank is still written.
    if (!name.empty())
        output += "/" + name;
    // The game reads a bank whose name's last letter is 'w' as unpacked.
    if (packed && (output.back() == 'w' || output.back() == 'W'))
        std::fprintf(
            stderr,
            "velk_spw: warning: %s is packed but ends in '%c': the game reads it as an unpacked bank; "
            "give a packed bank another last letter, such as .spz\n",
            output.c_str(), output.back());
    try {
        // Frames keep the order of the command line, and all their pictures are read before the
        // output is opened.
        std::vector<SpwTool::SpwFrame> frames;
        for (std::size_t i = 1; i < words.size(); ++i) {
            SpwTool::SpwFrame frame;
            if (!ParseFrame(words[i], frame)) {
                std::fprintf(stderr,
                             "velk_spw: frame \"%s\" is not FACE=PICTURE[@X,Y] joined by '+' (FACE 0..5)\n",
                             words[i].c_str());
                // A badly worded frame ends with 2 like other command line mistakes; an unreadable
                // picture goes to the handler below and ends with 1.
                return 2;
            }
            frames.push_back(std::move(frame));
        }
        if (packed) {
            // Building and packing come before fopen, because "wb" empties an existing file and a
            // failure here would otherwise cost its contents.
            const std::vector<std::uint8_t> file = SpwTool::PackSpw(SpwTool::BuildSpw(frames, options));
            std::FILE* out = std::fopen(output.c_str(), "wb");
            // fwrite runs only on an open file, and a short count is treated like a failed open.
            if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size()) {
                // The handle may be null here, and it must be closed before the throw leaves this
                // block.
                if (out != nullptr)
                    std::fclose(out);
                throw std::runtime_error("cannot write " + output);
            }
            std::fclose(out);
        } else {
            SpwTool::WriteSpw(output, frames, options);
        }
        // The final path is the only thing this function prints to standard output, so a calling
        // script can pick up the name that --name composed.
        std::printf("%s\n", output.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velk_spw: %s\n", error.what());
        return 1;
    }
    return 0;
}
