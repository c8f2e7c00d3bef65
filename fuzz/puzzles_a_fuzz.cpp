// The shields' and the tribute's state blocks from any bytes: each block goes through the puzzle's check,
// and a block it takes opens the puzzle on a screen, which then runs up to 200 frames of cursor positions,
// buttons and selected objects drawn from the rest of the input. A refused block never opens a puzzle.
#include "engine/3d/pixel_format.h"
#include "engine/3d/surface.h"
#include "engine/media/spr.h"
#include "fuzz/scratch_folder.h"
#include "game2/puzzles/puzl_bclr.h"
#include "game2/puzzles/puzl_trib.h"
#include "plugins/blitter/blitter.h"
#include "tests/game2/puzzles/puzzle_host_fake.h"
#include "tools/world2/world2_puzzles_a.h"

#include <cstdint>
#include <memory>

namespace {

struct Setup {
    Velkgen::CSystemMemorySurface screen;
    puzzle_testing::RecordingHost host;
    PuzlBclr shields;
    PuzlTrib tribute;
    Setup() {
        fuzz_files::InsideScratchFolder inside;
        Velkgen::World2::WriteShieldsFolder("Data/Special/PuzlBclr");
        Velkgen::World2::WriteTributeFolder("Data/Special/PuzlTrib");
        Velkgen::Blitter_RegisterBuiltIn();
        Velkgen::SprDirectDrawPixelFormat rgb565;
        rgb565.flags = 0x40; // RGB
        rgb565.rgbBitCount = 16;
        rgb565.redMask = 0xF800;
        rgb565.greenMask = 0x07E0;
        rgb565.blueMask = 0x001F;
        fuzz_files::Check(Velkgen::Spr_InitFromPixelFormatForProgram(
                              Velkgen::Program::Nelom, Velkgen::kSprVersionNelom, rgb565, nullptr) == 0);
        Velkgen::CPixelFormat format;
        format.SetNamed(Velkgen::kFormatR5G6B5);
        screen.Create(640, 480, format);
        host.screen = &screen;
        for (const char* name :
             {"PutTheBlackOnYou", "PutTheDBlueOnYou", "PutTheCBlueOnYou", "PutTheYellowOnYou",
              "PutTheRedOnYou", "AideBouclier", "BouclierOk", "TributOk"})
            host.variables[name] = 0;
        host.messages[70] = "La part du roi";
        shields.Init(&host, &screen, 640, 480);
        tribute.Init(&host, &screen, 640, 480);
    }
};

constexpr const char* kObjects[] = {
    "COLO_NOIR", "colo_bleu_fonce", "COLO_BLEU_CLAIR", "COLO_JAUNE", "COLO_ROUGE", "COLO_VERT", "Key", ""};

void Play(Setup& setup, PuzlBase& puzzle, const std::uint8_t* data, std::size_t size) {
    const auto stateSize = static_cast<std::size_t>(puzzle.GetStateSize());
    if (size < stateSize || !puzzle.CheckState(data, stateSize))
        return;
    fuzz_files::Check(puzzle.Enter(data));
    const std::uint8_t* input = data + stateSize;
    std::size_t left = size - stateSize;
    for (int frame = 0; frame < 200 && left >= 3; ++frame, input += 3, left -= 3) {
        setup.host.selected = kObjects[input[2] >> 5];
        setup.host.selectedId = input[2] >> 5;
        setup.host.time += 40;
        if (!puzzle.Run(input[0] * 5 / 2, input[1] * 15 / 8, input[2] & 7))
            break;
    }
    puzzle.Leave();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    fuzz_files::InsideScratchFolder inside;
    Play(setup, setup.shields, data, size);
    Play(setup, setup.tribute, data, size);
    return 0;
}
