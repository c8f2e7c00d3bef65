#include "tools/world2/world2_menus.h"

#include "engine/3d/font.h"
#include "platform/code_page.h"
#include "platform/font.h"
#include "tools/description_lines.h"
#include "tools/spr/spr_writer.h"
#include "tools/vkf/vkf_writer.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_files.h"
#include "tools/world2/world2_views.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace Velkgen::World2 {

namespace {

struct Colour {
    int r, g, b;
};

struct Rect {
    int left, top, right, bottom; // right and bottom exclusive
};

std::string ReadDescription(const fs::path& path) {
    return description_text::ReadDescriptionFile(path);
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A 640 x 480 RGB picture.
struct Canvas {
    static constexpr int kWidth = kMenuPictureWidth, kHeight = kMenuPictureHeight;
    std::vector<std::uint8_t> rgb = std::vector<std::uint8_t>(static_cast<std::size_t>(kWidth) * kHeight * 3);

    void Put(int x, int y, Colour c) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
            return;
        std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3];
        p[0] = static_cast<std::uint8_t>(c.r);
        p[1] = static_cast<std::uint8_t>(c.g);
        p[2] = static_cast<std::uint8_t>(c.b);
    }
    void Fill(const Rect& r, Colour c) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                Put(x, y, c);
    }
    void Frame(const Rect& r, Colour c) {
        Fill({r.left, r.top, r.right, r.top + 2}, c);
        Fill({r.left, r.bottom - 2, r.right, r.bottom}, c);
        Fill({r.left, r.top, r.left + 2, r.bottom}, c);
        Fill({r.right - 2, r.top, r.right, r.bottom}, c);
    }
    // Text in the engine's 8 x 16 font, each dot a square of scale pixels.
    void Label(int x, int y, int scale, const std::string& text, Colour c) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::uint8_t* glyph = DebugFont8x16[static_cast<unsigned char>(text[i])];
            const int left = x + static_cast<int>(i) * 8 * scale;
            for (int row = 0; row < 16; ++row)
                for (int column = 0; column < 8; ++column)
                    if ((glyph[row] & (0x80 >> column)) != 0)
                        Fill({left + column * scale, y + row * scale, left + (column + 1) * scale,
                              y + (row + 1) * scale},
                             c);
        }
    }
    void Save(const fs::path& path) const {
        const std::vector<std::uint8_t> jpeg = EncodeJpeg(rgb, kWidth, kHeight, 95);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path.string());
    }
};

// A background: a dusk gradient, a light panel where the texts go, and the page's name at the top.
Canvas Background(const std::string& name, const Rect& panel) {
    Canvas canvas;
    for (int y = 0; y < Canvas::kHeight; ++y)
        canvas.Fill({0, y, Canvas::kWidth, y + 1}, {40 + y * 60 / 480, 50 + y * 40 / 480, 70 - y * 30 / 480});
    canvas.Fill(panel, {214, 196, 150});
    canvas.Frame(panel, {90, 60, 30});
    canvas.Label(16, 8, 2, name, {240, 220, 160});
    return canvas;
}

// A bank of one sprite drawn with its hot spot at (hotX, hotY) of the screen: the picture spans the
// shape's rectangle and that point, and only the shape is opaque.
SprTool::BankSprite Placed(const Rect& shape, int atX, int atY, Colour c, bool filled) {
    const int left = std::min(shape.left, atX), top = std::min(shape.top, atY);
    const int right = std::max(shape.right, atX + 1), bottom = std::max(shape.bottom, atY + 1);
    SprTool::RgbaPicture picture(right - left, bottom - top);
    for (int y = shape.top; y < shape.bottom; ++y)
        for (int x = shape.left; x < shape.right; ++x) {
            const bool edge =
                x < shape.left + 2 || x >= shape.right - 2 || y < shape.top + 2 || y >= shape.bottom - 2;
            if (!filled && !edge)
                continue;
            std::uint8_t* p = picture.At(x - left, y - top);
            p[0] = static_cast<std::uint8_t>(edge ? c.r / 2 : c.r);
            p[1] = static_cast<std::uint8_t>(edge ? c.g / 2 : c.g);
            p[2] = static_cast<std::uint8_t>(edge ? c.b / 2 : c.b);
            p[3] = 255;
        }
    return {std::move(picture), 0, 0, atX - left, atY - top};
}

