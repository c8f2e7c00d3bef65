#include "tools/world1/world1_menus.h"

#include "tools/hnm/picture.h"
#include "tools/spr/spr_writer.h"
#include "tools/tga/tga_writer.h"
#include "tools/world1/world1_pictures.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Velkgen::World1 {

namespace {

constexpr int kCursorSize = 32;
constexpr int kBankSize = 48;

// A framed square with its number.
SprTool::RgbaPicture NumberedSquare(int n, int size) {
    SprTool::RgbaPicture square(size, size);
    HnmTool::RgbPicture label(size, size);
    DrawText(label, 1, (size - 16) / 2, 1, std::to_string(n), {255, 255, 255});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = square.At(x, y);
            const bool ink = label.rgb[static_cast<std::size_t>((y * size + x) * 3)] != 0;
            const bool frame = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
            p[0] = ink || frame ? 255 : 60;
            p[1] = ink || frame ? 255 : 70;
            p[2] = ink || frame ? 255 : 110;
            p[3] = 255;
        }
    return square;
}

// A ring with a dot at step of steps round it, in the colour.
SprTool::RgbaPicture CursorFrame(int step, int steps, Rgb colour) {
    SprTool::RgbaPicture frame(kCursorSize, kCursorSize);
    const double centre = (kCursorSize - 1) / 2.0;
    const double angle = 2 * M_PI * step / steps;
    const double dotX = centre + 10 * std::cos(angle);
    const double dotY = centre + 10 * std::sin(angle);
    for (int y = 0; y < kCursorSize; ++y)
        for (int x = 0; x < kCursorSize; ++x) {
            std::uint8_t* p = frame.At(x, y);
            const double r = std::hypot(x - centre, y - centre);
            const bool ring = std::abs(r - 10) < 1.5;
            const bool dot = std::hypot(x - dotX, y - dotY) < 3.5;
            const bool cross = (std::abs(x - centre) < 1 || std::abs(y - centre) < 1) && r < 4;
            if (dot || cross) {
                p[0] = p[1] = p[2] = 255;
                p[3] = 255;
            } else if (ring) {
                p[0] = static_cast<std::uint8_t>(colour.r);
                p[1] = static_cast<std::uint8_t>(colour.g);
                p[2] = static_cast<std::uint8_t>(colour.b);
                p[3] = 255;
            }
        }
    return frame;
}

} // namespace

void WriteInterfaceBank(const std::filesystem::path& path) {
    struct Animation {
        int first, end;
        Rgb colour;
    };
    const Animation animations[] = {
        {1, 13, {60, 220, 60}}, {13, 25, {240, 220, 40}}, {25, 40, {230, 60, 50}}};
    std::vector<SprTool::BankSprite> sprites(kBankSize);
    for (int n = 0; n < kBankSize; ++n) {
        SprTool::BankSprite& sprite = sprites[static_cast<std::size_t>(n)];
        sprite.picture = NumberedSquare(n, kCursorSize);
        for (const Animation& a : animations)
            if (n >= a.first && n < a.end)
                sprite.picture = CursorFrame(n - a.first, a.end - a.first, a.colour);
        sprite.hotX = kCursorSize / 2;
        sprite.hotY = kCursorSize / 2;
    }
    SprTool::BankOptions options;
    options.hotSpots = true;
    SprTool::WriteBank(path.string(), sprites, options);
}

void WriteCreditsBackgrounds(const std::filesystem::path& folder, int count) {
    std::filesystem::create_directories(folder);
    for (int n = 1; n <= count; ++n) {
        HnmTool::RgbPicture picture(640, 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                std::uint8_t* p = &picture.rgb[static_cast<std::size_t>((y * 640 + x) * 3)];
                p[0] = static_cast<std::uint8_t>(20 + (n * 53) % 120 + y / 8);
                p[1] = static_cast<std::uint8_t>(20 + (n * 31) % 100 + x / 10);
                p[2] = static_cast<std::uint8_t>(40 + (n * 71) % 140);
            }
        char label[16];
        std::snprintf(label, sizeof label, "%02d", n);
        DrawText(picture, 640 - 8 - TextWidth(label, 2), 480 - 40, 2, label, {230, 230, 230});
        Tools::TgaPicture tga;
        tga.width = 640;
        tga.height = 480;
        tga.pixelDepth = 24;
        tga.pixels.resize(picture.rgb.size());
        for (std::size_t i = 0; i < picture.rgb.size(); i += 3) {
            tga.pixels[i] = picture.rgb[i + 2];
            tga.pixels[i + 1] = picture.rgb[i + 1];
            tga.pixels[i + 2] = picture.rgb[i];
        }
        char name[32];
        std::snprintf(name, sizeof name, "f_cred%02d.tga", n);
        Tools::WriteTgaFile((folder / name).string(), tga);
    }
}

} // namespace Velkgen::World1
