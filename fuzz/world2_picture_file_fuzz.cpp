// The world builder's reader of a modder's pictures on any bytes: a picture it takes has the pixels its
// size needs and no side beyond the limit; anything else is refused with a reason, never a crash.
#include "fuzz/scratch_folder.h"
#include "tools/world2/world2_picture_files.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_files::InsideScratchFolder inside;
    fuzz_files::WriteScratchFile("fuzz.tga", std::string_view(reinterpret_cast<const char*>(data), size));
    constexpr int kLimit = 256;
    try {
        const Velkgen::HnmTool::RgbPicture picture = Velkgen::World2::ReadPictureFile("fuzz.tga", kLimit);
        fuzz_files::Check(picture.width > 0 && picture.height > 0 && picture.width <= kLimit &&
                          picture.height <= kLimit &&
                          picture.rgb.size() == static_cast<std::size_t>(picture.width) * picture.height * 3);
    } catch (const std::exception& e) {
        fuzz_files::Check(e.what()[0] != '\0');
    }
    return 0;
}