// A triangle pointing up or down, filling the rectangle, drawn with its hot spot at (atX, atY).
SprTool::BankSprite Arrow(const Rect& shape, int atX, int atY, bool up, Colour c) {
    SprTool::BankSprite sprite = Placed(shape, atX, atY, c, true);
    const int left = std::min(shape.left, atX), top = std::min(shape.top, atY);
    const int w = shape.right - shape.left, h = shape.bottom - shape.top;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int row = up ? y : h - 1 - y;
            const int half = w * row / (2 * h);
            const bool inside = x >= w / 2 - half - 1 && x <= w / 2 + half;
            std::uint8_t* p = sprite.picture.At(shape.left - left + x, shape.top - top + y);
            if (!inside)
                p[3] = 0;
        }
    return sprite;
}

void WriteBank(const fs::path& path, const SprTool::BankSprite& sprite) {
    SprTool::BankOptions options;
    options.hotSpots = true;
    SprTool::WriteBank(path.string(), {sprite}, options);
    if (!fs::exists(path))
        throw std::runtime_error("cannot write " + path.string());
}

// A centred sprite of the size.
SprTool::BankSprite Centred(int x, int y, int w, int h, Colour c, bool filled = true) {
    return Placed({x - w / 2, y - h / 2, x - w / 2 + w, y - h / 2 + h}, x, y, c, filled);
}

constexpr Colour kHighlight{255, 214, 90};
constexpr Colour kButton{150, 60, 40};
constexpr Colour kButtonLit{230, 110, 70};
// Under a hovered choice: dark, for the white text the bank draws again over it.
constexpr Colour kPlate{70, 45, 25};
// The options' and the saved games' buttons' panel, where the same place shows black or white text: a
// grey as far from both as it can be, 4.5:1 with each, and still so once reduced to 15 or 16 bits.
constexpr Colour kMidPanel{122, 117, 114};

// The message texts of the menus' description, by number.
std::map<int, std::string> Messages(const std::string& description) {
    std::map<int, std::string> messages;
    std::istringstream in(description);
    std::string line;
    int number = -1;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            number = std::stoi(line.substr(1, line.size() - 2));
        else if (number >= 0 && !line.empty() && line.front() != ';')
            messages.emplace(number, line), number = -1;
    }
    return messages;
}

// The world's font 1, for the banks that draw a menu's words as the game draws them: pen at x, baseline.
class MenuFont {
public:
    MenuFont() : file_(kFontFaces[0]), face_(file_.Create(kFontSizes[0])) {
        if (!face_)
            throw std::runtime_error(std::string("cannot read the font face ") + kFontFaces[0]);
    }
    int Width(const std::string& utf8) {
        int width = 0;
        for (const char32_t c : Characters(utf8))
            width += face_->GlyphOf(c).advance;
        return width;
    }
    void Draw(SprTool::BankSprite& sprite, int x, int baseline, const std::string& utf8, Colour c) {
        int pen = x;
        for (const char32_t ch : Characters(utf8)) {
            const platform::GlyphBitmap& glyph = face_->GlyphOf(ch);
            for (int row = 0; row < glyph.rows; ++row)
                for (int column = 0; column < glyph.width; ++column) {
                    if (glyph.ink[static_cast<std::size_t>(row * glyph.width + column)] == 0)
                        continue;
                    // Screen point to picture point: the hot spot sits at the screen's centre.
                    const int px = pen + glyph.left + column - 320 + sprite.hotX;
                    const int py = baseline - glyph.top + row - 240 + sprite.hotY;
                    if (px < 0 || py < 0 || px >= sprite.picture.width || py >= sprite.picture.height)
                        continue;
                    std::uint8_t* p = sprite.picture.At(px, py);
                    p[0] = static_cast<std::uint8_t>(c.r);
                    p[1] = static_cast<std::uint8_t>(c.g);
                    p[2] = static_cast<std::uint8_t>(c.b);
                    p[3] = 255;
                }
            pen += glyph.advance;
        }
    }

private:
    static std::u32string Characters(const std::string& utf8) {
        std::u32string text;
        for (const char c : ToGameText(utf8))
            text += platform::AnsiCodePageToUnicode(static_cast<unsigned char>(c));
        return text;
    }
    Tools::VkfFace file_;
    std::unique_ptr<platform::Font> face_;
};

