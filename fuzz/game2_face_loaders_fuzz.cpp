// The second game's six-file face loaders end to end on any bytes as every face: six ".jpg" faces and
// six ".tga" faces; each set drawn as it was loaded.
#include "fuzz/scratch_folder.h"
#include "game2/core/tga_pixels.h"
#include "game2/scenes/warp_view.h"
#include "tests/support/draw_cube.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_files::InsideScratchFolder inside;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* code : {"ft", "bk", "up", "dn", "lf", "rt"}) {
        fuzz_files::WriteScratchFile((std::string("CD") + code + "0002.jpg").c_str(), bytes);
        fuzz_files::WriteScratchFile((std::string("EF") + code + "0003.tga").c_str(), bytes);
    }
    static WarpView view;
    view.LoadJpgPanorama("CDft0002.jpg");
    Velkgen::TestSupport::DrawCubeEveryGroup(view.renderer, view.cube, view.facePointers.data());
    view.LoadTgaPanorama("EFft0003.tga");
    Velkgen::TestSupport::DrawCubeEveryGroup(view.renderer, view.cube, view.facePointers.data());
    for (const Velkgen::CSurface& s : view.faces)
        fuzz_files::Check(s.width <= static_cast<std::uint32_t>(kPictureSizeLimit));
    return 0;
}
