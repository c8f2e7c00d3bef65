// The HNM6 decoder at every vector level against the portable code (level None): the coefficient
// reader, the inverse transform and the colour conversion on random inputs, and whole frames — real
// pictures, scripted frames of every tree code and transform, damaged frames — to the same result code
// and the same pixels.
#include "engine/media/hnm6_decoder.h"
#include "tools/hnm/hnm6_encoder.h"
#include "tools/hnm/picture.h"

#include "platform/simd.h"
#include "tests/support/vector_levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace Velkgen {
namespace {

using platform::VectorLevel;

using TestSupport::PinnedLevel;
using TestSupport::VectorLevels;

struct ReadResult {
    std::vector<std::int32_t> values;
    std::uint32_t mask = 0;
    std::size_t position = 0;
    bool overrun = false;
    bool operator==(const ReadResult&) const = default;
};

// Reads blocks one after another from the stream until it ends or a count is reached.
std::vector<ReadResult> ReadAll(const std::vector<std::uint8_t>& bytes, VectorLevel level, int blocks) {
    const auto dequantisers = Hnm6DequantisersForQuality(60);
    Hnm6NibbleReader stream(bytes.data(), bytes.size());
    std::vector<ReadResult> out;
    for (int b = 0; b < blocks && stream.Remaining() > 0; ++b) {
        Hnm6CoefficientBlock block;
        std::memset(&block, 0x77, sizeof block);
        Hnm6ReadCoefficients(stream, (b % 3 ? dequantisers.chrominance : dequantisers.luminance).data(),
                             block, level);
        out.push_back({std::vector<std::int32_t>(block.values, block.values + 64), block.mask,
                       stream.Position(), stream.Overrun()});
    }
    return out;
}

TEST(Hnm6VectorLevels, CoefficientReadingGivesThePortableValuesMasksAndPositions) {
    std::mt19937 random(30);
    // Streams written by the writer from random scans, and streams of random nibbles (codes of every
    // kind, blocks cut at position 63, zero runs past it), long enough for the table and ending inside
    // a block.
    std::vector<std::vector<std::uint8_t>> streams;
    for (int s = 0; s < 40; ++s) {
        std::vector<std::uint8_t> nibbles;
        for (int b = 0; b < 60; ++b) {
            std::array<int, 64> scan{};
            const int density = static_cast<int>(random() % 64);
            for (int& v : scan)
                if (static_cast<int>(random() % 64) < density)
                    v = static_cast<int>(random() % 5) == 0 ? static_cast<int>(random() % 256) - 128
                                                            : static_cast<int>(random() % 9) - 4;
            const auto coded = HnmTool::CodeCoefficients(scan);
            nibbles.insert(nibbles.end(), coded.begin(), coded.end());
        }
        std::vector<std::uint8_t> bytes((nibbles.size() + 1) / 2);
        for (std::size_t i = 0; i < nibbles.size(); ++i)
            bytes[i / 2] |= static_cast<std::uint8_t>(nibbles[i] << (4 * (i & 1)));
        streams.push_back(bytes);
    }
    for (int s = 0; s < 200; ++s) {
        std::vector<std::uint8_t> bytes(100 + random() % 3000);
        // Fewer end codes than chance gives, so that blocks run long.
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(random());
            if ((b & 15) == 0 && random() % 4 != 0)
                b |= 1 + random() % 15;
        }
        streams.push_back(bytes);
    }
    for (std::size_t s = 0; s < streams.size(); ++s) {
        const auto expected = ReadAll(streams[s], VectorLevel::None, 1 << 20);
        for (const VectorLevel level : VectorLevels()) {
            const auto got = ReadAll(streams[s], level, 1 << 20);
            ASSERT_EQ(got.size(), expected.size()) << "stream " << s;
            for (std::size_t b = 0; b < got.size(); ++b) {
                SCOPED_TRACE("stream " + std::to_string(s) + " block " + std::to_string(b) + " at " +
                             platform::VectorLevelName(level));
                ASSERT_EQ(got[b].position, expected[b].position);
                ASSERT_EQ(got[b].mask, expected[b].mask);
                ASSERT_EQ(got[b].overrun, expected[b].overrun);
                ASSERT_EQ(got[b].values, expected[b].values);
            }
        }
    }
}

