// Operations on a whole scene database: emptying, loading and converting the meshes of older files.
#include "engine/3d/db_reader.h"
#include "engine/3d/db_records.h"
#include "engine/3d/render_mesh.h"
#include "engine/3d/render_split.h"

#include <istream>
#include <vector>

namespace Velkgen {

void DataBase::Clear() {
    texts.clear();
    meshes.clear();
    nodes.clear();
    materials.clear();
    animations.clear();
    cameras.clear();
    lights.clear();
}

void DataBase::Load(std::istream& stream) {
    Clear();
    try {
        ReadDataBase(stream, *this);
    } catch (...) {
        // No caller sees half a file.
        Clear();
        throw;
    }
}

void DataBase::Build() {
    for (const auto& [key, mesh] : meshes)
        CheckMeshRecord(mesh);
    // Converted aside, then moved in: a mesh refused late (too many render vertices) leaves the database
    // as it was, and the records stay where they are.
    std::vector<DbMeshRecord> converted;
    converted.reserve(meshes.size());
    for (const auto& [key, mesh] : meshes) {
        converted.push_back(mesh);
        converted.back().BuildRenderArrays();
        converted.back().DropSourceArrays();
    }
    auto next = converted.begin();
    for (auto& [key, mesh] : meshes)
        mesh = std::move(*next++);
    version = kDbNewestVersion;
}

void DbMeshRecord::BuildRenderArrays() {
    if (facesPerMaterial.empty()) {
        facesPerMaterial.assign(materialNames.size(), 0);
        for (const std::uint8_t material : faceMaterials)
            ++facesPerMaterial[material];
    }

    if (cornerRenderVertices.empty() && !cornerNormals.empty()) {
        // Normal indices count from 0: normals the file carried without render vertices are dropped.
        normals.clear();
        renderVerticesPerMaterial.clear();
        renderVertexPositions.clear();
        renderVertexNormals.clear();
        SplitRenderVertices(name, vertexCount, indices, cornerNormals, faceMaterials, facesPerMaterial.size(),
                            NanNormals::OpenGroup,
                            RenderSplitOutput<std::vector<std::uint16_t>, std::vector<Vec3>>{
                                cornerRenderVertices, renderVerticesPerMaterial, renderVertexPositions,
                                renderVertexNormals, normals},
                            [](const Vec3& n) { return n; });
        cornerNormals.clear();
    }

    // Drop the positions nothing uses; a render vertex keeps the position it names.
    constexpr std::uint32_t kUnused = 0xFFFFFFFF;
    std::vector<std::uint32_t> newIndex(positions.size(), kUnused);
    for (std::size_t c = 0; c < cornerCount && c < indices.size(); ++c)
        newIndex[indices[c]] = 0;
    for (const std::uint16_t v : renderVertexPositions)
        newIndex[v] = 0;
    std::size_t kept = 0;
    for (std::size_t v = 0; v < positions.size(); ++v) {
        if (newIndex[v] == kUnused)
            continue;
        newIndex[v] = static_cast<std::uint32_t>(kept);
        positions[kept] = positions[v];
        if (!vertexBytes.empty())
            vertexBytes[kept] = vertexBytes[v];
        ++kept;
    }
    positions.resize(kept);
    if (!vertexBytes.empty())
        vertexBytes.resize(kept);
    for (std::uint16_t& v : indices)
        v = static_cast<std::uint16_t>(newIndex[v]);
    for (std::uint16_t& v : renderVertexPositions)
        v = static_cast<std::uint16_t>(newIndex[v]);
    vertexCount = static_cast<std::uint32_t>(kept);
}

void DbMeshRecord::DropSourceArrays() {
    facePlanes.clear();
    edgePlanes.clear();
    faceMaterials.clear();
    cornerNormals.clear();
}

} // namespace Velkgen
