// The dialogue writer reads back what it would write through the game's reader of dialogue files: what the
// game stops at when a dialogue starts is named at the description's line, and the character table the
// game had is left as it was.
#include "game1/dialogue/dlg_perso_info.h"
#include "tools/dialogue/dialogue_sample.h"
#include "tools/dialogue/dialogue_writer.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogueGameFault, IsNamedAtTheDescriptionsLine) {
    const struct {
        const char* text;
        int line; // 0 when the game takes it
        const char* what;
    } cases[] = {
        {"perso Garde\nend\nreply 30 1 Garde voixoff | Halte.\n", 0, ""},
        {"perso Garde\n  idtext GARDE\nend\nreply 30 1 GARDEX voixoff | Halte.\n", 4,
         "the reply 030001 is spoken by GARDEX, whom no perso block declares (the game stops when dialogue "
         "30 "
         "starts: \"DIALOG SCRIPT ERROR: (dial:30,repl:1) nom de personnage inconnu: GARDEX\")"},
        // Names are compared as written.
        {"perso Garde\nend\nreply 30 1 Garde | Halte.\nreply 30 2 garde | Qui va là ?\n", 4,
         "the reply 030002 is spoken by garde, whom no perso block declares"},
        {"perso A\nend\nreply 3 1 A | Un.\n# a reply left out\nreply 3 3 A | Trois.\n", 5,
         "the game stops when dialogue 3 starts: \"DIALOG SCRIPT ERROR: (dial:3,repl:3) numéro de réplique "
         "incorrect. Numéro de réplique attendu: 2\""},
        {"perso A\nend\nreply 3 1 A | Un.\nreply 3 1 A | Encore un.\n", 4, "numéro de réplique incorrect"},
        {"perso A\nend\nreply 4 1 A stand9 | Un.\n", 3, "paramètre STAND incorrect: stand9"},
        {"perso A\nend\nreply 4 1 A humeur7 | Un.\n", 3, "paramètre HUMEUR incorrect: humeur7"},
        // A fault in a later dialogue is found too.
        {"perso A\nend\nreply 5 1 A | Un.\nreply 6 1 B | Deux.\n", 4, "nom de personnage inconnu: B"},
    };
    dlg_PersoInfo held;
    held.mesh = "Zz";
    g_PersoInfo = {{"Tenu", held}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DialogueTool::Description d;
        std::string error;
        ASSERT_TRUE(DialogueTool::ParseDescription(c.text, &d, &error)) << error;
        const auto fault = DialogueTool::FindGameFault(d);
        ASSERT_EQ(fault.has_value(), c.line != 0);
        if (!fault)
            continue;
        EXPECT_EQ(fault->line, c.line);
        EXPECT_NE(fault->what.find(c.what), std::string::npos) << fault->what;
    }
    ASSERT_EQ(g_PersoInfo.size(), 1u);
    EXPECT_EQ(g_PersoInfo.begin()->second.mesh, "Zz");
    g_PersoInfo.clear();
}

// The first world's own dialogues are all taken.
TEST(DialogueGameFault, TheSampleIsTaken) {
    DialogueTool::Description d;
    std::string error;
    ASSERT_TRUE(DialogueTool::ParseDescription(DialogueTool::SampleDescriptionText(), &d, &error)) << error;
    EXPECT_FALSE(DialogueTool::FindGameFault(d).has_value());
}

} // namespace
