/*
 * Draws the encyclopaedia's pictures in memory and saves them. Canvas is the RGB drawing surface:
 * backgrounds and page pictures go from it straight to JPEG, while Button copies one into an
 * opaque RGBA picture that WriteSprite stores in a bank. The banks carry hot spots that set where
 * each sprite lands on the screen, so sizes and positions here must agree with the screen zones
 * given beside them. EncyclopediaPages stands apart: it parses the page description and ties its
 * faults to the file.
 */
#include "tools/world2/world2_encyclopedia.h"

#include "engine/3d/font.h"
#include "tools/spr/spr_writer.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace Velkgen::World2 {

namespace {

using Rgb = std::array<int, 3>;
using Tools::HyperTextBlock;
using Tools::HyperTextImage;
using Tools::HyperTextPage;

// An RGB picture with labels in the engine's 8 x 16 debug font.
struct Canvas {
    int width, height;
    std::vector<std::uint8_t> rgb;
    // The width is widened to size_t before the product, so the buffer's size is not computed in
    // int. Box then paints the whole canvas, so each pixel starts with the fill.
    Canvas(int w, int h, Rgb fill) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3) {
        Box(0, 0, w, h, fill);
    }
    // Points outside the canvas are dropped, which lets Box and Label run over an edge without
    // writing past the buffer.
    void Put(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        // The cast keeps the low eight bits, so a component of 256 would turn black; callers keep
        // theirs within 0-255.
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<std::uint8_t>(c[static_cast<std::size_t>(k)]);
    }
    void Box(int x, int y, int w, int h, Rgb c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                Put(i, j, c);
    }
    void Label(int x, int y, const std::string& text, Rgb c) {
        // A character takes 8 pixels across, so the third starts at x + 16. The cast to unsigned
        // char keeps characters above 127 from indexing before the font table.
        for (std::size_t n = 0; n < text.size(); ++n) {
            // A glyph is 16 bytes, one a row from the top, with the highest bit the leftmost
            // pixel. Clear bits leave the background as it is.
            const std::uint8_t* glyph = DebugFont8x16[static_cast<unsigned char>(text[n])];
            for (int row = 0; row < 16; ++row)
                for (int column = 0; column < 8; ++column)
                    if (glyph[row] & (0x80 >> column))
                        Put(x + static_cast<int>(n) * 8 + column, y + row, c);
        }
    }
    void SaveJpeg(const fs::path& path) const {
        const std::vector<std::uint8_t> jpeg = EncodeJpeg(rgb, width, height);
        WriteFile(path, std::string(jpeg.begin(), jpeg.end()));
    }
};

// A framed, labelled button; hovered ones are lighter.
SprTool::RgbaPicture Button(int w, int h, const std::string& label, Rgb colour, bool hovered) {
    // Halving and adding 120 lightens without leaving the byte's range: 110, 80, 50 becomes 175,
    // 160, 145, and 255 becomes 247.
    Canvas canvas(w, h,
                  hovered ? Rgb{colour[0] / 2 + 120, colour[1] / 2 + 120, colour[2] / 2 + 120} : colour);
    for (int i = 0; i < w; ++i) {
        canvas.Put(i, 0, {0, 0, 0});
        canvas.Put(i, h - 1, {0, 0, 0});
    }
    for (int j = 0; j < h; ++j) {
        canvas.Put(0, j, {0, 0, 0});
        canvas.Put(w - 1, j, {0, 0, 0});
    }
    // Centres the label by its width of 8 pixels a character: "X" on a 43 x 40 button starts at
    // 17, 12.
    canvas.Label((w - 8 * static_cast<int>(label.size())) / 2, (h - 16) / 2, label, {255, 255, 255});
    SprTool::RgbaPicture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = picture.At(x, y);
            const std::uint8_t* c = &canvas.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            p[3] = 255;
        }
    return picture;
}

// A bank whose sprite, drawn at (drawX, drawY), has its top-left corner at (left, top).
void WriteSprite(const fs::path& path, const SprTool::RgbaPicture& picture, int left, int top, int drawX,
                 int drawY) {
    SprTool::BankOptions options;
    options.hotSpots = true;
    // The hot spot is the draw position less the wanted corner. For DSl0, drawn at -432, 107 with
    // its corner at 67, 113, it is -499, -6, and subtracting that from the draw position gives the
    // corner back.
    SprTool::WriteBank(path.string(), {{picture, 0, 0, drawX - left, drawY - top}}, options);
}

// A button bank pair drawn at the screen's centre over the zone (x0, y0)-(x1, y1).
void WritePair(const fs::path& spr, const std::string& base, int x0, int y0, int x1, int y1,
               const std::string& label, Rgb colour) {
    // Bank 0 is the plain button and bank 1 the hovered one. The zone's corners are both inside
    // it, hence the added 1: x 12 to 54 is 43 pixels wide.
    for (int s = 0; s < 2; ++s)
        WriteSprite(spr / (base + std::to_string(s) + ".spr"),
                    Button(x1 - x0 + 1, y1 - y0 + 1, label, colour, s == 1), x0, y0, 320, 240);
}

