// The writers' reader of PGM, PPM and PAM pictures on any bytes, taking every form: a picture read holds
// the samples its header gives.
#include "fuzz/scratch_folder.h"
#include "tools/picture_file/netpbm.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_files::WriteScratchFile("fuzz.pnm", std::string_view(reinterpret_cast<const char*>(data), size));
    Velkgen::Tools::NetpbmForms forms;
    forms.grey = forms.colour = forms.pam = true;
    forms.largestSide = 4096;
    try {
        const Velkgen::Tools::NetpbmPicture picture =
            Velkgen::Tools::ReadNetpbmFile(fuzz_files::ScratchPath() / "fuzz.pnm", forms);
        fuzz_files::Check(picture.width >= 1 && picture.height >= 1 && picture.depth >= 1 &&
                          picture.depth <= 4);
        fuzz_files::Check(picture.samples.size() == static_cast<std::size_t>(picture.width) * picture.height *
                                                        static_cast<std::size_t>(picture.depth));
    } catch (const std::runtime_error&) {
        // Refused with why: what bad data must get.
    }
    return 0;
}
