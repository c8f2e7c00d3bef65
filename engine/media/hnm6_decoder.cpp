/*
 * Decodes pictures in blocks of 8x8 pixels by walking a tree of bit codes whose leaves copy pixels
 * or run an inverse transform. Decode checks the frame header, cuts the frame into four streams
 * (bits, vectors, spirals, coefficients) and puts a reader for each into a Context that the block
 * methods hand on. Key frames copy from the picture being built, inter frames from the previous
 * one too, so the order of blocks and pieces matters. Prepare must succeed before DecodeFrame, as
 * it sets the size and the offset tables. Errors are noted in the Context and stop the frame after
 * the current block.
 */
#include "engine/media/hnm6_decoder.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace Velkgen {

namespace {

// Joined as unsigned parts, so a last byte of 0x80 or more is not shifted into a sign bit; the
// final cast makes the value negative.
std::int32_t ReadS32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

void WriteS32(std::uint8_t* p, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

// The readers of the frame's three code streams are not in the anonymous namespace: the frame's state, a
// member of the decoder declared in the header, holds them.

// Block codes, most significant bit first out of 32-bit little-endian words. Bits past the end read as
// zero; the frame checks after each block whether it used any.
class Hnm6BitReader {
public:
    Hnm6BitReader(const std::uint8_t* data, std::size_t bytes) : data_(data), bytes_(bytes) {}

    // The loaded bits stand at the top of buffer_ and count_ says how many there are. Take(3) with
    // 2 bits left loads a word right below them, returns the top 3 and leaves 31. n must be 1 to
    // 32: a 0 would shift by 64, which is undefined.
    unsigned Take(int n) {
        if (count_ < n)
            Load();
        const auto v = static_cast<unsigned>(buffer_ >> (64 - n));
        buffer_ <<= n;
        count_ -= n;
        used_ += static_cast<std::size_t>(n);
        return v;
    }
    unsigned Bit() { return Take(1); }
    // Counts bits taken, not words loaded: a stream of 4 bytes may give 32 bits, and the 33rd
    // makes this true.
    bool Overrun() const { return used_ > bytes_ * 8; }

private:
    void Load() {
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i)
            if (next_ + static_cast<std::size_t>(i) < bytes_)
                word |= static_cast<std::uint32_t>(data_[next_ + static_cast<std::size_t>(i)]) << (8 * i);
        next_ += 4;
        // Load runs with fewer than 32 bits left, so the shift is at least 1 and the word fits
        // below them without overlap.
        buffer_ |= static_cast<std::uint64_t>(word) << (32 - count_);
        count_ += 32;
    }

    const std::uint8_t* data_;
    std::size_t bytes_;
    std::size_t next_ = 0;
    std::uint64_t buffer_ = 0;
    int count_ = 0;
    std::size_t used_ = 0;
};

// Little-endian 16-bit words. Past the end Next gives 0 and overrun_ stays set; a single byte left
// over counts as past the end. The block goes on with the 0, and Decode stops the frame after it.
class Hnm6WordReader {
public:
    Hnm6WordReader(const std::uint8_t* data, std::size_t bytes) : p_(data), end_(data + bytes) {}
    std::uint16_t Next() {
        if (end_ - p_ < 2) {
            overrun_ = true;
            return 0;
        }
        const auto w = static_cast<std::uint16_t>(p_[0] | p_[1] << 8);
        p_ += 2;
        return w;
    }
    bool Overrun() const { return overrun_; }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    bool overrun_ = false;
};

// 12-bit codes packed in pairs into 3 bytes; the first of a pair is the low 12 bits.
class Hnm6SpiralReader {
public:
    Hnm6SpiralReader(const std::uint8_t* data, std::size_t bytes) : p_(data), end_(data + bytes) {}
    int Next() {
        if (second_) {
            second_ = false;
            return pair_ >> 12;
        }
        if (end_ - p_ < 3) {
            overrun_ = true;
            return 1; // (0, 0): harmless while the frame is being stopped
        }
        // The bytes 0x34, 0x12, 0xAB make 0xAB1234: this call returns 0x234 and the next one 0xAB1
        // from the saved pair.
        pair_ = static_cast<unsigned>(p_[0]) | static_cast<unsigned>(p_[1]) << 8 |
                static_cast<unsigned>(p_[2]) << 16;
        p_ += 3;
        second_ = true;
        return static_cast<int>(pair_ & 0xFFF);
    }
    bool Overrun() const { return overrun_; }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
    unsigned pair_ = 0;
    bool second_ = false;
    bool overrun_ = false;
};

namespace {

// Where destination (r, c) of a copy reads in its source piece of SR x SC pixels under a transform:
// 0 as is, 1 mirrored left-right, 2 upside down, 3 both, 4 to 7 the same four turned a quarter.
constexpr void SourceOf(int transform, int sourceRows, int sourceColumns, int r, int c, int& sr, int& sc) {
    // sourceRows and sourceColumns are the sizes of the source piece, so the caller has swapped
    // them for 4 to 7. Transform 5 into 4 rows of 8 reads from 8 rows of 4: destination (0, 0)
    // takes source (7, 0), and (3, 7) takes (0, 3).
    switch (transform) {
    case 1:
        sr = r, sc = sourceColumns - 1 - c;
        return;
    case 2:
        sr = sourceRows - 1 - r, sc = c;
        return;
    case 3:
        sr = sourceRows - 1 - r, sc = sourceColumns - 1 - c;
        return;
    case 4:
        sr = sourceRows - 1 - c, sc = sourceColumns - 1 - r;
        return;
    case 5:
        sr = sourceRows - 1 - c, sc = r;
        return;
    case 6:
        sr = c, sc = sourceColumns - 1 - r;
        return;
    case 7:
        sr = c, sc = r;
        return;
    default:
        sr = r, sc = c;
        return;
    }
}

// A 24-bit pixel: blue, green, red.
struct Pixel24 {
    std::uint8_t bytes[3];
};
// Pixel pointers step through packed 3-byte pixels, and Convert24 gets the bytes of the first one
// as the start of its output; padding would break both.
static_assert(sizeof(Pixel24) == 3);

// A copy: destination (r, c) of a Rows x Cols piece takes the source at the transform's position; the
// source piece is Cols x Rows for transforms 4 to 7. Pixels are moved in the destination's raster
// order, so a source that overlaps its destination reads what this copy has already written.
template <class P, int Rows, int Cols, int T>
void CopyPiece(P* destination, const P* source, std::ptrdiff_t pitch) {
    constexpr int SR = T < 4 ? Rows : Cols;
    constexpr int SC = T < 4 ? Cols : Rows;
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            int sr = 0, sc = 0;
            SourceOf(T, SR, SC, r, c, sr, sc);
            destination[r * pitch + c] = source[sr * pitch + sc];
        }
}

template <class P> using CopyFunction = void (*)(P* destination, const P* source, std::ptrdiff_t pitch);

// Rows and columns of each shape, in the order of the decoder's Shape.
constexpr int kShapeRows[] = {8, 4, 8, 4, 2, 4, 2};
// The shape names put columns first: k8x4 is 4 rows of 8 pixels. These two tables and kCopies are
// indexed by the same Shape value, so their orders must change together.
constexpr int kShapeColumns[] = {8, 8, 4, 4, 4, 2, 2};

} // namespace

