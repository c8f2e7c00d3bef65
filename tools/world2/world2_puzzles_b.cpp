/*
 * Generates the files of three puzzles, with pictures, sprite banks and sounds computed in code
 * rather than loaded, and joins their texts to the game's own. WriteCourtyardPuzzles is the one
 * entry point: it runs the three folder writers, then extends the script, variable, message,
 * collected-text and legend files. The small helpers at the top draw into RGBA pictures for
 * sprites or into plain 640 x 480 RGB buffers for backgrounds, and the folder writers combine
 * them. The rest of the world has to be written first, since a music file is copied from the disc
 * tree and the legend file is edited in place.
 */
#include "tools/world2/world2_puzzles_b.h"

#include "tools/apc/apc_writer.h"
#include "tools/apc/wav_writer.h"
#include "tools/spr/spr_writer.h"
#include "tools/vkf/vkf_writer.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_files.h"
#include "tools/world2/world2_views.h"

#include <algorithm>
#include <array>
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

// The first object image the courtyard's objects use in "OBJECT.SPR".
constexpr int kFirstObjectImage = 6;

// The rectangle is half-open: x1 and y1 are the first column and row not painted. It is clipped to
// the picture, so callers may pass corners outside it, and an empty or reversed range paints
// nothing. Alpha is overwritten with the colour, not blended.
void Fill(RgbaPicture& picture, int x0, int y0, int x1, int y1, const std::array<int, 4>& rgba) {
    for (int y = std::max(y0, 0); y < std::min(y1, picture.height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, picture.width); ++x) {
            std::uint8_t* p = picture.At(x, y);
            for (std::size_t c = 0; c < 4; ++c)
                p[c] = static_cast<std::uint8_t>(rgba[c]);
        }
}

// A sprite bank of one picture, drawn with its hot spot at the point.
void WriteSprite(const fs::path& path, const RgbaPicture& picture, int hotX, int hotY) {
    fs::create_directories(path.parent_path());
    SprTool::BankOptions options;
    options.hotSpots = true;
    SprTool::WriteBank(path.string(), {{picture, 0, 0, hotX, hotY}}, options);
}

// A filled disc of the colour with a dark rim.
RgbaPicture Disc(int size, const std::array<int, 3>& rgb) {
    RgbaPicture picture(size, size);
    // With size 16, r is 8 and the centre is pixel 8, 8, the hot spot the pawns are written with.
    // Offsets run from -8 to 7, so the disc reaches one pixel further left and up than right and
    // down.
    const int r = size / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int dx = x - r, dy = y - r;
            // Pixels outside the circle keep what the new picture holds; only the disc gets alpha
            // 255.
            if (dx * dx + dy * dy > r * r)
                continue;
            const bool rim = dx * dx + dy * dy > (r - 2) * (r - 2);
            std::uint8_t* p = picture.At(x, y);
            for (std::size_t c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(rim ? rgb[c] / 3 : rgb[c]);
            p[3] = 255;
        }
    return picture;
}

// A short chirp that falls or rises, as a WAV file.
void WriteSound(const fs::path& path, double seconds, double from, double to) {
    apc_tool::PcmSound sound;
    sound.rate = 22050;
    sound.channels = 1;
    // The fraction is dropped: 0.15 seconds give 3307 frames. With no frames the loop below does
    // not run, so its division by the count is never reached.
    const auto frames = static_cast<std::size_t>(22050 * seconds);
    sound.samples.resize(frames);
    double phase = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double k = static_cast<double>(i) / static_cast<double>(frames);
        // The phase is summed step by step because the frequency changes with each sample;
        // multiplying the current frequency by the elapsed time would give a wrong pitch during
        // the sweep.
        phase += 2 * std::numbers::pi * (from + (to - from) * k) / 22050;
        // The half sine over the whole length starts at zero and ends near it, so the sound has no
        // click at either end. The peak of 7000 stays well inside 16 bits.
        sound.samples[i] = static_cast<std::int16_t>(7000 * std::sin(std::numbers::pi * k) * std::sin(phase));
    }
    WriteFile(path, apc_tool::WriteWav(sound));
}

