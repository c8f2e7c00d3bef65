#include "game1/scene/tol_warp_kept.h"

#include "engine/pipeline/span_region.h"
#include "engine/raster/raster_state.h"
#include "game1/scene/tol_warp.h"
#include "game1/scene/tol_warp_faces.h"
#include "game1/scene/warp_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

using Velkgen::ClipRect;
using Velkgen::CPixelFormat;
using Velkgen::CSurface;
using Velkgen::SurfaceLock;

namespace {

// What a face gives the renderer besides its pixels.
struct FaceShape {
    const CSurface* surface = nullptr;
    const void* pixels = nullptr;
    std::uint32_t width = 0, height = 0;
    std::int32_t pitch = 0;
    CPixelFormat format;
    bool operator==(const FaceShape&) const = default;
};

// Everything the cube's picture is made from. Floats are compared by their bits: the picture is kept only
// for the very numbers it was rendered from.
struct CubeInputs {
    std::array<Velkgen::Vec3, 8> corners{};
    std::array<CWarpCube::TexCoord, 24> texCoords{};
    std::array<std::uint16_t, 24> faceCorners{};
    std::array<float, 4> projection{}; // focal x and y, centre x and y
    ClipRect clip;
    std::uint32_t modeIndex = 0;
    std::uint32_t capability = 0;
    CPixelFormat targetFormat;
    std::array<FaceShape, kTolWarpFaceCount> faces{};
    std::uint64_t facesVersion = 0;
    // The animations drawn into the faces this frame: each span (face, row, first and last column) and the
    // face pixels under it; and the texels they cover on each face (none when empty).
    std::vector<std::uint8_t> drawn;
    std::array<ClipRect, kTolWarpFaceCount> drawnBoxes{};
};

bool Empty(const ClipRect& box) {
    return box.right < box.left || box.bottom < box.top;
}

ClipRect NoBox() {
    ClipRect box;
    box.left = box.top = 0;
    box.right = box.bottom = -1;
    return box;
}

ClipRect Around(const ClipRect& a, const ClipRect& b) {
    if (Empty(a))
        return b;
    if (Empty(b))
        return a;
    ClipRect box;
    box.left = std::min(a.left, b.left);
    box.top = std::min(a.top, b.top);
    box.right = std::max(a.right, b.right);
    box.bottom = std::max(a.bottom, b.bottom);
    return box;
}

// The same but for the animations drawn into the faces.
bool SameView(const CubeInputs& a, const CubeInputs& b) {
    return std::memcmp(a.corners.data(), b.corners.data(), sizeof a.corners) == 0 &&
           std::memcmp(a.texCoords.data(), b.texCoords.data(), sizeof a.texCoords) == 0 &&
           a.faceCorners == b.faceCorners &&
           std::memcmp(a.projection.data(), b.projection.data(), sizeof a.projection) == 0 &&
           a.clip == b.clip && a.modeIndex == b.modeIndex && a.capability == b.capability &&
           a.targetFormat == b.targetFormat && a.faces == b.faces && a.facesVersion == b.facesVersion;
}

struct Kept {
    std::uint64_t facesVersion = 1;
    // The inputs of the kept picture and of this frame; swapped so that their buffers are reused.
    CubeInputs kept, now;
    bool valid = false;
    bool lastKept = false;
    // The rows the last frame drew of the cube (first, end).
    std::int32_t rowsFirst = 0, rowsEnd = 0;
    ClipRect area;
    std::size_t rowBytes = 0;
    std::vector<std::uint8_t> pixels;
};

Kept& State() {
    static Kept kept;
    return kept;
}

void Append(std::vector<std::uint8_t>& out, const void* bytes, std::size_t count) {
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    out.insert(out.end(), from, from + count);
}

// The spans of every face and the pixels the animations left under them. Spans lie only in the rows of
// their face's rectangle: they are cut to it as they are added, and those rows are emptied after the frame.
void ReadDrawnAnimations(std::vector<std::uint8_t>& out, std::array<ClipRect, kTolWarpFaceCount>& boxes) {
    out.clear();
    boxes.fill(NoBox());
    Velkgen::SpanRegionList& regions = TolWarp_SpanRegions();
    for (int f = 0; f < kTolWarpFaceCount; ++f) {
        CSurface* face = TolWarp_FaceSurfaces[f];
        const Velkgen::SpanRegionList::Rows& rows = regions.Face(f);
        const ClipRect& clip = TolWarp_FaceClips[f];
        const auto first = static_cast<std::size_t>(std::max(clip.top, 0));
        const auto end = static_cast<std::size_t>(std::clamp<std::int64_t>(
            std::int64_t{clip.bottom} + 1, 0, static_cast<std::int64_t>(rows.size())));
        std::optional<SurfaceLock> lock;
        for (std::size_t y = first; y < end; ++y) {
            const Velkgen::CSpanList& row = rows[y];
            for (const Velkgen::SpanLink* span = row.sentinel->next; span != row.sentinel;
                 span = span->next) {
                const std::int32_t at[4] = {f, static_cast<std::int32_t>(y), span->x0, span->x1};
                Append(out, at, sizeof at);
                ClipRect spanBox;
                spanBox.left = span->x0;
                spanBox.right = span->x1;
                spanBox.top = spanBox.bottom = static_cast<std::int32_t>(y);
                boxes[static_cast<std::size_t>(f)] = Around(boxes[static_cast<std::size_t>(f)], spanBox);
                if (face == nullptr || y >= face->height || span->x0 < 0 || span->x1 < span->x0 ||
                    static_cast<std::uint32_t>(span->x1) >= face->width)
                    continue;
                if (!lock)
                    lock.emplace(SurfaceLock::IfUnlocked(*face, Velkgen::kSurfaceLockRead));
                if (face->pixels == nullptr)
                    continue;
                const std::size_t bpp = face->BytesPerPixel();
                Append(out,
                       face->Row(static_cast<std::uint32_t>(y)) + static_cast<std::size_t>(span->x0) * bpp,
                       static_cast<std::size_t>(span->x1 - span->x0 + 1) * bpp);
            }
        }
    }
}

void ReadInputs(CubeInputs& in, const CSurface& target) {
    TolWarp_Cube.Transform(TolWarp_Camera);
    std::copy(TolWarp_Cube.transformed.begin(), TolWarp_Cube.transformed.end(), in.corners.begin());
    in.texCoords = TolWarp_Cube.texCoords;
    in.faceCorners = TolWarp_Cube.faceCorners;
    in.projection = {TolWarp_Camera.FocalX(), TolWarp_Camera.FocalY(), TolWarp_Camera.CenterX(),
                     TolWarp_Camera.CenterY()};
    in.clip = warpTR.clipRect;
    in.modeIndex = warpTR.modeIndex;
    // The cube gives the renderer a texture for every face.
    in.capability = warpTR.capability & ~Velkgen::kWarpCapTexture;
    in.targetFormat = target.format;
    for (int f = 0; f < kTolWarpFaceCount; ++f) {
        const CSurface* face = TolWarp_FaceSurfaces[f];
        in.faces[static_cast<std::size_t>(f)] =
            face != nullptr
                ? FaceShape{face, face->pixels, face->width, face->height, face->pitch, face->format}
                : FaceShape{};
    }
    in.facesVersion = State().facesVersion;
    ReadDrawnAnimations(in.drawn, in.drawnBoxes);
}

// The part of the renderer's clip that lies on the target: what the cube can have written.
bool AreaOnTarget(const CSurface& target, ClipRect* area) {
    ClipRect r = warpTR.clipRect;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, static_cast<std::int32_t>(target.width) - 1);
    r.bottom = std::min(r.bottom, static_cast<std::int32_t>(target.height) - 1);
    *area = r;
    return target.pixels != nullptr && target.BytesPerPixel() != 0 && r.left <= r.right && r.top <= r.bottom;
}

