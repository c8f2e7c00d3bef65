// Panorama files: whatever the bytes, the loader fills the six faces (decoded or with placeholder colours)
// and touches nothing outside them and the block buffer. Each input is loaded as both games load it: the
// first game's faces of 512 x 512 "r5g6b5" pixels, and the second game's of "r5g5b5" pixels whose rows
// are 32 pixels wider, without the music step. Both sets of faces are then drawn.
#include "engine/3d/pixel_format.h"
#include "engine/base/report.h"
#include "engine/scene/w512.h"
#include "fuzz/scratch_folder.h"
#include "game1/scene/tol_warp_faces.h"
#include "platform/debug_sink.h"
#include "platform/disc_drives.h"
#include "plugins/codec/codec.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/draw_cube.h"

#include <array>
#include <cstdint>
#include <fstream>

namespace {

constexpr int kSecondGameExtraPixels = 32;
const W512LoaderRules kSecondGameRules = {nullptr, [](int) {}, platform::FileNames::DataOrAbsolute};

// The loader opens files by data name: a folder of its own for the run, mounted as the drive "d:\".
struct Setup {
    testing_files::TempFolder folder;
    testing_files::ScopedEnvironment drives{platform::kDiscDrivesVariable, folder.Path().string()};
    std::string file = folder / "fuzz.hnm";
    std::array<Velkgen::CSystemMemorySurface, kTolWarpFaceCount> faces;
    Velkgen::CSurface* pointers[kTolWarpFaceCount] = {};
    std::array<Velkgen::CSystemMemorySurface, kTolWarpFaceCount> secondFaces;
    Velkgen::CSurface* secondPointers[kTolWarpFaceCount] = {};
    Setup() {
        platform::MountDiscDrives();
        platform::SetDebugSink([](std::string_view) {});
        TolFatalHooks hooks;
        hooks.quit = [](int) {};
        TolDebug_SetFatalHooks(hooks);
        Velkgen::Codec_RegisterBuiltIn();
        for (std::size_t i = 0; i < faces.size(); ++i) {
            faces[i].Create(kTolWarpFaceSize, kTolWarpFaceSize,
                            Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
            pointers[i] = &faces[i];
            secondFaces[i].Create(kTolWarpFaceSize, kTolWarpFaceSize,
                                  Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G5B5),
                                  kTolWarpFaceSize + kSecondGameExtraPixels);
            secondPointers[i] = &secondFaces[i];
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    fuzz_files::WriteFileOver(setup.file, std::string_view(reinterpret_cast<const char*>(data), size));
    TolW512_Load(setup.pointers, "d:\\fuzz.hnm");
    // The codec is bound by the first file's header; the next input binds again for its own.
    TolW512_End();
    TolW512_Load(setup.secondPointers, "d:\\fuzz.hnm", kSecondGameRules);
    TolW512_End();
    Velkgen::TestSupport::DrawCubeEveryGroup(warpTR, TolWarp_Cube, setup.pointers);
    Velkgen::TestSupport::DrawCubeEveryGroup(warpTR, TolWarp_Cube, setup.secondPointers);
    return 0;
}
