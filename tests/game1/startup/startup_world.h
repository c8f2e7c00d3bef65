// The smallest world the program tolvaren2 starts on and plays into a view: the name definitions, a chapter
// whose new game enters view 1 of a scene file, the player page, and a data disc's marker. The start-up
// tests and the start-up benchmark run the program on it.
#pragma once

#include "engine/base/disc.h"
#include "tests/game1/scene/interp_names.h"
#include "tests/platform/temp_folder.h"
#include "tools/scene/wam_description.h"
#include "tools/spr/spr_writer.h"
#include "tools/tga/tga_writer.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace startup_testing {

// A new game loads the scene and enters its view 1.
inline const char* kStartChapter = "/INIT\n/set (CHANGEWAM=start.wam)\n/set (VUE=1)\n/FININIT\n";

// The scene of view 1, whose panorama is the named file.
inline std::string StartScene(const std::string& view) {
    return "lieu VILLE 1\nvue " + view + " 1 0 0 0\nzclic 3 0 Porte\npoint 0 0 0\nend\n";
}

// The first player picked on the player page (its button is a 40 x 40 square at 277, 146).
inline const char* kPickFirstPlayer =
    "0.2 move -2000 -2000\n0.25 move 277 146\n0.4 button-down 0\n0.45 button-up 0\n";

// The menu texts, the menu cursor, and of the player page its background and the first player's button;
// the page's other banks are missing, which is warned about.
inline void WritePlayerPage(const std::filesystem::path& work) {
    testing_files::WriteFile(work / "loc/Menu.txt", "[PlayerMenu]\r\nJoueurs\r\n[EndMenu]\r\n");
    const std::filesystem::path menu = work / "spr" / "menu";
    std::filesystem::create_directories(menu);
    Velkgen::Tools::TgaPicture tga;
    tga.width = 8;
    tga.height = 8;
    tga.pixelDepth = 24;
    tga.pixels.assign(8 * 8 * 3, 50);
    Velkgen::Tools::WriteTgaFile((menu / "f_player.tga").string(), tga);
    std::vector<Velkgen::SprTool::BankSprite> sprites(2);
    for (auto& sprite : sprites) {
        sprite.picture = Velkgen::SprTool::RgbaPicture(40, 40);
        for (std::size_t b = 0; b < sprite.picture.rgba.size(); ++b)
            sprite.picture.rgba[b] = static_cast<std::uint8_t>(b % 4 == 3 ? 255 : 120);
        sprite.hotX = sprite.hotY = 20;
    }
    Velkgen::SprTool::BankOptions options;
    options.hotSpots = true;
    for (const char* bank : {"b_gala.spr", "curseur.spr"})
        Velkgen::SprTool::WriteBank((menu / bank).string(), sprites, options);
}

// The working folder's files and the disc's marker, view 1's panorama named view; throws
// std::runtime_error when the scene cannot be built.
inline void WriteStartupWorld(const std::filesystem::path& work, const std::filesystem::path& disc,
                              const std::string& view) {
    using interp_testing::Crlf;
    std::filesystem::create_directories(work);
    testing_files::WriteFile(disc / "Datas_T2/SPF" / kTolDiscMarkers[0], "marker");
    std::string names = interp_testing::kInterpTestNames;
    names.insert(names.find("LIMITEANGLEWARPY\n"), "NEARW77\n");
    // Leaving the game resets the counting boards' end flags.
    names.insert(names.find("LIMITEANGLEWARPY\n"), "finmaya1\nfinmaya2\nfinmaya3\n");
    // Leaving the game writes the mandalas' laying order to the log.
    names.insert(
        names.find("LIMITEANGLEWARPY\n"),
        "OrdreMandala1\nOrdreMandala2\nOrdreMandala3\nOrdreMandala4\nOrdreMandala5\nOrdreMandala6\n");
    testing_files::WriteFile(work / "scenar/defnames.con", Crlf(names));
    testing_files::WriteFile(work / "scenar/chapi000.con", Crlf(kStartChapter));
    // No font: nothing here writes text.
    testing_files::WriteFile(work / "loc/Font.txt", "; no font\r\n");
    testing_files::WriteFile(work / "loc/messages.txt", "; no message\r\n");
    const scene_tool::DescriptionResult scene = scene_tool::BuildFromDescription(StartScene(view));
    if (!scene.ok)
        throw std::runtime_error(scene.error);
    testing_files::WriteFile(work / "wam/start.wam", scene.bytes);
    WritePlayerPage(work);
}

} // namespace startup_testing
