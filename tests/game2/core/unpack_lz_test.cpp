// The unpacker of packed files: hand-built streams of every code, overlapping copies, round trips
// through both packer modes, and damaged streams that must fail inside their buffers.
#include "game2/core/unpack_lz.h"
#include "tools/lz/lz_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Velkgen::LzTool::LzDamage;
using Velkgen::LzTool::LzMode;
using Velkgen::LzTool::LzStreamWriter;

std::vector<std::uint8_t> Unpack(const std::vector<std::uint8_t>& stream, std::size_t size,
                                 std::int32_t& result) {
    std::vector<std::uint8_t> out(size);
    result = UnpackLz(stream.data(), stream.size(), out.data(), out.size());
    return out;
}

TEST(UnpackLz, ThirtyTwoLiteralsThenTheEndMarker) {
    // One control word of 32 one bits, 32 bytes, then a word for the end marker's bits.
    std::vector<std::uint8_t> stream = {0xFF, 0xFF, 0xFF, 0xFF};
    for (int i = 0; i < 32; ++i)
        stream.push_back(static_cast<std::uint8_t>(i * 7));
    // End marker: bits 0 then 1 (0x40000000), the word 0 and the byte 0.
    for (std::uint8_t b : {0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00})
        stream.push_back(b);
    std::int32_t result = 0;
    const auto out = Unpack(stream, 40, result);
    EXPECT_EQ(result, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(out[static_cast<std::size_t>(i)], static_cast<std::uint8_t>(i * 7));
}

TEST(UnpackLz, ShortAndLongMatchesByHand) {
    // Bits: 1 (literal), 0 0 0 0 (short match n = 0), then 0 1 (long) ... end.
    {
        // Literal 'A', short match a, b = 0, 0, c = 255: distance 1, length 2 -> "AAA".
        LzStreamWriter w;
        w.Literal('A');
        w.ShortMatch(0, 255);
        w.End();
        std::int32_t result = 0;
        const auto out = Unpack(w.Bytes(), 8, result);
        ASSERT_EQ(result, 3);
        EXPECT_EQ(std::string(out.begin(), out.begin() + 3), "AAA");
        // Checked against the bits as written by hand: 1 0000 01 -> 0x82 in the top byte.
        EXPECT_EQ(w.Bytes()[3], 0x82);
    }
    {
        // w = 65531: distance 1, k = 3 -> five more copies of the last byte.
        LzStreamWriter w;
        w.Literal('z');
        w.LongMatch(65531);
        w.End();
        std::int32_t result = 0;
        const auto out = Unpack(w.Bytes(), 8, result);
        ASSERT_EQ(result, 6);
        EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "zzzzzz");
    }
    {
        // A long match with k = 0 takes its length from the next byte: m = 10 -> 12 bytes.
        LzStreamWriter w;
        w.Literal('a');
        w.Literal('b');
        w.LongMatch(static_cast<std::uint16_t>((8192 - 2) << 3), 10);
        w.End();
        std::int32_t result = 0;
        const auto out = Unpack(w.Bytes(), 20, result);
        ASSERT_EQ(result, 14);
        EXPECT_EQ(std::string(out.begin(), out.begin() + 14), "ababababababab");
    }
}

TEST(UnpackLz, AMatchStartingOnTheLastBitOfAWordReadsTheNextWordFirst) {
    // 31 literals use 31 bits; the match's first bit is the word's last; its kind bit comes from the next
    // word, which the writer places before the match's bytes, as the unpacker reads it.
    LzStreamWriter w;
    for (int i = 0; i < 31; ++i)
        w.Literal(static_cast<std::uint8_t>('a' + i % 26));
    w.ShortMatch(3, 256 - 4); // distance 4, length 5
    w.End();
    const auto& bytes = w.Bytes();
    // Word 1, 31 literal bytes, then word 2 at byte 35, then the match byte.
    EXPECT_EQ(bytes[0] & 1, 0); // the word's last bit: the match's 0
    std::int32_t result = 0;
    const auto out = Unpack(bytes, 64, result);
    ASSERT_EQ(result, 36);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out[static_cast<std::size_t>(31 + i)], out[static_cast<std::size_t>(27 + i)]);
}

TEST(UnpackLz, RoundTripsThroughBothModes) {
    std::mt19937 random(51);
    std::vector<std::vector<std::uint8_t>> inputs;
    std::vector<std::uint8_t> noise(5000);
    for (auto& b : noise)
        b = static_cast<std::uint8_t>(random());
    inputs.push_back(noise);
    // A picture: 16-bit pixels of soft gradients with runs.
    std::vector<std::uint8_t> picture;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 200; ++x) {
            const auto v = static_cast<std::uint16_t>(((x / 8) << 10) | ((y / 4) << 5) | ((x + y) / 16));
            picture.push_back(static_cast<std::uint8_t>(v));
            picture.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    inputs.push_back(picture);
    inputs.push_back(std::vector<std::uint8_t>(20000, 0x5A));
    inputs.push_back({});
    for (const auto& input : inputs)
        for (LzMode mode : {LzMode::Greedy, LzMode::Literals}) {
            const auto stream = Velkgen::LzTool::PackLzStream(input, mode);
            std::vector<std::uint8_t> out(input.size());
            EXPECT_EQ(UnpackLz(stream.data(), stream.size(), out.data(), out.size()),
                      static_cast<std::int32_t>(input.size()));
            EXPECT_EQ(out, input);
        }
    // The greedy packer packs what repeats.
    EXPECT_LT(Velkgen::LzTool::PackLzStream(inputs[1], LzMode::Greedy).size(), inputs[1].size() / 2);
}

TEST(UnpackLz, DamagedStreamsFailInsideTheirBuffers) {
    std::vector<std::uint8_t> input(3000);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<std::uint8_t>((i * i) >> 3);
    const auto unpackFile = [](const std::vector<std::uint8_t>& file) {
        const std::uint32_t size =
            file[0] | file[1] << 8 | file[2] << 16 | static_cast<std::uint32_t>(file[3]) << 24;
        std::vector<std::uint8_t> out(std::min<std::uint32_t>(size, 1u << 20));
        return std::make_pair(UnpackLz(file.data() + 4, file.size() - 4, out.data(), out.size()), size);
    };
    for (LzDamage damage : {LzDamage::CutShort, LzDamage::SizeTooSmall, LzDamage::FarDistance}) {
        const auto [result, size] = unpackFile(Velkgen::LzTool::DamagedLzFile(input, damage));
        EXPECT_EQ(result, -1) << static_cast<int>(damage);
    }
    // A size that says more fits, but not exactly the size comes out: the loader refuses that.
    const auto [larger, size] = unpackFile(Velkgen::LzTool::DamagedLzFile(input, LzDamage::SizeTooLarge));
    EXPECT_EQ(larger, static_cast<std::int32_t>(input.size()));
    EXPECT_NE(static_cast<std::uint32_t>(larger), size);
    // Every cut of a good stream fails or stops without reading past it.
    const auto stream = Velkgen::LzTool::PackLzStream(input, LzMode::Greedy);
    std::vector<std::uint8_t> out(input.size());
    for (std::size_t n = 0; n + 1 < stream.size(); n += 7) {
        const std::vector<std::uint8_t> cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(UnpackLz(cut.data(), cut.size(), out.data(), out.size()), -1) << n;
    }
    // An output buffer one byte short fails.
    std::vector<std::uint8_t> small(input.size() - 1);
    EXPECT_EQ(UnpackLz(stream.data(), stream.size(), small.data(), small.size()), -1);
}

} // namespace
