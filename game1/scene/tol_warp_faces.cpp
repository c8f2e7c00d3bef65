#include "game1/scene/tol_warp_faces.h"

#include "engine/3d/convert.h"
#include "engine/3d/frame.h"
#include "engine/3d/matrix.h"
#include "engine/3d/pixel_format.h"
#include "engine/3d/tga.h"
#include "engine/base/file.h"
#include "engine/base/report.h"
#include "engine/framework/cpu_class.h"
#include "engine/media/codec_binding.h"
#include "engine/media/hnm.h"
#include "engine/media/tol_muzik.h"
#include "engine/raster/raster_state.h"

#include <cstring>
#include <exception>
#include <sstream>

using namespace Velkgen;

CSurface* TolWarp_FaceSurfaces[kTolWarpFaceCount] = {};
void (*TolWarp_RefillMusic)() = nullptr;

CTWarpRasterizer warpTR;
CWarpCube TolWarp_Cube(kTolWarpFaceSize, &warpTR);

namespace {

TolFileHandle w512File = nullptr;
int w512CodecBound = 0;
std::uint16_t w512Placeholder = kTolW512_FirstPlaceholder;
const std::uint8_t* w512ImageChunk = nullptr;
std::uint32_t w512ImageChunkSize = 0;

constexpr std::uint32_t kFacePixels = kTolWarpFaceSize * kTolWarpFaceSize;

// The codec writes 512 rows of 512 packed 16-bit pixels.
bool FitsTheCodec(const CSurface& face) {
    return face.width == kTolWarpFaceSize && face.height == kTolWarpFaceSize &&
           face.pitch == kTolWarpFaceSize && face.format.bitsPerPixel == 16;
}

void FillLocked(CSurface& face, std::uint16_t colour) {
    if (face.pixels == nullptr || face.format.bitsPerPixel != 16 || face.height == 0)
        return;
    // One row filled, then copied down.
    auto* first = reinterpret_cast<std::uint16_t*>(face.Row(0));
    std::fill(first, first + face.width, colour);
    for (std::uint32_t y = 1; y < face.height; ++y)
        std::memcpy(face.Row(y), first, face.width * sizeof(std::uint16_t));
}

} // namespace

void TolWarp_Refill() {
    if (TolWarp_RefillMusic != nullptr)
        TolWarp_RefillMusic();
    else
        TolMuzik_Refill();
}

std::uint16_t TolW512_PlaceholderColor() {
    return w512Placeholder;
}

const std::uint8_t* TolW512_FindImageChunk(const std::uint8_t* block, std::size_t available) {
    const TolHnm_Chunk image = TolHnm_ParseBlock(block, available).image;
    w512ImageChunk = image.data;
    w512ImageChunkSize = image.size;
    return w512ImageChunk;
}

void TolW512_FillPlaceholder(CSurface* face) {
    if (face != nullptr) {
        SurfaceLock lock(*face, kSurfaceLockReadWrite);
        FillLocked(*face, w512Placeholder);
    }
    w512Placeholder = static_cast<std::uint16_t>(w512Placeholder + kTolW512_PlaceholderStep);
}

int load_frame() {
    return Ubb_ReadBlock(w512File, "TolW512:load_frame()");
}

void decomp_frame(CSurface* face) {
    const int read = load_frame();
    TolW512_FindImageChunk(UbbBlockBuffer.data, UbbBlockBuffer.bytes);
    if (face != nullptr) {
        SurfaceLock lock(*face, kSurfaceLockReadWrite);
        bool decoded = false;
        if (read != 0) {
            if (w512ImageChunk == nullptr) {
                TolDebug_Fatal("TolW512:decomp_frame():adr_block_cpt=NULL");
            } else if (FitsTheCodec(*face)) {
                // Without a bound codec this answers an error and calls nothing.
                auto* pixels = static_cast<std::uint16_t*>(face->pixels);
                decoded = HnmPI_DecodeFrame(w512ImageChunk, w512ImageChunkSize, pixels, pixels) == kHnmPI_Ok;
            }
        } else {
            TolDebug_Warning("frame hnm vide :%X", static_cast<unsigned>(w512Placeholder - 0x3330));
        }
        if (!decoded)
            FillLocked(*face, w512Placeholder);
    }
    w512Placeholder = static_cast<std::uint16_t>(w512Placeholder + kTolW512_PlaceholderStep);
}

