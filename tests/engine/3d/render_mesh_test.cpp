/*
 * Checks how CompileMesh turns a DbMeshRecord into the arrays of a RenderMesh, and how later calls
 * move the vertices of the compiled mesh. Small meshes have their expected arrays written out by
 * hand: four-lane blocks with padding, terminators, planes, render vertices and marks. Random
 * meshes compare two routes to the same result, and deliberately broken records must be refused
 * before anything is written. The vertex tests then rely on the compiled state: positions change
 * in place, the terminator behind them must survive, and planes and blocks follow after
 * RefreshMeshShape.
 */
#include "eigen_oracle.h"
#include "engine/3d/exception.h"
#include "engine/3d/frame.h"
#include "engine/3d/render_mesh.h"
#include "mesh_test_support.h"
#include "tools/db/db_shapes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>

namespace Velkgen {
namespace {

using namespace MeshTest;
using U16 = std::vector<std::uint16_t>;

// Reads the first four bytes of an entry as raw bits. The copy through memcpy avoids reading float
// members through an integer pointer, which the aliasing rules forbid, and comparing bits keeps
// float comparison rules out of the terminator checks.
std::uint32_t FirstWord(const void* entry) {
    std::uint32_t word;
    std::memcpy(&word, entry, sizeof word);
    return word;
}

// Copies into a plain vector, so that arrays with another allocator or element type can be
// compared with the expected lists. Values are converted to 16 bits on the way.
template <class A> U16 Plain(const A& a) {
    return U16(a.begin(), a.end());
}

// A block stores its four vertices by component, so vertex i is spread over lane i of x, y and z.
void ExpectBlock(const VertexBlock& b, const Vec3 (&lanes)[4]) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.x[i], lanes[i].x) << i;
        EXPECT_EQ(b.y[i], lanes[i].y) << i;
        EXPECT_EQ(b.z[i], lanes[i].z) << i;
    }
}

TEST(CompileMesh, VertexBlocksComeInPairsAndEndInATerminator) {
    const Vec3 v[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}};
    RenderMesh five;
    CompileMesh(Mesh({v, v + 5}, {}), five, kCompileAll);
    // Five vertices fill one block and a quarter of the second, whose free lanes repeat the last
    // vertex. The terminator follows at index 2 although the array holds 9 entries, so the end of
    // the data is the terminator and not size().
    ASSERT_EQ(five.vertexBlocks.size(), 9u);
    ExpectBlock(five.vertexBlocks[0], {v[0], v[1], v[2], v[3]});
    ExpectBlock(five.vertexBlocks[1], {v[4], v[4], v[4], v[4]});
    EXPECT_EQ(FirstWord(&five.vertexBlocks[2]), kTerminatorWord);

    RenderMesh one;
    CompileMesh(Mesh({v[0]}, {}), one, kCompileAll);
    // One vertex would fit in a single block, but blocks come in pairs: the second one consists of
    // copies of the same vertex.
    ASSERT_EQ(one.vertexBlocks.size(), 9u);
    ExpectBlock(one.vertexBlocks[0], {v[0], v[0], v[0], v[0]});
    ExpectBlock(one.vertexBlocks[1], {v[0], v[0], v[0], v[0]});
    EXPECT_EQ(FirstWord(&one.vertexBlocks[2]), kTerminatorWord);

    RenderMesh none;
    CompileMesh(Mesh({}, {}), none, kCompileAll);
    // With no vertices there is no padded pair either, just the terminator, so a reader that looks
    // for it can start at entry 0 of an empty mesh.
    ASSERT_EQ(none.vertexBlocks.size(), 1u);
    EXPECT_EQ(FirstWord(&none.vertexBlocks[0]), kTerminatorWord);
    ASSERT_EQ(none.positions.size(), 1u);
    EXPECT_EQ(FirstWord(&none.positions[0]), kTerminatorWord);
    EXPECT_EQ(none.positions[0].y, 0.0f);
    EXPECT_EQ(none.indices, (AlignedVector<std::uint16_t>{0xFFFF}));
    // No faces: only the plane terminator, in the list and as the first block.
    ASSERT_EQ(none.facePlanes.size(), 1u);
    EXPECT_EQ(FirstWord(&none.facePlanes[0]), kTerminatorWord);
    EXPECT_EQ(none.facePlanes[0].z, 1.0f);
    ASSERT_EQ(none.planeBlocks.size(), 1u);
    EXPECT_EQ(FirstWord(&none.planeBlocks[0]), kTerminatorWord);
}