// Around an entry of the menus drawn at (x + 20, y + 12), text width w: its hover rectangle (x - 10 to
// x + w + 20, y - 10 to y + 10, both open) stretched down over the word's baseline and descenders, short
// of the next entry's ink.
Rect EntryBox(int x, int y, int w) {
    return {x - 9, y - 9, x + w + 20, y + 18};
}

void WriteMainMenu(const fs::path& spr, const std::map<int, std::string>& messages) {
    MenuFont font;
    Canvas main = Background("MENU", {170, 190, 470, 429});
    main.Save(spr / kMenuPictures[0]);
    // A hovered choice: its word in white on a dark plate over its hover rectangle, inside the panel.
    const int choices[7][2] = {{230, 245}, {219, 272}, {209, 299}, {201, 326},
                               {197, 353}, {193, 380}, {194, 407}};
    for (int i = 0; i < 7; ++i) {
        const int x = choices[i][0], y = choices[i][1];
        const std::string& word = messages.at(10 + i);
        const Rect box = EntryBox(x, y, font.Width(word));
        SprTool::BankSprite sprite = Placed(box, 320, 240, kPlate, true);
        font.Draw(sprite, x + 20, y + 12, word, {255, 255, 255});
        WriteBank(spr / ("SAp" + std::to_string(i + 1) + ".spr"), sprite);
    }
    // The quit button above the bottom edge, leaving room below for its tooltip.
    for (int i = 0; i < 2; ++i)
        WriteBank(spr / ("SAout" + std::to_string(i) + ".spr"),
                  Placed({300, 431, 341, 451}, 320, 240, i == 0 ? kButton : kButtonLit, true));

    Canvas options = Background("OPTIONS", {180, 160, 590, 375});
    options.Fill({182, 162, 588, 373}, kMidPanel);
    options.Fill({218, 354, 369, 358}, {40, 25, 10});
    options.Save(spr / kMenuPictures[1]);
    // A hovered option: a frame around the widest of its texts.
    const int items[5][2] = {{236, 220}, {223, 247}, {213, 274}, {206, 301}, {202, 328}};
    const std::vector<std::vector<int>> values = {{25, 26}, {27, 28}, {27, 28}, {29, 30, 31, 32, 33}, {}};
    for (int i = 0; i < 5; ++i) {
        const std::string& label = messages.at(20 + i);
        int widest = font.Width(label);
        for (const int value : values[static_cast<std::size_t>(i)])
            widest = std::max(widest, font.Width(label + " : " + messages.at(value)));
        WriteBank(spr / ("SOp" + std::to_string(i + 1) + ".spr"),
                  Placed(EntryBox(items[i][0], items[i][1], widest), 320, 240, kHighlight, false));
    }
    for (int i = 0; i < 2; ++i)
        WriteBank(spr / ("SOout" + std::to_string(i) + ".spr"),
                  Placed({582, 394, 622, 435}, 320, 240, i == 0 ? kButton : kButtonLit, true));
    WriteBank(spr / "SOvol.spr", Centred(0, 0, 8, 16, {90, 40, 20}));

    Canvas files = Background("SAUVEGARDES", {20, 60, 230, 350});
    files.Fill({22, 62, 228, 348}, kMidPanel);
    files.Fill({255, 140, 565, 166}, {240, 230, 200});
    // White under the list, where the chosen save shows in red.
    files.Fill({255, 216, 565, 420}, {255, 255, 255});
    files.Frame({255, 216, 565, 420}, {90, 60, 30});
    files.Fill({214, 240, 218, 405}, {60, 40, 20});
    files.Save(spr / kMenuPictures[2]);
    for (int i = 0; i < 2; ++i) {
        const Colour c = i == 0 ? kButton : kButtonLit;
        WriteBank(spr / ("SFf0" + std::to_string(i) + ".spr"),
                  Arrow({197, 200, 228, 233}, 320, 240, true, c));
        WriteBank(spr / ("SFf1" + std::to_string(i) + ".spr"),
                  Arrow({197, 406, 228, 435}, 320, 240, false, c));
    }
}

