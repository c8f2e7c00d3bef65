/*
 * Turns RGB pictures, or hand-built trees of pieces, into HNM6 frames. All the ways in end at a
 * FrameWriter, which gathers bits, vectors, spiral codes and coefficient nibbles as separate
 * streams and joins them behind a header in Finish. Picture blocks pass through BlockSamples,
 * ForwardTransform and quantisation, then CodeCoefficients; inter frames also rebuild each block
 * as the decoder would, to judge whether a skip or copy is good enough. EncodeVideo decodes each
 * frame it has made and predicts the next from that result, so its frames must be made in order.
 */
#include "tools/hnm/hnm6_encoder.h"

#include "engine/media/hnm6_decoder.h"
#include "engine/media/hnm6_tables.h"
#include "engine/media/hnm6_transform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace Velkgen::HnmTool {

namespace {

// ---- Coefficient code ----

int ShortIndex(int v) {
    // Only meaningful for values that pass IsShort: whatever is not 1, 2 or -2 comes out as 3, the
    // index of -1.
    return v == 1 ? 0 : v == 2 ? 1 : v == -2 ? 2 : 3;
}
bool IsShort(int v) {
    return v == 1 || v == 2 || v == -2 || v == -1;
}
bool IsLong(int v) {
    return v != 0 && v >= -8 && v <= 8;
}
std::uint8_t LongNibble(int v) {
    // Maps 1..8 to 0..7 and -8..-1 to 8..15, so zero has no nibble and callers must check IsLong
    // first. For example 5 gives 4 and -1 gives 15.
    return static_cast<std::uint8_t>(v > 0 ? v - 1 : v + 16);
}

void SignedByte(std::vector<std::uint8_t>& out, int v) {
    // High half first: -3 is 0xFD and gives 15, then 13. The caller must have checked the range,
    // since the cast would silently wrap.
    const auto b = static_cast<std::uint8_t>(static_cast<std::int8_t>(v));
    out.push_back(b >> 4);
    out.push_back(b & 15);
}

int RunOf(const std::array<int, 64>& scan, int from, int last, bool (*kind)(int)) {
    int n = 0;
    // The bound on last is tested before the value is read, so a run that reaches position 63 does
    // not read past the array.
    while (from + n <= last && kind(scan[from + n]))
        ++n;
    return n;
}

// ---- Transform ----

// The decoder's one-dimensional transform in real arithmetic, as a matrix (outputs by inputs), and its
// inverse: the encoder's forward transform, so that coded blocks decode to what was measured.
struct Basis {
    double inverse[8][8];
};

void DecoderTransform(const double* c, double* o) {
    // The factors here must stay equal to the decoder's, because ForwardBasis inverts exactly this
    // function. An input of 1 in c[0] alone gives 1 in all eight outputs, so c[0] is the flat
    // part.
    const double t10 = c[0] + c[4], t11 = c[0] - c[4], t13 = c[2] + c[6];
    const double t12 = (c[2] - c[6]) * 1.5 - t13;
    const double t0 = t10 + t13, t3 = t10 - t13, t1 = t11 + t12, t2 = t11 - t12;
    const double z13 = c[5] + c[3], z10 = c[5] - c[3], z11 = c[1] + c[7], z12 = c[1] - c[7];
    const double t7 = z11 + z13, u11 = (z11 - z13) * 1.5, z5 = z12 + z10;
    const double u10 = (17 * z12 - 30 * z5) / 16, u12 = (30 * z5 - 40 * z10) / 16;
    const double t6 = u12 - t7, t5 = u11 - t6, t4 = u10 + t5;
    o[0] = t0 + t7, o[7] = t0 - t7, o[1] = t1 + t6, o[6] = t1 - t6;
    o[2] = t2 + t5, o[5] = t2 - t5, o[4] = t3 + t4, o[3] = t3 - t4;
}

const Basis& ForwardBasis() {
    static const Basis basis = [] {
        // The left half receives the transform, one column per unit input, and the right half the
        // identity. Row operations that turn the left half into the identity turn the right half
        // into the inverse. The static makes this happen once, on first use.
        double m[8][16] = {};
        for (int k = 0; k < 8; ++k) {
            double in[8] = {}, out[8];
            in[k] = 1;
            DecoderTransform(in, out);
            for (int o = 0; o < 8; ++o)
                m[o][k] = out[o];
            m[k][8 + k] = 1;
        }
        for (int col = 0; col < 8; ++col) { // Gauss-Jordan with partial pivoting
            int pivot = col;
            for (int r = col + 1; r < 8; ++r)
                if (std::fabs(m[r][col]) > std::fabs(m[pivot][col]))
                    pivot = r;
            std::swap(m[col], m[pivot]);
            // Copied before the division, since the loop overwrites m[col][col] with 1 on its way
            // along the row. The factor f below is copied for the same reason.
            const double p = m[col][col];
            for (double& v : m[col])
                v /= p;
            for (int r = 0; r < 8; ++r)
                if (r != col) {
                    const double f = m[r][col];
                    for (int j = 0; j < 16; ++j)
                        m[r][j] -= f * m[col][j];
                }
        }
        Basis b{};
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                b.inverse[r][c] = m[r][8 + c];
        return b;
    }();
    return basis;
}

// The three sample planes of a block, level-shifted, from the decoder's colour equations solved for
// Y, Cb and Cr. Biases centre each part within the 5 or 6 bits it keeps.
void BlockSamples(const RgbPicture& picture, int x, int y, double (*planes)[64]) {
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const std::uint8_t* p = picture.At(x + c, y + r);
            // Grey 100 becomes 104, 102, 104, so l is 102.8 and the three samples are -25.2, 0.6
            // and 0.25. The small chroma values are the effect of the biases and not an error.
            const double red = p[0] + 4.0, green = p[1] + 2.0, blue = p[2] + 4.0;
            const double l = 0.3 * red + 0.6 * green + 0.1 * blue;
            planes[0][r * 8 + c] = l - 128;
            planes[1][r * 8 + c] = (blue - l) / 2;
            planes[2][r * 8 + c] = (red - l - 0.8) / 1.6;
        }
}