TEST(Hnm6VectorLevels, InverseTransformGivesThePortableValues) {
    std::mt19937 random(31);
    for (int round = 0; round < 3000; ++round) {
        alignas(32) std::int32_t values[64];
        // Sparse and full blocks of every size dequantised values take, and every mask shape (both
        // pass orders).
        const int range = 1 << (4 + round % 14);
        const int density = static_cast<int>(random() % 65);
        // Some blocks coded in the first column, the first row, or the first two or four rows only.
        const int shape = round % 5;
        std::uint32_t mask = 0;
        for (int k = 0; k < 64; ++k) {
            const bool inside = shape == 1   ? (k & 7) == 0
                                : shape == 2 ? k < 8
                                : shape == 3 ? k < 16
                                : shape == 4 ? k < 32
                                             : true;
            values[k] = inside && static_cast<int>(random() % 65) < density
                            ? static_cast<std::int32_t>(random() % (2u * range)) - range
                            : 0;
            if (values[k] != 0 || k == 0)
                mask |= (1u << (k & 7)) | (0x100u << (k >> 3));
        }
        // Masks may name rows and columns that hold only zeros (a coded zero), never the reverse.
        if (round % 7 == 0)
            mask |= static_cast<std::uint32_t>(random()) & 0xFFFF;
        std::int32_t expected[64];
        std::memcpy(expected, values, sizeof values);
        Hnm6InverseTransform(expected, mask, VectorLevel::None);
        for (const VectorLevel level : VectorLevels()) {
            std::int32_t got[64];
            std::memcpy(got, values, sizeof values);
            Hnm6InverseTransform(got, mask, level);
            ASSERT_EQ(0, std::memcmp(got, expected, sizeof got))
                << "round " << round << " mask " << mask << " at " << platform::VectorLevelName(level);
        }
    }
}

// The decoder's form at level Avx2: a block kept as coded bytes, dequantised as the transform loads it,
// against its values dequantised into their natural places and transformed by the portable code.
TEST(Hnm6VectorLevels, CodedBlocksTransformAsTheirDequantisedValues) {
    if (platform::HighestVectorLevel() < VectorLevel::Avx2)
        GTEST_SKIP() << "the processor has no AVX2";
    std::mt19937 random(34);
    for (int round = 0; round < 3000; ++round) {
        const auto dequantisers = Hnm6DequantisersForQuality(1 + static_cast<int>(random() % 100));
        const auto& scanDequantisers = round % 2 ? dequantisers.chrominance : dequantisers.luminance;
        std::int32_t natural[64];
        for (int p = 0; p < 64; ++p)
            natural[kHnm6ZigZag[p]] = scanDequantisers[p];
        // Scans filled up to a random position, densely or sparsely, with every byte value; the spill
        // past position 63 holds anything.
        Hnm6CodedBlock coded;
        for (auto& v : coded.values)
            v = static_cast<std::int8_t>(random());
        const int last = round % 4 == 0 ? static_cast<int>(random() % 3) : static_cast<int>(random() % 64);
        const int density = static_cast<int>(random() % 65);
        coded.mask = 0;
        alignas(32) std::int32_t expected[64] = {};
        for (int p = 0; p < 64; ++p) {
            const int k = kHnm6ZigZag[p];
            // Some blocks coded in the first column or the first row only.
            const bool outside = (round % 5 == 1 && (k & 7) != 0) || (round % 5 == 2 && k >= 8);
            if (p > last || outside || (p > 0 && static_cast<int>(random() % 64) >= density))
                coded.values[p] = 0;
            // Coded positions mark their row and column even where the value is zero.
            if (p <= last && !outside && (coded.values[p] != 0 || p == 0 || random() % 8 == 0))
                coded.mask |= (1u << (k & 7)) | (0x100u << (k >> 3));
            expected[k] = coded.values[p] * scanDequantisers[p];
        }
        Hnm6InverseTransform(expected, coded.mask, VectorLevel::None);
        alignas(32) std::int32_t got[64];
        Hnm6InverseTransformCodedAvx2(coded, natural, got);
        ASSERT_EQ(0, std::memcmp(got, expected, sizeof got)) << "round " << round << " mask " << coded.mask;
    }
}

