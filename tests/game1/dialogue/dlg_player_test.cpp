// The dialogue's player: the camera of each reply, replies ended by a click, by their voice on the
// headless mixer and by their last subtitle frame, the background video carried on between replies, the
// subtitles printed with their shadow, and the residents kept by Remove.
#include "engine/3d/draw.h"
#include "engine/base/tol_font.h"
#include "engine/media/tol_sound.h"
#include "game1/dialogue/dlg_dialog.h"
#include "tests/engine/media/apc_fixtures.h"
#include "tests/game1/dialogue/head_fixture.h"
#include "tests/game2/core/golden_png.h"
#include "tests/platform/system_fonts.h"
#include "tests/support/draw_recorder.h"
#include "tools/dialogue/dialogue_sample.h"
#include "tools/hnm/hnm_alpha.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace {

using draw_testing::DrawRecorder;
using head_testing::HeadOptions;
using head_testing::HeadTest;
using hnm_testing::NumberedBlocks;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
namespace HnmTool = Velkgen::HnmTool;

// Plays short dialogues on a 640 x 480 surface and checks what the player chooses, prints and
// keeps. Prepare takes the texts and the staging lines, matched by reply number, and builds the
// replies; Update then starts the first reply, advances the current one and moves to the next, and
// Display draws it. Printing goes through text hooks that the fixture points at a recorder, so a
// test can compare the calls as text. Those hooks are shared by the whole program, so they are
// saved at set-up and put back at tear-down.
class PlayerTest : public HeadTest {
protected:
    void SetUp() override {
        HeadTest::SetUp();
        dlg_TextHooks hooks;
        hooks.printBegin = DrawRecorder::PrintBegin;
        hooks.setColour = DrawRecorder::SetColour;
        hooks.printAt = DrawRecorder::PrintAt;
        hooks.textSize = DrawRecorder::TextSize;
        hooks.printEnd = DrawRecorder::PrintEnd;
        hooks.height = [] { return DrawRecorder::kGlyphHeight; };
        // Lines may break at a blank only, so the words of 40 letters used below stay whole.
        hooks.isPartitionCode = [](const char* text) { return *text == ' '; };
        hooks.screenSize = [](int* w, int* h) {
            *w = 640;
            *h = 480;
        };
        previousText_ = dlg_Dialog_SetTextHooks(hooks);
        // Sixteen bits a pixel: the golden frame test reads the rows back as 16-bit values and
        // unpacks them as 5, 6 and 5 bits.
        target_.Create(640, 480, tol3d_testing::Named(Velkgen::kFormatR5G6B5));
    }
    void TearDown() override {
        // The hooks outlive the test object. Without this a later test would still print through
        // the recorder's functions.
        dlg_Dialog_SetTextHooks(previousText_);
        HeadTest::TearDown();
    }

    dlg_TextHooks previousText_;
    DrawRecorder recorder_;
    Velkgen::CSystemMemorySurface target_;
};

TEST_F(PlayerTest, ACameraIsChosenAmongTheFacesCameras) {
    PutEyes();
    HeadOptions three;
    three.cameras = 3;
    PutHead("H1s1.db", three);
    ASSERT_TRUE(dialog_.AddPerso("H1", 0));
    std::set<int> seen;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        platform::ProcessRandom().Seed(seed * 2654435761u); // seeds far apart: their first numbers differ
        // The memory lets a speaker keep the camera of the reply before. Cleared for each seed, it
        // leaves every pass a fresh choice; otherwise the first camera could carry through the
        // loop.
        dialog_.GetCameraMemory() = dlg_Dialog::CameraMemory();
        dialog_.AddReplique("H1", 0, -1, 1, "", 0);
        seen.insert(dialog_.GetReplies().back().camera);
    }
    // With three cameras the choice must reach both ends of the range, 0 and 2. The seeds are
    // fixed, so a run can be repeated.
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    // A stand without a face has no cameras: camera 0.
    dialog_.GetCameraMemory() = dlg_Dialog::CameraMemory();
    dialog_.AddReplique("H1", 5, -1, 1, "", 0);
    EXPECT_EQ(dialog_.GetReplies().back().camera, 0);
}

