// The game view's dialogue display on a scene from the scene writer, a dialogue script and the virtual
// clock, with a recording stand-in for the voice: conversation frames, the voice rules, the replies, the
// speaker's found and animated, lines over the view, and the dialogue box drawn in both screen formats.
#include "game2/scenes/game_view.h"

#include "engine/media/spr.h"
#include "engine/scene/wam_records.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/dialog_file.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/script/color_table.h"
#include "game2/script/dialog_script.h"
#include "game2/script/scene_file.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"
#include "game2/sound/pausable_clock.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "plugins/blitter/blitter.h"
#include "tests/game2/core/font_fixtures.h"
#include "tests/game2/core/golden_png.h"
#include "tests/platform/temp_folder.h"
#include "tools/scene/wam_writer.h"
#include "tools/spw/spw_writer.h"
#include "tools/vkf/vkf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace st = scene_tool;
using namespace Velkgen::SpwTool;

// frames frames of an 80 x 200 box in the middle of the front face, red shade base + 10 a frame.
std::vector<std::uint8_t> Bank(int frames, int base) {
    std::vector<SpwFrame> out(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        // Only the front face gets a picture; the others stay absent.
        SpwFacePicture& face = out[static_cast<std::size_t>(i)].faces[0];
        face.present = true;
        face.picture = RgbaPicture(80, 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 80; ++x) {
                std::uint8_t* px = face.picture.At(x, y);
                // The shade tells both the animation and its frame. With the banks used below,
                // idle frames run from 20 to 50 and talking ones from 150 to 180, so one pixel
                // shows which of the two was drawn.
                px[0] = static_cast<std::uint8_t>(base + 10 * i);
                px[1] = 40;
                px[2] = 40;
                px[3] = 255;
            }
        // Centres the box on 256, 256: 216 + 40 and 156 + 100. SpeakerRed reads a pixel near that
        // point.
        face.left = 216;
        face.top = 156;
    }
    SpwOptions options;
    options.trailer = true;
    return BuildSpw(out, options);
}

// An entry of the scene file for view 12. State, number and the two views make up the bank's file
// name after the object's prefix: 'T', 2, 12 and 12 give NeT21212.
st::Animation Entry(char state, std::int32_t number) {
    st::Animation a;
    a.state = state;
    a.number = number;
    a.vueId = 12;
    a.previousVueId = 12;
    return a;
}

// The voice stand-in: what the view asked, what it answers.
struct Voice {
    std::vector<std::string> calls;
    // What play answers, set by a test before the line starts: false stands for a line whose voice
    // cannot be played.
    bool plays = true;
    // Follows plays when a line starts. A test sets it to false to let the voice run out by
    // itself.
    bool playing = false;
    // In milliseconds; 0 means that no length is known.
    std::int32_t duration = 0;
};

// A single shared object, because the functions in DialogVoice capture nothing and need a place
// both they and the tests can reach. SetUp puts it back to its defaults.
Voice& TheVoice() {
    static Voice voice;
    return voice;
}

// Only play, stop and the mute calls are recorded. The view may ask isPlaying and duration as
// often as it likes without changing the lists the tests compare.
DialogVoice RecordingVoice() {
    DialogVoice v;
    v.play = [](const char* id, bool voiceless) {
        TheVoice().calls.push_back(std::string("play ") + id + (voiceless ? " voiceless" : ""));
        // A voice that does not play must not count as playing either, or the line would wait for
        // an end that does not come.
        TheVoice().playing = TheVoice().plays;
        return TheVoice().plays;
    };
    v.isPlaying = [] { return TheVoice().playing; };
    v.duration = [] { return TheVoice().duration; };
    v.stop = [] {
        TheVoice().calls.push_back("stop");
        TheVoice().playing = false;
    };
    v.muteMusic = [](bool on) { TheVoice().calls.push_back(on ? "mute music" : "unmute music"); };
    v.muteAmbient = [](bool on) { TheVoice().calls.push_back(on ? "mute ambient" : "unmute ambient"); };
    return v;
}

// NE01 and NE02 offer the same three replies, NE03 only the first two. HR01 leads to NE02, HR02 to
// NE03, and HR03 sets Score and leads to NE04, which has no section on purpose. HR09 leads back to
// NE01, so a conversation can be opened from a player's line. Since chosen replies are not offered
// again, taking HR01 and then HR02 leaves NE03 with nothing to offer.
constexpr const char* kScript = "[NE01]\nbegin\nchoice HR01\nchoice HR02\nchoice HR03\nend\n"
                                "[HR01]\nbegin\ngoto NE02\nend\n"
                                "[NE02]\nbegin\nchoice HR01\nchoice HR02\nchoice HR03\nend\n"
                                "[HR02]\nbegin\ngoto NE03\nend\n"
                                "[NE03]\nbegin\nchoice HR01\nchoice HR02\nend\n"
                                "[HR03]\nbegin\nset Score = 3\ngoto NE04\nend\n"
                                "[HR09]\nbegin\ngoto NE01\nend\n";

class GameViewDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The virtual clock must be in place before GameClock starts, so that the game time counts
        // from 0 and moves only when Step is called.
        platform::VirtualClock::Activate(true);
        platform::VirtualClock::SetNanoseconds(0);
        GameClock.Init();
        Velkgen::Blitter_RegisterBuiltIn();
        // The sprites are set up for the 565 format, the same as the surface made below and the
        // one SpeakerRed takes apart.
        ASSERT_EQ(Velkgen::Spr_InitForProgram(Velkgen::Program::Nelom, Velkgen::kSprVersionNelom,
                                              Velkgen::kSprRgb565, nullptr),
                  0);
        for (const char* folder : {"Warp", "Game", "Spw"})
            fs::create_directories(folder_.Path() / "Data" / folder);
        // Entries belong to the object added before them. The guard gets an idle animation 1 and a
        // talking one 2, the key only an idle one, which lets tests start a conversation that has
        // no talking animation.
        st::WamWriter w;
        w.Add(st::Lieu{"place", 1});
        w.Add(st::Vue{"AB0012", 12, {0, 0, 0}});
        w.Add(st::ObjetSpw{"Guard", "Ne", 0, "", kObjetSpwCharacter});
        w.Add(Entry('A', 1));
        w.Add(Entry('T', 2));
        w.Add(st::ObjetSpw{"Key", "Ke", 0, "", kObjetSpwObject});
        w.Add(Entry('A', 1));
        w.End();
        testing_files::WriteFile(folder_.Path() / "Data" / "Game" / "Scene.wa2", w.Bytes());
        const auto spw = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
            testing_files::WriteFile(folder_.Path() / "Data" / "Spw" / name,
                                     std::string(bytes.begin(), bytes.end()));
        };
        // Four frames each for the guard's two animations, so that they can run in step.
        spw("NeA11212.spw", Bank(4, 20));
        spw("NeT21212.spw", Bank(4, 150));
        spw("KeA11212.spw", Bank(2, 90));
        // The definitions are what ties a speaker to a name: the tests find the guard by the
        // prefix of a line id or by the target "guard".
        testing_files::WriteFile(folder_.Path() / "Data" / "Game" / "Nelom.def",
                                 "#PERSONNAGES#\nGuard, 1\n#OBJETS#\nKey, 1\n#ZONES_CLIC#\n#end\n");
        InitSystemVars();
        // The null ends the list. Score has to be known before the script is loaded and run, since
        // HR03 sets it.
        static constexpr const char* kUserNames[] = {"Score", nullptr};
        UserIntVars().InitNames(kUserNames);
        ASSERT_TRUE(Definitions().Load("Data\\Game\\Nelom.def"));
        ResetGameHooks();
        GetScriptHooks() = DefaultScriptHooks();
        for (int n = 0; n < 2; ++n) {
            // Data names are relative to the working folder.
            const std::string path = "font0" + std::to_string(n + 1) + ".vkf";
            ASSERT_TRUE(Velkgen::Tools::WriteVkf(
                folder_.Path() / path,
                Velkgen::Tools::VkfSynthetic(Velkgen::Tools::VkfGlyphCount(0), n == 0 ? 10 : 12, 2, 0),
                false));
            ASSERT_TRUE(GameFonts[n].Load(path.c_str(), BitmapFont::European));
        }
        GameColorTable().BuildBlend(16, 16, 32, 66);
        testing_files::WriteFile("NelomDlg.scp", kScript);
        ASSERT_TRUE(script_.Load("NelomDlg.scp"));
        // Clears what the test before left behind in the shared voice.
        TheVoice() = Voice();
        view_.voice = RecordingVoice();
        view_.dialogScript = &script_;
        // Three bytes, the two letters and the closing zero. Ids that begin with HR are the
        // player's lines, the others a character's.
        std::memcpy(view_.playerPrefix, "HR", 3);
        view_.InitCamera(640, 480);
        view_.game = &game_;
        ASSERT_TRUE(TheSceneFile().Open("Data\\Game\\Scene"));
        // View 12 is the one the scene's animation entries are made for; in another view no
        // speaker could be shown.
        ASSERT_TRUE(view_.GotoView(12, 0, 0));
        view_.LoadJpgPanorama(nullptr);
        surface_.Create(640, 480, Velkgen::CPixelFormat().SetNamed(Velkgen::kFormatR5G6B5));
        // One drawing before the test begins, so that the view has been through a frame when a
        // conversation opens.
        view_.UpdateCamera(surface_);
    }
    // Fonts, hooks, variables, definitions, the scene file, the sprite setup and the clock are all
    // global, so each has to be undone or the next test would start with them. The view lets go of
    // its animations before the sprite code is unloaded.
    void TearDown() override {
        view_.active = false;
        view_.RemoveAllSpw();
        for (int n = 0; n < 2; ++n)
            GameFonts[n].Unload();
        ResetGameHooks();
        UserIntVars().Clear();
        Definitions().Clear();
        TheSceneFile().Close();
        Velkgen::Spr_Unload();
        platform::VirtualClock::Activate(false);
    }

    // Takes milliseconds, while the virtual clock counts in nanoseconds.
    void Step(std::int32_t ms) {
        platform::VirtualClock::AdvanceNanoseconds(static_cast<std::int64_t>(ms) * 1'000'000);
    }
    // One conversation frame 20 ms after the last.
    bool Frame(std::int32_t buttons = 0, bool skip = false, std::int32_t y = 0) {
        // Time moves first, then the conversation, then the drawing, so a pixel read after Frame
        // shows the state this frame led to. The result is false once the conversation has ended.
        // Button 1 picks a reply and 4 stops the voice.
        Step(20);
        const bool on = view_.RunDialog(0, y, buttons, skip);
        view_.UpdateCamera(surface_);
        return on;
    }
    // Opens the conversation and runs its first frame.
    void Open(const char* id, const char* target = nullptr) {
        // 1 and 2 are the numbers of the idle and the talking animation in the scene file.
        view_.OpenDialog(id, target, 1, 2);
        view_.StartDialog(nullptr);
    }
    // The ids fill the list from the front and the first empty one ends it. Ids beyond it are not
    // looked at.
    std::vector<std::string> Choices() const {
        std::vector<std::string> out;
        for (const auto& id : view_.choiceIds) {
            if (id[0] == '\0')
                break;
            out.emplace_back(id.data());
        }
        return out;
    }
    // A row of choice i's first line of ink, by the font's own measure: its middle, or its top or bottom
    // row. The band's replies end at 470 and each is drawn from a baseline a line below its top.
    enum class Ink { Middle, Top, Bottom };
    // The replies are stacked upward from 470, so the start depends on all heights. With three
    // heights of 14 the stack begins at 470 - 42 = 428, and reply 1 begins 14 rows further down.
    // The line height then leads from the top of a reply to its first baseline.
    std::int32_t ChoiceY(std::int32_t i, Ink row = Ink::Middle) {
        std::int32_t sum = 0;
        for (std::int32_t h : view_.textHeights)
            sum += h;
        std::int32_t y = 470 - sum + GameFonts[0].GetLineHeight();
        for (std::int32_t k = 0; k < i; ++k)
            y += view_.textHeights[static_cast<std::size_t>(k)];
        std::int32_t top = 0, bottom = 0;
        // The ink rows are counted from the baseline, so they are added to y. They depend on the
        // letters of the text, which is why the font is asked and no fixed offset is used.
        EXPECT_TRUE(GameFonts[0].GetInkRows(view_.texts[static_cast<std::size_t>(i)].data(), top, bottom));
        return y + (row == Ink::Top ? top : row == Ink::Bottom ? bottom : (top + bottom) / 2);
    }
    // The red component (5 bits) of the front face where the speaker stands.
    int SpeakerRed() const {
        // The pixel 250, 250 lies inside the speaker's box, which covers columns 216 to 295 and
        // rows 156 to 355.
        const Velkgen::CSurface* face = view_.facePointers[0];
        const std::uint16_t v = reinterpret_cast<const std::uint16_t*>(face->Row(250))[250];
        // In the 565 format red takes the top five bits, so a shade of 150 reads as 150 >> 3 = 18.
        return v >> 11;
    }

    // The order matters: working_ is made from folder_ and is destroyed before it, so the working
    // folder is left before the temporary folder is removed.
    testing_files::TempFolder folder_;
    testing_files::WorkingFolder working_{folder_.Path()};
    Velkgen::CSystemMemorySurface surface_;
    Game game_;
    GameView view_;
    DialogScript script_;
};

