#include "game1/scene/tol_warp_kept.h"

#include "engine/pipeline/span_region.h"
#include "game1/scene/tol_warp.h"
#include "game1/scene/tol_warp_faces.h"
#include "game1/scene/warp_state.h"

#include <algorithm>
#include <array>
#include <cstring>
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
    // face pixels under it.
    std::vector<std::uint8_t> drawn;
};

bool SameBits(const CubeInputs& a, const CubeInputs& b) {
    return std::memcmp(a.corners.data(), b.corners.data(), sizeof a.corners) == 0 &&
           std::memcmp(a.texCoords.data(), b.texCoords.data(), sizeof a.texCoords) == 0 &&
           a.faceCorners == b.faceCorners &&
           std::memcmp(a.projection.data(), b.projection.data(), sizeof a.projection) == 0 &&
           a.clip == b.clip && a.modeIndex == b.modeIndex && a.capability == b.capability &&
           a.targetFormat == b.targetFormat && a.faces == b.faces && a.facesVersion == b.facesVersion &&
           a.drawn == b.drawn;
}

struct Kept {
    std::uint64_t facesVersion = 1;
    // The inputs of the kept picture and of this frame; swapped so that their buffers are reused.
    CubeInputs kept, now;
    bool valid = false;
    bool lastKept = false;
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
void ReadDrawnAnimations(std::vector<std::uint8_t>& out) {
    out.clear();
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
    ReadDrawnAnimations(in.drawn);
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

} // namespace

void TolWarp_FacesChanged() {
    ++State().facesVersion;
}

void TolWarp_DrawCube(CSurface& target) {
    Kept& s = State();
    ReadInputs(s.now, target);
    ClipRect area;
    const bool onTarget = AreaOnTarget(target, &area);
    s.lastKept = onTarget && s.valid && area == s.area && SameBits(s.now, s.kept);
    if (s.lastKept) {
        PutPictureBack(s, target);
        return;
    }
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

void TolWarp_ForgetPanorama() {
    Kept& s = State();
    s.valid = false;
    s.lastKept = false;
    s.pixels = std::vector<std::uint8_t>();
    s.kept.drawn = std::vector<std::uint8_t>();
    s.now.drawn = std::vector<std::uint8_t>();
    ++s.facesVersion;
}
