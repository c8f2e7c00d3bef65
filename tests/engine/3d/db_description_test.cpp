/*
 * Checks the text language that describes small scene databases, and the mesh shapes it can
 * produce. Most tests turn a description into file bytes and read these back with the engine's
 * reader, so an expected value has passed through the parser, the writer and the reader. One test
 * feeds in mistakes and compares the complete error text with its line number. The last needs no
 * file and checks the geometry of the shapes directly.
 */
#include "tools/db/db_description.h"

#include "tests/engine/3d/db_test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace Velkgen {
namespace {

using Tools::BuildDbFromDescription;

// Uses EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
// function that returns one. After a failed description the error is therefore reported and the
// bytes are still passed to the reader.
DataBase Build(std::string_view text) {
    const Tools::DbDescriptionResult result = BuildDbFromDescription(text);
    EXPECT_TRUE(result.ok) << result.error;
    return DbTest::Read(result.bytes);
}

// A talking head: the drawn face node ("-d", six characters or more) under a root, an eye node that is
// never built, one animation per node over the frames of its video, the mouth targets and a camera.
constexpr std::string_view kTalkingHead = R"(
file 11
material skin
  texture perso.tga
  colours FFFFFFFF FF808080 FF000000 FF000000
mesh face
  head 10 skin
mesh eye
  sphere 1 4 6 skin
  move 3 -2 -8
node tete
node hd-1-d
  uses face
  parent tete
node hd-eye
  uses eye
  parent hd-1-d
animation tete
  frames 25
  spline_rotation 0 0 0 0 1
  spline_rotation 24 0 0.2588190 0 0.9659258
  spline_position 0 0 0 0
  spline_position 24 0 1 0
animation hd-1-d
  frames 25
  spline_scale 0 1 1 1
animation morphing
  frames 25
  mouth_targets hd-1-d face
camera dialogue
  position 0 0 -40
  fov 0.8
)";

TEST(DbDescription, ATalkingHead) {
    const DataBase db = Build(kTalkingHead);
    EXPECT_EQ(db.version, 11u);
    const DbMeshRecord& face = db.meshes.at("face");
    EXPECT_EQ(face.materialNames, std::vector<std::string>{"skin"});
    EXPECT_EQ(face.cornerNormals.size(), face.cornerCount);
    EXPECT_EQ(face.textureCoordinates1.size(), face.cornerCount);
    EXPECT_EQ(db.materials.at("skin").textureFile, "perso.tga");
    EXPECT_EQ(db.materials.at("skin").factor, 1.0f);
    EXPECT_EQ(db.nodes.at("hd-1-d").parentName, "tete");
    EXPECT_EQ(db.nodes.at("hd-1-d").meshName, "face");
    EXPECT_EQ(db.nodes.at("hd-eye").parentName, "hd-1-d");
    // The move statement shifts the bounding volume together with the mesh, so its centre lands on
    // the offset itself.
    EXPECT_EQ(db.meshes.at("eye").boundingVolume.centre, Vec3(3, -2, -8));

    const DbAnimationRecord& tete = db.animations.at("tete");
    EXPECT_EQ(tete.frameCount, 25u);
    ASSERT_EQ(tete.splineRotationKeys.size(), 2u);
    EXPECT_EQ(tete.splineRotationKeys[1].time, 24);
    // A key is written as its time, then x, y, z and w. The values are the sine and cosine of 15
    // degrees, a turn of 30 degrees about y.
    EXPECT_EQ(tete.splineRotationKeys[1].value, Quaternion(0, 0.2588190f, 0, 0.9659258f));
    EXPECT_EQ(tete.splinePositionKeys[1].value, Vec3(0, 1, 0));
    EXPECT_EQ(db.animations.at("hd-1-d").splineScaleKeys.size(), 1u);

    const DbAnimationRecord& morphing = db.animations.at("morphing");
    // The single mouth_targets statement expands into 35 vertex keys. Each carries as many
    // positions as the face has, and the set below shows that no name occurs twice.
    ASSERT_EQ(morphing.vertexKeys.size(), 35u);
    std::set<std::string> names;
    for (const DbVertexKey& key : morphing.vertexKeys) {
        names.insert(key.name);
        EXPECT_EQ(key.positions.size(), face.positions.size()) << key.name;
    }
    EXPECT_EQ(names.size(), 35u);
    for (const char* name : {"hd-1-d", "hd-1-v", "hd-5-a", "hd-3-o"})
        EXPECT_TRUE(names.count(name)) << name;
    // The open mouth moves positions; the shut one of mood 1 ("b") leaves the face as it is.
    const auto target = [&](const std::string& name) {
        for (const DbVertexKey& key : morphing.vertexKeys)
            if (key.name == name)
                return key.positions;
        // An unknown name gives an empty list, which cannot equal the face's positions.
        return std::vector<Vec3>();
    };
    EXPECT_NE(target("hd-1-a"), face.positions);
    EXPECT_EQ(target("hd-1-b"), face.positions);

    const DbCameraRecord& camera = db.cameras.at("dialogue");
    EXPECT_EQ(camera.position, Vec3(0, 0, -40));
    EXPECT_EQ(camera.fieldOfView, 0.8f);
    // The description sets neither plane, so these two values are the defaults.
    EXPECT_EQ(camera.nearPlane, 1.0f);
    EXPECT_EQ(camera.farPlane, 32000.0f);
}