// A 640 x 480 ground of the colour, checked lightly, with a darker frame outside 25-615 x 25-455.
std::vector<std::uint8_t> Ground(const std::array<int, 3>& ground) {
    std::vector<std::uint8_t> rgb(640 * 480 * 3);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 3];
            const bool frame = x < 25 || x > 615 || y < 25 || y > 455;
            for (std::size_t c = 0; c < 3; ++c) {
                // Squares of 32 pixels alternate between the colour and 10 less. Each component
                // given must be at least 10, or the shade goes negative and wraps in the cast to a
                // byte; 80 becomes 70, and 23 in the frame.
                const int shade = ground[c] - ((x / 32 + y / 32) % 2) * 10;
                p[c] = static_cast<std::uint8_t>(frame ? shade / 3 : shade);
            }
        }
    return rgb;
}

// Paints a square of 2 * half + 1 pixels a side, both ends included, so half 9 gives 19 pixels.
// The outermost ring is dark grey whatever the colour.
void Square(std::vector<std::uint8_t>& rgb, int cx, int cy, int half, const std::array<int, 3>& colour) {
    for (int y = cy - half; y <= cy + half; ++y)
        for (int x = cx - half; x <= cx + half; ++x) {
            // Clipped pixel by pixel, because the index below would otherwise run into the
            // neighbouring row or out of the buffer.
            if (x < 0 || x >= 640 || y < 0 || y >= 480)
                continue;
            const bool edge = std::abs(x - cx) == half || std::abs(y - cy) == half;
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 3];
            for (std::size_t c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(edge ? 30 : colour[c]);
        }
}

// ---- patolli

// The squares of both tracks where the pawns stand, the throw area's corner marked.
void WritePatolli(const fs::path& folder, const fs::path& music) {
    std::vector<std::uint8_t> board = Ground({150, 120, 80});
    // Each track goes out over squares 0-11 and comes back over 12-23. The first starts at 204,
    // 332, reaches 430, 112 at square 11, turns to 454, 128 at square 12 and ends at 229, 348; the
    // casts drop the half pixels. Where the tracks cross, the square drawn later covers the other.
    for (int p = 0; p < 24; ++p) {
        const int x0 =
            p < 12 ? static_cast<int>(225.0 + 20.5 * (p - 1)) : static_cast<int>(434.0 - 20.5 * (p - 13));
        const int y0 = p < 12 ? 332 - 20 * p : 20 * p - 112;
        Square(board, x0, y0, 9, {210, 80, 60});
        const int x1 = p < 12 ? 454 - 24 * p : 24 * p - 79;
        const int y1 = p < 12 ? 323 - 15 * p : 15 * p - 41;
        Square(board, x1, y1, 9, {70, 110, 200});
    }
    Square(board, 540, 220, 12, {230, 220, 150});
    WriteFile(folder / "bg.jpg", EncodeJpeg(board, 640, 480));
    for (int bean = 0; bean < 4; ++bean)
        for (int face = 0; face < 2; ++face) {
            // The picture depends on the face alone, so the four beans look the same; face 1 is
            // light with a dark dot. The hot spot 6, 4 is the middle of the 12 x 8 picture.
            RgbaPicture picture(12, 8);
            Fill(picture, 0, 0, 12, 8, {60, 40, 20, 255});
            Fill(picture, 1, 1, 11, 7,
                 face == 1 ? std::array<int, 4>{250, 250, 240, 255} : std::array<int, 4>{120, 80, 40, 255});
            if (face == 1)
                Fill(picture, 5, 3, 7, 5, {20, 20, 20, 255});
            WriteSprite(folder / ("de" + std::to_string(bean) + std::to_string(face) + ".spr"), picture, 6,
                        4);
        }
    for (int side = 0; side < 2; ++side)
        for (int pawn = 0; pawn < 4; ++pawn)
            for (int look = 0; look < 2; ++look) {
                std::array<int, 3> colour =
                    side == 0 ? std::array<int, 3>{200, 40, 30} : std::array<int, 3>{40, 80, 220};
                if (look == 1)
                    colour = {255, 230, 80};
                // Green rises by 12 per pawn to tell the four apart. The limit matters for look 1:
                // pawn 3 would reach 230 + 36 = 266, which the cast to a byte in Disc would turn
                // into 10.
                colour[1] = std::min(255, colour[1] + 12 * pawn);
                WriteSprite(folder / ("pion" + std::to_string(side) + std::to_string(pawn) +
                                      std::to_string(look) + ".spr"),
                            Disc(16, colour), 8, 8);
            }
    const fs::path sound = folder / "sound";
    WriteSound(sound / "win.wav", 0.4, 500, 1000);
    WriteSound(sound / "loose.wav", 0.4, 600, 200);
    WriteSound(sound / "finish.wav", 0.2, 700, 900);
    WriteSound(sound / "pusher.wav", 0.2, 300, 150);
    WriteSound(sound / "move.wav", 0.1, 400, 420);
    for (int n = 0; n < 3; ++n)
        WriteSound(sound / ("dices" + std::to_string(n) + ".wav"), 0.15, 1500 + 200 * n, 900);
    // The theme must already be in the disc's music folder, or the copy throws. Overwriting lets
    // the build run again over a tree that already holds the copy.
    fs::copy_file(music / "theme.apc", music / "pattolli.apc", fs::copy_options::overwrite_existing);
}

