// The dialogue writer and the first world's sample: descriptions, the code page, and the sample's files
// read back by the game's own readers (the three replies, their voices and the body videos).
#include "tests/game1/dialogue/dialogue_fixture.h"

#include "engine/base/paths.h"
#include "game1/dialogue/adpcm_stream.h"
#include "game1/dialogue/dlg_lipsync.h"
#include "game1/dialogue/hnm_stream.h"
#include "tools/dialogue/dialogue_sample.h"
#include "tools/dialogue/dialogue_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using dialogue_testing::DialogueTest;
using dialogue_testing::g_recorded;
using testing::ElementsAre;
using testing::IsEmpty;

TEST(DialogueWriter, DescriptionsAndTheirMistakes) {
    const struct {
        const char* text;
        const char* error; // "" when it is taken
    } cases[] = {
        {"perso H1\n  mesh H1\nend\nreply 1 1 H1 stand1 | Bonjour\n", ""},
        {"# nothing\n\n", ""},
        {"perso H1\n", "the block of H1 has no end"},
        {"end\n", "line 1: end outside a perso block"},
        {"perso H1\nperso H2\n", "line 2: perso inside the block of H1"},
        {"mesh H1\n", "line 1: unknown statement \"mesh\""},
        {"perso H1\nfocal 5 70\nend\n", "line 2: focal stands go from 1 to 4"},
        {"perso H1\nmatrix 3 1 2\nend\n", "line 2: matrix takes 8 argument(s)"},
        {"reply x 1 H1\n", "line 1: \"x\" is not a whole number"},
        {"reply 1000 1 H1\n", "line 1: dialogue numbers go from 0 to 999, reply numbers from 0"},
        {"reply 1 1\n", "line 1: reply takes a dialogue, a reply number and a speaker"},
    };
    // Each text is parsed into a fresh description and error string, so a message cannot carry
    // over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DialogueTool::Description d;
        std::string error;
        // An empty expected message stands for success: the parser must then answer true and leave
        // error empty. Otherwise it must answer false with exactly this wording, line number
        // included.
        EXPECT_EQ(DialogueTool::ParseDescription(c.text, &d, &error), *c.error == '\0');
        EXPECT_EQ(error, c.error);
    }
    // Every line refused, in one reading: the lines after a refused one are read as if it were not there.
    EXPECT_THAT(
        DialogueTool::DescriptionFaults("perso A\n  mesh\nend\nreply x 1 A\nreply 1 1 A | Oui.\nfrob\n"
                                        "perso B\n"),
        ElementsAre("line 2: mesh takes 1 argument(s)", "line 4: \"x\" is not a whole number",
                    "line 6: unknown statement \"frob\"", "the block of B has no end"));
    // The counterpart of the faulty texts: a well-formed description must give an empty list, not
    // a list holding an empty message.
    EXPECT_THAT(DialogueTool::DescriptionFaults("perso A\nend\nreply 1 1 A | Oui.\n"), IsEmpty());
    // A perso line refused takes its block with it: its statements are not named again as outside a block.
    EXPECT_THAT(DialogueTool::DescriptionFaults("perso\n  mesh Mb\n  idtext A\nend\nperso B C\n  mesh Mb\n"
                                                "perso D\nend\nfrob\n"),
                ElementsAre("line 1: perso takes 1 argument(s)", "line 5: perso takes 1 argument(s)",
                            "line 9: unknown statement \"frob\""));
    // The dialogue number is padded to three digits. The reply's part is at least three characters
    // and grows instead of being cut: reply 2 gives 002, but 345 gives 0345, so a key may be
    // longer than six characters.
    EXPECT_EQ(DialogueTool::ReplyKey(1, 2), "001002");
    EXPECT_EQ(DialogueTool::ReplyKey(12, 345), "0120345");
    // The expected literal is split after \xc7 because a hex escape takes every hex digit that
    // follows, and the next letter, a, is one.
    EXPECT_EQ(DialogueTool::ToWindows1252("Ça alors… où ? 5 €"), "\xc7"
                                                                 "a alors\x85 o\xf9 ? 5 \x80");
    // A character the code page does not have is refused with an exception; no substitute is
    // written for it.
    EXPECT_THROW(DialogueTool::ToWindows1252("Ω"), DialogueTool::Error);
    // 0xC3 opens a two-byte UTF-8 sequence and nothing follows it, so broken input must throw as
    // well.
    EXPECT_THROW(DialogueTool::ToWindows1252("\xc3"), DialogueTool::Error);
}

