// Making a dialogue's replies from the text and command files: the reply tokens, the reports, blank and
// short lines, the line length, the end of the files and the reply of a missing dialogue.
#include "tests/game1/dialogue/dialogue_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using dialogue_testing::DialogueTest;
using dialogue_testing::g_recorded;
using dialogue_testing::ReplyRecord;
using testing::ElementsAre;
using testing::IsEmpty;

// Where a report of the reading stands: the lines of the text file and of the command file.
std::string At(int text, int command) {
    // The two numbers are separate because the files are read a line at a time and may stand at
    // different lines when a report is made.
    return " (loc\\dialIR.txt, ligne " + std::to_string(text) + "; scenar\\comIR.txt, ligne " +
           std::to_string(command) + ")";
}

// Reports are compared whole, so this text has to match the program's own letter for letter,
// spelling included.
constexpr const char* kMissing =
    "dlg_Dialog::Initialise(unsigned long) ERROR: Le numéro de dialogue demandé n'existe pas dans le scipt";

// Each case is the rest of one command line after the key and the speaker. Stands and cameras
// count from 1 in the script and from 0 in the reply, with -1 for none; moods keep their number
// and start at 1.
TEST_F(DialogueTest, ReplyTokens) {
    // Order matters: voixoff clears a stand given before it, but a stand given after it holds. A
    // number must touch its word, so "from 120" leaves 0. Stand takes a single digit, which makes
    // stand12 stand 1, index 0. Case is ignored, commas and semicolons separate like spaces, a
    // later stand replaces an earlier one, and unknown words are passed over.
    const struct {
        const char* tokens;
        int stand, camera, mood, kind, from, to;
    } cases[] = {
        {"", 0, -1, 1, kDlgKindOnScreen, 0, 0},
        {"stand3 camera2 humeur4", 2, 1, 4, kDlgKindOnScreen, 0, 0},
        {"stand3 voixoff", -1, -1, 1, kDlgKindVoiceOver, 0, 0},
        {"voixoff stand3", 2, -1, 1, kDlgKindVoiceOver, 0, 0},
        {"voixoff0", -1, -1, 1, kDlgKindVoiceOverCloseUp, 0, 0},
        {"cinema from120 to300", -1, -1, 1, kDlgKindCinema, 120, 300},
        {"cinema from 120", -1, -1, 1, kDlgKindCinema, 0, 0},
        {"stand12 camera9 humeur5", 0, 8, 5, kDlgKindOnScreen, 0, 0},
        {"STAND2,Camera3;HUMEUR2", 1, 2, 2, kDlgKindOnScreen, 0, 0},
        {"stand8 stand1 bonjour", 0, -1, 1, kDlgKindOnScreen, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tokens);
        g_recorded.replies.clear();
        // A dialogue that is still active refuses a new preparation, so each case has to end the
        // one before it.
        dialog_.SetInactive();
        // The two files name different speakers on purpose: the reply must take Heros from the
        // command file, and only its words from the text file.
        Prepare("001001 H1 Bonjour\n", std::string("001001 Heros ") + c.tokens + "\n", 1);
        EXPECT_THAT(Fatals(), IsEmpty());
        ASSERT_EQ(g_recorded.replies.size(), 1u);
        const ReplyRecord& r = g_recorded.replies[0];
        EXPECT_EQ(r.name, "Heros");
        EXPECT_EQ(r.stand, c.stand);
        EXPECT_EQ(r.camera, c.camera);
        EXPECT_EQ(r.mood, c.mood);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.from, c.from);
        EXPECT_EQ(r.to, c.to);
        EXPECT_EQ(r.text, "Bonjour");
        // The stem is the line's key, three digits of dialogue and three of reply.
        EXPECT_EQ(r.stem, "001001");
    }
}