// An id of the player's cannot be spoken by a character first, so the conversation begins with a
// list holding just that reply.
TEST_F(GameViewDialogTest, PlayerIdOpensWithThatSingleReply) {
    Open("HR09");
    EXPECT_STREQ(view_.speaker, "Guard"); // from the section's goto NE01
    EXPECT_EQ(view_.lineKind, GameView::ChoiceList);
    EXPECT_EQ(Choices(), std::vector<std::string>{"HR09"});
    // The idle animation is shown first and takes slot 0, the talking one takes slot 1.
    EXPECT_EQ(view_.idleSlot, 0);
    EXPECT_EQ(view_.talkingSlot, 1);
    // Picking it says the player's line, which passes with no voice to the character's.
    EXPECT_TRUE(Frame(1, false, ChoiceY(0)));
    EXPECT_EQ(view_.lineKind, GameView::PlayerLine);
    EXPECT_STREQ(view_.lineId, "HR09");
    // One frame for the player's line, the next goes on to NE01.
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame());
    EXPECT_STREQ(view_.lineId, "NE01");
    // No "play" yet: the voice of NE01 starts on the frame after the line is set.
    EXPECT_EQ(TheVoice().calls, (std::vector<std::string>{"mute music", "mute ambient"}));
}

// Goes through the ways a speaker is found, and what the start makes of each.
TEST_F(GameViewDialogTest, SpeakerByTargetByPrefixOrNone) {
    struct Case {
        const char* id;
        const char* target;
        const char* speaker;
        bool started;
    };
    const Case cases[] = {
        {"NE01", nullptr, "Guard", true}, // the id's prefix
        {"xx01", "guard", "Guard", true}, // the target's definition
        {"KE01", nullptr, "Key", false},  // found, but without a talking animation
        {"ZZ01", nullptr, "", false},     // nobody
        {"HR01", nullptr, "Guard", true}, // the player's section goes to NE02
    };
    for (const Case& c : cases) {
        TheVoice().calls.clear();
        view_.OpenDialog(c.id, c.target, 1, 2);
        EXPECT_STREQ(view_.speaker, c.speaker) << c.id;
        EXPECT_EQ(view_.StartDialog(nullptr), c.started) << c.id;
        // Muted only once the speaker's animations run.
        EXPECT_EQ(TheVoice().calls.size(), c.started ? 2u : 0u) << c.id;
        view_.EndDialog();
        // The idle animation stays in the view after the end, so one is left even when the talking
        // one could not be shown. Only the case without any speaker leaves none.
        EXPECT_EQ(view_.GetSpwCount(), 1 - static_cast<int>(!c.started && c.speaker[0] == '\0')) << c.id;
        // Empties the layer, so the next case counts from zero.
        view_.RemoveAllSpw();
    }
}

