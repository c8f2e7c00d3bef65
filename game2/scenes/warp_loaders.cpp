// The picture loaders of the panorama view: the six faces from a panorama file, one ".jp6" file, six
// ".jpg" files or six ".tga" files, or else a placeholder cube.
#include "engine/3d/convert.h"
#include "engine/3d/draw.h"
#include "engine/media/codec_binding.h"
#include "engine/scene/w512.h"
#include "game2/core/data_file.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/core/tga_pixels.h"
#include "game2/core/trace.h"
#include "game2/scenes/jpeg.h"
#include "game2/scenes/warp_view.h"
#include "game2/sound/pausable_clock.h"
#include "platform/debug_sink.h"
#include "platform/message_box.h"
#include "platform/system_info.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using Velkgen::CPixelFormat;
using Velkgen::CSurface;
using Velkgen::CSystemMemorySurface;
using Velkgen::SurfaceLock;

namespace {

constexpr const char* kFaceCodes[6] = {"ft", "bk", "up", "dn", "lf", "rt"};
constexpr std::int32_t kPanoramaFaceSize = 512;
constexpr std::int32_t kPitchExtra = 32;

bool IsUpOrDown(int face) {
    return face == 2 || face == 3;
}

bool Opens(const char* name) {
    DataFile file;
    return file.Open(name, DataFile::OpenRead);
}

// The path under which the file opens for reading, the data disc's when it is found there; empty when it
// does not open.
std::string FoundPath(const char* name) {
    DataFile file;
    MbString path;
    if (!file.Open(name, DataFile::OpenRead) || !file.GetPath(path))
        return {};
    return path.GetText();
}

// Where the base name starts: after the last '/', '\' or ':'.
std::size_t BaseStart(const std::string& name) {
    const std::size_t cut = name.find_last_of("/\\:");
    return cut == std::string::npos ? 0 : cut + 1;
}

// The two characters after the base name's first two are the face code.
std::string WithFaceCode(const std::string& name, int face) {
    std::string out = name;
    const std::size_t at = BaseStart(out) + 2;
    if (out.size() >= at + 2)
        out.replace(at, 2, kFaceCodes[face]);
    return out;
}

bool AnyFaceOpens(const std::string& name) {
    for (int face = 0; face < 6; ++face)
        if (Opens(WithFaceCode(name, face).c_str()))
            return true;
    return false;
}

// A face's file that opens and has bytes: one that does not was told when it was looked for.
bool HasBytes(const std::string& name) {
    DataFile file;
    return file.Open(name.c_str(), DataFile::OpenRead) && file.GetSize() > 0;
}

std::uint32_t Milliseconds() {
    return GameClock.GetElapsedTime();
}

void Warn(const std::string& text) {
    platform::OutputDebugString("Warning: " + text + "\n", platform::DebugKind::Warning);
}

// One face of a set, named by its own file (six files) or by the file and its place in it.
void WarnFace(const std::string& file, int face) {
    Warn(file + " face " + std::to_string(face) + " cannot be read");
}

bool WithinLimit(const char* name, int face, std::int32_t w, std::int32_t h) {
    if (w <= kPictureSizeLimit && h <= kPictureSizeLimit)
        return true;
    Warn(std::string(name) + " face " + std::to_string(face) + " is " + std::to_string(w) + " x " +
         std::to_string(h) + ", more than " + std::to_string(kPictureSizeLimit) + ": skipped");
    return false;
}

// The panorama file being read, for the codec's refusal.
std::string hnmLoading;

// The second game cannot go on without its video codec; a file whose header the codec refuses is
// only that file's fault, and its faces stay placeholders.
void BindFailed(int result) {
    if (result == Velkgen::kHnmPI_NoLibrary || result == Velkgen::kHnmPI_MissingExport) {
        GameMessageBox(MbString("QD6_xxx.DLL not found"), MbString("Fatal"),
                       platform::kMbOk | platform::kMbIconStop);
        GameTerminate(kGameFailureExitCode);
    }
    const char* why = result == Velkgen::kHnmPI_BadWidth ? "its picture width is not 512, 640, 800 or 1024"
                                                         : "the video codec refuses its header";
    Warn("panorama file " + hnmLoading + " cannot be read: " + why + " (error " + std::to_string(result) +
         ")");
}

const W512LoaderRules kSecondGameFaceRules = {nullptr, BindFailed, platform::FileNames::DataOrAbsolute};

std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

bool WarpView::Rgb565() const {
    return faceFormat.greenMask == 0x7E0;
}

void WarpView::BeginLoad() {
    RemoveAllSpw();
    for (std::size_t i = 0; i < faces.size(); ++i)
        facePointers[i] = &faces[i];
}

CSurface& WarpView::MakeFace(int face, std::uint32_t width, std::uint32_t height, std::int32_t pitch) {
    CSystemMemorySurface& surface = faces[static_cast<std::size_t>(face)];
    // A face of the same layout is kept as it is.
    if (surface.width != width || surface.height != height || surface.pitch != pitch ||
        !(surface.format == faceFormat))
        surface.Create(width, height, faceFormat, pitch);
    facePointers[static_cast<std::size_t>(face)] = &surface;
    return surface;
}

void WarpView::BlankUnreadFaces(const char* name, const bool read[6], std::int32_t size,
                                bool upDownPitchOnly) {
    // A set of which no face was read says nothing (a view may have none) and keeps the faces it had.
    const bool anyRead = size > 0;
    if (!anyRead)
        size = kPanoramaFaceSize;
    for (int face = 0; face < 6; ++face) {
        if (read[face])
            continue;
        // A face whose file is there but unreadable is told even when the whole set fails; one missing or
        // empty was told when it was opened.
        if (name != nullptr) {
            const std::string file = WithFaceCode(name, face);
            if (HasBytes(file))
                WarnFace(file, face);
        }
        // The face of the view before stays when it fits; one without pixels is drawn black.
        const CSurface& kept = faces[static_cast<std::size_t>(face)];
        if (kept.pixels != nullptr && kept.width == kept.height &&
            (!anyRead || kept.width == static_cast<std::uint32_t>(size)))
            continue;
        cube.SetTextureSize(size);
        const std::int32_t pitch = !upDownPitchOnly || IsUpOrDown(face) ? size + kPitchExtra : size;
        CSurface& surface =
            MakeFace(face, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size), pitch);
        SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
        for (std::uint32_t y = 0; y < surface.height; ++y)
            std::memset(surface.Row(y), 0, static_cast<std::size_t>(size) * surface.BytesPerPixel());
    }
}

