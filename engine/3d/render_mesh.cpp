/*
 * Turns a mesh record into the arrays that the transform and draw stages read, and later moves
 * vertices in place. CompileMesh checks the record and makes the split arrays before it writes to
 * the mesh, then fills positions, indices and face planes, and derives the four-wide blocks from
 * them last. The functions that move vertices change positions but neither planes nor blocks, so
 * RefreshMeshShape has to follow them. vertexCount and faceCount leave out the terminator entries,
 * and loops over those arrays must be bounded by the counts, not by the array sizes.
 */
#include "engine/3d/render_mesh.h"

#include "engine/3d/exception.h"
#include "engine/3d/float_math.h"
#include "engine/3d/quaternion.h"
#include "engine/3d/render_split.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace Velkgen {

namespace {

[[noreturn]] void Broken(const DbMeshRecord& r, const char* array) {
    throw CException("Mesh \"" + r.name + "\": inconsistent " + array);
}

// Optional arrays of a record are either absent or complete; a partly filled one fails.
template <class Array> bool EmptyOr(const Array& a, std::size_t count) {
    return a.empty() || a.size() == count;
}

// The size_t start value sets the type of the running total, so 8-bit or 16-bit entries do not
// wrap.
template <class Array> std::size_t Sum(const Array& a) {
    return std::accumulate(a.begin(), a.end(), std::size_t{0});
}

// An empty array passes. A negative entry would become a huge number in the cast and fail.
template <class Array> bool AllBelow(const Array& a, std::size_t limit) {
    return std::all_of(a.begin(), a.end(),
                       [limit](auto value) { return static_cast<std::size_t>(value) < limit; });
}

// The entry's first four bytes become all ones, which read as a float is NaN. A reader must
// therefore compare the bits, since a float comparison with NaN never finds equality.
void MarkTerminator(void* entry) {
    std::memcpy(entry, &kTerminatorWord, sizeof kTerminatorWord);
}

// The plane of the face a, b, c: its unit normal and its distance from the origin along it.
Vec4 FacePlane(const Vec3& a, const Vec3& b, const Vec3& c) {
    // The order of the corners decides which way the normal points. For (0,0,2), (1,0,2), (0,1,2)
    // it is +z with distance 2; swapping the last two gives -z and -2.
    Vec3 n = Cross(Vec3::Sub(b, a), Vec3::Sub(c, a));
    // Degenerate faces, NaN included, face +z.
    if (!(n.LengthSquared() >= 1.4210855e-14f))
        n = {0.0f, 0.0f, 1.0f};
    n = n * (1.0f / std::sqrt(n.LengthSquared()));
    return {n.x, n.y, n.z, DotVec3(n, a)};
}

void FillVertexBlocks(RenderMesh& m) {
    const std::size_t n = m.vertexCount;
    // The size is an upper bound in blocks, not the number used: 5 vertices reserve 9 entries, of
    // which two hold vertices and the third is the terminator. With no vertices the one entry is
    // the terminator.
    m.vertexBlocks.assign((n + 7) / 8 * 8 + 1, VertexBlock{});
    auto put = [&m](std::size_t block, int lane, const Vec3& v) {
        m.vertexBlocks[block].x[lane] = v.x;
        m.vertexBlocks[block].y[lane] = v.y;
        m.vertexBlocks[block].z[lane] = v.z;
    };
    std::size_t filled = 0;
    for (; filled < n / 4; ++filled)
        for (int lane = 0; lane < 4; ++lane)
            put(filled, lane, m.positions[filled * 4 + lane]);
    if (n % 4 != 0) {
        // The last vertex is repeated in the unused lanes, so they hold a real point of the mesh
        // and add no stray one. With 5 vertices block 1 holds vertex 4 four times.
        for (int lane = 0; lane < 4; ++lane)
            put(filled, lane, m.positions[std::min(filled * 4 + lane, n - 1)]);
        ++filled;
    }
    // The transform stages read blocks in pairs.
    if (filled % 2 == 1) {
        // An odd count implies at least one vertex, so positions[0] is a mesh vertex here and not
        // the terminator.
        for (int lane = 0; lane < 4; ++lane)
            put(filled, lane, m.positions[0]);
        ++filled;
    }
    MarkTerminator(&m.vertexBlocks[filled]);
}

void FillPlaneBlocks(RenderMesh& m) {
    const std::size_t n = m.faceCount;
    m.planeBlocks.assign((n + 3) / 4 * 4 + 1, PlaneBlock{});
    std::size_t filled = 0;
    for (; filled * 4 < n; ++filled) {
        PlaneBlock& b = m.planeBlocks[filled];
        for (std::size_t lane = 0; lane < 4; ++lane) {
            const std::size_t f = filled * 4 + lane;
            // Spare lanes borrow the last plane's normal and differ in the distance alone. Since
            // the loop body needs at least one face, n - 1 cannot wrap.
            const Vec4& p = m.facePlanes[std::min(f, n - 1)];
            b.nx[lane] = p.x;
            b.ny[lane] = p.y;
            b.nz[lane] = p.z;
            b.d[lane] = f < n ? p.w : kSparePlaneDistance;
        }
    }
    MarkTerminator(&m.planeBlocks[filled]);
}

template <class To, class From> void CopyInto(To& to, const From& from) {
    to.assign(from.begin(), from.end());
}

} // namespace

