/*
 * Draws the map's pictures in memory and adds the map's texts and sounds to install and disc trees
 * that are already built. WriteDistrictWorld drives it: WriteMapPictures goes first, passing
 * pixels from Picture through EncodeJpeg to WriteBinary and the lit squares to SprTool::WriteBank,
 * then the descriptions are appended and three tracks copied. Nothing is undone when a step
 * throws, so the earlier output stays on disk. VillageTint stands apart and touches no file.
 */
#include "tools/world2/world2_map.h"

#include "tools/description_lines.h"
#include "tools/spr/spr_writer.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_files.h"
#include "tools/world2/world2_views.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace Velkgen::World2 {

namespace {

void WriteBinary(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too: writing to a stream already in a failed state does nothing
    // and leaves the state set. The folder must exist, as ofstream creates none.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A 640 x 480 picture: a ground of the colour with a border, and each rectangle outlined in dark.
std::vector<std::uint8_t> Picture(const std::array<int, 3>& ground,
                                  const std::vector<std::array<int, 4>>& outlines) {
    // Three bytes a pixel, row by row from the top: the pixel at x = 2, y = 1 starts at (640 + 2)
    // * 3 = 1926.
    std::vector<std::uint8_t> rgb(640 * 480 * 3);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
            const bool border = x < 25 || x > 615 || y < 25 || y > 455;
            bool outline = false;
            // Each rectangle is left, right, top, bottom, with all four edges inclusive, unlike
            // the left, top, right, bottom of the menus' Rect.
            for (const auto& r : outlines)
                outline = outline || (((x == r[0] || x == r[1]) && y >= r[2] && y <= r[3]) ||
                                      ((y == r[2] || y == r[3]) && x >= r[0] && x <= r[1]));
            for (int c = 0; c < 3; ++c) {
                // A checker of 40-pixel squares, every other one 12 darker: a ground of 170 gives
                // 170 or 158. Nothing clamps the result, so a ground colour has to stay within 12
                // to 255.
                const int shade = ground[static_cast<std::size_t>(c)] - ((x / 40 + y / 40) % 2) * 12;
                // The border wins over an outline, at a third of the shade: 170 becomes 56.
                p[c] = static_cast<std::uint8_t>(border ? shade / 3 : outline ? 40 : shade);
            }
        }
    }
    return rgb;
}

// The map: the town's ground with the five districts' places darkened; each district's lit image a bright
// square at its image position.
void WriteMapPictures(const fs::path& spr) {
    // The order counts: a district's index here is the number in its CZone file's name and sets
    // its shade of green.
    const std::vector<std::array<int, 4>> districts = {{239, 299, 259, 319},
                                                       {95, 175, 254, 314},
                                                       {258, 318, 137, 197},
                                                       {84, 214, 396, 476},
                                                       {264, 354, 185, 255}};
    WriteBinary(spr / "Cbg.jpg", EncodeJpeg(Picture({170, 150, 110}, districts), 640, 480));
    for (std::size_t zone = 0; zone < districts.size(); ++zone) {
        const auto& r = districts[zone];
        // The first district, 239 to 299 by 259 to 319, gives a 60 x 60 image.
        const int w = r[1] - r[0], h = r[3] - r[2];
        SprTool::RgbaPicture lit(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = lit.At(x, y);
                const bool edge = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
                p[0] = edge ? 255 : 250;
                // Green runs from 180 for district 0 to 240 for district 4; a seventh entry would
                // reach 270 and wrap in the byte.
                p[1] = edge ? 200 : static_cast<std::uint8_t>(180 + 15 * static_cast<int>(zone));
                p[2] = edge ? 40 : 90;
                // Alpha: the three-pixel edge is opaque, the inside partly transparent at 160 of
                // 255.
                p[3] = edge ? 255 : 160;
            }
        }
        // Only the size comes from the rectangle; the sprite's four numbers are zero, so its place
        // on the map is not stored in the bank.
        SprTool::WriteBank((spr / ("CZone" + std::to_string(zone) + ".spr")).string(), {{lit, 0, 0, 0, 0}},
                           {});
    }
    WriteBinary(spr / "pSang.jpg", EncodeJpeg(Picture({150, 60, 50}, {{467, 581, 338, 446},
                                                                      {341, 394, 309, 395},
                                                                      {327, 416, 404, 454},
                                                                      {220, 292, 335, 440},
                                                                      {104, 161, 315, 418},
                                                                      {450, 605, 134, 301},
                                                                      {310, 415, 161, 302},
                                                                      {92, 172, 240, 288}}),
                                              640, 480));
    WriteBinary(spr / "pTzomp.jpg", EncodeJpeg(Picture({200, 195, 180}, {{35, 139, 204, 272},
                                                                         {142, 382, 175, 290},
                                                                         {497, 600, 179, 296},
                                                                         {268, 414, 339, 431}}),
                                               640, 480));
}

std::string ReadDescription(const fs::path& path) {
    return description_text::ReadDescriptionFile(path);
}

} // namespace

std::array<int, 3> VillageTint(std::int32_t view) {
    constexpr std::array<int, 3> tint = {220, 190, 150};
    // Red falls and blue rises by 60 a view: view 1 is 220, 190, 150 and view 2 is 160, 190, 210.
    // Blue stops at 255 from view 3 on, so red alone, 100 against 40, tells views 3 and 4 apart. A
    // view 5 would make red negative.
    const int shift = 60 * (view - 1);
    return {tint[0] - shift, tint[1], std::min(tint[2] + shift, 255)};
}

void WriteDistrictWorld(const fs::path& descriptions, const fs::path& install, const fs::path& disc) {
    const fs::path game = install / "Data" / "Game";
    const fs::path spr = install / "Data" / "Spr";
    WriteMapPictures(spr);
    // The leading line break keeps the first added line from running on from the file's last one.
    Append(game / "Nelom.msg", ToGameText("\n" + ReadDescription(descriptions / "Map.msg")));
    // Converted once, so that both variable files receive the same text.
    const std::string variables = ToGameText("\n" + ReadDescription(descriptions / "Map.var"));
    Append(game / "Nelom.var", variables);
    Append(game / "Visit.var", variables);
    AppendScript(game / "Nelom.scp", descriptions / "Map.scp");
    // The map's music and ambience, and the skull rack's music.
    const fs::path music = disc / "Data" / "Music";
    // The three source tracks must already be in the disc's music folder, or copy_file throws;
    // overwriting lets a build run again over an earlier tree.
    fs::copy_file(music / "theme.apc", music / "Conque24.apc", fs::copy_options::overwrite_existing);
    fs::copy_file(music / "credits.apc", music / "tzompant.apc", fs::copy_options::overwrite_existing);
    fs::copy_file(music / "wind.apc", music / "Cpcp_01.apc", fs::copy_options::overwrite_existing);
}

} // namespace Velkgen::World2