// A speaker without his talking animation would talk with his idle one: named, with the bank looked for,
// or the scene file that lacks it.
TEST_F(GameViewDialogTest, AMissingTalkingAnimationIsNamed) {
    // NE01 now fails because the bank is gone, and KE01 because the scene file gives the key no
    // second animation. The two causes are told in different words.
    fs::remove(folder_.Path() / "Data" / "Spw" / "NeT21212.spw");
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    for (const char* id : {"NE01", "KE01"}) {
        view_.OpenDialog(id, nullptr, 1, 2);
        EXPECT_FALSE(view_.StartDialog(nullptr)) << id;
        view_.EndDialog();
        view_.RemoveAllSpw();
    }
    // Put back before the checks, because the sink refers to a local string.
    platform::SetDebugSink(previous);
    // The scene file's entry that names the bank, then what the conversation makes of it.
    EXPECT_EQ(
        told,
        "Warning: scene file Data\\Game\\Scene.wa2: animation \"Guard\" (2) in view 12 cannot be shown: none "
        "of its banks Data\\Spw\\NeT21212.spz, Data\\Spw\\NeT21212.spw, Data\\Spw\\NeT2012012.spz or "
        "Data\\Spw\\NeT2012012.spw is there\n"
        "Warning: Guard's talking animation 2 cannot be shown: none of its banks Data\\Spw\\NeT21212.spz, "
        "Data\\Spw\\NeT21212.spw, Data\\Spw\\NeT2012012.spz or Data\\Spw\\NeT2012012.spw is there\n"
        "Warning: scene file Data\\Game\\Scene.wa2: animation \"Key\" (2) is not given for view 12\n");
}

// An animation a script asks for that the scene file does not give (a changed byte in its name or view) is
// named with the scene file, once.
TEST_F(GameViewDialogTest, AnAnimationTheSceneFileDoesNotGiveIsNamedWithIt) {
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    // The second round asks for the same two animations again. They still fail, but the text below
    // holds each warning once.
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_LT(view_.ShowSpw("Guard", 9, 0, true, true), 0);
        EXPECT_LT(view_.ShowSpw("Guarc", 1, 0, true, true), 0);
    }
    platform::SetDebugSink(previous);
    EXPECT_EQ(told,
              "Warning: scene file Data\\Game\\Scene.wa2: animation \"Guard\" (9) is not given for view 12\n"
              "Warning: scene file Data\\Game\\Scene.wa2: no animation is named \"Guarc\"\n");
}

// Plays one whole conversation through the script, from the first line to the point where each
// reply on offer has been used. The counts of frames matter: a line is set on one frame and its
// voice starts on the next.
TEST_F(GameViewDialogTest, ConversationUntilRepliesAreUsedUp) {
    Open("NE01");
    EXPECT_EQ(view_.lineKind, GameView::CharacterLine);
    // Longer than the voice will play here, so the test can see that the line waits for the
    // reported length as well as for the end of the voice.
    TheVoice().duration = 300;
    ASSERT_TRUE(Frame()); // the voice starts
    EXPECT_TRUE(view_.speaking);
    EXPECT_EQ(view_.lineDuration, 300);
    ASSERT_TRUE(Frame());
    TheVoice().playing = false; // the voice ends
    ASSERT_TRUE(Frame());       // 300 ms have not passed
    // Fifteen frames of 20 ms cover the 300 ms. The bound keeps a line that does not end from
    // looping forever; the check after the loop then fails.
    for (int i = 0; i < 15 && view_.lineKind != GameView::ChoiceList; ++i)
        ASSERT_TRUE(Frame());
    ASSERT_EQ(Choices(), (std::vector<std::string>{"HR01", "HR02", "HR03"}));
    // Nothing under the cursor: nothing picked.
    EXPECT_TRUE(Frame(1, false, 100));
    EXPECT_EQ(view_.selected, -1);
    EXPECT_TRUE(Frame(0, false, ChoiceY(1)));
    EXPECT_EQ(view_.selected, 1);
    // Each reply answers on its ink's first and last rows; the rows just outside belong to its neighbours.
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(Frame(0, false, ChoiceY(i, Ink::Top)));
        EXPECT_EQ(view_.selected, i);
        EXPECT_TRUE(Frame(0, false, ChoiceY(i, Ink::Bottom)));
        EXPECT_EQ(view_.selected, i);
        // One row below the ink of replies 0 and 1 the next one answers. Below the last there is
        // none, which gives -1.
        EXPECT_TRUE(Frame(0, false, ChoiceY(i, Ink::Bottom) + 1));
        EXPECT_EQ(view_.selected, i < 2 ? i + 1 : -1);
    }
    // Picking HR01 also marks it as chosen, which is why NE02 will offer only the other two.
    EXPECT_TRUE(Frame(1, false, ChoiceY(0)));
    EXPECT_STREQ(view_.lineId, "HR01");
    // The player's line passes with no voice; the next line's voice plays.
    TheVoice().calls.clear();
    // Cleared so that the next checks see only what happens after the pick.
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame());
    EXPECT_STREQ(view_.lineId, "NE02");
    EXPECT_TRUE(TheVoice().calls.empty());
    EXPECT_TRUE(Frame());
    EXPECT_EQ(TheVoice().calls, std::vector<std::string>{"play NE02"});
    // The right button stops the voice; the next frame goes on.
    EXPECT_TRUE(Frame(4));
    EXPECT_EQ(TheVoice().calls.back(), "stop");
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Choices(), (std::vector<std::string>{"HR02", "HR03"})); // HR01 is gone
    // Index 0 is now HR02, as the list has closed up after HR01 was left out.
    EXPECT_TRUE(Frame(1, false, ChoiceY(0)));
    EXPECT_STREQ(view_.lineId, "HR02");
    // The skip key ends NE03 too.
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame());
    EXPECT_STREQ(view_.lineId, "NE03");
    EXPECT_TRUE(Frame());
    // The skip key is passed while the voice of NE03 still plays, so it ends the line early.
    EXPECT_TRUE(Frame(0, true));
    // NE03 offers HR01 and HR02, both chosen: the conversation ends.
    EXPECT_FALSE(Frame());
    EXPECT_TRUE(Choices().empty());
}

