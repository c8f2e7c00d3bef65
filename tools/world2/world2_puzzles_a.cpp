/*
 * Paints the pictures and computes the tones of two puzzle folders, then joins both puzzles to the
 * sample world's install and disc trees. Sprites are drawn with Put, Disc and Box into RGBA
 * pictures and leave through WriteOne, backgrounds leave as JPEGs through WriteBackground, and
 * sounds come from WriteTone. WritePuzzlesWorldA runs the whole and has to come after the world's
 * own texts, legends and music are written, because it extends or copies them. It expects fresh
 * trees, since a second run would insert the legends again.
 */
#include "tools/world2/world2_puzzles_a.h"

#include "tools/apc/apc_writer.h"
#include "tools/apc/wav_writer.h"
#include "tools/spr/spr_writer.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_files.h"
#include "tools/world2/world2_objects.h"
#include "tools/world2/world2_views.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace Velkgen::World2 {

namespace {

using SprTool::BankSprite;
using SprTool::RgbaPicture;

// Pixels outside the picture are dropped, so shapes may hang over its edges. The pixel is
// replaced, not blended, alpha included. Colour values must lie in 0 to 255, as the cast keeps
// only the low eight bits.
void Put(RgbaPicture& p, int x, int y, const int rgb[3], int alpha = 255) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height)
        return;
    std::uint8_t* q = p.At(x, y);
    for (int c = 0; c < 3; ++c)
        q[c] = static_cast<std::uint8_t>(rgb[c]);
    q[3] = static_cast<std::uint8_t>(alpha);
}

// Paints a filled circle with a rim about one pixel wide in a third of the colour. It compares
// squared distances and so needs no root: with r = 4, distances squared from 9 to 16 are rim and
// those below 9 are fill.
void Disc(RgbaPicture& p, int cx, int cy, int r, const int rgb[3]) {
    const int edge[3] = {rgb[0] / 3, rgb[1] / 3, rgb[2] / 3};
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x) {
            const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d <= r * r)
                Put(p, x, y, d >= (r - 1) * (r - 1) ? edge : rgb);
        }
}

// The far edges x1 and y1 are left out, so a box from 1 to 9 covers the eight pixels 1 to 8, and
// one with x1 equal to x0 paints nothing.
void Box(RgbaPicture& p, int x0, int y0, int x1, int y1, const int rgb[3]) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            Put(p, x, y, rgb);
}

// One sprite in a bank with hot spots: drawn at the point (hx, hy) of the picture.
void WriteOne(const fs::path& path, const RgbaPicture& picture, int hx, int hy) {
    SprTool::BankOptions options;
    options.hotSpots = true;
    SprTool::WriteBank(path.string(), {BankSprite{picture, 0, 0, hx, hy}}, options);
}

// A full-screen overlay drawn at (320, 240): only what the callback paints shows.
template <class Paint> void WriteOverlay(const fs::path& path, Paint paint) {
    // The hot spot is the middle of the picture, so drawing it at (320, 240) puts picture pixel
    // (x, y) on screen pixel (x, y). The callbacks can therefore paint in screen coordinates.
    RgbaPicture picture(640, 480);
    paint(picture);
    WriteOne(path, picture, 320, 240);
}

// A short tone falling off, as a WAV file.
void WriteTone(const fs::path& path, double seconds, double pitch) {
    apc_tool::PcmSound sound;
    sound.rate = 22050;
    sound.channels = 1;
    // The fraction is cut off: 0.1 seconds gives 2205 frames and 0.4 seconds gives 8820.
    const auto frames = static_cast<std::size_t>(22050 * seconds);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 22050;
        // The peak of 7000 stays well inside 16 bits. The sine starts at zero, and the decay
        // leaves about 55% of the loudness after 0.1 seconds and 9% after 0.4.
        sound.samples.push_back(
            static_cast<std::int16_t>(7000 * std::exp(-t * 6) * std::sin(2 * std::numbers::pi * pitch * t)));
    }
    std::string error;
    if (!apc_tool::WriteWholeFile(path.string(), apc_tool::WriteWav(sound), &error))
        throw std::runtime_error("cannot write " + path.string() + ": " + error);
}