// ---- the poem

// Text drawn with the glyphs of the game's synthetic fonts.
void DrawText(RgbaPicture& picture, int x, int y, const std::string& text, const std::array<int, 4>& ink) {
    // Built at the first call and kept, so later lines of text reuse the same glyphs.
    static const Tools::VkfFont font = Tools::VkfSynthetic(Tools::VkfGlyphCount(0), 12, 0, 1);
    // Taken as unsigned, so a byte above 127 gives a valid index and not a negative one. A
    // character beyond the font's glyphs is skipped without moving the pen, and a line break is
    // not treated specially.
    for (unsigned char c : text) {
        if (c >= font.glyphs.size())
            continue;
        const Tools::VkfGlyph& g = font.glyphs[c];
        for (int row = 0; row < g.rows; ++row)
            for (int col = 0; col < g.columns; ++col)
                if (g.ink[static_cast<std::size_t>(row * g.columns + col)] != 0)
                    Fill(picture, x + g.xOffset + col, y + g.yOffset + row, x + g.xOffset + col + 1,
                         y + g.yOffset + row + 1, ink);
        x += g.advance;
    }
}

// A half of the poem: parchment 221 x 281 (half 0, drawn left of its point) or 261 x 281 (half 1, right of
// it), verses and the marks its labels point at.
RgbaPicture PoemHalf(int half) {
    const int width = half == 0 ? 221 : 261;
    RgbaPicture picture(width, 281);
    Fill(picture, 0, 0, width, 281, {90, 60, 30, 255});
    Fill(picture, 2, 2, width - 2, 279, {225, 205, 160, 255});
    const std::vector<std::string> verses =
        half == 0
            ? std::vector<std::string>{"Seules les fleurs", "et les chants", "demeurent sur", "la terre"}
            : std::vector<std::string>{"ou nous vivons.", "Nos amis s'en vont", "comme les plumes",
                                       "au vent."};
    for (std::size_t line = 0; line < verses.size(); ++line)
        DrawText(picture, half == 0 ? 20 : 30, 170 + 22 * static_cast<int>(line), verses[line],
                 {60, 30, 10, 255});
    // The marks: a flower and a bird on half 0, a sun, a drum, a feather and a glyph on half 1, each in its
    // label's window (offsets from the half's point, which is x 220 or 0 and y 140 in the picture).
    const int originX = half == 0 ? 220 : 0;
    // Each window is left, right, top, bottom, relative to the half's point.
    const std::vector<std::array<int, 4>> marks =
        half == 0 ? std::vector<std::array<int, 4>>{{-193, -144, -99, -54}, {-124, -67, -17, 17}}
                  : std::vector<std::array<int, 4>>{
                        {153, 214, -109, -58}, {62, 118, -97, -63}, {65, 115, 57, 92}, {36, 77, -21, 10}};
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const auto& m = marks[i];
        // The tone goes 60, 90, 120, 150. A sixth mark would make 200 - tone negative, so a longer
        // list needs another formula.
        const int tone = 60 + 30 * static_cast<int>(i);
        // The mark is inset by 4 pixels on each side, Fill's end being exclusive: the first of
        // half 0 covers x 31-72 and y 45-82. Marks are painted after the verses, so they stay
        // whole where the two meet.
        Fill(picture, originX + m[0] + 4, 140 + m[2] + 4, originX + m[1] - 3, 140 + m[3] - 3,
             {tone, 120, 200 - tone, 255});
    }
    return picture;
}