// A reply marked voiceless (in any case, as every token) has a voice of silence as long as its words would
// take, which the game opens without a word; the mark stays out of the command file the game reads.
TEST_F(DialogueTest, AVoicelessReplyHasASilentVoice) {
    // Replies 1 and 3 carry the mark in different places and cases. Reply 2 has none and serves as
    // the control that must be heard.
    DialogueTool::WriteDialogueWithVoices("perso Garde\nend\n"
                                          "reply 30 1 Garde voixoff voiceless | Halte ! Qui va là ?\n"
                                          "reply 30 2 Garde voixoff | Passez.\n"
                                          "reply 30 3 Garde Voiceless voixoff | Halte !\n",
                                          folder_.Path(), disc_);
    // Compared byte for byte: lines end in CR LF, and voixoff survives whichever side of it the
    // mark stood on.
    EXPECT_EQ(testing_files::ReadFile(folder_.Path() / "scenar/comIR.txt"),
              "030001 Garde voixoff\r\n030002 Garde voixoff\r\n030003 Garde voixoff\r\n");
    for (const char* key : {"030001", "030002", "030003"}) {
        SCOPED_TRACE(key);
        AdpcmStream voice;
        voice.Open(TolFile_GetPathApcDial(std::string(key) + ".apc"));
        ASSERT_TRUE(voice.IsOpen());
        const std::int16_t* pcm = voice.GetPcm();
        // GetPcmSize counts bytes and a sample is 16 bits, hence the division by 2.
        const std::size_t count = static_cast<std::size_t>(voice.GetPcmSize()) / 2;
        // At least the second of a reply's shortest voice.
        EXPECT_GE(count, 22050u);
        // All samples must be zero for 030001 and 030003, while 030002 needs at least one that is
        // not; otherwise a writer that silenced every voice would pass.
        EXPECT_EQ(std::all_of(pcm, pcm + count, [](std::int16_t v) { return v == 0; }),
                  std::string(key) != "030002");
    }
    EXPECT_THAT(Warnings(), IsEmpty());
    EXPECT_THAT(Fatals(), IsEmpty());
}

TEST_F(DialogueTest, TheWritersFilesReadBack) {
    DialogueTool::Description d;
    std::string error;
    ASSERT_TRUE(
        DialogueTool::ParseDescription("perso Mara\n mesh Mb\n idtext MARA\n smooth 0.3\n offset 0.5\n"
                                       " focal 2 70 50\n matrix 8 1 0 0 0 0 0 0.5\nend\n"
                                       "reply 4 1 Mara stand2 camera2 humeur5 | Déjà  là ?\n"
                                       "reply 4 2 Mara cinema from10 to40 | Oui.\n",
                                       &d, &error))
        << error;
    // The two folders are the ones the fixture's WriteScripts uses, so Load finds these files
    // under its fixed names.
    DialogueTool::WriteDialogueFiles(d, (folder_.Path() / "loc").string(),
                                     (folder_.Path() / "scenar").string());
    // Load is called directly because Prepare would first overwrite the writer's files with
    // scripts of its own.
    Load();
    const dlg_PersoInfo& m = g_PersoInfo.at("Mara");
    EXPECT_EQ(m.mesh, "Mb");
    EXPECT_THAT(m.idTexts, ElementsAre("MARA"));
    EXPECT_FLOAT_EQ(m.smooth, 0.3f);
    EXPECT_FLOAT_EQ(m.offset, 0.5f);
    // Focal stands are numbered from 1 in a description, so focal 2 lands at index 1.
    EXPECT_THAT(m.focal[1], ElementsAre(70.0f, 50.0f));
    // Matrix numbers are used as they are: the first of the eight arguments is the index, 8, and
    // the other seven are the row's values.
    EXPECT_THAT(m.matrix[8], ElementsAre(1, 0, 0, 0, 0, 0, 0.5f));
    // Row 9 was not named in the description and must still hold what a fresh dlg_PersoInfo holds.
    const dlg_PersoInfo defaults;
    EXPECT_THAT(m.matrix[9], ElementsAre(defaults.matrix[9][0], defaults.matrix[9][1], defaults.matrix[9][2],
                                         defaults.matrix[9][3], defaults.matrix[9][4], defaults.matrix[9][5],
                                         defaults.matrix[9][6]));
    dialog_.Initialise(4);
    EXPECT_THAT(Fatals(), IsEmpty());
    EXPECT_THAT(Warnings(), IsEmpty());
    ASSERT_EQ(g_recorded.replies.size(), 2u);
    // stand2 and camera2 arrive as 1 and 1, counted from 0, while humeur5 stays 5. The double
    // space in the description has become one, and the accents are single Windows-1252 bytes.
    EXPECT_EQ(g_recorded.replies[0],
              (dialogue_testing::ReplyRecord{"Mara", 1, 1, 5, "D\xe9j\xe0 l\xe0 ?", 0, 0, 0, "004001"}));
    // What the reply leaves out shows here: stand and camera are -1 and the mood is 1. The cinema
    // token gives kind 3, and from10 and to40 pass through unchanged.
    EXPECT_EQ(g_recorded.replies[1],
              (dialogue_testing::ReplyRecord{"Mara", -1, -1, 1, "Oui.", 3, 10, 40, "004002"}));
}

