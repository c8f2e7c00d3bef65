// A fixture for the scene engine: the base services' fixture (a fresh working folder, the reports
// captured, the fatal report recorded instead of ending the program), scene files written under "wam\",
// and name definitions held for the test's length.
#pragma once

#include "engine/scene/wam.h"
#include "game1/scene/defname.h"
#include "game1/scene/tol_wam.h"
#include "tests/engine/base/base_fixture.h"
#include "tools/scene/wam_writer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace scene_testing {

class SceneTest : public base_testing::BaseTest {
protected:
    void SetUp() override {
        BaseTest::SetUp();
        TolWam_Reset();
        DefName_Reset();
    }
    void TearDown() override {
        TolWam_Reset();
        DefName_Reset();
        BaseTest::TearDown();
    }

    // Writes the file as "wam\<name>" of the working folder; returns that data name.
    std::string WriteScene(const std::string& name, const std::string& bytes) {
        testing_files::WriteFile(folder_ / ("wam/" + name), bytes);
        return "wam\\" + name;
    }
    // A writer's scene is closed by the end chunk, as the scene tool closes every file, unless the test
    // wrote one itself.
    std::string WriteScene(const std::string& name, const scene_tool::WamWriter& writer) {
        scene_tool::WamWriter closed = writer;
        if (!HasEndChunk(writer.Bytes()))
            closed.End();
        return WriteScene(name, closed.Bytes());
    }
    static bool HasEndChunk(const std::string& bytes) {
        for (std::size_t at = kWamHeaderSize; at + kWamChunkHeaderSize <= bytes.size();) {
            std::uint32_t tag = 0;
            std::uint32_t size = 0;
            std::memcpy(&tag, bytes.data() + at, 4);
            std::memcpy(&size, bytes.data() + at + 4, 4);
            if (tag == kWamTagEnd)
                return true;
            at += kWamChunkHeaderSize + std::size_t{size};
        }
        return false;
    }

    // Indexes the text, which the test keeps.
    bool InitDefNames(std::string text) {
        defNames_ = std::move(text);
        return DefName_Init(defNames_.data(), defNames_.size());
    }
    std::string& DefNamesText() { return defNames_; }

    // The reports given since the last call, as the debug stream shows them: "erreur: ..." for a
    // warning ("warning: ..." in the program's own words), "ERREUR: ..." for a fatal report.
    std::vector<std::string> TakeReports() { return base_testing::Lines(TakeStream()); }

private:
    std::string defNames_;
};

// Definitions for the scenes of the tests.
inline const char* kDefNames = "// the names of the test scenes\r\n"
                               "#PERSONNAGES#\r\n"
                               "Ash\r\n"
                               "Brume\r\n"
                               "#OBJETS#\r\n"
                               "Cle, 4\r\n"
                               "Lampe, 7\r\n"
                               "#SUJETS#\r\n"
                               "Pont, 1\r\n"
                               "#VARIABLES#\r\n"
                               "VUE\r\n"
                               "LASTVUE\r\n"
                               "#ZONES_CLIC#\r\n"
                               "Porte\r\n"
                               "Fenetre\r\n"
                               "#END_OF_FILE#\r\n";

} // namespace scene_testing