TEST(CompileMesh, PlanesFromTheCornersAndTheirBlocks) {
    // Six faces: a square's two triangles three times, lifted.
    std::vector<Vec3> positions;
    std::vector<std::uint16_t> indices;
    for (int layer = 0; layer < 3; ++layer) {
        for (const Vec3& p : Square())
            positions.push_back({p.x, p.y, static_cast<float>(layer)});
        // Four vertices per layer: layer 2 starts at vertex 8 and has the faces 8 9 10 and 10 9
        // 11. Both triangles of a layer run the same way round, so their normals both point to +z.
        const auto b = static_cast<std::uint16_t>(4 * layer);
        indices.insert(indices.end(), {b, static_cast<std::uint16_t>(b + 1),
                                       static_cast<std::uint16_t>(b + 2), static_cast<std::uint16_t>(b + 2),
                                       static_cast<std::uint16_t>(b + 1), static_cast<std::uint16_t>(b + 3)});
    }
    // The last face is degenerate.
    indices[17] = indices[16];
    RenderMesh m;
    CompileMesh(Mesh(positions, indices), m, kCompileAll);
    ASSERT_EQ(m.facePlanes.size(), 7u);
    // Integer division pairs the faces by layer: faces 4 and 5 get the distance 2. Face 5 now has
    // the corners 10 9 9, whose cross product is zero, yet it must get the normal (0, 0, 1) and
    // the height of its corners rather than a NaN from dividing by a zero length.
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(m.facePlanes[f], (Vec4{0, 0, 1, static_cast<float>(f / 2)})) << f;
    }
    EXPECT_EQ(FirstWord(&m.facePlanes[6]), kTerminatorWord);
    ASSERT_EQ(m.planeBlocks.size(), 9u);
    // Faces 4 and 5 take lanes 0 and 1; lanes 2 and 3 are padding. Their distance 0x7F7FFFFF is
    // the largest finite float, and with the normal (0, 0, 1) an ordinary point lies far behind
    // such a plane.
    const PlaneBlock& second = m.planeBlocks[1];
    EXPECT_EQ(second.d[0], 2.0f);
    EXPECT_EQ(second.d[1], 2.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(second.d[2]), 0x7F7FFFFFu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(second.d[3]), 0x7F7FFFFFu);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(second.nz[lane], 1.0f);
    EXPECT_EQ(m.planeBlocks[0].d[3], 1.0f);
    EXPECT_EQ(FirstWord(&m.planeBlocks[2]), kTerminatorWord);

    // A tilted face: the normal of (B - A) x (C - A), unit length, and its distance.
    RenderMesh tilted;
    // (B - A) x (C - A) = (-1, 1, 0) x (-1, 0, 1) = (1, 1, 1), so each component of the unit
    // normal is 1 / sqrt(3), and so is the distance, normal . A. The options are 0: planes are
    // made without any of them.
    CompileMesh(Mesh({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2}), tilted, 0);
    const float k = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(tilted.facePlanes[0].x, k, 1e-6);
    EXPECT_NEAR(tilted.facePlanes[0].w, k, 1e-6);
    // Planes the record carries are copied.
    DbMeshRecord carried = Mesh({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2});
    carried.facePlanes = {{0, 1, 0, 5}};
    // The carried plane does not fit the corners, which tells a copy from a computed plane. The
    // target is reused on purpose: compiling again must replace the earlier plane.
    CompileMesh(carried, tilted, 0);
    EXPECT_EQ(tilted.facePlanes[0], (Vec4{0, 1, 0, 5}));
}

