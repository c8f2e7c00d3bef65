// The animation-bank writer: "SPWVELK " files in every layout the view animations draw, from per-frame,
// per-face pictures with alpha (docs/animation-format.md), and damaged banks for the readers' tests.
#pragma once

#include "tools/spr/spr_writer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Velkgen::SpwTool {

using SprTool::RgbaPicture;

// The layouts, by the number the flags word selects.
inline constexpr int kSpwVariants[9] = {3, 4, 14, 15, 27, 28, 38, 39, 40};
// The flags word of a variant (0x40 with a palette); 0 for a variant that is not one of the nine.
std::uint32_t SpwFlags(int variant);

// A picture placed with its top-left corner at (left, top) on a face; its clear border is trimmed.
struct SpwFacePicture {
    bool present = false;
    RgbaPicture picture;
    int left = 0, top = 0;
};
struct SpwFrame {
    std::array<SpwFacePicture, 6> faces; // front, back, up, down, left, right
};

struct SpwOptions {
    int variant = 40;
    bool bothPalettes = false; // 32-bit palette variants: the 512-byte block as well
    bool trailer = false;      // the "SPWMORE " trailer with each frame's face rectangles
};

// The whole file. Identical records are stored once; a face whose picture has nothing visible gets no
// record. Throws std::invalid_argument for a variant that is not one of the nine.
std::vector<std::uint8_t> BuildSpw(const std::vector<SpwFrame>& frames, const SpwOptions& options);
// Writes it; throws std::runtime_error when the file cannot be written.
void WriteSpw(const std::string& path, const std::vector<SpwFrame>& frames, const SpwOptions& options);

// The scene's name of an animation's file ("ABW1012000.SPW").
std::string SpwFileName(const std::string& prefix, char state, int number, int view, int previousView);

// One pixel as a bank stores it: its level (0 clear .. 31), its premultiplied RGB555 colour, and whether
// it is wholly opaque (run layouts keep a translucent pixel of level 31 apart from an opaque one).
struct SpwPixel {
    int level = 0;
    std::uint16_t colour = 0;
    bool opaque = false;
};
SpwPixel ToSpwPixel(const std::uint8_t* rgba);

// Damage done to a good bank file, for the readers' tests.
enum class SpwDamage {
    Magic,          // the magic's last byte changed
    ShortDirectory, // cut inside the frame table
    FrameOffset,    // frame 0's offset far outside the file
    FaceOffset,     // frame 0's first record offset far outside the file
    RowOffset,      // frame 0's first record's first row offset (run layouts) far outside the file
    LongRuns,       // every run of frame 0's first record made 63 long
    HighLevels,     // every level byte raised to 255
    NegativeCount,  // a frame count of -1
    // The "SPWMORE " trailer (files written with it):
    TrailerOutside,  // its offset far outside the bank
    TableCutShort,   // its offset so that the table runs into the trailer
    TrailerLowCase,  // "spwmore " in small letters (still a trailer)
    RectsOutsideFace // frame 0's first rectangle stretched past its face's edges
};
std::vector<std::uint8_t> Damage(std::vector<std::uint8_t> file, SpwDamage damage);

// The second game's names of an entry's file: "%s%c%d%02d%02d" or "%s%c%d%03d%03d" and ".spw", or
// ".spz" for the packed form.
std::string SpwFileName2(const std::string& prefix, char state, int number, int view, int previousView,
                         bool threeDigits, bool packed);
// The packed form of a file (its unpacked size, then the packed stream); with a size that lies, the
// size field says sizeShift bytes more (or less) than the stream makes.
std::vector<std::uint8_t> PackSpw(const std::vector<std::uint8_t>& file, bool literalsOnly = false,
                                  std::int32_t sizeShift = 0);

} // namespace Velkgen::SpwTool
