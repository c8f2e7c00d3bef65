// Writes HNM6 frames: key frames of transform blocks, inter frames of skipped, copied and transform
// blocks, and scripted frames in which the caller chooses the code of every piece of every block.
#pragma once

#include "tools/hnm/picture.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Velkgen::HnmTool {

using Bytes = std::vector<std::uint8_t>;

// Quantised coefficients of one transform block, by scan position: Y, Cb, Cr. Position 0 and values of
// magnitude above 8 are coded as signed bytes (-128..127).
using CoefficientSet = std::array<std::array<int, 64>, 3>;

// The coded form of one component block (as 4-bit values, in order).
std::vector<std::uint8_t> CodeCoefficients(const std::array<int, 64>& scan);

// What a piece of a block does. Which codes a piece may take depends on its size and the frame's kind.
enum class PieceCode {
    Spiral,          // inter: copy from the previous picture at a spiral displacement
    Wide,            // copy at a wide vector (inter: from either picture; key: from the picture itself)
    Small,           // strips and cells: copy at a small vector
    Skip,            // inter: copy the same place of the previous picture
    Transform,       // whole block: coded coefficients
    SplitTopBottom,  // whole block: two halves 8 wide, 4 tall
    SplitLeftRight,  // whole block: two halves 4 wide, 8 tall
    SplitQuarters,   // whole block: four quarters; half: its two quarters
    SplitWideStrips, // quarter: two strips 4 wide, 2 tall
    SplitTallStrips, // quarter: two strips 2 wide, 4 tall
    SplitCells,      // quarter: four cells; strip: two cells (in key frames the cells are small copies)
    Invalid,         // inter whole block: the code 1111, which has no meaning
};

struct Piece {
    PieceCode code = PieceCode::Skip;
    int transform = 0;     // Wide and Small: 0..7
    int spiral = 0;        // Spiral: 12-bit code
    int d7 = 0, d8 = 0;    // Wide: row and column parts of the vector
    int window = 0;        // Small: 12-bit window index
    bool fromSelf = false; // inter Wide and Small: read the picture being built (bit 15)
    CoefficientSet coefficients{};
    std::vector<Piece> parts; // splits: the parts in coding order

    static Piece SpiralCopy(int code);
    static Piece WideCopy(int transform, int d7, int d8, bool fromSelf = false);
    static Piece SmallCopy(int transform, int window, bool fromSelf = false);
    static Piece Skipped();
    static Piece TransformBlock(const CoefficientSet& coefficients);
    static Piece Split(PieceCode code, std::vector<Piece> parts);
};

// The streams of a frame as they are written.
class FrameWriter {
public:
    void Bits(unsigned value, int count);
    void Vector(std::uint16_t word);
    void SpiralCode(int code);
    void Coefficients(const CoefficientSet& set);
    // The frame: header with quality field, then the bit, vector, spiral and coefficient streams.
    Bytes Finish(std::int32_t qualityField) const;

private:
    std::vector<std::uint32_t> words_;
    std::uint32_t word_ = 0;
    int wordBits_ = 0;
    Bytes vectors_;
    std::vector<int> spirals_;
    std::vector<std::uint8_t> nibbles_;
};

// A frame whose every block (in raster order, width / 8 x height / 8 of them) is given. Throws
// std::invalid_argument for a code that the piece or the frame kind does not allow.
Bytes EncodeScriptedFrame(bool key, int quality, const std::vector<Piece>& blocks);

// The quantised coefficients of an 8 x 8 block of the picture at (x, y).
CoefficientSet TransformCoefficients(const RgbPicture& picture, int x, int y, int quality);

// A key frame of transform blocks (width and height multiples of 8).
Bytes EncodeKeyFrame(const RgbPicture& picture, int quality);

struct InterOptions {
    int searchRadius = 4;      // spiral displacements tried, in pixels each way
    double toleratedError = 4; // mean squared error per sample that a skip or copy may always have
    double copyAllowance = 2;  // how many times the error of coding the block a skip or copy may have
    int depth = 16;            // the pixels of the previous picture
};

// An inter frame from the previous decoded picture (16-bit pixels of options.depth): each block is
// skipped, copied at a spiral displacement, or coded, whichever is close enough at least cost.
Bytes EncodeInterFrame(const RgbPicture& picture, const std::uint16_t* previous, int quality,
                       const InterOptions& options = {});

// Frames of a video: a key frame, then inter frames against what the decoder will have shown.
std::vector<Bytes> EncodeVideo(const std::vector<RgbPicture>& pictures, int quality,
                               const InterOptions& options = {});

} // namespace Velkgen::HnmTool
