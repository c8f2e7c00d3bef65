// A fixture that starts the program tolvaren2 as a child on the headless back end: a working folder with
// the name definitions, a chapter and a scene file, a data disc, a configuration folder, and input
// events written as text.
#pragma once

#include "engine/base/disc.h"
#include "engine/base/log.h"
#include "game1/scene/tol_config.h"
#include "game1/scene/tol_main.h"
#include "tests/engine/base/base_fixture.h"
#include "tests/game1/scene/interp_names.h"
#include "tests/platform/child_process.h"
#include "tests/platform/temp_folder.h"
#include "tools/scene/wam_description.h"
#include "tools/spr/spr_writer.h"
#include "tools/tga/tga_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace startup_testing {

using interp_testing::Crlf;

inline const char* kStartScene = "lieu VILLE 1\n"
                                 "vue vue1 1 0 0 0\n"
                                 "zclic 3 0 Porte\n"
                                 "point 0 0 0\n"
                                 "end\n";

// A new game loads the scene and enters its view 1.
inline const char* kStartChapter = "/INIT\n/set (CHANGEWAM=start.wam)\n/set (VUE=1)\n/FININIT\n";

class StartupTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = folder_.Path();
        work_ = root_ / "game";
        disc_ = root_ / "cdrom";
        config_ = root_ / "config";
        std::filesystem::create_directories(work_);
        std::filesystem::create_directories(config_);
        testing_files::WriteFile(disc_ / "Datas_T2/SPF" / kTolDiscMarkers[0], "marker");
        std::string names = interp_testing::kInterpTestNames;
        names.insert(names.find("LIMITEANGLEWARPY\n"), "NEARW77\n");
        // Leaving the game resets the counting boards' end flags.
        names.insert(names.find("LIMITEANGLEWARPY\n"), "finmaya1\nfinmaya2\nfinmaya3\n");
        // Leaving the game writes the mandalas' laying order to the log.
        names.insert(
            names.find("LIMITEANGLEWARPY\n"),
            "OrdreMandala1\nOrdreMandala2\nOrdreMandala3\nOrdreMandala4\nOrdreMandala5\nOrdreMandala6\n");
        testing_files::WriteFile(work_ / "scenar/defnames.con", Crlf(names));
        testing_files::WriteFile(work_ / "scenar/chapi000.con", Crlf(kStartChapter));
        // No font: nothing here writes text.
        testing_files::WriteFile(work_ / "loc/Font.txt", "; no font\r\n");
        testing_files::WriteFile(work_ / "loc/messages.txt", "; no message\r\n");
        const scene_tool::DescriptionResult scene = scene_tool::BuildFromDescription(kStartScene);
        ASSERT_TRUE(scene.ok) << scene.error;
        testing_files::WriteFile(work_ / "wam/start.wam", scene.bytes);
        WritePlayerPage();
        // The first player picked on the player page, and the close button a virtual second after the
        // start.
        Input("0.2 move -2000 -2000\n0.25 move 277 146\n0.4 button-down 0\n0.45 button-up 0\n1 close\n");
    }

    // The menu texts, the menu cursor, and of the player page its background and the first player's
    // button (a 40 x 40 square at 277, 146); the page's other banks are missing, which is warned about.
    void WritePlayerPage() {
        testing_files::WriteFile(work_ / "loc/Menu.txt", "[PlayerMenu]\r\nJoueurs\r\n[EndMenu]\r\n");
        const std::filesystem::path menu = work_ / "spr" / "menu";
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

    void Input(const std::string& text) { testing_files::WriteFile(root_ / "input.txt", text); }

    std::map<std::string, std::string> Environment() const {
        return {{"VELKGEN_BACKEND", "headless"},
                {"VELKGEN_VSYNC", "on"},
                {"VELKGEN_DISC_DRIVES", disc_.string()},
                {"VELKGEN_INPUT_FILE", (root_ / "input.txt").string()},
                {"XDG_CONFIG_HOME", config_.string()}};
    }

    testing_files::ChildResult Run(const std::map<std::string, std::string>& changes = {}) {
        std::map<std::string, std::string> environment = Environment();
        for (const auto& [name, value] : changes)
            environment[name] = value;
        return testing_files::RunChild(TOLVAREN2_PROGRAM, work_.string(), environment);
    }

    std::vector<std::string> Log() const {
        return base_testing::Lines(testing_files::ReadFile(work_ / kTolLogFile));
    }
    bool LogHas(const std::string& line) const {
        for (const std::string& l : Log())
            if (l == line)
                return true;
        return false;
    }
    std::string Config() const { return testing_files::ReadFile(work_ / kTolConfigFile); }

    testing_files::TempFolder folder_;
    std::filesystem::path root_;
    std::filesystem::path work_;
    std::filesystem::path disc_;
    std::filesystem::path config_;
};

} // namespace startup_testing