// 16 x samples = T D T', so D = T^-1 (16 S) T^-1'. Each sum adds its terms in the order of k, eight sums
// side by side, so that the compiler may compute a row at once and every sum comes out the same.
void ForwardTransform(const double* samples, double* d) {
    const auto& inv = ForwardBasis().inverse;
    // Stored with k first so that the second pass can walk along a row of v for a fixed k, as the
    // first pass does with the samples.
    static const auto transposed = [] {
        std::array<std::array<double, 8>, 8> t{};
        for (int v = 0; v < 8; ++v)
            for (int k = 0; k < 8; ++k)
                t[k][v] = ForwardBasis().inverse[v][k];
        return t;
    }();
    // The first pass works down the columns and carries the factor 16, the second along the rows.
    // A plane of constant 10 gives 160 in d[0] and, but for rounding, zero elsewhere. Reordering
    // the additions could change the last bits of a sum, and so a rounded coefficient and the
    // bytes of the frame.
    double tmp[64];
    for (int u = 0; u < 8; ++u) {
        double* row = tmp + u * 8;
        for (int j = 0; j < 8; ++j)
            row[j] = 0;
        for (int k = 0; k < 8; ++k) {
            const double a = inv[u][k] * 16.0;
            for (int j = 0; j < 8; ++j)
                row[j] += a * samples[k * 8 + j];
        }
    }
    for (int u = 0; u < 8; ++u) {
        double* row = d + u * 8;
        for (int v = 0; v < 8; ++v)
            row[v] = 0;
        for (int k = 0; k < 8; ++k) {
            const double a = tmp[u * 8 + k];
            for (int v = 0; v < 8; ++v)
                row[v] += a * transposed[k][v];
        }
    }
}

// Divisors by position in the block (row * 8 + column) rather than by scan position, so they can
// be looked up with the same index as the transform's output.
struct NaturalDequantisers {
    std::array<std::int32_t, 64> luminance, chrominance;
};

NaturalDequantisers DequantisersByIndex(int quality) {
    const Hnm6Dequantisers scan = Hnm6DequantisersForQuality(quality);
    NaturalDequantisers n{};
    for (int i = 0; i < 64; ++i) {
        n.luminance[kHnm6ZigZag[i]] = scan.luminance[i];
        n.chrominance[kHnm6ZigZag[i]] = scan.chrominance[i];
    }
    return n;
}