TEST(CompileMesh, BoundsMatrixFlagsAndCopies) {
    DbMeshRecord r = Tools::BoxMesh("box", "wood", {2, 4, 6});
    // The axes are swapped and one is negated, and the half lengths differ, so a mixed-up row,
    // column or sign changes the expected matrix.
    r.boundingVolume.centre = {1, 2, 3};
    r.boundingVolume.axes[0] = {0, 1, 0};
    r.boundingVolume.axes[1] = {1, 0, 0};
    r.boundingVolume.axes[2] = {0, 0, -1};
    r.boundingVolume.halfLengths[0] = 2;
    r.boundingVolume.halfLengths[1] = 3;
    r.boundingVolume.halfLengths[2] = 4;
    r.extraValues2 = {7, 8};
    r.extraNames = {"x"};
    r.vertexBytes.assign(r.positions.size(), 3);
    RenderMesh m;
    CompileMesh(r, m, kCompileAll);
    // Column 0 is the centre and columns 1 to 3 are the axes times their half lengths. Axis 0 is
    // (0, 1, 0) with half length 2, so column 1 reads 0, 2, 0 from top to bottom.
    const float expected[3][4] = {{1, 0, 3, 0}, {2, 2, 0, 0}, {3, 0, 0, -4}};
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.boxMatrix[row][c], expected[row][c]) << row << c;
    EXPECT_EQ(m.scaledAxes[2].v, (Vec3{0, 0, -4}));
    EXPECT_EQ(m.centreCopy.v, (Vec3{1, 2, 3}));
    EXPECT_EQ(m.flags, kMeshSplit | kMeshRenderVertices | kMeshTextureCoordinates);
    EXPECT_EQ(m.extraValues, r.extraValues2);
    EXPECT_EQ(m.extraNames, r.extraNames);
    EXPECT_EQ(m.vertexBytes.size(), r.positions.size());
    EXPECT_EQ(m.textureCoordinates.size(), r.textureCoordinates1.size());
    EXPECT_EQ(m.materialSlotCount, 1u);
    EXPECT_EQ(m.renderNormalCount, m.renderVertexCount);
    // One entry per corner plus a closing 0xFFFF, the same end mark the index list has.
    ASSERT_EQ(m.cornerNormal.size(), r.cornerCount + 1);
    EXPECT_EQ(m.cornerNormal.back(), 0xFFFF);
    // The start of each of these arrays has to lie on a 64-byte boundary, so the arrays need an
    // allocator that guarantees it.
    for (const auto* p :
         {static_cast<const void*>(m.positions.data()), static_cast<const void*>(m.indices.data()),
          static_cast<const void*>(m.vertexBlocks.data()), static_cast<const void*>(m.planeBlocks.data()),
          static_cast<const void*>(m.renderNormals.data())})
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);

    // Without the split: no split flag, no render vertices.
    RenderMesh plain;
    CompileMesh(r, plain, 0);
    EXPECT_EQ(plain.flags, 0u);
    EXPECT_TRUE(plain.renderVertexSource.empty() && plain.facesPerMaterial.empty() &&
                plain.vertexMarks.empty());
}

