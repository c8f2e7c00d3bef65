/*
 * Paints RGB pictures pixel by pixel for view faces and video frames, builds round figures with
 * alpha, and saves RGB pictures as TGA files. Drawing on RGB pictures ends in Put, which clips and
 * clamps, so callers may compute places and colours beyond the limits. PaintFace works in layers
 * whose order matters: shaded background, zones, then the label and zone names on top. VideoFrames
 * derives each frame from its index alone and keeps no state between frames.
 */
#include "tools/world1/world1_pictures.h"

#include "engine/3d/font.h"
#include "tools/tga/tga_writer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Velkgen::World1 {

namespace {

using HnmTool::RgbPicture;

// A pixel outside the picture is dropped and each channel is held to 0-255, so text, circles and
// corridor frames may run over the border without writing outside the buffer.
void Put(RgbPicture& picture, int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
        return;
    std::uint8_t* p = picture.At(x, y);
    p[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0, 255));
    p[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0, 255));
    p[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0, 255));
}

// Truncates and sets no upper limit: 250 at a factor of 1.1 gives 275, which Put later cuts to
// 255.
Rgb Scaled(Rgb c, double f) {
    return {static_cast<int>(c.r * f), static_cast<int>(c.g * f), static_cast<int>(c.b * f)};
}

// Linear blend: t = 0 gives a, t = 1 gives b. Callers keep t within 0 to 1, as it is not clamped
// here.
Rgb Mix(Rgb a, Rgb b, double t) {
    return {static_cast<int>(a.r + (b.r - a.r) * t), static_cast<int>(a.g + (b.g - a.g) * t),
            static_cast<int>(a.b + (b.b - a.b) * t)};
}

// The colours of a zone by its type: doors, links, script zones; a disabled zone is grey.
Rgb ZoneColour(int type) {
    if (type >= 88888)
        return {150, 150, 150};
    if (type == 1)
        return {70, 40, 20};
    if (type == 2)
        return {40, 60, 160};
    if (type == 3)
        return {40, 140, 40};
    return {170, 40, 150};
}

void FillCircle(RgbPicture& picture, int cx, int cy, int radius, Rgb colour) {
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x)
            if (x * x + y * y <= radius * radius)
                Put(picture, cx + x, cy + y, colour);
}

} // namespace

void DrawText(RgbPicture& picture, int x, int y, int scale, const std::string& text, Rgb colour) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast keeps bytes above 127 from becoming negative indices where char is signed. In
        // each glyph row the bit 0x80 is the leftmost dot.
        const auto& glyph = DebugFont8x16[static_cast<unsigned char>(text[i])];
        const int left = x + static_cast<int>(i) * 8 * scale;
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 8; ++column)
                if (glyph[row] & (0x80 >> column))
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            Put(picture, left + column * scale + dx, y + row * scale + dy, colour);
    }
}

// Must keep the same advance of 8 * scale per byte as DrawText, or centred text shifts.
int TextWidth(const std::string& text, int scale) {
    return static_cast<int>(text.size()) * 8 * scale;
}

RgbPicture PaintFace(int face, Rgb colour, const std::string& label, const std::vector<Zone>& zones) {
    RgbPicture picture(kFaceSize, kFaceSize);
    for (int y = 0; y < kFaceSize; ++y)
        for (int x = 0; x < kFaceSize; ++x) {
            // A light grid of 64 pixels keeps the turn of the view visible.
            const bool grid = x % 64 == 0 || y % 64 == 0;
            // The factor falls from 1.1 at the top to about 0.7 at the bottom; grid lines take a
            // further 0.8.
            Put(picture, x, y, Scaled(colour, (grid ? 0.8 : 1.0) * (1.1 - 0.4 * y / kFaceSize)));
        }
    // Which zone each pixel of the face lies in, the first in list order as the hit test finds it.
    std::vector<int> owner(static_cast<std::size_t>(kFaceSize) * kFaceSize, -1);
    for (int y = 0; y < kFaceSize; ++y)
        for (int x = 0; x < kFaceSize; ++x) {
            // Half a pixel is added so that the direction goes through the pixel's centre, not its
            // corner.
            const Direction d = FaceDirection(face, (x + 0.5) / kFaceSize, (y + 0.5) / kFaceSize);
            for (std::size_t z = 0; z < zones.size(); ++z)
                if (InsideZone(zones[z], d)) {
                    owner[static_cast<std::size_t>(y) * kFaceSize + x] = static_cast<int>(z);
                    break;
                }
        }
    const auto at = [&](int x, int y) {
        // -2 differs from both -1 (no zone) and every zone index, so a zone cut off by the face's
        // border is framed there too.
        if (x < 0 || y < 0 || x >= kFaceSize || y >= kFaceSize)
            return -2;
        return owner[static_cast<std::size_t>(y) * kFaceSize + x];
    };
    for (int y = 0; y < kFaceSize; ++y)
        for (int x = 0; x < kFaceSize; ++x) {
            const int z = at(x, y);
            if (z < 0)
                continue;
            const Rgb c = ZoneColour(zones[static_cast<std::size_t>(z)].type);
            bool edge = false;
            // A pixel is edge if another owner lies within 4 pixels along a row or column, which
            // gives a frame 4 pixels wide inside the zone. It looks ahead as well as back, so the
            // owner table must be complete first.
            for (int k = 1; k <= 4 && !edge; ++k)
                edge = at(x - k, y) != z || at(x + k, y) != z || at(x, y - k) != z || at(x, y + k) != z;
            Put(picture, x, y, edge ? Mix(c, {255, 255, 255}, 0.5) : c);
        }
    DrawText(picture, (kFaceSize - TextWidth(label, 3)) / 2, 24, 3, label, {255, 255, 240});
    for (const Zone& zone : zones) {
        double u = 0, v = 0;
        // The empty test comes first, so ZoneCentre never gets a zone without points. A zone
        // spreading over several faces is filled on each, but named only on the one holding its
        // centre.
        if (zone.points.empty() || FacePoint(ZoneCentre(zone), &u, &v) != face)
            continue;
        const std::string name = zone.name.empty() ? "zone " + std::to_string(zone.id) : zone.name;
        const int x = static_cast<int>(u * kFaceSize) - TextWidth(name, 2) / 2;
        const int y = static_cast<int>(v * kFaceSize) - 16;
        // A black copy 2 pixels down and right keeps the white name readable on any zone colour.
        DrawText(picture, x + 2, y + 2, 2, name, {0, 0, 0});
        DrawText(picture, x, y, 2, name, {255, 255, 255});
    }
    return picture;
}