bool TolW512_Load(CSurface* const faces[kTolWarpFaceCount], std::string_view path) {
    w512File = TolFile_Open(path, kTolFileRead);
    w512Placeholder = kTolW512_FirstPlaceholder;
    if (w512File == nullptr) {
        for (int face : kTolW512_BlockFaces)
            TolW512_FillPlaceholder(faces[face]);
        return false;
    }
    TolHnm_Header header;
    TolFile_Read(w512File, header.bytes.data(), TolHnm_Header::kSize);
    if (w512CodecBound == 0) {
        const CSurface* first = faces[0];
        const bool rgb565 = first != nullptr && first->format == CPixelFormat().SetNamed(kFormatR5G6B5);
        HnmPI_Load(header, rgb565 ? 16 : 15, 1);
        w512CodecBound = 1;
    }
    w512ImageChunk = nullptr;
    for (int face : kTolW512_BlockFaces) {
        TolWarp_Refill();
        decomp_frame(faces[face]);
    }
    TolWarp_Refill();
    TolFile_Close(w512File);
    w512File = nullptr;
    return true;
}

void TolW512_End() {
    if (w512CodecBound != 0) {
        HnmPI_Unload();
        w512CodecBound = 0;
    }
}

std::string TolWarp_FaceTgaName(std::string_view path, std::string_view code) {
    // The last eight characters are the view number, a dot and the extension.
    const std::size_t cut = path.size() >= 8 ? path.size() - 8 : 0;
    std::string name(path.substr(0, cut));
    name += code;
    name += path.substr(cut, 4);
    name += ".tga";
    return name;
}