std::int32_t WarpView::FitReadFaces(const char* name, bool sixFiles, const bool read[6],
                                    bool upDownPitchOnly) {
    std::uint32_t side = 0;
    int most = 0;
    for (int face = 0; face < 6; ++face) {
        const std::uint32_t width = faces[static_cast<std::size_t>(face)].width;
        int count = 0;
        for (int other = 0; other < 6; ++other)
            count += read[other] && faces[static_cast<std::size_t>(other)].width == width ? 1 : 0;
        if (read[face] && count > most) {
            most = count;
            side = width;
        }
    }
    for (int face = 0; face < 6 && side > 0; ++face) {
        CSystemMemorySurface& surface = faces[static_cast<std::size_t>(face)];
        if (!read[face] || (surface.width == side && surface.height == side))
            continue;
        const std::string file = sixFiles ? WithFaceCode(name, face) : name;
        Warn(file + " face " + std::to_string(face) + " is " + std::to_string(surface.width) + " x " +
             std::to_string(surface.height) + ", the view's faces are " + std::to_string(side) + " x " +
             std::to_string(side) + ": drawn scaled");
        CSystemMemorySurface picture;
        picture.Create(surface.width, surface.height, surface.format);
        {
            SurfaceLock from(surface, Velkgen::kSurfaceLockRead);
            SurfaceLock to(picture, Velkgen::kSurfaceLockWrite);
            Velkgen::ConvertPixels(picture, surface, nullptr, false, 0);
        }
        const auto pitch =
            static_cast<std::int32_t>(side) + (!upDownPitchOnly || IsUpOrDown(face) ? kPitchExtra : 0);
        CSurface& fitted = MakeFace(face, side, side, pitch);
        SurfaceLock from(picture, Velkgen::kSurfaceLockRead);
        SurfaceLock to(fitted, Velkgen::kSurfaceLockWrite);
        Velkgen::ScalePixels(fitted, picture);
    }
    if (side > 0)
        cube.SetTextureSize(static_cast<int>(side));
    return static_cast<std::int32_t>(side);
}

bool WarpView::LoadPanorama(const MbString& path) {
    GetGameHooks().debug.setMivelText(path.GetText());
    panoramaPath = path;
    // The engine's face loader opens what it is given as it stands: the path found, on the disc too.
    if (const std::string found = FoundPath(path.GetText()); !found.empty())
        return LoadHnmPanorama(found.c_str());
    const int notOpened = platform::GetLastSystemError();
    const std::string full = path.GetText();
    const std::size_t start = BaseStart(full);
    const std::string folder = full.substr(0, start), base = full.substr(start);
    const std::string head = base.substr(0, 2),
                      number = base.substr(std::min<std::size_t>(2, base.size()), 4);
    const std::string jp6 = folder + head + number + ".jp6";
    if (Opens(jp6.c_str()))
        return LoadJp6Panorama(jp6.c_str());
    // A set of six files is known by any of its faces, so that one missing face does not lose the five.
    const std::string jpg = folder + head + "ft" + number + ".jpg";
    if (AnyFaceOpens(jpg))
        return LoadJpgPanorama(jpg.c_str());
    const std::string tga = folder + head + "ft" + number + ".tga";
    // The view names its panorama: without any of its files it would only show black.
    if (!AnyFaceOpens(tga)) {
        if (notOpened != 0 && notOpened != ENOENT)
            Warn("panorama " + full + " cannot be opened: " + platform::SystemErrorText(notOpened));
        else
            Warn("panorama " + full + " cannot be read: missing (neither " + full + ", " + jp6 + ", " + jpg +
                 " nor " + tga + " is there)" +
                 (panoramaNamedBy_.empty() ? std::string() : ", named by " + panoramaNamedBy_));
    }
    return LoadTgaPanorama(tga.c_str());
}