const char* Hnm6ResultText(int result) {
    switch (result) {
    case kHnm6Ok:
        return "ok";
    case kHnm6NotPrepared:
        return "decoder not prepared";
    case kHnm6BadHeader:
        return "frame header damaged";
    case kHnm6StreamEnded:
        return "stream ended early";
    case kHnm6InvalidCode:
        return "invalid block code";
    case kHnm6SourceOutside:
        return "copy source outside the picture";
    case kHnm6NoReference:
        return "inter frame without previous picture";
    }
    return "unknown result";
}

// Takes six little-endian fields from bytes 0 to 23 and checks none of them; the caller makes sure
// the bytes exist, and Decode checks the offsets.
Hnm6FrameHeader Hnm6FrameHeader::Read(const std::uint8_t* data) {
    Hnm6FrameHeader h;
    h.quality = ReadS32(data);
    h.bits = ReadS32(data + 4);
    h.vectors = ReadS32(data + 8);
    h.spirals = ReadS32(data + 12);
    h.coefficients = ReadS32(data + 16);
    h.end = ReadS32(data + 20);
    return h;
}

void Hnm6FrameHeader::Write(std::uint8_t* data) const {
    WriteS32(data, quality);
    WriteS32(data + 4, bits);
    WriteS32(data + 8, vectors);
    WriteS32(data + 12, spirals);
    WriteS32(data + 16, coefficients);
    WriteS32(data + 20, end);
}