void KeepPicture(Kept& s, const CSurface& target, const ClipRect& area) {
    const std::size_t bpp = target.BytesPerPixel();
    s.area = area;
    s.rowBytes = static_cast<std::size_t>(area.right - area.left + 1) * bpp;
    s.pixels.resize(s.rowBytes * static_cast<std::size_t>(area.bottom - area.top + 1));
    std::uint8_t* to = s.pixels.data();
    for (std::int32_t y = area.top; y <= area.bottom; ++y, to += s.rowBytes)
        std::memcpy(to, target.Row(static_cast<std::uint32_t>(y)) + static_cast<std::size_t>(area.left) * bpp,
                    s.rowBytes);
}

void PutPictureBack(const Kept& s, CSurface& target) {
    const std::size_t bpp = target.BytesPerPixel();
    const std::uint8_t* from = s.pixels.data();
    for (std::int32_t y = s.area.top; y <= s.area.bottom; ++y, from += s.rowBytes)
        std::memcpy(target.Row(static_cast<std::uint32_t>(y)) + static_cast<std::size_t>(s.area.left) * bpp,
                    from, s.rowBytes);
}

// Rows of the screen a texel box of a face can show on, from the camera's corners of the cube (as the cube
// draws them), a few rows wider than the texels' own for the filtering and rounding of the rows' edges.
// False when a corner of the box lies behind the near plane: the whole cube is drawn then.
bool RowsOfBox(int face, const ClipRect& box, std::int32_t* first, std::int32_t* end) {
    constexpr float kNearZ = 2.0f;
    constexpr std::int32_t kMargin = 3;
    const CSurface* surface = TolWarp_FaceSurfaces[face];
    if (surface == nullptr || surface->width == 0 || surface->height == 0)
        return false;
    // The face's corners by their texture coordinates: the low corner and its neighbours along u and v.
    const auto f = static_cast<std::size_t>(face);
    std::size_t low = 0, alongU = 0, alongV = 0;
    float lowU = 2, lowV = 2, highU = -1, highV = -1;
    for (std::size_t k = 0; k < 4; ++k) {
        const CWarpCube::TexCoord& t = TolWarp_Cube.texCoords[f * 4 + k];
        lowU = std::min(lowU, t.u);
        lowV = std::min(lowV, t.v);
        highU = std::max(highU, t.u);
        highV = std::max(highV, t.v);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        const CWarpCube::TexCoord& t = TolWarp_Cube.texCoords[f * 4 + k];
        if (t.u == lowU && t.v == lowV)
            low = k;
        else if (t.u == highU && t.v == lowV)
            alongU = k;
        else if (t.u == lowU && t.v == highV)
            alongV = k;
    }
    const auto corner = [&](std::size_t k) {
        return TolWarp_Cube.transformed[TolWarp_Cube.faceCorners[f * 4 + k]];
    };
    const Velkgen::Vec3 origin = corner(low), stepU = corner(alongU) - origin,
                        stepV = corner(alongV) - origin;
    const float width = static_cast<float>(surface->width), height = static_cast<float>(surface->height);
    float top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();
    for (const std::int32_t x : {box.left, box.right + 1})
        for (const std::int32_t y : {box.top, box.bottom + 1}) {
            const float u = (static_cast<float>(x) / width - lowU) / (highU - lowU);
            const float v = (static_cast<float>(y) / height - lowV) / (highV - lowV);
            const Velkgen::Vec3 p = origin + stepU * u + stepV * v;
            if (!(p.z >= kNearZ))
                return false;
            const float row = TolWarp_Camera.CenterY() + TolWarp_Camera.FocalY() * p.y / p.z;
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    if (!(bottom - top < 1e6f))
        return false;
    *first = static_cast<std::int32_t>(std::floor(top)) - kMargin;
    *end = static_cast<std::int32_t>(std::ceil(bottom)) + 1 + kMargin;
    return true;
}

// The rows the animations drawn in the kept panorama and in this frame's faces can show on.
bool RowsOfAnimations(const CubeInputs& kept, const CubeInputs& now, std::int32_t* first, std::int32_t* end) {
    *first = std::numeric_limits<std::int32_t>::max();
    *end = std::numeric_limits<std::int32_t>::min();
    for (int f = 0; f < kTolWarpFaceCount; ++f) {
        const ClipRect box =
            Around(kept.drawnBoxes[static_cast<std::size_t>(f)], now.drawnBoxes[static_cast<std::size_t>(f)]);
        if (Empty(box))
            continue;
        std::int32_t top = 0, bottom = 0;
        if (!RowsOfBox(f, box, &top, &bottom))
            return false;
        *first = std::min(*first, top);
        *end = std::max(*end, bottom);
    }
    return true;
}

void KeepRows(Kept& s, const CSurface& target, std::int32_t first, std::int32_t end) {
    const std::size_t bpp = target.BytesPerPixel();
    for (std::int32_t y = std::max(first, s.area.top); y < std::min(end, s.area.bottom + 1); ++y)
        std::memcpy(s.pixels.data() + s.rowBytes * static_cast<std::size_t>(y - s.area.top),
                    target.Row(static_cast<std::uint32_t>(y)) + static_cast<std::size_t>(s.area.left) * bpp,
                    s.rowBytes);
}

// Only the animations changed: the kept panorama is put back and the cube drawn again in the rows they
// can show on alone. The rows drawn are those a whole drawing gives, each stepped to as it would be.
bool DrawAnimationRows(Kept& s, CSurface& target) {
    std::int32_t first = 0, end = 0;
    if (!RowsOfAnimations(s.kept, s.now, &first, &end))
        return false;
    PutPictureBack(s, target);
    if (first < end) {
        const std::int32_t wasFirst = std::exchange(Velkgen::rasterDrawnRowFirst, first);
        const std::int32_t wasEnd = std::exchange(Velkgen::rasterDrawnRowEnd, end);
        TolWarp_Cube.Draw(TolWarp_Camera, TolWarp_FaceSurfaces);
        Velkgen::rasterDrawnRowFirst = wasFirst;
        Velkgen::rasterDrawnRowEnd = wasEnd;
        KeepRows(s, target, first, end);
    }
    s.rowsFirst = first;
    s.rowsEnd = end;
    std::swap(s.kept, s.now);
    return true;
}

} // namespace