// What the decoder makes of a transform block: 64 pixels.
void ReconstructBlock(const CoefficientSet& set, const NaturalDequantisers& dq,
                      const Hnm6ColourConverter& colour, std::uint16_t* out) {
    alignas(32) std::int32_t values[3][64];
    for (int comp = 0; comp < 3; ++comp) {
        const auto& q = comp == 0 ? dq.luminance : dq.chrominance;
        // The low byte marks columns and the next byte rows that hold a nonzero coefficient. Row 0
        // and column 0 are set from the start, which covers position 0 whatever its value. A
        // coefficient at k = 19 (row 2, column 3) adds 0x408 and makes the mask 0x509.
        std::uint32_t mask = 0x101;
        for (int i = 0; i < 64; ++i) {
            const int k = kHnm6ZigZag[i];
            values[comp][k] = set[comp][i] * q[k];
            if (i > 0 && set[comp][i] != 0)
                mask |= (1u << (k & 7)) | (0x100u << (k >> 3));
        }
        Hnm6InverseTransform(values[comp], mask);
    }
    colour.Convert(values[0], values[1], values[2], out, 8);
}

double BlockError(const RgbPicture& picture, int x, int y, const std::uint16_t* pixels, std::ptrdiff_t pitch,
                  int depth) {
    // A sum over 192 samples and not a mean, so limits compared with it must be scaled by 64 * 3.
    double sum = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            std::uint8_t rgb[3];
            RgbFrom16(pixels[r * pitch + c], depth, rgb);
            const std::uint8_t* p = picture.At(x + c, y + r);
            for (int i = 0; i < 3; ++i) {
                const double d = static_cast<double>(rgb[i]) - p[i];
                sum += d * d;
            }
        }
    return sum;
}

// The summed squared differences of a block against the same block of a picture already in RGB (pitch in
// pixels), as BlockError gives them; once the sum passes stop, the sum so far. The terms are whole numbers,
// so the sum is exact whatever the order.
std::int64_t BlockErrorRgb(const RgbPicture& picture, int x, int y, const std::uint8_t* rgb,
                           std::ptrdiff_t pitch, std::int64_t stop) {
    std::int64_t sum = 0;
    // The stop is tested between rows only. A block that equals stop is still followed to its end,
    // and a sum cut short is greater than stop, so a caller that accepts only smaller sums cannot
    // take a partial one for a match.
    for (int r = 0; r < 8 && sum <= stop; ++r) {
        const std::uint8_t* p = picture.At(x, y + r);
        const std::uint8_t* q = rgb + 3 * r * pitch;
        for (int i = 0; i < 24; ++i) {
            const int d = static_cast<int>(q[i]) - p[i];
            sum += d * d;
        }
    }
    return sum;
}

// ---- Scripted trees ----

enum class Level { Block, Half, Quarter, Strip, Cell };

[[noreturn]] void Refuse(bool key, Level level, PieceCode code) {
    static const char* const kLevels[] = {"block", "half", "quarter", "strip", "cell"};
    throw std::invalid_argument(std::string(key ? "key" : "inter") + " frame: a " +
                                kLevels[static_cast<int>(level)] + " cannot take code " +
                                std::to_string(static_cast<int>(code)));
}

void ExpectParts(const Piece& p, std::size_t n, bool key, Level level) {
    // Write calls this after it has put out the split's code but before any part. A throw
    // therefore leaves the writer half filled; EncodeScriptedFrame's writer is local and is
    // dropped with it.
    if (p.parts.size() != n)
        throw std::invalid_argument(std::string(key ? "key" : "inter") + " frame: split of level " +
                                    std::to_string(static_cast<int>(level)) + " needs " + std::to_string(n) +
                                    " parts, has " + std::to_string(p.parts.size()));
}

std::uint16_t WideWord(const Piece& p, bool bit15) {
    // The transform is checked here although at most one bit of it travels in the word; the rest
    // goes to the bit stream. Row part 5, column part 3 and bit 15 set give 5 + 384 + 0x8000 =
    // 0x8185.
    if (p.d7 < 0 || p.d7 > 127 || p.d8 < 0 || p.d8 > 255 || p.transform < 0 || p.transform > 7)
        throw std::invalid_argument("wide vector out of range");
    return static_cast<std::uint16_t>(p.d7 | p.d8 << 7 | (bit15 ? 0x8000 : 0));
}

std::uint16_t SmallWord(const Piece& p) {
    // The window fills bits 0..11 and the transform bits 12..14, so a value out of range would
    // spill into its neighbour. Window 100 with transform 3 gives 0x3064.
    if (p.window < 0 || p.window > 4095 || p.transform < 0 || p.transform > 7)
        throw std::invalid_argument("small vector out of range");
    return static_cast<std::uint16_t>(p.window | p.transform << 12 | (p.fromSelf ? 0x8000 : 0));
}

// The code of each piece, by frame kind and level.
struct CodeEntry {
    bool key;
    Level level;
    PieceCode code;
    unsigned bits;
    int count;
};

