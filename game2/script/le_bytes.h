// Little-endian fields of the save blocks.
#pragma once

#include <cstdint>
#include <cstring>

// The value goes through an unsigned type, so negative numbers keep their two's complement bits:
// 0x12345678 is stored as 78 56 34 12, and -1 as four FF bytes.
inline void PutLe32(unsigned char* p, std::int32_t value) {
    const auto v = std::uint32_t(value);
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

// The low 16 bits are kept: 65537 is stored as 1.
inline void PutLe16(unsigned char* p, std::int32_t value) {
    p[0] = std::uint8_t(value);
    p[1] = std::uint8_t(std::uint32_t(value) >> 8);
}

inline std::int32_t GetLe32(const unsigned char* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}

// The result is not sign-extended: -1 written by PutLe16 comes back as 65535.
inline std::int32_t GetLe16(const unsigned char* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8);
}

// The bit pattern is copied, not converted, so the value returns exactly.
inline void PutLeDouble(unsigned char* p, double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        p[i] = std::uint8_t(bits >> (8 * i));
}

inline double GetLeDouble(const unsigned char* p) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= std::uint64_t(p[i]) << (8 * i);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
