// Binary Netpbm pictures of 8-bit samples, the form the writers' own pictures take: PGM (P5, grey), PPM
// (P6, colour) and PAM (P7, one to four samples a pixel). The file is read once, within a picture's
// bound; its header is read in place and its samples are kept where they lie, never copied whole again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Velkgen::Tools {

struct NetpbmPicture {
    int width = 0;
    int height = 0;
    int depth = 0;                     // samples a pixel: 1 grey, 2 grey and alpha, 3 colour, 4 with alpha
    std::vector<std::uint8_t> samples; // width x height x depth, rows top to bottom
};

// The forms a reader takes, and the widest and highest picture.
struct NetpbmForms {
    bool grey = false;   // P5
    bool colour = false; // P6
    bool pam = false;    // P7
    int largestSide = 16384;
};

// Throws std::runtime_error "PATH: what is wrong" (with the byte offset where the header or samples go
// wrong) when the file cannot be read, is past a picture's bound, is none of the forms, or holds fewer
// samples than its header gives; nothing is sized by the header before that is known.
NetpbmPicture ReadNetpbmFile(const std::filesystem::path& path, const NetpbmForms& forms);

} // namespace Velkgen::Tools