void CheckMeshRecord(const DbMeshRecord& r) {
    const std::size_t vertices = r.vertexCount;
    const std::size_t faces = r.faceCount;
    const std::size_t corners = r.cornerCount;
    // The limit keeps vertex numbers at 65534 or below, which leaves 0xFFFF free to end the index
    // array.
    if (r.positions.size() != vertices || vertices > 0xFFFF)
        Broken(r, "positions");
    // Three corners per face is what lets later code find a corner's face as c / 3 and a face's
    // corners from 3 * f.
    if (r.indices.size() != corners || corners != 3 * faces || !AllBelow(r.indices, vertices))
        Broken(r, "indices");
    // Corner normals require face materials because the split looks up the material of each
    // corner's face. The bound on the values also protects the per-material counting in
    // SplitArrays.
    if (!EmptyOr(r.faceMaterials, faces) || !AllBelow(r.faceMaterials, r.materialNames.size()) ||
        (r.faceMaterials.empty() && !r.cornerNormals.empty()))
        Broken(r, "face materials");
    if (!EmptyOr(r.facePlanes, faces))
        Broken(r, "face planes");
    if (!EmptyOr(r.cornerColors, corners))
        Broken(r, "corner colours");
    if (!EmptyOr(r.cornerNormals, corners))
        Broken(r, "corner normals");
    if (!EmptyOr(r.textureCoordinates1, corners))
        Broken(r, "texture coordinates");
    // All zeros is what faces without face materials count to.
    const std::size_t counted = Sum(r.facesPerMaterial);
    if (!r.facesPerMaterial.empty() &&
        (r.facesPerMaterial.size() != r.materialNames.size() || (counted != faces && counted != 0)))
        Broken(r, "faces per material");
    if (!EmptyOr(r.vertexBytes, vertices))
        Broken(r, "vertex bytes");
    const bool render = !r.cornerRenderVertices.empty() || !r.renderVerticesPerMaterial.empty() ||
                        !r.renderVertexPositions.empty() || !r.renderVertexNormals.empty();
    // One filled render array is enough to demand the whole set, since they index one another:
    // corners point to render vertices, and those to positions and normals.
    if (render) {
        const std::size_t count = r.renderVertexPositions.size();
        if (Sum(r.renderVerticesPerMaterial) != count || r.renderVertexNormals.size() != count ||
            !AllBelow(r.renderVertexPositions, vertices) ||
            !AllBelow(r.renderVertexNormals, r.normals.size()) || r.cornerRenderVertices.size() != corners ||
            !AllBelow(r.cornerRenderVertices, count))
            Broken(r, "render arrays");
    }
}

