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

// Vertex lane of the eight of group g, in camera space.
struct Eight {
    float x[kGroup], y[kGroup], z[kGroup];
};

Eight TransformEight(const Cache& c, const VertexBlock* blocks, std::uint32_t g) {
    Eight e;
    for (std::uint32_t k = 0; k < kGroup; ++k) {
        const VertexBlock& b = blocks[2 * g + k / 4];
        const V3<float> v{b.x[k % 4], b.y[k % 4], b.z[k % 4]};
        e.x[k] = Row(c, 0, v) + c.translation[0];
        e.y[k] = Row(c, 1, v) + c.translation[1];
        e.z[k] = Row(c, 2, v) + c.translation[2];
    }
    return e;
}

void TransformGroupsWithOutcodes(CTPipeline& p, const RenderMesh& mesh) {
    const Cache& c = p.objectCache;
    const BitExpansionTable& table = ExpansionTable();
    const VertexBlock* blocks = mesh.vertexBlocks.data();
    void* grouped = p.cameraVertices.data();
    std::uint8_t* codes = p.outcodes.data();
    std::uint64_t codeOr = 0, codeAnd = ~std::uint64_t{0};
    for (std::uint32_t g = 0, groups = (mesh.vertexCount + kGroup - 1) / kGroup; g < groups; ++g) {
        const Eight e = TransformEight(c, blocks, g);
        for (std::uint32_t k = 0; k < kGroup; ++k) {
            const std::size_t base = (2 * g + k / 4) * 12 + k % 4;
            StoreFloat(grouped, base, e.x[k]);
            StoreFloat(grouped, base + 4, e.y[k]);
            StoreFloat(grouped, base + 8, e.z[k]);
        }
        // One comparison mask of the eight per plane, in the order of the outcode bits.
        unsigned masks[6] = {};
        for (unsigned k = 0; k < kGroup; ++k) {
            masks[0] |= unsigned{e.x[k] < e.z[k] * c.left} << k;
            masks[1] |= unsigned{e.y[k] < e.z[k] * c.top} << k;
            masks[2] |= unsigned{e.x[k] > e.z[k] * c.right} << k;
            masks[3] |= unsigned{e.y[k] > e.z[k] * c.bottom} << k;
            masks[4] |= unsigned{e.z[k] < c.nearZ} << k;
            masks[5] |= unsigned{e.z[k] > c.farZ} << k;
        }
        std::uint8_t out[kGroup] = {};
        for (unsigned plane = 0; plane < 6; ++plane)
            for (std::uint32_t k = 0; k < kGroup; ++k)
                out[k] = static_cast<std::uint8_t>(out[k] | table[masks[plane]][k] << plane);
        std::uint64_t word;
        std::memcpy(&word, out, sizeof word);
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

// Turns groups of four of the four-wide layout (`wide` floats a group) into 16-byte records, last group
// first, only those with a used vertex. A camera-space record's fourth word gets 0.
void ConvertGroups(const std::uint8_t* codes, void* array, std::uint32_t groups, std::size_t wide) {
    for (std::uint32_t g = groups; g-- > 0;) {
        if (!GroupUsed(codes, g))
            continue;
        float values[16] = {};
        for (std::size_t i = 0; i < wide; ++i)
            values[i] = LoadFloat(array, g * wide + i);
        for (std::size_t k = 0; k < 4; ++k)
            for (std::size_t component = 0; component < 4; ++component)
                StoreFloat(array, (4 * g + k) * 4 + component, values[component * 4 + k]);
    }
}

void StoreScreenWide(void* screen, std::uint32_t group, std::uint32_t lane, float sx, float sy, float depth,
                     float w) {
    const std::size_t base = std::size_t{group} * 16 + lane;
    StoreFloat(screen, base, sx);
    StoreFloat(screen, base + 4, sy);
    StoreFloat(screen, base + 8, depth);
    StoreFloat(screen, base + 12, w);
}

// The fast path: every vertex, used or not, transformed and projected eight at a time with rows 0 and 1
// premultiplied by the focal lengths, then the groups with a used vertex turned into records.
void ProjectGroupsFast(CTPipeline& p, const RenderMesh& mesh) {
    Cache& c = p.objectCache;
    if ((c.bits & Cache::kPremultiplied) == 0) {
        const float focal[2] = {c.focalX, c.focalY};
        for (int row = 0; row < 2; ++row) {
            for (float& e : c.matrix[row])
                e *= focal[row];
            c.translation[row] *= focal[row];
        }
        c.bits |= Cache::kPremultiplied;
    }
    const VertexBlock* blocks = mesh.vertexBlocks.data();
    void* screen = p.screenVertices.data();
    const std::uint32_t groups = (mesh.vertexCount + kGroup - 1) / kGroup;
    for (std::uint32_t g = 0; g < groups; ++g) {
        const Eight e = TransformEight(c, blocks, g);
        for (std::uint32_t k = 0; k < kGroup; ++k) {
            const float w = 1.0f / e.z[k];
            StoreScreenWide(screen, 2 * g + k / 4, k % 4, e.x[k] * w + c.centerX, e.y[k] * w + c.centerY,
                            c.depthA - c.depthB * w, w);
        }
    }
    ConvertGroups(p.outcodes.data(), screen, 2 * groups, 16);
}

// Face codes are written four at a time; a group reaching past the array is cut at its end.
void StoreFaceGroup(CTPipeline& p, std::uint32_t group, const std::uint8_t (&codes)[4]) {
    const std::uint32_t first = 4 * group;
    if (first >= p.faceCapacity)
        return;
    std::memcpy(p.faceCodes.data() + first, codes, std::min<std::uint32_t>(4, p.faceCapacity - first));
}

bool TerminatorBlock(const PlaneBlock& block) {
    std::uint32_t word;
    std::memcpy(&word, &block, sizeof word);
    return word == kTerminatorWord;
}

// Lane k of the group survives its facing test when d < n . eye: an edge-on face is culled.
unsigned KeptMask(const PlaneBlock& b, const Vec3& eye) {
    unsigned mask = 0;
    for (unsigned k = 0; k < 4; ++k)
        mask |= unsigned{b.d[k] < b.nx[k] * eye.x + b.ny[k] * eye.y + b.nz[k] * eye.z} << k;
    return mask;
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
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    eyePoint = EyePoint<float>(camera, frame);
    const PlaneBlock* blocks = mesh.planeBlocks.data();
    const std::uint16_t* indices = mesh.indices.data();
    std::uint8_t* codes = outcodes.data();
    const std::uint32_t faces = mesh.faceCount;
    for (std::uint32_t g = 0; g < (faces + 3) / 4 && !TerminatorBlock(blocks[g]); ++g) {
        std::uint8_t group[4] = {kFaceCulled, kFaceCulled, kFaceCulled, kFaceCulled};
        const unsigned kept = KeptMask(blocks[g], eyePoint);
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t f = 4 * g + k;
            if ((kept >> k & 1) != 0 && f < faces)
                group[k] = KeepFaceMarked(codes, indices + 3 * std::size_t{f});
        }
        StoreFaceGroup(*this, g, group);
    }
}

void CTPipeline::CullFacesNoClipSSE(const Camera& camera, Frame3D& frame, const RenderMesh& mesh) {
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    const BitExpansionTable& table = ExpansionTable();
    eyePoint = EyePoint<float>(camera, frame);
    const PlaneBlock* blocks = mesh.planeBlocks.data();
    const std::uint16_t* indices = mesh.indices.data();
    std::uint8_t* codes = outcodes.data();
    const std::uint32_t faces = mesh.faceCount;
    for (std::uint32_t g = 0; g < (faces + 3) / 4; ++g) {
        const unsigned kept = KeptMask(blocks[g], eyePoint);
        // 0 for a kept face, 0x40 for a culled one, four at once.
        std::uint8_t group[4];
        for (std::uint32_t k = 0; k < 4; ++k)
            group[k] = static_cast<std::uint8_t>((table[kept][k] << 6) ^ kFaceCulled);
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t f = 4 * g + k;
            if ((kept >> k & 1) != 0 && f < faces)
                KeepFaceNoClip(codes, indices + 3 * std::size_t{f});
        }
        StoreFaceGroup(*this, g, group);
    }
}

