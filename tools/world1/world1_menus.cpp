/*
 * Draws the game's cursors, menu pages, buttons and credits backgrounds by arithmetic, and writes
 * them as sprite banks and TGA pictures. The helpers above build one picture each in memory;
 * WriteSprites gives a list of them their hot spots and writes them as one bank, where a picture's
 * place in the list is its sprite number. Full pages are plain RGB and go through WriteTga
 * instead. The three public functions don't depend on each other, but only the two that take a
 * folder create it.
 */
#include "tools/world1/world1_menus.h"

#include "tools/hnm/picture.h"
#include "tools/spr/spr_writer.h"
#include "tools/world1/world1_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Velkgen::World1 {

namespace {

constexpr int kCursorSize = 32;
// The animations of WriteInterfaceBank fill sprites 1 to 39; 0 and 40 to 47 keep their numbered
// squares.
constexpr int kBankSize = 48;
// Where the game starts the credits' lines.
constexpr int kCreditsLeft = 405;

// A framed square with its number.
SprTool::RgbaPicture NumberedSquare(int n, int size) {
    SprTool::RgbaPicture square(size, size);
    HnmTool::RgbPicture label(size, size);
    // The label is drawn on an RGB picture of its own, which then serves as a mask: a pixel whose
    // red isn't zero is ink. The other helpers that put text on a sprite do the same.
    DrawText(label, 1, (size - 16) / 2, 1, std::to_string(n), {255, 255, 255});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = square.At(x, y);
            const bool ink = label.rgb[static_cast<std::size_t>((y * size + x) * 3)] != 0;
            const bool frame = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
            // The test groups as (ink or frame), so both come out white and the rest is the dark
            // blue fill.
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
    // For 32 pixels the centre is 15.5, between two pixels, so the cross's arms are two pixels
    // thick: columns 15 and 16 both lie within 1 of it.
    const double centre = (kCursorSize - 1) / 2.0;
    // Steps run from 0 to steps - 1, so the frame after the last would be the first again and the
    // loop has no jump. As y grows downwards, the dot goes clockwise on the screen.
    const double angle = 2 * M_PI * step / steps;
    const double dotX = centre + 10 * std::cos(angle);
    const double dotY = centre + 10 * std::sin(angle);
    for (int y = 0; y < kCursorSize; ++y)
        for (int x = 0; x < kCursorSize; ++x) {
            std::uint8_t* p = frame.At(x, y);
            const double r = std::hypot(x - centre, y - centre);
            // The ring covers distances from 8.5 to 11.5 and the dot rides on its middle line, at
            // 10.
            const bool ring = std::abs(r - 10) < 1.5;
            const bool dot = std::hypot(x - dotX, y - dotY) < 3.5;
            const bool cross = (std::abs(x - centre) < 1 || std::abs(y - centre) < 1) && r < 4;
            // The dot and cross are tested before the ring, so the dot shows white where it covers
            // it. Pixels that match nothing are left untouched.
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

// A page's background: a gradient of its colour with its title at the top.
HnmTool::RgbPicture PageBackground(Rgb colour, const std::string& title) {
    HnmTool::RgbPicture picture(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            std::uint8_t* p = picture.At(x, y);
            // A percentage of the colour: 40 at the top, 119 at the bottom, and 6 more on every
            // other square of a 32-pixel chequer. It can reach 125, hence the cap at 255 below.
            const int shade = 40 + (y * 80) / 480 + ((x / 32 + y / 32) % 2) * 6;
            p[0] = static_cast<std::uint8_t>(std::min(255, colour.r * shade / 100));
            p[1] = static_cast<std::uint8_t>(std::min(255, colour.g * shade / 100));
            p[2] = static_cast<std::uint8_t>(std::min(255, colour.b * shade / 100));
        }
    DrawText(picture, (640 - TextWidth(title, 2)) / 2, 12, 2, title, {240, 230, 200});
    return picture;
}

// An opaque rounded box of size w x h in the colour, framed, with the label centred.
SprTool::RgbaPicture LabelledBox(int w, int h, Rgb colour, const std::string& label,
                                 Rgb ink = {255, 255, 255}) {
    // The colours are cut to bytes without a clamp, so callers must keep each component between 0
    // and 255.
    SprTool::RgbaPicture box(w, h);
    HnmTool::RgbPicture text(w, h);
    DrawText(text, (w - TextWidth(label, 1)) / 2, (h - 16) / 2, 1, label, {255, 255, 255});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distances to the nearest vertical and horizontal edge, which let one test serve all
            // four corners. A sum under 4 cuts ten pixels off each corner (4 + 3 + 2 + 1), and
            // sums 4 and 5 carry the frame along the slant.
            const int dx = std::min(x, w - 1 - x);
            const int dy = std::min(y, h - 1 - y);
            if (dx + dy < 4)
                continue; // the cut corners stay transparent
            std::uint8_t* p = box.At(x, y);
            const bool frame = dx < 2 || dy < 2 || dx + dy < 6;
            const bool ink2 = text.At(x, y)[0] != 0;
            // Ink goes over frame, and frame over fill.
            const Rgb c = ink2 ? ink : frame ? Rgb{230, 220, 180} : colour;
            p[0] = static_cast<std::uint8_t>(c.r);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.b);
            p[3] = 255;
        }
    return box;
}

// An option switch: what it switches, and below it its state.
SprTool::RgbaPicture Switch(const std::string& label, bool on) {
    constexpr int kW = 112;
    constexpr int kH = 44;
    // The box is made with an empty label because its own would be centred, while a switch needs
    // two lines, at 4 and 23.
    SprTool::RgbaPicture box = LabelledBox(kW, kH, on ? Rgb{60, 150, 60} : Rgb{70, 70, 70}, "");
    HnmTool::RgbPicture text(kW, kH);
    DrawText(text, (kW - TextWidth(label, 1)) / 2, 4, 1, label, {255, 255, 255});
    const std::string state = on ? "OUI" : "NON";
    DrawText(text, (kW - TextWidth(state, 1)) / 2, 23, 1, state, {255, 255, 255});
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (text.At(x, y)[0] != 0) {
                std::uint8_t* p = box.At(x, y);
                // Only the colour is set here; the alpha stays as LabelledBox left it, so text
                // can't fill in a cut corner.
                p[0] = p[1] = p[2] = 255;
            }
    return box;
}

// A round button of that diameter in frame f of frames: a ring with a dot going round it, the label
// across the middle.
SprTool::RgbaPicture Dial(int size, int f, int frames, Rgb colour, const std::string& label) {
    SprTool::RgbaPicture dial(size, size);
    HnmTool::RgbPicture text(size, size);
    DrawText(text, (size - TextWidth(label, 1)) / 2, (size - 16) / 2, 1, label, {255, 255, 255});
    const double centre = (size - 1) / 2.0;
    const double radius = size / 2.0 - 1;
    const double angle = 2 * M_PI * f / frames;
    // The dot's path runs 5 inside the edge and the dot reaches less than 3 from its middle, so it
    // stays clear of the rim, which takes the outer 2.
    const double dotX = centre + (radius - 5) * std::cos(angle);
    const double dotY = centre + (radius - 5) * std::sin(angle);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double r = std::hypot(x - centre, y - centre);
            if (r > radius)
                continue;
            std::uint8_t* p = dial.At(x, y);
            // Each test below overrides the one before it: fill, rim, dot, then label, so the text
            // stays readable when the dot passes behind it.
            Rgb c = colour;
            if (radius - r < 2)
                c = {230, 220, 180};
            if (std::hypot(x - dotX, y - dotY) < 3)
                c = {255, 240, 120};
            if (text.At(x, y)[0] != 0)
                c = {255, 255, 255};
            p[0] = static_cast<std::uint8_t>(c.r);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.b);
            p[3] = 255;
        }
    return dial;
}