TEST(CompileMesh, SplitGroupsNormalsAndMaterials) {
    // The expected arrays for a square of faces 0 1 2 and 2 1 3. source, normalGroup and
    // groupHasSecondNormal describe render vertices and their normal groups; corners maps the six
    // face corners to render vertices; perMaterial counts render vertices for each of the two
    // material slots, used or not.
    struct Case {
        const char* what;
        Vec3 secondNormal;
        std::vector<std::uint8_t> faceMaterials;
        U16 source, normalGroup, corners, perMaterial;
        std::vector<int> groupHasSecondNormal;
    };
    // A NaN distance to another normal is not greater than any limit, so the NaN corners are
    // expected to join the existing groups instead of opening new ones.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // clang-format off
    const Case cases[] = {
        {"0.0009 apart", {0, 0.03f, 1}, {0, 0}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}, {4, 0}, {0, 0, 0, 1}},
        {"0.002 apart", {0, std::sqrt(0.002f), 1}, {0, 0}, {0, 1, 1, 2, 2, 3}, {0, 1, 2, 3, 4, 5}, {0, 1, 3, 4, 2, 5},
         {6, 0}, {0, 0, 1, 0, 1, 1}},
        {"NaN joins", {nan, 0, 1}, {0, 0}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}, {4, 0}, {0, 0, 0, 1}},
        {"two materials", {0, 0, 1}, {0, 1}, {0, 1, 2, 1, 2, 3}, {0, 1, 2, 1, 2, 3}, {0, 1, 2, 4, 3, 5}, {3, 3},
         {0, 0, 0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The limit applies to the squared distance and lies between 0.0009 and 0.002. At 0.002
        // vertices 1 and 2 split: corners 3 and 4 (vertices 2 and 1) map to render vertices 4 and
        // 2. With two materials and equal normals, vertices 1 and 2 are doubled as render
        // vertices, since these are listed material by material, but both copies keep the normal
        // groups 1 and 2.
        SCOPED_TRACE(c.what);
        // The first face's three corners get (0, 0, 1), the second face's three the normal of the
        // case.
        std::vector<Vec3> normals = Repeat({0, 0, 1}, 3);
        const auto second = Repeat(c.secondNormal, 3);
        normals.insert(normals.end(), second.begin(), second.end());
        RenderMesh m;
        CompileMesh(WithNormals(Mesh(Square(), {0, 1, 2, 2, 1, 3}, 2, c.faceMaterials), normals), m,
                    kCompileAll);
        EXPECT_EQ(Plain(m.renderVertexSource), c.source);
        EXPECT_EQ(Plain(m.renderVertexNormalGroup), c.normalGroup);
        EXPECT_EQ(Plain(m.cornerRenderVertex), c.corners);
        EXPECT_EQ(Plain(m.renderVerticesPerMaterial), c.perMaterial);
        EXPECT_EQ(m.renderVertexCount, c.source.size());
        ASSERT_EQ(m.renderNormals.size(), c.source.size());
        // A group's normal is its first corner's, one per render vertex.
        for (std::size_t s = 0; s < c.source.size(); ++s) {
            const Vec3 expected =
                c.groupHasSecondNormal[c.normalGroup[s]] != 0 ? c.secondNormal : Vec3{0, 0, 1};
            // The bytes are compared because a NaN is not equal to itself and the NaN case would
            // fail with ==.
            EXPECT_EQ(std::memcmp(&m.renderNormals[s].normal, &expected, sizeof expected), 0) << s;
        }
        // cornerNormal must agree with the way through the render vertex: corner, its render
        // vertex, that vertex's normal group.
        for (std::size_t k = 0; k < 6; ++k)
            EXPECT_EQ(m.cornerNormal[k], c.normalGroup[c.corners[k]]) << k;
    }
}

TEST(CompileMesh, PureRedCornersMarkTheirVertices) {
    DbMeshRecord r = Mesh(Square(), {0, 1, 2, 2, 1, 3});
    RenderMesh unmarked;
    CompileMesh(r, unmarked, kCompileAll);
    EXPECT_TRUE(unmarked.vertexMarks.empty());
    // A corner marks its vertex if its colour is exactly 0x00FF0000. Corners 0 and 5 do, which are
    // vertices 0 and 3. Vertex 1 is seen with 0xFFFF0000 and 0x00FF0001 and stays unmarked: a set
    // top byte or a single step of another channel is enough to miss.
    r.cornerColors = {0x00FF0000, 0xFFFF0000, 0xFFFFFFFF, 0xFFFFFFFF, 0x00FF0001, 0x00FF0000};
    RenderMesh m;
    CompileMesh(r, m, kCompileAll);
    EXPECT_EQ(m.vertexMarks, (AlignedVector<std::uint8_t>{1, 0, 0, 1}));
    RenderMesh withoutOption;
    // The split alone does not produce marks, even with matching colours; they depend on another
    // bit of kCompileAll.
    CompileMesh(r, withoutOption, kCompileSplit);
    EXPECT_TRUE(withoutOption.vertexMarks.empty());
}