// Within one frame kind and level no code is the start of another, which lets a reader tell them
// apart without lengths; a new entry must keep this. EncodeKeyFrame and EncodeInterFrame write
// some of these codes as literals, so a change here must be made there too.
constexpr CodeEntry kCodes[] = {
    {false, Level::Block, PieceCode::Spiral, 0b00, 2},
    {false, Level::Block, PieceCode::Wide, 0b010, 3},
    {false, Level::Block, PieceCode::Transform, 0b011, 3},
    {false, Level::Block, PieceCode::SplitTopBottom, 0b100, 3},
    {false, Level::Block, PieceCode::SplitLeftRight, 0b101, 3},
    {false, Level::Block, PieceCode::Skip, 0b110, 3},
    {false, Level::Block, PieceCode::SplitQuarters, 0b1110, 4},
    {false, Level::Block, PieceCode::Invalid, 0b1111, 4},
    {false, Level::Half, PieceCode::Spiral, 0b00, 2},
    {false, Level::Half, PieceCode::Wide, 0b01, 2},
    {false, Level::Half, PieceCode::SplitQuarters, 0b10, 2},
    {false, Level::Half, PieceCode::Skip, 0b11, 2},
    {false, Level::Quarter, PieceCode::Spiral, 0b00, 2},
    {false, Level::Quarter, PieceCode::Wide, 0b01, 2},
    {false, Level::Quarter, PieceCode::Skip, 0b100, 3},
    {false, Level::Quarter, PieceCode::SplitWideStrips, 0b101, 3},
    {false, Level::Quarter, PieceCode::SplitTallStrips, 0b110, 3},
    {false, Level::Quarter, PieceCode::SplitCells, 0b111, 3},
    {false, Level::Strip, PieceCode::Spiral, 0b0, 1},
    {false, Level::Strip, PieceCode::Small, 0b10, 2},
    {false, Level::Strip, PieceCode::Skip, 0b110, 3},
    {false, Level::Strip, PieceCode::SplitCells, 0b111, 3},
    {false, Level::Cell, PieceCode::Spiral, 0b0, 1},
    {false, Level::Cell, PieceCode::Small, 0b10, 2},
    {false, Level::Cell, PieceCode::Skip, 0b11, 2},
    {true, Level::Block, PieceCode::SplitTopBottom, 0b00, 2},
    {true, Level::Block, PieceCode::SplitLeftRight, 0b01, 2},
    {true, Level::Block, PieceCode::SplitQuarters, 0b10, 2},
    {true, Level::Block, PieceCode::Transform, 0b110, 3},
    {true, Level::Block, PieceCode::Wide, 0b111, 3},
    {true, Level::Half, PieceCode::SplitQuarters, 0b0, 1},
    {true, Level::Half, PieceCode::Wide, 0b1, 1},
    {true, Level::Quarter, PieceCode::Wide, 0b00, 2},
    {true, Level::Quarter, PieceCode::SplitWideStrips, 0b01, 2},
    {true, Level::Quarter, PieceCode::SplitTallStrips, 0b10, 2},
    {true, Level::Quarter, PieceCode::SplitCells, 0b11, 2},
    {true, Level::Strip, PieceCode::Small, 0b0, 1},
    {true, Level::Strip, PieceCode::SplitCells, 0b1, 1},
    {true, Level::Cell, PieceCode::Small, 0, 0}, // the cells of a key quarter or strip carry no bits
};

// The level and number of a split's parts.
std::pair<Level, std::size_t> PartsOf(Level level, PieceCode code) {
    // Called only for split codes. The default case is SplitCells: four cells in a quarter, two in
    // a strip. SplitQuarters likewise depends on the level, giving four parts in a block and two
    // in a half.
    switch (code) {
    case PieceCode::SplitTopBottom:
    case PieceCode::SplitLeftRight:
        return {Level::Half, 2};
    case PieceCode::SplitQuarters:
        return {Level::Quarter, level == Level::Block ? 4 : 2};
    case PieceCode::SplitWideStrips:
    case PieceCode::SplitTallStrips:
        return {Level::Strip, 2};
    default:
        return {Level::Cell, level == Level::Quarter ? 4 : 2};
    }
}

