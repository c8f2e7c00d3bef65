// The HNM6 frame decoder: key and inter frames of 8 x 8 blocks, each copied from the previous picture
// or from the picture itself (whole or in pieces, mirrored or turned), or coded as a transform block.
//
// One decoder serves every picture size whose width and height are multiples of 8: the first game's
// 640 x 480 videos, the 512 x 512 panorama faces and the second game's movies. Pictures are 16-bit
// (r5g6b5 or r5g5b5) or 24-bit (r8g8b8, three bytes a pixel) with rows a given pitch apart; the pixels
// between a row's end and the next row are never read or written.
#pragma once

#include "engine/media/hnm6_tables.h"
#include "engine/media/hnm6_transform.h"

#include <array>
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
    kHnm6BadPitch = -7,      // a row pitch narrower than the picture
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
    // Prepares 16-bit (r5g6b5), 15-bit (r5g5b5) or 24-bit (r8g8b8) output for pictures of width x height
    // pixels; false (and nothing prepared) for another depth or a size that is not a positive multiple
    // of 8.
    bool Prepare(int depth, int width, int height);
    bool IsPrepared() const { return width_ > 0; }
    // Back to unprepared.
    void Reset() { width_ = height_ = 0; }
    int Depth() const { return colour_.Depth(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Decodes a frame of size bytes into destination, reading the previous picture from reference
    // (not needed by key frames); both pictures have rows pitch pixels apart (at least the width).
    // Bad data stops the frame at the block where it shows and returns its code; what was decoded
    // before stays, and nothing outside either picture is read or written.
    int DecodeFrame(const std::uint8_t* frame, std::size_t size, const void* reference, void* destination,
                    std::ptrdiff_t pitch);
    // The same for 16-bit pictures with packed rows.
    int DecodeFrame(const std::uint8_t* frame, std::size_t size, const std::uint16_t* reference,
                    std::uint16_t* destination) {
        return DecodeFrame(frame, size, static_cast<const void*>(reference), static_cast<void*>(destination),
                           width_);
    }

    const Hnm6ColourConverter& Colour() const { return colour_; }

private:
    template <class P> struct Context;
    // Shapes of copied pieces.
    enum Shape { k8x8, k8x4, k4x8, k4x4, k4x2, k2x4, k2x2, kShapes };

    template <class P>
    int Decode(const std::uint8_t* frame, std::size_t size, const P* reference, P* destination,
               std::ptrdiff_t pitch);
    template <class P> void InterBlock(Context<P>& c);
    template <class P> void InterHalf(Context<P>& c, int row, int column, Shape shape);
    template <class P> void InterQuarter(Context<P>& c, int quarter);
    template <class P> void InterStrip(Context<P>& c, int row, int column, Shape shape);
    template <class P> void InterCell(Context<P>& c, int row, int column);
    template <class P> void KeyBlock(Context<P>& c);
    template <class P> void KeyHalf(Context<P>& c, int row, int column, Shape shape);
    template <class P> void KeyQuarter(Context<P>& c, int quarter);
    template <class P> void KeyStrip(Context<P>& c, int row, int column, Shape shape);

    template <class P> void TransformBlock(Context<P>& c);
    template <class P>
    void Copy(Context<P>& c, Shape shape, int transform, int row, int column, const P* picture,
              std::ptrdiff_t source);
    template <class P> void Spiral(Context<P>& c, Shape shape, int row, int column);
    template <class P> void Skip(Context<P>& c, Shape shape, int row, int column);
    template <class P>
    void Wide(Context<P>& c, Shape shape, int transform, int row, int column, std::uint16_t word,
              bool fromSelf, int selfRowOffset);
    template <class P>
    void Small(Context<P>& c, Shape shape, int row, int column, std::uint16_t word, bool fromSelf);

    int width_ = 0;
    int height_ = 0;
    Hnm6ColourConverter colour_;
    int quality_ = -1;
    Hnm6Dequantisers dequantisers_{};
    std::array<std::int32_t, 64> naturalDequantisers_[2] = {}; // luminance, chrominance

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
