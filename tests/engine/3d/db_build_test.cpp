/*
 * Checks how a mesh record's per-corner source arrays become shared render vertices, and how a
 * whole database is converted and loaded. The first tests pass one record through the build and
 * the drop of its source arrays, then compare the resulting index arrays with values worked out by
 * hand. The next ones run Build over several meshes, where one bad mesh must leave the database
 * equal to a copy taken beforehand. The last writes a database to bytes and loads it back, whole
 * and cut short.
 */
#include "engine/3d/db_reader.h"
#include "engine/3d/db_records.h"
#include "engine/3d/exception.h"
#include "engine/3d/render_mesh.h"
#include "mesh_test_support.h"
#include "tools/db/db_shapes.h"
#include "tools/db/db_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace Velkgen {
namespace {

using namespace MeshTest;
using U16 = std::vector<std::uint16_t>;

// Takes the record by value, so the caller's copy keeps its source arrays. The build must run
// before the drop, because it groups render vertices by the corner normals that the drop removes.
DbMeshRecord Built(DbMeshRecord r) {
    r.BuildRenderArrays();
    r.DropSourceArrays();
    return r;
}

TEST(DataBaseBuild, TwoTrianglesOfOneOrTwoMaterials) {
    const Vec3 up{0, 0, 1};
    struct Case {
        int materials;
        std::vector<std::uint8_t> faceMaterials;
        U16 facesPerMaterial, positions, normals, corners, perMaterial;
    };
    // The two faces share positions 1 and 2. With one material the shared corners merge into four
    // render vertices. With two materials nothing is shared across them, so those positions appear
    // again as render vertices 3 and 4. Within a material, render vertices follow position order
    // rather than corner order, which is why the second face, 2 1 3, becomes 4 3 5.
    const Case cases[] = {
        {1, {0, 0}, {2}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}, {4}},
        {2, {0, 1}, {1, 1}, {0, 1, 2, 1, 2, 3}, {0, 1, 2, 1, 2, 3}, {0, 1, 2, 4, 3, 5}, {3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.materials);
        const DbMeshRecord r = Built(
            WithNormals(Mesh(Square(), {0, 1, 2, 2, 1, 3}, c.materials, c.faceMaterials), Repeat(up, 6)));
        EXPECT_EQ(r.facesPerMaterial, c.facesPerMaterial);
        EXPECT_EQ(r.renderVertexPositions, c.positions);
        EXPECT_EQ(r.renderVertexNormals, c.normals);
        EXPECT_EQ(r.cornerRenderVertices, c.corners);
        EXPECT_EQ(r.renderVerticesPerMaterial, c.perMaterial);
        // Normals are pooled per position and not per render vertex: six corners give four entries
        // in both cases, and the second material refers to the entries of the first. Equal normals
        // at different positions stay separate.
        EXPECT_EQ(r.normals, Repeat(up, 4));
        EXPECT_TRUE(r.cornerNormals.empty());
        EXPECT_TRUE(r.faceMaterials.empty());
        EXPECT_EQ(r.vertexCount, 4u);
    }
}

TEST(DataBaseBuild, GroupsNormalsByTheFirstNormalOfEachGroup) {
    // Position 0 is used by three faces.
    const std::vector<Vec3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const DbMeshRecord three = Built(WithNormals(
        Mesh(positions, {0, 1, 2, 0, 2, 3, 0, 3, 1}),
        {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}));
    EXPECT_EQ(std::count(three.renderVertexPositions.begin(), three.renderVertexPositions.end(), 0), 3);
    EXPECT_EQ(three.normals.size(), 9u); // three at position 0, two each at 1, 2 and 3
    // Corners 0, 3 and 6 all sit on position 0 with perpendicular normals, so each opens its own
    // group. The groups are numbered in the order in which the corners come.
    EXPECT_EQ(three.cornerRenderVertices[0], 0);
    EXPECT_EQ(three.cornerRenderVertices[3], 1);
    EXPECT_EQ(three.cornerRenderVertices[6], 2);

    // The two normals at positions 0 and 2 have a dot product of 0.9995, close enough to share one
    // group.
    const DbMeshRecord near = Built(WithNormals(
        Mesh(positions, {0, 1, 2, 0, 2, 3}),
        {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0.01f, 0.9995f}, {0, 0.01f, 0.9995f}, {0, 0.01f, 0.9995f}}));
    EXPECT_EQ(near.renderVertexPositions, (U16{0, 1, 2, 3}));
    // The group keeps its first normal unchanged; an average would have a y above zero.
    EXPECT_EQ(near.normals[0], (Vec3{0, 0, 1}));
}