bool WarpView::LoadHnmPanorama(const char* name) {
    BeginLoad();
    if (name == nullptr)
        return MakePlaceholderPanorama();
    Trace("Loading HNM %s...\n", name);
    cube.SetTextureSize(kPanoramaFaceSize);
    for (int face = 0; face < 6; ++face)
        MakeFace(face, kPanoramaFaceSize, kPanoramaFaceSize, kPanoramaFaceSize + kPitchExtra);
    hnmLoading = name;
    TolW512_Load(facePointers.data(), name, kSecondGameFaceRules);
    hnmLoading.clear();
    return true;
}

bool WarpView::LoadJp6Panorama(const char* name) {
    if (name == nullptr) {
        BeginLoad();
        return MakePlaceholderPanorama();
    }
    DataFile file;
    // A face's stream is read whole: the file is bounded before its sizes are taken.
    if (!file.Open(name, DataFile::OpenRead) || !file.WithinLimit(platform::bounds::kPanorama))
        return false;
    std::uint8_t header[48] = {};
    const auto refuse = [name](const char* why) {
        Warn(std::string("panorama file ") + name + " cannot be read: " + why);
        return false;
    };
    if (file.Read(header, 8) != 8 || std::memcmp(header, "JPEG6   ", 8) != 0)
        return refuse("it does not begin with \"JPEG6\"");
    // The stream sizes must fit in the file: one that does not is refused as a wrong magic is.
    std::uint32_t sizes[6];
    std::uint64_t total = 48;
    if (file.Seek(16, 0) != 16 || file.Read(header + 16, 24) != 24)
        return refuse("it ends before its stream sizes");
    for (int face = 0; face < 6; ++face) {
        sizes[face] = Read32(header + 16 + 4 * face);
        total += sizes[face];
    }
    if (total > static_cast<std::uint64_t>(std::max(file.GetSize(), 0)))
        return refuse("its streams run past its end");
    BeginLoad();
    const std::uint32_t started = Milliseconds();
    std::vector<std::uint8_t> buffer(*std::max_element(sizes, sizes + 6));
    std::int32_t offset = 48;
    bool read[6] = {};
    for (int face = 0; face < 6; ++face) {
        const auto size = static_cast<std::int32_t>(sizes[face]);
        if (file.Seek(offset, 0) != offset || (size > 0 && file.Read(buffer.data(), size) != size))
            break;
        offset += size;
        Trace("Loading JP6 %s(%d)...\n", name, face);
        // Only this face's stream: the buffer's bytes past it are another face's.
        std::int32_t w = 0, h = 0;
        if (!Jpeg_ReadMemorySize(buffer.data(), static_cast<std::size_t>(size), w, h) || w <= 0 || h <= 0) {
            WarnFace(name, face);
            continue;
        }
        if (!WithinLimit(name, face, w, h))
            continue;
        cube.SetTextureSize(w);
        CSurface& surface = MakeFace(face, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                                     IsUpOrDown(face) ? w + kPitchExtra : w);
        SurfaceLock lock(surface, Velkgen::kSurfaceLockReadWrite);
        const std::string faceName = std::string(name) + " face " + std::to_string(face);
        read[face] = Jpeg_DecodeMemoryInto(buffer.data(), static_cast<std::size_t>(size), Rgb565(),
                                           static_cast<std::uint16_t*>(surface.pixels), surface.pitch,
                                           faceName.c_str());
        if (!read[face])
            WarnFace(name, face);
    }
    // A face told unreadable above is not drawn without pixels.
    BlankUnreadFaces(nullptr, read, FitReadFaces(name, false, read, true), true);
    Trace("Loading time: %d ms\n", static_cast<int>(Milliseconds() - started));
    return true;
}

