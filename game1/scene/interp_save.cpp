// The interpreter's blocks of the save games: the chapter number, the variables, the flags and the music
// script, each as exactly its size in little-endian bytes.
#include "engine/media/spr_format.h"
#include "game1/scene/interp.h"
#include "game1/scene/interp_internal.h"

#include <cstring>

using interp::S;

void Interp_WriteChapterBlock(std::uint8_t* out) {
    Velkgen::SprWriteInt32(out, S().chapterNumber);
}
void Interp_ReadChapterBlock(const std::uint8_t* in) {
    S().chapterNumber = Velkgen::SprReadInt32(in);
}

void Interp_WriteVariablesBlock(std::uint8_t* out) {
    for (std::int32_t value : Interp_Variables) {
        Velkgen::SprWriteInt32(out, value);
        out += 4;
    }
}
void Interp_ReadVariablesBlock(const std::uint8_t* in) {
    for (std::int32_t& value : Interp_Variables) {
        value = Velkgen::SprReadInt32(in);
        in += 4;
    }
}

void Interp_WriteFlagsBlock(std::uint8_t* out) {
    for (std::int32_t value : Interp_Flags) {
        Velkgen::SprWriteInt32(out, value);
        out += 4;
    }
}
void Interp_ReadFlagsBlock(const std::uint8_t* in) {
    for (std::int32_t& value : Interp_Flags) {
        value = Velkgen::SprReadInt32(in);
        in += 4;
    }
}

void Interp_WriteMusikScriptBlock(std::uint8_t* out) {
    std::memcpy(out, Interp_MusikScript, kInterpMusikScriptSize);
}
void Interp_ReadMusikScriptBlock(const std::uint8_t* in) {
    std::memcpy(Interp_MusikScript, in, kInterpMusikScriptSize);
}
