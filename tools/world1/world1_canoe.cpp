// The canoe's data in the sample world, for its view YU 402 (the scene file "Pirogue.wam", described in
// tools/world1/data/pirogue.wam.txt): the script allows the canoe there, and a click on the boat on the
// front face starts it. The canoe's data lie in the 3D folder's "pz_pirog" on the first disc: the river, the
// tiles' depth renders (with the ground sprites "SolPirog.spr" made from the same ground), the background
// "fdpuzzle.tga", the canoe at rest "C1.db" with the puzzle's camera and its five animations, the seven
// coloured stones; the progress sprites "ponPirog.spr" and the stones' sounds go with them.
#include "tools/db/db_description.h"
#include "tools/pirog/pirog_depth.h"
#include "tools/pirog/pirog_river.h"
#include "tools/tga/tga_writer.h"
#include "tools/world1/world1.h"
#include "tools/world1/world1_views.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velkgen::World1 {

namespace {

namespace fs = std::filesystem;
using SprTool::RgbaPicture;

// A .db file from its description; throws naming the file.
void WriteDb(const fs::path& path, const std::string& description) {
    const Tools::DbDescriptionResult db = Tools::BuildDbFromDescription(description);
    if (!db.ok)
        throw std::runtime_error(path.string() + ": " + db.error);
    WriteBytes(path, db.bytes);
}

// The canoe: a hull with a paddler, rocking over its frames; each animation rocks its own way. C1 carries
// the camera the puzzle takes as its first.
std::string CanoeDescription(const std::string& name, int frames, float roll, bool withCamera) {
    std::string d = "# The canoe " + name + ".\n";
    d += "material coque_" + name + "\n  texture coque.tga\n  colours FFFFFFFF FFFFFFFF FFFFFFFF FF000000\n";
    d +=
        "material rameur_" + name + "\n  texture rameur.tga\n  colours FFFFFFFF FFFFFFFF FFFFFFFF FF000000\n";
    d += "mesh coque_" + name + "\n  box 6 3 22 coque_" + name + "\n";
    d += "mesh rameur_" + name + "\n  box 3 6 3 rameur_" + name + "\n  move 0 -4 0\n";
    d += "node pirogue_" + name + "\n  uses coque_" + name + "\n";
    d += "node rameur_" + name + "\n  uses rameur_" + name + "\n  parent pirogue_" + name + "\n";
    d += "animation rameur_" + name + "\n  frames " + std::to_string(frames) + "\n";
    const float s = std::sin(roll / 2), c = std::cos(roll / 2);
    d += "  rotation 0 0 0 0 1\n";
    d += "  rotation " + std::to_string(frames / 2) + " 0 0 " + std::to_string(s) + " " + std::to_string(c) +
         "\n";
    d += "  rotation " + std::to_string(frames) + " 0 0 0 1\n";
    if (withCamera)
        d += "camera C1\n  position 396.495 -487.656 250.764\n";
    return d;
}

struct Stone {
    const char* file;
    std::uint32_t colour; // 0xRRGGBB
};
// The stones in the puzzle's order of their records: white, blue, yellow, orange, red, green, violet.
constexpr Stone kStones[] = {{"PRbc.db", 0xF0F0F0}, {"PRbf.db", 0x3050E0}, {"PRjn.db", 0xF0D020},
                             {"PRog.db", 0xF08020}, {"PRrg.db", 0xE02020}, {"PRve.db", 0x20C040},
                             {"PRvi.db", 0x9030C0}};

// A texture of one colour, darker at its edges so that the faces of a box stand apart.
void WriteTexture(const fs::path& path, std::uint32_t colour) {
    Tools::TgaPicture picture;
    picture.width = 8;
    picture.height = 8;
    picture.pixelDepth = 24;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int shade = x == 0 || y == 0 || x == 7 || y == 7 ? 2 : 1;
            for (const int shift : {0, 8, 16})
                picture.pixels.push_back(static_cast<std::uint8_t>(((colour >> shift) & 0xFF) / shade));
        }
    fs::create_directories(path.parent_path());
    Tools::WriteTgaFile(path.string(), picture);
}

