// The compiled form of a mesh record that the transform and draw stages stream through: aligned arrays
// closed by terminator entries, the vertices and face planes again as four-wide blocks, and on request
// the split into render vertices that carry one normal and one material each.
#pragma once

#include "engine/3d/aligned_vector.h"
#include "engine/3d/bounds.h"
#include "engine/3d/db_records.h"
#include "engine/3d/frame.h"
#include "engine/3d/vector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Velkgen {

struct RenderMaterial;

inline constexpr std::uint32_t kMeshSplit = 0x2;
inline constexpr std::uint32_t kMeshReparented = 0x10;
inline constexpr std::uint32_t kMeshRenderVertices = 0x20;
inline constexpr std::uint32_t kMeshTextureCoordinates = 0x100;
inline constexpr std::uint32_t kMeshReparentDone = 0x10000000;

inline constexpr std::uint32_t kCompileSplit = 0x2;
inline constexpr std::uint32_t kCompileMarks = 0x10;
inline constexpr std::uint32_t kCompileAll = kCompileSplit | kCompileMarks;

// First word of a terminator entry or block.
inline constexpr std::uint32_t kTerminatorWord = 0xFFFFFFFF;
// Distance of a plane block's spare lanes: nothing lies in front of them.
inline constexpr float kSparePlaneDistance = 3.4028235e38f;

struct RenderNormal {
    Vec3 normal;
    std::uint32_t spare = 0;
};

struct VertexBlock {
    float x[4], y[4], z[4];
};

struct PlaneBlock {
    float nx[4], ny[4], nz[4], d[4];
};

struct PaddedVec3 {
    Vec3 v;
    std::uint32_t spare = 0;
};

struct RenderMesh {
    std::string name;
    BoundingVolume bounds;
    std::uint32_t flags = 0;
    float boxMatrix[3][4] = {};
    PaddedVec3 reserved;
    PaddedVec3 scaledAxes[3];
    PaddedVec3 centreCopy;
    std::int32_t compiledWord = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t faceCount = 0;
    std::uint32_t cornerCount = 0;
    std::uint32_t renderVertexCount = 0;
    std::uint32_t renderNormalCount = 0;
    std::uint32_t materialSlotCount = 0;
    AlignedVector<Vec3> positions; // then the terminator
    AlignedVector<std::uint8_t> vertexMarks;
    AlignedVector<std::uint8_t> vertexBytes;
    AlignedVector<std::uint16_t> facesPerMaterial;
    std::vector<std::uint32_t> extraValues;
    AlignedVector<Vec4> facePlanes; // then the terminator
    AlignedVector<std::uint16_t> faceMaterialIndices;
    AlignedVector<std::uint16_t> indices; // then 0xFFFF
    AlignedVector<std::uint16_t> cornerRenderVertex;
    AlignedVector<std::uint16_t> cornerNormal; // then 0xFFFF
    AlignedVector<Vec2> textureCoordinates;
    AlignedVector<Vec4> edgePlanes;
    AlignedVector<std::uint16_t> renderVerticesPerMaterial;
    AlignedVector<std::uint16_t> renderVertexSource;
    AlignedVector<std::uint16_t> renderVertexNormalGroup;
    AlignedVector<RenderNormal> renderNormals;
    std::vector<std::string> extraNames;
    AlignedVector<std::uint16_t> spareIndices;
    AlignedVector<VertexBlock> vertexBlocks;
    AlignedVector<PlaneBlock> planeBlocks;
    std::vector<RenderMaterial*> materials; // not owned; null for a name without a material

    RenderMesh() = default;
    RenderMesh(const RenderMesh&) = delete;
    RenderMesh& operator=(const RenderMesh&) = delete;

    // Moves the marked vertices into the coordinates of the node's parent, once per mesh.
    void ReparentMarkedVertices(const Frame3D& node);
};

// Throws CException naming the mesh and the array when the record breaks a count or an index that
// conversion, compilation or drawing relies on.
void CheckMeshRecord(const DbMeshRecord& record);

// Checks the record first: a broken record leaves the mesh untouched.
void CompileMesh(const DbMeshRecord& record, RenderMesh& mesh, std::uint32_t options);

template <class Registry>
void BuildRenderMesh(const DbMeshRecord& record, RenderMesh& mesh, Registry& materials,
                     std::uint32_t options) {
    CompileMesh(record, mesh, options);
    for (const std::string& name : record.materialNames) {
        const auto found = materials.find(name);
        mesh.materials.push_back(found == materials.end() ? nullptr : &found->second);
    }
}

// The vertex helpers of the faces' morphing; the positions' terminator is never touched.
void CopyVertexArray(const std::vector<Vec3>& source, std::vector<Vec3>& destination);
std::size_t SetMeshVertices(const std::vector<Vec3>& vertices, RenderMesh& mesh);
void MorphMeshVertices(const std::vector<Vec3>& targets, float t, RenderMesh& mesh);
// After the positions moved: the face planes computed again from them, and the four-wide vertex and plane
// blocks filled again, so that every transform and culling stage sees the new shape.
void RefreshMeshShape(RenderMesh& mesh);

} // namespace Velkgen