// A full-screen panel: transparent but for the framed box at (left, top).
SprTool::RgbaPicture Panel(int left, int top, int w, int h, Rgb colour, const std::string& label) {
    SprTool::RgbaPicture panel(640, 480);
    const SprTool::RgbaPicture box = LabelledBox(w, h, colour, label);
    // Whole rows are copied, four bytes a pixel, transparent corners included. Nothing is clipped,
    // so left + w must not pass 640 nor top + h 480; the player page's box, for one, ends at 560
    // and 220.
    for (int y = 0; y < h; ++y)
        std::copy_n(box.At(0, y), static_cast<std::size_t>(w) * 4, panel.At(left, y + top));
    return panel;
}

// A centred hot spot is half the size, rounded down; otherwise it is the top left corner. Each
// sprite is measured by itself, so pictures of different sizes can share a bank.
void WriteSprites(const std::filesystem::path& path, const std::vector<SprTool::RgbaPicture>& pictures,
                  bool centred = true) {
    std::vector<SprTool::BankSprite> sprites(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        sprites[i].picture = pictures[i];
        sprites[i].hotX = centred ? pictures[i].width / 2 : 0;
        sprites[i].hotY = centred ? pictures[i].height / 2 : 0;
    }
    SprTool::BankOptions options;
    options.hotSpots = true;
    SprTool::WriteBank(path.string(), sprites, options);
}

} // namespace

