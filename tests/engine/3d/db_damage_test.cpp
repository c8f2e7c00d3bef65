// Damaged scene databases: every one is refused with a report naming the file, the record and an offset
// inside the file, before anything large is allocated and without reading past the bytes.
#include "engine/3d/db_reader.h"

#include "tests/engine/3d/db_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

// The largest single allocation while a test watches, as the address sanitizer sees them.
#if defined(__SANITIZE_ADDRESS__)
#define VELKGEN_WATCHES_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature. The test is nested because a compiler
// without that macro could not parse the call in the same condition.
#define VELKGEN_WATCHES_ALLOCATIONS 1
#endif
#endif
#ifdef VELKGEN_WATCHES_ALLOCATIONS
// The sanitizer runtime's allocation hooks (not every compiler ships their header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void*,
                                                                              std::size_t),
                                                         void (*onRelease)(const volatile void*));
#endif

namespace {
// Shared by the allocation hook and LargestAllocationOf. They are atomic because the hook runs on
// whichever thread allocates.
std::atomic<bool> g_watching{false};
std::atomic<std::size_t> g_largest{0};

#ifdef VELKGEN_WATCHES_ALLOCATIONS
// Raises the recorded maximum without a lock. A failed exchange reloads the value seen, so the
// loop ends either when this size is stored or when another thread has stored one at least as
// large. The hook must not allocate, since that would call it again.
void OnAllocation(const volatile void*, std::size_t size) {
    if (!g_watching.load(std::memory_order_relaxed))
        return;
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size))
        ;
}
// Does nothing; the hooks are installed as a pair and only allocations matter here.
void OnRelease(const volatile void*) {}
// Initialising this constant is what installs the hooks. They ignore allocations until g_watching
// is set.
const int g_hooks = __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnRelease);
#endif

// Runs `read` and gives the largest allocation it made (0 when allocations cannot be watched).
template <class Read> std::size_t LargestAllocationOf(Read read) {
    // The maximum is cleared before the watch opens, so nothing counted by an earlier call is left
    // in it. Everything `read` does is counted, including strings built by the checks inside it.
    g_largest = 0;
    g_watching = true;
    read();
    g_watching = false;
    return g_largest.load();
}
} // namespace