void Write(FrameWriter& w, bool key, Level level, const Piece& p) {
    // Looking the code up first means that a piece not allowed at this level throws before
    // anything of it is written.
    const CodeEntry* entry = nullptr;
    for (const CodeEntry& e : kCodes)
        if (e.key == key && e.level == level && e.code == p.code)
            entry = &e;
    if (entry == nullptr)
        Refuse(key, level, p.code);
    w.Bits(entry->bits, entry->count);
    switch (p.code) {
    case PieceCode::Spiral:
        w.SpiralCode(p.spiral);
        break;
    case PieceCode::Wide:
        // In key frames the third transform bit travels as bit 15 of the vector; in inter frames bit 15
        // chooses the picture.
        if (key) {
            // Transform 5 (binary 101) sends 10 to the bit stream and its last 1 as bit 15.
            w.Bits(static_cast<unsigned>(p.transform) >> 1, 2);
            w.Vector(WideWord(p, (p.transform & 1) != 0));
        } else {
            w.Bits(static_cast<unsigned>(p.transform), 3);
            w.Vector(WideWord(p, p.fromSelf));
        }
        break;
    case PieceCode::Small:
        w.Vector(SmallWord(p));
        break;
    case PieceCode::Transform:
        w.Coefficients(p.coefficients);
        break;
    case PieceCode::Skip:
    case PieceCode::Invalid:
        break;
    default: {
        // Parts are written depth first, right after the split's own code, and each stream takes
        // its items in that same order. The recursion ends by itself, since each split leads to a
        // smaller level and cells have no split codes.
        const auto [partLevel, count] = PartsOf(level, p.code);
        ExpectParts(p, count, key, level);
        for (const Piece& part : p.parts)
            Write(w, key, partLevel, part);
        break;
    }
    }
}

} // namespace

// ---- Coefficient code ----

std::vector<std::uint8_t> CodeCoefficients(const std::array<int, 64>& scan) {
    // Checked before any output, for all positions, because a signed byte is the widest form a
    // value can take.
    for (int v : scan)
        if (v < -128 || v > 127)
            throw std::invalid_argument("coefficient " + std::to_string(v) + " outside -128..127");
    std::vector<std::uint8_t> out;
    SignedByte(out, scan[0]);
    // Trailing zeros are not coded one by one. If all but position 0 are zero, last stays 0, the
    // loop below does not run, and a first value of 5 gives just 0, 5, 0.
    int last = 63;
    while (last > 0 && scan[last] == 0)
        --last;
    int p = 1;
    while (p <= last) {
        int zeros = 0;
        // Needs no bound of its own: p <= last and scan[last] is not zero, so the count stops
        // there at the latest.
        while (scan[p + zeros] == 0)
            ++zeros;
        // Each nibble 1 stands for five zeros, leaving 0 to 4. Since p moves on as zeros shrinks,
        // p + zeros still points at the same nonzero value: 12 zeros give two of these and leave
        // 2.
        for (; zeros > 4; zeros -= 5, p += 5)
            out.push_back(1);
        const int n = p + zeros;
        const int v = scan[n];
        const int shortRun = RunOf(scan, n, last, &IsShort);
        const int longRun = RunOf(scan, n, last, &IsLong);
        // Values beyond 8 in magnitude have no form that includes a run of zeros, so each
        // remaining zero is a 14 of its own before the 15 and the two halves of the byte.
        if (!IsLong(v)) {
            for (; zeros > 0; --zeros, ++p)
                out.push_back(14);
            out.push_back(15);
            SignedByte(out, v);
            p = n + 1;
        } else if (zeros == 0) {
            // Two short values share one nibble: 1, -2 gives 10, 2. Otherwise one to three values
            // follow codes 11 to 13 with a nibble each, so a lone 5 gives 11, 4. The long run is
            // at least 1 here, as v has passed IsLong.
            if (shortRun >= 2) {
                out.push_back(10);
                out.push_back(static_cast<std::uint8_t>(ShortIndex(v) << 2 | ShortIndex(scan[n + 1])));
                p = n + 2;
            } else {
                const int count = std::min(longRun, 3);
                out.push_back(static_cast<std::uint8_t>(10 + count));
                for (int i = 0; i < count; ++i)
                    out.push_back(LongNibble(scan[n + i]));
                p = n + count;
            }
        } else if (shortRun >= 2) {
            // Both counts fit one nibble: 1 to 4 zeros and 2 to 5 values. Two zeros, then 1, -1, 2
            // give 8, 5, 3, 4; the last pair is half empty and padded with 0, which the value
            // count tells a reader to ignore.
            const int count = std::min(shortRun, 5);
            out.push_back(8);
            out.push_back(static_cast<std::uint8_t>((zeros - 1) << 2 | (count - 2)));
            for (int i = 0; i < count; i += 2)
                out.push_back(static_cast<std::uint8_t>(ShortIndex(scan[n + i]) << 2 |
                                                        (i + 1 < count ? ShortIndex(scan[n + i + 1]) : 0)));
            p = n + count;
        } else if ((v == 1 || v == -1) && zeros <= 3) {
            // The cheapest form, a single nibble from 2 to 7: two zeros and -1 give 5. Four zeros
            // would give 8 or 9, which are taken by other codes, hence the limit of 3.
            out.push_back(static_cast<std::uint8_t>(2 * zeros + (v < 0 ? 1 : 0)));
            p = n + 1;
        } else {
            // Any other values up to 8 in magnitude, one nibble each: four zeros and a 7 give 9,
            // 12, 6.
            const int count = std::min(longRun, 4);
            out.push_back(9);
            out.push_back(static_cast<std::uint8_t>((zeros - 1) << 2 | (count - 1)));
            for (int i = 0; i < count; ++i)
                out.push_back(LongNibble(scan[n + i]));
            p = n + count;
        }
    }
    // The end code 0 is left out when position 63 was coded, since the block is then full.
    if (p < 64)
        out.push_back(0);
    return out;
}