namespace {

// The split's arrays, made before the mesh is touched: the split can still refuse the record.
struct SplitArrays {
    AlignedVector<std::uint16_t> facesPerMaterial;
    AlignedVector<std::uint16_t> cornerRenderVertex;
    AlignedVector<std::uint16_t> renderVerticesPerMaterial;
    AlignedVector<std::uint16_t> renderVertexSource;
    // For each render vertex, the index of its normal in renderNormals, which at this stage has
    // one entry per group.
    AlignedVector<std::uint16_t> renderVertexNormalGroup;
    AlignedVector<RenderNormal> renderNormals;

    explicit SplitArrays(const DbMeshRecord& r) {
        if (!r.facesPerMaterial.empty()) {
            CopyInto(facesPerMaterial, r.facesPerMaterial);
        } else {
            // The check has already bounded the material numbers by this size. The counts must be
            // ready before the split below, which takes their number as its slot count.
            facesPerMaterial.assign(r.materialNames.size(), 0);
            for (const std::uint8_t material : r.faceMaterials)
                ++facesPerMaterial[material];
        }
        // Stored render vertices take precedence over a new split. If the record has neither these
        // nor corner normals, the arrays stay empty and the mesh gets no render vertices.
        if (!r.cornerRenderVertices.empty() && !r.normals.empty()) {
            CopyInto(cornerRenderVertex, r.cornerRenderVertices);
            CopyInto(renderVerticesPerMaterial, r.renderVerticesPerMaterial);
            CopyInto(renderVertexSource, r.renderVertexPositions);
            CopyInto(renderVertexNormalGroup, r.renderVertexNormals);
            renderNormals.reserve(r.normals.size());
            for (const Vec3& n : r.normals)
                renderNormals.push_back({n, 0});
        } else if (!r.cornerNormals.empty()) {
            SplitRenderVertices(r.name, r.vertexCount, r.indices, r.cornerNormals, r.faceMaterials,
                                facesPerMaterial.size(), NanNormals::JoinGroup,
                                RenderSplitOutput<AlignedVector<std::uint16_t>, AlignedVector<RenderNormal>>{
                                    cornerRenderVertex, renderVerticesPerMaterial, renderVertexSource,
                                    renderVertexNormalGroup, renderNormals},
                                [](const Vec3& n) {
                                    return RenderNormal{n, 0};
                                });
        }
    }
};

} // namespace

