// The dialogue writer reads back what it would write through the game's reader of dialogue files: what the
// game stops at when a dialogue starts is named at the description's line, and the character table the
// game had is left as it was.
#include "game1/dialogue/dlg_perso_info.h"
#include "tools/dialogue/dialogue_sample.h"
#include "tools/dialogue/dialogue_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

// Every fault is named in one reading, each at its line: those of later replies of a dialogue the game
// stops at too.
TEST(DialogueGameFault, EveryFaultIsNamed) {
    DialogueTool::Description d;
    std::string error;
    ASSERT_TRUE(DialogueTool::ParseDescription("perso A\nend\n"
                                               "reply 3 1 B | Un.\n"
                                               "reply 3 2 A stand9 | Deux.\n"
                                               "reply 3 3 B | Trois.\n"
                                               "reply 3 5 A | Cinq.\n"
                                               "reply 4 1 A humeur7 | Un.\n"
                                               "reply 5 1 A | Un.\n",
                                               &d, &error))
        << error;
    std::vector<std::pair<int, std::string>> named;
    for (const DialogueTool::GameFault& fault : DialogueTool::FindGameFaults(d))
        named.emplace_back(fault.line, fault.what.substr(fault.what.rfind(") ") + 2));
    EXPECT_EQ(named, (std::vector<std::pair<int, std::string>>{
                         {3, "nom de personnage inconnu: B\")"},
                         {4, "paramètre STAND incorrect: stand9\""},
                         {5, "nom de personnage inconnu: B\")"},
                         {6, "numéro de réplique incorrect. Numéro de réplique attendu: 4\""},
                         {7, "paramètre HUMEUR incorrect: humeur7\""}}));
    EXPECT_TRUE(g_PersoInfo.empty());
}

// The first world's own dialogues are all taken.
TEST(DialogueGameFault, TheSampleIsTaken) {
    DialogueTool::Description d;
    std::string error;
    ASSERT_TRUE(DialogueTool::ParseDescription(DialogueTool::SampleDescriptionText(), &d, &error)) << error;
    EXPECT_FALSE(DialogueTool::FindGameFault(d).has_value());
}

} // namespace