bool WarpView::LoadJpgPanorama(const char* name) {
    BeginLoad();
    if (name == nullptr)
        return MakePlaceholderPanorama();
    panoramaSetName = MbString(name);
    const std::uint32_t started = Milliseconds();
    bool read[6] = {};
    for (int face = 0; face < 6; ++face) {
        const std::string faceName = WithFaceCode(name, face);
        DataFile file;
        if (!DataFile_OpenNeeded(file, "panorama face", faceName.c_str()))
            continue;
        std::int32_t w = 0, h = 0;
        if (!Jpeg_ReadFileSize(&file, w, h) || w <= 0 || h <= 0 || !WithinLimit(faceName.c_str(), face, w, h))
            continue;
        cube.SetTextureSize(w);
        CSurface& surface = MakeFace(face, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                                     IsUpOrDown(face) ? w + kPitchExtra : w);
        SurfaceLock lock(surface, Velkgen::kSurfaceLockReadWrite);
        file.Seek(0, 0);
        // A face cut short keeps what was decoded, and is told.
        read[face] =
            Jpeg_DecodeFileInto(&file, Rgb565(), static_cast<std::uint16_t*>(surface.pixels), surface.pitch);
    }
    BlankUnreadFaces(name, read, FitReadFaces(name, true, read, true), true);
    Trace("Loading time: %d ms\n", static_cast<int>(Milliseconds() - started));
    return true;
}

bool WarpView::LoadTgaPanorama(const char* name) {
    BeginLoad();
    if (name == nullptr)
        return MakePlaceholderPanorama();
    panoramaSetName = MbString(name);
    // A view may have no picture at all: the faces are needed only when one of them is there.
    const bool set = AnyFaceOpens(name);
    bool read[6] = {};
    for (int face = 0; face < 6; ++face) {
        const std::string faceName = WithFaceCode(name, face);
        std::int32_t w = 0, h = 0, bits = 0;
        std::unique_ptr<std::uint8_t[]> pixels;
        if ((set && !DataFile_CheckNeeded("panorama face", faceName.c_str())) ||
            !LoadTgaPixels(faceName.c_str(), w, h, bits, pixels) || w <= 0 || h <= 0)
            continue;
        read[face] = true;
        // 15 and 16 bits are x1r5g5b5; 32 bits keep their own layout rather than a 24-bit one.
        const std::uint32_t format = bits <= 16   ? Velkgen::kFormatR5G5B5
                                     : bits == 24 ? Velkgen::kFormatR8G8B8
                                                  : Velkgen::kFormatA8R8G8B8;
        CSystemMemorySurface picture;
        picture.Create(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                       CPixelFormat().SetNamed(format));
        {
            SurfaceLock lock(picture, Velkgen::kSurfaceLockWrite);
            const std::size_t rowBytes = static_cast<std::size_t>(w) * picture.BytesPerPixel();
            for (std::int32_t y = 0; y < h; ++y)
                std::memcpy(picture.Row(static_cast<std::uint32_t>(y)), pixels.get() + rowBytes * y,
                            rowBytes);
        }
        cube.SetTextureSize(w);
        CSurface& surface =
            MakeFace(face, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), w + kPitchExtra);
        SurfaceLock from(picture, Velkgen::kSurfaceLockRead);
        SurfaceLock to(surface, Velkgen::kSurfaceLockWrite);
        Velkgen::ConvertPixels(surface, picture, nullptr, false, 0);
    }
    BlankUnreadFaces(name, read, FitReadFaces(name, true, read, false), false);
    return true;
}

bool WarpView::MakePlaceholderPanorama() {
    static constexpr const char* kNames[6] = {"Front", "Back", "Up", "Down", "Left", "Right"};
    betaMin = -kViewHalfPi;
    betaMax = kViewHalfPi;
    panoramaSetName = MbString();
    cube.SetTextureSize(kPanoramaFaceSize);
    CSystemMemorySurface board;
    board.Create(kPanoramaFaceSize, kPanoramaFaceSize, CPixelFormat().SetNamed(Velkgen::kFormatR5G5B5));
    {
        SurfaceLock lock(board, Velkgen::kSurfaceLockWrite);
        for (std::uint32_t y = 0; y < kPanoramaFaceSize; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(board.Row(y));
            for (std::uint32_t x = 0; x < kPanoramaFaceSize; ++x)
                row[x] = ((x / 64) & 1) == ((y / 64) & 1) ? 0x7FFF : 0;
        }
    }
    SurfaceLock from(board, Velkgen::kSurfaceLockRead);
    for (int face = 0; face < 6; ++face) {
        platform::OutputDebugString(std::string("Loading ") + kNames[face] + "\n");
        CSurface& surface =
            MakeFace(face, kPanoramaFaceSize, kPanoramaFaceSize, kPanoramaFaceSize + kPitchExtra);
        SurfaceLock to(surface, Velkgen::kSurfaceLockWrite);
        Velkgen::ConvertPixels(surface, board, nullptr, false, 0);
        Velkgen::DrawText(surface, {256, 256}, kNames[face], 0xFFFF4040u);
    }
    return true;
}
