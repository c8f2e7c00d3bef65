/*
 * Draws the sample views' pictures and places their square click zones. WriteFaces paints six
 * faces with FaceRgb at the size FaceSize gives for the panorama kind, then hands them to
 * WritePanorama, which encodes them as six separate files or one joined file. WritePanorama also
 * takes pictures made elsewhere, as long as they come in the same face order. WriteViewOverlay and
 * AddSquareZone stand apart from that path: one writes a sprite bank, the other appends points to
 * a writer the caller owns.
 */
#include "tools/world2/world2_views.h"

#include "tools/hnm/hnm_writer.h"
#include "tools/jp6/jp6_writer.h"
#include "tools/scene/wam_writer.h"
#include "tools/spr/spr_writer.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_picture_files.h"

#include <array>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace st = scene_tool;

namespace Velkgen::World2 {

namespace {

// Serves both as a direction and as a point in space; nothing here normalises it.
struct Dir {
    float x, y, z;
};

} // namespace

// A face: a wall of the view's colour shading from the top, stone courses, and a doorway in its middle
// where the zone of that side lies.
std::vector<std::uint8_t> FaceRgb(int size, int face, const std::array<int, 3>& tint) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * size * 3);
    // Faces 2 and 3 are "up" and "dn" in WritePanorama's kCodes; the two lists must keep the same
    // order.
    const bool side = face != 2 && face != 3;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * size + x) * 3];
            // A side wall brightens downwards: with size 256, row 0 has shade 60, row 128 has 120
            // and row 255 has 179. The other two faces are flat.
            const int shade = side ? 60 + y * 120 / size : face == 2 ? 200 : 70;
            // Courses are 32 rows high with joints 64 pixels apart, and each course moves its
            // joints 16 pixels left: x = 0, 64 in the first, x = 48, 112 in the second.
            const bool course = side && (y % 32 == 0 || (x + (y / 32) * 16) % 64 == 0);
            const int cx = x - size / 2, cy = y - size / 2;
            const bool doorway = std::abs(cx) < size / 5 && std::abs(cy) < size / 5;
            // The outer 6 pixels of the doorway: with size 256, size / 5 is 51, so the doorway
            // spans -50 to 50 about the centre and the frame is where either distance is 45 to 50.
            const bool frame = doorway && (std::abs(cx) >= size / 5 - 6 || std::abs(cy) >= size / 5 - 6);
            for (int c = 0; c < 3; ++c) {
                int value = shade * tint[static_cast<std::size_t>(c)] / 255 + face * 9;
                if (course)
                    value /= 2;
                // Comes after the course darkening so that no joint shows through the doorway.
                if (doorway)
                    value = frame ? 230 : 20 + 30 * c;
                p[c] = static_cast<std::uint8_t>(value > 255 ? 255 : value);
            }
        }
    }
    return rgb;
}

// The plan of the temple, drawn centred over the view.
void WriteViewOverlay(const fs::path& spr) {
    constexpr int w = 200, h = 150;
    SprTool::RgbaPicture picture(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = picture.At(x, y);
            const bool edge = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
            const bool wall =
                (x > 40 && x < 160 && (y == 40 || y == 110)) || (y > 40 && y < 110 && (x == 40 || x == 160));
            p[0] = edge || wall ? 90 : 230;
            p[1] = edge || wall ? 60 : 215;
            p[2] = edge || wall ? 30 : 170;
            p[3] = 255;
        }
    }
    // Its hot spot in its middle: the view draws it at the screen's centre.
    SprTool::BankOptions options;
    options.hotSpots = true;
    // For this 200 by 150 picture the hot spot is at 100, 75.
    SprTool::WriteBank((spr / "Plan.spr").string(), {{picture, 0, 0, w / 2, h / 2}}, options);
}

int FaceSize(PanoramaKind kind) {
    return kind == PanoramaKind::PanoramaFile ? 512 : 256;
}

void WriteFaces(const fs::path& warp, const std::string& view, const std::array<int, 3>& tint,
                PanoramaKind kind) {
    const int size = FaceSize(kind);
    std::array<HnmTool::RgbPicture, 6> pictures;
    for (int face = 0; face < 6; ++face) {
        HnmTool::RgbPicture& picture = pictures[static_cast<std::size_t>(face)];
        picture = HnmTool::RgbPicture(size, size);
        picture.rgb = FaceRgb(size, face, tint);
    }
    WritePanorama(warp, view, pictures, kind);
}

