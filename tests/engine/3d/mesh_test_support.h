// Small mesh records for the conversion and compilation tests.
#pragma once

#include "engine/3d/db_records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velkgen::MeshTest {

// Faces in material 0 unless given; one material name per material.
inline DbMeshRecord Mesh(std::vector<Vec3> positions, std::vector<std::uint16_t> indices, int materials = 1,
                         std::vector<std::uint8_t> faceMaterials = {}) {
    DbMeshRecord r;
    r.name = "mesh";
    // The counts are read before the vectors are moved into the record, since a moved-from vector
    // no longer holds its elements.
    r.vertexCount = static_cast<std::uint32_t>(positions.size());
    r.positions = std::move(positions);
    r.cornerCount = static_cast<std::uint32_t>(indices.size());
    // Three corners make a face, so 6 indices give 2 faces.
    r.faceCount = r.cornerCount / 3;
    r.indices = std::move(indices);
    for (int m = 0; m < materials; ++m)
        r.materialNames.push_back("material" + std::to_string(m));
    // A list passed in is taken as it is and needs one entry per face.
    r.faceMaterials =
        faceMaterials.empty() ? std::vector<std::uint8_t>(r.faceCount, 0) : std::move(faceMaterials);
    return r;
}

inline DbMeshRecord WithNormals(DbMeshRecord r, std::vector<Vec3> normals) {
    r.cornerNormals = std::move(normals);
    return r;
}

// Indices 0, 1, 2 and 2, 1, 3 split it into two triangles with the same winding.
inline std::vector<Vec3> Square() {
    return {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
}

inline std::vector<Vec3> Repeat(const Vec3& v, std::size_t n) {
    return std::vector<Vec3>(n, v);
}

} // namespace Velkgen::MeshTest