// A 640 x 480 JPEG painted by the callback on a ground of the colour with a darker frame.
template <class Paint> void WriteBackground(const fs::path& path, const int ground[3], Paint paint) {
    RgbaPicture picture(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            // The frame takes columns 0 to 25 and 615 to 639, and rows 0 to 25 and 455 to 479.
            const bool frame = x < 26 || x > 614 || y < 26 || y > 454;
            // Inside the frame, squares of 32 pixels alternate between the ground colour and one
            // 10 darker: a channel of 150 gives 150 and 140, and 50 in the frame. Each channel of
            // the ground must be at least 10, or the darker squares would wrap to bright values.
            const int shade = ((x / 32 + y / 32) % 2) * 10;
            const int rgb[3] = {frame ? ground[0] / 3 : ground[0] - shade,
                                frame ? ground[1] / 3 : ground[1] - shade,
                                frame ? ground[2] / 3 : ground[2] - shade};
            Put(picture, x, y, rgb);
        }
    // Painted after the ground, so the callback's shapes cover the squares and, where they reach
    // it, the frame.
    paint(picture);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(640 * 480 * 3);
    // JPEG has no alpha, so the fourth byte of each pixel is dropped.
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
        rgb.insert(rgb.end(), {picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]});
    WriteFile(path, EncodeJpeg(rgb, 640, 480));
}

// The shield's places (x, y), as the puzzle has them.
constexpr int kShieldPlaces[27][2] = {{191, 84},  {190, 104}, {188, 132}, {189, 148}, {202, 176}, {203, 200},
                                      {214, 161}, {214, 175}, {216, 190}, {218, 212}, {218, 235}, {232, 211},
                                      {231, 236}, {294, 155}, {295, 171}, {308, 144}, {308, 160}, {308, 179},
                                      {310, 197}, {323, 134}, {323, 144}, {323, 161}, {323, 178}, {323, 195},
                                      {335, 145}, {336, 162}, {336, 181}};

// Where the side places' images show their piece: the first and second side place and the green place.
constexpr int kSideSpots[3][2] = {{545, 150}, {585, 150}, {30, 110}};

} // namespace

// Needs at least seven entries in kShieldColours, as the big pieces and the side places run up to
// n = 6.
void WriteShieldsFolder(const fs::path& folder) {
    // Creates the puzzle's folder along with "sound" inside it, and is content if both are there
    // already.
    fs::create_directories(folder / "sound");
    const int ground[3] = {150, 120, 80};
    WriteBackground(folder / "bg.jpg", ground, [](RgbaPicture& p) {
        const int potArea[3] = {90, 70, 50}, pile[3] = {200, 190, 170}, side[3] = {170, 160, 140},
                  green[3] = {70, 130, 70}, big[3] = {120, 95, 60};
        Box(p, 476, 253, 555, 428, potArea);
        Disc(p, 428, 33, 35, pile);
        // Wide enough for both side spots: the pieces of radius 13 at x = 545 and 585 cover 532 to
        // 598, and this disc covers 516 to 614.
        Disc(p, 565, 150, 49, side);
        Disc(p, 28, 33, 49, green);
        Box(p, 16, 26, 60, 195, green);
        Box(p, 144, 218, 235, 350, big);
    });
    // A round piece of size 26 has its centre at 13 and radius 12, so the hot spot (13, 13) given
    // below is the disc's centre. A square piece keeps a clear border of one pixel.
    auto piece = [](int size, int n, bool round) {
        RgbaPicture p(size, size);
        if (round)
            Disc(p, size / 2, size / 2, size / 2 - 1, kShieldColours[n]);
        else
            Box(p, 1, 1, size - 1, size - 1, kShieldColours[n]);
        return p;
    };
    for (int n = 0; n < 6; ++n)
        WriteOne(folder / ("smallp" + std::to_string(n) + ".spr"), piece(10, n, false), 5, 5);
    for (int n = 0; n < 7; ++n)
        WriteOne(folder / ("bigp" + std::to_string(n) + ".spr"), piece(26, n, true), 13, 13);
    // The pots stand 35 pixels apart, with centres from y = 270 to 410. With radius 15 they cover
    // 255 to 425, inside the pot area painted on the background from 253 to 427.
    for (int pot = 0; pot < 5; ++pot)
        WriteOverlay(folder / ("pal" + std::to_string(pot) + ".spr"),
                     [pot](RgbaPicture& p) { Disc(p, 515, 270 + 35 * pot, 15, kShieldColours[pot]); });
    // The file name carries the spot first and the colour second: "placep13.spr" shows colour 3 at
    // the second side spot.
    for (int set = 0; set < 3; ++set)
        for (int n = 0; n < 7; ++n)
            WriteOverlay(folder / ("placep" + std::to_string(set) + std::to_string(n) + ".spr"),
                         [set, n](RgbaPicture& p) {
                             Disc(p, kSideSpots[set][0], kSideSpots[set][1], 13, kShieldColours[n]);
                         });
    WriteOverlay(folder / "bouclier.spr", [](RgbaPicture& p) {
        const int feather[3] = {190, 150, 90}, mark[3] = {90, 60, 40};
        for (int y = 25; y < 256; ++y)
            for (int x = 132; x < 363; ++x) {
                // A ring about ten pixels wide around (247, 140). The loops reach 115 pixels to
                // each side of the centre, just past the outer radius of 114, so the ring is not
                // cut.
                const int d = (x - 247) * (x - 247) + (y - 140) * (y - 140);
                if (d < 114 * 114 && d >= 104 * 104)
                    Put(p, x, y, feather);
            }
        // Each mark is 3 x 3 pixels with the place at its centre, since Box leaves out the far
        // edge.
        for (const auto& place : kShieldPlaces)
            Box(p, place[0] - 1, place[1] - 1, place[0] + 2, place[1] + 2, mark);
    });
    // The name is made a std::string before it is compared with "win", because comparing two
    // character pointers would compare addresses. "win" lasts 0.4 seconds, the other tones 0.1.
    for (const auto& [name, pitch] : std::vector<std::pair<const char*, double>>{{"win", 660},
                                                                                 {"dp_green", 300},
                                                                                 {"dg_green", 320},
                                                                                 {"dp_white", 340},
                                                                                 {"dg_white", 360},
                                                                                 {"dp_small", 500},
                                                                                 {"dg_small", 520},
                                                                                 {"dp_big", 250},
                                                                                 {"dg_big", 270},
                                                                                 {"dp_boucl", 440},
                                                                                 {"dg_boucl", 460},
                                                                                 {"palette", 700}})
        WriteTone(folder / "sound" / (std::string(name) + ".wav"), std::string(name) == "win" ? 0.4 : 0.1,
                  pitch);
}

