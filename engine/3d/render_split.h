// The split of a mesh's corners into render vertices, shared by the database conversion and mesh
// compilation: corners of one position whose normals lie within 0.001 (squared) of a group's first
// normal share that group, and each group yields one render vertex per material it carries, numbered
// material by material, then position by position, then group by group. Everything is counted into flat
// arrays; nothing is allocated per position.
#pragma once

#include "engine/3d/exception.h"
#include "engine/3d/vector.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Velkgen {

// A NaN distance opens a new group in the conversion and joins the first group in compilation.
enum class NanNormals { OpenGroup, JoinGroup };

inline constexpr float kNormalGroupDistance = 0.001f;

template <class U16Array, class NormalArray> struct RenderSplitOutput {
    U16Array& cornerRenderVertices;
    U16Array& renderVerticesPerMaterial;
    U16Array& renderVertexPositions;
    U16Array& renderVertexNormals;
    NormalArray& normals; // one per normal group, in the order they are first used
};

template <class U16Array, class NormalArray, class MakeNormal>
void SplitRenderVertices(const std::string& meshName, std::size_t vertexCount,
                         std::span<const std::uint16_t> indices, std::span<const Vec3> cornerNormals,
                         std::span<const std::uint8_t> faceMaterials, std::size_t slotCount, NanNormals nan,
                         RenderSplitOutput<U16Array, NormalArray> out, MakeNormal makeNormal) {
    const std::size_t corners = indices.size();
    constexpr std::uint32_t kNone = 0xFFFFFFFF;

    // Corners of each position, in corner order.
    std::vector<std::uint32_t> first(vertexCount + 1, 0);
    for (const std::uint16_t v : indices)
        ++first[v + 1];
    for (std::size_t v = 0; v < vertexCount; ++v)
        first[v + 1] += first[v];
    std::vector<std::uint32_t> byVertex(corners);
    {
        std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
        for (std::size_t c = 0; c < corners; ++c)
            byVertex[next[indices[c]]++] = static_cast<std::uint32_t>(c);
    }

    // Groups, numbered position by position in creation order; then the (group, material) pairs of each
    // position in group and material order.
    std::vector<Vec3> groupNormal;
    std::vector<std::uint32_t> groupVertex;
    std::vector<std::uint32_t> cornerGroup(corners);
    struct Pair {
        std::uint32_t group;
        std::uint32_t material;
    };
    std::vector<Pair> pairs;
    std::vector<std::uint32_t> cornerPair(corners, kNone);
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const std::size_t groupsStart = groupNormal.size();
        const std::size_t pairsStart = pairs.size();
        for (std::uint32_t i = first[v]; i < first[v + 1]; ++i) {
            const std::uint32_t c = byVertex[i];
            const Vec3& n = cornerNormals[c];
            std::size_t g = groupsStart;
            for (; g < groupNormal.size(); ++g) {
                const float d = Vec3::Sub(n, groupNormal[g]).LengthSquared();
                if (nan == NanNormals::JoinGroup ? !(d > kNormalGroupDistance) : d <= kNormalGroupDistance)
                    break;
            }
            if (g == groupNormal.size()) {
                groupNormal.push_back(n);
                groupVertex.push_back(static_cast<std::uint32_t>(v));
            }
            cornerGroup[c] = static_cast<std::uint32_t>(g);
            const std::uint32_t m = faceMaterials[c / 3];
            if (m >= slotCount)
                continue; // no render vertex: the corner keeps 0
            const Pair pair{static_cast<std::uint32_t>(g), m};
            if (std::none_of(
                    pairs.begin() + static_cast<std::ptrdiff_t>(pairsStart), pairs.end(),
                    [&](const Pair& p) { return p.group == pair.group && p.material == pair.material; }))
                pairs.push_back(pair);
        }
        std::sort(pairs.begin() + static_cast<std::ptrdiff_t>(pairsStart), pairs.end(),
                  [](const Pair& a, const Pair& b) {
                      return a.group != b.group ? a.group < b.group : a.material < b.material;
                  });
        for (std::uint32_t i = first[v]; i < first[v + 1]; ++i) {
            const std::uint32_t c = byVertex[i];
            const std::uint32_t m = faceMaterials[c / 3];
            if (m >= slotCount)
                continue;
            for (std::size_t p = pairsStart; p < pairs.size(); ++p) {
                if (pairs[p].group == cornerGroup[c] && pairs[p].material == m) {
                    cornerPair[c] = static_cast<std::uint32_t>(p);
                    break;
                }
            }
        }
    }

    // Render vertices are 16-bit indices.
    if (pairs.size() > 0xFFFF)
        throw CException("Mesh \"" + meshName + "\": more than 65535 render vertices");

    // Render vertices: the pairs in material order, stable in group order.
    std::vector<std::uint32_t> slotStart(slotCount + 1, 0);
    for (const Pair& p : pairs)
        ++slotStart[p.material + 1];
    for (std::size_t m = 0; m < slotCount; ++m)
        slotStart[m + 1] += slotStart[m];
    std::vector<std::uint32_t> pairRenderVertex(pairs.size());
    {
        std::vector<std::uint32_t> next(slotStart.begin(), slotStart.end() - 1);
        for (std::size_t p = 0; p < pairs.size(); ++p)
            pairRenderVertex[p] = next[pairs[p].material]++;
    }
    std::vector<std::uint32_t> renderVertexPair(pairs.size());
    for (std::size_t p = 0; p < pairs.size(); ++p)
        renderVertexPair[pairRenderVertex[p]] = static_cast<std::uint32_t>(p);

    std::vector<std::uint32_t> groupNormalIndex(groupNormal.size(), kNone);
    out.renderVertexPositions.reserve(pairs.size());
    out.renderVertexNormals.reserve(pairs.size());
    for (const std::uint32_t p : renderVertexPair) {
        const std::uint32_t g = pairs[p].group;
        if (groupNormalIndex[g] == kNone) {
            groupNormalIndex[g] = static_cast<std::uint32_t>(out.normals.size());
            out.normals.push_back(makeNormal(groupNormal[g]));
        }
        out.renderVertexPositions.push_back(static_cast<std::uint16_t>(groupVertex[g]));
        out.renderVertexNormals.push_back(static_cast<std::uint16_t>(groupNormalIndex[g]));
    }
    for (std::size_t m = 0; m < slotCount; ++m)
        out.renderVerticesPerMaterial.push_back(static_cast<std::uint16_t>(slotStart[m + 1] - slotStart[m]));
    out.cornerRenderVertices.assign(corners, 0);
    for (std::size_t c = 0; c < corners; ++c)
        if (cornerPair[c] != kNone)
            out.cornerRenderVertices[c] = static_cast<std::uint16_t>(pairRenderVertex[cornerPair[c]]);
}

} // namespace Velkgen
