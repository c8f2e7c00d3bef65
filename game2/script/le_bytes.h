// Little-endian fields of the save blocks.
#pragma once

#include <cstdint>

inline void PutLe32(unsigned char* p, std::int32_t value) {
    const auto v = std::uint32_t(value);
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

inline void PutLe16(unsigned char* p, std::int32_t value) {
    p[0] = std::uint8_t(value);
    p[1] = std::uint8_t(std::uint32_t(value) >> 8);
}

inline std::int32_t GetLe32(const unsigned char* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}

inline std::int32_t GetLe16(const unsigned char* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8);
}