// Goods have their hot spot in the middle, while numbers and digits have it at the top-left
// corner; moving a hot spot here shifts the sprite on the screen.
void WriteTributeFolder(const fs::path& folder) {
    fs::create_directories(folder / "sound");
    const int ground[3] = {190, 170, 120};
    WriteBackground(folder / "bg1.jpg", ground, [](RgbaPicture& p) {
        const int heap[3] = {160, 140, 95}, stock[3] = {140, 120, 80};
        Box(p, 185, 175, 455, 315, heap);
        Box(p, 185, 315, 318, 455, heap);
        Box(p, 322, 315, 455, 455, heap);
        // The stock areas start at y = 26, the first row inside the frame.
        Box(p, 235, 26, 440, 150, stock);
        Box(p, 26, 26, 200, 135, stock);
        Box(p, 475, 26, 614, 155, stock);
    });
    // Goods: nine cotton cloaks of their own colours, the jaguar skin (9) and the shell (10).
    for (int n = 0; n < 11; ++n) {
        RgbaPicture p(30, 30);
        if (n == 9) {
            const int skin[3] = {220, 160, 40}, spot[3] = {60, 40, 20};
            Box(p, 2, 6, 28, 24, skin);
            // Odd spots sit six pixels lower than even ones, which makes a zigzag: the first
            // covers x 5 to 7 and y 10 to 12, the second x 10 to 12 and y 16 to 18. The last ends
            // at x = 27, still on the skin.
            for (int s = 0; s < 5; ++s)
                Box(p, 5 + 5 * s, 10 + (s % 2) * 6, 8 + 5 * s, 13 + (s % 2) * 6, spot);
        } else if (n == 10) {
            const int shell[3] = {245, 240, 225};
            Disc(p, 15, 15, 8, shell);
        } else {
            // The remainder keeps each channel within a byte. Cloak 0 is (60, 120, 30) and cloak 3
            // is (14, 240, 44); red alone already differs between all nine.
            const int cloak[3] = {(n * 70 + 60) % 256, (n * 40 + 120) % 256, (n * 90 + 30) % 256};
            Box(p, 4, 3, 26, 27, cloak);
        }
        WriteOne(folder / ("piece" + std::to_string(n) + ".spr"), p, 15, 15);
    }
    // Numbers: the unit dot, the twenty flag and the four-hundred feather, drawn from their top-left corners.
    const int ink[3] = {40, 25, 20};
    {
        RgbaPicture dot(10, 10);
        Disc(dot, 5, 5, 4, ink);
        WriteOne(folder / "num0.spr", dot, 0, 0);
        RgbaPicture flag(10, 20);
        // The pole is two pixels wide over the full height, and the cloth is 7 x 7 to its right.
        Box(flag, 1, 0, 3, 20, ink);
        Box(flag, 3, 1, 10, 8, ink);
        WriteOne(folder / "num1.spr", flag, 0, 0);
        RgbaPicture feather(10, 20);
        // The feather widens downwards by one pixel on each side every four rows, from one pixel
        // at the top to nine in the last rows.
        for (int y = 0; y < 20; ++y)
            Box(feather, 5 - y / 4, y, 5 + y / 4 + 1, y + 1, ink);
        WriteOne(folder / "num2.spr", feather, 0, 0);
    }
    // Digits 0-9 in seven segments, 10 x 14, from their top-left corners.
    constexpr int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    for (int d = 0; d < 10; ++d) {
        RgbaPicture p(10, 14);
        const int bits = kSegments[d];
        // The order must match the bits of kSegments: top, upper right, lower right, bottom, lower
        // left, upper left, middle. The digit 1 has the value 0x06, bits 1 and 2, and so gets the
        // two bars on the right.
        const int rects[7][4] = {{1, 0, 9, 2},  {8, 0, 10, 7}, {8, 7, 10, 14}, {1, 12, 9, 14},
                                 {0, 7, 2, 14}, {0, 0, 2, 7},  {1, 6, 9, 8}};
        for (int s = 0; s < 7; ++s)
            if ((bits >> s) & 1)
                Box(p, rects[s][0], rects[s][1], rects[s][2], rects[s][3], ink);
        WriteOne(folder / ("dig" + std::to_string(d) + ".spr"), p, 0, 0);
    }
    // As in the shields' folder, "win" is the one long tone and the rest last 0.1 seconds.
    for (const auto& [name, pitch] : std::vector<std::pair<const char*, double>>{{"win", 660},
                                                                                 {"dp_jag", 200},
                                                                                 {"dg_jag", 220},
                                                                                 {"dp_coton", 400},
                                                                                 {"dg_coton", 420},
                                                                                 {"dp_shell", 800},
                                                                                 {"dg_shell", 820}})
        WriteTone(folder / "sound" / (std::string(name) + ".wav"), std::string(name) == "win" ? 0.4 : 0.1,
                  pitch);
}

