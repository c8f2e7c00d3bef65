// hnm: writes HNM files for the sample worlds.
//
//   hnm panorama [--quality Q] OUT bk.ppm dn.ppm ft.ppm lf.ppm rt.ppm up.ppm
//       a panorama file of six 512 x 512 faces
//   hnm video [--quality Q] OUT picture.ppm...
//       a video: a key frame, then inter frames
//   hnm body [--quality Q] OUT picture.ppm alpha.pgm [picture.ppm alpha.pgm]...
//       a dialogue's body video: premultiplied frames, each with the alpha chunk of its mask
//   hnm movie [--quality Q] [--fps N] OUT sound.wav picture.ppm...
//       a second-game movie: the frames at N a second (15 by default) with the WAV's sound in APC chunks
#include "engine/framework/program.h"
#include "tools/apc/apc_writer.h"
#include "tools/command_line/command_line.h"
#include "tools/hnm/hnm6_encoder.h"
#include "tools/hnm/hnm_alpha.h"
#include "tools/hnm/hnm_writer.h"
#include "tools/hnm/movie_writer.h"
#include "tools/hnm/picture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The movie mode writes the second game's movies.
const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Nelom;

namespace {

using namespace Velkgen::HnmTool;

int Usage() {
    std::fprintf(
        stderr,
        "usage: hnm panorama [--quality Q] OUT bk.ppm dn.ppm ft.ppm lf.ppm rt.ppm up.ppm (faces of 512 x "
        "512)\n"
        "       hnm video [--quality Q] OUT picture.ppm...\n"
        "       hnm body [--quality Q] OUT picture.ppm alpha.pgm [picture.ppm alpha.pgm]...\n"
        "       hnm movie [--quality Q] [--fps N] OUT sound.wav picture.ppm...\n"
        "  Q is 1 to 100 (75 by default), N 1 to 60 (15 by default); the options may stand anywhere.\n"
        "  A movie's WAV holds 16-bit sound of 22050, 44100 or 66150 Hz, mono or stereo.\n");
    return 2;
}

int Run(Velkgen::Tools::CommandLine line) {
    const int quality = static_cast<int>(line.Number("--quality", 1, 100, 75));
    const std::optional<std::string> fpsText = line.Value("--fps");
    std::vector<std::string> args = line.Words("--quality Q, and --fps N for a movie");
    if (args.empty())
        return Usage();
    const std::string mode = Velkgen::Tools::Choice("mode", args[0], {"panorama", "video", "body", "movie"});
    args.erase(args.begin());
    if (fpsText && mode != "movie")
        throw Velkgen::Tools::ArgumentError("--fps is for a movie only");
    const int fps =
        fpsText ? static_cast<int>(Velkgen::Tools::ArgumentNumber("--fps", *fpsText, 1, kMovieMaxFrameRate))
                : 15;
    std::string wav;
    if (mode == "movie" && args.size() >= 2) {
        wav = args[1];
        args.erase(args.begin() + 1);
    }
    if (args.size() < 2)
        return Usage();
    if (mode == "panorama")
        Velkgen::Tools::AtMost(args, 7, "OUT and six faces of 512 x 512");
    const std::string out = args[0];
    std::vector<RgbPicture> pictures;
    std::vector<GreyPicture> alphas;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (mode == "body" && i % 2 == 0)
            alphas.push_back(ReadPgm(args[i]));
        else
            pictures.push_back(ReadPpm(args[i]));
    }

    if (mode == "panorama") {
        if (pictures.size() != 6)
            return Usage();
        std::array<RgbPicture, 6> faces;
        std::copy(pictures.begin(), pictures.end(), faces.begin());
        WriteFile(out, MakePanoramaFile(faces, quality));
    } else if (mode == "video") {
        std::vector<Bytes> blocks;
        for (const Bytes& frame : EncodeVideo(pictures, quality))
            blocks.push_back(MakeBlock({{ChunkTag("IV"), frame}}));
        HeaderFields fields;
        fields.width = static_cast<std::uint16_t>(pictures[0].width);
        fields.height = static_cast<std::uint16_t>(pictures[0].height);
        WriteFile(out, MakeHnmFile(fields, blocks));
    } else if (mode == "movie") {
        apc_tool::PcmSound sound;
        std::vector<std::uint8_t> apc;
        std::string error;
        if (!apc_tool::ReadWavFile(wav, &sound, &error) || !apc_tool::EncodeApc(sound, &apc, &error))
            throw std::runtime_error(error);
        if (sound.bits != 16)
            throw std::runtime_error(wav + " holds " + std::to_string(sound.bits) +
                                     "-bit sound: a movie takes 16-bit sound");
        if (MovieAudioByte(sound.channels, sound.rate) == 0)
            throw std::runtime_error(wav + ": the rate must be 22050, 44100 or 66150 Hz");
        WriteFile(out, MakePictureMovie(pictures, apc, sound.channels, sound.rate, quality, fps));
    } else if (mode == "body") {
        if (pictures.size() != alphas.size())
            return Usage();
        WriteFile(out, MakeBodyVideo(pictures, alphas, quality));
    } else {
        return Usage();
    }
    std::printf("hnm: wrote %s\n", out.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(Velkgen::Tools::CommandLine(argc, argv));
    } catch (const Velkgen::Tools::ArgumentError& e) {
        std::fprintf(stderr, "hnm: %s\n", e.what());
        return 2;
    } catch (const std::invalid_argument& e) {
        // The writers' refusal of what the words ask for: a frame rate the sound does not suit, a rate
        // the header cannot say.
        std::fprintf(stderr, "hnm: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hnm: %s\n", e.what());
        return 1;
    }
}