TEST(RenderMesh, ReparentMarkedVerticesKeepsTheirWorldPositionOnce) {
    test::Random random(18);
    Frame3D parent(WorldFrame(), random.Vector(5), random.Rotation(), 1.5f);
    Frame3D node(parent, random.Vector(5), random.Rotation(), 0.5f);
    DbMeshRecord r = Mesh({{1, 2, 3}, {-1, 0.5f, 2}, {0, 0, -4}, {2, 2, 2}}, {0, 1, 2, 1, 2, 3});
    // Corner 0 is vertex 0 and corner 5 is vertex 3, so these two are marked; vertices 1 and 2
    // have to keep their positions.
    r.cornerColors = {0x00FF0000, 0, 0, 0, 0, 0x00FF0000};
    RenderMesh m;
    CompileMesh(r, m, kCompileAll);
    m.ReparentMarkedVertices(node);
    const test::Similarity nodeModel = test::Model(node), parentModel = test::Model(parent);
    for (std::size_t i = 0; i < 4; ++i) {
        const bool marked = i == 0 || i == 3;
        // A marked vertex goes from the node's space to the world and from there into the parent's
        // space, so the new coordinates name the same world point when read relative to the
        // parent.
        const Eigen::Vector3d expected =
            marked ? parentModel.Inverse(nodeModel.Apply(test::ToEigen(r.positions[i])))
                   : test::ToEigen(r.positions[i]);
        EXPECT_LE((test::ToEigen(m.positions[i]) - expected).norm(), 1e-4) << i;
    }
    EXPECT_EQ(m.flags & (kMeshReparented | kMeshReparentDone), kMeshReparented | kMeshReparentDone);
    const AlignedVector<Vec3> after = m.positions;
    // The done flag makes the second call a no-op. Without it the vertices would be transformed
    // twice, so the bytes must be identical.
    m.ReparentMarkedVertices(node);
    EXPECT_EQ(std::memcmp(after.data(), m.positions.data(), after.size() * sizeof(Vec3)), 0);

    // Without marks nothing moves and no flag is set.
    RenderMesh plain;
    CompileMesh(Mesh(Square(), {0, 1, 2}), plain, kCompileAll);
    plain.ReparentMarkedVertices(node);
    EXPECT_EQ(plain.flags & kMeshReparentDone, 0u);
    EXPECT_EQ(plain.positions[0], (Vec3{0, 0, 0}));

    // A parent of scale 0 leaves the marked vertices finite.
    Frame3D flat(WorldFrame(), random.Vector(5), random.Rotation(), 0.0f);
    // Going back into the space of a parent with scale 0 has no inverse; a plain division by the
    // scale would give infinities or NaNs.
    Frame3D child(flat, random.Vector(5), random.Rotation(), 0.5f);
    RenderMesh squashed;
    CompileMesh(r, squashed, kCompileAll);
    squashed.ReparentMarkedVertices(child);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(std::isfinite(squashed.positions[i].x) && std::isfinite(squashed.positions[i].y) &&
                    std::isfinite(squashed.positions[i].z))
            << i;
}