std::string StoneDescription(const Stone& stone) {
    const std::string name = std::string(stone.file).substr(0, 4);
    return "# A stone of the river.\nmaterial " + name + "\n  texture " + name +
           ".tga\n  colours FFFFFFFF FFFFFFFF FFFFFFFF FF000000\nmesh " + name + "\n  box 7 7 9 " + name +
           "\n  move 0 0 4\nnode " + name + "\n  uses " + name + "\n";
}

// The ground round the board: dark earth, lighter towards the middle.
void WriteBackground(const fs::path& path) {
    Tools::TgaPicture picture;
    picture.width = 640;
    picture.height = 480;
    picture.pixelDepth = 24;
    picture.topDown = true;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const double d = std::hypot((x - 320) / 320.0, (y - 260) / 240.0);
            const double light = std::max(0.35, 1.0 - 0.5 * d);
            picture.pixels.push_back(static_cast<std::uint8_t>(40 * light));  // blue
            picture.pixels.push_back(static_cast<std::uint8_t>(80 * light));  // green
            picture.pixels.push_back(static_cast<std::uint8_t>(100 * light)); // red
        }
    fs::create_directories(path.parent_path());
    Tools::WriteTgaFile(path.string(), picture);
}

// "ponPirog.spr": after k right stones, sprite k - 1: k marks in the stones' colours, top left.
void WriteProgressBank(const fs::path& path) {
    const Rgb colours[] = {{150, 40, 190}, {50, 80, 220},  {240, 240, 240}, {30, 190, 60},
                           {240, 210, 30}, {240, 130, 30}, {220, 30, 30}};
    std::vector<SprTool::BankSprite> sprites;
    for (int k = 1; k <= 7; ++k) {
        SprTool::BankSprite sprite;
        sprite.picture = RgbaPicture(7 * 20, 16);
        for (int i = 0; i < k; ++i)
            Fill(sprite.picture, 20 * i + 2, 2, 20 * i + 16, 14, colours[i]);
        sprite.x = 20;
        sprite.y = 20;
        sprites.push_back(std::move(sprite));
    }
    SprTool::WriteBank(path.string(), sprites, SprTool::BankOptions{});
}

} // namespace

void WriteCanoeViews(const fs::path& outFolder) {
    const fs::path data = outFolder / "disc1" / "datas_t2";

    const fs::path pirog = data / "3d" / "pz_pirog";
    const std::string river = Tools::PirogRiverText(Tools::PirogSampleRiver());
    WriteBytes(pirog / "traj_pirog.txt", river);
    Tools::PirogWriteTiles(pirog / "zbf", outFolder / "install" / "spr" / "SolPirog.spr",
                           Tools::PirogSampleField());
    WriteProgressBank(outFolder / "install" / "spr" / "ponPirog.spr");
    WriteBackground(pirog / "fdpuzzle.tga");

    WriteDb(pirog / "C1.db", CanoeDescription("C1", 12, 0.10f, true));
    const char* animations[] = {"g1", "h1", "a1", "b1", "e1"};
    for (int i = 0; i < 5; ++i)
        WriteDb(pirog / (std::string(animations[i]) + ".db"),
                CanoeDescription(animations[i], 8 + 2 * i, 0.25f + 0.05f * i, false));
    WriteTexture(pirog / "coque.tga", 0x8B5A2B);
    WriteTexture(pirog / "rameur.tga", 0xD04030);
    for (const Stone& stone : kStones) {
        WriteDb(pirog / stone.file, StoneDescription(stone));
        WriteTexture(pirog / (std::string(stone.file).substr(0, 4) + ".tga"), stone.colour);
    }

    // The stones' sounds, one for each of (NewSound=106) to (NewSound=109).
    for (int n = 106; n <= 109; ++n)
        WriteTones(data / "apc" / ("sound" + std::to_string(n) + ".apc"), {500.0 + 60 * (n - 106)});
}

} // namespace Velkgen::World1
