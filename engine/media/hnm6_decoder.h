// The HNM6 frame decoder: key and inter frames of 8 x 8 blocks, each copied from the previous picture
// or from the picture itself (whole or in pieces, mirrored or turned), or coded as a transform block.
//
// One decoder serves every picture size whose width and height are multiples of 8: the first game's
// 640 x 480 videos, the 512 x 512 panorama faces and the second game's movies.
#pragma once

#include "engine/media/hnm6_tables.h"
#include "engine/media/hnm6_transform.h"

#include <cstddef>
#include <cstdint>

namespace Velkgen {

// Results of a decode (0 is success).
enum Hnm6Result : int {
    kHnm6Ok = 0,
    kHnm6NotPrepared = -1,   // no depth or picture size prepared
    kHnm6BadHeader = -2,     // frame shorter than its header, or stream offsets outside the frame
    kHnm6StreamEnded = -3,   // a stream ended before the codes that use it
    kHnm6InvalidCode = -4,   // the inter code 1111
    kHnm6SourceOutside = -5, // a copy reads outside the picture
    kHnm6NoReference = -6,   // an inter frame without a previous picture
};
const char* Hnm6ResultText(int result);

// The 24-byte head of a frame, little-endian.
struct Hnm6FrameHeader {
    static constexpr std::size_t kSize = 24;
    std::int32_t quality = 0; // 0 or more: inter frame of that quality; negative: key frame of -quality
    std::int32_t bits = 0;    // offsets from the start of the frame
    std::int32_t vectors = 0;
    std::int32_t spirals = 0;
    std::int32_t coefficients = 0;
    std::int32_t end = 0;

    static Hnm6FrameHeader Read(const std::uint8_t* data);
    void Write(std::uint8_t* data) const;
};

class Hnm6Decoder {
public:
    // Prepares 16-bit (r5g6b5) or 15-bit (r5g5b5) output for pictures of width x height pixels, rows
    // packed; false (and nothing prepared) for another depth or a size that is not a positive
    // multiple of 8.
    bool Prepare(int depth, int width, int height);
    bool IsPrepared() const { return width_ > 0; }
    // Back to unprepared.
    void Reset() { width_ = height_ = 0; }
    int Depth() const { return colour_.Depth(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Decodes a frame of size bytes into destination, reading the previous picture from reference
    // (not needed by key frames). Bad data stops the frame at the block where it shows and returns its
    // code; what was decoded before stays, and nothing outside either picture is read or written.
    int DecodeFrame(const std::uint8_t* frame, std::size_t size, const std::uint16_t* reference,
                    std::uint16_t* destination);

    const Hnm6ColourConverter& Colour() const { return colour_; }

private:
    struct Context;
    // Shapes of copied pieces.
    enum Shape { k8x8, k8x4, k4x8, k4x4, k4x2, k2x4, k2x2, kShapes };
    using CopyFunction = void (*)(std::uint16_t* destination, const std::uint16_t* source,
                                  std::ptrdiff_t pitch);

    void InterBlock(Context& c);
    void InterHalf(Context& c, int row, int column, Shape shape);
    void InterQuarter(Context& c, int quarter);
    void InterStrip(Context& c, int row, int column, Shape shape);
    void InterCell(Context& c, int row, int column);
    void KeyBlock(Context& c);
    void KeyHalf(Context& c, int row, int column, Shape shape);
    void KeyQuarter(Context& c, int quarter);
    void KeyStrip(Context& c, int row, int column, Shape shape);

    void TransformBlock(Context& c);
    void Copy(Context& c, Shape shape, int transform, int row, int column, const std::uint16_t* picture,
              std::ptrdiff_t source);
    void Spiral(Context& c, Shape shape, int row, int column);
    void Skip(Context& c, Shape shape, int row, int column);
    void Wide(Context& c, Shape shape, int transform, int row, int column, std::uint16_t word, bool fromSelf,
              int selfRowOffset);
    void Small(Context& c, Shape shape, int row, int column, std::uint16_t word, bool fromSelf);

    static const CopyFunction kCopies[kShapes][8];

    int width_ = 0;
    int height_ = 0;
    Hnm6ColourConverter colour_;
    int quality_ = -1;
    Hnm6Dequantisers dequantisers_{};
    std::ptrdiff_t spiralOffset_[4096] = {};
    std::ptrdiff_t nearOffset_[4096] = {};
    std::ptrdiff_t selfOffset_[4096] = {};
};

// The first game's video decoder: one 640 x 480 decoder for the program.
void Hnm6_Init16();
void Hnm6_Init15();
int Hnm6_DecodeFrame(const std::uint8_t* frame, std::size_t size, const std::uint16_t* reference,
                     std::uint16_t* destination);

} // namespace Velkgen