// Dialogue 2 sits between two others, so the reading has to pass over 001001 and stop at 003001.
// The carriage returns must not reach the replies, while the double space inside the text must be
// kept.
TEST_F(DialogueTest, ADialogueOfThreeReplies) {
    // The accents are single Windows-1252 bytes. A hex escape swallows every hex digit that
    // follows it, so these work because the next character is not one; an escape before a letter
    // from a to f would need the string split there.
    const std::string text = "001001 H1 Bonjour\r\n"
                             "002001 H1 Bonjour \xe0 toi,  l'\xe9tranger\xa0!\r\n"
                             "002002 Heros Qui va l\xe0 ?\r\n"
                             "002003 H1 Moi.\r\n"
                             "003001 H1 Plus tard\r\n";
    const std::string command = "001001 H1\r\n"
                                "002001 H1 stand1 camera2\r\n"
                                "002002 Heros voixoff\r\n"
                                "002003 H1 stand2 humeur3\r\n"
                                "003001 H1\r\n";
    Prepare(text, command, 2);
    EXPECT_TRUE(dialog_.IsActive());
    // No frame has been counted yet.
    EXPECT_EQ(dialog_.GetFrameCounter(), -1);
    // One entry per reply, with the speaker and the stand index. H1 is asked for twice because its
    // replies use two stands, and the voice-over speaker is asked for with -1.
    EXPECT_THAT(g_recorded.persos, ElementsAre("H1 0", "Heros -1", "H1 1"));
    // After the text come the kind, from, to and the stem. The kind is 1 for the voixoff line and
    // 0 for the two on screen.
    EXPECT_THAT(
        g_recorded.replies,
        ElementsAre(ReplyRecord{"H1", 0, 1, 1, "Bonjour \xe0 toi,  l'\xe9tranger\xa0!", 0, 0, 0, "002001"},
                    ReplyRecord{"Heros", -1, -1, 1, "Qui va l\xe0 ?", 1, 0, 0, "002002"},
                    ReplyRecord{"H1", 1, -1, 3, "Moi.", 0, 0, 0, "002003"}));
    EXPECT_THAT(Warnings(), IsEmpty());
    EXPECT_THAT(Fatals(), IsEmpty());
    EXPECT_EQ(NewLogLines().back(), "DIALOG: Initialisation (dial:2)");
    // A second preparation while it plays warns and changes nothing.
    dialog_.Initialise(3);
    EXPECT_THAT(
        Warnings(),
        ElementsAre(
            "dlg_Dialog::Initialise(unsigned long) ERROR : le dialogue est déja initialisé (dial:3)"));
    EXPECT_EQ(g_recorded.replies.size(), 3u);
}

// The files hold only dialogue 1. Asking for 7 must still give something to play: the error text
// itself, spoken by Dummy without a stand or a camera.
TEST_F(DialogueTest, AMissingDialogueIsOneVoiceOverLineOfDummy) {
    Prepare("001001 H1 Bonjour\n", "001001 H1\n", 7);
    // This report names the files without line numbers, so At() does not fit here.
    EXPECT_THAT(Warnings(),
                ElementsAre(std::string(kMissing) + " (NoDialog=7). (loc\\dialIR.txt; scenar\\comIR.txt)"));
    EXPECT_THAT(g_recorded.persos, ElementsAre("Dummy -1"));
    // The subtitle in the fonts' code page, Windows-1252; the report on the debug output in UTF-8.
    EXPECT_THAT(
        g_recorded.replies,
        ElementsAre(ReplyRecord{"Dummy", -1, -1, 1,
                                "dlg_Dialog::Initialise(unsigned long) ERROR: Le num\xe9ro de dialogue "
                                "demand\xe9 n'existe pas dans le scipt",
                                1, 0, 0, "001001"}));
}

