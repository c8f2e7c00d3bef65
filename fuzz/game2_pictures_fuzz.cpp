// The second game's picture readers on any bytes: the TGA pixel reader, the JPEG decoder from memory
// (the size first, then the pixels into a buffer of that size with a wider pitch), and the panorama
// loaders end to end on the bytes as a ".jp6" file, a ".jpg" face and a ".tga" face.
#include "fuzz/scratch_folder.h"
#include "game2/core/tga_pixels.h"
#include "game2/scenes/jpeg.h"
#include "game2/scenes/warp_view.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using fuzz_files::Check;

void Pixels(const std::uint8_t* data, std::size_t size) {
    std::int32_t w = -1, h = -1, bits = -1;
    std::unique_ptr<std::uint8_t[]> pixels;
    if (LoadTgaPixels("fuzz.tga", w, h, bits, pixels)) {
        Check(w >= 0 && h >= 0 && w <= kPictureSizeLimit && h <= kPictureSizeLimit);
        Check(bits == 15 || bits == 16 || bits == 24 || bits == 32);
        Check(pixels != nullptr);
    } else {
        Check(w == 0 && h == 0 && bits == 0 && pixels == nullptr);
    }
    if (Jpeg_ReadMemorySize(data, size, w, h) && w > 0 && h > 0 && w <= kPictureSizeLimit &&
        h <= kPictureSizeLimit) {
        const std::int32_t pitch = w + 32;
        std::vector<std::uint16_t> out(static_cast<std::size_t>(pitch) * h);
        Jpeg_DecodeMemoryInto(data, size, (size & 1) != 0, out.data(), pitch);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz_files::InsideScratchFolder inside;
    fuzz_files::WriteScratchFile("fuzz.tga", bytes);
    Pixels(data, size);
    fuzz_files::WriteScratchFile("AB0001.jp6", bytes);
    fuzz_files::WriteScratchFile("CDft0002.jpg", bytes);
    fuzz_files::WriteScratchFile("EFft0003.tga", bytes);
    static WarpView view;
    view.LoadJp6Panorama("AB0001.jp6");
    view.LoadJpgPanorama("CDft0002.jpg");
    view.LoadTgaPanorama("EFft0003.tga");
    return 0;
}
