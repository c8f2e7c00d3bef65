/*
 * Builds complete mesh records from a few dimensions, and derives mouth animation targets and
 * corner colours from finished ones. The shape functions push positions into a MeshBuilder, then
 * three corners for each triangle followed by a call that closes the face and computes its plane;
 * a last call fills in the counts and the bounding volume. Positions are shared through indices,
 * while normal, texture coordinates and colour are stored per corner. Reordering positions or
 * corners afterwards would break the parallel arrays.
 */
#include "tools/db/db_shapes.h"

#include "engine/3d/float_math.h"
#include "tools/db/db_writer.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace Velkgen::Tools {

namespace {

// Triangles over the given positions; each corner brings its normal and texture coordinates.
class MeshBuilder {
public:
    MeshBuilder(const std::string& name, const std::string& material) {
        mesh_.name = name;
        mesh_.materialNames = {material};
    }

    // The returned index is what Corner expects. It is 16 bits wide, which limits the positions a
    // mesh can hold; Ellipsoid checks its grid size before adding the first one.
    std::uint16_t Position(const Vec3& p) {
        mesh_.positions.push_back(p);
        return static_cast<std::uint16_t>(mesh_.positions.size() - 1);
    }

    void Corner(std::uint16_t position, const Vec3& normal, const Vec2& uv) {
        mesh_.indices.push_back(position);
        mesh_.cornerNormals.push_back(normal);
        mesh_.textureCoordinates1.push_back(uv);
        mesh_.cornerColors.push_back(kDbWhite);
    }

    // The face plane follows the winding: counter-clockwise seen from the side it faces.
    void EndFace() {
        // Reads the last three indices, so it must follow exactly three Corner calls. The fourth
        // plane component is the dot product of normal and corner, not its negative: the +x side
        // of a box two units wide gets (1, 0, 0, 1).
        const std::size_t k = mesh_.indices.size() - 3;
        const Vec3& a = mesh_.positions[mesh_.indices[k]];
        const Vec3& b = mesh_.positions[mesh_.indices[k + 1]];
        const Vec3& c = mesh_.positions[mesh_.indices[k + 2]];
        const Vec3 n = Normalized(Cross(b - a, c - a));
        mesh_.facePlanes.push_back({n.x, n.y, n.z, DotVec3(n, a)});
        mesh_.faceMaterials.push_back(0);
    }

    // Call it once, after the last face: the counts are taken from the arrays and the record is
    // then moved out of the builder. EndFace puts each face in material slot 0, hence the single
    // entry in facesPerMaterial.
    DbMeshRecord Finish() {
        mesh_.vertexCount = static_cast<std::uint32_t>(mesh_.positions.size());
        mesh_.faceCount = static_cast<std::uint32_t>(mesh_.faceMaterials.size());
        mesh_.cornerCount = static_cast<std::uint32_t>(mesh_.indices.size());
        mesh_.facesPerMaterial = {static_cast<std::uint16_t>(mesh_.faceCount)};
        mesh_.boundingVolume = BoundingVolumeOf(mesh_.positions);
        return std::move(mesh_);
    }

    const std::vector<Vec3>& Positions() const { return mesh_.positions; }

private:
    DbMeshRecord mesh_;
};

// A grid of (rings + 1) x (segments + 1) positions on a deformed sphere, smooth normals.
DbMeshRecord Ellipsoid(const std::string& name, const std::string& material, Vec3 radii, int rings,
                       int segments) {
    // The limit on positions keeps grid indices within 16 bits. HeadMesh, with 12 rings and 16
    // segments, needs 13 x 17 = 221 positions.
    if (rings < 2 || segments < 3 || (rings + 1) * (segments + 1) > 65535)
        throw std::invalid_argument("sphere of " + std::to_string(rings) + " rings and " +
                                    std::to_string(segments) + " segments");
    MeshBuilder b(name, material);
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    for (int r = 0; r <= rings; ++r) {
        const float theta = std::numbers::pi_v<float> * static_cast<float>(r) / static_cast<float>(rings);
        // The last column lies on the first one but carries u = 1 instead of 0. If the two were
        // shared, the whole texture would be squeezed backwards into the last segment.
        for (int s = 0; s <= segments; ++s) {
            const float phi =
                2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / static_cast<float>(segments);
            // Ring 0 at -y; segment 0 faces -z.
            const Vec3 unit(SinF(theta) * SinF(phi), -CosF(theta), -SinF(theta) * CosF(phi));
            b.Position({unit.x * radii.x, unit.y * radii.y, unit.z * radii.z});
            // On a stretched sphere the normal is not the direction from the centre. Dividing by
            // the radii follows the surface gradient; with equal radii it gives the unit vector
            // again.
            normals.push_back(Normalized({unit.x / radii.x, unit.y / radii.y, unit.z / radii.z}));
            uvs.emplace_back(static_cast<float>(s) / static_cast<float>(segments),
                             static_cast<float>(r) / static_cast<float>(rings));
        }
    }
    const auto at = [&](int r, int s) { return static_cast<std::uint16_t>(r * (segments + 1) + s); };
    const auto corner = [&](std::uint16_t p) { b.Corner(p, normals[p], uvs[p]); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const std::uint16_t p00 = at(r, s), p01 = at(r, s + 1), p10 = at(r + 1, s),
                                p11 = at(r + 1, s + 1);
            // Counter-clockwise seen from outside; the poles have one triangle a segment.
            if (r != 0) {
                corner(p00);
                corner(p11);
                corner(p01);
                b.EndFace();
            }
            // In the last band p10 and p11 meet at the pole, as p00 and p01 do in band 0, so this
            // triangle would have no area and no usable plane normal there. With 12 rings each
            // segment gets 22 faces.
            if (r != rings - 1) {
                corner(p00);
                corner(p10);
                corner(p11);
                b.EndFace();
            }
        }
    return b.Finish();
}

} // namespace

