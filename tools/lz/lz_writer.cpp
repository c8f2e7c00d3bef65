/*
 * Packs bytes into an LZ stream in which 32-bit control words and the bytes of the codes share one
 * output. The packer walks the input, looks for earlier copies through hash chains and hands each
 * literal or match to the stream writer, which reserves a new control word whenever the last is
 * full. The end code has to come last, after all data. The file form puts the unpacked size in
 * front, and the damaged forms are made by spoiling such a file or its stream.
 */
#include "tools/lz/lz_writer.h"

#include <algorithm>
#include <stdexcept>

namespace Velkgen::LzTool {

namespace {

// A long match has 13 bits for its distance, stored as 8192 minus the distance, so 1 to 8192 fit.
constexpr std::size_t kWindow = 8192;
// The length byte holds the length less 2, and 255 + 2 = 257.
constexpr std::size_t kMaxLength = 257;
constexpr std::size_t kHashSize = 1 << 15;
// Bounds the search on repetitive input; a longer match further down the chain may be missed.
constexpr int kChainSteps = 256;

// Reads three bytes, so the caller must have that many left. Different triples can share a value,
// which is why candidates are still compared byte by byte.
std::size_t Hash(const std::uint8_t* p) {
    return ((static_cast<std::size_t>(p[0]) << 10) ^ (static_cast<std::size_t>(p[1]) << 5) ^ p[2]) &
           (kHashSize - 1);
}

void PutSize(std::vector<std::uint8_t>& file, std::uint32_t size) {
    for (int i = 0; i < 4; ++i)
        file[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
}

} // namespace

// The word is remembered by index, since growing the vector may move its bytes. used_ starts at
// 32, so the first bit reserves the first word.
void LzStreamWriter::Bit(bool one) {
    if (used_ == 32) {
        word_ = bytes_.size();
        bytes_.insert(bytes_.end(), 4, 0);
        used_ = 0;
    }
    // Bits fill a little-endian word from its top: bit 0 is 0x80 of the fourth byte, bit 8 is 0x80
    // of the third.
    if (one)
        bytes_[word_ + static_cast<std::size_t>(3 - used_ / 8)] |=
            static_cast<std::uint8_t>(0x80 >> (used_ % 8));
    ++used_;
}

// The bit goes first: it may reserve a control word, which must stand before the byte it governs.
void LzStreamWriter::Literal(std::uint8_t byte) {
    Bit(true);
    Byte(byte);
}

void LzStreamWriter::ShortMatch(int n, std::uint8_t c) {
    Bit(false);
    Bit(false);
    Bit((n & 2) != 0);
    Bit((n & 1) != 0);
    Byte(c);
}

void LzStreamWriter::LongMatch(std::uint16_t w) {
    Bit(false);
    Bit(true);
    Byte(static_cast<std::uint8_t>(w));
    Byte(static_cast<std::uint8_t>(w >> 8));
}

void LzStreamWriter::LongMatch(std::uint16_t w, std::uint8_t m) {
    LongMatch(w);
    Byte(m);
}

void LzStreamWriter::Match(std::size_t distance, std::size_t length) {
    // Length 2 has the short code alone. In a long code its length less 2 would be 0, which ends
    // the data.
    if (distance < 1 || distance > kWindow || length < 2 || length > kMaxLength ||
        (length == 2 && distance > 256))
        throw std::invalid_argument("no code for this match");
    if (length <= 5 && distance <= 256) {
        ShortMatch(static_cast<int>(length - 2), static_cast<std::uint8_t>(256 - distance));
        return;
    }
    // Distance 300 and length 7 give 7892 << 3 = 0xF6A0, and with 5 in the low bits 0xF6A5,
    // written as A5 F6. Lengths from 10 leave the low bits 0 and add a byte.
    const auto w = static_cast<std::uint16_t>((kWindow - distance) << 3);
    if (length <= 9)
        LongMatch(static_cast<std::uint16_t>(w | (length - 2)));
    else
        LongMatch(w, static_cast<std::uint8_t>(length - 2));
}

void LzStreamWriter::End() {
    LongMatch(0, 0);
}

std::vector<std::uint8_t> PackLzStream(const std::vector<std::uint8_t>& bytes, LzMode mode) {
    LzStreamWriter writer;
    const std::size_t n = bytes.size();
    if (mode == LzMode::Literals) {
        for (std::uint8_t b : bytes)
            writer.Literal(b);
        writer.End();
        return writer.Bytes();
    }
    std::vector<std::int64_t> head(kHashSize, -1);
    std::vector<std::int64_t> previous(n, -1);
    // Called once for each position in rising order, so every chain runs from the nearest position
    // to the farthest. The last two positions have no full triple and are left out.
    const auto insert = [&](std::size_t at) {
        if (at + 3 > n)
            return;
        const std::size_t h = Hash(&bytes[at]);
        previous[at] = head[h];
        head[h] = static_cast<std::int64_t>(at);
    };
    std::size_t i = 0;
    while (i < n) {
        std::size_t bestLength = 0, bestDistance = 0;
        const std::size_t limit = std::min(kMaxLength, n - i);
        // Positions that share a hash and their first two bytes share the third too, so a chain
        // yields length 0, 1 or at least 3, and no pair too far away for a code.
        if (i + 3 <= n) {
            std::int64_t candidate = head[Hash(&bytes[i])];
            for (int step = 0; candidate >= 0 && step < kChainSteps; ++step) {
                const std::size_t at = static_cast<std::size_t>(candidate);
                if (i - at > kWindow)
                    break;
                std::size_t length = 0;
                // The copy may overlap the position being packed: "aaaa" becomes a literal and a
                // match of distance 1, length 3.
                while (length < limit && bytes[at + length] == bytes[i + length])
                    ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = i - at;
                    if (length == limit)
                        break;
                }
                candidate = previous[at];
            }
        }
        // A pair close behind is worth a short match.
        if (bestLength < 2 && i >= 1 && i + 2 <= n)
            for (std::size_t d = 1; d <= std::min<std::size_t>(256, i); ++d)
                if (bytes[i - d] == bytes[i] && bytes[i - d + 1] == bytes[i + 1]) {
                    bestLength = 2;
                    bestDistance = d;
                    break;
                }
        if (bestLength < 2) {
            writer.Literal(bytes[i]);
            insert(i);
            ++i;
            continue;
        }
        writer.Match(bestDistance, bestLength);
        // Positions inside the match are entered too, so later matches can start there.
        for (std::size_t k = 0; k < bestLength; ++k)
            insert(i + k);
        i += bestLength;
    }
    writer.End();
    return writer.Bytes();
}

std::vector<std::uint8_t> PackLzFile(const std::vector<std::uint8_t>& bytes, LzMode mode) {
    std::vector<std::uint8_t> file(4);
    PutSize(file, static_cast<std::uint32_t>(bytes.size()));
    const std::vector<std::uint8_t> stream = PackLzStream(bytes, mode);
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

std::vector<std::uint8_t> DamagedLzFile(const std::vector<std::uint8_t>& bytes, LzDamage damage) {
    std::vector<std::uint8_t> file = PackLzFile(bytes, LzMode::Greedy);
    switch (damage) {
    case LzDamage::CutShort:
        // The end code's three bytes are the file's last, so cutting four removes them; the size
        // field stays.
        file.resize(file.size() - std::min<std::size_t>(file.size() - 4, 4));
        break;
    case LzDamage::SizeTooSmall:
        PutSize(file, static_cast<std::uint32_t>(bytes.size() - 1));
        break;
    case LzDamage::SizeTooLarge:
        PutSize(file, static_cast<std::uint32_t>(bytes.size() + 1));
        break;
    case LzDamage::SizeHuge:
        PutSize(file, 0x7FFFFFFFu);
        break;
    case LzDamage::FarDistance: {
        LzStreamWriter writer;
        // As the first code it copies from one byte before the output. The size grows by its 3
        // bytes, so that the distance is the one thing wrong.
        writer.Match(1, 3);
        for (std::uint8_t b : bytes)
            writer.Literal(b);
        writer.End();
        file.resize(4);
        PutSize(file, static_cast<std::uint32_t>(bytes.size() + 3));
        file.insert(file.end(), writer.Bytes().begin(), writer.Bytes().end());
        break;
    }
    }
    return file;
}

} // namespace Velkgen::LzTool