// Each case gives the two files, the reports expected from them and how many replies are made. A
// fatal report ends the reading but keeps the replies made before it; a warning skips the line and
// goes on.
TEST_F(DialogueTest, ScriptFailures) {
    // The start shared by the reports that come up at reply 1. Cases that fail before any reply
    // was accepted spell out repl:0, and later ones their own number.
    const std::string dial = "(dial:1,repl:1) ";
    // Stands run from 1 to 8 and moods from 1 to 5, and a camera may not be 0. Speakers are
    // matched with their case, unlike the tokens, so h1 is unknown.
    const struct {
        const char* name;
        // Lines are paired by position, not by key. A blank line in one file alone drops that
        // pair, and the next pair no longer agrees: text 001002 then meets command 001003, and the
        // report carries the command file's number, 3.
        std::string text, command;
        std::vector<std::string> fatals, warnings;
        // Counts replies made before the reading stopped. A last line without a line feed does not
        // count, so two lines can give one reply.
        int replies;
    } cases[] = {
        {"stand9",
         "001001 H1 a\n",
         "001001 H1 stand9\n",
         {"DIALOG SCRIPT ERROR: " + dial + "paramètre STAND incorrect: stand9" + At(1, 1)},
         {},
         0},
        {"stand0",
         "001001 H1 a\n",
         "001001 H1 Stand0\n",
         {"DIALOG SCRIPT ERROR: " + dial + "paramètre STAND incorrect: stand0" + At(1, 1)},
         {},
         0},
        {"camera0",
         "001001 H1 a\n",
         "001001 H1 camera0\n",
         {"DIALOG SCRIPT ERROR: " + dial + "paramètre CAMERA incorrect: camera0" + At(1, 1)},
         {},
         0},
        {"humeur6",
         "001001 H1 a\n",
         "001001 H1 humeur6\n",
         {"DIALOG SCRIPT ERROR: " + dial + "paramètre HUMEUR incorrect: humeur6" + At(1, 1)},
         {},
         0},
        {"humeur0",
         "001001 H1 a\n",
         "001001 H1 humeur0\n",
         {"DIALOG SCRIPT ERROR: " + dial + "paramètre HUMEUR incorrect: humeur0" + At(1, 1)},
         {},
         0},
        {"unknown speaker",
         "001001 H1 a\n",
         "001001 Zed\n",
         {"DIALOG SCRIPT ERROR: " + dial + "nom de personnage inconnu: Zed" + At(1, 1)},
         {},
         0},
        {"speaker in another case",
         "001001 H1 a\n",
         "001001 h1\n",
         {"DIALOG SCRIPT ERROR: " + dial + "nom de personnage inconnu: h1" + At(1, 1)},
         {},
         0},
        {"no speaker",
         "001001 H1 a\n",
         "001001\n",
         {"DIALOG SCRIPT ERROR: " + dial + "le nom du personnage n'est pas renseigné." + At(1, 1)},
         {},
         0},
        {"reply numbers differ",
         "001002 H1 a\n",
         "001001 H1\n",
         {"DIALOG SCRIPT ERROR: " + dial + "les scripts de dialogues sont incompatibles entre eux!!" +
          At(1, 1)},
         {},
         0},
        {"a text file of other bytes",
         "\xc1\x07\xfe\x80zz\n",
         "001001 H1\n",
         {"DIALOG SCRIPT ERROR: (dial:1,repl:0) les scripts de dialogues sont incompatibles entre eux!!" +
          At(1, 1)},
         {},
         0},
        {"dialogue numbers differ",
         "002001 H1 a\n",
         "001001 H1\n",
         {"DIALOG SCRIPT ERROR: (dial:1,repl:0) les scripts de dialogues sont incompatibles entre eux!!" +
          At(1, 1)},
         {},
         0},
        {"a later key that is no number is skipped",
         "001001 H1 a\n0x1002 H1 b\n001002 H1 c\n",
         "001001 H1\n0x1002 H1\n001002 H1\n",
         {},
         {"DIALOG SCRIPT ERROR: " + dial + "Numéro de réplique incorrect!!" + At(2, 2)},
         2},
        {"a blank line in both files is skipped",
         "001001 H1 a\n\n001002 H1 b\n",
         "001001 H1\n\n001002 H1\n",
         {},
         {},
         2},
        {"a short line in both files is skipped",
         "001001 H1 a\nabc\n001002 H1 b\n",
         "001001 H1\n\r\n001002 H1\n",
         {},
         {},
         2},
        {"a blank line in one file shifts the pairs",
         "001001 H1 a\n\n001002 H1 b\n",
         "001001 H1\n001002 H1\n001003 H1\n",
         {"DIALOG SCRIPT ERROR: (dial:1,repl:3) les scripts de dialogues sont incompatibles entre eux!!" +
          At(3, 3)},
         {},
         1},
        {"a blank line in the other",
         "001001 H1 a\n001002 H1 b\n001003 H1 b\n",
         "001001 H1\n\n001002 H1\n",
         {"DIALOG SCRIPT ERROR: (dial:1,repl:2) les scripts de dialogues sont incompatibles entre eux!!" +
          At(3, 3)},
         {},
         1},
        {"a three-character first line",
         "001\n",
         "001\n",
         {"DIALOG SCRIPT ERROR: (dial:1,repl:0) numéro de réplique incorrect. Numéro de réplique attendu: 1" +
          At(1, 1)},
         {},
         0},
        {"a last line without line feed is not a reply",
         "001001 H1 a\n001002 H1 b",
         "001001 H1\n001002 H1",
         {},
         {},
         1},
        {"a reply that skips a number",
         "001001 H1 a\n001003 H1 b\n",
         "001001 H1\n001003 H1\n",
         {"DIALOG SCRIPT ERROR: (dial:1,repl:3) numéro de réplique incorrect. Numéro de réplique attendu: 2" +
          At(2, 2)},
         {},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_recorded.replies.clear();
        dialog_.SetInactive();
        // No dialogue number is given here; the reports show that dialogue 1 is then prepared.
        Prepare(c.text, c.command);
        // Whole lists are compared, so an extra report or another order fails the case as well.
        EXPECT_EQ(Fatals(), c.fatals);
        EXPECT_EQ(Warnings(), c.warnings);
        EXPECT_EQ(static_cast<int>(g_recorded.replies.size()), c.replies);
    }
}

// The limit counts the carriage return but not the line feed, and it holds for both files. The
// cases stand on either side of it, at 1023 and 1024.
TEST_F(DialogueTest, TheLongestLineIs1023Characters) {
    const struct {
        std::size_t length;
        bool carriageReturn;
        bool inCommand;
        bool fits;
    } cases[] = {
        {1022, false, false, true},  {1023, false, false, true}, {1024, false, false, false},
        {1300, false, false, false}, {1023, true, false, true},  {1024, true, false, false},
        {1023, false, true, true},   {1024, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.carriageReturn ? " with CR" : "") +
                     (c.inCommand ? " in the command file" : ""));
        g_recorded.replies.clear();
        dialog_.SetInactive();
        // The second reply's line has the length (its carriage return included).
        std::string line = "001002 H1 ";
        // The start of the line takes 10 characters. For 1023 with a carriage return, 1012 are
        // filled in and the return makes up the rest. The command line is filled with spaces,
        // which add no token.
        line += std::string(c.length - line.size() - (c.carriageReturn ? 1 : 0), c.inCommand ? ' ' : 'x');
        if (c.carriageReturn)
            line += '\r';
        // The first reply is short and valid, so a failure on the second line shows that earlier
        // replies are kept.
        const std::string first = "001001 H1 a\n", command = "001001 H1\n001002 H1\n";
        if (c.inCommand)
            Prepare(first + "001002 H1 b\n", "001001 H1\n" + line + "\n");
        else
            Prepare(first + line + "\n", command);
        if (c.fits) {
            EXPECT_THAT(Fatals(), IsEmpty());
            ASSERT_EQ(g_recorded.replies.size(), 2u);
            if (!c.inCommand) {
                // What is left after the 10 characters of key and speaker, without the carriage
                // return: 1013 for a plain line of 1023 and 1012 for one with a return.
                EXPECT_EQ(g_recorded.replies[1].text.size(), c.length - 10 - (c.carriageReturn ? 1 : 0));
            }
        } else {
            EXPECT_THAT(Fatals(), ElementsAre("DIALOG SCRIPT ERROR: (dial:1,repl:1) Texte trop long!!" +
                                              At(2, c.inCommand ? 2 : 1)));
            EXPECT_EQ(g_recorded.replies.size(), 1u);
        }
    }
}

// The recorder is told to refuse the character. The reply must be made all the same, and the
// number in the warning is the stand's index: stand4 is reported as 3.
TEST_F(DialogueTest, AFailedCharacterIsAWarning) {
    g_recorded.addPersoAnswer = false;
    Prepare("001001 H1 a\n", "001001 H1 stand4\n");
    // Told with the lines of both scripts that ask for it.
    EXPECT_THAT(Warnings(), ElementsAre("DIALOG SCRIPT ERROR: (dial:1,repl:1) problème lors de l'ajout du "
                                        "personnage: 3" +
                                        At(1, 1)));
    EXPECT_EQ(g_recorded.replies.size(), 1u);
}

} // namespace