void WriteScrollScreens(const fs::path& spr) {
    // The parchment of the list menu and the credits: the window's colour everywhere, a border around it.
    Canvas parchment;
    parchment.Fill({0, 0, Canvas::kWidth, Canvas::kHeight}, {239, 213, 171});
    // Around the scroll window and the line fading out below it.
    parchment.Frame({70, 74, 564, 424}, {180, 150, 110});
    parchment.Label(250, 20, 2, "ARCHIVE", {150, 110, 70});
    parchment.Save(spr / kMenuPictures[3]);
    WriteBank(spr / "Mpoint.spr", Centred(0, 0, 8, 8, {150, 50, 50}));
    const struct {
        const char* name;
        int x, y;
        bool up;
    } kArrows[] = {{"Mup", 50, 70, true}, {"Mdown", 50, 405, false}};
    for (const auto& arrow : kArrows)
        for (int i = 0; i < 2; ++i)
            WriteBank(spr / (std::string(arrow.name) + std::to_string(i) + ".spr"),
                      Arrow({arrow.x - 24, arrow.y - 24, arrow.x + 25, arrow.y + 25}, arrow.x, arrow.y,
                            arrow.up, i == 0 ? kButtonLit : kButton));
    for (int i = 0; i < 2; ++i)
        WriteBank(spr / ("MOut" + std::to_string(i) + ".spr"),
                  Centred(590, 425, 48, 48, i == 0 ? kButtonLit : kButton));
}

} // namespace

std::string MenuPictureName(const std::string& name) {
    for (const char* picture : kMenuPictures)
        if (Lower(name) == Lower(picture))
            return picture;
    return {};
}

std::string MenuPictureNames() {
    std::string names;
    const std::size_t count = std::size(kMenuPictures);
    for (std::size_t n = 0; n < count; ++n)
        names += (n == 0 ? "" : n + 1 == count ? " or " : ", ") + std::string(kMenuPictures[n]);
    return names;
}

void WriteMenuPictures(const fs::path& descriptions, const fs::path& install) {
    const fs::path spr = install / "Data" / "Spr";
    std::map<int, std::string> messages = Messages(ReadDescription(descriptions / "Nelom.msg"));
    messages.merge(Messages(ReadDescription(descriptions / "Menus.msg")));
    WriteMainMenu(spr, messages);
    WriteScrollScreens(spr);
}

void WriteMenuWorld(const fs::path& descriptions, const fs::path& install) {
    const fs::path game = install / "Data" / "Game";
    Append(game / "Nelom.msg", ToGameText("\n" + ReadDescription(descriptions / "Menus.msg")));
    Append(game / "Nelom.min", ToGameText("\n" + ReadDescription(descriptions / "Menus.min")));
    AppendScript(game / "Nelom.scp", descriptions / "Menus.scp");
    Write(game / "Nelom.cr0", ToGameText(ReadDescription(descriptions / "Nelom.cr0")));
    Write(game / "Nelom.crd", ToGameText(ReadDescription(descriptions / "Nelom.crd")));
}

} // namespace Velkgen::World2