namespace {

// The colour objects' sprites, after the world's other objects: a pot of paint of each colour.
std::vector<RgbaPicture> ColourObjects() {
    std::vector<RgbaPicture> pictures;
    // The order fixes the object numbers: these pictures follow the world's own, so colour 0
    // becomes object kObjectCount, which is 11, and colour 4 becomes 15.
    for (int colour = 0; colour < 5; ++colour) {
        RgbaPicture p(30, 30);
        const int pot[3] = {110, 80, 50};
        Box(p, 6, 12, 24, 28, pot);
        // Drawn after the pot, so that the lower half of the disc covers the pot's top and the
        // paint seems to fill it.
        Disc(p, 15, 12, 9, kShieldColours[colour]);
        pictures.push_back(p);
    }
    return pictures;
}

} // namespace

void WritePuzzlesWorldA(const fs::path& descriptions, const fs::path& install, const fs::path& disc) {
    const fs::path game = install / "Data" / "Game";
    WriteShieldsFolder(install / "Data" / "Special" / "PuzlBclr");
    WriteTributeFolder(install / "Data" / "Special" / "PuzlTrib");
    // Writes the banks anew with the world's objects first and the colours after them. A later
    // call of WriteObjectBanks on this folder without the further pictures would lose the colours.
    WriteObjectBanks(install / "Data" / "Spr", ColourObjects());
    // The line break in front keeps the first added line from running on from the file's last
    // line.
    Append(game / "Nelom.msg", ToGameText("\n" + ReadFile(descriptions / "PuzzlesA.msg")));
    const std::string variables = ToGameText("\n" + ReadFile(descriptions / "PuzzlesA.var"));
    // Both variable files get the same text, so a variable added to "PuzzlesA.var" reaches both.
    Append(game / "Nelom.var", variables);
    Append(game / "Visit.var", variables);
    AppendScript(game / "Nelom.scp", descriptions / "PuzzlesA.scp");
    // The colour objects join the legends' object group.
    const fs::path legends = game / "Nelom.Leg";
    std::string text = ReadFile(legends);
    // Takes the first "{O" in the file as the group's opening; without one the build stops, as the
    // objects would have no group to join.
    const std::size_t objects = text.find("{O");
    if (objects == std::string::npos)
        throw std::runtime_error("no object group in " + legends.string());
    const std::size_t after = text.find('\n', objects);
    // The new entries go directly below the opening line, ahead of those already in the group.
    text.insert(after + 1, ToGameText(ReadFile(descriptions / "PuzzlesA.leg")));
    WriteFile(legends, std::vector<std::uint8_t>(text.begin(), text.end()));
    // The two musics.
    const fs::path music = disc / "Data" / "Music";
    // The puzzles' music is a copy of two of the world's own pieces, which must already be on the
    // disc tree. Overwriting is allowed so that a copy left by an earlier build does not make the
    // call fail.
    fs::copy_file(music / "theme.apc", music / "bouclier.apc", fs::copy_options::overwrite_existing);
    fs::copy_file(music / "credits.apc", music / "puzztrib.apc", fs::copy_options::overwrite_existing);
}

} // namespace Velkgen::World2
