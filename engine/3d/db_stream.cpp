/*
 * Turns the bytes behind a DbStream into typed values, strings and arrays. The readers get their
 * bytes from DbStream::Take, which checks the room left and moves the offset, and then decode them
 * with the LoadDb helpers. Numeric arrays share ReadPackedArray: count word, count check, then one
 * block of items. The offset is the only position kept, so callers must read or skip fields in
 * file order; a failed check ends in Fail, which throws.
 */
#include "engine/3d/db_stream.h"

#include "engine/3d/exception.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace Velkgen {

// The key is missing until SetKey follows SetSection, so a two-byte file fails with: header, field
// version, at byte 0: 4 bytes needed, 2 left (if the caller names that field version). key_ is a
// pointer, so the string must still exist here.
void DbStream::Fail(std::size_t offset, const char* field, const std::string& problem) const {
    std::string message = std::string(kInvalidDbFile) + " \"" + std::string(fileName_) + "\", " + section_;
    if (key_ != nullptr)
        message += " \"" + *key_ + "\"";
    message += ", field " + std::string(field) + ", at byte " + std::to_string(offset) + ": " + problem;
    throw CException(message);
}

void StreamSkipU32(DbStream& s, const char* field) {
    s.Take(4, field);
}

std::uint32_t ReadDbU32(DbStream& s, const char* field) {
    return LoadDbU32(s.Take(4, field));
}

std::int32_t ReadDbI32(DbStream& s, const char* field) {
    return static_cast<std::int32_t>(ReadDbU32(s, field));
}

float ReadDbF32(DbStream& s, const char* field) {
    return LoadDbF32(s.Take(4, field));
}

Vec3 ReadDbVec3(DbStream& s, const char* field) {
    return LoadDbVec3(s.Take(12, field));
}

Quaternion ReadDbQuaternion(DbStream& s, const char* field) {
    return LoadDbQuaternion(s.Take(16, field));
}

// The whole stored length is consumed even when a zero byte ends the text sooner: length 6 with
// the bytes "ab", zero, "cde" gives "ab" and moves the offset by 4 + 6 = 10.
void ReadDbString(DbStream& s, std::string& to, const char* field) {
    const std::uint32_t length = ReadDbU32(s, field);
    const char* bytes = reinterpret_cast<const char*>(s.Take(length, field));
    const void* zero = std::memchr(bytes, '\0', length);
    to.assign(bytes, zero != nullptr ? static_cast<const char*>(zero) : bytes + length);
}

// The 60 bytes are a centre (12) and three groups of axis (12) and half-length (4): group 1 has
// its axis at byte 28 and its half-length at 40. Half-lengths 1, 2, 2 give radius 3.
void ReadDbBoundingVolume(DbStream& s, BoundingVolume& to, const char* field) {
    const std::uint8_t* p = s.Take(60, field);
    to.centre = LoadDbVec3(p);
    for (int axis = 0; axis < 3; ++axis) {
        to.axes[axis] = LoadDbVec3(p + 12 + 16 * axis);
        to.halfLengths[axis] = LoadDbF32(p + 24 + 16 * axis);
    }
    const float* h = to.halfLengths;
    to.radius = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
}

namespace {

// Integers are copied in one block on a little-endian machine; vectors are filled field by field.
template <class Item, class Load>
void ReadPackedArray(DbStream& s, std::vector<Item>& to, std::size_t itemBytes, const char* field,
                     Load load) {
    const std::uint32_t count = ReadDbU32(s, field);
    // Must directly follow the count word, as its report points 4 bytes back. It multiplies in 64
    // bits and runs before resize, so a huge count allocates nothing: 3 items of 12 bytes with 30
    // left are refused.
    s.CheckCount(count, itemBytes, field);
    const std::uint8_t* p = s.Take(std::size_t{count} * itemBytes, field);
    to.resize(count);
    if constexpr (std::endian::native == std::endian::little && std::is_integral_v<Item>) {
        // An empty vector may return a null data(), which memcpy must not be given even for zero
        // bytes.
        if (count != 0)
            std::memcpy(to.data(), p, std::size_t{count} * itemBytes);
    } else {
        for (Item& item : to) {
            item = load(p);
            p += itemBytes;
        }
    }
}

std::uint16_t LoadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

} // namespace

void ReadDbU32Array(DbStream& s, std::vector<std::uint32_t>& to, const char* field) {
    ReadPackedArray(s, to, 4, field, LoadDbU32);
}

void ReadDbU16Array(DbStream& s, std::vector<std::uint16_t>& to, const char* field) {
    ReadPackedArray(s, to, 2, field, LoadU16);
}

void ReadDbByteArray(DbStream& s, std::vector<std::uint8_t>& to, const char* field) {
    ReadPackedArray(s, to, 1, field, [](const std::uint8_t* p) { return *p; });
}

void ReadDbVec2Array(DbStream& s, std::vector<Vec2>& to, const char* field) {
    ReadPackedArray(s, to, 8, field,
                    [](const std::uint8_t* p) { return Vec2(LoadDbF32(p), LoadDbF32(p + 4)); });
}

void ReadDbVec3Array(DbStream& s, std::vector<Vec3>& to, const char* field) {
    ReadPackedArray(s, to, 12, field, LoadDbVec3);
}

void ReadDbVec4Array(DbStream& s, std::vector<Vec4>& to, const char* field) {
    ReadPackedArray(s, to, 16, field, [](const std::uint8_t* p) {
        return Vec4{LoadDbF32(p), LoadDbF32(p + 4), LoadDbF32(p + 8), LoadDbF32(p + 12)};
    });
}

void ReadDbStringArray(DbStream& s, std::vector<std::string>& to, const char* field) {
    const std::uint32_t count = ReadDbU32(s, field);
    s.CheckCount(count, 4, field); // a string is at least its length word
    to.assign(count, std::string());
    for (std::string& text : to)
        ReadDbString(s, text, field);
}

void SkipDbArray(DbStream& s, std::size_t itemBytes, const char* field) {
    const std::uint32_t count = ReadDbU32(s, field);
    s.CheckCount(count, itemBytes, field);
    s.Take(std::size_t{count} * itemBytes, field);
}

} // namespace Velkgen