void WritePanorama(const fs::path& warp, const std::string& view,
                   const std::array<HnmTool::RgbPicture, 6>& pictures, PanoramaKind kind) {
    constexpr const char* kCodes[6] = {"ft", "bk", "up", "dn", "lf", "rt"};
    // Creates no folder, so warp must exist; a failed open leaves the stream failed and is caught
    // by the same test as a failed write.
    auto write = [](const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path.string());
    };
    auto facePath = [&](int face, const char* extension) {
        // The face code goes in after the view's first two characters: "AB01" gives "ABft01.jpg".
        // A view shorter than two characters makes substr throw std::out_of_range.
        return warp / (view.substr(0, 2) + kCodes[face] + view.substr(2) + extension);
    };
    std::array<Jp6Tool::Bytes, 6> streams;
    for (int face = 0; face < 6; ++face) {
        const HnmTool::RgbPicture& picture = pictures[static_cast<std::size_t>(face)];
        if (kind == PanoramaKind::SixJpg)
            write(facePath(face, ".jpg"), EncodeJpeg(picture.rgb, picture.width, picture.height, 90));
        else if (kind == PanoramaKind::Jp6)
            streams[static_cast<std::size_t>(face)] = Jp6Tool::EncodeJpeg(picture);
        else if (kind == PanoramaKind::SixTga)
            write(facePath(face, ".tga"), FaceTga(picture));
    }
    // Needs all six streams, so it can only follow the loop.
    if (kind == PanoramaKind::Jp6)
        write(warp / (view + ".jp6"), Jp6Tool::EncodeJp6(streams));
    if (kind == PanoramaKind::PanoramaFile) {
        // The file's blocks in its own face order.
        std::array<HnmTool::RgbPicture, 6> ordered;
        // Faces are matched by code rather than by index, since the file's order may differ from
        // kCodes; a block whose code is not in kCodes would keep an empty picture.
        for (std::size_t block = 0; block < 6; ++block)
            for (int face = 0; face < 6; ++face)
                if (std::string(HnmTool::kPanoramaFaceOrder[block]) == kCodes[face])
                    ordered[block] = pictures[static_cast<std::size_t>(face)];
        write(warp / view, HnmTool::MakePanoramaFile(ordered, 90));
    }
}

// Adds the four corners of a square centred 10 units along (x, y, z), which should be of unit
// length; size is half the side for a direction along an axis.
void AddSquareZone(st::WamWriter& w, float x, float y, float z, float size) {
    const Dir d{x, y, z};
    // The helper axis must not be parallel to the direction, or the cross product u would vanish;
    // hence X replaces Y when looking nearly straight up or down.
    const Dir axis = std::fabs(d.y) > 0.9f ? Dir{1, 0, 0} : Dir{0, 1, 0};
    // u is axis x d and v is d x u, both at right angles to d. For d = (0, 0, 1) they are (1, 0,
    // 0) and (0, 1, 0), so size 3 gives corners from (-3, -3, 10) to (3, 3, 10).
    const Dir u{axis.y * d.z - axis.z * d.y, axis.z * d.x - axis.x * d.z, axis.x * d.y - axis.y * d.x};
    const Dir v{d.y * u.z - d.z * u.y, d.z * u.x - d.x * u.z, d.x * u.y - d.y * u.x};
    const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
    std::array<Dir, 4> corners{};
    for (std::size_t i = 0; i < 4; ++i)
        corners[i] = {10 * d.x + size * (su[i] * u.x + sv[i] * v.x),
                      10 * d.y + size * (su[i] * u.y + sv[i] * v.y),
                      10 * d.z + size * (su[i] * u.z + sv[i] * v.z)};
    const Dir& p = corners[0];
    const Dir& q = corners[1];
    // The sign of d . (p x q) tells which way the corners turn about the direction, and a negative
    // one reverses them, so that zones wind alike on each side. In the example above it is 9 + 9 =
    // 18, and the order stands.
    const float dot =
        d.x * (p.y * q.z - p.z * q.y) + d.y * (p.z * q.x - p.x * q.z) + d.z * (p.x * q.y - p.y * q.x);
    for (std::size_t i = 0; i < 4; ++i) {
        const Dir& c = corners[dot >= 0 ? i : 3 - i];
        w.Add(st::Point{c.x, c.y, c.z});
    }
}

} // namespace Velkgen::World2
