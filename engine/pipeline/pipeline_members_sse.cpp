// The grouped SSE members of class 9 (flags without 0x1000000): vertices eight at a time from the mesh's
// four-wide blocks, outcodes through the bit-expansion table, face planes four at a time, and camera-space
// and screen vertices kept in the four-wide layout (x of four, y of four, z of four; 48 bytes a group, and
// sx, sy, depth, w of four; 64 bytes) until the projection turns the groups with a used vertex back into
// 16-byte records, in place, last group first. Single precision, rounding toward zero.
#include "engine/pipeline/pipeline_member_math.h"
#include "platform/x86.h"

#include <cfenv>
#include <cfloat>

namespace Velkgen {

namespace {

using namespace Members;

constexpr std::uint32_t kGroup = 8;

// The grouped layouts write whole groups: eight vertices, four faces.
void EnsureGroupedRoom(CTPipeline& p, const RenderMesh& mesh) {
    const std::uint32_t vertices = (mesh.vertexCount + kGroup - 1) / kGroup * kGroup;
    const std::uint32_t faces = (mesh.faceCount + 3) / 4 * 4;
    if (vertices > p.vertexCapacity || faces > p.faceCapacity)
        p.SetCapacities(std::max(p.vertexCapacity, vertices), std::max(p.faceCapacity, faces),
                        p.normalCapacity, p.lightCapacity);
}

const BitExpansionTable& ExpansionTable() {
    const BitExpansionTable& table = BitExpansion();
    if (table[255][7] != 1)
        BuildBitExpansionTable();
    return table;
}

bool GroupUsed(const std::uint8_t* codes, std::uint32_t group) {
    return ((codes[4 * group] | codes[4 * group + 1] | codes[4 * group + 2] | codes[4 * group + 3]) &
            kOutcodeUsed) != 0;
}

// Groups of four beyond the arrays are left out.
std::uint32_t GroupsInRoom(const CTPipeline& p, std::uint32_t groups) {
    return std::min(groups, p.vertexCapacity / 4);
}

// Four vertices of one block in camera space: the four-wide camera-space layout of a group.
struct Four {
    float x[4], y[4], z[4];
};
static_assert(sizeof(Four) == 48);

// One row of the transform over the four lanes: the same operations in the same order as Affine::Row.
void RowOfFour(const Affine<float>& a, int row, const VertexBlock& b, float (&out)[4]) {
    const float m0 = a.m[row][0], m1 = a.m[row][1], m2 = a.m[row][2], t = a.t[row];
    for (int k = 0; k < 4; ++k)
        out[k] = m0 * b.x[k] + m1 * b.y[k] + m2 * b.z[k] + t;
}

Four TransformFour(const Affine<float>& a, const VertexBlock& b) {
    Four f;
    RowOfFour(a, 0, b, f.x);
    RowOfFour(a, 1, b, f.y);
    RowOfFour(a, 2, b, f.z);
    return f;
}

std::uint64_t Expanded(const BitExpansionTable& table, unsigned mask) {
    std::uint64_t bytes;
    std::memcpy(&bytes, table[mask].data(), sizeof bytes);
    return bytes;
}

void TransformGroupsWithOutcodes(CTPipeline& p, const RenderMesh& mesh) {
    const Affine<float> a(p.objectCache);
    const ViewPlanes<float> v(p.objectCache);
    const BitExpansionTable& table = ExpansionTable();
    const VertexBlock* blocks = mesh.vertexBlocks.data();
    auto* grouped = reinterpret_cast<std::byte*>(p.cameraVertices.data());
    std::uint8_t* codes = p.outcodes.data();
    std::uint64_t codeOr = 0, codeAnd = ~std::uint64_t{0};
    for (std::uint32_t g = 0, groups = (mesh.vertexCount + kGroup - 1) / kGroup; g < groups; ++g) {
        // One comparison mask of the eight per plane, in the order of the outcode bits.
        unsigned masks[6] = {};
        for (std::uint32_t half = 0; half < 2; ++half) {
            const Four f = TransformFour(a, blocks[2 * g + half]);
            std::memcpy(grouped + sizeof(Four) * (2 * g + half), &f, sizeof f);
            for (unsigned k = 0; k < 4; ++k) {
                const unsigned lane = 4 * half + k;
                masks[0] |= unsigned{f.x[k] < f.z[k] * v.left} << lane;
                masks[1] |= unsigned{f.y[k] < f.z[k] * v.top} << lane;
                masks[2] |= unsigned{f.x[k] > f.z[k] * v.right} << lane;
                masks[3] |= unsigned{f.y[k] > f.z[k] * v.bottom} << lane;
                masks[4] |= unsigned{f.z[k] < v.nearZ} << lane;
                masks[5] |= unsigned{f.z[k] > v.farZ} << lane;
            }
        }
        // Eight bytes of 0 or 1 per plane, shifted to the plane's bit.
        std::uint64_t word = 0;
        for (unsigned plane = 0; plane < 6; ++plane)
            word |= Expanded(table, masks[plane]) << plane;
        std::memcpy(codes + kGroup * g, &word, sizeof word);
        codeOr |= word;
        codeAnd &= word;
    }
    std::uint32_t orByte = 0, andByte = 0xFF;
    for (unsigned k = 0; k < kGroup; ++k) {
        orByte |= (codeOr >> (8 * k)) & 0xFF;
        andByte &= (codeAnd >> (8 * k)) & 0xFF;
    }
    p.clipOr = orByte;
    p.clipAnd = andByte;
}

// The fast path: every vertex, used or not, transformed and projected eight at a time with rows 0 and 1
// premultiplied by the focal lengths. The groups of four with a used vertex end in 16-byte records.
void ProjectGroupsFast(CTPipeline& p, const RenderMesh& mesh) {
    Cache& c = p.objectCache;
    Premultiply<float>(c);
    const Affine<float> a(c);
    const float cx = c.centerX, cy = c.centerY, depthA = c.depthA, depthB = c.depthB;
    const VertexBlock* blocks = mesh.vertexBlocks.data();
    const std::uint8_t* codes = p.outcodes.data();
    ScreenVertex* screen = p.screenVertices.data();
    for (std::uint32_t q = 0, fours = (mesh.vertexCount + kGroup - 1) / kGroup * 2; q < fours; ++q) {
        const Four f = TransformFour(a, blocks[q]);
        ScreenVertex* out = screen + 4 * std::size_t{q};
        if (GroupUsed(codes, q)) {
            for (int k = 0; k < 4; ++k) {
                const float w = 1.0f / f.z[k];
                out[k] = {f.x[k] * w + cx, f.y[k] * w + cy, depthA - depthB * w, w};
            }
            continue;
        }
        auto* wide = reinterpret_cast<std::byte*>(out);
        for (int k = 0; k < 4; ++k) {
            const float w = 1.0f / f.z[k];
            const float values[4] = {f.x[k] * w + cx, f.y[k] * w + cy, depthA - depthB * w, w};
            for (int component = 0; component < 4; ++component)
                std::memcpy(wide + 16 * component + 4 * k, &values[component], 4);
        }
    }
}

// Face codes are written four at a time; a group reaching past the array is cut at its end.
struct FaceCodeGroups {
    std::uint8_t* codes;
    std::uint32_t capacity;

