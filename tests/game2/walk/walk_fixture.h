// What the walks through the second game's sample world share: the world installed into a fresh folder,
// the game object started in-process on the headless back end with its real view and main script, frames
// on the virtual clock, clicks, the script's variables, and frames compared pixel by pixel with golden
// pictures (VELKGEN_UPDATE_GOLDEN=1 rewrites them).
#pragma once

#include "engine/framework/direct_draw.h"
#include "engine/framework/direct_input.h"
#include "engine/framework/ms_window.h"
#include "game2/core/data_file.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/core/game_time.h"
#include "game2/puzzles/puzzle_slots.h"
#include "game2/scenes/game_view.h"
#include "game2/screens/menu_hooks.h"
#include "game2/screens/save_game.h"
#include "game2/screens/save_load_screen.h"
#include "game2/screens/screen_hooks.h"
#include "game2/script/main_script.h"
#include "game2/script/scene_file.h"
#include "game2/script/script_hooks.h"
#include "game2/script/script_vars.h"
#include "platform/clock.h"
#include "platform/headless/audio_headless.h"
#include "platform/headless/display_headless.h"
#include "platform/headless/input_headless.h"
#include "platform/headless/message_box_headless.h"
#include "platform/process.h"
#include "plugins/blitter/blitter.h"
#include "plugins/codec/codec.h"
#include "tests/game2/core/game_world_fixture.h"
#include "tests/game2/core/golden_png.h"
#include "tests/game2/core/headless_window.h"
#include "tests/game2/walk/text_oracle.h"
#include "tools/world2/world2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace game2_walk {

// The script's run-time errors, recorded instead of shown.
inline std::vector<std::string>& Errors() {
    static std::vector<std::string> errors;
    return errors;
}

inline bool RecordError(const char* text, const char*) {
    Errors().push_back(text);
    return true;
}

inline std::int32_t IntVar(const char* name) {
    const std::int32_t i = SystemIntVars().Find(name);
    return i >= 0 ? SystemIntVars().GetValue(i) : UserIntVars().GetValue(UserIntVars().Find(name));
}

inline std::int32_t UserVar(const char* name) {
    return UserIntVars().GetValue(UserIntVars().Find(name));
}

inline std::string StrVar(const char* name) {
    return SystemStrVars().GetValue(SystemStrVars().Find(name));
}

class WalkTest : public testing::Test {
protected:
    // built: the world to play, the tests' own by default.
    explicit WalkTest(const std::filesystem::path& built = game_testing::BuiltWorld()) : world_(built) {}
    void SetUp() override {
        // The plain C rasterizers, so that the frames are the same pixels on every processor: the class
        // for the 3D chain, both feature words for the panorama, which picks its group from them.
        setenv("VELKGEN_CPU_CLASS", "0,0,0", 1);
        platform::HeadlessDisplay::Reset();
        platform::HeadlessInput::Reset();
        platform::HeadlessMessageBox::Reset();
        Velkgen::ResetInputState();
        ResetGameHooks();
        Velkgen::Blitter_RegisterBuiltIn();
        // The picture codec, as the program registers it at start-up (panorama files and movies).
        Velkgen::Codec_RegisterBuiltIn();
        GameView_FillHooks(GetGameHooks().view);
        GameView_FillScriptHooks(GetGameHooks().mainScript);
        Errors().clear();
        InitSystemVars();
        platform::HeadlessInput::PointerTo(320, 240);
    }
    void TearDown() override {
        game_.Shutdown();
        // The view is the program's one object: a sprite bank a walk's script left over it would lie over
        // the next walk's views.
        TheGameView().UnloadOverlay();
        TheGameView().game = nullptr;
        game_testing::CloseHeadlessWindow();
        platform::HeadlessMessageBox::Reset();
        ResetGameHooks();
        GetScriptHooks() = DefaultScriptHooks();
        unsetenv("VELKGEN_CPU_CLASS");
    }

