// The main menu on the sample world: the screen opened over the fixture's game, frames with the cursor
// and the left button, the confirm box's two answers, the settings in the registry file, and save files
// with set modification times.
#pragma once

#include "game2/core/settings.h"
#include "game2/screens/save_load_screen.h"
#include "platform/paths.h"
#include "tests/game2/screens/screens_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace menu_testing {

namespace fs = std::filesystem;

class MenuTest : public screens_testing::ScreensWorldTest {
protected:
    void SetUp() override {
        Start(rgb555_);
        menu_.Init(&game_, FolderSpr, 640, 480);
        CreateSaveFolders();
        At(0);
    }
    void TearDown() override {
        menu_.Leave();
        ScreensWorldTest::TearDown();
    }
    bool Open(bool gameInProgress = false, bool canContinue = false) {
        return menu_.Open(gameInProgress, canContinue);
    }
    // One frame of the menu with the cursor there and the left button held or not.
    std::int32_t Frame(std::int32_t x, std::int32_t y, bool held = false) {
        return menu_.RunMenu(x, y, held ? 1 : 0);
    }
    // A frame with the button up, then one with it down: a click there.
    std::int32_t Click(std::int32_t x, std::int32_t y) {
        Frame(x, y, false);
        return Frame(x, y, true);
    }
    // The confirm box's left (acting) or right answer, after a frame with the button up.
    std::int32_t Answer(bool left) {
        BitmapFont& font = GameFonts[0];
        const std::int32_t message = left ? 28 : 27;
        const std::int32_t w = font.GetTextWidth(MessageTable.GetTextString(message).GetText());
        const std::int32_t x = (left ? 260 : 380) + w / 4;
        (void)w;
        Frame(x, 298, false);
        return Frame(x, 298, true);
    }
    // A point inside the hover rectangle of main choice i or option i.
    static std::pair<std::int32_t, std::int32_t> Choice(std::int32_t i) {
        const SaveLoadScreen::Item& item = SaveLoadScreen::kChoiceTable[static_cast<std::size_t>(i)];
        return {item.x + 5, item.y};
    }
    static std::pair<std::int32_t, std::int32_t> Option(std::int32_t i) {
        const SaveLoadScreen::Item& item = SaveLoadScreen::kOptionTable[static_cast<std::size_t>(i)];
        return {item.x + 5, item.y};
    }
    static void SetSetting(std::int32_t index, std::uint32_t value) { RegistrySettings::Write(index, value); }
    static std::uint32_t Setting(std::int32_t index) { return RegistrySettings::Read(index); }
    // A save file in "Data\Savegame" (or its "Auto" folder) last written at the time (seconds).
    static void MakeSave(const std::string& name, std::int64_t time, bool automatic = false) {
        const fs::path folder = fs::path("Data") / "Savegame" / (automatic ? "Auto" : "");
        fs::create_directories(folder);
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << "save";
        struct timespec times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        platform::ClearResolvedPaths();
    }
    std::string SavedNames() const {
        std::string names;
        for (const SaveLoadScreen::SaveRecord& record : menu_.GetSaves())
            names += (names.empty() ? "" : ",") + std::string(record.name.GetText());
        return names;
    }

    bool rgb555_ = true;
    SaveLoadScreen menu_;
};

} // namespace menu_testing