namespace Velkgen {
namespace {

using DbTest::Failure;
using DbTest::ReportedOffset;
using Tools::DbFile;
using Tools::WriteDbFile;

// A small file of the given version, each record in the layout of that version where it has one.
DbFile SmallFile(std::uint32_t version) {
    DbFile f;
    f.version = version;
    f.discardedItems = 1;
    f.texts = {{"t", "x"}};
    const DbMeshRecord quad = Tools::QuadMesh("q", "m", 1, 1);
    // A record's version is capped at the newest layout of its kind: a file of version 3 holds a
    // mesh of version 3, a file of version 11 one of version 8. The face normals go in separately
    // because the older mesh layouts store them.
    f.meshes = {{"q", std::min(version, 8u), quad, Tools::FaceNormalsOf(quad)}};
    DbNodeRecord node = DbTest::RichNode();
    f.nodes = {{"n", std::min(version, 10u), node}};
    f.materials = {{"m", std::min(version, 4u), DbTest::RichMaterial()}};
    // The cut test reads the file once for each of its bytes, so each further key would add both
    // bytes and reads.
    DbAnimationRecord animation = DbTest::RichAnimation(); // one key of each kind
    animation.splineRotationKeys.resize(1);
    animation.rotationKeys.resize(1);
    animation.splineScaleKeys.resize(1);
    animation.splinePositionKeys.resize(1);
    animation.scaleKeys.resize(1);
    animation.positionKeys.resize(1);
    animation.vertexKeys.resize(1);
    animation.noteKeys.resize(1);
    f.animations = {{"a", version, animation}};
    f.cameras = {{"c", DbTest::RichCamera()}};
    f.lights = {{"l", DbTest::RichLight()}};
    f.legacy = {{"g", {1}}};
    return f;
}

// Expects a refusal whose message starts with the file's name and whose offset is at most `limit`.
// The ASSERT macros leave only this function, so the calling loop goes on with its next case.
void ExpectRefusedInside(const std::vector<std::uint8_t>& bytes, std::size_t limit) {
    const std::optional<std::string> message = Failure(bytes);
    ASSERT_TRUE(message.has_value()) << "read";
    EXPECT_EQ(message->rfind("Load, invalid .db file \"test.db\", ", 0), 0u) << *message;
    const std::optional<std::size_t> offset = ReportedOffset(*message);
    ASSERT_TRUE(offset.has_value()) << *message;
    // Equality is allowed, since data may run out exactly at the end: an empty file reports byte 0
    // with a limit of 0.
    EXPECT_LE(*offset, limit) << *message;
}

TEST(DbDamage, EveryCutOfASmallFileOfEachVersionIsRefused) {
    for (std::uint32_t version = 0; version <= 11; ++version) {
        SCOPED_TRACE("version " + std::to_string(version));
        const std::vector<std::uint8_t> whole = WriteDbFile(SmallFile(version)).bytes;
        // The whole file has to be readable first; otherwise a refused cut would prove nothing
        // about the cut.
        ASSERT_NO_THROW(DbTest::Read(whole));
        for (std::size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE("cut at " + std::to_string(length));
            ExpectRefusedInside(std::vector<std::uint8_t>(whole.begin(), whole.begin() + length), length);
        }
    }
}

TEST(DbDamage, CountsLargerThanTheDataAreRefusedBeforeAnythingLargeIsAllocated) {
    for (std::uint32_t version : {5u, 8u, 11u}) {
        const Tools::DbBytes file = WriteDbFile(SmallFile(version));
        // The writer records where it put each count, so each can be damaged without knowing the
        // layout. The three values are the largest positive signed number, the sign bit alone and
        // all bits set. They also catch sizes computed in 32 bits, where 0x80000000 * 16 wraps to
        // 0.
        for (const std::size_t at : file.countOffsets)
            for (const std::uint32_t count : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
                SCOPED_TRACE("version " + std::to_string(version) + ", count at " + std::to_string(at));
                // A fresh copy each time, so exactly one count is wrong.
                std::vector<std::uint8_t> bytes = file.bytes;
                Tools::SetDbCount(bytes, at, count);
                EXPECT_LT(LargestAllocationOf([&] { ExpectRefusedInside(bytes, bytes.size()); }),
                          64u * 1024u);
            }
    }
}

TEST(DbDamage, AHundredByteFileClaiming2To31ItemsAllocatesNothingLarge) {
    DbFile animationFile, nodeFile;
    animationFile.strings = nodeFile.strings = Tools::DbStringForm::EmptyAsZero;
    DbAnimationRecord animation;
    animation.splineRotationKeys.resize(1);
    animationFile.animations = {{"", 11, animation}};
    nodeFile.nodes = {{"", 10, {}}};
    // The counts of the spline rotation keys (after the five section counts) and of the node values
    // (after texts, meshes and nodes).
    for (const auto& [file, count] :
         {std::pair{WriteDbFile(animationFile), 5}, std::pair{WriteDbFile(nodeFile), 3}}) {
        const std::size_t at = file.countOffsets[count];
        SCOPED_TRACE("count at " + std::to_string(at));
        // A count starting before byte 96 lies wholly within the 100 bytes kept below, so the
        // resize cannot cut it off.
        ASSERT_LT(at, 96u);
        std::vector<std::uint8_t> bytes = file.bytes;
        bytes.resize(100, 0);
        Tools::SetDbCount(bytes, at, 0x80000000u);
        // The limit is the count's own offset, not the file size: the refusal has to come at the
        // count and not after reading on into the items.
        EXPECT_LT(LargestAllocationOf([&] { ExpectRefusedInside(bytes, at); }), 1024u);
    }
#ifdef VELKGEN_WATCHES_ALLOCATIONS
    // The watch sees the arrays of a sound file.
    DbFile sphere;
    // A sphere of 20 rings and 40 segments has 21 * 41 positions of three floats, 12 bytes each,
    // so 10332 bytes. Without this lower bound, a hook that never ran would report 0 and satisfy
    // each upper bound above.
    sphere.meshes = {{"s", 8, Tools::SphereMesh("s", "m", 1, 20, 40), {}}};
    EXPECT_GE(LargestAllocationOf([&] { DbTest::Read(WriteDbFile(sphere).bytes); }), 21u * 41u * 12u);
#endif
}

TEST(DbDamage, OlderMeshFacesNeedTheirNormalsAndFirstCorners) {
    const DbMeshRecord quad = Tools::QuadMesh("q", "m", 1, 1); // two faces over four positions
    // Each case breaks one input needed to rebuild a face's plane from its stored normal and first
    // corner. Two faces need two normals and six indices, and with four positions the index 4 is
    // the first one out of range.
    const struct {
        const char* name;
        std::vector<Vec3> faceNormals;
        std::vector<std::uint16_t> indices;
        const char* field;
    } cases[] = {
        {"one face normal for two faces", {{0, 0, 1}}, quad.indices, "face normals"},
        {"no face normals", {}, quad.indices, "face normals"},
        {"five indices for two faces", Tools::FaceNormalsOf(quad), {0, 1, 2, 0, 2}, "indices"},
        {"first corner past the positions", Tools::FaceNormalsOf(quad), {0, 1, 2, 4, 2, 3}, "indices"},
        {"first corner at 65535", Tools::FaceNormalsOf(quad), {0xFFFF, 1, 2, 0, 2, 3}, "indices"},
    };
    // Both versions use the older layout; record version 6, read at the end, already has the newer
    // one.
    for (std::uint32_t rv : {1u, 5u})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", record version " + std::to_string(rv));
            DbFile f;
            DbMeshRecord mesh = quad;
            mesh.indices = c.indices;
            f.meshes = {{"q", rv, mesh, c.faceNormals}};
            const std::vector<std::uint8_t> bytes = WriteDbFile(f).bytes;
            const std::optional<std::string> message = Failure(bytes);
            ASSERT_TRUE(message.has_value());
            EXPECT_NE(message->find("meshes \"q\", field " + std::string(c.field) + ", at byte "),
                      std::string::npos)
                << *message;
            // A message without an offset falls back to the file size, which fails the strict
            // comparison.
            EXPECT_LT(ReportedOffset(*message).value_or(bytes.size()), bytes.size()) << *message;
        }
    // The same arrays in the newer layout are carried as they are.
    DbFile f;
    DbMeshRecord mesh = quad;
    // Index 65535 is far past the quad's four positions, yet the newer layout reads it back
    // unchanged. An index out of range in such a record is refused later, when the database is
    // built.
    mesh.indices = {0xFFFF, 1, 2};
    f.meshes = {{"q", 6, mesh, {}}};
    EXPECT_EQ(DbTest::Read(WriteDbFile(f).bytes).meshes.at("q").indices, mesh.indices);
}

TEST(DbDamage, BrokenHeadersAndKeys) {
    // The offset names the start of the field that does not fit, not the point where the bytes
    // end: in the five-byte file the version is reported at byte 4. The expected texts stop at the
    // colon, so the reason that follows is not fixed here.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* expected;
    } cases[] = {
        {"empty file", {}, "header, field reserved word, at byte 0: "},
        {"no version", {0, 0, 0, 0, 1}, "header, field file version, at byte 4: "},
        {"key longer than the file",
         {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 'k', 'e', 'y', 0},
         "texts, field key, at byte 16: "},
        {"text longer than the file",
         {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'k', 0, 5, 0, 0, 0, 'a', 'b'},
         "texts \"k\", field text, at byte 22: "},
        {"section count larger than its smallest entries",
         {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
         "texts, field entry count, at byte 8: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> message = Failure(c.bytes);
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->rfind(std::string("Load, invalid .db file \"test.db\", ") + c.expected, 0), 0u)
            << *message;
    }
}

} // namespace
} // namespace Velkgen
