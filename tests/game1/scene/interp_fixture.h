// A fixture for the chapter-script interpreter: the scene fixture, name definitions in "scenar\", the
// interpreter started with recording stand-ins for the rest of the game, and chapters written as text.
#pragma once

#include "game1/scene/interp.h"
#include "platform/random.h"
#include "tests/game1/scene/interp_names.h"
#include "tests/game1/scene/scene_fixture.h"
#include "tools/scene/wam_description.h"
#include "tools/script1/script_recorder.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace interp_testing {

class InterpTest : public scene_testing::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        testing_files::WriteFile(folder_ / "scenar/defnames.con", Crlf(kInterpTestNames));
        recorder_ = std::make_unique<script_tool::CallRecorder>();
        Interp_InstallSeams();
        Interp_Init();
        std::fill(std::begin(Interp_Variables), std::end(Interp_Variables), 0);
        Interp_MusikScript[0] = '\0';
        Interp_SetStopped(false);
        platform::ProcessRandom().Seed(1);
        TakeReports();
    }
    void TearDown() override {
        Interp_Shutdown();
        recorder_.reset();
        SceneTest::TearDown();
    }

    void WriteChapter(int n, const std::string& text) {
        char name[32];
        std::snprintf(name, sizeof name, "scenar/chapi%03d.con", n);
        testing_files::WriteFile(folder_ / name, text);
    }
    // Writes the chapter (its '\n' made CR LF) and loads it.
    bool Load(int n, const std::string& text) {
        WriteChapter(n, Crlf(text));
        return LoadCurrentChap(n);
    }
    // Writes a scene from its description, loads it and makes its first place current.
    void LoadScene(const std::string& name, const std::string& description) {
        const scene_tool::DescriptionResult scene = scene_tool::BuildFromDescription(description);
        ASSERT_TRUE(scene.ok) << scene.error;
        WriteScene(name, scene.bytes);
        RunOneCommand(("(CHANGEWAM=" + name + ")").c_str());
        if (recorder_ != nullptr)
            recorder_->TakeCalls();
    }

    std::int32_t& V(const char* name) { return Interp_Variables[Interp_VariableId(name)]; }
    script_tool::RecordedAnswers& Answers() { return recorder_->Answers(); }
    std::vector<std::string> Calls() { return recorder_->TakeCalls(); }
    // The warnings and fatal reports given since the last call ("erreur: ...", "warning: ...",
    // "ERREUR: ...").
    std::vector<std::string> Reports() {
        std::vector<std::string> reports;
        for (const std::string& line : TakeReports())
            if (base_testing::IsReportLine(line))
                reports.push_back(line);
        return reports;
    }
    int Fatals() const { return base_testing::Fatal().quits; }
    // The lines the debug log gained that contain the text.
    std::vector<std::string> LogWith(const std::string& text) {
        std::vector<std::string> found;
        for (const std::string& line : NewLogLines())
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

    std::unique_ptr<script_tool::CallRecorder> recorder_;
};

// A scene of one place with views 1, 2 and 40, a named zone in view 1 and a numbered one in view 2.
inline const char* kTwoViewScene = "lieu VILLE 1\n"
                                   "vue vue1 1 0 0 0\n"
                                   "zclic 3 0 Porte\n"
                                   "point 0 0 0\n"
                                   "vue vue2 2 0 0 0\n"
                                   "zclic 1 5 -\n"
                                   "point 0 0 0\n"
                                   "vue vue40 40 0 0 0\n"
                                   "end\n";

} // namespace interp_testing