// The hot spots lie on the edges where the halves meet, the last column of half 0 and the first of
// half 1, both at row 140. Drawn at one point, the two therefore join into the whole sheet.
void WritePoem(const fs::path& folder) {
    WriteSprite(folder / "poeme0.spr", PoemHalf(0), 220, 140);
    WriteSprite(folder / "poeme1.spr", PoemHalf(1), 0, 140);
    const fs::path sound = folder / "sound";
    WriteSound(sound / "pickpoem.wav", 0.15, 800, 1000);
    WriteSound(sound / "plugpoem.wav", 0.3, 400, 1200);
    WriteSound(sound / "droppoem.wav", 0.15, 900, 600);
}

// ---- the skull rack

void WriteSkullRack(const fs::path& folder) {
    std::vector<std::uint8_t> rack = Ground({110, 100, 95});
    // Six poles, and the place of the poem behind the last.
    for (int pole = 0; pole < 6; ++pole) {
        // The poles stand at x 235 to 595, each 5 pixels wide. The loop below writes without
        // clipping, so a seventh at 667 would spill into the next row.
        const int x = 235 + 72 * pole;
        for (int y = 200; y < 480; ++y)
            for (int dx = -2; dx <= 2; ++dx) {
                std::uint8_t* p =
                    &rack[(static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x + dx)) * 3];
                p[0] = 70;
                p[1] = 50;
                p[2] = 30;
            }
    }
    WriteFile(folder / "bg.jpg", EncodeJpeg(rack, 640, 480));
    static constexpr int kHeights[4] = {67, 49, 49, 67};
    static constexpr std::array<std::array<int, 3>, 4> kTints = {
        {{235, 230, 215}, {215, 200, 170}, {190, 195, 205}, {240, 215, 200}}};
    for (int kind = 0; kind < 4; ++kind) {
        const int h = kHeights[kind];
        RgbaPicture bone(60, h);
        Fill(bone, 0, 0, 60, h, {80, 70, 60, 255});
        Fill(bone, 2, 2, 58, h - 2, {kTints[kind][0], kTints[kind][1], kTints[kind][2], 255});
        // Eye sockets of a skull, more or fewer by kind.
        for (int eye = 0; eye <= kind; ++eye)
            Fill(bone, 8 + 12 * eye, h / 3, 15 + 12 * eye, h / 3 + 8, {40, 30, 25, 255});
        // The hot spot is the middle of the bottom edge, so pieces of 49 and 67 rows stand on the
        // same base when drawn at the same point.
        WriteSprite(folder / ("bone" + std::to_string(kind) + ".spr"), bone, 30, h);
    }
    RgbaPicture poem(40, 56);
    Fill(poem, 0, 0, 40, 56, {90, 60, 30, 255});
    Fill(poem, 2, 2, 38, 54, {225, 205, 160, 255});
    for (int line = 0; line < 5; ++line)
        Fill(poem, 6, 8 + 9 * line, 34, 10 + 9 * line, {60, 30, 10, 255});
    WriteSprite(folder / "poeme.spr", poem, 20, 28);
    const fs::path sound = folder / "sound";
    WriteSound(sound / "win.wav", 0.4, 500, 1000);
    WriteSound(sound / "takeabon.wav", 0.12, 300, 500);
    WriteSound(sound / "friazbon.wav", 0.12, 500, 300);
    WriteSound(sound / "falinlov.wav", 0.3, 900, 300);
    WriteSound(sound / "letdrop0.wav", 0.12, 700, 500);
    WriteSound(sound / "letdrop1.wav", 0.12, 600, 400);
    WriteSound(sound / "bonbrek0.wav", 0.1, 200, 120);
    WriteSound(sound / "bonbrek1.wav", 0.1, 240, 140);
}

