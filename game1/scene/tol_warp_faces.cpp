/*
 * Fills the face surfaces of a view and holds the renderer and cube that show them.
 * TolWarp_LoadFaces tries the single panorama file first; if that fails it builds a TGA name for
 * each face and has TolWarp_LoadTga read the picture, scale it when its size differs and convert
 * it to the surface's format. Both loaders call TolWarp_FacesChanged before they touch the view's
 * faces.
 */
#include "game1/scene/tol_warp_faces.h"

#include "engine/3d/convert.h"
#include "engine/3d/exception.h"
#include "engine/3d/pixel_format.h"
#include "engine/3d/tga.h"
#include "engine/base/file.h"
#include "engine/base/report.h"
#include "engine/tol3d/file_stream.h"
#include "game1/scene/tol_warp_kept.h"
#include "platform/system_info.h"

#include <algorithm>
#include <exception>
#include <iterator>

using Velkgen::CPixelFormat;
using Velkgen::CSurface;
using Velkgen::CSystemMemorySurface;
using Velkgen::CTWarpRasterizer;
using Velkgen::SurfaceLock;
using Velkgen::TgaHeader;
using Velkgen::TolFileInputStream;

CSurface* TolWarp_FaceSurfaces[kTolWarpFaceCount] = {};

CTWarpRasterizer warpTR;
// Defined after warpTR, whose address it takes: objects of one source file are constructed in
// order, so the renderer exists first.
CWarpCube TolWarp_Cube(kTolWarpFaceSize, &warpTR);

std::string TolWarp_FaceTgaName(std::string_view path, std::string_view code) {
    // The last eight characters are the view number, a dot and the extension.
    const std::size_t cut = path.size() >= 8 ? path.size() - 8 : 0;
    // A path of eight characters or fewer has no prefix: "0012.xxx" with "ft" gives "ft0012.tga".
    std::string name(path.substr(0, cut));
    name += code;
    name += path.substr(cut, 4);
    name += ".tga";
    return name;
}

bool TolWarp_LoadTga(std::string_view name, CSurface* surface) {
    if (surface == nullptr)
        return false;
    if (std::find(std::begin(TolWarp_FaceSurfaces), std::end(TolWarp_FaceSurfaces), surface) !=
        std::end(TolWarp_FaceSurfaces))
        TolWarp_FacesChanged();
    TolFileInputStream stream(name, platform::bounds::kPanoramaFace);
    // One too large has been named, and the face is left alone as for a damaged picture.
    if (!stream.Opened())
        return stream.TooLarge();
    // The surface is written last, so an exception while the picture is read leaves the old face
    // in place. It ends in a warning and a result of true, because the file did open and must not
    // be reported as missing.
    try {
        TgaHeader header;
        Velkgen::TgaReadHeader(stream, header, name);
        CSystemMemorySurface picture;
        const CPixelFormat format = TgaPixelFormat(header);
        if (header.colorMapType != 0) {
            picture.CreatePaletted(header.width, header.height, format, Velkgen::kColorTableEntries, 1,
                                   Velkgen::TgaColorMapFormat(header));
            // A TGA file stores its colour map before the pixels, so it has to be read first.
            Velkgen::TgaReadColorMap(stream, header, picture.ColorTable());
        } else {
            picture.Create(header.width, header.height, format);
        }
        SurfaceLock pictureLock(picture, Velkgen::kSurfaceLockReadWrite);
        Velkgen::TgaRead(stream, header, picture);
        SurfaceLock surfaceLock = SurfaceLock::IfUnlocked(*surface, Velkgen::kSurfaceLockWrite);
        const CSurface* colorTable = header.colorMapType != 0 ? &picture.ColorTable() : nullptr;
        if (picture.width == surface->width && picture.height == surface->height) {
            Velkgen::ConvertPixels(*surface, picture, colorTable, false, 0);
        } else {
            // The drawer reads the whole face: a picture of another size is scaled to it.
            TolDebug_OwnWarning("%.*s: face of %u x %u, the view's faces are %u x %u: drawn scaled",
                                static_cast<int>(name.size()), name.data(), picture.width, picture.height,
                                surface->width, surface->height);
            CSystemMemorySurface scaled;
            // The scaled copy keeps the picture's format, so the same colour table still fits in
            // the conversion after it.
            scaled.Create(surface->width, surface->height, picture.format);
            SurfaceLock scaledLock(scaled, Velkgen::kSurfaceLockReadWrite);
            Velkgen::ScalePixels(scaled, picture);
            Velkgen::ConvertPixels(*surface, scaled, colorTable, false, 0);
        }
    } catch (const std::exception& error) {
        TolDebug_Warning("%s", Velkgen::NamingFile(name, error).c_str());
    }
    return true;
}

bool TolWarp_LoadFaces(std::string_view path, int* openError) {
    TolWarp_FacesChanged();
    TolWarp_Refill();
    if (TolW512_Load(TolWarp_FaceSurfaces, path))
        return true;
    // Fetched at once, because opening the TGA files below could replace the system's error.
    if (openError != nullptr)
        *openError = platform::GetLastSystemError();
    static constexpr int kTgaOrder[kTolWarpFaceCount] = {0, 1, 2, 3, 5, 4};
    // If no face opens, the naming loop at the end is skipped and the caller learns of the failure
    // from the false result and openError alone.
    bool any = false;
    bool opened[kTolWarpFaceCount] = {};
    for (int i = 0; i < kTolWarpFaceCount; ++i) {
        if (i > 0)
            TolWarp_Refill();
        const int face = kTgaOrder[i];
        opened[face] =
            TolWarp_LoadTga(TolWarp_FaceTgaName(path, kTolWarpFaceCodes[static_cast<std::size_t>(face)]),
                            TolWarp_FaceSurfaces[face]);
        any = opened[face] || any;
    }
    // A set of TGA faces that lacks some: those are named, the others drawn.
    for (int face = 0; face < kTolWarpFaceCount && any; ++face)
        if (!opened[face])
            TolFile_CheckNeeded(TolWarp_FaceTgaName(path, kTolWarpFaceCodes[static_cast<std::size_t>(face)]),
                                "TolWarp_LoadFaces");
    return any;
}
