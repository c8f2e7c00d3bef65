/*
 * Exercises the DbStream reading functions one at a time: words, strings, counted arrays and the
 * bounding volume. Bytes builds the input and Fixture holds it under a stream named "prims.db".
 * Several tests check the position after a read as well as the value, because the next field is
 * found from there. The last test feeds input that is too short and checks the section, key, field
 * and offset in the error.
 */
#include "engine/3d/db_stream.h"

#include "engine/3d/exception.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace Velkgen {
namespace {

// Stored bytes assembled by hand, little-endian.
struct Bytes {
    std::vector<std::uint8_t> data;
    Bytes& U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& F32(float v) { return U32(std::bit_cast<std::uint32_t>(v)); }
    // Adds neither length nor closing zero, so a case can state a length that does not match its
    // text.
    Bytes& Raw(std::string_view text) {
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }
};

struct Fixture {
    // Must stay declared before s: members are built in declaration order, and s takes its pointer
    // and size from this copy.
    std::vector<std::uint8_t> data;
    DbStream s;
    explicit Fixture(const Bytes& b) : data(b.data), s(data.data(), data.size(), "prims.db") {}
};

TEST(DbStream, StringsTakeTheirStoredLengthAndEndAtTheFirstZero) {
    using namespace std::string_literals;
    // The s suffix keeps embedded zeros: "abc\0def\0"s has eight characters, while a std::string
    // made from the plain literal would stop at "abc".
    const struct {
        const char* name;
        std::uint32_t length;
        std::string stored;
        std::string expected;
    } cases[] = {
        {"empty text stored as one zero byte", 1, "\0"s, ""},
        {"text up to the first zero of eight bytes", 8, "abc\0def\0"s, "abc"},
        {"length 0", 0, "", ""},
        {"no zero byte: all bytes", 3, "xyz", "xyz"},
        {"bytes above 127 kept", 3, "\xE9t\0"s, "\xE9t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(Bytes().U32(c.length).Raw(c.stored).U32(0x11223344));
        std::string text = "previous";
        ReadDbString(f.s, text, "text");
        EXPECT_EQ(text, c.expected);
        // The whole stored length is consumed even where the text ends sooner: eight bytes that
        // read as "abc" leave the offset at 12, and the next word still lines up.
        EXPECT_EQ(f.s.Offset(), 4 + c.stored.size());
        EXPECT_EQ(ReadDbU32(f.s, "after"), 0x11223344u);
    }
}

TEST(DbStream, ArraysReplaceTheirDestination) {
    {
        Fixture f(Bytes().U32(0));
        std::vector<std::uint32_t> values = {1, 2, 3};
        ReadDbU32Array(f.s, values, "values");
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(f.s.Offset(), 4u);
    }
    {
        Fixture f(Bytes().U32(2).F32(1).F32(2).F32(3).F32(4).F32(-5).F32(6).F32(7).F32(8));
        // Longer than the stored count of 2, so elements left over from before would show.
        std::vector<Vec4> planes(5);
        ReadDbVec4Array(f.s, planes, "planes");
        EXPECT_EQ(planes, (std::vector<Vec4>{{1, 2, 3, 4}, {-5, 6, 7, 8}}));
        EXPECT_EQ(f.s.Left(), 0u);
    }
    {
        // The explicit length of 6 is needed because the second byte is a zero.
        Fixture f(Bytes().U32(3).Raw(std::string("\x01\x00\xFF\xFF\x34\x12", 6)));
        std::vector<std::uint16_t> values;
        ReadDbU16Array(f.s, values, "values");
        EXPECT_EQ(values, (std::vector<std::uint16_t>{1, 0xFFFF, 0x1234}));
    }
    {
        Fixture f(Bytes().U32(2).U32(2).Raw(std::string("a\0", 2)).U32(0).U32(4).Raw("bc"));
        std::vector<std::string> texts = {"old"};
        ReadDbStringArray(f.s, texts, "texts");
        EXPECT_EQ(texts, (std::vector<std::string>{"a", ""}));
        // 4 bytes for the count, 4 + 2 for "a" and 4 for the empty text make 14.
        EXPECT_EQ(f.s.Offset(), 14u);
        EXPECT_EQ(ReadDbU32(f.s, "next"), 4u);
    }
}

TEST(DbStream, BoundingVolumeGetsTheRadiusOfItsHalfLengths) {
    Bytes b;
    b.F32(1).F32(2).F32(3);
    const float halves[3] = {3, 4, 12};
    for (int axis = 0; axis < 3; ++axis) {
        for (int c = 0; c < 3; ++c)
            b.F32(c == axis ? 2.0f : 0.0f); // not normalised
        b.F32(halves[axis]);
    }
    Fixture f(b);
    BoundingVolume volume;
    ReadDbBoundingVolume(f.s, volume, "volume");
    EXPECT_EQ(f.s.Offset(), 60u);
    EXPECT_EQ(volume.centre, Vec3(1, 2, 3));
    // The square root of 9 + 16 + 144, from the half lengths alone. The axes have length 2, come
    // back as stored and do not scale the radius.
    EXPECT_EQ(volume.radius, 13.0f);
    EXPECT_EQ(volume.axes[1], Vec3(0, 2, 0));
    EXPECT_EQ(volume.halfLengths[2], 12.0f);
}

TEST(DbStream, ValuesThatDoNotFitAreReportedWithTheirOffset) {
    // An array that does not fit is reported at its count, a string at its text, just behind the
    // length. The count of 2^31 vectors guards against overflow: times 12 bytes it is 6 * 2^32,
    // which wraps to 0 in 32 bits and would seem to fit.
    const struct {
        const char* name;
        Bytes bytes;
        void (*read)(DbStream&);
        std::size_t offset;
    } cases[] = {
        {"word cut short", Bytes().Raw("ab"), [](DbStream& s) { ReadDbU32(s, "field"); }, 0},
        {"string longer than the bytes", Bytes().U32(5).Raw("abcd"),
         [](DbStream& s) {
             std::string t;
             ReadDbString(s, t, "field");
         },
         4},
        {"count of 2^31 vectors", Bytes().U32(0x80000000u).F32(1).F32(2).F32(3),
         [](DbStream& s) {
             std::vector<Vec3> v;
             ReadDbVec3Array(s, v, "field");
         },
         0},
        {"count of bytes one past", Bytes().U32(0).U32(4).Raw("abc"),
         [](DbStream& s) {
             StreamSkipU32(s, "first");
             std::vector<std::uint8_t> v;
             ReadDbByteArray(s, v, "field");
         },
         4},
        {"string count larger than four bytes a string", Bytes().U32(2).U32(0),
         [](DbStream& s) {
             std::vector<std::string> v;
             ReadDbStringArray(s, v, "field");
         },
         0},
        {"bounding volume cut short", Bytes().U32(1),
         [](DbStream& s) {
             BoundingVolume v;
             ReadDbBoundingVolume(s, v, "field");
         },
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(c.bytes);
        f.s.SetSection("meshes");
        // SetKey takes an address, so the key is a named string that lives through the read.
        const std::string key = "box";
        f.s.SetKey(&key);
        try {
            c.read(f.s);
            ADD_FAILURE() << "no report";
        } catch (const CException& e) {
            const std::string expected =
                "Load, invalid .db file \"prims.db\", meshes \"box\", field field, at byte " +
                std::to_string(c.offset);
            // The colon closes the offset, so an expected byte 4 cannot match a reported byte 40.
            EXPECT_EQ(std::string(e.what()).rfind(expected + ": ", 0), 0u) << e.what();
        }
    }
}

} // namespace
} // namespace Velkgen