TEST(Hnm6VectorLevels, ColourConversionGivesThePortablePixels) {
    std::mt19937 random(32);
    constexpr std::ptrdiff_t kPitch = 11;
    for (const int depth : {15, 16}) {
        Hnm6ColourConverter colour;
        ASSERT_TRUE(colour.Prepare(depth));
        for (int round = 0; round < 4000; ++round) {
            // Transform outputs around the picture's range and far past it on both sides, up to what the
            // 16-bit lanes narrow with saturation.
            const int range = 1 << (8 + round % 23);
            std::int32_t y[64], cb[64], cr[64];
            for (int k = 0; k < 64; ++k) {
                y[k] = static_cast<std::int32_t>(random() % (2u * range)) - range / 2;
                cb[k] = static_cast<std::int32_t>(random() % (2u * range)) - range;
                cr[k] = static_cast<std::int32_t>(random() % (2u * range)) - range;
                // Some blue differences that nearly cancel a large luminance, so that only their sum
                // lies within the blue part's limits.
                if (round % 5 == 4)
                    cb[k] = -8 * (y[k] >> 4) + static_cast<std::int32_t>(random() % 4096) - 2048;
            }
            std::vector<std::uint16_t> expected(8 * kPitch, 0x1234), flatExpected(8 * kPitch, 0x1234);
            colour.Convert(y, cb, cr, expected.data(), kPitch, VectorLevel::None);
            colour.ConvertFlatColour(y, cb[0], cr[0], flatExpected.data(), kPitch, VectorLevel::None);
            for (const VectorLevel level : VectorLevels()) {
                std::vector<std::uint16_t> got(8 * kPitch, 0x1234), flat(8 * kPitch, 0x1234);
                colour.Convert(y, cb, cr, got.data(), kPitch, level);
                colour.ConvertFlatColour(y, cb[0], cr[0], flat.data(), kPitch, level);
                ASSERT_EQ(got, expected) << "depth " << depth << " round " << round;
                ASSERT_EQ(flat, flatExpected) << "depth " << depth << " round " << round;
            }
        }
    }
}

// A picture with smooth shading, edges and fine grain.
HnmTool::RgbPicture Scene(int width, int height, int pan, unsigned seed) {
    HnmTool::RgbPicture p(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int u = x + pan;
            std::uint8_t* px = p.At(x, y);
            const double wave = 0.5 + 0.5 * std::sin((u + 2 * y) / 9.0);
            const bool inside = ((u / 21 + y / 17) & 1) == 0;
            px[0] = static_cast<std::uint8_t>(std::min(255.0, 230 * wave + random() % 25));
            px[1] = static_cast<std::uint8_t>(inside ? 250 - u % 200 : 20 + random() % 40);
            px[2] = static_cast<std::uint8_t>((u * 3 + y * 5) % 256);
        }
    return p;
}

struct Decoded {
    int result;
    std::vector<std::uint8_t> bytes;
};