TEST(DataBaseBuild, ANanNormalOpensANewGroup) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const DbMeshRecord r =
        Built(WithNormals(Mesh(Square(), {0, 1, 2, 0, 2, 3}),
                          {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {nan, 0, 1}, {nan, 0, 1}, {nan, 0, 1}}));
    // NaN compares false with everything, so a NaN normal cannot match an existing group.
    // Positions 0 and 2 are used by both faces and split in two; positions 1 and 3 have one corner
    // each and stay single.
    EXPECT_EQ(r.renderVertexPositions, (U16{0, 0, 1, 2, 2, 3}));
}

TEST(DataBaseBuild, RemovesUnreferencedPositions) {
    // No index names position 2, so it goes and each higher index moves down by one: 0 1 3 3 1 4
    // becomes 0 1 2 2 1 3. The vertex bytes run parallel to the positions and must lose the same
    // slot, here the value 12.
    DbMeshRecord r =
        WithNormals(Mesh({{0, 0, 0}, {1, 0, 0}, {9, 9, 9}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 3, 3, 1, 4}),
                    Repeat({0, 0, 1}, 6));
    r.vertexBytes = {10, 11, 12, 13, 14};
    r = Built(r);
    EXPECT_EQ(r.vertexCount, 4u);
    EXPECT_EQ(r.positions, (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    EXPECT_EQ(r.vertexBytes, (std::vector<std::uint8_t>{10, 11, 13, 14}));
    EXPECT_EQ(r.indices, (U16{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(r.renderVertexPositions, (U16{0, 1, 2, 3}));
}

TEST(DataBaseBuild, KeepsPrecomputedRenderArrays) {
    DbMeshRecord r =
        WithNormals(Mesh({{0, 0, 0}, {1, 0, 0}, {9, 9, 9}, {0, 1, 0}}, {0, 1, 3}), Repeat({0, 0, 1}, 3));
    r.facePlanes = {{0, 0, 1, 0}};
    r.edgePlanes = {{1, 0, 0, 0}};
    r.cornerRenderVertices = {2, 1, 0};
    r.renderVerticesPerMaterial = {3};
    r.renderVertexPositions = {3, 1, 0};
    r.renderVertexNormals = {0, 0, 0};
    // This differs from the corner normals (0, 0, 1), so normals rebuilt from the corners would
    // show in the checks below.
    r.normals = {{0, 1, 0}};
    r = Built(r);
    EXPECT_EQ(r.cornerRenderVertices, (U16{2, 1, 0}));
    // Existing render arrays are kept, but they still have to follow the removal of unused
    // positions: position 2 goes, so the entry 3 becomes 2.
    EXPECT_EQ(r.renderVertexPositions, (U16{2, 1, 0}));
    EXPECT_EQ(r.normals, (std::vector<Vec3>{{0, 1, 0}}));
    EXPECT_EQ(r.vertexCount, 3u);
    EXPECT_TRUE(r.facePlanes.empty() && r.edgePlanes.empty() && r.faceMaterials.empty() &&
                r.cornerNormals.empty());
}

TEST(DataBaseBuild, SetsTheNewestVersionAndConvertsEveryMesh) {
    DataBase db;
    db.version = 3;
    db.meshes["box"] = Tools::BoxMesh("box", "wood", {1, 2, 3});
    db.meshes["quad"] = Tools::QuadMesh("quad", "wood", 1, 1);
    // Faces without face materials count to zeros, which compile as they did before.
    DbMeshRecord bare = Mesh(Square(), {0, 1, 2}, 2);
    bare.faceMaterials.clear();
    db.meshes["bare"] = bare;
    db.Build();
    EXPECT_EQ(db.meshes["bare"].facesPerMaterial, (U16{0, 0}));
    RenderMesh compiled;
    EXPECT_NO_THROW(CompileMesh(db.meshes["bare"], compiled, kCompileAll));
    // Taken out so that the loop below covers just the box and the quad.
    db.meshes.erase("bare");
    EXPECT_EQ(db.version, kDbNewestVersion);
    for (const auto& [key, mesh] : db.meshes) {
        EXPECT_FALSE(mesh.cornerRenderVertices.empty()) << key;
        EXPECT_TRUE(mesh.cornerNormals.empty()) << key;
    }
}

// Each broken record is refused by name and array, and nothing of the database is converted.
TEST(DataBaseBuild, RefusesInconsistentMeshesBeforeConvertingAny) {
    DataBase db;
    db.version = 5;
    db.meshes["a"] = Tools::BoxMesh("a", "wood", {1, 1, 1});
    db.meshes["b"] = Tools::BoxMesh("b", "wood", {1, 1, 1});
    // No box has 200 positions, so this index points past the end of the array.
    db.meshes["b"].indices[4] = 200;
    const DataBase before = db;
    try {
        db.Build();
        // FAIL returns from the test, so the comparison at the end is reached only after a throw.
        FAIL();
    } catch (const CException& e) {
        EXPECT_NE(std::string(e.what()).find("\"b\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("indices"), std::string::npos) << e.what();
    }
    EXPECT_EQ(db, before);
}

// A mesh refused for more than 65535 render vertices leaves the meshes before it unconverted too: each of
// 22000 positions carries one face whose three corners point three ways.
TEST(DataBaseBuild, RefusesTooManyRenderVerticesBeforeConvertingAny) {
    // Three perpendicular normals per position cannot share a group, so this gives 22000 * 3 =
    // 66000 render vertices, over the limit of 65535, while each position index still fits in 16
    // bits.
    constexpr std::uint16_t kPositions = 22000;
    std::vector<std::uint16_t> indices;
    std::vector<Vec3> normals;
    for (std::uint16_t v = 0; v < kPositions; ++v)
        for (const Vec3& n : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) {
            indices.push_back(v);
            normals.push_back(n);
        }
    DataBase db;
    db.version = 5;
    db.meshes["a"] = Tools::BoxMesh("a", "wood", {1, 1, 1});
    db.meshes["z"] = WithNormals(Mesh(Repeat({1, 2, 3}, kPositions), indices), normals);
    db.meshes["z"].name = "z";
    const DataBase before = db;
    try {
        db.Build();
        FAIL();
    } catch (const CException& e) {
        EXPECT_NE(std::string(e.what()).find("65535 render vertices"), std::string::npos) << e.what();
    }
    EXPECT_EQ(db, before);
}

TEST(DataBaseLoad, ReadsAFileAndLeavesNothingOfARefusedOne) {
    DataBase source;
    source.version = kDbNewestVersion;
    source.meshes["box"] = Tools::BoxMesh("box", "wood", {1, 2, 3});
    source.texts["hello"] = "world";
    const std::vector<std::uint8_t> bytes = Tools::WriteDbFile(Tools::DbFileOf(source)).bytes;
    const std::string whole(bytes.begin(), bytes.end());

    DataBase db;
    // Load replaces what the database held and does not merge, so this entry has to be gone
    // afterwards.
    db.texts["old"] = "entry";
    std::istringstream good(whole);
    db.Load(good);
    EXPECT_EQ(db.meshes.size(), 1u);
    EXPECT_EQ(db.texts.count("old"), 0u);
    EXPECT_EQ(db.texts.at("hello"), "world");

    std::istringstream cut(whole.substr(0, whole.size() - 5));
    EXPECT_THROW(db.Load(cut), CException);
    // The refused load also removes what the successful load before it had put there.
    EXPECT_TRUE(db.meshes.empty() && db.texts.empty());

    db.Clear();
    EXPECT_EQ(db.version, kDbNewestVersion);
}

} // namespace
} // namespace Velkgen