// The state of one frame. Source offsets count in pixels of the packed picture; the pictures in memory
// have rows pitch pixels apart.
template <class P> struct Hnm6Decoder::Context {
    // Decode fills the members from here to pitch with a brace list, so their order must match
    // that list.
    Hnm6BitReader bits;
    Hnm6WordReader vectors;
    Hnm6SpiralReader spirals;
    Hnm6NibbleReader coefficients;
    const P* reference;
    P* destination;
    std::ptrdiff_t pixels; // of a picture
    std::ptrdiff_t pitch;
    int x = 0, y = 0; // corner of the current block
    int error = kHnm6Ok;
    platform::VectorLevel level = platform::VectorLevel::None;
    // Above level None, the coefficients of the next transform block are read while this one is
    // transformed (they start where this one's end): two sets of three component blocks, the one in
    // use and the one read ahead, which is valid while the stream stands at aheadFrom.
    Hnm6CoefficientBlock blocks[2][3] = {};
    // At level Avx2, a set may be held as coded instead (then blocks gets only the transforms' results).
    Hnm6CodedBlock codedBlocks[2][3] = {};
    // Tells which form a set is held in: true for codedBlocks, false for blocks.
    bool coded[2] = {};
    // The set in use; the other one, current ^ 1, takes what is read ahead.
    int current = 0;
    bool ahead = false;
    // Positions in the coefficient stream where the set read ahead starts and ends.
    std::size_t aheadFrom = 0, aheadTo = 0;

    // The first error stays: a copy that failed with kHnm6SourceOutside keeps that code even if
    // Decode then finds a stream overrun.
    void Fail(int code) {
        if (error == kHnm6Ok)
            error = code;
    }
};

namespace {

// By shape (in the order of the decoder's Shape) and transform.
template <class P>
constexpr CopyFunction<P> kCopies[7][8] = {
#define VELK_HNM6_SHAPE(rows, cols)                                                                          \
    {                                                                                                        \
        &CopyPiece<P, rows, cols, 0>, &CopyPiece<P, rows, cols, 1>, &CopyPiece<P, rows, cols, 2>,            \
            &CopyPiece<P, rows, cols, 3>, &CopyPiece<P, rows, cols, 4>, &CopyPiece<P, rows, cols, 5>,        \
            &CopyPiece<P, rows, cols, 6>, &CopyPiece<P, rows, cols, 7>                                       \
    }
    VELK_HNM6_SHAPE(8, 8), VELK_HNM6_SHAPE(4, 8), VELK_HNM6_SHAPE(8, 4), VELK_HNM6_SHAPE(4, 4),
    VELK_HNM6_SHAPE(2, 4), VELK_HNM6_SHAPE(4, 2), VELK_HNM6_SHAPE(2, 2),
#undef VELK_HNM6_SHAPE
};

// A copy whose source piece runs past the end of a row into the next one, as the packed picture that
// the stream's offsets address has it: each pixel found by its packed index.
template <class P>
void CopyAcrossRows(P* destination, const P* picture, std::ptrdiff_t source, int rows, int columns,
                    int transform, int width, std::ptrdiff_t pitch) {
    const bool turned = transform >= 4;
    const int sourceRows = turned ? columns : rows;
    const int sourceColumns = turned ? rows : columns;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            int sr = 0, sc = 0;
            SourceOf(transform, sourceRows, sourceColumns, r, c, sr, sc);
            // At width 640 packed index 643 is row 1, column 3, and so is read at pitch + 3 in
            // memory.
            const std::ptrdiff_t packed = source + static_cast<std::ptrdiff_t>(sr) * width + sc;
            destination[r * pitch + c] = picture[packed / width * pitch + packed % width];
        }
}

} // namespace

// Both sizes must be multiples of 8, because Decode writes whole blocks. The converter is prepared
// in a local first, so a call that fails changes no member and an earlier setup stays in use.
bool Hnm6Decoder::Prepare(int depth, int width, int height) {
    if (width <= 0 || height <= 0 || width % 8 != 0 || height % 8 != 0 || width > 0x8000 || height > 0x8000)
        return false;
    Hnm6ColourConverter colour;
    if (!colour.Prepare(depth))
        return false;
    colour_ = colour;
    width_ = width;
    height_ = height;
    quality_ = -1;
    const auto& spiral = Hnm6SpiralTable();
    for (int i = 0; i < 4096; ++i) {
        // Turns rows and columns into one packed offset, which ties the three tables to this
        // width: at 640, dy = -2 and dx = 5 give -1275. The 4096 entries cover all 12-bit codes,
        // so a code from a stream needs no range check.
        spiralOffset_[i] = static_cast<std::ptrdiff_t>(spiral[i].dy) * width + spiral[i].dx;
        const Hnm6Vector n = Hnm6NearWindow(i);
        nearOffset_[i] = static_cast<std::ptrdiff_t>(n.dy) * width + n.dx;
        const Hnm6Vector s = Hnm6SelfWindow(i);
        selfOffset_[i] = static_cast<std::ptrdiff_t>(s.dy) * width + s.dx;
    }
    return true;
}

// The depth picks the pixel type: 3-byte pixels at 24, 16-bit ones otherwise. pitch counts pixels,
// not bytes. reference may be null for a key frame.
int Hnm6Decoder::DecodeFrame(const std::uint8_t* frame, std::size_t size, const void* reference,
                             void* destination, std::ptrdiff_t pitch) {
    if (!IsPrepared() || destination == nullptr)
        return kHnm6NotPrepared;
    if (pitch < width_)
        return kHnm6BadPitch;
    if (colour_.Depth() == 24)
        return Decode(frame, size, static_cast<const Pixel24*>(reference), static_cast<Pixel24*>(destination),
                      pitch);
    return Decode(frame, size, static_cast<const std::uint16_t*>(reference),
                  static_cast<std::uint16_t*>(destination), pitch);
}

