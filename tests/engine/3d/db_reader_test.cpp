/*
 * Checks that stored .db bytes become the expected DataBase, for file versions 0 to 11 and the
 * record layouts inside them. The broad tests build a DbFile, turn it into bytes with WriteDbFile,
 * read them back and compare with what the AsStoredBy overloads keep. Two tests spell the bytes
 * out with Hand, which can catch a mistake that reader and writer share, and then expect the
 * writer to produce the same bytes. The file version decides which sections exist, while each
 * mesh, node, material and animation carries a layout version of its own.
 */
#include "engine/3d/db_reader.h"

#include "tests/engine/3d/db_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace Velkgen {
namespace {

using DbTest::Read;
using Tools::DbFile;
using Tools::WriteDbFile;

// The record a layout version keeps of a full record: what it does not store keeps its default, or the
// value the format fixes for it.
DbMeshRecord AsStoredBy(std::uint32_t rv, const DbMeshRecord& full) {
    // Layout 0 brings none of the fields back, so for it the record stays as default-constructed.
    DbMeshRecord m;
    if (rv >= 1) {
        m = full;
        // The radius is not stored but derived from the half lengths, so the one in the full
        // record cannot be expected back. Half lengths 3, 4 and 12 give 13.
        m.boundingVolume.radius =
            std::sqrt(full.boundingVolume.halfLengths[0] * full.boundingVolume.halfLengths[0] +
                      full.boundingVolume.halfLengths[1] * full.boundingVolume.halfLengths[1] +
                      full.boundingVolume.halfLengths[2] * full.boundingVolume.halfLengths[2]);
    }
    // These nine arrays arrive with layout 4. The limits add up rather than exclude each other: a
    // layout 2 mesh loses the arrays here and the edge planes below.
    if (rv <= 3) {
        m.extraIndices.clear();
        m.facesPerMaterial.clear();
        m.extraNames.clear();
        m.vertexBytes.clear();
        m.cornerRenderVertices.clear();
        m.renderVerticesPerMaterial.clear();
        m.renderVertexPositions.clear();
        m.renderVertexNormals.clear();
        m.normals.clear();
    }
    if (rv <= 5)
        m.edgePlanes.clear(); // the face planes come back from the face normals
    return m;
}

DbNodeRecord AsStoredBy(std::uint32_t rv, const DbNodeRecord& full) {
    DbNodeRecord n = rv >= 1 ? full : DbNodeRecord();
    // A field belongs to the layouts above its limit: the flag from 7, the values from 9, the
    // three arrays below from 10. A layout 8 node therefore keeps its flag and loses four arrays.
    if (rv <= 6)
        n.nodeFlag = 0;
    if (rv <= 8)
        n.nodeValues.clear();
    if (rv <= 9) {
        n.nodeCoordinates.clear();
        n.nodeNames.clear();
        n.nodeIndices.clear();
    }
    return n;
}

DbMaterialRecord AsStoredBy(std::uint32_t rv, const DbMaterialRecord& full) {
    DbMaterialRecord m = rv >= 1 ? full : DbMaterialRecord();
    // The limit covers layout 0 too: a record that brings no fields back is still expected with
    // factor 1.
    if (rv <= 3)
        m.factor = 1.0f;
    return m;
}

DbAnimationRecord AsStoredBy(std::uint32_t rv, const DbAnimationRecord& full) {
    DbAnimationRecord a = rv >= 1 ? full : DbAnimationRecord();
    // Note keys start with layout 4 and the plain keys below with layout 11. Spline and vertex
    // keys have no limit here, so they are expected from layout 1 on.
    if (rv <= 3)
        a.noteKeys.clear();
    if (rv <= 10) {
        a.rotationKeys.clear();
        a.scaleKeys.clear();
        a.positionKeys.clear();
    }
    return a;
}

std::string Key(const char* kind, std::uint32_t rv) {
    // The layout version is part of the key, so the records of one kind land in separate map
    // entries, such as "mesh-3" and "mesh-4".
    return std::string(kind) + "-" + std::to_string(rv);
}

// One file of the given version holding a record of every layout of every kind (and a version past the
// newest, which reads like the newest), with the dropped arrays and key padding filled.
DbFile EveryLayout(std::uint32_t version) {
    DbFile f;
    // Neither this value nor the padding byte has a place in the expected DataBase. Both are
    // non-zero, so reading one of them as data would disturb the result.
    f.reserved = 0xCAFEF00D;
    f.version = version;
    // Runs through 0, 1 and 2 with the version, so the reader meets dropped arrays both empty and
    // filled; version 7 gives 1.
    f.discardedItems = version % 3;
    f.paddingByte = 0xEE;
    f.texts = {{"title", "A scene"}, {"empty", ""}};
    for (std::uint32_t rv = 0; rv <= 9; ++rv) {
        DbMeshRecord mesh = DbTest::RichMesh();
        // Layouts up to 5 store face normals where later ones store planes, so the normals travel
        // beside the mesh record.
        f.meshes.push_back({Key("mesh", rv), rv, mesh, Tools::FaceNormalsOf(mesh)});
    }
    for (std::uint32_t rv = 0; rv <= 11; ++rv)
        f.nodes.push_back({Key("node", rv), rv, DbTest::RichNode()});
    for (std::uint32_t rv = 0; rv <= 5; ++rv)
        f.materials.push_back({Key("material", rv), rv, DbTest::RichMaterial()});
    for (std::uint32_t rv = 0; rv <= 12; ++rv)
        f.animations.push_back({Key("animation", rv), rv, DbTest::RichAnimation()});
    f.cameras = {{"eye", DbTest::RichCamera()}};
    f.lights = {{"sun", DbTest::RichLight()}};
    f.legacy = {{"old", {1, 2, 3}}, {"older", {}}};
    return f;
}

TEST(DbReader, EveryFileVersionAndRecordLayoutReadsBackToTheRecordsWritten) {
    for (std::uint32_t version = 0; version <= 11; ++version) {
        SCOPED_TRACE("file version " + std::to_string(version));
        const DbFile file = EveryLayout(version);
        const DataBase db = Read(WriteDbFile(file).bytes);

        DataBase expected;
        expected.version = version;
        // Version 0 brings back nothing but its number, version 1 adds the five sections from
        // texts to animations, and version 2 adds cameras and lights. The legacy entries appear in
        // no expected result.
        if (version >= 1) {
            for (const auto& [key, text] : file.texts)
                expected.texts[key] = text;
            for (const auto& e : file.meshes)
                expected.meshes[e.key] = AsStoredBy(e.version, e.mesh);
            for (const auto& e : file.nodes)
                expected.nodes[e.key] = AsStoredBy(e.version, e.node);
            for (const auto& e : file.materials)
                expected.materials[e.key] = AsStoredBy(e.version, e.material);
            for (const auto& e : file.animations)
                expected.animations[e.key] = AsStoredBy(e.version, e.animation);
        }
        if (version >= 2) {
            expected.cameras["eye"] = DbTest::RichCamera();
            expected.lights["sun"] = DbTest::RichLight();
        }
        // Records are compared one by one first so that a failure names its key. The whole
        // comparison at the end also catches surplus entries and the sections not walked here.
        for (const auto& [key, mesh] : expected.meshes) {
            SCOPED_TRACE(key);
            EXPECT_EQ(db.meshes.at(key), mesh);
        }
        for (const auto& [key, node] : expected.nodes)
            EXPECT_EQ(db.nodes.at(key), node) << key;
        for (const auto& [key, material] : expected.materials)
            EXPECT_EQ(db.materials.at(key), material) << key;
        for (const auto& [key, animation] : expected.animations)
            EXPECT_EQ(db.animations.at(key), animation) << key;
        EXPECT_EQ(db, expected);
    }
}

// A plane is the face normal plus w, the dot product of that normal with the face's first corner:
// normal (0, 0, 1) and corner (0, 0, 2) give w = 2. For layouts 1 to 5 the planes are derived on
// reading, for layout 6 they are stored, and both must agree exactly.
TEST(DbReader, OlderMeshesGetTheFacePlanesOfTheirNormalsAndFirstCorners) {
    const DbMeshRecord sphere = Tools::SphereMesh("ball", "skin", 3.0f, 4, 6);
    DbFile file;
    for (std::uint32_t rv = 1; rv <= 6; ++rv) {
        DbMeshRecord stored = sphere;
        // Wrong on purpose: if this plane reached the result, the comparison with "ball-6" below
        // would fail.
        if (rv <= 5)
            stored.facePlanes = {{9, 9, 9, 9}}; // not stored: the normals are
        file.meshes.push_back({Key("ball", rv), rv, stored, Tools::FaceNormalsOf(sphere)});
    }
    const DataBase db = Read(WriteDbFile(file).bytes);
    const DbMeshRecord& newest = db.meshes.at("ball-6");
    ASSERT_EQ(newest.facePlanes.size(), sphere.faceCount);
    for (std::uint32_t f = 0; f < sphere.faceCount; ++f) {
        const Vec4& p = newest.facePlanes[f];
        // There are three indices to a face, so 3 * f is its first corner; face 2 starts at index
        // 6.
        EXPECT_EQ(p.w, DotVec3({p.x, p.y, p.z}, sphere.positions[sphere.indices[3 * f]]));
    }
    for (std::uint32_t rv = 1; rv <= 5; ++rv) {
        const DbMeshRecord& old = db.meshes.at(Key("ball", rv));
        EXPECT_EQ(old.facePlanes, newest.facePlanes) << rv;
        EXPECT_TRUE(old.edgePlanes.empty());
    }
}

// Little-endian bytes assembled field by field, without the writer.
struct Hand {
    // Open to the tests, which append single bytes to it and take the finished file from it.
    std::vector<std::uint8_t> b;
    Hand& U32(std::uint32_t v) {
        // Lowest byte first: 0x11223344 is appended as 44 33 22 11. Shifting keeps this
        // independent of the machine's own byte order.
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Hand& U16(std::uint16_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    Hand& F(std::initializer_list<float> values) {
        for (float v : values)
            U32(std::bit_cast<std::uint32_t>(v));
        return *this;
    }
    Hand& Str(std::string_view text) {
        // The stored length counts the closing zero: "tri" gives length 4 and four bytes, an empty
        // text gives length 1 and a single zero.
        U32(static_cast<std::uint32_t>(text.size() + 1));
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
        return *this;
    }
    Hand& Zero(std::size_t n) {
        // Serves as key padding and also as a run of empty sections, since an empty section is a
        // four-byte count of zero.
        b.insert(b.end(), n, 0);
        return *this;
    }
};

// A one-triangle mesh: three positions, normals and texture coordinates.
DbMeshRecord Triangle() {
    DbMeshRecord m;
    m.name = "tri";
    m.secondName = "";
    m.boundingVolume.centre = {0.5f, 0.5f, 0};
    m.boundingVolume.axes[0] = {1, 0, 0};
    m.boundingVolume.axes[1] = {0, 1, 0};
    m.boundingVolume.axes[2] = {0, 0, 1};
    m.boundingVolume.halfLengths[0] = 0.5f;
    m.boundingVolume.halfLengths[1] = 0.5f;
    // The square root of 0.25 + 0.25 + 0. The reader has to arrive at this itself, as
    // HandMeshStart writes no radius.
    m.boundingVolume.radius = std::sqrt(0.5f);
    m.vertexCount = 3;
    m.faceCount = 1;
    m.cornerCount = 3;
    m.materialNames = {"red"};
    m.positions = {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}};
    m.faceMaterials = {0};
    m.indices = {0, 1, 2};
    m.cornerColors = {0x00FF0000, 0xFFFFFFFF, 0xFFFFFFFF};
    m.cornerNormals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    m.textureCoordinates1 = {{0, 0}, {1, 0}, {0, 1}};
    // Normal (0, 0, 1) with w = 2, taken from the first corner (0, 0, 2). The version 5 file holds
    // the normal alone and the version 11 file the whole plane, yet both must read as this.
    m.facePlanes = {{0, 0, 1, 2}};
    return m;
}

// The triangle's head fields: name, second name, bounding volume, the three counts, materials, positions.
void HandMeshStart(Hand& h) {
    h.Str("tri").Str("");
    // Fifteen floats: the centre, then each axis followed by its own half length.
    h.F({0.5f, 0.5f, 0, 1, 0, 0, 0.5f, 0, 1, 0, 0.5f, 0, 0, 1, 0});
    h.U32(3).U32(1).U32(3);
    h.U32(1).Str("red");
    h.U32(3).F({0, 0, 2, 1, 0, 2, 0, 1, 2});
}

void HandMeshCorners(Hand& h) {
    // Each array is a count of elements followed by the elements, so three 16-bit indices take 4 +
    // 6 bytes. Mesh layouts 5 and 8 share this stretch, which is why both tests can call it.
    h.U32(3).U16(0).U16(1).U16(2);                            // indices
    h.U32(3).U32(0x00FF0000).U32(0xFFFFFFFF).U32(0xFFFFFFFF); // corner colours
    h.U32(3).F({0, 0, 1, 0, 0, 1, 0, 0, 1});                  // corner normals
    h.U32(3).F({0, 0, 1, 0, 0, 1});                           // texture coordinates 1
    h.U32(0).U32(0).U32(0);                                   // texture coordinates 2, 3, extra values 3
}

TEST(DbReader, AVersion5FileAssembledByHandReadsAndIsWrittenAgainByteForByte) {
    Hand h;
    // The head of the file: the reserved word, then the file version.
    h.U32(0).U32(5);
    h.U32(1).Str("title").Str("hand"); // texts
    // Meshes: one record of version 5.
    h.U32(1).Str("tri").U32(5);
    HandMeshStart(h);
    h.U32(0);                // extra values 1
    h.U32(0);                // dropped 16-bit values
    // Face materials take one byte each, hence the bare push_back after the count.
    h.U32(1).b.push_back(0); // face materials
    h.U32(1).F({0, 0, 1});   // face normals
    h.U32(0);                // extra values 2
    HandMeshCorners(h);
    h.U32(0);                                           // dropped vectors
    h.U32(0).U32(1).U16(1);                             // extra indices, faces per material
    h.U32(0);                                           // dropped 32-bit values
    h.U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0); // extra names to normals
    h.U32(0);                                           // dropped render values
    // Nodes: one record of version 6 (no flag).
    h.U32(1).Str("root").U32(6).Str("root").Str("").Str("tri").Str("").F({0, 0, 0, 1, 1, 2, 3, 1.5f});
    // Materials: one record of version 3 (no factor).
    h.U32(1).Str("red").U32(3).Str("red").Str("").Str("red.tga").Str("").Str("").Str("").Str("");
    h.U32(0xFFFF0000).U32(0).U32(0).U32(0).F({0, 0.5f}).U32(1);
    // Animations: one record of version 5, spline keys with their padding.
    h.U32(1).Str("root").U32(5).Str("root").Str("").U32(30);
    // The value of a spline key is followed by padding of its own size: 16 bytes after the four
    // floats of a rotation, 12 after the three of a scale or position. Unless the reader steps
    // over it, the numbers behind it come out shifted.
    h.U32(1).U32(10).F({0, 0, 0, 1}).Zero(16).F({0, 0, 0, 1, 0, 0, 0, 1}).U32(0).F({0, 0, 0, 0, 0});
    h.U32(1).U32(10).F({2, 2, 2}).Zero(12).F({0, 0, 0, 0, 0});
    h.U32(1).U32(10).F({1, 2, 3}).Zero(12).F({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    h.U32(0);                     // vertex keys
    h.U32(1).U32(15).Str("half"); // note keys
    // Cameras and lights carry no layout version: the record follows its key at once.
    h.U32(1).Str("eye").Str("eye").Str("").F({0, 0, 0, 1, 0, 0, -10, 1.25f, 1, 1000}).U32(0);
    h.U32(1).Str("lamp").Str("lamp").Str("").F({0, 0, 0, 1, 5, 5, 5}).U32(0xFFFFFFFF).U32(0).U32(0);
    h.F({50, 1, 0, 0.5f, 1}).U32(2);
    h.U32(1).Str("legacy").U32(2).U32(7).U32(8); // legacy section: dropped

    DataBase expected;
    expected.version = 5;
    expected.texts["title"] = "hand";
    expected.meshes["tri"] = Triangle();
    expected.meshes["tri"].facesPerMaterial = {1};
    DbNodeRecord& node = expected.nodes["root"];
    node.name = "root";
    node.meshName = "tri";
    node.position = {1, 2, 3};
    node.scale = 1.5f;
    DbMaterialRecord& material = expected.materials["red"];
    material.name = "red";
    material.textureFile = "red.tga";
    material.color1 = 0xFFFF0000;
    material.transparency = 0.5f;
    material.materialFlags = 1;
    // Not in the bytes: layout 3 has no factor, and the reader is expected to supply 1.
    material.factor = 1.0f;
    DbAnimationRecord& animation = expected.animations["root"];
    animation.name = "root";
    animation.frameCount = 30;
    animation.splineRotationKeys = {{10, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0, {}}};
    animation.splineScaleKeys = {{10, {2, 2, 2}, {}}};
    animation.splinePositionKeys = {{10, {1, 2, 3}, {}, {}, {}}};
    animation.noteKeys = {{15, "half"}};
    expected.cameras["eye"] = {"eye", "", {0, 0, 0, 1}, {0, 0, -10}, 1.25f, 1, 1000, 0};
    DbLightRecord& light = expected.lights["lamp"];
    light = {"lamp", "", {0, 0, 0, 1}, {5, 5, 5}, 0xFFFFFFFF, 0, 0, 50, 1, 0, 0.5f, 1, 2};

    EXPECT_EQ(Read(h.b), expected);

    // A DataBase does not hold everything the file did. The layout version of each record, the
    // face normals that became planes and the dropped legacy values must be put back before
    // writing, or the bytes would differ.
    DbFile file = Tools::DbFileOf(expected, 5);
    file.meshes[0].version = 5;
    file.meshes[0].faceNormals = {{0, 0, 1}};
    file.nodes[0].version = 6;
    file.materials[0].version = 3;
    file.animations[0].version = 5;
    file.legacy = {{"legacy", {7, 8}}};
    EXPECT_EQ(WriteDbFile(file).bytes, h.b);
}

// The records here use mesh layout 8, node layout 10 and animation layout 11. Compared with the
// version 5 file, the mesh has no dropped arrays and stores face planes instead of normals.
TEST(DbReader, AVersion11FileAssembledByHandReadsAndIsWrittenAgainByteForByte) {
    Hand h;
    h.U32(0).U32(11);
    h.U32(0); // texts
    h.U32(1).Str("tri").U32(8);
    HandMeshStart(h);
    h.U32(1).U32(42);        // extra values 1
    h.U32(1).b.push_back(0); // face materials
    h.U32(0);                // extra values 2
    HandMeshCorners(h);
    h.U32(0).U32(1).U16(1);                  // extra indices, faces per material
    h.U32(1).Str("x");                       // extra names
    // Since C++17 the object expression is evaluated before the arguments, so h.b.end() is taken
    // after the count has been appended and is not invalidated by that growth.
    h.U32(3).b.insert(h.b.end(), {1, 2, 3}); // vertex bytes
    h.U32(3).U16(0).U16(1).U16(2);           // corner render vertices
    h.U32(1).U16(3);                         // render vertices per material
    h.U32(3).U16(0).U16(1).U16(2);           // render vertex positions
    h.U32(3).U16(0).U16(0).U16(0);           // render vertex normals
    h.U32(1).F({0, 0, 1});                   // normals
    h.U32(1).F({0, 0, 1, 2});                // face planes
    h.U32(0);                                // edge planes
    h.U32(1).Str("head-d").U32(10).Str("head-d").Str("").Str("tri").Str("neck").F({0, 0, 0, 1, 0, 0, 0, 1});
    // The flag, then four counted arrays, of which just the coordinates hold an entry.
    h.U32(0x1000000).U32(0).U32(1).F({0.5f, 0.5f}).U32(0).U32(0);
    h.U32(0); // materials
    h.U32(1).Str("morphing").U32(11).Str("morphing").Str("").U32(0);
    // The three spline arrays are empty. The rotation and position keys of this animation are the
    // plain ones further down, which have no padding.
    h.U32(0).U32(0).U32(0);
    h.U32(1).Str("hd-1-d").U32(0).U32(1).F({1, 2, 3}).F({0, 0, 0, 0, 0}); // one vertex key
    h.U32(0);
    h.U32(2).U32(0).F({0, 0, 0, 1}).U32(5).F({0, 1, 0, 0});
    h.U32(0);
    h.U32(1).U32(7).F({4, 5, 6});
    // The file ends with these two counts, because version 11 has no legacy section.
    h.U32(0).U32(0); // cameras, lights

    DataBase expected;
    expected.version = 11;
    DbMeshRecord& mesh = expected.meshes["tri"] = Triangle();
    mesh.extraValues1 = {42};
    mesh.facesPerMaterial = {1};
    mesh.extraNames = {"x"};
    mesh.vertexBytes = {1, 2, 3};
    mesh.cornerRenderVertices = {0, 1, 2};
    mesh.renderVerticesPerMaterial = {3};
    mesh.renderVertexPositions = {0, 1, 2};
    mesh.renderVertexNormals = {0, 0, 0};
    mesh.normals = {{0, 0, 1}};
    DbNodeRecord& node = expected.nodes["head-d"];
    node.name = "head-d";
    node.meshName = "tri";
    node.parentName = "neck";
    node.nodeFlag = 0x1000000;
    node.nodeCoordinates = {{0.5f, 0.5f}};
    DbAnimationRecord& animation = expected.animations["morphing"];
    animation.name = "morphing";
    animation.vertexKeys = {{"hd-1-d", 0, {{1, 2, 3}}, {}}};
    animation.rotationKeys = {{0, {0, 0, 0, 1}}, {5, {0, 1, 0, 0}}};
    animation.positionKeys = {{7, {4, 5, 6}}};

    EXPECT_EQ(Read(h.b), expected);
    // Nothing is set by hand this time: the versions DbFileOf picks by default match the layouts
    // used above.
    EXPECT_EQ(WriteDbFile(Tools::DbFileOf(expected)).bytes, h.b);
}

TEST(DbReader, FileEdgeCases) {
    // After the 8-byte head, each empty section takes a four-byte count: five sections in version
    // 1 make 20 bytes, seven in versions 2 and 9 make 28, and eight in version 5, with its legacy
    // section, make 32.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t version;
        bool sectionsOfVersion2;
    } cases[] = {
        {"version 0: the two words only", Hand().U32(0).U32(0).b, 0, false},
        {"version 1: five sections", Hand().U32(0).U32(1).Zero(20).b, 1, false},
        {"smallest version 2 file, 36 bytes", Hand().U32(0).U32(2).Zero(28).b, 2, true},
        {"smallest version 5 file, 40 bytes", Hand().U32(0).U32(5).Zero(32).b, 5, true},
        {"smallest version 9 file, no legacy section", Hand().U32(0).U32(9).Zero(28).b, 9, true},
        {"bytes after the last section are not read", Hand().U32(7).U32(1).Zero(20).U32(0xFFFFFFFF).b, 1,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataBase empty;
        empty.version = c.version;
        EXPECT_EQ(Read(c.bytes), empty);
        // Every section the version has is read: one byte less is a file cut short.
        std::vector<std::uint8_t> cut = c.bytes;
        // Two cases are left out: version 0 has no section to cut, and the case whose name starts
        // with 'b' would lose a byte that is not read anyway. A new case with a name starting with
        // 'b' would skip this check as well.
        if (c.version >= 1 && c.name[0] != 'b') {
            cut.pop_back();
            EXPECT_TRUE(DbTest::Failure(cut).has_value());
        }
    }
    EXPECT_EQ(Hand().U32(0).U32(2).Zero(28).b.size(), 36u);
    EXPECT_EQ(Hand().U32(0).U32(5).Zero(32).b.size(), 40u);
}

TEST(DbReader, VersionsAboveElevenAreRefusedAndOnlyTheVersionChanges) {
    // 12 is the first version refused. The two large values would be negative as signed numbers
    // and so slip past a signed comparison with 11.
    for (std::uint32_t version : {12u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(version);
        DataBase db;
        db.version = 3;
        db.texts["kept"] = "yes";
        const std::vector<std::uint8_t> bytes = Hand().U32(0).U32(version).Zero(28).b;
        try {
            ReadDataBase(std::span<const std::uint8_t>(bytes), db, "new.db");
            ADD_FAILURE() << "read";
        } catch (const CException& e) {
            // The whole text is compared: this error names no file, although the call passes one.
            EXPECT_STREQ(e.what(), "Load, invalid .db file");
        }
        // The version is stored before it is refused, so db ends up with the new number beside its
        // old texts. Whoever catches this error cannot take db.version as the version of the
        // contents.
        EXPECT_EQ(db.version, version);
        EXPECT_EQ(db.texts.at("kept"), "yes");
    }
}

TEST(DbReader, PaddedSplineKeysUpToRecordVersion8) {
    const DbAnimationRecord animation = DbTest::RichAnimation(); // three keys of each spline kind
    // Layouts 8 and 9 differ in size by the padding alone. The second pair stops at 10 because
    // layout 11 adds the plain key arrays, which would upset the sum below.
    for (const auto& [older, newer] : {std::pair{8u, 9u}, std::pair{1u, 10u}}) {
        DbFile a, b;
        a.animations = {{"wave", older, animation}};
        b.animations = {{"wave", newer, animation}};
        // The note keys that version 4 brings: their count and two keys.
        const std::size_t notes = older >= 4 ? 0 : 4 + (4 + 4 + 5) + (4 + 4 + 1);
        // Three keys of each kind make 3 * 40 = 120 bytes of padding, found in the older layout
        // alone. For the second pair, the layout 1 size plus 26 equals the layout 10 size plus
        // 120.
        EXPECT_EQ(WriteDbFile(a).bytes.size() + notes, WriteDbFile(b).bytes.size() + 3 * (16 + 12 + 12));
        EXPECT_EQ(Read(WriteDbFile(a).bytes).animations.at("wave").splinePositionKeys,
                  animation.splinePositionKeys);
    }
}

TEST(DbReader, AKeyMetTwiceReadsIntoOneRecord) {
    DbFile file;
    DbMeshRecord first = DbTest::RichMesh();
    DbMeshRecord second = Tools::QuadMesh("quad", "paper", 1, 2);
    // The order matters: with the older layout second, the test shows both what it overwrites and
    // what it leaves behind.
    file.meshes = {{"m", 8, first, {}}, {"m", 3, second, Tools::FaceNormalsOf(second)}};
    file.nodes = {{"n", 10, DbTest::RichNode()}, {"n", 6, {}}};
    const DataBase db = Read(WriteDbFile(file).bytes);
    ASSERT_EQ(db.meshes.size(), 1u);
    const DbMeshRecord& m = db.meshes.at("m");
    EXPECT_EQ(m.positions, second.positions);
    EXPECT_EQ(m.facePlanes, second.facePlanes);
    // What version 3 does not store stays as the first entry left it.
    EXPECT_EQ(m.normals, first.normals);
    EXPECT_EQ(m.edgePlanes, first.edgePlanes);
    EXPECT_EQ(m.facesPerMaterial, first.facesPerMaterial);
    const DbNodeRecord& n = db.nodes.at("n");
    EXPECT_EQ(n.name, "");
    // Layout 6 stores neither the flag nor the names, yet they fare differently: the flag goes
    // back to 0, while the names of the first entry stay.
    EXPECT_EQ(n.nodeFlag, 0u);
    EXPECT_EQ(n.nodeNames, DbTest::RichNode().nodeNames);
}

TEST(DbReader, MapsIterateInByteOrderAndRecordsCopyDeeply) {
    DbFile file;
    for (const char* key : {"b", "a", "B", "\xE9t\xE9", "z"})
        file.meshes.push_back({key, 8, {}, {}});
    const DataBase db = Read(WriteDbFile(file).bytes);
    std::vector<std::string> order;
    for (const auto& [key, mesh] : db.meshes)
        order.push_back(key);
    // std::string compares its characters as unsigned bytes, so 0xE9 sorts after 'z' (0x7A). A
    // signed comparison would put it first.
    EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "b", "z", "\xE9t\xE9"}));