void WriteInterfaceBank(const std::filesystem::path& path) {
    struct Animation {
        int first, end;
        Rgb colour;
    };
    // Each range stops before its end: 12, 12 and 15 frames. They must not overlap, since a later
    // match would replace the earlier picture.
    const Animation animations[] = {
        {1, 13, {60, 220, 60}}, {13, 25, {240, 220, 40}}, {25, 40, {230, 60, 50}}};
    std::vector<SprTool::BankSprite> sprites(kBankSize);
    for (int n = 0; n < kBankSize; ++n) {
        SprTool::BankSprite& sprite = sprites[static_cast<std::size_t>(n)];
        sprite.picture = NumberedSquare(n, kCursorSize);
        // A sprite inside a range swaps its square for a cursor frame: sprite 24 is step 11 of 12
        // in the second range, with the dot at 330 degrees.
        for (const Animation& a : animations)
            if (n >= a.first && n < a.end)
                sprite.picture = CursorFrame(n - a.first, a.end - a.first, a.colour);
        // Squares and cursor frames have the same size, so one hot spot, 16, 16, suits both.
        sprite.hotX = kCursorSize / 2;
        sprite.hotY = kCursorSize / 2;
    }
    SprTool::BankOptions options;
    options.hotSpots = true;
    SprTool::WriteBank(path.string(), sprites, options);
}

// Pictures are numbered from 1, and the names come back in that order, without the folder. A count
// of zero gives an empty list.
std::vector<std::string> WriteCreditsBackgrounds(const std::filesystem::path& folder, int count) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> names;
    for (int n = 1; n <= count; ++n) {
        HnmTool::RgbPicture picture(640, 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                std::uint8_t* p = &picture.rgb[static_cast<std::size_t>((y * 640 + x) * 3)];
                // The remainders give each number its own tint and keep the sums within a byte:
                // red is at most 20 + 119 + 59 = 198. Number 3 has 159 % 120 = 39, so its red
                // starts at 59 in the top row.
                p[0] = static_cast<std::uint8_t>(20 + (n * 53) % 120 + y / 8);
                p[1] = static_cast<std::uint8_t>(20 + (n * 31) % 100 + x / 10);
                p[2] = static_cast<std::uint8_t>(40 + (n * 71) % 140);
                // The credits' lines stand on the right, from x = 405: a dark band there keeps them legible.
                if (x >= kCreditsLeft - 8)
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<std::uint8_t>(p[c] / 4);
            }
        char label[16];
        std::snprintf(label, sizeof label, "%02d", n);
        // Drawn after the band is darkened, so the number keeps its full brightness although it
        // stands inside it.
        DrawText(picture, 640 - 8 - TextWidth(label, 2), 480 - 40, 2, label, {230, 230, 230});
        char name[32];
        std::snprintf(name, sizeof name, "f_cred%02d.tga", n);
        WriteTga(folder / name, picture);
        names.push_back(name);
    }
    return names;
}