void TolWarp_LoadTga(std::string_view name, CSurface* surface) {
    if (surface == nullptr)
        return;
    TolFileHandle file = TolFile_Open(name, kTolFileRead);
    if (file == nullptr)
        return;
    std::string bytes(TolFile_GetSize(file), '\0');
    const std::uint32_t read =
        bytes.empty() ? 0 : TolFile_Read(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    TolFile_Close(file);
    bytes.resize(read);
    try {
        std::istringstream stream(bytes);
        TgaHeader header;
        TgaReadHeader(stream, header, name);
        CSystemMemorySurface picture;
        const CPixelFormat format = TgaPixelFormat(header);
        if (header.colorMapType != 0) {
            picture.CreatePaletted(header.width, header.height, format, kColorTableEntries, 1,
                                   TgaColorMapFormat(header));
            TgaReadColorMap(stream, header, picture.ColorTable());
        } else {
            picture.Create(header.width, header.height, format);
        }
        SurfaceLock pictureLock(picture, kSurfaceLockReadWrite);
        TgaRead(stream, header, picture);
        SurfaceLock surfaceLock = SurfaceLock::IfUnlocked(*surface, kSurfaceLockWrite);
        ConvertPixels(*surface, picture, header.colorMapType != 0 ? &picture.ColorTable() : nullptr, false,
                      0);
    } catch (const std::exception& error) {
        TolDebug_Warning("%s", error.what());
    }
}

void TolWarp_LoadFaces(std::string_view path) {
    TolWarp_Refill();
    if (TolW512_Load(TolWarp_FaceSurfaces, path))
        return;
    static constexpr int kTgaOrder[kTolWarpFaceCount] = {0, 1, 2, 3, 5, 4};
    for (int i = 0; i < kTolWarpFaceCount; ++i) {
        if (i > 0)
            TolWarp_Refill();
        const int face = kTgaOrder[i];
        TolWarp_LoadTga(TolWarp_FaceTgaName(path, kTolWarpFaceCodes[static_cast<std::size_t>(face)]),
                        TolWarp_FaceSurfaces[face]);
    }
}

CWarpCube::CWarpCube(int size, CTWarpRasterizer* renderer_) : renderer(renderer_) {
    SetTextureSize(size);
}

void CWarpCube::SetTextureSize(int size) {
    corners = {Vec3(-10, 10, 10),  Vec3(10, 10, 10),  Vec3(10, -10, 10),  Vec3(-10, -10, 10),
               Vec3(-10, 10, -10), Vec3(10, 10, -10), Vec3(10, -10, -10), Vec3(-10, -10, -10)};
    faceCorners = {0, 1, 2, 3, 7, 6, 5, 4, 3, 2, 6, 7, 4, 5, 1, 0, 3, 7, 4, 0, 6, 2, 1, 5};
    const float g = 1.0f / static_cast<float>(size);
    const float h = 1.0f - g;
    // ft, up and dn run (g, h) (h, h) (h, g) (g, g); bk, lf and rt (h, g) (g, g) (g, h) (h, h).
    const std::array<TexCoord, 4> forward = {{{g, h}, {h, h}, {h, g}, {g, g}}};
    const std::array<TexCoord, 4> reverse = {{{h, g}, {g, g}, {g, h}, {h, h}}};
    constexpr bool kReversed[kTolWarpFaceCount] = {false, true, false, false, true, true};
    for (std::size_t face = 0; face < kTolWarpFaceCount; ++face)
        for (std::size_t k = 0; k < 4; ++k)
            texCoords[face * 4 + k] = kReversed[face] ? reverse[k] : forward[k];
}

void CWarpCube::Draw(const Camera& camera, CSurface* const faces[kTolWarpFaceCount]) {
    constexpr float kNearZ = 2.0f;
    constexpr std::int32_t kBehind = 0x10;
    const Matrix33 m = Matrix33::FromQuaternion(camera.frame.GetOrientation(WorldFrame()));
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vec3& c = corners[i];
        transformed[i] = Vec3(m.m[0][0] * c.x + m.m[1][0] * c.y + m.m[2][0] * c.z,
                              m.m[0][1] * c.x + m.m[1][1] * c.y + m.m[2][1] * c.z,
                              m.m[0][2] * c.x + m.m[1][2] * c.y + m.m[2][2] * c.z);
        clipCodes[i] = transformed[i].z < kNearZ ? kBehind : 0;
    }
    const float fx = camera.FocalX(), fy = camera.FocalY(), cx = camera.CenterX(), cy = camera.CenterY();
    const auto project = [&](const Vec3& p, const TexCoord& t) {
        RasterVertex v;
        v.x = fx * p.x / p.z + cx;
        v.y = cy + fy * p.y / p.z;
        v.w = 1.0f / p.z;
        v.u = t.u;
        v.v = t.v;
        return v;
    };
    for (std::size_t face = 0; face < kTolWarpFaceCount; ++face) {
        CSurface* surface = faces[face];
        if (surface == nullptr)
            continue;
        SurfaceLock lock(*surface, kSurfaceLockRead);
        renderer->SetTexture(surface);
        renderer->WarpModeSelect(kWarpFaceRequest);
        std::int32_t any = 0, all = ~0;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::int32_t code = clipCodes[faceCorners[face * 4 + k]];
            any |= code;
            all &= code;
        }
        if ((all & 0x3f) != 0)
            continue;
        renderer->faceClip = static_cast<std::uint32_t>((any & 0x30) | 0x0f);
        RasterVertexRestart();
        if (any == 0) {
            for (std::size_t k = 0; k < 4; ++k)
                RasterVertexAppend(project(transformed[faceCorners[face * 4 + k]], texCoords[face * 4 + k]));
        } else {
            for (std::size_t k = 0; k < 4; ++k) {
                const std::size_t from = (k + 3) % 4;
                const Vec3& a = transformed[faceCorners[face * 4 + from]];
                const Vec3& b = transformed[faceCorners[face * 4 + k]];
                const TexCoord& ta = texCoords[face * 4 + from];
                const TexCoord& tb = texCoords[face * 4 + k];
                const bool aFront = a.z >= kNearZ, bFront = b.z >= kNearZ;
                if (aFront != bFront) {
                    // The crossing of the edge with the plane z = 2.
                    const float t = (kNearZ - a.z) / (b.z - a.z);
                    RasterVertex v;
                    const float xt = a.x + (b.x - a.x) * t, yt = a.y + (b.y - a.y) * t;
                    v.x = xt * fx * 0.5f + cx;
                    v.y = fy * yt * 0.5f + cy;
                    v.w = 0.5f;
                    v.u = ta.u + (tb.u - ta.u) * t;
                    v.v = ta.v + (tb.v - ta.v) * t;
                    RasterVertexAppend(v);
                }
                if (bFront)
                    RasterVertexAppend(project(b, tb));
            }
        }
        CTWarpRasterizer::DrawPolygon();
    }
}