// A line id without a section has nothing to run, so what the section before it left behind must
// be cleared, or the conversation would follow HR03's goto again.
TEST_F(GameViewDialogTest, LineWithoutSectionEndsTheConversation) {
    // HR03 goes to NE04, which has no section: its run would leave HR03's answers in place.
    Open("NE01");
    TheVoice().plays = false;
    TheVoice().duration = 700;
    // Sets the line directly instead of picking it from the list, so the test starts at the
    // player's line.
    view_.SetLine("HR03");
    EXPECT_TRUE(Frame());
    EXPECT_TRUE(Frame());
    EXPECT_STREQ(view_.lineId, "NE04");
    // HR03's section has run, as nothing else sets Score to 3.
    EXPECT_EQ(UserIntVars().GetValue(UserIntVars().Find("Score")), 3);
    EXPECT_TRUE(Frame()); // its subtitle shows for 700 ms
    // The frame that started the line is behind us, so 700 ms more complete its time and the next
    // frame ends it.
    Step(700);
    EXPECT_FALSE(Frame());
    EXPECT_STREQ(view_.nextId, "");
    EXPECT_TRUE(Choices().empty());
}

// With a voice playing, the reported length is taken as it is, and 0 stays 0. Without one the
// subtitle still needs time to be read: 0 gives 5000, lengths up to 500 give 1000, and anything
// above 500 stands. The cases 500 and 501 mark the border.
TEST_F(GameViewDialogTest, VoiceDurations) {
    struct Case {
        bool plays;
        std::int32_t reported;
        std::int32_t duration;
    };
    const Case cases[] = {{true, 3000, 3000}, {true, 0, 0},      {false, 0, 5000}, {false, 1, 1000},
                          {false, 500, 1000}, {false, 501, 501}, {false, 700, 700}};
    for (const Case& c : cases) {
        TheVoice().plays = c.plays;
        TheVoice().duration = c.reported;
        // The rules here are those of a conversation. Over the view a line of the player's is
        // voiced as well.
        view_.overView = false;
        view_.SetLine("NE01");
        view_.StartLineSound();
        EXPECT_EQ(view_.lineDuration, c.duration) << c.plays << " " << c.reported;
        EXPECT_EQ(view_.lineStart, static_cast<std::int32_t>(GameClock.GetElapsedTime()));
        // The player's lines have no voice and no duration.
        TheVoice().calls.clear();
        view_.SetLine("HR01");
        view_.StartLineSound();
        EXPECT_EQ(view_.lineDuration, 0);
        EXPECT_TRUE(TheVoice().calls.empty());
    }
}

// Checks that the five seconds are really waited for and not only stored.
TEST_F(GameViewDialogTest, UnvoicedLineLastsItsDuration) {
    Open("NE01");
    TheVoice().plays = false;
    TheVoice().duration = 0;
    ASSERT_TRUE(Frame());
    EXPECT_EQ(view_.lineDuration, 5000);
    // With the 20 ms of the next frame, 4920 ms have passed since the line began, just short of
    // 5000. The 100 ms after that and one more frame make 5040.
    Step(4900);
    ASSERT_TRUE(Frame());
    EXPECT_STREQ(view_.lineId, "NE01");
    Step(100);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(view_.lineKind, GameView::ChoiceList);
}