TEST_F(PlayerTest, TheSameSpeakerKeepsItsCameraUnlessAToken) {
    PutEyes();
    HeadOptions three;
    three.cameras = 3;
    PutHead("H1s2.db", three);
    // Replies 1 and 2 name no camera, reply 3 asks for one and reply 4 has no picture. The first
    // choice is random, so the checks compare with r[0].camera instead of a fixed number.
    Prepare("001001 H1 a\n001002 H1 b\n001003 H1 c\n001004 H1 d\n",
            "001001 H1 stand2\n001002 H1 stand2\n001003 H1 stand2 camera3\n001004 H1 voixoff\n");
    const std::vector<dlg_Replique>& r = dialog_.GetReplies();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].camera, r[0].camera);
    EXPECT_EQ(r[2].camera, 2);
    // Cameras count from 0 in the reply and from 1 in the file name, so index 2, asked for as
    // camera3, plays H1s2c3.hnm.
    EXPECT_EQ(r[0].video, TolFile_GetPathHnm("dial/H1s2c" + std::to_string(r[0].camera + 1) + ".hnm"));
    EXPECT_EQ(r[2].video, TolFile_GetPathHnm("dial/H1s2c3.hnm"));
    EXPECT_EQ(r[3].video, "NIL");
    EXPECT_EQ(r[3].kind, kDlgKindVoiceOver);
    EXPECT_EQ(r[1].voice, TolFile_GetPathApcDial("") + "001002.apc");
}

TEST_F(PlayerTest, ClicksEndRepliesAndTheLastUpdateIsFalse) {
    Prepare("001001 H1 a\n001002 Heros b\n001003 H1 c\n",
            "001001 H1 voixoff\n001002 Heros voixoff\n001003 H1 voixoff\n");
    // Before the first Update no reply is current: the mode and Display give -1 and the focal is
    // the default 76.
    EXPECT_EQ(dialog_.GetCurrentReplyMode(), -1);
    EXPECT_EQ(dialog_.GetCurrentSpeaker(), "");
    EXPECT_FLOAT_EQ(dialog_.GetCurrentFocal(), 76.0f);
    EXPECT_EQ(dialog_.Display(&target_, true), -1);
    EXPECT_TRUE(dialog_.Update());
    EXPECT_EQ(dialog_.GetCurrent(), 0);
    // Without a voice a reply waits for a click.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(dialog_.Update());
    EXPECT_EQ(dialog_.GetCurrent(), 0);
    std::vector<std::string> speakers;
    for (int reply = 0; reply < 2; ++reply) {
        // The click only marks the reply as finished; the next Update makes the change, so the
        // speaker must be read after it.
        dialog_.SetReplyFinished();
        EXPECT_TRUE(dialog_.Update());
        speakers.push_back(dialog_.GetCurrentSpeaker());
    }
    EXPECT_THAT(speakers, ElementsAre("Heros", "H1"));
    dialog_.SetReplyFinished();
    // The click on the last reply leaves nothing to start, so Update returns false and no reply is
    // current any more.
    EXPECT_FALSE(dialog_.Update());
    EXPECT_EQ(dialog_.GetCurrent(), -1);
}

TEST_F(PlayerTest, AVoiceEndsItsReplyOnTheMixer) {
    Prepare("001001 H1 a\n001002 H1 b\n", "001001 H1 voixoff\n001002 H1 voixoff\n");
    // A quarter-second voice for the first reply only.
    sound_testing::WriteBytes(DiscApc("dial/001001.apc"),
                              apc_test::Encode(apc_test::Sine(22050, 1, 22050 / 4, 440, 9000)));
    // The voice file has to be on disk by now, since this Update starts the first reply and opens
    // its voice.
    ASSERT_TRUE(dialog_.Update());
    ASSERT_TRUE(dialog_.GetVoice().IsOpen());
    EXPECT_NE(dialog_.GetMouth(), nullptr);
    EXPECT_EQ(TolSound_get_voice_state(1), 1);
    int ticks = 0;
    // No click is given, so only the end of the voice can move the dialogue on. The limit of 30
    // turns a voice that never ends into a failure instead of an endless loop.
    while (dialog_.GetCurrent() == 0 && ticks < 30) {
        Tick();
        dialog_.Update();
        ++ticks;
    }
    EXPECT_EQ(dialog_.GetCurrent(), 1);
    // 22050 / 4 gives 5512 samples, just under a quarter of a second at 22050 a second. The tick
    // count is checked as a range, not as an exact number.
    EXPECT_GE(ticks, 3);
    EXPECT_LE(ticks, 8);
    // The second reply has no voice: no analyser, no weights.
    EXPECT_FALSE(dialog_.GetVoice().IsOpen());
    EXPECT_EQ(dialog_.GetMouth(), nullptr);
}