    DataBase copy = db;
    copy.meshes["a"].positions.push_back({1, 2, 3});
    EXPECT_TRUE(db.meshes.at("a").positions.empty());
}

TEST(DbReader, StringsOfLengthZeroOrWithoutTheirZeroByteReadAsTheirText) {
    DbFile file = EveryLayout(11);
    const DataBase expected = Read(WriteDbFile(file).bytes);
    // The result of the usual form, with closing zeros counted in the lengths, is the measure for
    // the two other forms.
    for (const auto form : {Tools::DbStringForm::EmptyAsZero, Tools::DbStringForm::Unterminated}) {
        file.strings = form;
        EXPECT_EQ(Read(WriteDbFile(file).bytes), expected);
    }
}

TEST(DbReader, ReadsFromAStreamAndNamesItsFile) {
    const std::vector<std::uint8_t> bytes = WriteDbFile(EveryLayout(7)).bytes;
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    DataBase db;
    ReadDataBase(stream, db, "scene.db");
    EXPECT_EQ(db, Read(bytes));

    // The first 150 bytes must end inside the record "mesh-1". Changing the texts, keys or early
    // mesh fields that EveryLayout writes can move the cut into another record and break the
    // expected message.
    std::istringstream cut(std::string(bytes.begin(), bytes.begin() + 150));
    try {
        ReadDataBase(cut, db, "pz\\scene.db");
        ADD_FAILURE() << "read";
    } catch (const CException& e) {
        // With position 0, rfind can match at the start alone, so this is a prefix test that
        // leaves the field name and offset open.
        EXPECT_EQ(std::string(e.what()).rfind(
                      "Load, invalid .db file \"pz\\scene.db\", meshes \"mesh-1\", field ", 0),
                  0u)
            << e.what();
    }
}

} // namespace
} // namespace Velkgen