// ---- the courtyard's object legends (its scene, script and texts are descriptions)

// The five poem objects, each opening the poem (slot 7) from the icon bar.
std::string ObjectLegends() {
    // The order sets both numbers: POEME1 gets 520 and image 6, POEME3_3 gets 524 and image 10.
    // Inserting a name shifts those after it, which must keep matching the texts and the object
    // bank.
    const std::array<const char*, 5> names = {"POEME1", "POEME2", "POEME3_1", "POEME3_2", "POEME3_3"};
    std::string text = "; The poem's halves and the joined poem open the poem puzzle.\n";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += "[" + std::string(names[i]) + "]\npuzzle8\n" + std::to_string(520 + i) + "\n" +
                std::to_string(kFirstObjectImage + static_cast<int>(i)) + "\n";
    return text;
}

} // namespace

// The texts are appended, so a second run over the same tree would add them twice; start from
// freshly written game files. The descriptions named here are also listed in GameTexts of the
// read-back, which uses that list to report a misplaced one, so keep both in step.
void WriteCourtyardPuzzles(const fs::path& descriptions, const fs::path& install, const fs::path& disc) {
    const fs::path game = install / "Data" / "Game";
    const fs::path special = install / "Data" / "Special";
    WritePatolli(special / "PuzlPato", disc / "Data" / "Music");
    WritePoem(special / "PuzlPoem");
    WriteSkullRack(special / "PuzlTzmp");
    AppendScript(game / "Nelom.scp", descriptions / "PuzzlesB.scp");
    const std::string variables = ToGameText(ReadFile(descriptions / "PuzzlesB.var"));
    // The same variables go into both files, as the read-back's list of joined descriptions also
    // has it.
    Append(game / "Nelom.var", variables);
    Append(game / "Visit.var", variables);
    Append(game / "Nelom.msg", ToGameText(ReadFile(descriptions / "PuzzlesB.msg")));
    Append(game / "Nelom.min", ToGameText(ReadFile(descriptions / "PuzzlesB.min")));
    // The objects go into the legend file's object group, before the group that follows it.
    const fs::path legends = game / "Nelom.Leg";
    std::string text = ReadFile(legends);
    const std::size_t objects = text.find("{O");
    // The search starts past the two characters of the group's mark. If there is no object group
    // the missing position is passed on, so the one test below covers both that case and an object
    // group that comes last in the file. By then the folders and the other texts are already
    // written; only the legend file is untouched.
    const std::size_t next = objects == std::string::npos ? objects : text.find("\n{", objects + 2);
    if (next == std::string::npos)
        throw std::runtime_error("no object group to extend in " + legends.string());
    // One past the line break, so the new entries start on their own line and the next group's
    // brace still opens a line. In "{O", "A", "{P" on three lines, the break is found at 4 and the
    // text goes in at 5.
    text.insert(next + 1, ToGameText(ObjectLegends()));
    WriteFile(legends, std::vector<std::uint8_t>(text.begin(), text.end()));
}

} // namespace Velkgen::World2