    void Store(std::uint32_t group, std::uint32_t four) const {
        const std::uint32_t first = 4 * group;
        if (first + 4 <= capacity)
            std::memcpy(codes + first, &four, 4);
        else if (first < capacity)
            std::memcpy(codes + first, &four, capacity - first);
    }
};

bool TerminatorBlock(const PlaneBlock& block) {
    std::uint32_t word;
    std::memcpy(&word, &block, sizeof word);
    return word == kTerminatorWord;
}

// Lane k of the group survives its facing test when d < n . eye: an edge-on face is culled.
unsigned KeptMask(const PlaneBlock& b, const Vec3& eye) {
    float dot[4];
    for (unsigned k = 0; k < 4; ++k)
        dot[k] = b.nx[k] * eye.x + b.ny[k] * eye.y + b.nz[k] * eye.z;
    unsigned mask = 0;
    for (unsigned k = 0; k < 4; ++k)
        mask |= unsigned{b.d[k] < dot[k]} << k;
    return mask;
}

// The plane test four faces at a time: the four codes start as 0x40 each. With clip, the kept faces are
// then handled one by one (rejection and marking) and the loop stops at the terminating group; without,
// the mask of kept faces becomes the four codes at once through the bit-expansion table.
void CullPlaneGroups(CTPipeline& p, const Camera& camera, Frame3D& frame, const RenderMesh& mesh, bool clip) {
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    const BitExpansionTable& table = ExpansionTable();
    p.eyePoint = EyePoint<float>(camera, frame);
    const Vec3 eye = p.eyePoint;
    const PlaneBlock* blocks = mesh.planeBlocks.data();
    const std::uint16_t* indices = mesh.indices.data();
    std::uint8_t* codes = p.outcodes.data();
    const FaceCodeGroups out{p.faceCodes.data(), p.faceCapacity};
    const std::uint32_t faces = mesh.faceCount;
    for (std::uint32_t g = 0; g < (faces + 3) / 4 && !(clip && TerminatorBlock(blocks[g])); ++g) {
        const unsigned kept = KeptMask(blocks[g], eye);
        std::uint32_t four;
        if (clip) {
            std::uint8_t group[4] = {kFaceCulled, kFaceCulled, kFaceCulled, kFaceCulled};
            for (std::uint32_t k = 0; k < 4; ++k) {
                const std::uint32_t f = 4 * g + k;
                if ((kept >> k & 1) != 0 && f < faces)
                    group[k] = KeepFaceMarked(codes, indices + 3 * std::size_t{f});
            }
            std::memcpy(&four, group, 4);
        } else {
            // The table's bytes (1 for a kept face) shifted to 0x40 and flipped: 0 kept, 0x40 culled.
            std::uint32_t bytes;
            std::memcpy(&bytes, table[kept].data(), 4);
            four = (bytes << 6) ^ 0x40404040u;
            for (std::uint32_t k = 0; k < 4; ++k) {
                const std::uint32_t f = 4 * g + k;
                if ((kept >> k & 1) != 0 && f < faces)
                    KeepFaceNoClip(codes, indices + 3 * std::size_t{f});
            }
        }
        out.Store(g, four);
    }
}

} // namespace

void CTPipeline::BeginObjectSSE() {
    objectCache.bits = 0;
}

void CTPipeline::TransformSSE(const Camera& camera, Frame3D& frame, const RenderMesh& mesh,
                              std::uint32_t& flags) {
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    EnsureGroupedRoom(*this, mesh);
    Cache& c = objectCache;
    clipOr = kClipPlanes;
    if ((flags & kPipelineDeforming) == 0) {
        EnsureObjectTransform<float>(c, camera, frame);
        if ((c.bits & Cache::kBox) == 0) {
            // The box's three rows: x, y and z of the centre and of the three axes.
            const auto& m = mesh.boxMatrix;
            const Vec3 axes[3] = {
                {m[0][1], m[1][1], m[2][1]}, {m[0][2], m[1][2], m[2][2]}, {m[0][3], m[1][3], m[2][3]}};
            TransformBox<float>(c, {m[0][0], m[1][0], m[2][0]}, axes);
        }
        clipOr = ClassifyBox<float>(c, camera);
    }
    if ((clipOr & kClipOutside) != 0) {
        clipAnd = kClipPlanes;
        return;
    }
    if (depthPyramid != nullptr &&
        (flags & (kPipelineObjectOcclusion | kPipelineDeforming)) == kPipelineObjectOcclusion &&
        OcclusionTestBoxSSE(camera, mesh)) {
        clipAnd = kClipPlanes;
        return;
    }
    EnsureObjectTransform<float>(c, camera, frame);
    CopyCameraConstants(c, camera);
    if (clipOr != 0) {
        TransformGroupsWithOutcodes(*this, mesh);
        return;
    }
    clipAnd = 0;
    std::fill_n(outcodes.data(), (mesh.vertexCount + kGroup - 1) / kGroup * kGroup, std::uint8_t{0});
    flags |= kPipelineProjected;
    CullFacesNoClipSSE(camera, frame, mesh);
    flags |= kPipelineCulled;
    ProjectGroupsFast(*this, mesh);
}

void CTPipeline::CullFacesSSE(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    CullPlaneGroups(*this, camera, frame, mesh, true);
}

void CTPipeline::CullFacesNoClipSSE(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    CullPlaneGroups(*this, camera, frame, mesh, false);
}

// Groups of four with a used vertex are projected from the four-wide camera-space layout, and both arrays
// turned into 16-byte records in place, last group first so that no group is overwritten before it is
// read; the other groups keep what they held.
void CTPipeline::ProjectSSE(const Camera& camera, const RenderMesh& mesh) {
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    const std::uint8_t* codes = outcodes.data();
    auto* grouped = reinterpret_cast<std::byte*>(cameraVertices.data());
    const float cx = camera.CenterX(), cy = camera.CenterY(), fx = camera.FocalX(), fy = camera.FocalY();
    const float depthA = camera.DepthScale(), depthB = camera.DepthOffset();
    for (std::uint32_t g = GroupsInRoom(*this, (mesh.vertexCount + 3) / 4); g-- > 0;) {
        if (!GroupUsed(codes, g))
            continue;
        Four f;
        std::memcpy(&f, grouped + sizeof(Four) * g, sizeof f);
        ScreenVertex* out = screenVertices.data() + 4 * std::size_t{g};
        CameraVertex records[4];
        for (int k = 0; k < 4; ++k) {
            const float w = 1.0f / f.z[k];
            out[k] = {cx + fx * f.x[k] * w, cy + fy * f.y[k] * w, depthA - depthB * w, w};
            records[k] = {f.x[k], f.y[k], f.z[k], 0};
        }
        std::memcpy(grouped + sizeof records * g, records, sizeof records);
    }
}

} // namespace Velkgen