void CompileMesh(const DbMeshRecord& r, RenderMesh& m, std::uint32_t options) {
    CheckMeshRecord(r);
    // Both this line and the check can throw, so they come before the first write to m. Without
    // the split option an empty record stands in and yields empty arrays.
    SplitArrays split = (options & kCompileSplit) != 0 ? SplitArrays(r) : SplitArrays(DbMeshRecord{});
    m.name = r.name;
    m.bounds = r.boundingVolume;
    m.flags = 0;
    m.compiledWord = 0;
    m.vertexCount = r.vertexCount;
    m.faceCount = r.faceCount;
    m.cornerCount = r.cornerCount;
    m.renderVertexCount = 0;
    m.renderNormalCount = 0;
    m.materialSlotCount = 0;

    m.positions.clear();
    m.positions.reserve(r.positions.size() + 1);
    m.positions.insert(m.positions.end(), r.positions.begin(), r.positions.end());
    // The values are placeholders; MarkTerminator overwrites the first word.
    m.positions.push_back({0.0f, 0.0f, 0.0f});
    MarkTerminator(&m.positions.back());

    m.indices.clear();
    m.indices.reserve(r.indices.size() + 1);
    m.indices.insert(m.indices.end(), r.indices.begin(), r.indices.end());
    m.indices.push_back(0xFFFF);

    CopyInto(m.extraValues, r.extraValues2);

    m.facePlanes.clear();
    m.facePlanes.reserve(r.faceCount + 1);
    // Planes stored in the record are taken as they are, without comparing them with the
    // positions.
    if (!r.facePlanes.empty()) {
        m.facePlanes.insert(m.facePlanes.end(), r.facePlanes.begin(), r.facePlanes.end());
    } else {
        for (std::size_t f = 0; f < r.faceCount; ++f)
            m.facePlanes.push_back(FacePlane(r.positions[r.indices[3 * f]], r.positions[r.indices[3 * f + 1]],
                                             r.positions[r.indices[3 * f + 2]]));
    }
    m.facePlanes.push_back({0.0f, 0.0f, 1.0f, 0.0f});
    MarkTerminator(&m.facePlanes.back());

    if ((options & kCompileMarks) != 0 && !r.cornerColors.empty()) {
        m.vertexMarks.assign(r.vertexCount, 0);
        // One matching corner marks the vertex for the faces that share it. The whole word has to
        // match, so 0xFFFF0000 does not count.
        for (std::size_t c = 0; c < r.cornerCount; ++c)
            if (r.cornerColors[c] == 0x00FF0000)
                m.vertexMarks[r.indices[c]] = 1;
    }

    if ((options & kCompileSplit) != 0) {
        m.flags |= kMeshSplit;
        CopyInto(m.textureCoordinates, r.textureCoordinates1);
        if (!m.textureCoordinates.empty())
            m.flags |= kMeshTextureCoordinates;
        CopyInto(m.extraNames, r.extraNames);
        CopyInto(m.vertexBytes, r.vertexBytes);
        // Swapping hands over the finished arrays without copying; the mesh's former contents go
        // with split when the function returns.
        m.facesPerMaterial.swap(split.facesPerMaterial);
        m.cornerRenderVertex.swap(split.cornerRenderVertex);
        m.renderVerticesPerMaterial.swap(split.renderVerticesPerMaterial);
        m.renderVertexSource.swap(split.renderVertexSource);
        m.renderVertexNormalGroup.swap(split.renderVertexNormalGroup);
        m.renderNormals.swap(split.renderNormals);
        if (!m.renderVertexSource.empty()) {
            m.renderVertexCount = static_cast<std::uint32_t>(m.renderVertexSource.size());
            m.flags |= kMeshRenderVertices;
            m.cornerNormal.clear();
            m.cornerNormal.reserve(m.cornerRenderVertex.size() + 1);
            // Follows corner to render vertex to normal group, so the entries are group numbers.
            // The expansion of renderNormals below does not renumber them.
            for (const std::uint16_t s : m.cornerRenderVertex)
                m.cornerNormal.push_back(m.renderVertexNormalGroup[s]);
            m.cornerNormal.push_back(0xFFFF);
            AlignedVector<RenderNormal> perVertex;
            perVertex.reserve(m.renderVertexSource.size());
            // Repeats a group's normal for each render vertex using it, so that renderNormals runs
            // parallel to renderVertexSource. Groups 0, 0, 1 turn normals A, B into A, A, B.
            for (const std::uint16_t group : m.renderVertexNormalGroup)
                perVertex.push_back(m.renderNormals[group]);
            m.renderNormals.swap(perVertex);
            m.renderNormalCount = static_cast<std::uint32_t>(m.renderNormals.size());
        }
    }
    // Read after the swap, when the count array belongs to the mesh.
    m.materialSlotCount = static_cast<std::uint32_t>(m.facesPerMaterial.size());

    const BoundingVolume& b = m.bounds;
    for (int i = 0; i < 3; ++i) {
        m.scaledAxes[i].v = b.axes[i] * b.halfLengths[i];
        m.scaledAxes[i].spare = 0;
    }
    m.reserved = {};
    m.centreCopy = {b.centre, 0};
    const float centre[3] = {b.centre.x, b.centre.y, b.centre.z};
    // Column 0 is the centre and columns 1 to 3 are the scaled axes, so a box corner is the matrix
    // times (1, ±1, ±1, ±1). With centre x = 5 and a first axis along x of half length 2, row 0 is
    // 5, 2, 0, 0 and the corners lie at x = 3 and 7.
    for (int row = 0; row < 3; ++row) {
        m.boxMatrix[row][0] = centre[row];
        for (int axis = 0; axis < 3; ++axis) {
            const Vec3& a = m.scaledAxes[axis].v;
            m.boxMatrix[row][axis + 1] = row == 0 ? a.x : row == 1 ? a.y : a.z;
        }
    }

    // Has to come last, as the blocks are copies of positions and facePlanes.
    FillVertexBlocks(m);
    FillPlaneBlocks(m);
}