// The header checks come before the first write, so a frame refused by them leaves destination
// untouched. An error inside a block leaves the blocks before it written, and perhaps part of that
// block.
template <class P>
int Hnm6Decoder::Decode(const std::uint8_t* frame, std::size_t size, const P* reference, P* destination,
                        std::ptrdiff_t pitch) {
    if (frame == nullptr || size < Hnm6FrameHeader::kSize)
        return kHnm6BadHeader;
    const Hnm6FrameHeader h = Hnm6FrameHeader::Read(frame);
    const auto limit = static_cast<std::int64_t>(size);
    // The streams lie one behind the other, each ending where the next starts. This chain keeps
    // every span from being negative and every reader inside the frame; two equal offsets give an
    // empty stream.
    if (!(h.bits >= static_cast<std::int32_t>(Hnm6FrameHeader::kSize) && h.bits <= h.vectors &&
          h.vectors <= h.spirals && h.spirals <= h.coefficients && h.coefficients <= h.end && h.end <= limit))
        return kHnm6BadHeader;
    // A negative quality field marks a key frame, the one kind that does without a reference.
    const bool key = h.quality < 0;
    if (!key && reference == nullptr)
        return kHnm6NoReference;

    const int quality = Hnm6QualityOfField(h.quality);
    if (quality != quality_) {
        dequantisers_ = Hnm6DequantisersForQuality(quality);
        // The AVX2 transform multiplies while it loads a block, so it takes the factors in the
        // order given by kHnm6ZigZag. Set 0 is luminance; set 1 serves both colour components.
        // They must be rebuilt together with dequantisers_.
        for (int p = 0; p < 64; ++p) {
            naturalDequantisers_[0][kHnm6ZigZag[p]] = dequantisers_.luminance[p];
            naturalDequantisers_[1][kHnm6ZigZag[p]] = dequantisers_.chrominance[p];
        }
        quality_ = quality;
    }

    auto span = [](std::int32_t from, std::int32_t to) { return static_cast<std::size_t>(to - from); };
    Context<P> c{Hnm6BitReader(frame + h.bits, span(h.bits, h.vectors)),
                 Hnm6WordReader(frame + h.vectors, span(h.vectors, h.spirals)),
                 Hnm6SpiralReader(frame + h.spirals, span(h.spirals, h.coefficients)),
                 Hnm6NibbleReader(frame + h.coefficients, span(h.coefficients, h.end)),
                 reference,
                 destination,
                 static_cast<std::ptrdiff_t>(width_) * height_,
                 pitch};
    c.level = platform::ActiveVectorLevel();

    for (c.y = 0; c.y < height_; c.y += 8)
        for (c.x = 0; c.x < width_; c.x += 8) {
            if (key)
                KeyBlock(c);
            else
                InterBlock(c);
            // The bit, word and spiral readers give substitute values past their end, so a block
            // can run to its finish and one check after it is enough.
            if (c.bits.Overrun() || c.vectors.Overrun() || c.spirals.Overrun() || c.coefficients.Overrun())
                c.Fail(kHnm6StreamEnded);
            if (c.error != kHnm6Ok)
                return c.error;
        }
    return kHnm6Ok;
}

template <class P>
void Hnm6Decoder::Copy(Context<P>& c, Shape shape, int transform, int row, int column, const P* picture,
                       std::ptrdiff_t source) {
    const bool turned = transform >= 4;
    const int sourceRows = turned ? kShapeColumns[shape] : kShapeRows[shape];
    const int sourceColumns = turned ? kShapeRows[shape] : kShapeColumns[shape];
    // Packed offsets of the piece rise from source to last, so testing these two covers every
    // pixel, whatever the transform. In a 640x480 picture of 307200 pixels, an 8x8 piece at 302712
    // ends at 302712 + 7 * 640 + 7 = 307199, the last one allowed.
    const std::ptrdiff_t last =
        source + static_cast<std::ptrdiff_t>(sourceRows - 1) * width_ + sourceColumns - 1;
    if (source < 0 || last >= c.pixels) {
        c.Fail(kHnm6SourceOutside);
        return;
    }
    P* out = c.destination + static_cast<std::ptrdiff_t>(c.y + row) * c.pitch + c.x + column;
    // When rows have no gap, a packed offset is a memory offset too, and a piece that crosses the
    // end of a row needs no special path.
    if (c.pitch == width_) {
        kCopies<P>[shape][transform](out, picture + source, width_);
        return;
    }
    // source is not negative here, so division and remainder give its true row and column. At
    // width 640 a source of 8 columns starting at column 636 runs into the next row and goes
    // through CopyAcrossRows; one of 4 columns still fits.
    const std::ptrdiff_t sourceRow = source / width_, sourceColumn = source % width_;
    if (sourceColumn + sourceColumns <= width_)
        kCopies<P>[shape][transform](out, picture + sourceRow * c.pitch + sourceColumn, c.pitch);
    else
        CopyAcrossRows(out, picture, source, kShapeRows[shape], kShapeColumns[shape], transform, width_,
                       c.pitch);
}

