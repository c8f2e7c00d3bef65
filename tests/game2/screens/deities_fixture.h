// The encyclopaedia on the sample world: its page file loaded, the colour table of its lists built and
// the screen bound to the headless game; pages and index files of a test's own written in place of the
// world's.
#pragma once

#include "game2/screens/deities_screen.h"
#include "game2/screens/hyper_text.h"
#include "platform/paths.h"
#include "tests/game2/screens/screens_fixture.h"
#include "tools/hypertext/hypertext_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace deities_testing {

inline Velkgen::Tools::HyperTextPage MakePage(const std::string& key, const std::string& title,
                                              const std::string& parent,
                                              std::vector<std::string> leadsTo = {}) {
    Velkgen::Tools::HyperTextPage page;
    page.key = key;
    page.title = title;
    page.parent = parent;
    page.leadsTo = std::move(leadsTo);
    return page;
}

class DeitiesTest : public screens_testing::ScreensWorldTest {
protected:
    void SetUp() override {
        Start(rgb555_);
        // The pages' pictures, which lie on the data disc, beside the program.
        std::filesystem::copy(world_.Disc() / "Data" / "Doczone", "Data/Doczone",
                              std::filesystem::copy_options::recursive);
        platform::ClearResolvedPaths();
        EncyclopediaColorTable().BuildBlend(8, 16, 8, 80);
        LoadPages();
        screen_.Init(&game_, FolderSpr, 640, 480);
    }
    void TearDown() override {
        screen_.Leave();
        GameHyperText().Close();
        EncyclopediaColorTable().Release();
        ScreensWorldTest::TearDown();
    }
    void LoadPages() {
        GameHyperText().Close();
        ASSERT_TRUE(GameHyperText().Load(FolderGame.JoinPath("Nelom.dem").GetText()));
    }
    void WritePages(const std::vector<Velkgen::Tools::HyperTextPage>& pages) {
        ASSERT_TRUE(Velkgen::Tools::WriteHyperTextFile("Data/Game/Nelom.dem", pages));
        LoadPages();
    }
    static void WriteIndex(const std::string& text) {
        std::ofstream("Data/Game/nelom.dei", std::ios::binary | std::ios::trunc) << text;
    }
    // One frame of the screen at the cursor with the left button held or not.
    bool Frame(std::int32_t x, std::int32_t y, bool held) { return screen_.Run(x, y, held ? 1 : 0); }
    // A click: a frame with the button held after one without.
    bool Click(std::int32_t x, std::int32_t y) {
        Frame(x, y, false);
        return Frame(x, y, true);
    }
    std::int32_t Page(const char* key) { return GameHyperText().FindPage(key); }

    bool rgb555_ = true;
    DeitiesScreen screen_;
};

} // namespace deities_testing