TEST_F(PlayerTest, AKindThreeSubtitleShowsInsideItsWindow) {
    Prepare("001001 H1 Sous-titre\n", "001001 H1 cinema from10 to50\n");
    std::vector<int> shown;
    int endedAt = -1;
    for (int i = 0; i < 60 && endedAt < 0; ++i) {
        // This is the only reply, so its end is the end of the dialogue and Update returning false
        // marks the frame.
        if (!dialog_.Update()) {
            endedAt = dialog_.GetFrameCounter();
            break;
        }
        recorder_.Take();
        dialog_.Display(&target_, true);
        // The shadow is printed at x 11 and the text itself at x 10, so this prefix counts a
        // one-line subtitle once per frame.
        for (const std::string& line : recorder_.Take())
            if (line.starts_with("text 10 "))
                shown.push_back(dialog_.GetFrameCounter());
    }
    ASSERT_FALSE(shown.empty());
    // Both ends of the window are excluded: from10 to50 shows frames 11 to 49, which is 49 - 11 +
    // 1 = 39 frames. The reply outlasts its subtitle and ends at 51, the first frame past 50.
    EXPECT_EQ(shown.front(), 11);
    EXPECT_EQ(shown.back(), 49);
    EXPECT_EQ(shown.size(), 39u);
    EXPECT_EQ(endedAt, 51);
}

TEST_F(PlayerTest, SubtitlesAreBottomAlignedWithAShadow) {
    // Two such words and a blank make 81 glyphs of 8 pixels, 648 in all, more than the 620 that
    // fit, so the text takes two lines and the blank stays at the end of the first.
    const std::string word(40, 'w');
    Prepare("001001 H1 " + word + " " + word + "\n", "001001 H1 voixoff\n");
    dialog_.Update();
    recorder_.Take();
    EXPECT_EQ(dialog_.Display(&target_, true), 0);
    // The lines stack up from 10 pixels above the bottom: 480 - 2 * 16 - 10 = 438 for the first
    // and 454 for the second. Each shadow is printed before its text, one pixel right and down, so
    // that the text covers it.
    EXPECT_THAT(recorder_.Take(),
                ElementsAre("begin TolFT_Dialog 00FFFFFF", "colour 00000000", "text 11 439 " + word + " ",
                            "colour 00FFFFFF", "text 10 438 " + word + " ", "colour 00000000",
                            "text 11 455 " + word, "colour 00FFFFFF", "text 10 454 " + word, "end"));
    // With subtitles off the reply is still displayed and its number returned, but not even the
    // begin and end calls are made.
    EXPECT_EQ(dialog_.Display(&target_, false), 0);
    EXPECT_THAT(recorder_.Take(), ElementsAre());
}