// A puzzle prop: a camera, animated nodes with a frame count and spline or plain keys, a paletted
// texture whose index 255 is transparent, a translucent material, a material flagged 0x1000000, and
// pure-red corners that follow the parent frame.
constexpr std::string_view kCanoe = R"(
material hull
  texture canoe.tga
  flags 1
material water
  transparency 0.5
material paddle
  flags 1000000
mesh hull
  box 40 6 10 hull
  colour_from y 3 00FF0000
mesh wake
  quad 60 20 water
node canoe
  uses hull
node paddle
  uses wake
  parent canoe
  position 0 -4 0
  flag 1
animation canoe
  frames 40
  position 0 0 0 0
  position 39 100 0 0
  rotation 0 0 0 0 1
  scale 0 1 1 1
  note 20 half way
animation paddle
  frames 40
  spline_rotation 0 0 0 0 1
camera C1
  position 396.495 -487.656 250.764
  rotation 0 0 0.3826834 0.9238795
)";

TEST(DbDescription, APuzzleProp) {
    const DataBase db = Build(kCanoe);
    EXPECT_EQ(db.materials.at("hull").materialFlags & 1u, 1u);
    EXPECT_GT(db.materials.at("water").transparency, 0.0f);
    // Flags are read as hexadecimal without a prefix. Read as decimal, 1000000 would give 0xF4240.
    EXPECT_EQ(db.materials.at("paddle").materialFlags, 0x1000000u);

    const DbMeshRecord& hull = db.meshes.at("hull");
    int red = 0;
    for (std::size_t k = 0; k < hull.indices.size(); ++k) {
        // The box is 6 high and centred on zero, so y runs from -3 to 3 and the limit of 3 selects
        // one side. The comparison includes the limit itself; corners below it stay white.
        const bool low = hull.positions[hull.indices[k]].y >= 3.0f;
        EXPECT_EQ(hull.cornerColors[k], low ? 0x00FF0000u : Tools::kDbWhite);
        red += low;
    }
    // The side at y = 3 has two triangles, so 6 corners. Each of the four sides around it also has
    // 6, of which 3 lie on the shared edge because the diagonal uses one of its ends twice. That
    // makes 6 + 12 = 18.
    EXPECT_EQ(red, 2 * 3 + 4 * 3); // the side at y = 3 and one edge of each of the four sides around it

    EXPECT_EQ(db.nodes.at("paddle").nodeFlag, 1u);
    const DbAnimationRecord& canoe = db.animations.at("canoe");
    EXPECT_EQ(canoe.frameCount, 40u);
    ASSERT_EQ(canoe.positionKeys.size(), 2u);
    EXPECT_EQ(canoe.positionKeys[1].time, 39);
    EXPECT_EQ(canoe.positionKeys[1].value, Vec3(100, 0, 0));
    // A note takes the rest of its line, so its text may contain spaces.
    EXPECT_EQ(canoe.noteKeys, (std::vector<DbNoteKey>{{20, "half way"}}));
    EXPECT_EQ(db.animations.at("paddle").splineRotationKeys.size(), 1u);
    EXPECT_EQ(db.cameras.at("C1").position, Vec3(396.495f, -487.656f, 250.764f));
}

TEST(DbDescription, OlderLayoutsAndFileForms) {
    const DataBase db = Build(R"(
file 5 7
strings unterminated
discarded 2
text title A small scene
text empty -
mesh old 3
  box 1 1 1 m
  second old-2
node n 6
  flag 5
  scale 2
material m 3
  factor 0.5
animation a 8
  spline_scale 3 2 2 2
  vertex v 3 old
light sun
  colours FFFFFFFF 0 0
  attenuation 0.5 0.25
  flags 3
legacy gone 1 2 3
)");
    EXPECT_EQ(db.version, 5u);
    EXPECT_EQ(db.texts.at("title"), "A small scene");
    EXPECT_EQ(db.texts.at("empty"), "");
    const DbMeshRecord box = Tools::BoxMesh("old", "m", {1, 1, 1});
    EXPECT_EQ(db.meshes.at("old").facePlanes, box.facePlanes); // from the stored face normals
    // A mesh record of version 3 has no place for these counts, so they come back empty.
    EXPECT_TRUE(db.meshes.at("old").facesPerMaterial.empty());
    EXPECT_EQ(db.meshes.at("old").secondName, "old-2");
    // The description says 5, but a node record of version 6 does not carry the flag and the
    // reader leaves it at 0. The scale on the next line is carried.
    EXPECT_EQ(db.nodes.at("n").nodeFlag, 0u);
    EXPECT_EQ(db.nodes.at("n").scale, 2.0f);
    // The same happens to the factor: 0.5 is described, record version 3 does not store it, and
    // the default of 1 comes back.
    EXPECT_EQ(db.materials.at("m").factor, 1.0f);
    // A vertex statement names a mesh and takes over its positions, so that mesh has to be
    // described earlier in the text.
    EXPECT_EQ(db.animations.at("a").vertexKeys.at(0).positions, box.positions);
    EXPECT_EQ(db.animations.at("a").splineScaleKeys.at(0).value, Vec3(2, 2, 2));
    EXPECT_EQ(db.lights.at("sun").attenuation2, 0.25f);
    EXPECT_EQ(db.lights.at("sun").lightFlags, 3u);
}