// The offset counts from the piece's own place, whereas Wide and Small count from the corner of
// the whole block.
template <class P> void Hnm6Decoder::Spiral(Context<P>& c, Shape shape, int row, int column) {
    const int code = c.spirals.Next();
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(c.y + row) * width_ + c.x + column;
    Copy(c, shape, 0, row, column, c.reference, at + spiralOffset_[code]);
}

// Takes the piece from the same place in the previous picture; beyond the bit code that led here
// it uses no stream.
template <class P> void Hnm6Decoder::Skip(Context<P>& c, Shape shape, int row, int column) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(c.y + row) * width_ + c.x + column;
    Copy(c, shape, 0, row, column, c.reference, at);
}

// A reference source starts between 63 rows above and 64 rows below the block's corner. A source
// in the picture being built starts at most selfRowOffset rows below the corner and up to 127 rows
// above that. A row outside the picture is left for Copy to refuse.
template <class P>
void Hnm6Decoder::Wide(Context<P>& c, Shape shape, int transform, int row, int column, std::uint16_t word,
                       bool fromSelf, int selfRowOffset) {
    // Always from the block's corner; the column wraps, the row does not.
    const int d7 = word & 0x7F;
    // The row distance is in bits 0 to 6 and the column distance in bits 7 to 14. Bit 15 belongs
    // to the callers: inter blocks use it to choose the picture, key blocks as the lowest bit of
    // the transform. A word of 0x4040 has d7 = 64 and d8 = 128, which in the reference is the
    // block's own place.
    const int d8 = (word >> 7) & 0xFF;
    const int sourceRow = fromSelf ? c.y + selfRowOffset - d7 : c.y + 64 - d7;
    // The remainder keeps the sign in C++: at column 0 and width 640 a d8 of 200 gives -72, and
    // adding the width makes it 568.
    int sourceColumn = (c.x + 128 - d8) % width_;
    if (sourceColumn < 0)
        sourceColumn += width_;
    Copy(c, shape, transform, row, column, fromSelf ? c.destination : c.reference,
         static_cast<std::ptrdiff_t>(sourceRow) * width_ + sourceColumn);
}

template <class P>
void Hnm6Decoder::Small(Context<P>& c, Shape shape, int row, int column, std::uint16_t word, bool fromSelf) {
    // A word of 0xB005 holds transform 3 and index 5; its top bit is the fromSelf choice of the
    // inter callers, while key callers pass true. The index picks from the windows that Prepare
    // turned into offsets.
    const int transform = (word >> 12) & 7;
    const int index = word & 0xFFF;
    const std::ptrdiff_t corner = static_cast<std::ptrdiff_t>(c.y) * width_ + c.x;
    if (fromSelf)
        Copy(c, shape, transform, row, column, c.destination, corner + selfOffset_[index]);
    else
        Copy(c, shape, transform, row, column, c.reference, corner + nearOffset_[index]);
}

