// The spider web of the sample world: the scene file "Toile.wam" (place 7), reached from the floor of the
// tower, holds the approach YU 198, the entrances 199 and 200, the four rings of sixteen cells 201-264 and
// the centre 265 as the web's generator lays them out, and the way out 314, which leads back to the tower.
// Its views share four panoramas: the approach and the entrances, the cells, the centre and the way out.
// The 3D folder "pz_araig" holds the web file "toile.vue" with the generator's cell positions, the eleven
// actor databases and their textures; the short videos of the catch (46) and of the sword's blow (48) and
// the pickups' sounds go with them.
#include "tools/araig/araig_actors.h"
#include "tools/araig/araig_toile.h"
#include "tools/araig/araig_web.h"
#include "tools/db/db_description.h"
#include "tools/tga/tga_writer.h"
#include "tools/world1/world1.h"
#include "tools/world1/world1_pictures.h"
#include "tools/world1/world1_views.h"

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velkgen::World1 {

namespace {

namespace fs = std::filesystem;

constexpr int kTower = 3;
constexpr int kWayOut = 314;

// The panorama a view shows: the cells share one, as do the approach and its entrances.
std::string PanoramaOf(int view) {
    if (view <= 200)
        return "yu0198.hnm";
    if (view < araig_tool::kWebCentre)
        return "yu0201.hnm";
    if (view == araig_tool::kWebCentre)
        return "yu0265.hnm";
    return "yu0314.hnm";
}

std::string ToileDescription() {
    std::string views = araig_tool::WebViewLines();
    // Each view's own panorama name becomes the shared one.
    for (int view = araig_tool::kWebApproach; view <= araig_tool::kWebCentre; ++view) {
        const std::string own = "vue " + araig_tool::WebViewName(view) + " " + std::to_string(view) + " ";
        const std::size_t at = views.find(own);
        if (at == std::string::npos)
            throw std::runtime_error("Toile.wam: the generator gave no view " + std::to_string(view));
        views.replace(at, own.size(), "vue " + PanoramaOf(view) + " " + std::to_string(view) + " ");
    }
    SceneText d;
    d.Line("# Toile.wam: the spider web, written by the world's builder from the web's generator.");
    d.Line("version 2.08");
    d.Line("lieu toile 7");
    d.Line("lien 0 " + std::to_string(kWayOut) + " " + std::to_string(kTower) + " Tolvaren.wam");
    d.Line(views.substr(0, views.size() - 1));
    // The way out: the approach behind, the tower ahead (another scene file).
    d.View(PanoramaOf(kWayOut), kWayOut);
    d.Line("destination - 198 0 0 999 999 999 999");
    d.Line("zclic 1 198 vers198");
    d.Line("point 0.25 -0.35 -1\npoint -0.25 -0.35 -1\npoint -0.25 0.45 -1\npoint 0.25 0.45 -1");
    d.Zone(2, kTower, "retour_tour", Box{-0.25, -0.35, 0.25, 0.45});
    d.Line("end");
    return d.Text();
}

void WritePanoramas(const std::vector<SceneView>& views, const fs::path& warp) {
    struct Look {
        int view; // whose zones are drawn; 0 none
        const char* name;
        Rgb colour;
        const char* label;
    };
    const Look looks[] = {
        {198, "yu0198.hnm", {110, 120, 90}, "TOILE"},
        {0, "yu0201.hnm", {70, 80, 70}, "TOILE - FILS"},
        {265, "yu0265.hnm", {90, 70, 60}, "TOILE - CENTRE"},
        {kWayOut, "yu0314.hnm", {120, 110, 80}, "SORTIE"},
    };
    for (const Look& look : looks) {
        std::vector<Zone> zones;
        for (const SceneView& view : views)
            if (view.id == look.view)
                zones = view.zones;
        std::array<HnmTool::RgbPicture, 6> faces;
        for (int face = 0; face < 6; ++face) {
            const double shade = face == 0 ? 1.0 : 0.75;
            const Rgb colour = {static_cast<int>(look.colour.r * shade),
                                static_cast<int>(look.colour.g * shade),
                                static_cast<int>(look.colour.b * shade)};
            faces[static_cast<std::size_t>(face)] =
                PaintFace(face, colour, std::string(look.label) + " - " + kFaceCodes[face], zones);
        }
        WritePanorama(warp / look.name, faces);
    }
}

// The web file, the actors' databases and their textures.
void WriteActors(const fs::path& folder) {
    const araig_tool::WebPositions cells = araig_tool::WebCellPositions();
    const std::string web = araig_tool::ToileText(cells);
    WriteBytes(folder / "toile.vue", web);
    for (const char* file : araig_tool::kActorDbFiles) {
        const Tools::DbDescriptionResult db =
            Tools::BuildDbFromDescription(araig_tool::ActorDbDescription(file));
        if (!db.ok)
            throw std::runtime_error(std::string(file) + ": " + db.error);
        WriteBytes(folder / file, db.bytes);
    }
    for (const araig_tool::ActorTexture& texture : araig_tool::ActorTextures()) {
        Tools::TgaPicture picture;
        picture.width = picture.height = 16;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // A lighter weave over the colour.
                const double light = (x % 4 == 0 || y % 4 == 0) ? 1.25 : 1.0;
                for (int shift : {0, 8, 16})
                    picture.pixels.push_back(static_cast<std::uint8_t>(
                        std::min(255.0, static_cast<double>(texture.rgb >> shift & 0xFF) * light)));
            }
        WriteBytes(folder / texture.name, Tools::EncodeTga(picture));
    }
}

} // namespace

WrittenDescriptions SpiderDescriptions() {
    return {{"Toile.wam", "world1_spider", ToileDescription()}};
}

void WriteSpiderViews(const fs::path& outFolder) {
    const std::vector<SceneView> views = WriteSceneFile(outFolder, SpiderDescriptions()[0]);
    const fs::path data = outFolder / "disc1" / "datas_t2";
    WritePanoramas(views, data / "warp");
    WriteActors(data / "3d" / "pz_araig");
    // The catch and the sword's blow; the caterpillar and the grasshopper taken.
    WriteVideo(data / "hnm" / "cine046.hnm", VideoFrames("title", 8, "ATTRAPE"));
    WriteVideo(data / "hnm" / "cine048.hnm", VideoFrames("title", 8, "COUP D'EPEE"));
    WriteTones(data / "apc" / "cine046.apc", {180, 150});
    WriteTones(data / "apc" / "cine048.apc", {600, 300});
    WriteTones(data / "apc" / "sound104.apc", {660, 880});
    WriteTones(data / "apc" / "sound105.apc", {880, 660});
}

} // namespace Velkgen::World1