void TolWarp_FacesChanged() {
    ++State().facesVersion;
}

void TolWarp_DrawCube(CSurface& target) {
    Kept& s = State();
    ReadInputs(s.now, target);
    ClipRect area;
    const bool onTarget = AreaOnTarget(target, &area);
    const bool sameView = onTarget && s.valid && area == s.area && SameView(s.now, s.kept);
    s.lastKept = sameView && s.now.drawn == s.kept.drawn;
    if (s.lastKept) {
        PutPictureBack(s, target);
        s.rowsFirst = s.rowsEnd = 0;
        return;
    }
    if (sameView && DrawAnimationRows(s, target))
        return;
    s.rowsFirst = std::numeric_limits<std::int32_t>::min();
    s.rowsEnd = std::numeric_limits<std::int32_t>::max();
    TolWarp_Cube.Draw(TolWarp_Camera, TolWarp_FaceSurfaces);
    s.valid = onTarget;
    if (!onTarget)
        return;
    KeepPicture(s, target, area);
    std::swap(s.kept, s.now);
}

bool TolWarp_CubeWasKept() {
    return State().lastKept;
}

void TolWarp_CubeRowsDrawn(std::int32_t* first, std::int32_t* end) {
    *first = State().rowsFirst;
    *end = State().rowsEnd;
}

void TolWarp_ForgetPanorama() {
    Kept& s = State();
    s.valid = false;
    s.lastKept = false;
    s.pixels = std::vector<std::uint8_t>();
    s.kept.drawn = std::vector<std::uint8_t>();
    s.now.drawn = std::vector<std::uint8_t>();
    ++s.facesVersion;
}
