#include "tools/world2/world2_objects.h"

#include "platform/font.h"
#include "tools/apc/apc_writer.h"
#include "tools/apc/wav_writer.h"
#include "tools/description_lines.h"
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

// A button of the icon bar: its plate, as large as its zone, at the bottom, and its word centred in the
// rows above. The word is drawn at the size of the world's texts rather than squeezed onto the plate, so
// that it stays readable when the whole picture is enlarged.
constexpr int kButtonPlateSize = 24;
constexpr int kButtonWidth = 56;
constexpr int kWordRows = 21;
constexpr int kButtonHeight = kWordRows + kButtonPlateSize;
constexpr int kPlateLeft = (kButtonWidth - kButtonPlateSize) / 2;

// Light letters and marks with a dark shadow one pixel down and right: they read over the plate and over
// the bar's wood alike.
constexpr int kInk[3] = {240, 232, 200};
constexpr int kShadow[3] = {24, 16, 8};

void Ink(RgbaPicture& picture, int x0, int y0, int x1, int y1) {
    Fill(picture, x0 + 1, y0 + 1, x1 + 1, y1 + 1, kShadow[0], kShadow[1], kShadow[2]);
    Fill(picture, x0, y0, x1, y1, kInk[0], kInk[1], kInk[2]);
}

// What a button does, drawn on its plate.
enum class Mark { None, Bars, Triangle, List, Book };

void DrawMark(RgbaPicture& picture, Mark mark) {
    const int x = kPlateLeft, y = kWordRows;
    switch (mark) {
    case Mark::None:
        break;
    case Mark::Bars:
        for (int row : {6, 11, 16})
            Ink(picture, x + 5, y + row, x + 18, y + row + 2);
        break;
    case Mark::Triangle:
        // Pointing right, 11 rows high.
        for (int row = 0; row < 11; ++row)
            Ink(picture, x + 8, y + 6 + row, x + 9 + std::min(row, 10 - row), y + 7 + row);
        break;
    case Mark::List:
        for (int row : {6, 11, 16}) {
            Ink(picture, x + 4, y + row, x + 6, y + row + 2);
            Ink(picture, x + 8, y + row, x + 19, y + row + 2);
        }
        break;
    case Mark::Book:
        // Open, two pages either side of the spine, a line of text on each.
        Ink(picture, x + 4, y + 6, x + 11, y + 18);
        Ink(picture, x + 12, y + 6, x + 19, y + 18);
        for (int row : {9, 12, 15}) {
            Fill(picture, x + 6, y + row, x + 10, y + row + 1, kShadow[0], kShadow[1], kShadow[2]);
            Fill(picture, x + 13, y + row, x + 17, y + row + 1, kShadow[0], kShadow[1], kShadow[2]);
        }
        break;
    }
}

RgbaPicture Button(platform::Font& face, int r, int g, int b, Mark mark, const char* word) {
    RgbaPicture picture(kButtonWidth, kButtonHeight);
    const int p = kPlateLeft, q = kWordRows;
    Fill(picture, p, q, p + kButtonPlateSize, q + kButtonPlateSize, r / 2, g / 2, b / 2);
    Fill(picture, p + 1, q + 1, p + kButtonPlateSize - 1, q + kButtonPlateSize - 1, r, g, b);
    DrawMark(picture, mark);
    std::u32string text;
    for (const char* c = word; *c != 0; ++c)
        text += static_cast<char32_t>(static_cast<unsigned char>(*c));
    if (text.empty())
        return picture;
    // The ink's extent from the pen: the first glyph's left bearing to the last one's right edge. The
    // word is centred over the plate; its shadow takes one more column and row, and its descenders end a
    // row short of the plate.
    const platform::GlyphBitmap& last = face.GlyphOf(text.back());
    const std::int32_t left = face.GlyphOf(text.front()).left;
    const std::int32_t width = face.Measure(text).cx - last.advance + last.left + last.width - left;
    const std::int32_t start = p + (kButtonPlateSize - width) / 2;
    const std::int32_t baseline = kWordRows - 2 - (face.Height() - face.Ascent());
    if (start < 0 || start + width + 1 > kButtonWidth || face.Ascent() > baseline)
        throw std::runtime_error(std::string("the icon bar's word \"") + word +
                                 "\" does not fit the room above its button");
    // The shadow first, so that no letter's shadow lies over its neighbour.
    for (const int shift : {1, 0}) {
        std::int32_t pen = start - left;
        for (char32_t c : text) {
            const platform::GlyphBitmap& glyph = face.GlyphOf(c);
            for (std::int32_t row = 0; row < glyph.rows; ++row)
                for (std::int32_t column = 0; column < glyph.width; ++column)
                    if (glyph.ink[static_cast<std::size_t>(row * glyph.width + column)] != 0) {
                        const int x = pen + glyph.left + column + shift,
                                  y = baseline - glyph.top + row + shift;
                        const int* colour = shift != 0 ? kShadow : kInk;
                        Fill(picture, x, y, x + 1, y + 1, colour[0], colour[1], colour[2]);
                    }
            pen += glyph.advance;
        }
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
    // 6: encyclopaedia. Each carries its mark and its word; its hot spot is the plate's top-left corner,
    // so that the plate covers the button's zone where the bar draws it.
    const Tools::VkfFace file(kButtonFace);
    const std::unique_ptr<platform::Font> face = file.Create(kButtonWordSize);
    if (!face)
        throw std::runtime_error(std::string("cannot read the font face ") + kButtonFace);
    const auto button = [&](int r, int g, int b, Mark mark, const char* word) {
        return BankSprite{Button(*face, r, g, b, mark, word), 0, 0, kPlateLeft, kWordRows};
    };
    sprites.push_back(button(40, 90, 160, Mark::Bars, "Menu"));
    sprites.push_back(button(40, 150, 70, Mark::Triangle, "Agir"));
    sprites.push_back(button(90, 90, 90, Mark::Triangle, "Agir"));
    sprites.push_back(button(0, 0, 0, Mark::None, ""));
    sprites.push_back(button(160, 110, 40, Mark::List, "Liste"));
    sprites.push_back(button(140, 50, 140, Mark::Book, "Codex"));
    // 7: the cell frame, a ring of 37 x 37 around the cell's 35 x 35.
    RgbaPicture frame(37, 37);
    Fill(frame, 0, 0, 37, 2, 220, 190, 120);
    Fill(frame, 0, 35, 37, 37, 220, 190, 120);
    Fill(frame, 0, 0, 2, 37, 220, 190, 120);
    Fill(frame, 35, 0, 37, 37, 220, 190, 120);
    sprites.push_back({frame, 0, 0, 18, 18});
    sprites.push_back(button(90, 90, 90, Mark::List, "Liste"));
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
    const std::string demo = description_text::ReadDescriptionFile(descriptions / "Demo.txt");
    if (demo.empty())
        throw std::runtime_error("cannot read " + (descriptions / "Demo.txt").string());
    const std::string text = ToGameText(demo);
    WriteBytes(install / "Data" / "Game" / "Demo.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
}

} // namespace Velkgen::World2