    // The game started on the view; debugWord as the word "debug" on its command line, movies to play
    // the logos and the prologue, without sound unless sound_ is set. The start words pass the main menu by;
    // an empty scene starts the game on its main menu instead.
    bool Start(const char* scene = "Temple", std::int32_t view = 1, bool debugWord = false,
               bool movies = false) {
        game_.startScene = scene;
        game_.startView = view;
        platform::ExitInterception interception;
        try {
            game_.Init(debugWord, -1, !sound_, !movies);
        } catch (const platform::ProcessExit&) {
            return false;
        }
        GetScriptHooks().askRunTimeError = RecordError;
        return true;
    }
    // The screens', puzzles' and saves' hooks, as the game's start-up fills them.
    void FillPlayHooks() {
        SaveGame_ResetOwners();
        Screens_FillHooks(GetGameHooks());
        Puzzles_FillHooks(GetGameHooks().puzzles);
        SaveGame_FillHooks(GetGameHooks().saves);
    }
    // The pointer moved to a point of the screen; a frame of ms milliseconds.
    void PointTo(std::int32_t x, std::int32_t y, std::int64_t ms = 20) {
        platform::HeadlessInput::PointerTo(x, y);
        Frame(ms);
    }
    // The pointer moved to where a direction of the view's cube lies on the screen; two frames.
    void PointAt(float x, float y, float z) {
        GameView& view = TheGameView();
        view.camera.frame.UpdateWorld();
        const Velkgen::Vec3 s = view.camera.Project(view.camera.frame.FromWorld(Velkgen::Vec3(x, y, z)));
        platform::HeadlessInput::PointerTo(static_cast<int>(s.x), static_cast<int>(s.y));
        Frame();
        Frame();
    }
    // One frame: ms of the virtual clock, the input passed on, the game's frame; with timerTask_ also
    // the game's timer task once a second, as the program's scheduler runs it.
    void Frame(std::int64_t ms = 20) {
        // With sound the frame waits as the program does, so that the sound's threads and the mixer run
        // on the virtual clock up to the frame's time; without, the clock is simply moved.
        if (sound_)
            platform::WaitFor(static_cast<double>(ms) / 1000);
        else
            platform::VirtualClock::AdvanceNanoseconds(ms * 1'000'000);
        Velkgen::DXDispatch(&Velkgen::DispatchEvent());
        game_.FrameTask();
        ++frames_;
        if (!timerTask_)
            return;
        sinceTimer_ += ms;
        if (sinceTimer_ >= 1000) {
            sinceTimer_ = 0;
            game_.TimerTask();
        }
    }
    // Frames until the condition holds (at most the count); whether it did.
    bool RunUntil(const std::function<bool()>& done, int most = 600) {
        for (int i = 0; i < most; ++i) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }
    // Frames until the view mode alone runs, started and without a pending script, and one more for
    // what lies under the cursor.
    bool Settle() {
        const bool settled = RunUntil([this] {
            return game_.top == 0 && game_.GetMode(0) == ModeView && game_.IsModeStarted(0) &&
                   !game_.viewInitPending && !game_.viewLoopPending;
        });
        Frame();
        return settled;
    }
    // A click of the button (0 left, 1 right): pressed for a frame, released for the next.
    void Click(int button = 0) {
        platform::HeadlessInput::ButtonDown(button);
        Frame();
        platform::HeadlessInput::ButtonUp(button);
        Frame();
    }
    // The save keeps RANDOM, which folds every earlier draw into the next.
    static void PinClockAndRandom() {
        platform::VirtualClock::SetNanoseconds(1'000'000'000);
        SetPreviousRandom(0);
    }
    // The game's main menu, its new game chosen: the village's first view, settled.
    void NewGameFromTheMainMenu() {
        // The game's clock and its random numbers from a fixed start, so that a walk's saves do not depend
        // on what ran before in the same program.
        PinClockAndRandom();
        Menus_FillHooks(GetGameHooks());
        ASSERT_TRUE(Start(""));
        // With sound, the mixed sound is kept from the main menu on, and the menu's music heard a second.
        if (sound_) {
            platform::HeadlessAudio::StartCapture();
            soundStart_ = platform::VirtualClock::Seconds();
            for (int i = 0; i < 49; ++i)
                Frame();
        }
        Frame();
        ASSERT_EQ(game_.GetMode(0), ModeMainMenu);
        const SaveLoadScreen::Item& newGame = SaveLoadScreen::kChoiceTable[1];
        platform::HeadlessInput::PointerTo(newGame.x + 5, newGame.y);
        Frame();
        Click();
        ASSERT_TRUE(Settle());
        ASSERT_EQ(ViewId(), 1);
    }
    // The one game's saves: a walk of it ends at the village's saving stone, and the save made there is
    // where the next walk of the game starts. Each is kept beside the golden pictures, and the walk's save
    // must be the kept one byte for byte (VELKGEN_UPDATE_GOLDEN=1 rewrites it).
    static std::string JourneySave(const char* name) {
        return std::string(VELKGEN_GOLDEN_DIR) + "/journey_" + name + ".SAV";
    }
    // From the village's first view, along its ways to the saving stone, which saves slot 1.
    void SaveAtTheStone(const char* name) {
        WalkTo(4);
        Take("Save");
        DataFile file;
        ASSERT_TRUE(file.Open(SaveGame_GetFileName(1).GetText(), DataFile::OpenRead));
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.GetSize()));
        ASSERT_EQ(file.Read(bytes.data(), static_cast<std::int32_t>(bytes.size())),
                  static_cast<std::int32_t>(bytes.size()));
        const std::string kept = JourneySave(name);
        if (const char* update = std::getenv("VELKGEN_UPDATE_GOLDEN");
            update != nullptr && update[0] == '1') {
            std::ofstream out(kept, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            ASSERT_TRUE(out.good()) << kept;
            return;
        }
        std::ifstream in(kept, std::ios::binary);
        ASSERT_TRUE(in.good()) << "no save " << kept << " (run with VELKGEN_UPDATE_GOLDEN=1)";
        const std::vector<std::uint8_t> expected{std::istreambuf_iterator<char>(in),
                                                 std::istreambuf_iterator<char>()};
        if (WithoutScriptFileTime(bytes) != WithoutScriptFileTime(expected)) {
            const std::string actual =
                std::string(VELKGEN_TEST_OUTPUT_DIR) + "/actual-journey_" + name + ".SAV";
            std::ofstream(actual, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            ADD_FAILURE() << "the save made at the stone differs from " << kept << ": " << actual;
        }
    }
    // The main script's block of a save (its "0009" chunk), or null.
    static std::uint8_t* MainScriptBlock(std::vector<std::uint8_t>& bytes) {
        for (std::size_t at = 0; at + 8 <= bytes.size();) {
            const std::int32_t length = static_cast<std::int32_t>(bytes[at + 4] | bytes[at + 5] << 8 |
                                                                  bytes[at + 6] << 16 | bytes[at + 7] << 24);
            if (length < 0 || at + 8 + static_cast<std::size_t>(length) > bytes.size())
                return nullptr;
            if (std::memcmp(&bytes[at], SaveTag::MainScript, 4) == 0 && length >= Script::GetSaveSize())
                return &bytes[at + 8];
            at += 8 + static_cast<std::size_t>(length);
        }
        return nullptr;
    }
    // The save's bytes with the main script's block's record of the script file's size and time (its
    // bytes 33-48) cleared: the world is written afresh for every build.
    static std::vector<std::uint8_t> WithoutScriptFileTime(std::vector<std::uint8_t> bytes) {
        if (std::uint8_t* block = MainScriptBlock(bytes))
            std::fill(block + 33, block + 49, 0);
        return bytes;
    }
    // The game's main menu, then the kept save of the one game loaded as the player's own.
    void ContinueFrom(const char* name) {
        PinClockAndRandom();
        Menus_FillHooks(GetGameHooks());
        ASSERT_TRUE(Start(""));
        Frame();
        ASSERT_EQ(game_.GetMode(0), ModeMainMenu);
        std::ifstream in(JourneySave(name), std::ios::binary);
        ASSERT_TRUE(in.good()) << JourneySave(name);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // The save was made during a run of the main script, which goes on only in the same script file:
        // the record of its size and time is this build's.
        Script::FileInfo info;
        std::uint8_t* block = MainScriptBlock(bytes);
        ASSERT_NE(block, nullptr);
        ASSERT_TRUE(Script::GetFileInfo(TheMainScript().GetFileName(), info));
        const auto put = [](std::uint8_t* at, std::int32_t value, int size) {
            for (int i = 0; i < size; ++i)
                at[i] = static_cast<std::uint8_t>(value >> (8 * i));
        };
        put(block + 33, info.size, 4);
        const std::int32_t fields[6] = {info.day, info.month, info.year, info.hour, info.minute, info.second};
        for (int i = 0; i < 6; ++i)
            put(block + 37 + 2 * i, fields[i], 2);
        DataFile file;
        const MbString path = MakeSaveFilePath(MbString(name), false);
        ASSERT_TRUE(file.Open(path.GetText(), DataFile::OpenWrite));
        ASSERT_EQ(file.Write(bytes.data(), static_cast<std::int32_t>(bytes.size())),
                  static_cast<std::int32_t>(bytes.size()));
        file.Close();
        ASSERT_TRUE(game_.LoadGame(MbString(name)));
        ASSERT_TRUE(Settle());
    }
    // The view turned to the named zone, which then lies under the cursor in the middle of the screen.
    void Face(const char* zone) {
        TheGameView().TurnToTarget(zone);
        ASSERT_TRUE(Settle());
        platform::HeadlessInput::PointerTo(320, 240);
        Frame();
        ASSERT_EQ(StrVar("MOUSE_OVER"), zone);
    }
    // The zone faced and clicked, and the view settled after what it did.
    void Take(const char* zone) {
        Face(zone);
        Click();
        ASSERT_TRUE(Settle());
    }
    // Along the place's ways ("Next" and "Previous") to the view, as a player walks; the ways run in a
    // ring of views numbered in turn.
    void WalkTo(std::int32_t view) {
        for (int step = 0; step < 12 && ViewId() != view; ++step)
            Take(ViewId() < view ? "Next" : "Previous");
        ASSERT_EQ(ViewId(), view);
    }
    // The screen point of a pixel of a face, seen through the view's camera; false when it lies behind.
    static bool FaceToScreen(int face, float x, float y, std::int32_t& sx, std::int32_t& sy) {
        GameView& view = TheGameView();
        Velkgen::Camera& camera = view.faceCameras.GetFaceCamera(face);
        camera.frame.UpdateWorld();
        const Velkgen::Vec3 world = camera.frame.ToWorld(camera.Unproject(Velkgen::Vec3(x, y, 0.5f)));
        view.camera.frame.UpdateWorld();
        const Velkgen::Vec3 local = view.camera.frame.FromWorld(world);
        const Velkgen::Vec3 s = view.camera.Project(local);
        sx = static_cast<std::int32_t>(s.x);
        sy = static_cast<std::int32_t>(s.y);
        return local.z > 0;
    }
    bool InConversation() const {
        return game_.top >= 0 && game_.GetMode(0) == ModeDialog && game_.IsModeStarted(0);
    }
    // The middle of reply i in the band at the bottom, at x.
    void PointAtChoice(int i, std::int32_t x = 320) {
        const GameView& view = TheGameView();
        std::int32_t sum = 0;
        for (std::int32_t h : view.textHeights)
            sum += h;
        std::int32_t y = 470 - sum;
        for (int k = 0; k < i; ++k)
            y += view.textHeights[static_cast<std::size_t>(k)];
        platform::HeadlessInput::PointerTo(x, y + view.textHeights[static_cast<std::size_t>(i)] / 2);
        Frame();
    }
    // The replies a conversation offers, in order.
    static std::vector<std::string> Choices() {
        std::vector<std::string> out;
        for (const auto& id : TheGameView().choiceIds) {
            if (id[0] == '\0')
                break;
            out.emplace_back(id.data());
        }
        return out;
    }
    std::int32_t ViewId() const {
        return TheSceneFile().currentView != nullptr ? TheSceneFile().currentView->id : 0;
    }
    // The last frame shown, as RGB; empty when none was.
    static testing_golden::RgbPicture Screen() {
        testing_golden::RgbPicture picture;
        const std::optional<platform::CapturedFrame> frame = platform::HeadlessDisplay::LastFrame();
        if (!frame.has_value())
            return picture;
        picture.width = frame->width;
        picture.height = frame->height;
        frame->ToRgb(picture.rgb);
        return picture;
    }
    // The text as the game font (1-6) drew it on the last frame, its pen at (x, baseline) in the colour,
    // agrees with FreeType's rendering of it in the world's face at the font's size: each ink pixel of
    // either lies within a pixel of one of the other, and their boxes agree within a pixel. The box of
    // the drawn ink.
    InkBox CheckLegible(const std::string& text, std::int32_t font, std::int32_t x, std::int32_t baseline,
                        std::uint32_t rgb) {
        const std::vector<InkPoint> expected = FreeTypeInk(
            Velkgen::World2::kFontFaces[font - 1], Velkgen::World2::kFontSizes[font - 1], text, x, baseline);
        InkBox area = BoxOf(expected);
        EXPECT_FALSE(area.Empty()) << text;
        area = {area.left - 3, area.top - 3, area.right + 3, area.bottom + 3};
        const std::vector<InkPoint> drawn = InkOfColour(Screen(), area, rgb);
        EXPECT_EQ(InkFarApart(drawn, expected, 1), 0) << text;
        const InkBox a = BoxOf(drawn), b = BoxOf(expected);
        EXPECT_LE(std::abs(a.left - b.left), 1) << text;
        EXPECT_LE(std::abs(a.right - b.right), 1) << text;
        EXPECT_LE(std::abs(a.top - b.top), 1) << text;
        EXPECT_LE(std::abs(a.bottom - b.bottom), 1) << text;
        return a;
    }
    // The ink lies inside the box (inclusive bounds).
    static void ExpectInside(const InkBox& ink, const InkBox& box, const char* what) {
        EXPECT_FALSE(ink.Empty()) << what;
        EXPECT_GE(ink.left, box.left) << what;
        EXPECT_GE(ink.top, box.top) << what;
        EXPECT_LE(ink.right, box.right) << what;
        EXPECT_LE(ink.bottom, box.bottom) << what;
    }
    void CheckFrame(const char* name) {
        const testing_golden::RgbPicture picture = Screen();
        ASSERT_GT(picture.width, 0U);
        EXPECT_EQ(testing_golden::CompareWithGolden(picture, std::string(VELKGEN_GOLDEN_DIR) + "/" + name),
                  "");
    }

    game_testing::WorldFolder world_;
    Velkgen::CDirectDrawInit init_;
    Game game_;
    int frames_ = 0;
    bool timerTask_ = false;
    // Sound on, as the program starts it: the installed player is initialised and loads the ambience
    // table and the music list.
    bool sound_ = false;
    // The virtual time the kept sound starts at, in seconds.
    double soundStart_ = 0;
    std::int64_t sinceTimer_ = 0;
};

} // namespace game2_walk