// Writes everything into the folder, but returns only the names of the background pictures, not
// those of the sprite banks.
std::vector<std::string> WriteMenuBanks(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);

    // The cursor: an arrow whose tip is its hot spot.
    SprTool::RgbaPicture arrow(16, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 16; ++x) {
            // The left side is upright, the right side moves out a pixel every two rows, and the
            // bottom slants back up. The two slopes meet at column 8, and rows 20 to 23 stay
            // empty.
            const bool inside = x <= y / 2 + 1 && y < 20 - x / 2;
            const bool edge = inside && (x == 0 || x == y / 2 + 1 || y == 19 - x / 2);
            if (!inside)
                continue;
            std::uint8_t* p = arrow.At(x, y);
            p[0] = p[1] = p[2] = edge ? 0 : 255;
            p[3] = 255;
        }
    // Not centred: the tip is drawn at 0, 0, and the hot spot has to be there too.
    WriteSprites(folder / "curseur.spr", {arrow}, false);

    const struct {
        const char* file;
        Rgb colour;
        const char* title;
    } backgrounds[] = {{"f_player.tga", {90, 110, 170}, "TOLVAREN II"},
                       {"f_main.tga", {120, 100, 80}, "MENU"},
                       {"f_option.tga", {80, 130, 110}, "OPTIONS"},
                       {"f_son.tga", {130, 90, 130}, "SON"},
                       {"f_load.tga", {100, 100, 140}, "PARTIES"}};
    std::vector<std::string> names;
    for (const auto& b : backgrounds) {
        WriteTga(folder / b.file, PageBackground(b.colour, b.title));
        names.push_back(b.file);
    }

    // Panels: the player page's frame, the question box, and the main page's three panels beside
    // their buttons.
    WriteSprites(folder / "c_player.spr", {Panel(220, 90, 340, 130, {50, 60, 100}, "")});
    // This one is only the box itself, so its hot spot is the box's own middle, 100, 50.
    WriteSprites(folder / "c_yn.spr", {LabelledBox(200, 100, {60, 50, 40}, "")});
    WriteSprites(folder / "c_opt.spr", {Panel(440, 40, 70, 90, {70, 110, 90}, "OPT")});
    WriteSprites(folder / "c_son.spr", {Panel(300, 210, 50, 80, {110, 80, 110}, "SON")});
    WriteSprites(folder / "c_load.spr", {Panel(150, 230, 80, 90, {80, 80, 120}, "CD")});

    const struct {
        const char* file;
        int size;
        Rgb colour;
        const char* label;
    } dials[] = {{"a_exit.spr", 56, {150, 50, 50}, "EXIT"},   {"a_load.spr", 56, {60, 90, 150}, "LOAD"},
                 {"a_save.spr", 56, {60, 130, 80}, "SAVE"},   {"a_toolbx.spr", 64, {90, 120, 90}, "OPT"},
                 {"a_baffle.spr", 64, {120, 80, 120}, "SON"}, {"a_disc.spr", 60, {80, 80, 140}, "CD"},
                 {"a_harpe.spr", 48, {140, 110, 60}, "MUS"},  {"a_hp.spr", 48, {90, 110, 140}, "DIAL"},
                 {"a_cloche.spr", 48, {140, 120, 40}, "FX"},  {"a_wait.spr", 48, {100, 100, 100}, "..."}};
    for (const auto& d : dials) {
        std::vector<SprTool::RgbaPicture> frames;
        // Twenty frames move the dot 18 degrees each; the count passed to Dial must equal the
        // loop's, or the turn won't close.
        for (int f = 0; f < 20; ++f)
            frames.push_back(Dial(d.size, f, 20, d.colour, d.label));
        WriteSprites(folder / d.file, frames);
    }

    // The five players: a box, and a lighter one under the mouse.
    const struct {
        const char* file;
        Rgb colour;
        const char* label;
    } players[] = {{"b_gala.spr", {160, 60, 60}, "1"},
                   {"b_lune.spr", {60, 160, 60}, "2"},
                   {"b_sol.spr", {60, 60, 160}, "3"},
                   {"b_star.spr", {160, 160, 60}, "4"},
                   {"b_ter.spr", {60, 160, 160}, "5"}};
    for (const auto& p : players) {
        // The cap matters only for components above 185; the brightest here, 160, becomes 230.
        const Rgb light = {std::min(255, p.colour.r + 70), std::min(255, p.colour.g + 70),
                           std::min(255, p.colour.b + 70)};
        // The order is what tells the two apart: sprite 0 is the plain box, sprite 1 the lighter
        // one.
        WriteSprites(folder / p.file,
                     {LabelledBox(44, 44, p.colour, p.label), LabelledBox(44, 44, light, p.label)});
    }

    const struct {
        const char* file;
        int w, h;
        Rgb colour;
        const char* label;
    } buttons[] = {
        {"b_oui.spr", 48, 28, {60, 120, 60}, "OUI"},    {"b_non.spr", 48, 28, {140, 60, 60}, "NON"},
        {"b_back.spr", 80, 32, {90, 90, 90}, "RETOUR"}, {"b_rezo.spr", 96, 32, {70, 90, 130}, "RESOLUTION"},
        {"b_cd1.spr", 200, 60, {60, 60, 110}, "CD 1"},  {"b_cd2.spr", 200, 60, {60, 60, 110}, "CD 2"},
        {"b_cd3.spr", 200, 60, {60, 60, 110}, "CD 3"},  {"b_cd4.spr", 200, 60, {60, 60, 110}, "CD 4"},
        {"b_erase.spr", 64, 32, {140, 60, 40}, "EFF"},  {"b_dfull.spr", 220, 60, {120, 60, 40}, "!"},
        {"b_derr.spr", 220, 60, {120, 40, 40}, "!"}};
    for (const auto& b : buttons)
        WriteSprites(folder / b.file, {LabelledBox(b.w, b.h, b.colour, b.label)});

    // The option switches, off and on, each with what it switches.
    const struct {
        const char* file;
        const char* label;
    } switches[] = {{"s_sub.spr", "SOUS-TITRES"}, {"s_cross.spr", "VISEUR"}, {"s_xyinv.spr", "SOURIS INV."}};
    for (const auto& s : switches)
        WriteSprites(folder / s.file, {Switch(s.label, false), Switch(s.label, true)});

    // The sliders' tracks and knobs.
    WriteSprites(folder / "m_son.spr", {LabelledBox(130, 12, {40, 40, 50}, "")});
    WriteSprites(folder / "g_son.spr", {LabelledBox(14, 20, {230, 220, 160}, "")});
    WriteSprites(folder / "m_load.spr", {LabelledBox(12, 210, {40, 40, 50}, "")});
    WriteSprites(folder / "g_load.spr", {LabelledBox(20, 14, {230, 220, 160}, "")});

    // The save thumbnails, numbered.
    std::vector<SprTool::RgbaPicture> thumbnails;
    // Red climbs from 60 to 200 and blue falls from 160 to 76, so eight thumbnails stay within a
    // byte; at ten or more, red would reach 240 and then pass 255.
    for (int n = 0; n < 8; ++n)
        thumbnails.push_back(LabelledBox(
            50, 50, {static_cast<int>(60 + n * 20), 80, static_cast<int>(160 - n * 12)}, std::to_string(n)));
    WriteSprites(folder / "save.spr", thumbnails);
    return names;
}

} // namespace Velkgen::World1