// ---- Pieces ----

Piece Piece::SpiralCopy(int code) {
    // Nothing is checked while a piece is built. Ranges, part counts and allowed codes are tested
    // when the piece is written, so a bad piece shows up as an exception from EncodeScriptedFrame.
    Piece p;
    p.code = PieceCode::Spiral;
    p.spiral = code;
    return p;
}

Piece Piece::WideCopy(int transform, int d7, int d8, bool fromSelf) {
    Piece p;
    p.code = PieceCode::Wide;
    p.transform = transform;
    p.d7 = d7;
    p.d8 = d8;
    p.fromSelf = fromSelf;
    return p;
}

Piece Piece::SmallCopy(int transform, int window, bool fromSelf) {
    Piece p;
    p.code = PieceCode::Small;
    p.transform = transform;
    p.window = window;
    p.fromSelf = fromSelf;
    return p;
}

Piece Piece::Skipped() {
    // Relies on Skip being the default code of Piece.
    return Piece{};
}

Piece Piece::TransformBlock(const CoefficientSet& coefficients) {
    Piece p;
    p.code = PieceCode::Transform;
    p.coefficients = coefficients;
    return p;
}

Piece Piece::Split(PieceCode code, std::vector<Piece> parts) {
    Piece p;
    p.code = code;
    p.parts = std::move(parts);
    return p;
}

// ---- Streams ----

void FrameWriter::Bits(unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        word_ = word_ << 1 | ((value >> i) & 1);
        // A full word is moved out at once, so wordBits_ stays within 0..31 between calls and a
        // code may straddle two words. Finish depends on this for its shift.
        if (++wordBits_ == 32) {
            words_.push_back(word_);
            word_ = 0;
            wordBits_ = 0;
        }
    }
}

void FrameWriter::Vector(std::uint16_t word) {
    // Low byte first.
    vectors_.push_back(static_cast<std::uint8_t>(word));
    vectors_.push_back(static_cast<std::uint8_t>(word >> 8));
}

void FrameWriter::SpiralCode(int code) {
    // Finish packs two codes into 24 bits, so a larger one would run into its partner.
    if (code < 0 || code > 4095)
        throw std::invalid_argument("spiral code " + std::to_string(code) + " outside 0..4095");
    spirals_.push_back(code);
}

void FrameWriter::Coefficients(const CoefficientSet& set) {
    for (const auto& component : set) {
        // The components follow each other without padding, so a block may begin in the middle of
        // a byte.
        const auto coded = CodeCoefficients(component);
        nibbles_.insert(nibbles_.end(), coded.begin(), coded.end());
    }
}

