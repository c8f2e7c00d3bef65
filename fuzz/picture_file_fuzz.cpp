// The builders' reader of a modder's picture files on any bytes: the first byte says whether the file is
// named as a TGA (odd) or not, the rest is the file.
#include "fuzz/scratch_folder.h"
#include "tools/picture_file/picture_file.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const char* name = (data[0] & 1) != 0 ? "fuzz.tga" : "fuzz.pic";
    fuzz_files::WriteScratchFile(name, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    try {
        const Velkgen::HnmTool::RgbPicture picture =
            Velkgen::Tools::ReadPictureFile(fuzz_files::ScratchPath() / name);
        fuzz_files::Check(picture.rgb.size() == static_cast<std::size_t>(picture.width) * picture.height * 3);
    } catch (const Velkgen::Tools::PictureFileError&) {
        // Refused with why: what bad data must get.
    }
    return 0;
}