TEST_F(DialogueTest, TheFirstWorldsSample) {
    OpenScreen();
    DialogueTool::WriteFirstWorldDialogue(folder_.Path(), disc_);
    Load();
    EXPECT_EQ(g_PersoInfo.size(), 2u);
    dialog_.Initialise(DialogueTool::kSampleDialogue);
    EXPECT_THAT(Fatals(), IsEmpty());
    EXPECT_THAT(Warnings(), IsEmpty());
    // An ASSERT, since the lines below index the replies and must not run on a shorter list.
    ASSERT_EQ(g_recorded.replies.size(), static_cast<std::size_t>(DialogueTool::kSampleReplies));
    EXPECT_EQ(g_recorded.replies[0].name, "H1");
    EXPECT_EQ(g_recorded.replies[1].name, "Mara");
    EXPECT_EQ(g_recorded.replies[1].text,
              "Vous \xeates \xe0 Tolvaren, pr\xe8s du fleuve gel\xe9. Soyez le bienvenu.");
    // The literal is broken after \xc7 and \xe9 because the letters that follow, a and e, would be
    // read as more hex digits.
    EXPECT_EQ(g_recorded.replies[2].text, "\xc7"
                                          "a alors\x85 Je croyais r\xeaver, mais l'hiver est bien r\xe9"
                                          "el.");

    // Each reply's voice: speech with pauses, loud and quiet blocks for the lip-sync.
    AdpcmStream voice;
    // One stream object serves all the replies, so each Open also has to replace the voice opened
    // before it.
    for (const auto& reply : g_recorded.replies) {
        SCOPED_TRACE(reply.stem);
        voice.Open(TolFile_GetPathApcDial("") + reply.stem + ".apc");
        ASSERT_TRUE(voice.IsOpen());
        EXPECT_EQ(voice.GetRate(), 22050);
        EXPECT_FALSE(voice.IsStereo());
        const auto count = static_cast<std::uint32_t>(voice.GetPcmSize() / 2);
        // At 22050 samples a second in mono, both checked just above, this asks for more than one
        // second of voice.
        EXPECT_GT(count, 22050u);
        const dlg_PersoInfo& info = g_PersoInfo.at(reply.name);
        // Built from the speaker's own matrix and smooth as loaded from the sample's files, so the
        // energies are measured with the settings written for that character.
        dlg_LipSync sync(kDlgMouthShapes, &info.matrix[0][0], voice.GetPcm(), count, info.smooth);
        int quiet = 0, loud = 0;
        // The padding blocks at both ends are left out so that they cannot be counted as pauses in
        // the speech.
        for (std::int32_t b = kLipSyncPadding; b < sync.GetBlockCount() - kLipSyncPadding; ++b) {
            // Both limits are relative to the loudest block, so the voice's overall volume does
            // not matter. With a peak of 600, blocks under 30 are quiet, those over 200 are loud,
            // and those between count as neither.
            quiet += sync.GetEnergy(b) < sync.GetMaxEnergy() / 20;
            loud += sync.GetEnergy(b) > sync.GetMaxEnergy() / 3;
        }
        // Both counts are needed: a voice at one steady level would have loud blocks but no quiet
        // ones.
        EXPECT_GT(quiet, 10);
        EXPECT_GT(loud, 10);
    }

    // The body videos have alpha: corners kept, the body's middle drawn.
    for (const char* name : {"dial/H1s1c1.hnm", "dial/Mas1c1.hnm"}) {
        SCOPED_TRACE(name);
        HnmStream video;
        video.Open(DataPath(name));
        ASSERT_TRUE(video.IsOpen());
        EXPECT_THAT(Warnings(), IsEmpty());
        Velkgen::CSystemMemorySurface target;
        target.Create(640, 480, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5), 0, 1);
        {
            Velkgen::SurfaceLock lock(target, Velkgen::kSurfaceLockWrite);
            // 0x07e0 is pure green in r5g6b5, all six green bits set and no red or blue. It marks
            // the pixels that the video leaves alone. The enclosing braces end the write lock
            // before the surface is handed to Display.
            std::fill_n(static_cast<std::uint16_t*>(target.pixels), 640 * 480, 0x07e0);
        }
        // Runs two steps beyond kSampleBodyFrames, so Display must still answer true once that
        // many frames have been shown.
        for (int frame = 0; frame < DialogueTool::kSampleBodyFrames + 2; ++frame) {
            ASSERT_TRUE(video.Display(target));
            video.NextFrame();
        }
        Velkgen::SurfaceLock lock(target, Velkgen::kSurfaceLockRead);
        const auto* p = static_cast<const std::uint16_t*>(target.pixels);
        // The surface is not refilled between frames, so what earlier frames drew is still under
        // the later ones. Pixels are indexed as y * 640 + x: the top left and bottom right corners
        // must still be green, while column 320 must have changed at rows 400 and 150.
        EXPECT_EQ(p[0], 0x07e0);
        EXPECT_EQ(p[479 * 640 + 639], 0x07e0);
        EXPECT_NE(p[400 * 640 + 320], 0x07e0);
        EXPECT_NE(p[150 * 640 + 320], 0x07e0);
    }
}

} // namespace