Bytes FrameWriter::Finish(std::int32_t qualityField) const {
    // Room for the header is reserved first, so each frame.size() below is already an offset from
    // the start of the frame. The header can only be filled in at the end, when all offsets are
    // known.
    Bytes frame(Hnm6FrameHeader::kSize);
    Hnm6FrameHeader h;
    h.quality = qualityField;
    h.bits = static_cast<std::int32_t>(frame.size());
    auto word = [&frame](std::uint32_t w) {
        for (int i = 0; i < 4; ++i)
            frame.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    };
    for (std::uint32_t w : words_)
        word(w);
    // The last bits are moved to the top of their word, where a full word has its earliest bits: a
    // lone 110 becomes 0xC0000000. The test also avoids a shift by 32, which is undefined.
    if (wordBits_ > 0)
        word(word_ << (32 - wordBits_));
    h.vectors = static_cast<std::int32_t>(frame.size());
    frame.insert(frame.end(), vectors_.begin(), vectors_.end());
    h.spirals = static_cast<std::int32_t>(frame.size());
    for (std::size_t i = 0; i < spirals_.size(); i += 2) {
        // The first code takes the low 12 bits: 0x123 and 0x456 give 0x456123, stored as 23 61 45.
        // An odd last code is paired with 0 and still takes three bytes.
        const std::uint32_t pair = static_cast<std::uint32_t>(spirals_[i]) |
                                   static_cast<std::uint32_t>(i + 1 < spirals_.size() ? spirals_[i + 1] : 0)
                                       << 12;
        for (int b = 0; b < 3; ++b)
            frame.push_back(static_cast<std::uint8_t>(pair >> (8 * b)));
    }
    h.coefficients = static_cast<std::int32_t>(frame.size());
    // The earlier nibble goes into the low half, so 15 followed by 13 is stored as 0xDF. An odd
    // last nibble gets a zero high half.
    for (std::size_t i = 0; i < nibbles_.size(); i += 2)
        frame.push_back(
            static_cast<std::uint8_t>(nibbles_[i] | (i + 1 < nibbles_.size() ? nibbles_[i + 1] << 4 : 0)));
    h.end = static_cast<std::int32_t>(frame.size());
    h.Write(frame.data());
    return frame;
}

// ---- Frames ----

Bytes EncodeScriptedFrame(bool key, int quality, const std::vector<Piece>& blocks) {
    FrameWriter w;
    for (const Piece& block : blocks)
        Write(w, key, Level::Block, block);
    // A key frame is marked by the negative sign of its quality field.
    return w.Finish(key ? -quality : quality);
}

CoefficientSet TransformCoefficients(const RgbPicture& picture, int x, int y, int quality) {
    // Kept between calls because this runs once per block, usually with the same quality; one copy
    // per thread needs no lock.
    static thread_local int cachedQuality = -1;
    static thread_local NaturalDequantisers dq;
    if (quality != cachedQuality) {
        dq = DequantisersByIndex(quality);
        cachedQuality = quality;
    }
    double planes[3][64];
    BlockSamples(picture, x, y, planes);
    CoefficientSet set{};
    for (int comp = 0; comp < 3; ++comp) {
        double d[64];
        ForwardTransform(planes[comp], d);
        const auto& q = comp == 0 ? dq.luminance : dq.chrominance;
        for (int i = 0; i < 64; ++i) {
            const int k = kHnm6ZigZag[i];
            const long v = std::lround(d[k] / q[k]);
            // The clamp keeps each value within what CodeCoefficients accepts, so extreme blocks
            // lose precision instead of throwing. With a divisor of 12, 160 becomes 13, which
            // decodes to 156 / 16 = 9.75 in place of 10.
            set[comp][i] = static_cast<int>(std::clamp(v, -128L, 127L));
        }
    }
    return set;
}

namespace {
void CheckSize(const RgbPicture& picture) {
    // The encoding loops step by 8 and read whole blocks, so any other size would have them read
    // beyond the picture.
    if (picture.width <= 0 || picture.height <= 0 || picture.width % 8 != 0 || picture.height % 8 != 0)
        throw std::invalid_argument("picture of " + std::to_string(picture.width) + " x " +
                                    std::to_string(picture.height) + " is not made of 8 x 8 blocks");
}
} // namespace

Bytes EncodeKeyFrame(const RgbPicture& picture, int quality) {
    CheckSize(picture);
    FrameWriter w;
    for (int y = 0; y < picture.height; y += 8)
        for (int x = 0; x < picture.width; x += 8) {
            // The transform code of a key frame. The same three bits mean skip in an inter frame.
            w.Bits(0b110, 3);
            w.Coefficients(TransformCoefficients(picture, x, y, quality));
        }
    return w.Finish(-quality);
}

