// The lowest layer of the scene-database (.db) reader: one value, string or count-prefixed array at a
// time, little-endian and packed, from the file's bytes held in memory.
//
// The bytes come from outside, so every read is checked against the bytes left before anything is
// allocated or copied: a count whose items, at their smallest size, cannot fit is refused at once. A
// damaged file throws CException "Load, invalid .db file" with the file's name, the record being read
// (section, entry key, field) and the byte offset of the value that does not fit.
#pragma once

#include "engine/3d/db_records.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Velkgen {

inline constexpr const char* kInvalidDbFile = "Load, invalid .db file";

class DbStream {
public:
    DbStream(const std::uint8_t* data, std::size_t size, std::string_view fileName)
        : data_(data), size_(size), fileName_(fileName) {}

    std::size_t Offset() const { return offset_; }
    std::size_t Left() const { return size_ - offset_; }

    // What is being read, for the reports: the section, the entry's key and the field.
    void SetSection(const char* section) {
        section_ = section;
        key_ = nullptr;
    }
    void SetKey(const std::string* key) { key_ = key; }

    // The next `bytes` bytes, or a report naming `field` when fewer are left.
    const std::uint8_t* Take(std::size_t bytes, const char* field) {
        if (bytes > Left())
            Fail(offset_, field,
                 std::to_string(bytes) + " bytes needed, " + std::to_string(Left()) + " left");
        const std::uint8_t* p = data_ + offset_;
        offset_ += bytes;
        return p;
    }

    // Refuses a count of items that, at `smallestItem` bytes each, cannot fit in the bytes left.
    void CheckCount(std::uint32_t count, std::size_t smallestItem, const char* field) const {
        if (std::uint64_t{count} * smallestItem > Left())
            Fail(offset_ - 4, field,
                 "count " + std::to_string(count) + " of items of at least " + std::to_string(smallestItem) +
                     " bytes does not fit in the " + std::to_string(Left()) + " bytes left");
    }

    [[noreturn]] void Fail(std::size_t offset, const char* field, const std::string& problem) const;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
    std::string_view fileName_;
    const char* section_ = "header";
    const std::string* key_ = nullptr;
};

// Little-endian loads from bytes already taken.
inline std::uint32_t LoadDbU32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
inline float LoadDbF32(const std::uint8_t* p) {
    return std::bit_cast<float>(LoadDbU32(p));
}
inline Vec3 LoadDbVec3(const std::uint8_t* p) {
    return {LoadDbF32(p), LoadDbF32(p + 4), LoadDbF32(p + 8)};
}
inline Quaternion LoadDbQuaternion(const std::uint8_t* p) {
    return {LoadDbF32(p), LoadDbF32(p + 4), LoadDbF32(p + 8), LoadDbF32(p + 12)};
}

void StreamSkipU32(DbStream& s, const char* field);
std::uint32_t ReadDbU32(DbStream& s, const char* field);
std::int32_t ReadDbI32(DbStream& s, const char* field);
float ReadDbF32(DbStream& s, const char* field);
Vec3 ReadDbVec3(DbStream& s, const char* field);
Quaternion ReadDbQuaternion(DbStream& s, const char* field);
// A length of 0 reads as the empty string, bytes without a zero byte as all of them.
void ReadDbString(DbStream& s, std::string& to, const char* field);
// The sphere radius is computed from the three half-lengths; nothing is normalised.
void ReadDbBoundingVolume(DbStream& s, BoundingVolume& to, const char* field);

// Each array replaces the previous contents of its destination.
void ReadDbU32Array(DbStream& s, std::vector<std::uint32_t>& to, const char* field);
void ReadDbU16Array(DbStream& s, std::vector<std::uint16_t>& to, const char* field);
void ReadDbByteArray(DbStream& s, std::vector<std::uint8_t>& to, const char* field);
void ReadDbVec2Array(DbStream& s, std::vector<Vec2>& to, const char* field);
void ReadDbVec3Array(DbStream& s, std::vector<Vec3>& to, const char* field);
void ReadDbVec4Array(DbStream& s, std::vector<Vec4>& to, const char* field);
void ReadDbStringArray(DbStream& s, std::vector<std::string>& to, const char* field);

// Reads a count-prefixed array of `itemBytes`-byte items and drops it.
void SkipDbArray(DbStream& s, std::size_t itemBytes, const char* field);

} // namespace Velkgen
