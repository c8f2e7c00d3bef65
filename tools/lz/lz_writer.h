// The packer of the second game's packed files (a 4-byte unpacked size, then control words and the bytes
// they govern): greedy matches or literals only, a writer of single codes for hand-built streams, and
// damaged files for the readers' tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velkgen::LzTool {

enum class LzMode {
    Greedy,   // the longest match within reach at each position, else a literal
    Literals, // every byte a literal
};

// Codes one at a time: a control word is reserved where the output stands whenever a bit is needed and
// the last word's 32 bits are used, as the unpacker reads them.
class LzStreamWriter {
public:
    void Literal(std::uint8_t byte);
    // n 0..3 (length n + 2), c the distance byte (distance 256 - c).
    void ShortMatch(int n, std::uint8_t c);
    // The word w (distance 8192 - (w >> 3), length (w & 7) + 2); with w & 7 == 0, the byte m follows
    // (length m + 2; 0 ends the data).
    void LongMatch(std::uint16_t w);
    void LongMatch(std::uint16_t w, std::uint8_t m);
    // A match of distance 1..8192 and length 2..257 in the shortest code.
    void Match(std::size_t distance, std::size_t length);
    void End();
    // A control bit alone, for streams that end in the middle of a code.
    void Bit(bool one);
    void Byte(std::uint8_t byte) { bytes_.push_back(byte); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t word_ = 0;
    int used_ = 32;
};

// The packed stream of the bytes, with its end marker (no size in front).
std::vector<std::uint8_t> PackLzStream(const std::vector<std::uint8_t>& bytes, LzMode mode);
// The packed file: the unpacked size, then the stream.
std::vector<std::uint8_t> PackLzFile(const std::vector<std::uint8_t>& bytes, LzMode mode);

enum class LzDamage {
    CutShort,     // the stream cut before its end marker
    SizeTooSmall, // the size field says one byte less than the stream makes
    SizeTooLarge, // the size field says one byte more than the stream makes
    SizeHuge,     // the size field says 0x7FFFFFFF
    FarDistance,  // a first code that copies from before the output's start
};
// A damaged packed file made from a good one of these bytes.
std::vector<std::uint8_t> DamagedLzFile(const std::vector<std::uint8_t>& bytes, LzDamage damage);

} // namespace Velkgen::LzTool
