// The second game's JPEG decoder on any bytes: the size from memory, then the pixels into a buffer of
// that size with rows 32 pixels wider whose ends must come out untouched, and the file forms on the same
// bytes, which must agree with the memory forms.
#include "fuzz/scratch_folder.h"
#include "game2/core/data_file.h"
#include "game2/core/tga_pixels.h"
#include "game2/scenes/jpeg.h"

#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_files::Check;
    fuzz_files::InsideScratchFolder inside;
    fuzz_files::WriteScratchFile("fuzz.jpg", std::string_view(reinterpret_cast<const char*>(data), size));
    std::int32_t w = -1, h = -1;
    const bool sized = Jpeg_ReadMemorySize(data, size, w, h);
    DataFile file;
    Check(file.Open("fuzz.jpg", DataFile::OpenRead));
    std::int32_t fw = -1, fh = -1;
    Check(Jpeg_ReadFileSize(&file, fw, fh) == sized);
    if (!sized || w <= 0 || h <= 0 || w > kPictureSizeLimit || h > kPictureSizeLimit)
        return 0;
    Check(fw == w && fh == h);
    const std::int32_t pitch = w + 32;
    constexpr std::uint16_t kMark = 0xA55A;
    std::vector<std::uint16_t> out(static_cast<std::size_t>(pitch) * h, kMark), fromFile(out);
    const bool rgb565 = (size & 1) != 0;
    const bool decoded = Jpeg_DecodeMemoryInto(data, size, rgb565, out.data(), pitch);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = w; x < pitch; ++x)
            Check(out[static_cast<std::size_t>(y * pitch + x)] == kMark);
    file.Seek(0, 0);
    Check(Jpeg_DecodeFileInto(&file, rgb565, fromFile.data(), pitch) == decoded);
    if (decoded)
        Check(fromFile == out);
    return 0;
}