// A frame decoded at one level into a picture of rows pitch pixels apart, which starts from a pattern
// (the bytes past each row and the blocks after a failure keep it).
Decoded DecodeAt(VectorLevel level, int depth, int width, int height, std::ptrdiff_t pitch,
                 const std::vector<std::uint8_t>& frame, const std::vector<std::uint8_t>* reference) {
    const PinnedLevel pinned(level);
    Hnm6Decoder decoder;
    EXPECT_TRUE(decoder.Prepare(depth, width, height));
    const std::size_t pixelBytes = depth == 24 ? 3 : 2;
    Decoded d{0, std::vector<std::uint8_t>(static_cast<std::size_t>(pitch) * height * pixelBytes)};
    for (std::size_t i = 0; i < d.bytes.size(); ++i)
        d.bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    d.result = decoder.DecodeFrame(frame.data(), frame.size(), reference ? reference->data() : nullptr,
                                   d.bytes.data(), pitch);
    return d;
}

// Every depth and a wider pitch: each level's result code and picture are the portable code's.
void ExpectSameAtEveryLevel(const std::vector<std::uint8_t>& frame, int width, int height, bool key,
                            const std::string& what) {
    for (const int depth : {16, 15, 24})
        for (const std::ptrdiff_t pitch :
             {static_cast<std::ptrdiff_t>(width), static_cast<std::ptrdiff_t>(width) + 24}) {
            const std::size_t pixelBytes = depth == 24 ? 3 : 2;
            std::vector<std::uint8_t> reference(static_cast<std::size_t>(pitch) * height * pixelBytes);
            for (std::size_t i = 0; i < reference.size(); ++i)
                reference[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
            const auto* r = key ? nullptr : &reference;
            const Decoded expected = DecodeAt(VectorLevel::None, depth, width, height, pitch, frame, r);
            for (const VectorLevel level : VectorLevels()) {
                const Decoded got = DecodeAt(level, depth, width, height, pitch, frame, r);
                ASSERT_EQ(got.result, expected.result) << what << " depth " << depth << " pitch " << pitch
                                                       << " at " << platform::VectorLevelName(level);
                ASSERT_TRUE(got.bytes == expected.bytes) << what << " depth " << depth << " pitch " << pitch
                                                         << " at " << platform::VectorLevelName(level);
            }
        }
}

TEST(Hnm6VectorLevels, RealPicturesDecodeAsThePortableCode) {
    for (const auto& [width, height] : {std::pair{128, 96}, std::pair{64, 64}}) {
        std::vector<HnmTool::RgbPicture> pictures;
        for (int i = 0; i < 3; ++i)
            pictures.push_back(Scene(width, height, 5 * i, 40u + static_cast<unsigned>(i)));
        for (const int quality : {20, 75, 100}) {
            const auto frames = HnmTool::EncodeVideo(pictures, quality);
            for (std::size_t f = 0; f < frames.size(); ++f)
                ExpectSameAtEveryLevel(frames[f], width, height, f == 0,
                                       "frame " + std::to_string(f) + " quality " + std::to_string(quality));
        }
    }
}

// Scripted frames: random pieces of every kind in both trees, transform blocks of random coefficients.
std::vector<HnmTool::Piece> RandomScript(bool key, int blocks, std::mt19937& random);

HnmTool::Piece RandomPiece(bool key, int rows, int columns, std::mt19937& random) {
    using HnmTool::Piece;
    using HnmTool::PieceCode;
    const bool small = rows <= 4 && columns <= 4 && (rows < 4 || columns < 4);
    const int pick = static_cast<int>(random() % 4);
    if (rows == 2 && columns == 2)
        return key || pick == 0
                   ? Piece::SmallCopy(static_cast<int>(random() % 8), static_cast<int>(random() % 4096))
               : pick == 1 ? Piece::SpiralCopy(static_cast<int>(random() % 4096))
                           : Piece::Skipped();
    if (small) {
        if (pick == 0 && !key)
            return Piece::SpiralCopy(static_cast<int>(random() % 4096));
        return Piece::SmallCopy(static_cast<int>(random() % 8), static_cast<int>(random() % 4096));
    }
    if (!key && pick == 0)
        return Piece::SpiralCopy(static_cast<int>(random() % 4096));
    if (!key && pick == 1)
        return Piece::Skipped();
    // Mostly from the rows just above the block, some from anywhere.
    const bool self = key || random() % 2 == 0;
    const int d7 = random() % 8 == 0 ? static_cast<int>(random() % 128)
                                     : (self ? 0 : 64) + static_cast<int>(random() % 9);
    return Piece::WideCopy(static_cast<int>(random() % 8), d7, static_cast<int>(random() % 256), self);
}

std::vector<HnmTool::Piece> RandomScript(bool key, int blocks, std::mt19937& random) {
    using HnmTool::Piece;
    using HnmTool::PieceCode;
    std::vector<Piece> script;
    for (int b = 0; b < blocks; ++b) {
        // The first row of blocks is transformed, so that the copies after it have pixels to read.
        const int pick = b < 8 ? 0 : static_cast<int>(random() % 6);
        if (pick <= 2) {
            HnmTool::CoefficientSet set{};
            const int density = static_cast<int>(random() % 64);
            for (auto& component : set)
                for (int& v : component)
                    if (static_cast<int>(random() % 64) < density)
                        v = static_cast<int>(random() % 41) - 20;
            if (pick == 2)
                for (std::size_t c = 1; c < set.size(); ++c)
                    std::fill(set[c].begin() + 1, set[c].end(), 0);
            script.push_back(Piece::TransformBlock(set));
        } else if (pick == 3) {
            script.push_back(Piece::Split(PieceCode::SplitTopBottom,
                                          {RandomPiece(key, 4, 8, random), RandomPiece(key, 4, 8, random)}));
        } else if (pick == 4) {
            std::vector<Piece> quarters;
            for (int q = 0; q < 4; ++q)
                quarters.push_back(
                    q % 2 ? RandomPiece(key, 4, 4, random)
                          : Piece::Split(PieceCode::SplitCells,
                                         {RandomPiece(key, 2, 2, random), RandomPiece(key, 2, 2, random),
                                          RandomPiece(key, 2, 2, random), RandomPiece(key, 2, 2, random)}));
            script.push_back(Piece::Split(PieceCode::SplitQuarters, std::move(quarters)));
        } else {
            script.push_back(RandomPiece(key, 8, 8, random));
        }
    }
    return script;
}

TEST(Hnm6VectorLevels, ScriptedAndDamagedFramesStopWhereThePortableCodeStops) {
    std::mt19937 random(33);
    constexpr int kW = 64, kH = 48;
    for (int round = 0; round < 24; ++round) {
        const bool key = round % 2 == 0;
        const auto frame = HnmTool::EncodeScriptedFrame(key, 1 + static_cast<int>(random() % 100),
                                                        RandomScript(key, (kW / 8) * (kH / 8), random));
        ExpectSameAtEveryLevel(frame, kW, kH, key, "scripted frame " + std::to_string(round));
        // Damaged: bytes changed past the header, or the frame cut short (its end moved with it).
        for (int damage = 0; damage < 6; ++damage) {
            auto bad = frame;
            if (damage % 2 == 0) {
                for (int n = 0; n < 1 + damage; ++n)
                    bad[Hnm6FrameHeader::kSize + random() % (bad.size() - Hnm6FrameHeader::kSize)] ^=
                        static_cast<std::uint8_t>(1 + random() % 255);
            } else {
                Hnm6FrameHeader h = Hnm6FrameHeader::Read(bad.data());
                h.end = h.coefficients + static_cast<std::int32_t>(random() % (h.end - h.coefficients + 1));
                h.Write(bad.data());
                bad.resize(static_cast<std::size_t>(h.end));
            }
            ExpectSameAtEveryLevel(bad, kW, kH, key,
                                   "damaged frame " + std::to_string(round) + "." + std::to_string(damage));
        }
    }
}

} // namespace
} // namespace Velkgen
