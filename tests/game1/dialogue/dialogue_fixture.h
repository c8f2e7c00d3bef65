// A fixture for the dialogue data: the video player's fixture (working folder, data disc 1, the headless
// screen and sound card), the dialogue files written where the game reads them, and the player's side of
// the dialogue recorded.
#pragma once

#include "game1/dialogue/dlg_dialog.h"
#include "game1/dialogue/dlg_perso_info.h"
#include "tests/engine/media/tol_hnm_fixture.h"

#include <string>
#include <vector>

namespace dialogue_testing {

// One reply as the dialogue's player was given it.
struct ReplyRecord {
    std::string name;
    int stand, camera, mood;
    std::string text;
    int kind, from, to;
    std::string stem;
    bool operator==(const ReplyRecord&) const = default;
};

struct Recorded {
    const dlg_Dialog* dialog = nullptr;
    bool addPersoAnswer = true;
    std::vector<std::string> persos; // "name stand"
    std::vector<ReplyRecord> replies;
};
inline Recorded g_recorded;

inline dlg_DialogHooks RecordingHooks() {
    dlg_DialogHooks hooks;
    hooks.addPerso = [](const std::string& name, int stand) {
        g_recorded.persos.push_back(name + " " + std::to_string(stand));
        return g_recorded.addPersoAnswer;
    };
    hooks.addReplique = [](const std::string& name, int stand, int camera, int mood, const std::string& text,
                           int kind) {
        const dlg_Dialog& d = *g_recorded.dialog;
        g_recorded.replies.push_back(
            {name, stand, camera, mood, text, kind, d.GetFrom(), d.GetTo(), d.GetVoiceStem()});
    };
    return hooks;
}

class DialogueTest : public hnm_testing::HnmTest {
protected:
    void SetUp() override {
        HnmTest::SetUp();
        g_recorded = Recorded();
        g_recorded.dialog = &dialog_;
        previousDialogHooks_ = dlg_Dialog_SetHooks(RecordingHooks());
        g_PersoInfo.clear();
    }
    void TearDown() override {
        dialog_.FreeScripts();
        dlg_Dialog_SetHooks(previousDialogHooks_);
        HnmTest::TearDown();
    }

    // The three files where the game reads them (the install folder is the working folder).
    void WriteScripts(const std::string& text, const std::string& command, const std::string& persos) {
        testing_files::WriteFile(folder_.Path() / "loc" / "dialIR.txt", text);
        testing_files::WriteFile(folder_.Path() / "scenar" / "comIR.txt", command);
        testing_files::WriteFile(folder_.Path() / "scenar" / "infoIR.txt", persos);
    }
    void Load() { dialog_.LoadScript("dialIR.txt", "comIR.txt", "infoIR.txt"); }
    // Writes and loads the files, with the characters H1 and Heros, and prepares dialogue n.
    void Prepare(const std::string& text, const std::string& command, unsigned long n = 1) {
        WriteScripts(text, command, "[Perso] H1\n[FinPerso]\n[Perso] Heros\n[FinPerso]\n");
        Load();
        dialog_.Initialise(n);
    }

    dlg_Dialog dialog_;
    dlg_DialogHooks previousDialogHooks_;
};

} // namespace dialogue_testing