// Gets one luminance and two colour blocks, transforms them and converts the result to pixels. In
// between it reads the next three blocks into the other set with a reader of its own. The next
// call takes that set over if the stream then stands at aheadFrom, and reads afresh if not.
template <class P> void Hnm6Decoder::TransformBlock(Context<P>& c) {
    const std::int32_t* dequantisers[3] = {dequantisers_.luminance.data(), dequantisers_.chrominance.data(),
                                           dequantisers_.chrominance.data()};
    // At level Avx2 the blocks are read as coded, and dequantised as the transform loads them.
    const bool avx2 = c.level == platform::VectorLevel::Avx2;
    if (c.ahead && c.aheadFrom == c.coefficients.Position()) {
        // The read-ahead left the stream's own position alone, so it has to be moved over these
        // coefficients now. Blocks read ahead and never used therefore do not count as consumed.
        c.current ^= 1;
        c.coefficients.MoveTo(c.aheadTo);
    } else {
        // The coded form is read only while three blocks of the greatest length remain; nearer the
        // end Hnm6ReadCoefficients takes over.
        c.coded[c.current] = avx2 && c.coefficients.Remaining() >= 3 * kHnm6MostNibblesOfABlock;
        for (int k = 0; k < 3; ++k)
            if (c.coded[c.current])
                Hnm6ReadCodedAvx2(c.coefficients, c.codedBlocks[c.current][k]);
            else
                Hnm6ReadCoefficients(c.coefficients, dequantisers[k], c.blocks[c.current][k], c.level);
    }
    // The next block's components are read between this one's transforms, so that the processor
    // overlaps the reading's chain of lookups with the transform's arithmetic; only where the next three
    // cannot run out, since reading them is then what the next transform block would do.
    c.ahead =
        c.level != platform::VectorLevel::None && c.coefficients.Remaining() >= 3 * kHnm6MostNibblesOfABlock;
    const int following = c.current ^ 1;
    // Matters only when ahead is set; otherwise the next call keeps current and sets its flag
    // anew.
    c.coded[following] = avx2;
    // A reader of its own from here, made from the stream's fields one by one (a copy of the whole
    // reader waits for the position just stored).
    Hnm6NibbleReader next(c.coefficients.Data(),
                          (c.coefficients.Position() + c.coefficients.Remaining()) / 2);
    // Position() and Remaining() count nibbles, so half their sum is the size of the stream in
    // bytes, as the constructor wants it. This call then brings the new reader to where the stream
    // stands.
    next.MoveTo(c.coefficients.Position());
    auto readAhead = [&c, &next, &dequantisers, avx2, following](int k) {
        if (!c.ahead)
            return;
        if (avx2)
            Hnm6ReadCodedAvx2(next, c.codedBlocks[following][k]);
        else
            Hnm6ReadCoefficients(next, dequantisers[k], c.blocks[following][k], c.level);
    };
    Hnm6CoefficientBlock& y = c.blocks[c.current][0];
    Hnm6CoefficientBlock& cb = c.blocks[c.current][1];
    Hnm6CoefficientBlock& cr = c.blocks[c.current][2];
    const bool coded = c.coded[c.current];
    const Hnm6CodedBlock* codedBlocks = c.codedBlocks[c.current];
    auto transform = [&](int k, Hnm6CoefficientBlock& block) {
        // k != 0 is 0 for luminance and 1 for both colour blocks, the index of the matching
        // factors.
        if (coded)
            Hnm6InverseTransformCodedAvx2(codedBlocks[k], naturalDequantisers_[k != 0].data(), block.values);
        else
            Hnm6InverseTransform(block.values, block.mask, c.level);
    };
    readAhead(0);
    transform(0, y);
    // One colour difference for the whole block when only the first coefficients are coded.
    const std::uint32_t cbMask = coded ? codedBlocks[1].mask : cb.mask;
    const std::uint32_t crMask = coded ? codedBlocks[2].mask : cr.mask;
    const bool flat = cbMask == 0x101 && crMask == 0x101;
    readAhead(1);
    if (!flat)
        transform(1, cb);
    readAhead(2);
    if (!flat)
        transform(2, cr);
    if (flat && coded) {
        // The coded form is normally dequantised by the transform, which a flat block skips, so
        // the one value is multiplied here. In the other form Hnm6ReadCoefficients was already
        // given the factors.
        cb.values[0] = codedBlocks[1].values[0] * dequantisers[1][0];
        cr.values[0] = codedBlocks[2].values[0] * dequantisers[2][0];
    }
    if (c.ahead) {
        c.aheadFrom = c.coefficients.Position();
        c.aheadTo = next.Position();
    }
    P* out = c.destination + static_cast<std::ptrdiff_t>(c.y) * c.pitch + c.x;
    if constexpr (std::is_same_v<P, Pixel24>) {
        if (flat) {
            // Convert24 takes 64 values for each component, so the single one is spread over the
            // block; ConvertFlatColour takes it as it is.
            std::fill(cb.values + 1, cb.values + 64, cb.values[0]);
            std::fill(cr.values + 1, cr.values + 64, cr.values[0]);
        }
        Hnm6ColourConverter::Convert24(y.values, cb.values, cr.values, out->bytes, c.pitch);
    } else if (flat) {
        colour_.ConvertFlatColour(y.values, cb.values[0], cr.values[0], out, c.pitch, c.level);
    } else {
        colour_.Convert(y.values, cb.values, cr.values, out, c.pitch, c.level);
    }
}

// Inter tree.

template <class P> void Hnm6Decoder::InterBlock(Context<P>& c) {
    // The trailing comments give the bits read on the way to each leaf. Bit 15 of a vector word
    // chooses between the two pictures here, so the transform needs three bits of its own from the
    // bit stream.
    if (c.bits.Bit() == 0) {
        if (c.bits.Bit() == 0) {
            Spiral(c, k8x8, 0, 0); // 00
        } else if (c.bits.Bit() == 0) {
            const int t = static_cast<int>(c.bits.Take(3)); // 010 t
            const std::uint16_t w = c.vectors.Next();
            Wide(c, k8x8, t, 0, 0, w, (w >> 15) != 0, 0);
        } else {
            TransformBlock(c); // 011
        }
        return;
    }
    if (c.bits.Bit() == 0) {
        if (c.bits.Bit() == 0) { // 100
            InterHalf(c, 0, 0, k8x4);
            InterHalf(c, 4, 0, k8x4);
        } else { // 101
            InterHalf(c, 0, 0, k4x8);
            InterHalf(c, 0, 4, k4x8);
        }
        return;
    }
    if (c.bits.Bit() == 0) {
        Skip(c, k8x8, 0, 0); // 110
    } else if (c.bits.Bit() == 0) {
        for (int q = 0; q < 4; ++q) // 1110
            InterQuarter(c, q);
    } else {
        c.Fail(kHnm6InvalidCode); // 1111
    }
}