// A line whose entry says it has no voice ("; no voice", a comment line anywhere in it) is still asked of
// the sound player, which then tells of no missing voice; the line stays five seconds all the same.
TEST_F(GameViewDialogTest, ALineMarkedVoicelessSaysSoToThePlayer) {
    // Only a line that begins with the comment sign ";" counts. NE02 has the words in its spoken
    // text and NE03 uses another sign, so both are asked for as voiced lines. In NE04 the mark
    // comes after the text and still counts.
    testing_files::WriteFile("Nelom.dlg", "[NE01]\n; no voice: its subtitle stays five seconds\nHalt.\n"
                                          "[NE02]\nno voice, he says\n"
                                          "[NE03]\n// no voice\nGo.\n[NE04]\nBye.\n; no voice\n");
    DialogFile texts;
    ASSERT_TRUE(texts.Open("Nelom.dlg"));
    view_.dialogFile = &texts;
    // NE09 has no entry at all and is asked for like a voiced line.
    const std::pair<const char*, const char*> rows[] = {{"NE01", "play NE01 voiceless"},
                                                        {"NE02", "play NE02"},
                                                        {"NE03", "play NE03"},
                                                        {"NE04", "play NE04 voiceless"},
                                                        {"NE09", "play NE09"}};
    for (const auto& [id, call] : rows) {
        // A new voice for each row, so the list holds that row's call alone.
        TheVoice() = Voice();
        TheVoice().plays = false;
        view_.overView = false;
        view_.SetLine(id);
        view_.StartLineSound();
        EXPECT_EQ(TheVoice().calls, std::vector<std::string>{call});
        EXPECT_EQ(view_.lineDuration, 5000) << id;
    }
    // texts ends with this test while the view is torn down later, so the pointer is taken back
    // first.
    view_.dialogFile = nullptr;
}