std::vector<RgbPicture> VideoFrames(const std::string& kind, int frames, const std::string& text) {
    constexpr int kWidth = 640, kHeight = 480;
    std::vector<RgbPicture> pictures;
    for (int f = 0; f < frames; ++f) {
        // Runs from 0 on the first frame to exactly 1 on the last; a single frame takes 1, which
        // avoids dividing by zero.
        const double t = frames > 1 ? static_cast<double>(f) / (frames - 1) : 1.0;
        RgbPicture p(kWidth, kHeight);
        if (kind == "title") {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    Put(p, x, y, {10, 10, 40 + y / 8});
            // Legible from the first frame: from pale blue to gold.
            const Rgb ink = Mix({170, 180, 240}, {250, 220, 120}, t);
            DrawText(p, (kWidth - TextWidth(text, 5)) / 2, kHeight / 2 - 40, 5, text, ink);
        } else if (kind == "scene") {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    Put(p, x, y, Mix({250, 160, 80}, {60, 90, 200}, static_cast<double>(y) / kHeight));
            // The centre climbs from y = 360 to 160. The hills are painted afterwards and cover
            // the sun entirely in the first frame.
            FillCircle(p, kWidth / 2, static_cast<int>(360 - 200 * t), 50, {255, 240, 150});
            for (int x = 0; x < kWidth; ++x) {
                const int top = 330 + static_cast<int>(30 * std::sin(x / 60.0));
                for (int y = top; y < kHeight; ++y)
                    Put(p, x, y, {40, 90, 40});
            }
        } else if (kind == "travel") {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    Put(p, x, y, {60, 50, 40});
            // Frames of the corridor coming nearer.
            for (int k = 0; k < 6; ++k) {
                // Each frame moves two steps over the video and wraps at 6, so at t = 1 the depths
                // are again 0 to 5, as at t = 0.
                const double depth = std::fmod(k + t * 2, 6.0);
                const int half = static_cast<int>(20 + depth * depth * 9);
                const Rgb c = Mix({90, 70, 50}, {200, 170, 120}, depth / 6);
                for (int i = -half; i <= half; ++i) {
                    for (int w = 0; w < 3; ++w) {
                        Put(p, kWidth / 2 + i, kHeight / 2 - half * 3 / 4 + w, c);
                        Put(p, kWidth / 2 + i, kHeight / 2 + half * 3 / 4 - w, c);
                    }
                    // The sides stop at three quarters of the half width, where the top and bottom
                    // bars lie.
                    if (std::abs(i) <= half * 3 / 4)
                        for (int w = 0; w < 3; ++w) {
                            Put(p, kWidth / 2 - half + w, kHeight / 2 + i, c);
                            Put(p, kWidth / 2 + half - w, kHeight / 2 + i, c);
                        }
                }
            }
        } else {
            throw std::runtime_error("video kind " + kind + " is not title, scene or travel");
        }
        pictures.push_back(std::move(p));
    }
    return pictures;
}

SprTool::RgbaPicture SoftFigure(int radius, Rgb colour) {
    SprTool::RgbaPicture picture(2 * radius, 2 * radius);
    for (int y = 0; y < 2 * radius; ++y)
        for (int x = 0; x < 2 * radius; ++x) {
            const double dx = x + 0.5 - radius, dy = y + 0.5 - radius;
            const double r = std::sqrt(dx * dx + dy * dy) / radius;
            // Opaque up to r = 0.75, half transparent at 0.875 and clear from 1 outward, so the
            // square's corners vanish. The colour is not multiplied by alpha.
            const double alpha = std::clamp((1.0 - r) * 4.0, 0.0, 1.0);
            std::uint8_t* p = picture.At(x, y);
            const double shade = 1.0 - 0.3 * r;
            p[0] = static_cast<std::uint8_t>(std::clamp(colour.r * shade, 0.0, 255.0));
            p[1] = static_cast<std::uint8_t>(std::clamp(colour.g * shade, 0.0, 255.0));
            p[2] = static_cast<std::uint8_t>(std::clamp(colour.b * shade, 0.0, 255.0));
            p[3] = static_cast<std::uint8_t>(alpha * 255);
        }
    return picture;
}

void WriteTga(const std::filesystem::path& path, const HnmTool::RgbPicture& picture) {
    Tools::TgaPicture tga;
    tga.width = static_cast<std::uint16_t>(picture.width);
    tga.height = static_cast<std::uint16_t>(picture.height);
    tga.pixels.resize(picture.rgb.size());
    for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
        // TGA stores blue first, so red and blue change places; the rows keep their order in this
        // loop.
        tga.pixels[i] = picture.rgb[i + 2];
        tga.pixels[i + 1] = picture.rgb[i + 1];
        tga.pixels[i + 2] = picture.rgb[i];
    }
    Tools::WriteTgaFile(path.string(), tga);
}

} // namespace Velkgen::World1
