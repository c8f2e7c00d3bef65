#include "tools/world2/world2_objects.h"

#include "platform/font.h"
#include "tools/apc/apc_writer.h"
#include "tools/apc/wav_writer.h"
#include "tools/spr/spr_writer.h"
#include "tools/vkf/vkf_writer.h"
#include "tools/world2/world2.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace Velkgen::World2 {

namespace {

using SprTool::BankSprite;
using SprTool::RgbaPicture;

// The icon bar's buttons, as large as their zones; the words' largest size, and the plate left clear
// on either side of a word so that it reads as lying on the button.
constexpr int kButtonWidth = 24;
constexpr int kButtonHeight = 24;
constexpr std::int32_t kButtonFontSize = 11;
constexpr int kButtonMargin = 2;

void Fill(RgbaPicture& picture, int x0, int y0, int x1, int y1, int r, int g, int b) {
    for (int y = std::max(y0, 0); y < std::min(y1, picture.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, picture.width); ++x) {
            std::uint8_t* p = picture.At(x, y);
            p[0] = static_cast<std::uint8_t>(r);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(b);
            p[3] = 255;
        }
}

// A button of the icon bar: a bevelled plate of the colour with its word in light letters, centred, at
// the largest size that fits inside the bevel.
RgbaPicture Button(const Tools::VkfFace& file, int r, int g, int b, const char* word) {
    RgbaPicture picture(kButtonWidth, kButtonHeight);
    Fill(picture, 0, 0, kButtonWidth, kButtonHeight, r / 2, g / 2, b / 2);
    Fill(picture, 1, 1, kButtonWidth - 1, kButtonHeight - 1, r, g, b);
    std::u32string text;
    for (const char* c = word; *c != 0; ++c)
        text += static_cast<char32_t>(static_cast<unsigned char>(*c));
    if (text.empty())
        return picture;
    // The ink's extent from the pen: the first glyph's left bearing to the last one's right edge.
    std::unique_ptr<platform::Font> face;
    std::int32_t left = 0, right = 0;
    for (std::int32_t size = kButtonFontSize; size > 4; --size) {
        face = file.Create(size);
        if (!face)
            throw std::runtime_error(std::string("cannot read the font face ") + kButtonFace);
        const platform::GlyphBitmap& last = face->GlyphOf(text.back());
        left = face->GlyphOf(text.front()).left;
        right = face->Measure(text).cx - last.advance + last.left + last.width;
        if (right - left <= kButtonWidth - 2 * kButtonMargin)
            break;
    }
    std::int32_t pen = (kButtonWidth - (right - left)) / 2 - left;
    const std::int32_t baseline = (kButtonHeight + face->Ascent() - (face->Height() - face->Ascent())) / 2;
    for (char32_t c : text) {
        const platform::GlyphBitmap& glyph = face->GlyphOf(c);
        for (std::int32_t row = 0; row < glyph.rows; ++row)
            for (std::int32_t column = 0; column < glyph.width; ++column)
                if (glyph.ink[static_cast<std::size_t>(row * glyph.width + column)] != 0) {
                    const int x = pen + glyph.left + column, y = baseline - glyph.top + row;
                    Fill(picture, x, y, x + 1, y + 1, 240, 232, 200);
                }
        pen += glyph.advance;
    }
    return picture;
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

void WriteIconBar(const fs::path& path) {
    std::vector<BankSprite> sprites;
    // 0: the bar, a dark wooden band with a lighter rim on top.
    RgbaPicture bar(640, 105);
    for (int y = 0; y < 105; ++y)
        Fill(bar, 0, y, 640, y + 1, 70 + y / 5, 44 + y / 8, 24);
    Fill(bar, 0, 0, 640, 3, 200, 160, 90);
    sprites.push_back({bar, 0, 0, 0, 0});
    // 1: main menu; 2 and 3: use, available and not; 4: unused; 5 and 8: list menu, enabled and not;
    // 6: encyclopaedia. Each carries its word.
    const Tools::VkfFace file(kButtonFace);
    if (!file.Installed())
        throw std::runtime_error(std::string("cannot read the font face ") + kButtonFace);
    sprites.push_back({Button(file, 40, 90, 160, "Menu"), 0, 0, 0, 0});
    sprites.push_back({Button(file, 40, 150, 70, "Agir"), 0, 0, 0, 0});
    sprites.push_back({Button(file, 90, 90, 90, "Agir"), 0, 0, 0, 0});
    sprites.push_back({Button(file, 0, 0, 0, ""), 0, 0, 0, 0});
    sprites.push_back({Button(file, 160, 110, 40, "Liste"), 0, 0, 0, 0});
    sprites.push_back({Button(file, 140, 50, 140, "Codex"), 0, 0, 0, 0});
    // 7: the cell frame, a ring of 37 x 37 around the cell's 35 x 35.
    RgbaPicture frame(37, 37);
    Fill(frame, 0, 0, 37, 2, 220, 190, 120);
    Fill(frame, 0, 35, 37, 37, 220, 190, 120);
    Fill(frame, 0, 0, 2, 37, 220, 190, 120);
    Fill(frame, 35, 0, 37, 37, 220, 190, 120);
    sprites.push_back({frame, 0, 0, 18, 18});
    sprites.push_back({Button(file, 90, 90, 90, "Liste"), 0, 0, 0, 0});
    SprTool::BankOptions options;
    options.hotSpots = true;
    SprTool::WriteBank(path.string(), sprites, options);
}

void WriteObjectBanks(const fs::path& folder, const std::vector<RgbaPicture>& further) {
    std::vector<BankSprite> objects, dark;
    for (int n = 0; n < kObjectCount; ++n) {
        for (int shade : {4, 2}) {
            RgbaPicture picture(30, 30);
            const int r = (n * 83 + 90) % 256, g = (n * 47 + 140) % 256, b = (n * 29 + 60) % 256;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 30; ++x) {
                    const int dx = x - 15, dy = y - 15;
                    // Even objects are discs, odd ones diamonds.
                    const bool inside =
                        n % 2 == 0 ? dx * dx + dy * dy <= 14 * 14 : std::abs(dx) + std::abs(dy) <= 14;
                    if (!inside)
                        continue;
                    std::uint8_t* p = picture.At(x, y);
                    p[0] = static_cast<std::uint8_t>(r * shade / 4);
                    p[1] = static_cast<std::uint8_t>(g * shade / 4);
                    p[2] = static_cast<std::uint8_t>(b * shade / 4);
                    p[3] = 255;
                }
            (shade == 4 ? objects : dark).push_back({picture, 0, 0, 15, 15});
        }
    }
    for (const RgbaPicture& picture : further) {
        RgbaPicture darker = picture;
        for (std::size_t i = 0; i < darker.rgba.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                darker.rgba[i + c] = static_cast<std::uint8_t>(darker.rgba[i + c] / 2);
        objects.push_back({picture, 0, 0, 15, 15});
        dark.push_back({darker, 0, 0, 15, 15});
    }
    SprTool::BankOptions options;
    options.hotSpots = true;
    SprTool::WriteBank((folder / "OBJECT.SPR").string(), objects, options);
    SprTool::WriteBank((folder / "OBJDARK.SPR").string(), dark, options);
}

void WritePurse(const fs::path& folder) {
    RgbaPicture purse(70, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 70; ++x) {
            const int dx = x - 35, dy = y - 50;
            if (dx * dx * 30 * 30 + dy * dy * 34 * 34 > 34 * 34 * 30 * 30 && !(y < 24 && std::abs(dx) < 12))
                continue;
            std::uint8_t* p = purse.At(x, y);
            p[0] = static_cast<std::uint8_t>(120 + y / 4);
            p[1] = static_cast<std::uint8_t>(80 + y / 6);
            p[2] = 40;
            p[3] = 255;
        }
    SprTool::BankOptions options;
    options.hotSpots = true;
    SprTool::WriteBank((folder / "bSac.spr").string(), {{purse, 0, 0, 35, 0}}, options);
    for (int look = 0; look < 10; ++look) {
        RgbaPicture bean(8, 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const int dx = 2 * x - 7, dy = 2 * y - 5;
                if (dx * dx * 36 + dy * dy * 64 > 36 * 64)
                    continue;
                std::uint8_t* p = bean.At(x, y);
                p[0] = static_cast<std::uint8_t>(90 + look * 12);
                p[1] = static_cast<std::uint8_t>(45 + look * 5);
                p[2] = static_cast<std::uint8_t>(20 + look * 3);
                p[3] = 255;
            }
        SprTool::WriteBank((folder / ("bCao" + std::to_string(look) + ".spr")).string(), {{bean, 0, 0, 4, 3}},
                           options);
    }
}

void WritePhoto(const fs::path& path) {
    constexpr int w = 640, h = 480;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            // A sepia portrait: a lighter oval on a vignetted ground.
            const double dx = (x - 320) / 160.0, dy = (y - 220) / 200.0;
            const double oval = dx * dx + dy * dy;
            const double light = oval < 1 ? 200 - 60 * oval : 120 - 40 * std::min(1.0, (oval - 1) / 3);
            p[0] = static_cast<std::uint8_t>(light);
            p[1] = static_cast<std::uint8_t>(light * 0.8);
            p[2] = static_cast<std::uint8_t>(light * 0.55);
        }
    WriteBytes(path, EncodeJpeg(rgb, w, h));
}

void WriteCoinSounds(const fs::path& folder) {
    fs::create_directories(folder);
    for (const auto& [name, pitch] :
         {std::pair<const char*, double>{"kkoin.wav", 1800}, {"kkoout.wav", 1200}}) {
        apc_tool::PcmSound sound;
        sound.rate = 22050;
        sound.channels = 1;
        const std::size_t frames = 22050 / 5;
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / 22050;
            const double decay = std::exp(-t * 18);
            sound.samples.push_back(
                static_cast<std::int16_t>(9000 * decay * std::sin(2 * std::numbers::pi * pitch * t)));
        }
        std::string error;
        if (!apc_tool::WriteWholeFile((folder / name).string(), apc_tool::WriteWav(sound), &error))
            throw std::runtime_error("cannot write " + (folder / name).string() + ": " + error);
    }
}

void BuildInventoryData(const fs::path& descriptions, const fs::path& install, const fs::path& disc) {
    const fs::path spr = install / "Data" / "Spr";
    fs::create_directories(spr);
    WriteIconBar(spr / "ICONBAR.SPR");
    WriteObjectBanks(spr);
    WritePurse(spr);
    WritePhoto(spr / "photo.jpg");
    WriteCoinSounds(disc / "Data" / "Sound");
    std::ostringstream demo;
    demo << std::ifstream(descriptions / "Demo.txt", std::ios::binary).rdbuf();
    if (demo.str().empty())
        throw std::runtime_error("cannot read " + (descriptions / "Demo.txt").string());
    const std::string text = ToGameText(demo.str());
    WriteBytes(install / "Data" / "Game" / "Demo.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
}

} // namespace Velkgen::World2