// The font's height is its size in points; a font drawn taller than that (18 pixels for 14 points at the
// screen's resolution) spaces its lines by what it draws, so that they do not touch. One no taller than
// its height keeps that spacing.
TEST_F(PlayerTest, SubtitleLinesAreSpacedByTheHeightTheFontDraws) {
    // Static, so that the lambda below can read it without a capture and follow its changes in the
    // loop.
    static int drawn = 0;
    // Setting hooks returns those in place. The recorder's set is taken out, one entry is replaced
    // and the set is put back, so the other calls are still recorded.
    dlg_TextHooks hooks = dlg_Dialog_SetTextHooks(dlg_TextHooks());
    hooks.textSize = [](const char* text, int length, int* width, int* height) {
        DrawRecorder::TextSize(text, length, width, height);
        *height = drawn;
    };
    dlg_Dialog_SetTextHooks(hooks);
    const std::string word(40, 'w');
    Prepare("001001 H1 " + word + " " + word + "\n", "001001 H1 voixoff\n");
    dialog_.Update();
    // The drawn height and the spacing; the font's own height is 16.
    for (const auto& [height, spacing] : {std::pair{19, 19}, std::pair{12, 16}}) {
        drawn = height;
        recorder_.Take();
        EXPECT_EQ(dialog_.Display(&target_, true), 0);
        const std::vector<std::string> lines = recorder_.Take();
        EXPECT_THAT(lines, Contains("text 10 " + std::to_string(480 - 2 * spacing - 10) + " " + word + " "))
            << height;
        EXPECT_THAT(lines, Contains("text 10 " + std::to_string(480 - spacing - 10) + " " + word)) << height;
    }
}

TEST_F(PlayerTest, AFontWithoutHeightPrintsNoSubtitle) {
    dlg_TextHooks hooks = dlg_Dialog_SetTextHooks(dlg_TextHooks());
    hooks.height = [] { return 0; };
    dlg_Dialog_SetTextHooks(hooks);
    Prepare("001001 H1 Bonjour\n", "001001 H1 voixoff\n");
    dialog_.Update();
    EXPECT_EQ(dialog_.Display(&target_, true), 0);
    // A height of 0 cannot give a line spacing, so no line is printed, yet the begin call is still
    // matched by its end.
    EXPECT_THAT(recorder_.Take(), ElementsAre("begin TolFT_Dialog 00FFFFFF", "end"));
}

TEST_F(PlayerTest, ASameVideoGoesOnInsteadOfReopening) {
    OpenScreen();
    PutEyes();
    PutHead("H1s1.db");
    const HnmTool::Bytes opaque = {255, 31, 255, 31};
    WriteVideo("dial/H1s1c1.hnm", NumberedBlocks(5, {{HnmTool::ChunkTag("AL"), opaque}}));
    // The second reply names no camera and so keeps the first one's, which gives both the same
    // video path.
    Prepare("001001 H1 a\n001002 H1 b\n001003 Heros c\n",
            "001001 H1 camera1\n001002 H1\n001003 Heros voixoff\n");
    ASSERT_TRUE(dialog_.Update());
    ASSERT_TRUE(dialog_.GetVideo().IsOpen());
    EXPECT_EQ(dialog_.GetVideo().GetFrame(), 1);
    dialog_.Update();
    dialog_.Update();
    EXPECT_EQ(dialog_.GetVideo().GetFrame(), 3);
    EXPECT_EQ(dialog_.Display(&target_, false), 0);
    dialog_.SetReplyFinished();
    dialog_.Update();
    EXPECT_EQ(dialog_.GetCurrent(), 1);
    // The frame goes from 3 to 4 across the change of reply. A reopened video would have started
    // again at 1, as after the first Update.
    EXPECT_EQ(dialog_.GetVideo().GetFrame(), 4);
    EXPECT_THAT(Warnings(), ElementsAre());
}

TEST_F(PlayerTest, RemoveKeepsTheResidents) {
    PutEyes();
    PutHead("H1s1.db");
    WriteScripts("001001 Heros a\n", "001001 Heros voixoff\n",
                 "[Perso] H1\n[FinPerso]\n[Perso] Heros\n[FinPerso]\n");
    Load();
    ASSERT_TRUE(dialog_.AddResident("H1"));
    EXPECT_THAT(Warnings(), ElementsAre(HasSubstr("impossible de trouver le fichier")));
    // From here until Remove the residents are locked: AddResident and RemoveResidents both refuse
    // with an error.
    dialog_.Initialise(1);
    EXPECT_FALSE(dialog_.AddResident("Heros"));
    EXPECT_FALSE(dialog_.RemoveResidents());
    ASSERT_EQ(dialog_.GetPersos().size(), 2u);
    dialog_.Remove();
    // Heros came with the dialogue and leaves with it, while H1, added as a resident beforehand,
    // stays loaded.
    ASSERT_EQ(dialog_.GetPersos().size(), 1u);
    EXPECT_EQ(dialog_.GetPersos()[0]->GetName(), "H1");
    EXPECT_FALSE(dialog_.IsActive());
    EXPECT_THAT(Warnings(),
                ElementsAre(HasSubstr("AddResident(string&) ERROR"), HasSubstr("RemoveResidents() ERROR")));
    // A second Remove only warns that the dialogue is closed. The resident survives it and can now
    // be removed, since no dialogue is running.
    dialog_.Remove();
    EXPECT_THAT(Warnings(), ElementsAre(HasSubstr("le dialogue est déja fermé")));
    EXPECT_TRUE(dialog_.RemoveResidents());
    EXPECT_TRUE(dialog_.GetPersos().empty());
}