void CTPipeline::ProjectSSE(const Camera& camera, const RenderMesh& mesh) {
    x86::ScopedRounding towardZero(FE_TOWARDZERO);
    const std::uint8_t* codes = outcodes.data();
    const void* grouped = cameraVertices.data();
    void* screen = screenVertices.data();
    const float cx = camera.CenterX(), cy = camera.CenterY(), fx = camera.FocalX(), fy = camera.FocalY();
    const float a = camera.DepthScale(), b = camera.DepthOffset();
    const std::uint32_t groups = GroupsInRoom(*this, (mesh.vertexCount + 3) / 4);
    for (std::uint32_t g = 0; g < groups; ++g) {
        if (!GroupUsed(codes, g))
            continue;
        for (std::uint32_t k = 0; k < 4; ++k) {
            const float x = LoadFloat(grouped, 12 * g + k), y = LoadFloat(grouped, 12 * g + 4 + k),
                        z = LoadFloat(grouped, 12 * g + 8 + k);
            const float w = 1.0f / z;
            StoreScreenWide(screen, g, k, cx + fx * x * w, cy + fy * y * w, a - b * w, w);
        }
    }
    ConvertGroups(codes, cameraVertices.data(), groups, 12);
    ConvertGroups(codes, screen, groups, 16);
}

} // namespace Velkgen