// Two bits decide: spiral copy, wide copy, split into quarters, or skip. row and column place the
// half inside the block.
template <class P> void Hnm6Decoder::InterHalf(Context<P>& c, int row, int column, Shape shape) {
    switch (c.bits.Take(2)) {
    case 0:
        Spiral(c, shape, row, column);
        break;
    case 1: {
        const int t = static_cast<int>(c.bits.Take(3));
        const std::uint16_t w = c.vectors.Next();
        // The offset of 4 lets the bottom half repeat the top one: d7 = 4 and d8 = 128 start the
        // source at the block's own corner, which is already written. A whole block passes 0
        // instead.
        Wide(c, shape, t, row, column, w, (w >> 15) != 0, 4);
        break;
    }
    case 2: {
        // Top/bottom half k holds quarters 2k, 2k+1; left/right half k holds quarters k, k+2.
        const int k = shape == k8x4 ? row / 4 : column / 4;
        if (shape == k8x4) {
            InterQuarter(c, 2 * k);
            InterQuarter(c, 2 * k + 1);
        } else {
            InterQuarter(c, k);
            InterQuarter(c, k + 2);
        }
        break;
    }
    default:
        Skip(c, shape, row, column);
        break;
    }
}

// Quarters are numbered in raster order, so quarter 2 lies at row 4, column 0. One ends as a 4x4
// copy, two strips or four 2x2 cells; the pieces must be taken in the order of the calls, since
// they share the streams.
template <class P> void Hnm6Decoder::InterQuarter(Context<P>& c, int quarter) {
    const int row = (quarter >> 1) * 4;
    const int column = (quarter & 1) * 4;
    switch (c.bits.Take(2)) {
    case 0:
        Spiral(c, k4x4, row, column);
        return;
    case 1: {
        const int t = static_cast<int>(c.bits.Take(3));
        const std::uint16_t w = c.vectors.Next();
        Wide(c, k4x4, t, row, column, w, (w >> 15) != 0, 4);
        return;
    }
    case 2:
        if (c.bits.Bit() == 0) {
            Skip(c, k4x4, row, column); // 100
        } else {
            InterStrip(c, row, column, k4x2); // 101
            InterStrip(c, row + 2, column, k4x2);
        }
        return;
    default:
        if (c.bits.Bit() == 0) { // 110
            InterStrip(c, row, column, k2x4);
            InterStrip(c, row, column + 2, k2x4);
        } else { // 111
            InterCell(c, row, column);
            InterCell(c, row, column + 2);
            InterCell(c, row + 2, column);
            InterCell(c, row + 2, column + 2);
        }
        return;
    }
}

// Serves both strips, k4x2 (2 rows) and k2x4 (4 rows). Code 111 cuts the strip into two 2x2 cells,
// side by side for the first and one above the other for the second.
template <class P> void Hnm6Decoder::InterStrip(Context<P>& c, int row, int column, Shape shape) {
    if (c.bits.Bit() == 0) {
        Spiral(c, shape, row, column); // 0
    } else if (c.bits.Bit() == 0) {
        const std::uint16_t w = c.vectors.Next(); // 10
        Small(c, shape, row, column, w, (w >> 15) != 0);
    } else if (c.bits.Bit() == 0) {
        Skip(c, shape, row, column); // 110
    } else if (shape == k4x2) {
        InterCell(c, row, column); // 111
        InterCell(c, row, column + 2);
    } else {
        InterCell(c, row, column);
        InterCell(c, row + 2, column);
    }
}

// The smallest piece. It cannot be split, so the second bit already separates a vector copy from a
// skip.
template <class P> void Hnm6Decoder::InterCell(Context<P>& c, int row, int column) {
    if (c.bits.Bit() == 0) {
        Spiral(c, k2x2, row, column); // 0
    } else if (c.bits.Bit() == 0) {
        const std::uint16_t w = c.vectors.Next(); // 10
        Small(c, k2x2, row, column, w, (w >> 15) != 0);
    } else {
        Skip(c, k2x2, row, column); // 11
    }
}

// Key tree: every copy reads the picture being built.