void RenderMesh::ReparentMarkedVertices(const Frame3D& node) {
    // A second pass would apply the node's transform to vertices already moved, hence the flag.
    if (vertexMarks.empty() || (flags & kMeshReparentDone) != 0)
        return;
    const Frame3D* parent = node.Parent();
    for (std::size_t i = 0; i < vertexCount && i < vertexMarks.size(); ++i) {
        if ((vertexMarks[i] & 1) == 0)
            continue;
        if (parent != nullptr)
            parent->UpdateWorld();
        node.UpdateWorld();
        // Scale, rotation, translation lead to world space, and the parent's are then undone in
        // reverse order. Without rotations, a node at x = 10 with scale 2 takes x = 1 to 12; a
        // parent at 4 with scale 2 makes that 8, then 4. With no parent the world position is
        // kept.
        const Vec3 w = Vec3::Add(RotateVec3(node.WorldRotation(), positions[i] * node.WorldScale()),
                                 node.WorldPosition());
        if (parent != nullptr) {
            const Vec3 local =
                InverseRotateVec3(parent->WorldRotation(), Vec3::Sub(w, parent->WorldPosition()));
            // A parent of scale 0 draws every point at its origin; the point itself stays finite.
            const float scale = parent->WorldScale();
            positions[i] = scale != 0.0f ? local * (1.0f / scale) : local;
        } else
            positions[i] = w;
    }
    // Both flags are set even if no entry had bit 0 set.
    flags |= kMeshReparentDone | kMeshReparented;
}

void CopyVertexArray(const std::vector<Vec3>& source, std::vector<Vec3>& destination) {
    destination.assign(source.begin(), source.end());
}

std::size_t SetMeshVertices(const std::vector<Vec3>& vertices, RenderMesh& mesh) {
    // Surplus vertices are ignored, and a short list leaves the rest of the mesh as it was. The
    // result is 12 per vertex copied: 100 vertices for a mesh of 80 return 960.
    const std::size_t n = std::min<std::size_t>(vertices.size(), mesh.vertexCount);
    std::copy_n(vertices.begin(), n, mesh.positions.begin());
    return 12 * n;
}

void MorphMeshVertices(const std::vector<Vec3>& targets, float t, RenderMesh& mesh) {
    const std::size_t n = std::min<std::size_t>(targets.size(), mesh.vertexCount);
    for (std::size_t i = 0; i < n; ++i) {
        Vec3& p = mesh.positions[i];
        // Blends from the current position, not from a rest shape, so calls add up: from 0 towards
        // 8 with t = 0.5 gives 4, then 6. A fixed start shape has to be put back with
        // SetMeshVertices first. t is not clamped.
        p = Vec3::Add(p, Vec3::Sub(targets[i], p) * t);
    }
}

void RefreshMeshShape(RenderMesh& mesh) {
    // The division drops the closing 0xFFFF: 4 faces make 13 entries, and 13 / 3 is 4.
    const std::size_t faces = std::min<std::size_t>(mesh.faceCount, mesh.indices.size() / 3);
    const std::size_t vertices = std::min<std::size_t>(mesh.vertexCount, mesh.positions.size());
    for (std::size_t f = 0; f < faces && f < mesh.facePlanes.size(); ++f) {
        const std::uint16_t* corner = &mesh.indices[3 * f];
        // A face with a corner out of range keeps its former plane.
        if (corner[0] < vertices && corner[1] < vertices && corner[2] < vertices)
            mesh.facePlanes[f] =
                FacePlane(mesh.positions[corner[0]], mesh.positions[corner[1]], mesh.positions[corner[2]]);
    }
    // Planes come before blocks because the plane blocks copy them. Bounds, box matrix and render
    // normals keep their compiled values.
    FillVertexBlocks(mesh);
    FillPlaneBlocks(mesh);
}

} // namespace Velkgen
