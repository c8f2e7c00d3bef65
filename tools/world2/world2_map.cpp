#include "tools/world2/world2_map.h"

#include "tools/scene/wam_writer.h"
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
namespace st = scene_tool;

namespace Velkgen::World2 {

namespace {

struct MapView {
    const char* code;
    std::int32_t id;
    const char* front; // the zone straight ahead
    const char* back;  // a zone behind, or null
    PanoramaKind panorama = PanoramaKind::SixJpg;
};

struct MapScene {
    const char* file;
    const char* place;
    std::int32_t placeId;
    std::vector<MapView> views;
    std::array<int, 3> tint;
};

const std::vector<MapScene>& Scenes() {
    static const std::vector<MapScene> scenes = {
        {"Village.wa2",
         "Village",
         20,
         // One view of each kind of panorama.
         {{"VI0001", 1, "Map", "Gate"},
          {"VI0002", 2, "Blood", nullptr, PanoramaKind::Jp6},
          {"VI0003", 3, "Skulls", nullptr, PanoramaKind::SixTga},
          {"VI0004", 4, "Save", nullptr, PanoramaKind::PanoramaFile}},
         {220, 190, 150}},
        {"quartier.wa2", "Quartier", 21, {{"QU0001", 1, "Map", nullptr}}, {200, 160, 120}},
        {"chapu.wa2", "Chapu", 22, {{"CH0001", 1, "Map", nullptr}}, {140, 200, 140}},
        {"marche.wa2", "Marche", 23, {{"MA0001", 1, "Map", nullptr}}, {240, 220, 110}},
        {"place.wa2", "Place", 24, {{"PL0001", 1, "Map", nullptr}}, {190, 190, 230}},
    };
    return scenes;
}

// The village's doors into the other places, around its first view: a zone towards (x, 0, z).
struct Door {
    const char* view;
    std::int32_t id;
    const char* zone;
    float x, z;
};
constexpr float kDiagonal = 0.70710678f;
constexpr Door kDoors[] = {{"VI0001", 71, "ToCourt", 1, 0},
                           {"VI0001", 72, "ToYard", -1, 0},
                           {"VI0001", 73, "ToWorkshop", kDiagonal, -kDiagonal},
                           {"VI0001", 74, "ToCourtyard", -kDiagonal, -kDiagonal},
                           {"VI0001", 75, "ToArchive", kDiagonal, kDiagonal}};

void WriteScenes(const fs::path& game, const fs::path& warp) {
    for (const MapScene& scene : Scenes()) {
        st::WamWriter writer;
        writer.Add(st::Lieu{scene.place, scene.placeId});
        for (const MapView& view : scene.views) {
            writer.Add(st::Vue{view.code, view.id, {0, 0, 0}});
            writer.Add(st::Zclic{3, 50 + view.id, view.front});
            AddSquareZone(writer, 0, 0, 1, 4.0f);
            if (view.back != nullptr) {
                writer.Add(st::Zclic{3, 60 + view.id, view.back});
                AddSquareZone(writer, 0, 0, -1, 4.0f);
            }
            for (const Door& door : kDoors)
                if (std::string(door.view) == view.code) {
                    writer.Add(st::Zclic{3, door.id, door.zone});
                    AddSquareZone(writer, door.x, 0, door.z, 3.0f);
                }
            // The village's four views in a ring: the first, whose sides hold doors, leads on from its
            // front left.
            const auto count = static_cast<std::int32_t>(scene.views.size());
            if (count > 1 && view.id == 1) {
                writer.Add(st::Zclic{1, 2, "Next"});
                AddSquareZone(writer, -kDiagonal, 0, kDiagonal, 3.0f);
            } else if (count > 1) {
                AddWays(writer, view.id - 1, view.id == count ? 1 : view.id + 1);
            }
            WriteFaces(warp, view.code,
                       std::string(scene.place) == "Village" ? VillageTint(view.id) : scene.tint,
                       view.panorama);
        }
        writer.End();
        if (!writer.Save((game / scene.file).string()))
            throw std::runtime_error("cannot write " + (game / scene.file).string());
    }
}

void WriteBinary(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A 640 x 480 picture: a ground of the colour with a border, and each rectangle outlined in dark.
std::vector<std::uint8_t> Picture(const std::array<int, 3>& ground,
                                  const std::vector<std::array<int, 4>>& outlines) {
    std::vector<std::uint8_t> rgb(640 * 480 * 3);
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * 640 + x) * 3];
            const bool border = x < 25 || x > 615 || y < 25 || y > 455;
            bool outline = false;
            for (const auto& r : outlines)
                outline = outline || (((x == r[0] || x == r[1]) && y >= r[2] && y <= r[3]) ||
                                      ((y == r[2] || y == r[3]) && x >= r[0] && x <= r[1]));
            for (int c = 0; c < 3; ++c) {
                const int shade = ground[static_cast<std::size_t>(c)] - ((x / 40 + y / 40) % 2) * 12;
                p[c] = static_cast<std::uint8_t>(border ? shade / 3 : outline ? 40 : shade);
            }
        }
    }
    return rgb;
}

// The map: the town's ground with the five districts' places darkened; each district's lit image a bright
// square at its image position.
void WriteMapPictures(const fs::path& spr) {
    const std::vector<std::array<int, 4>> districts = {{239, 299, 259, 319},
                                                       {95, 175, 254, 314},
                                                       {258, 318, 137, 197},
                                                       {84, 214, 396, 476},
                                                       {264, 354, 185, 255}};
    WriteBinary(spr / "Cbg.jpg", EncodeJpeg(Picture({170, 150, 110}, districts), 640, 480));
    for (std::size_t zone = 0; zone < districts.size(); ++zone) {
        const auto& r = districts[zone];
        const int w = r[1] - r[0], h = r[3] - r[2];
        SprTool::RgbaPicture lit(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = lit.At(x, y);
                const bool edge = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
                p[0] = edge ? 255 : 250;
                p[1] = edge ? 200 : static_cast<std::uint8_t>(180 + 15 * static_cast<int>(zone));
                p[2] = edge ? 40 : 90;
                p[3] = edge ? 255 : 160;
            }
        }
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
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

std::array<int, 3> VillageTint(std::int32_t view) {
    const std::array<int, 3>& tint = Scenes().front().tint;
    const int shift = 60 * (view - 1);
    return {tint[0] - shift, tint[1], std::min(tint[2] + shift, 255)};
}

void WriteDistrictWorld(const fs::path& descriptions, const fs::path& install, const fs::path& disc) {
    const fs::path game = install / "Data" / "Game";
    const fs::path spr = install / "Data" / "Spr";
    WriteScenes(game, disc / "Data" / "Warp");
    WriteMapPictures(spr);
    Append(game / "Nelom.msg", ToGameText("\n" + ReadDescription(descriptions / "Map.msg")));
    const std::string variables = ToGameText("\n" + ReadDescription(descriptions / "Map.var"));
    Append(game / "Nelom.var", variables);
    Append(game / "Visit.var", variables);
    Append(game / "Nelom.scp", ToGameText(ReadDescription(descriptions / "Map.scp")));
    // The map's music and ambience, and the skull rack's music.
    const fs::path music = disc / "Data" / "Music";
    fs::copy_file(music / "theme.apc", music / "Conque24.apc", fs::copy_options::overwrite_existing);
    fs::copy_file(music / "credits.apc", music / "tzompant.apc", fs::copy_options::overwrite_existing);
    fs::copy_file(music / "wind.apc", music / "Cpcp_01.apc", fs::copy_options::overwrite_existing);
}

} // namespace Velkgen::World2
