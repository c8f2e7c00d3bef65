// The sprite bank layout shared by the library's encoder and loader and the blitter that reads it
// (docs/sprite-format.md describes it in full).
#pragma once

#include <cstdint>
#include <cstring>

namespace Velkgen {

// A bank as the loader leaves it in its caller's buffer. Where the file had its 8-byte magic, the loader
// keeps the number of bank bytes that follow and the bank's kind, so that every reader of the bank can
// check its offsets against its real size; the bank itself (flags word first) follows. Reach it only
// through the functions below.
struct SprBankData;
using SpwBankData = SprBankData;

inline constexpr std::uint32_t kSprBankHeaderSize = 8;
enum SprBankKind : std::uint32_t {
    kSprKindSprites = 1,    // "SPRVELK " or "SPRVELK1"
    kSprKindAnimations = 2, // "SPWVELK "
};

// Flags word bits.
enum SprBankFlag : std::uint32_t {
    kSprPixelSizeMask = 0x0F,
    kSprPalette512 = 0x04,
    kSprPalette1024 = 0x08,
    kSprAlpha = 0x10,
    kSprRunLength = 0x20,
    kSprDirectColour = 0x80, // 16-bit colour words; converted on an RGB565 screen
    kSprShadowWithoutLevel = 0x200,
    kSprHotSpot = 0x800,
};

inline constexpr std::uint32_t kSprPalette512Bytes = 512;
inline constexpr std::uint32_t kSprPalette1024Bytes = 1024;

// The palette blocks that follow the flags word.
constexpr std::uint32_t SprPaletteBytes(std::uint32_t flags) {
    return ((flags & kSprPalette512) ? kSprPalette512Bytes : 0) +
           ((flags & kSprPalette1024) ? kSprPalette1024Bytes : 0);
}

// Run kinds of rows with alpha; 4 stands for the row's start (as the previous kind) and end.
enum SprRunKind : int {
    kSprRunTransparent = 0,
    kSprRunOpaque = 1,
    kSprRunTranslucent = 2,
    kSprRunShadow = 3,
    kSprRunRowEdge = 4,
};
// Rows without alpha have kinds 0 (transparent) and 1 (opaque); 2 is the row's start and end.
inline constexpr int kSprOpaqueRowEdge = 2;

// A control byte is code[previous][kind] | ((length - 1) << shift[previous][kind]).
inline constexpr std::uint8_t kSprAlphaShift[5][5] = {
    {3, 3, 1, 2, 0}, {3, 3, 1, 3, 3}, {2, 2, 3, 3, 2}, {2, 3, 2, 3, 2}, {1, 3, 3, 3, 3}};
inline constexpr std::uint8_t kSprAlphaCode[5][5] = {
    {4, 0, 1, 2, 0}, {4, 6, 1, 2, 0}, {1, 3, 4, 0, 2}, {3, 0, 1, 4, 2}, {1, 4, 2, 6, 0}};
inline constexpr std::uint8_t kSprOpaqueShift[3][3] = {{1, 1, 0}, {2, 1, 2}, {1, 2, 2}};
inline constexpr std::uint8_t kSprOpaqueCode[3][3] = {{0, 1, 0}, {2, 1, 0}, {1, 2, 0}};

// Transparent pixels are never the last of a row (the pixels right of the last visible one are not
// coded), so a row never ends after one; the byte that would end it there reads as the next kind.
struct SprControlTable {
    std::uint8_t kind[5][256];
    std::uint16_t length[5][256];
};

template <int Kinds>
constexpr SprControlTable MakeSprControlTable(const std::uint8_t (&shift)[Kinds][Kinds],
                                              const std::uint8_t (&code)[Kinds][Kinds]) {
    SprControlTable table{};
    for (int previous = 0; previous < Kinds; ++previous)
        for (int byte = 0; byte < 256; ++byte) {
            table.kind[previous][byte] = 0xFF;
            for (int kind = 0; kind < Kinds; ++kind) {
                const int s = shift[previous][kind];
                if ((byte & ((1 << s) - 1)) == code[previous][kind]) {
                    table.kind[previous][byte] = static_cast<std::uint8_t>(kind);
                    table.length[previous][byte] = static_cast<std::uint16_t>((byte >> s) + 1);
                    break;
                }
            }
        }
    return table;
}

inline constexpr SprControlTable kSprAlphaControls = MakeSprControlTable<5>(kSprAlphaShift, kSprAlphaCode);
inline constexpr SprControlTable kSprOpaqueControls = MakeSprControlTable<3>(kSprOpaqueShift, kSprOpaqueCode);

// Little-endian fields.
inline std::int32_t SprReadInt32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int16_t SprReadInt16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}
inline std::uint16_t SprReadWord(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline void SprWriteWord(std::uint8_t* p, std::uint16_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}
inline void SprWriteInt32(std::uint8_t* p, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The bank's header and bytes.
inline std::uint32_t SprBank_Size(const SprBankData* bank) {
    std::uint32_t size;
    std::memcpy(&size, bank, sizeof size);
    return size;
}
inline std::uint32_t SprBank_Kind(const SprBankData* bank) {
    std::uint32_t kind;
    std::memcpy(&kind, reinterpret_cast<const std::uint8_t*>(bank) + 4, sizeof kind);
    return kind;
}
inline const std::uint8_t* SprBank_Bytes(const SprBankData* bank) {
    return reinterpret_cast<const std::uint8_t*>(bank) + kSprBankHeaderSize;
}
inline std::uint8_t* SprBank_Bytes(SprBankData* bank) {
    return reinterpret_cast<std::uint8_t*>(bank) + kSprBankHeaderSize;
}
// Writes the header in front of size bank bytes.
inline void SprBank_SetHeader(void* buffer, std::uint32_t size, std::uint32_t kind) {
    std::memcpy(buffer, &size, sizeof size);
    std::memcpy(static_cast<std::uint8_t*>(buffer) + 4, &kind, sizeof kind);
}
inline SprBankData* SprBank_From(void* buffer) {
    return static_cast<SprBankData*>(buffer);
}
inline const SprBankData* SprBank_From(const void* buffer) {
    return static_cast<const SprBankData*>(buffer);
}

} // namespace Velkgen
