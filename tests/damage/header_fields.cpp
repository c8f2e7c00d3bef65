// The header fields the header damages change, for each binary kind of both worlds, found from the file's
// own bytes (its magic, or its layout where it has none): sizes, counts and offsets a reader trusts.
#include "tests/damage/sweep.h"

#include <cstring>

namespace damage_sweep {

namespace {

// A file shorter than the magic compares unequal, so no length check is needed first. The magic
// ends at its first zero byte, which is why the TrueType test below compares with an explicit
// length instead.
bool StartsWith(const std::string& bytes, const char* magic) {
    return bytes.compare(0, std::strlen(magic), magic) == 0;
}

// Goes from the last byte to the first, so the bytes 34 12 give 0x1234. There is no bounds check:
// the caller makes sure that at + width lies within the file.
std::uint32_t Little(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The same with the first byte highest, so 12 34 gives 0x1234. The caller checks the bounds here
// too.
std::uint32_t Big(const std::string& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The bytes of the palettes that follow a sprite or animation bank's flags.
std::size_t PaletteBytes(std::uint32_t flags) {
    // The two palettes add up when both flags are set: 512 + 1024 = 1536 bytes.
    return ((flags & 0x04) != 0 ? 512 : 0) + ((flags & 0x08) != 0 ? 1024 : 0);
}

// A JPEG's start-of-frame segment: its offset, or 0.
std::size_t StartOfFrame(const std::string& bytes) {
    // Starts at 2, past the start-of-image marker, so 0 is free to mean "none". The limit keeps at
    // + 9, the component count, inside the file, and callers read up to there without a check of
    // their own.
    for (std::size_t at = 2; at + 9 < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) != 0xFF)
            return 0;
        const auto marker = static_cast<unsigned char>(bytes[at + 1]);
        // C4, C8 and CC lie in the same range but are no frame headers: Huffman tables, a reserved
        // code and arithmetic coding conditions.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return at;
        // A segment's length counts its own two bytes but not the marker's: a first segment of
        // length 16 at offset 2 leads to 2 + 2 + 16 = 20. Even a length of 0 moves on by 2, so the
        // loop ends.
        at += 2 + Big(bytes, at + 2, 2);
    }
    return 0;
}

bool IsTga(const std::string& bytes) {
    // No magic: an image type of 1-3 or 9-11, a colour map of 0 or 1 and a depth of 8 to 32 bits.
    if (bytes.size() < 18)
        return false;
    const auto type = static_cast<unsigned char>(bytes[2]);
    const auto map = static_cast<unsigned char>(bytes[1]);
    const auto depth = static_cast<unsigned char>(bytes[16]);
    return map <= 1 && ((type >= 1 && type <= 3) || (type >= 9 && type <= 11)) &&
           (depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32);
}

} // namespace

// Tests run from the surest to the loosest: magics first, then extensions for kinds without one,
// and the TGA guess last. An unknown kind gives an empty list.
std::vector<HeaderField> HeaderFields(const std::string& path, const std::string& bytes) {
    std::vector<HeaderField> fields;
    const std::string extension = Lowered(fs::path(path).extension().string());
    // A field that does not fit wholly in the file is dropped, so the branches below can name
    // fixed offsets even for a file cut short.
    const auto field = [&](std::size_t offset, int width, bool big, const char* name) {
        if (offset + static_cast<std::size_t>(width) <= bytes.size())
            fields.push_back({offset, width, big, name});
    };
    if (StartsWith(bytes, "SPRVELK") || StartsWith(bytes, "SPWVELK ")) {
        // Sprite and animation banks: the count after the palettes, and the first entry of the table.
        const bool sprites = bytes[3] == 'R';
        // Both palettes present put the count at 12 + 1536 = 1548. With fewer than 12 bytes the
        // flags cannot be read; the offset then stays 12 and the fields are dropped as out of
        // range.
        const std::size_t count = 12 + (bytes.size() >= 12 ? PaletteBytes(Little(bytes, 8, 4)) : 0);
        field(count, sprites ? 4 : 2, false, sprites ? "the sprite count" : "the frame count");
        field(count + 4, 4, false, sprites ? "the first sprite's offset" : "the first frame's offset");
    } else if (StartsWith(bytes, "HNM6")) {
        field(8, 2, false, "the width");
        field(10, 2, false, "the height");
        field(12, 4, false, "the file size");
        field(16, 4, false, "the frame count");
        field(28, 4, false, "the read-ahead size");
        // The first block's size.
        field(32, 4, false, "the first block's size");
    } else if (StartsWith(bytes, "VELK_APC")) {
        field(12, 4, false, "the sample count");
        field(16, 4, false, "the sample rate");
    } else if (StartsWith(bytes, "JPEG6   ")) {
        static const char* const kStreams[] = {"the front stream's size", "the back stream's size",
                                               "the up stream's size",    "the down stream's size",
                                               "the left stream's size",  "the right stream's size"};
        for (std::size_t face = 0; face < 6; ++face)
            field(16 + 4 * face, 4, false, kStreams[face]);
    } else if (StartsWith(bytes, "\xFF\xD8\xFF")) {
        field(4, 2, true, "the first segment's length");
        if (const std::size_t frame = StartOfFrame(bytes); frame != 0) {
            // Before the height come the marker (2 bytes), the length (2) and the sample precision
            // (1), hence + 5.
            field(frame + 5, 2, true, "the height");
            field(frame + 7, 2, true, "the width");
            field(frame + 9, 1, false, "the component count");
        }
    } else if (StartsWith(bytes, "RIFF")) {
        field(4, 4, false, "the RIFF size");
        // The fixed offsets 16, 22 and 32 hold when the format chunk directly follows the 12 bytes
        // of the RIFF header.
        field(16, 4, false, "the format chunk's size");
        field(22, 2, false, "the channel count");
        field(32, 2, false, "the block size");
        if (const std::size_t data = bytes.find("data", 12); data != std::string::npos)
            field(data + 4, 4, false, "the data size");
    } else if (StartsWith(bytes, "WAM  ")) {
        field(36, 4, false, "the scene record's size");
        field(56, 4, false, "the scene's record count");
    } else if (StartsWith(bytes, "ZAPFILE")) {
        field(16, 4, false, "the unpacked size");
        field(20, 4, false, "the first literal's count");
    } else if (StartsWith(bytes, "KUVO")) {
        field(4, 4, false, "the version chunk's length");
        // The first chunk's length has to be readable before it can lead to the second: a length
        // of 4 puts the second tag at 12 and its length at 16.
        if (bytes.size() >= 12)
            // After the first chunk's tag, length and data, the second chunk's tag, then its length.
            field(12 + Little(bytes, 4, 4), 4, false, "the second chunk's length");
    } else if (StartsWith(bytes, "ZEZOVUVI")) {
        field(12, 2, true, "the widest glyph's width");
        field(14, 2, true, "the line height");
    } else if (bytes.compare(0, 4, std::string("\0\1\0\0", 4)) == 0 && extension == ".ttf") {
        // TrueType: the table count, the first table's offset and length.
        field(4, 2, true, "the table count");
        // The table directory starts at 12, and each entry holds a tag, a checksum, an offset and
        // a length of 4 bytes each: the first entry's offset is at 20, its length at 24.
        field(20, 4, true, "the first table's offset");
        field(24, 4, true, "the first table's length");
    } else if (extension == ".db") {
        field(4, 4, false, "the file version");
        field(12, 4, false, "the record count");
    } else if (extension == ".zbf") {
        field(28, 4, false, "the width");
        field(32, 4, false, "the height");
    } else if (extension == ".vki") {
        field(0, 4, true, "the first glyph's offset");
        field(4, 4, true, "the second glyph's offset");
    } else if (extension == ".spz") {
        field(0, 4, false, "the unpacked size");
    } else if (extension == ".spp") {
        field(4, 4, false, "the first mark's number");
        field(20, 4, false, "the first mark's sample");
    } else if (IsTga(bytes)) {
        field(0, 1, false, "the picture name's length");
        field(12, 2, false, "the width");
        field(14, 2, false, "the height");
    }
    return fields;
}

// Gives the width first, though a JPEG stores the height first. The reads need no check here:
// StartOfFrame and IsTga have already made sure that the bytes are there.
std::pair<int, int> PictureSize(const std::string& bytes) {
    if (StartsWith(bytes, "\xFF\xD8\xFF")) {
        if (const std::size_t frame = StartOfFrame(bytes); frame != 0)
            return {static_cast<int>(Big(bytes, frame + 7, 2)), static_cast<int>(Big(bytes, frame + 5, 2))};
    } else if (IsTga(bytes)) {
        return {static_cast<int>(Little(bytes, 12, 2)), static_cast<int>(Little(bytes, 14, 2))};
    }
    // Also the answer for a JPEG in which no frame header is found.
    return {0, 0};
}

} // namespace damage_sweep
