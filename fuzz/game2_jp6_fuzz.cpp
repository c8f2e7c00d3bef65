// The second game's ".jp6" loader end to end on any bytes as the file: refused, or six faces within the
// size limit, each laid out as its source says, and drawn.
#include "fuzz/scratch_folder.h"
#include "game2/core/tga_pixels.h"
#include "game2/scenes/warp_view.h"
#include "tests/support/draw_cube.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_files::Check;
    fuzz_files::InsideScratchFolder inside;
    fuzz_files::WriteScratchFile("AB0001.jp6", std::string_view(reinterpret_cast<const char*>(data), size));
    static WarpView view;
    view.LoadJp6Panorama("AB0001.jp6");
    Velkgen::TestSupport::DrawCubeEveryGroup(view.renderer, view.cube, view.facePointers.data());
    for (std::size_t face = 0; face < view.faces.size(); ++face) {
        const Velkgen::CSurface& s = view.faces[face];
        Check(s.width <= static_cast<std::uint32_t>(kPictureSizeLimit) &&
              s.height <= static_cast<std::uint32_t>(kPictureSizeLimit));
        if (s.pixels != nullptr)
            Check(s.pitch == static_cast<std::int32_t>(s.width) + (face == 2 || face == 3 ? 32 : 0));
    }
    return 0;
}