template <class P> void Hnm6Decoder::KeyBlock(Context<P>& c) {
    // With no previous picture to read, this tree has neither spiral copies nor skips, and each
    // vector copy is made from the picture being built.
    switch (c.bits.Take(2)) {
    case 0:
        KeyHalf(c, 0, 0, k8x4);
        KeyHalf(c, 4, 0, k8x4);
        return;
    case 1:
        KeyHalf(c, 0, 0, k4x8);
        KeyHalf(c, 0, 4, k4x8);
        return;
    case 2:
        for (int q = 0; q < 4; ++q)
            KeyQuarter(c, q);
        return;
    default:
        if (c.bits.Bit() == 0) {
            TransformBlock(c); // 110
        } else {
            const int tt = static_cast<int>(c.bits.Take(2)); // 111 tt
            const std::uint16_t w = c.vectors.Next();
            // The source is always this picture, so bit 15 of the word is free to be the lowest
            // bit of the transform: tt = 2 with w = 0x8040 gives 5.
            Wide(c, k8x8, tt << 1 | w >> 15, 0, 0, w, true, 0);
        }
        return;
    }
}

// A 0 bit splits the half, a 1 bit copies it whole. Quarters are numbered as in KeyQuarter: the
// bottom half at row 4 gives 2 and 3, the right half at column 4 gives 1 and 3.
template <class P> void Hnm6Decoder::KeyHalf(Context<P>& c, int row, int column, Shape shape) {
    if (c.bits.Bit() == 0) {
        if (shape == k8x4) {
            KeyQuarter(c, 2 * (row / 4));
            KeyQuarter(c, 2 * (row / 4) + 1);
        } else {
            KeyQuarter(c, column / 4);
            KeyQuarter(c, column / 4 + 2);
        }
        return;
    }
    const int tt = static_cast<int>(c.bits.Take(2));
    const std::uint16_t w = c.vectors.Next();
    Wide(c, shape, tt << 1 | w >> 15, row, column, w, true, 4);
}

// Uses the same places for the quarters as InterQuarter, but the two bits settle the choice fully:
// whole copy, two flat strips, two upright strips or four cells.
template <class P> void Hnm6Decoder::KeyQuarter(Context<P>& c, int quarter) {
    const int row = (quarter >> 1) * 4;
    const int column = (quarter & 1) * 4;
    switch (c.bits.Take(2)) {
    case 0: {
        const int tt = static_cast<int>(c.bits.Take(2));
        const std::uint16_t w = c.vectors.Next();
        Wide(c, k4x4, tt << 1 | w >> 15, row, column, w, true, 4);
        return;
    }
    case 1:
        KeyStrip(c, row, column, k4x2);
        KeyStrip(c, row + 2, column, k4x2);
        return;
    case 2:
        KeyStrip(c, row, column, k2x4);
        KeyStrip(c, row, column + 2, k2x4);
        return;
    default:
        // Cells go in raster order, each with a vector word and no bit code of its own; cell 3
        // lies 2 rows down and 2 columns right.
        for (int cell = 0; cell < 4; ++cell)
            Small(c, k2x2, row + (cell >> 1) * 2, column + (cell & 1) * 2, c.vectors.Next(), true);
        return;
    }
}

// One bit chooses between a single copy with one vector word and two 2x2 cells with a word each.
template <class P> void Hnm6Decoder::KeyStrip(Context<P>& c, int row, int column, Shape shape) {
    if (c.bits.Bit() == 0) {
        Small(c, shape, row, column, c.vectors.Next(), true);
        return;
    }
    const bool wide = shape == k4x2;
    Small(c, k2x2, row, column, c.vectors.Next(), true);
    // The second cell is to the right in a k4x2 strip and below in a k2x4 one.
    Small(c, k2x2, wide ? row : row + 2, wide ? column + 2 : column, c.vectors.Next(), true);
}

namespace {
// The one decoder behind the three functions below, made on first use. They share its depth and
// tables, so the latest Init call decides how frames are decoded.
Hnm6Decoder& VideoDecoder() {
    static Hnm6Decoder decoder;
    return decoder;
}
} // namespace

// Sets up for 16-bit pixels at a fixed 640x480; Hnm6_Init15 does the same for depth 15.
void Hnm6_Init16() {
    VideoDecoder().Prepare(16, 640, 480);
}
void Hnm6_Init15() {
    VideoDecoder().Prepare(15, 640, 480);
}

// One of the Init functions has to come first. Neither chooses depth 24, so DecodeFrame treats
// both pointers as 16-bit pixels, as they are typed here. No pitch is passed, so its default
// applies.
int Hnm6_DecodeFrame(const std::uint8_t* frame, std::size_t size, const std::uint16_t* reference,
                     std::uint16_t* destination) {
    return VideoDecoder().DecodeFrame(frame, size, reference, destination);
}

} // namespace Velkgen