// Both splits give the same render arrays on consistent meshes that use every position.
TEST(CompileMesh, ConvertedAndRawRecordsCompileAlike) {
    std::mt19937 random(1818);
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Joining is not transitive here: (0, 0.02, 1) is within the limit of both (0, 0, 1) and (0,
    // 0.05, 1), at 0.0004 and 0.0009, while those two are 0.0025 apart. Which corners share a
    // group can thus depend on the order they are met in, and both routes must meet them alike.
    const Vec3 palette[] = {{0, 0, 1}, {0, 0.02f, 1}, {1, 0, 0}, {0, 1, 0}, {0.7f, 0.7f, 0}, {0, 0.05f, 1}};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int vertices = pick(3, 30);
        // Rounded up, so there are at least as many corners as vertices: 4 vertices need 2 faces,
        // 30 need 10.
        const int faces = pick((vertices + 2) / 3, 40);
        const int materials = pick(1, 3);
        std::vector<Vec3> positions;
        for (int v = 0; v < vertices; ++v)
            positions.push_back({static_cast<float>(pick(-9, 9)), static_cast<float>(pick(-9, 9)),
                                 static_cast<float>(pick(-9, 9))});
        std::vector<std::uint16_t> indices;
        // The first corners name each vertex once and the rest are drawn freely; the shuffle then
        // hides that order. This keeps every position in use, a condition for the two routes to
        // agree.
        for (int c = 0; c < 3 * faces; ++c)
            indices.push_back(static_cast<std::uint16_t>(c < vertices ? c : pick(0, vertices - 1)));
        std::shuffle(indices.begin(), indices.end(), random);
        std::vector<std::uint8_t> faceMaterials;
        for (int f = 0; f < faces; ++f)
            faceMaterials.push_back(static_cast<std::uint8_t>(pick(0, materials - 1)));
        std::vector<Vec3> normals;
        for (int c = 0; c < 3 * faces; ++c)
            normals.push_back(palette[pick(0, 5)]);
        const DbMeshRecord raw = WithNormals(Mesh(positions, indices, materials, faceMaterials), normals);
        DbMeshRecord converted = raw;
        // The render arrays have to be built while the source arrays are still there; afterwards
        // the record has nothing but the converted form to compile from.
        converted.BuildRenderArrays();
        converted.DropSourceArrays();
        RenderMesh a, b;
        CompileMesh(raw, a, kCompileAll);
        CompileMesh(converted, b, kCompileAll);
        EXPECT_EQ(Plain(a.cornerRenderVertex), Plain(b.cornerRenderVertex));
        EXPECT_EQ(Plain(a.renderVerticesPerMaterial), Plain(b.renderVerticesPerMaterial));
        EXPECT_EQ(Plain(a.renderVertexSource), Plain(b.renderVertexSource));
        EXPECT_EQ(Plain(a.renderVertexNormalGroup), Plain(b.renderVertexNormalGroup));
        EXPECT_EQ(Plain(a.cornerNormal), Plain(b.cornerNormal));
        EXPECT_EQ(Plain(a.facesPerMaterial), Plain(b.facesPerMaterial));
        // The sizes are asserted first, so memcmp cannot read past the shorter array. Comparing
        // bytes covers padding lanes and terminators too; 16, 48 and 64 are the entry sizes.
        ASSERT_EQ(a.renderNormals.size(), b.renderNormals.size());
        EXPECT_EQ(std::memcmp(a.renderNormals.data(), b.renderNormals.data(), a.renderNormals.size() * 16),
                  0);
        ASSERT_EQ(a.vertexBlocks.size(), b.vertexBlocks.size());
        EXPECT_EQ(std::memcmp(a.vertexBlocks.data(), b.vertexBlocks.data(), a.vertexBlocks.size() * 48), 0);
        ASSERT_EQ(a.planeBlocks.size(), b.planeBlocks.size());
        EXPECT_EQ(std::memcmp(a.planeBlocks.data(), b.planeBlocks.data(), a.planeBlocks.size() * 64), 0);
    }
}