DbMeshRecord BoxMesh(const std::string& name, const std::string& material, Vec3 size) {
    MeshBuilder b(name, material);
    const Vec3 h = size * 0.5f;
    // Each side: its normal and two axes along it, chosen so that u x v = normal.
    const struct {
        Vec3 normal, u, v;
    } sides[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    // Stretches a corner of the cube from -1 to 1 to the half sizes. For size (2, 4, 6) the first
    // corner of the +x side is (1, -1, -1) and becomes (1, -2, -3).
    const auto scaled = [&](const Vec3& v) { return Vec3(v.x * h.x, v.y * h.y, v.z * h.z); };
    for (const auto& side : sides) {
        std::uint16_t p[4];
        const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
        for (int i = 0; i < 4; ++i)
            p[i] = b.Position(scaled(side.normal + side.u * su[i] + side.v * sv[i]));
        for (const int tri : {0, 1}) {
            const int order[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const int i : order[tri])
                b.Corner(p[i], side.normal, uv[i]);
            b.EndFace();
        }
    }
    return b.Finish();
}

DbMeshRecord QuadMesh(const std::string& name, const std::string& material, float width, float height) {
    MeshBuilder b(name, material);
    const float x = width * 0.5f, y = height * 0.5f;
    // The order runs counter-clockwise seen from +z, so the plane EndFace computes agrees with the
    // corner normal below.
    const std::uint16_t p[4] = {b.Position({-x, -y, 0}), b.Position({x, -y, 0}), b.Position({x, y, 0}),
                                b.Position({-x, y, 0})};
    const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vec3 normal(0, 0, 1);
    for (const auto& tri : {std::array{0, 1, 2}, std::array{0, 2, 3}}) {
        for (const int i : tri)
            b.Corner(p[i], normal, uv[i]);
        b.EndFace();
    }
    return b.Finish();
}

DbMeshRecord SphereMesh(const std::string& name, const std::string& material, float radius, int rings,
                        int segments) {
    return Ellipsoid(name, material, {radius, radius, radius}, rings, segments);
}

DbMeshRecord HeadMesh(const std::string& name, const std::string& material, float radius) {
    return Ellipsoid(name, material, {radius * 0.8f, radius * 1.1f, radius * 0.9f}, 12, 16);
}

// Targets are ordered by mood, then letter: mood '3' with 'a' is at index 2 * 7 + 2 = 16.
std::vector<DbVertexKey> MouthTargets(const DbMeshRecord& face, const std::string& faceName) {
    if (faceName.size() < 6)
        throw std::invalid_argument("face name \"" + faceName + "\" shorter than six characters");
    const BoundingVolume& box = face.boundingVolume;
    const float height = box.halfLengths[1], depth = box.halfLengths[2];
    std::vector<DbVertexKey> targets;
    for (char mood = '1'; mood <= '5'; ++mood)
        for (int letter = 0; letter < 7; ++letter) {
            DbVertexKey key;
            key.name = faceName;
            key.name[3] = mood;
            key.name[5] = kMouthLetters[letter];
            // How far each shape opens (down) and widens the mouth; the mood adds a little.
            static constexpr float kOpen[7] = {0.02f, 0.04f, 0.12f, 0.10f, 0.0f, 0.03f, 0.05f};
            static constexpr float kWiden[7] = {0.05f, 0.15f, 0.05f, -0.10f, 0.0f, 0.10f, 0.02f};
            const float moodShift = 0.01f * static_cast<float>(mood - '1');
            // Each target starts again from the undeformed face and keeps its position order, so
            // entry i still belongs to vertex i of the face.
            key.positions = face.positions;
            for (Vec3& p : key.positions) {
                // The mouth: the front of the lower third.
                const float below = (p.y - box.centre.y) / height;
                // Both ratios are measured in half lengths from the centre: 0 at the centre, 1 at
                // the chin or at the foremost point.
                const float front = (box.centre.z - p.z) / depth;
                if (below < 0.25f || below > 0.75f || front < 0.5f)
                    continue;
                // The pull is strongest halfway between centre and chin and falls to half at the
                // band's edges, 0.25 and 0.75.
                const float weight = front * (1.0f - 2.0f * std::abs(below - 0.5f));
                // For 'a' in mood '3', weight 0.8 and half height 1.1, y moves by 0.8 * (0.12 +
                // 0.02) * 1.1 = 0.1232. The negative widening of 'o' pulls x towards the centre
                // instead.
                p.y += weight * (kOpen[letter] + moodShift) * height;
                p.x += weight * kWiden[letter] * (p.x - box.centre.x);
            }
            targets.push_back(std::move(key));
        }
    return targets;
}

// Colours belong to corners, so a triangle crossing the level ends up with mixed colours. An axis
// other than 0 or 1 is taken as z, and an index beyond the positions throws std::out_of_range.
void ColorCorners(DbMeshRecord& mesh, int axis, float level, std::uint32_t color) {
    for (std::size_t k = 0; k < mesh.indices.size() && k < mesh.cornerColors.size(); ++k) {
        const Vec3& p = mesh.positions.at(mesh.indices[k]);
        const float value = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
        if (value >= level)
            mesh.cornerColors[k] = color;
    }
}

} // namespace Velkgen::Tools