// MarkChosen gives the index of the id. An id that is already there gives its old index and takes
// no new place, with upper and lower case alike, and a full list gives -1 and leaves the id out.
TEST_F(GameViewDialogTest, ChosenListKeepsThirtyTwo) {
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(view_.MarkChosen(("HR" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(view_.MarkChosen("hr5"), 5);
    EXPECT_EQ(view_.MarkChosen("HR99"), -1);
    EXPECT_FALSE(view_.FindChosen("HR99"));
    EXPECT_TRUE(view_.FindChosen("hr31"));
    // HR3 was marked and is dropped, while HR99 found no room in the list and is therefore still
    // offered. The remaining entries are null and end the offer.
    const char* ids[GameView::kChoices] = {"HR99", "HR3", "HR98"};
    EXPECT_TRUE(view_.SetChoices(ids));
    EXPECT_EQ(Choices(), (std::vector<std::string>{"HR99", "HR98"}));
    view_.ClearChosen();
    EXPECT_FALSE(view_.FindChosen("HR0"));
}

// Fills all slots but one. The idle animation takes the last, so it is the talking one that finds
// no room, and the start fails before anything is muted.
TEST_F(GameViewDialogTest, StartFailsWithAFullLayer) {
    for (int i = 0; i < kSpwSlots - 1; ++i)
        ASSERT_GE(view_.ShowSpw("Key", 1, kSpwLoop, false, true), 0);
    view_.OpenDialog("NE01", nullptr, 1, 2);
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    EXPECT_FALSE(view_.StartDialog(nullptr));
    platform::SetDebugSink(previous);
    EXPECT_EQ(told,
              "Warning: Guard's talking animation 2 cannot be shown: the view shows 16 animations already\n");
    EXPECT_TRUE(TheVoice().calls.empty());
    // The lines still run.
    TheVoice().duration = 100;
    EXPECT_TRUE(Frame());
    EXPECT_EQ(TheVoice().calls, std::vector<std::string>{"play NE01"});
    view_.EndDialog();
    // The end gives the unmute calls even though this start did not mute.
    EXPECT_EQ(TheVoice().calls.back(), "unmute ambient");
}

// Checks the order of the calls for both kinds of line. A conversation mutes when it starts,
// before any voice, while a line over the view starts its voice first and mutes after it.
TEST_F(GameViewDialogTest, MuteAndUnmuteInPairs) {
    Open("NE01");
    view_.EndDialog();
    EXPECT_EQ(TheVoice().calls,
              (std::vector<std::string>{"mute music", "mute ambient", "unmute music", "unmute ambient"}));
    EXPECT_FALSE(view_.active);
    TheVoice().calls.clear();
    view_.ShowLine("NE02");
    view_.StartLineOverView(nullptr);
    view_.AbortDialog();
    EXPECT_EQ(TheVoice().calls, (std::vector<std::string>{"play NE02", "mute music", "mute ambient",
                                                          "unmute music", "unmute ambient"}));
}

// While speaking, the talking animation is drawn in place of the idle one. Both have to show the
// same frame at all times, or the speaker would jump at each change between them.
TEST_F(GameViewDialogTest, TalkingAnimationInStepWithIdle) {
    Open("NE01");
    ASSERT_EQ(view_.idleSlot, 0);
    ASSERT_EQ(view_.talkingSlot, 1);
    const SpwAnim* idle = view_.GetSpw(0);
    const SpwAnim* talking = view_.GetSpw(1);
    // Equal speed, start time and flags are what keeps the two frames equal later on.
    EXPECT_EQ(talking->GetFps(), idle->GetFps());
    EXPECT_EQ(talking->GetStartTime(), idle->GetStartTime());
    EXPECT_EQ(talking->GetFlags(), idle->GetFlags());
    // Far longer than the 150 frames of 20 ms below, which take 3000 ms, so the speaker talks
    // through the whole loop.
    TheVoice().duration = 100000;
    std::vector<int> frames;
    for (int i = 0; i < 150; ++i) {
        ASSERT_TRUE(Frame());
        EXPECT_EQ(idle->GetFrame(), talking->GetFrame()) << i;
        frames.push_back(idle->GetFrame());
        // Speaking: the talking animation shows.
        EXPECT_GE(SpeakerRed(), 150 >> 3) << i;
    }
    // Frame 3 is the last of the four. Without this check two animations that both stand still
    // would pass as being in step.
    EXPECT_NE(std::count(frames.begin(), frames.end(), 3), 0);
    // Not speaking (the replies on offer): the idle one shows.
    TheVoice().playing = false;
    // With the voice over and no duration left, the line ends and the replies come up.
    view_.lineDuration = 0;
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(Frame());
    ASSERT_EQ(view_.lineKind, GameView::ChoiceList);
    EXPECT_FALSE(view_.speaking);
    // The brightest idle frame has red 50, which reads as 6; the limit 80 >> 3 is 10, and the
    // darkest talking frame reads as 18.
    EXPECT_LT(SpeakerRed(), 80 >> 3);
    view_.EndDialog();
    // The end removes the talking animation only. The check of the pointer below shows that the
    // idle one is the same object as before and was not shown anew.
    EXPECT_EQ(view_.GetSpwCount(), 1);
    EXPECT_EQ(view_.talkingSlot, -1);
    EXPECT_EQ(view_.idleSlot, -1);
    EXPECT_EQ(view_.GetSpw(0), idle);
}

// Calls the drawing steps one at a time on the talking slot, to see when its picture stays and
// when it goes.
TEST_F(GameViewDialogTest, TalkingBackgroundKeptWhileSpeaking) {
    Open("NE01");
    TheVoice().duration = 100000;
    ASSERT_TRUE(Frame());
    ASSERT_TRUE(view_.speaking);
    const int talking = SpeakerRed();
    ASSERT_GE(talking, 150 >> 3);
    // Speaking, the talking slot's background is not put back; the idle one's is.
    view_.RestoreBackground(view_.talkingSlot);
    EXPECT_EQ(SpeakerRed(), talking);
    // Set by hand: the same call that changed nothing above now puts the background back, so
    // speaking alone makes the difference.
    view_.speaking = false;
    view_.RestoreBackground(view_.talkingSlot);
    EXPECT_NE(SpeakerRed(), talking);
    // Outside a conversation every slot behaves as the layer's.
    view_.active = false;
    // With no conversation active, drawing the slot puts the talking picture back although
    // speaking is false.
    view_.DrawSpw(view_.talkingSlot);
    EXPECT_GE(SpeakerRed(), 150 >> 3);
}

// Without a conversation frame to run it, the line is asked whether it still runs. A reported
// length decides by itself, even while the voice still plays, as in the 2000 ms case. With a
// playing voice and no length the end of the voice decides, and without a voice the reading times
// of VoiceDurations apply.
TEST_F(GameViewDialogTest, LineOverTheView) {
    struct Case {
        bool plays;
        std::int32_t reported;
        std::int32_t runsFor; // ms; -1 while the voice plays
    };
    const Case cases[] = {
        {true, 0, -1}, {true, 2000, 2000}, {false, 0, 5000}, {false, 300, 1000}, {false, 1500, 1500}};
    for (const Case& c : cases) {
        TheVoice() = Voice();
        TheVoice().plays = c.plays;
        TheVoice().duration = c.reported;
        view_.ShowLine("HR05");
        view_.StartLineOverView(nullptr);
        // No speaker is looked for over the view, so no animation is taken.
        EXPECT_EQ(view_.idleSlot, -1);
        // HR05 is a line of the player's and is voiced here, unlike in a conversation.
        EXPECT_EQ(TheVoice().calls.front(), "play HR05");
        if (c.runsFor < 0) {
            // A minute passes and the line still runs, since only the end of the voice can stop
            // it.
            Step(60000);
            EXPECT_TRUE(view_.IsLineRunning());
            TheVoice().playing = false;
            EXPECT_FALSE(view_.IsLineRunning());
        } else {
            // One millisecond before the end it still runs, and at the exact length it has ended.
            Step(c.runsFor - 1);
            EXPECT_TRUE(view_.IsLineRunning()) << c.reported;
            Step(1);
            EXPECT_FALSE(view_.IsLineRunning()) << c.reported;
        }
        view_.AbortDialog();
        EXPECT_FALSE(view_.IsLineRunning());
    }
    // A line without text ends at once.
    view_.ShowLine("");
    view_.StartLineOverView(nullptr);
    EXPECT_FALSE(view_.IsLineRunning());
    view_.AbortDialog();
}

// ---- the dialogue box

// A background with some of everything in it.
void Fill(testing_fonts::GuardedSurface& surface) {
    // Tells the two formats apart by the green mask, which is six bits wide only in 565.
    const bool rgb565 = surface.format.greenMask == 0x07E0;
    for (std::int32_t y = 0; y < static_cast<std::int32_t>(surface.height); ++y)
        for (std::int32_t x = 0; x < static_cast<std::int32_t>(surface.width); ++x) {
            // Each component changes at its own pace across the picture, so the darkened band lies
            // over many different colours and a mistake in one component shows.
            const int r = (x / 20) & 31, g = (y / 15) & 31, b = ((x + y) / 35) & 31;
            // Green has five bits here, so in 565 it is shifted by 6 and leaves its lowest bit 0.
            // For x = 40 and y = 30 all three are 2, which gives 0x1082 in 565 and 0x0842 in 555.
            surface.Base()[y * surface.Stride() + x] =
                static_cast<std::uint16_t>(rgb565 ? (r << 11 | g << 6 | b) : (r << 10 | g << 5 | b));
        }
}

// Draws the box straight from the view's state, without opening a conversation, and compares each
// picture with a stored one. The fonts come from the fixture, so the pictures do not depend on any
// game data.
TEST_F(GameViewDialogTest, DialogueBoxGolden) {
    testing_files::WriteFile("Nelom.dlg", "[NE01]\nThe guard looks at you and says that the market is closed "
                                          "until the bells ring again.\n"
                                          "[HR01]\nWhen do the bells ring?\n"
                                          "[HR02]\nI am looking for the old map-maker who lives near "
                                          "the river gate, have you seen him?\n"
                                          "[HR05]\nI should ask somebody.\n");
    DialogFile texts;
    ASSERT_TRUE(texts.Open("Nelom.dlg"));
    view_.dialogFile = &texts;
    struct Case {
        const char* name;
        const char* id;
        bool overView;
        bool subtitles;
    };
    // The replies are drawn with subtitles on or off, as the player has to choose. A spoken line
    // with subtitles off draws nothing, so it has no stored picture.
    const Case cases[] = {{"choices", "NE01", false, true},
                          {"choices_no_subtitles", "NE01", false, false},
                          {"subtitle", "NE01", false, true},
                          {"over_view", "HR05", true, true},
                          {"subtitle_off", "NE01", false, false}};
    for (std::uint32_t format : {Velkgen::kFormatR5G5B5, Velkgen::kFormatR5G6B5}) {
        const std::string suffix = format == Velkgen::kFormatR5G5B5 ? "_555.png" : "_565.png";
        for (const Case& c : cases) {
            testing_fonts::GuardedSurface surface(640, 480, format);
            Fill(surface);
            // Kept to tell a box that was drawn from a surface left untouched.
            const std::vector<std::uint16_t> before = surface.Pixels();
            view_.active = true;
            view_.overView = c.overView;
            const std::string name(c.name);
            // The cases whose names begin with "choices" show a list of replies, the others a
            // single line.
            if (name.rfind("choices", 0) == 0) {
                const char* ids[GameView::kChoices] = {"HR01", "HR02"};
                ASSERT_TRUE(view_.SetChoices(ids));
                // The second reply is the selected one, and it is the longer of the two texts.
                view_.selected = 1;
            } else {
                view_.SetLine(c.id);
            }
            view_.DrawDialog(surface, c.subtitles);
            EXPECT_TRUE(surface.GuardsIntact()) << c.name;
            // Every lock of the surface must have been given back.
            EXPECT_EQ(surface.locks, surface.unlocks);
            if (name == "subtitle_off") {
                EXPECT_EQ(surface.Pixels(), before);
                continue;
            }
            EXPECT_NE(surface.Pixels(), before) << c.name;
            // An empty answer means that the pictures agree; otherwise it holds the difference to
            // print.
            EXPECT_EQ(testing_golden::CompareWithGolden(testing_golden::SurfaceToRgb(surface),
                                                        std::string(VELKGEN_GOLDEN_DIR) + "/dialog_" +
                                                            c.name + suffix),
                      "");
        }
    }
    view_.active = false;
    view_.dialogFile = nullptr;
}

// Eight replies of 660 characters each need more rows than the screen has. The stack ends at 470,
// so its top lies above row 0 and the drawing has to be cut at the edge.
TEST_F(GameViewDialogTest, ChoicesTallerThanTheScreen) {
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "many words ";
    std::string dlg;
    for (int i = 0; i < 8; ++i)
        dlg += "[HR0" + std::to_string(i) + "]\n" + text + "\n";
    testing_files::WriteFile("Nelom.dlg", dlg);
    DialogFile texts;
    ASSERT_TRUE(texts.Open("Nelom.dlg"));
    view_.dialogFile = &texts;
    const char* ids[GameView::kChoices] = {"HR00", "HR01", "HR02", "HR03", "HR04", "HR05", "HR06", "HR07"};
    ASSERT_TRUE(view_.SetChoices(ids));
    std::int32_t sum = 0;
    for (std::int32_t h : view_.textHeights)
        sum += h;
    // Makes sure that the texts really are too tall with these fonts, as the test would otherwise
    // prove nothing.
    ASSERT_GT(sum, 480);
    for (std::uint32_t format : {Velkgen::kFormatR5G5B5, Velkgen::kFormatR5G6B5}) {
        testing_fonts::GuardedSurface surface(640, 480, format, 0x7fff);
        view_.active = true;
        view_.DrawDialog(surface, true);
        // Writing above the first row or below the last would change the guard areas around the
        // picture.
        EXPECT_TRUE(surface.GuardsIntact());
        // The whole screen lies in the band: darkened.
        EXPECT_NE(surface.At(0, 0), 0x7fff);
        // The opposite corner, in the last row and column, which lies below the 470 where the
        // replies end.
        EXPECT_NE(surface.At(639, 479), 0x7fff);
    }
    view_.active = false;
    view_.dialogFile = nullptr;
}

} // namespace
