// The interpreter's blocks of the save games: the chapter number, the variables, the flags and the music
// script, each as exactly its size in little-endian bytes.
#include "engine/media/spr_format.h"
#include "game1/scene/interp.h"
#include "game1/scene/interp_internal.h"

#include <cstring>

void Interp_WriteChapterBlock(std::uint8_t* out) {
    Velkgen::SprWriteInt32(out, interp::S().chapterNumber);
}
void Interp_ReadChapterBlock(const std::uint8_t* in) {
    interp::S().chapterNumber = Velkgen::SprReadInt32(in);
}

namespace {

// N comes from the array itself, so a block is exactly 4 * N bytes, and the caller must supply a
// buffer at least that long.
template <std::size_t N> void WriteInts(std::uint8_t* out, const std::int32_t (&values)[N]) {
    for (std::int32_t value : values) {
        Velkgen::SprWriteInt32(out, value);
        out += 4;
    }
}

// The mirror of WriteInts: value i comes from byte 4 * i, so the order of the elements is part of
// the save layout.
template <std::size_t N> void ReadInts(const std::uint8_t* in, std::int32_t (&values)[N]) {
    for (std::int32_t& value : values) {
        value = Velkgen::SprReadInt32(in);
        in += 4;
    }
}

} // namespace

void Interp_WriteVariablesBlock(std::uint8_t* out) {
    WriteInts(out, Interp_Variables);
}
void Interp_ReadVariablesBlock(const std::uint8_t* in) {
    ReadInts(in, Interp_Variables);
}

void Interp_WriteFlagsBlock(std::uint8_t* out) {
    WriteInts(out, Interp_Flags);
}
void Interp_ReadFlagsBlock(const std::uint8_t* in) {
    ReadInts(in, Interp_Flags);
}

// The array holds text, but its full size is copied, bytes past the terminator included, so that
// the block's length does not depend on the script.
void Interp_WriteMusikScriptBlock(std::uint8_t* out) {
    std::memcpy(out, Interp_MusikScript, kInterpMusikScriptSize);
}
void Interp_ReadMusikScriptBlock(const std::uint8_t* in) {
    std::memcpy(Interp_MusikScript, in, kInterpMusikScriptSize);
}