// A kind-0 reply over a flat background: the body video laid over it, the face drawn with depth over
// the body, and two subtitle lines in the dialogue's TrueType font.
TEST_F(PlayerTest, AReplyOnScreenMatchesItsGoldenFrame) {
    OpenScreen();
    // Puts default hooks in place of the recorder's, because this test needs real glyphs on the
    // surface.
    dlg_Dialog_SetTextHooks(dlg_TextHooks());
    std::filesystem::create_directories(folder_.Path() / "loc");
    // The copy takes the file name that the font list below asks for, and it must exist before the
    // list is read.
    testing_files::CopyFont(testing_files::kLiberationSans, folder_.Path() / "loc" / "Arial.ttf");
    TextScanner fonts("[PartitionCode] 20\r\n[Font]\r\nNameID TolFT_Dialog\r\nName Arial.ttf\r\nHeight 16\r\n"
                      "[EndFont]\r\n");
    TolFont_ReadFontList(fonts);
    PutEyes();
    PutHead("H1s1.db");
    HnmTool::RgbPicture body;
    HnmTool::GreyPicture alpha;
    static const std::uint8_t cloth[3] = {60, 90, 160};
    DialogueTool::BodyPicture(0, cloth, body, alpha);
    WriteVideo("dial/H1s1c1.hnm",
               NumberedBlocks(3, {{HnmTool::ChunkTag("AL"), HnmTool::EncodeAlphaRuns(alpha)}}));
    Prepare("001001 H1 Le vieux portail grince sous la lune, et l'etang garde ses secrets depuis que le "
            "chateau dort.\n",
            "001001 H1 camera1\n");
    ASSERT_TRUE(dialog_.Update());
    // The background is cleared after Update and before Display, so that the video, the face and
    // the subtitles are all laid over it.
    Velkgen::ClearSurface(target_, 0x305070);
    ASSERT_EQ(dialog_.Display(&target_, true), 0);
    TolFont_EndAll();
    EXPECT_THAT(Warnings(), ElementsAre());
    EXPECT_THAT(Fatals(), ElementsAre());

    testing_golden::RgbPicture picture{640, 480, {}};
    {
        // The lock lives in its own block and is released before the comparison. Rows are fetched
        // one by one through Row, so the copy does not assume that they lie end to end in memory.
        Velkgen::SurfaceLock lock(target_, Velkgen::kSurfaceLockRead);
        for (std::uint32_t y = 0; y < 480; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(target_.Row(y));
            for (std::uint32_t x = 0; x < 640; ++x) {
                const std::uint16_t p = row[x];
                // Red is the top 5 bits, green the middle 6 and blue the low 5, each stretched to
                // 0..255. Multiplying before dividing matters in whole numbers: a red of 16 gives
                // 4080 / 31 = 131, while 16 / 31 first would give 0.
                picture.rgb.push_back(static_cast<std::uint8_t>((p >> 11) * 255 / 31));
                picture.rgb.push_back(static_cast<std::uint8_t>(((p >> 5) & 63) * 255 / 63));
                picture.rgb.push_back(static_cast<std::uint8_t>((p & 31) * 255 / 31));
            }
        }
    }
    EXPECT_EQ(
        testing_golden::CompareWithGolden(picture, std::string(VELKGEN_GOLDEN_DIR) + "/reply_kind0.png"), "");
}

} // namespace
