// Meshes for the tests and the sample worlds: complete records (positions, indices, face materials, corner
// colours, normals and texture coordinates, face planes, bounding volume) in one material slot.
#pragma once

#include "engine/3d/db_records.h"

#include <string>
#include <vector>

namespace Velkgen::Tools {

// Corner colour of every built corner: opaque white.
inline constexpr std::uint32_t kDbWhite = 0xFFFFFFFF;

// A box centred on the origin; each side has its own corners so that its normals are flat.
DbMeshRecord BoxMesh(const std::string& name, const std::string& material, Vec3 size);
// A rectangle in the plane z = 0 facing +z, centred on the origin.
DbMeshRecord QuadMesh(const std::string& name, const std::string& material, float width, float height);
// A sphere of `rings` bands from pole to pole and `segments` around, smooth normals.
DbMeshRecord SphereMesh(const std::string& name, const std::string& material, float radius, int rings,
                        int segments);
// A head: a sphere drawn out to an egg, crown at -y and chin at +y (y points down in the views), face
// towards -z, texture wrapped around.
DbMeshRecord HeadMesh(const std::string& name, const std::string& material, float radius);

// The 35 mouth targets of a face: for each mood digit 1-5 and each mouth letter of "diaobsv", the face's
// positions with its mouth opened and widened by that shape, named after the face node (its fourth
// character the mood digit, its sixth the letter). The face name must have at least six characters.
std::vector<DbVertexKey> MouthTargets(const DbMeshRecord& face, const std::string& faceName);
inline constexpr const char* kMouthLetters = "diaobsv";

// Sets the colour of every corner whose position has at least `level` on `axis` (0 x, 1 y, 2 z).
void ColorCorners(DbMeshRecord& mesh, int axis, float level, std::uint32_t color);

} // namespace Velkgen::Tools