Bytes EncodeInterFrame(const RgbPicture& picture, const std::uint16_t* previous, int quality,
                       const InterOptions& options) {
    CheckSize(picture);
    Hnm6ColourConverter colour;
    if (!colour.Prepare(options.depth))
        throw std::invalid_argument("depth " + std::to_string(options.depth) + " is neither 15 nor 16");
    const NaturalDequantisers dq = DequantisersByIndex(quality);
    // Scaled from a mean per sample to a block sum: the default of 4 gives 768.
    const double floor = options.toleratedError * 64 * 3;
    const int radius = std::clamp(options.searchRadius, 0, 31);
    const int w = picture.width, h = picture.height;
    // The previous picture's pixels as RGB once, for the search's many blocks.
    const std::size_t pixels = static_cast<std::size_t>(w) * h;
    // The array is created without being zeroed; the loop below sets every byte.
    const std::unique_ptr<std::uint8_t[]> shownRgb(new std::uint8_t[pixels * 3]);
    for (std::size_t i = 0; i < pixels; ++i)
        RgbFrom16(previous[i], options.depth, shownRgb.get() + 3 * i);
    FrameWriter out;
    for (int y = 0; y < h; y += 8)
        for (int x = 0; x < w; x += 8) {
            const CoefficientSet set = TransformCoefficients(picture, x, y, quality);
            std::uint16_t coded[64];
            ReconstructBlock(set, dq, colour, coded);
            // With the default options, a coded error of 1000 allows a skip or copy up to 2000,
            // while one of 100 would allow only 200 and is raised to 768.
            const double limit =
                std::max(BlockError(picture, x, y, coded, 8, options.depth) * options.copyAllowance, floor);

            const std::uint16_t* here = previous + static_cast<std::ptrdiff_t>(y) * w + x;
            // Skipping is tried first and taken as soon as it is within the limit, even if a
            // displaced copy would be closer, as it needs no data beyond its code.
            if (BlockError(picture, x, y, here, w, options.depth) <= limit) {
                out.Bits(0b110, 3);
                continue;
            }
            // The first smallest error of the displacements in this order; a sum past the best so far
            // is not followed to its end.
            std::int64_t best = std::numeric_limits<std::int64_t>::max();
            int bestCode = -1;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    // The source block must lie wholly inside the previous picture. Displacement
                    // (0, 0) is left out because it equals the skip just rejected.
                    if (x + dx < 0 || x + dx + 8 > w || y + dy < 0 || y + dy + 8 > h || (dx == 0 && dy == 0))
                        continue;
                    const std::uint8_t* from =
                        shownRgb.get() + 3 * (static_cast<std::ptrdiff_t>(y + dy) * w + x + dx);
                    const std::int64_t e = BlockErrorRgb(picture, x, y, from, w, best);
                    // Strictly less, so the earlier displacement wins a tie; a change of loop
                    // order could therefore change the frame.
                    if (e < best) {
                        best = e;
                        bestCode = Hnm6SpiralCode(dx, dy);
                    }
                }
            // bestCode is still -1 when no displacement was possible, as with a radius of 0 or a
            // picture of a single block.
            if (bestCode >= 0 && static_cast<double>(best) <= limit) {
                out.Bits(0b00, 2);
                out.SpiralCode(bestCode);
                continue;
            }
            out.Bits(0b011, 3);
            out.Coefficients(set);
        }
    return out.Finish(quality);
}

std::vector<Bytes> EncodeVideo(const std::vector<RgbPicture>& pictures, int quality,
                               const InterOptions& options) {
    std::vector<Bytes> frames;
    if (pictures.empty())
        return frames;
    const int w = pictures[0].width, h = pictures[0].height;
    Hnm6Decoder decoder;
    if (!decoder.Prepare(options.depth, w, h))
        throw std::invalid_argument("video of " + std::to_string(w) + " x " + std::to_string(h) +
                                    " at depth " + std::to_string(options.depth) + " cannot be coded");
    // shown holds the decoded previous picture. Before the first frame it is all zeros, and the
    // key frame is encoded without it.
    std::vector<std::uint16_t> shown(static_cast<std::size_t>(w) * h), next(shown.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (pictures[i].width != w || pictures[i].height != h)
            throw std::invalid_argument("picture " + std::to_string(i) + " of the video has another size");
        frames.push_back(i == 0 ? EncodeKeyFrame(pictures[i], quality)
                                : EncodeInterFrame(pictures[i], shown.data(), quality, options));
        // Predicting from the decoded picture and not from the source keeps the errors of coding
        // from piling up unseen over the frames.
        const int result =
            decoder.DecodeFrame(frames.back().data(), frames.back().size(), shown.data(), next.data());
        // A logic_error, unlike the argument errors above, because the frame comes from this
        // encoder and not from the caller.
        if (result != kHnm6Ok)
            throw std::logic_error(std::string("coded frame does not decode: ") + Hnm6ResultText(result));
        // The new picture becomes the reference for the next frame, and the old buffer is reused
        // as the next output.
        shown.swap(next);
    }
    return frames;
}

} // namespace Velkgen::HnmTool