TEST(CompileMesh, RefusesBrokenRecordsAndCompilesNothing) {
    const DbMeshRecord good = Tools::BoxMesh("crate", "wood", {1, 1, 1});
    RenderMesh check;
    // The unbroken record has to compile, otherwise the exceptions below would not prove that the
    // single edit caused them.
    ASSERT_NO_THROW(CompileMesh(good, check, kCompileAll));
    // array is text that the error message must contain; breakIt spoils one property of a fresh
    // copy of the good record.
    struct Case {
        const char* array;
        std::function<void(DbMeshRecord&)> breakIt;
    };
    const Case cases[] = {
        {"positions", [](DbMeshRecord& r) { r.positions.pop_back(); }},
        {"positions", [](DbMeshRecord& r) { r.vertexCount = 70000, r.positions.resize(70000); }},
        {"indices", [](DbMeshRecord& r) { r.indices[5] = static_cast<std::uint16_t>(r.vertexCount); }},
        {"indices", [](DbMeshRecord& r) { r.indices.pop_back(); }},
        {"indices", [](DbMeshRecord& r) { r.faceCount += 1; }},
        {"face materials", [](DbMeshRecord& r) { r.faceMaterials[2] = 1; }},
        {"face materials", [](DbMeshRecord& r) { r.faceMaterials.pop_back(); }},
        {"face materials", [](DbMeshRecord& r) { r.faceMaterials.clear(); }},
        {"face planes", [](DbMeshRecord& r) { r.facePlanes.resize(1); }},
        {"corner colours", [](DbMeshRecord& r) { r.cornerColors.pop_back(); }},
        {"corner normals", [](DbMeshRecord& r) { r.cornerNormals.push_back({}); }},
        {"texture coordinates", [](DbMeshRecord& r) { r.textureCoordinates1.resize(2); }},
        {"faces per material", [](DbMeshRecord& r) { r.facesPerMaterial = {11}; }},
        {"faces per material",
         [](DbMeshRecord& r) {
             // The sum still matches the box's 12 faces, so it is the second entry that is wrong:
             // the box has one material.
             r.facesPerMaterial = {12, 0};
         }},
        {"vertex bytes", [](DbMeshRecord& r) { r.vertexBytes = {1}; }},
        {"render arrays", [](DbMeshRecord& r) { r.renderVertexPositions = {0}; }},
        {"render arrays",
         [](DbMeshRecord& r) {
             r.BuildRenderArrays();
             // The count no longer matches the render vertices that exist.
             r.renderVerticesPerMaterial[0] += 1;
         }},
        {"render arrays",
         [](DbMeshRecord& r) {
             r.BuildRenderArrays();
             // An index equal to the size is the smallest one out of range; the cases below use
             // the same border.
             r.renderVertexNormals[0] = static_cast<std::uint16_t>(r.normals.size());
         }},
        {"render arrays",
         [](DbMeshRecord& r) {
             r.BuildRenderArrays();
             r.cornerRenderVertices[1] = static_cast<std::uint16_t>(r.renderVertexPositions.size());
         }},
        {"render arrays",
         [](DbMeshRecord& r) {
             r.BuildRenderArrays();
             r.renderVertexPositions[0] = static_cast<std::uint16_t>(r.vertexCount);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.array);
        DbMeshRecord r = good;
        c.breakIt(r);
        RenderMesh m;
        try {
            CompileMesh(r, m, kCompileAll);
            // Reached if CompileMesh accepts the broken record.
            ADD_FAILURE();
        } catch (const CException& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("\"crate\""), std::string::npos) << message;
            EXPECT_NE(message.find(c.array), std::string::npos) << message;
        }
        // The target must still be empty, so the record has to be checked before the first write.
        EXPECT_TRUE(m.name.empty() && m.positions.empty() && m.vertexBlocks.empty() && m.facePlanes.empty());
        DataBase db;
        db.meshes["crate"] = r;
        // Build must be all or nothing: after the exception the database equals the copy taken
        // before.
        const DataBase before = db;
        EXPECT_THROW(db.Build(), CException);
        EXPECT_EQ(db, before);
    }
}

TEST(MeshVertices, SetMorphAndCopyLeaveTheTerminator) {
    RenderMesh m;
    CompileMesh(Mesh(Square(), {0, 1, 2}), m, kCompileAll);
    // One target more than the square has vertices. The calls below have to stop at the mesh's own
    // count, or the fifth would overwrite the terminator.
    const std::vector<Vec3> targets = {{2, 0, 0}, {0, 4, 0}, {0, 0, 6}, {8, 8, 8}, {9, 9, 9}};
    RenderMesh still;
    CompileMesh(Mesh(Square(), {0, 1, 2}), still, kCompileAll);
    MorphMeshVertices(targets, 0.0f, still);
    EXPECT_EQ(std::vector<Vec3>(still.positions.begin(), still.positions.begin() + 4), Square());

    MorphMeshVertices(targets, 0.5f, m);
    // Halfway between (1, 0, 0) and (0, 4, 0). The morph works in place, so the next call starts
    // from these blended positions; with weight 1 the starting point no longer matters.
    EXPECT_EQ(m.positions[1], (Vec3{0.5f, 2, 0}));
    MorphMeshVertices(targets, 1.0f, m);
    EXPECT_EQ(std::vector<Vec3>(m.positions.begin(), m.positions.begin() + 4),
              std::vector<Vec3>(targets.begin(), targets.begin() + 4));
    EXPECT_EQ(FirstWord(&m.positions[4]), kTerminatorWord);

    // The result is the number of bytes written, 12 per vertex: 2 vertices make 24, and five
    // targets are cut to the mesh's 4, which makes 48. A shorter list leaves the remaining
    // vertices alone, so vertex 2 keeps its morphed position.
    EXPECT_EQ(SetMeshVertices({{1, 1, 1}, {2, 2, 2}}, m), 24u);
    EXPECT_EQ(m.positions[0], (Vec3{1, 1, 1}));
    EXPECT_EQ(m.positions[2], (Vec3{0, 0, 6}));
    EXPECT_EQ(SetMeshVertices(targets, m), 48u);
    EXPECT_EQ(FirstWord(&m.positions[4]), kTerminatorWord);

    // A mesh that was not compiled has no positions; both calls must do nothing.
    RenderMesh empty;
    MorphMeshVertices(targets, 1.0f, empty);
    EXPECT_EQ(SetMeshVertices(targets, empty), 0u);

    std::vector<Vec3> destination(9, Vec3{7, 7, 7});
    // Unlike the mesh calls, this one takes over the source's length: nine entries become five.
    CopyVertexArray(targets, destination);
    EXPECT_EQ(destination, targets);
}