void WriteBanks(const fs::path& spr) {
    const Rgb stone{110, 80, 50}, jade{40, 110, 80};
    WritePair(spr, "DSout", 12, 430, 54, 469, "X", stone);
    WritePair(spr, "DSidx", 585, 429, 628, 470, "AZ", stone);
    // Tabs stand 97 pixels apart and are 49 wide: the first covers x 55-103, the sixth x 540-588.
    for (int t = 0; t < 6; ++t)
        WritePair(spr, "DSi" + std::to_string(t + 1), 55 + 97 * t, 19, 103 + 97 * t, 80,
                  std::to_string(t + 1), stone);
    // The tab slider: at tab 0 (drawn at x -432) it lies over x 67-91, below the tab's title and its
    // descenders. The subject slider over y 148-172 at subject 0 (drawn at y -126), with a dark plate to
    // its right under the chosen subject's white title and leader dots, short of the next subjects.
    WriteSprite(spr / "DSl0.spr", Button(25, 19, "", {200, 160, 60}, false), 67, 113, -432, 107);
    SprTool::RgbaPicture subject = Button(262, 30, "", {70, 50, 30}, false);
    const SprTool::RgbaPicture knob = Button(30, 25, "", {200, 160, 60}, false);
    // The knob goes one row down on the plate, whose top is at y 147, so its 25 rows cover y
    // 148-172.
    for (int y = 0; y < knob.height; ++y)
        for (int x = 0; x < knob.width; ++x)
            std::copy_n(knob.At(x, y), 4, subject.At(x, y + 1));
    WriteSprite(spr / "DSl1.spr", subject, 35, 147, 41, -126);
    WriteSprite(spr / "DSl2.spr", Button(4, 4, "", {230, 200, 120}, false), 0, 0, 2, 2);
    // The ends of the slider tracks.
    SprTool::RgbaPicture hide(640, 48);
    // Only the left 50 and the right 46 columns are painted, so that the sliders are covered at
    // the ends alone.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 640; ++x)
            if (x < 50 || x >= 594) {
                std::uint8_t* p = hide.At(x, y);
                p[0] = 70;
                p[1] = 50;
                p[2] = 30;
                p[3] = 255;
            }
    WriteSprite(spr / "DShide.spr", hide, 0, 100, 0, 0);
    WritePair(spr, "DFout", 18, 439, 53, 468, "X", jade);
    WritePair(spr, "DFmain", 74, 438, 107, 471, "I", jade);
    WritePair(spr, "DFidx", 584, 434, 619, 470, "AZ", jade);
    // The six share one place on the screen and differ by their label alone.
    for (int t = 0; t < 6; ++t)
        WritePair(spr, "DFi" + std::to_string(t + 1), 300, 427, 341, 471, "R" + std::to_string(t + 1), jade);
    WritePair(spr, "DFa0", 255, 430, 288, 470, "<", jade);
    WritePair(spr, "DFa1", 354, 430, 386, 469, ">", jade);
    // Here the digit chooses grey or yellow, not a hovered look. The hot spot 10, 6 is the middle
    // of the 21 x 13 mark.
    for (int s = 0; s < 2; ++s) {
        WriteSprite(spr / ("DFa2" + std::to_string(s) + ".spr"),
                    Button(21, 13, "", s ? Rgb{230, 220, 90} : Rgb{90, 90, 90}, false), 0, 0, 10, 6);
        WriteSprite(spr / ("DFa3" + std::to_string(s) + ".spr"),
                    Button(21, 13, "", s ? Rgb{230, 220, 90} : Rgb{90, 90, 90}, false), 0, 0, 10, 6);
    }
}

void WriteBackgrounds(const fs::path& spr) {
    Canvas index(640, 480, {214, 196, 150});
    index.Box(0, 0, 640, 90, {160, 130, 90});
    // Dark under the tab's white title; grey under the entries, black or white as the pointer is on
    // them (4.5:1 with each).
    index.Box(50, 86, 544, 26, {70, 50, 30});
    index.Box(310, 140, 325, 305, {122, 117, 114});
    index.Box(55, 118, 534, 6, {120, 90, 60}); // the tab slider's track
    index.Box(47, 140, 6, 300, {120, 90, 60}); // the subject slider's track
    index.Label(270, 455, "ENCYCLOPEDIE", {90, 60, 30});
    index.SaveJpeg(spr / "DSbg.jpg");
    Canvas page(640, 480, {226, 212, 176});
    page.Box(0, 420, 640, 60, {180, 160, 120});
    page.Label(560, 4, "PAGE", {90, 60, 30});
    page.SaveJpeg(spr / "DFbg.jpg");
}

} // namespace

void WriteDocPicture(const fs::path& path, int w, int h, const std::array<int, 3>& tint,
                     const std::string& label) {
    Canvas canvas(w, h, tint);
    // Red grows from half the tint to nearly all of it across, green likewise downwards, and blue
    // is the mean of its tint and a ramp across. With a red of 200 and a width of 100, x 0 gives
    // 100 and x 99 gives 199. Both sizes are divisors and must not be zero.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            canvas.Put(
                x, y,
                {tint[0] * (w + x) / (2 * w), tint[1] * (h + y) / (2 * h), (tint[2] + x * 255 / w) / 2});
    canvas.Label(6, 6, label, {255, 255, 255});
    canvas.SaveJpeg(path);
}

std::vector<HyperTextPage> EncyclopediaPages(const std::string& descriptions) {
    const fs::path path = fs::path(descriptions) / "Encyclopedia.txt";
    // Reading is inside the try as well as parsing, so a failure of either is reported against the
    // description's path.
    try {
        return Tools::ParseHyperTextDescription(ReadFile(path));
    } catch (const std::runtime_error& e) {
        throw LineFault(path, e.what());
    }
}

void WriteEncyclopediaScreens(const fs::path& spr) {
    WriteBanks(spr);
    WriteBackgrounds(spr);
}

} // namespace Velkgen::World2