TEST(DbDescription, MistakesAreReportedWithTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"mesh m\n  cube 1 m", "line 2: \"cube\" is not a statement of a mesh"},
        {"flags 1", "line 1: unknown statement: flags"},
        {"node n\nfile 3", "line 2: \"file\" comes first"},
        {"# a comment\n\nmaterial m\n  colours 1 2 3", "line 4: missing words"},
        {"material m\n  value1 fast", "line 2: not a number: fast"},
        {"material m 4 5", "line 1: too many words"},
        {"file -1", "line 1: not a 32-bit number: -1"},
        {"node n\n  flag 1FFFFFFFF", "line 2: not a 32-bit hexadecimal number: 1FFFFFFFF"},
        {"animation a\n  vertex v 0 nothing", "line 2: no mesh described before under the key nothing"},
        {"mesh f\n  head 1 m\nanimation morphing\n  mouth_targets hd-d f",
         "line 4: a face node's name has at least six characters: hd-d"},
        {"mesh s\n  sphere 1 1 3 m", "line 2: sphere of 1 rings and 3 segments"},
        {"mesh m\n  colour_from w 1 FF", "line 2: axis x, y or z"},
        {"strings zero", "line 1: strings terminated, empty-as-zero or unterminated"},
    };
    for (const auto& c : cases) {
        const Tools::DbDescriptionResult result = BuildDbFromDescription(c.text);
        EXPECT_FALSE(result.ok) << c.text;
        // The whole message is compared, so a change to its wording has to be made here too.
        EXPECT_EQ(result.error, c.error) << c.text;
    }
}

// Every shape: consistent counts, indices inside the positions, unit normals, planes through their
// corners and facing away from the centre, a bounding volume that holds every position.
TEST(DbShapes, AreConsistentAndFaceOutwards) {
    const DbMeshRecord shapes[] = {
        Tools::BoxMesh("box", "m", {2, 4, 6}),
        Tools::QuadMesh("quad", "m", 3, 2),
        Tools::SphereMesh("sphere", "m", 5, 6, 8),
        Tools::HeadMesh("head", "m", 10),
    };
    for (const DbMeshRecord& m : shapes) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(m.vertexCount, m.positions.size());
        // Normals, colours and texture coordinates are stored per corner and not per position, so
        // a position can look different on each face that uses it.
        EXPECT_EQ(m.cornerCount, 3 * m.faceCount);
        EXPECT_EQ(m.indices.size(), m.cornerCount);
        EXPECT_EQ(m.cornerNormals.size(), m.cornerCount);
        EXPECT_EQ(m.cornerColors.size(), m.cornerCount);
        EXPECT_EQ(m.textureCoordinates1.size(), m.cornerCount);
        EXPECT_EQ(m.faceMaterials.size(), m.faceCount);
        EXPECT_EQ(m.facePlanes.size(), m.faceCount);
        const BoundingVolume& b = m.boundingVolume;
        // The bounding volume is a box with its own axes. A position is inside when its distance
        // from the centre along each axis is at most the half length, with a small allowance for
        // rounding.
        for (const Vec3& p : m.positions)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_LE(std::abs(DotVec3(p - b.centre, b.axes[axis])), b.halfLengths[axis] + 1e-5f);
        for (std::uint32_t f = 0; f < m.faceCount; ++f) {
            const Vec4& plane = m.facePlanes[f];
            const Vec3 n(plane.x, plane.y, plane.z);
            EXPECT_NEAR(n.LengthSquared(), 1.0f, 1e-5f);
            Vec3 centroid;
            for (int c = 0; c < 3; ++c) {
                // at() throws for an index past the positions, so a bad index fails the test and
                // is never read.
                const Vec3& p = m.positions.at(m.indices[3 * f + c]);
                // The plane is stored so that the normal's dot product with a point on it equals
                // w; w is not negated.
                EXPECT_NEAR(DotVec3(n, p), plane.w, 1e-4f);
                // Only the same side is required, since on a rounded shape the corner normals may
                // lean away from the face normal.
                EXPECT_GT(DotVec3(n, m.cornerNormals[3 * f + c]), 0.0f);
                centroid = centroid + p * (1.0f / 3.0f);
            }
            // The quad is flat: its centre lies in the plane of its faces, the product would be
            // about zero, and it has no outside to face.
            if (m.name != "quad") {
                EXPECT_GT(DotVec3(n, centroid - b.centre), 0.0f) << "face " << f;
            }
        }
    }
}

} // namespace
} // namespace Velkgen