TEST(MeshVertices, AMorphedShapeGetsItsPlanesAndBlocksAgain) {
    // A sphere's faces, every vertex pushed out or in by its own amount: the planes follow the new
    // corners (Eigen's cross product in double precision is the oracle), the blocks the new positions.
    const DbMeshRecord sphere = Tools::SphereMesh("ball", "skin", 10.0f, 6, 8);
    RenderMesh m;
    CompileMesh(sphere, m, kCompileAll);
    std::vector<Vec3> targets;
    for (std::uint32_t v = 0; v < m.vertexCount; ++v)
        targets.push_back(m.positions[v] * (1.0f + 0.05f * static_cast<float>(v % 7)));
    MorphMeshVertices(targets, 0.75f, m);
    // Has to follow the morph, which changes the positions; planes and blocks are derived from
    // them here.
    RefreshMeshShape(m);

    for (std::uint32_t f = 0; f < m.faceCount; ++f) {
        const Eigen::Vector3d a = test::ToEigen(m.positions[m.indices[3 * f]]);
        const Eigen::Vector3d b = test::ToEigen(m.positions[m.indices[3 * f + 1]]);
        const Eigen::Vector3d c = test::ToEigen(m.positions[m.indices[3 * f + 2]]);
        const Eigen::Vector3d n = (b - a).cross(c - a).normalized();
        const Vec4& plane = m.facePlanes[f];
        EXPECT_NEAR(plane.x, n.x(), 1e-5) << f;
        EXPECT_NEAR(plane.y, n.y(), 1e-5) << f;
        EXPECT_NEAR(plane.z, n.z(), 1e-5) << f;
        EXPECT_NEAR(plane.w, n.dot(a), 1e-4) << f;
        // Face f is lane f % 4 of block f / 4: face 6 is lane 2 of block 1.
        const PlaneBlock& block = m.planeBlocks[f / 4];
        EXPECT_EQ(block.nx[f % 4], plane.x);
        EXPECT_EQ(block.d[f % 4], plane.w);
    }
    EXPECT_EQ(FirstWord(&m.facePlanes[m.faceCount]), kTerminatorWord);
    for (std::uint32_t v = 0; v < m.vertexCount; ++v) {
        const VertexBlock& block = m.vertexBlocks[v / 4];
        EXPECT_EQ(block.x[v % 4], m.positions[v].x) << v;
        EXPECT_EQ(block.y[v % 4], m.positions[v].y) << v;
        EXPECT_EQ(block.z[v % 4], m.positions[v].z) << v;
    }
    // The same layout as the compiled mesh's: pairs of blocks, then the terminator.
    RenderMesh compiled;
    CompileMesh(sphere, compiled, kCompileAll);
    EXPECT_EQ(m.vertexBlocks.size(), compiled.vertexBlocks.size());
    EXPECT_EQ(m.planeBlocks.size(), compiled.planeBlocks.size());
}

} // namespace
} // namespace Velkgen
