// Everywhere a player can go in the sample world, and everything he can click there: each view of each
// scene file, each of its zones and each animation that answers a click, faced and clicked, and what the
// click starts played out (a conversation through its first replies). Nothing is said on stderr, no script
// error is raised and no box is shown.
#include "engine/scene/wam_records.h"
#include "game2/sound/sound_hooks.h"
#include "game2/sound/sound_player.h"
#include "platform/debug_sink.h"
#include "tests/game2/walk/walk_fixture.h"
#include "tools/world2/world2_list.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

namespace fs = std::filesystem;
using game2_walk::WalkTest;

class ClickEverythingWalkTest : public WalkTest {
protected:
    void SetUp() override {
        WalkTest::SetUp();
        // The program's sound player, silent as without a sound device: it still looks for every file it
        // is asked to play, and names one it does not find.
        player_ = std::make_unique<SoundPlayer>();
        InstallSoundPlayer(player_.get());
        timerTask_ = true;
        FillPlayHooks();
        previous_ = platform::SetDebugSink([this](std::string_view text, platform::DebugKind kind) {
            if (kind == platform::DebugKind::Warning)
                warnings_.emplace_back(text);
        });
    }
    void TearDown() override {
        platform::SetDebugSink(previous_);
        WalkTest::TearDown();
        InstallSoundPlayer(nullptr);
        player_.reset();
    }

    // Whether the scene file loaded is the one of that name (its extension aside).
    static bool InScene(const std::string& file) {
        const auto stem = [](std::string name) {
            name =
                name.substr(name.find_last_of("\\/") == std::string::npos ? 0 : name.find_last_of("\\/") + 1);
            name = name.substr(0, name.find('.'));
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            return name;
        };
        return stem(TheSceneFile().GetFileName().GetText()) == stem(file);
    }

    bool Settled() const {
        return game_.top == 0 && game_.GetMode(0) == ModeView && game_.IsModeStarted(0) &&
               !game_.viewInitPending && !game_.viewLoopPending;
    }

    // The view entered, as a jump enters it, and settled. An entry may end the game (the shrine's fourth
    // visit): the next one enters again.
    void Enter(const std::string& scene, std::int32_t view) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            game_.StopAllModes();
            ASSERT_TRUE(game_.GotoScene(FolderGame.JoinPath(scene.c_str()).GetText(), view, 0, 0));
            if (Settle())
                return;
        }
        FAIL() << scene << " " << view << " does not settle";
    }

    // What the click started, played out: a conversation answered by its first reply each time, its
    // lines cut short by the right button once begun; a line over the view, a turn, a wait or a fade run
    // until the view alone runs again; a screen or a puzzle, which waits for the player, given a moment.
    void PlayOut() {
        for (int i = 0, waiting = 0; i < 300 && waiting < 5; ++i) {
            const GameView& view = TheGameView();
            if (InConversation() && view.lineKind == GameView::ChoiceList && !Choices().empty()) {
                PointAtChoice(0);
                Click();
                continue;
            }
            if (InConversation() && view.lineKind == GameView::CharacterLine && view.started) {
                Click(1);
                continue;
            }
            if (Settled())
                return;
            const std::int32_t mode = game_.GetMode(0);
            if (mode != ModeView && mode != ModeAutoMove && mode != ModeCrossFade && mode != ModeDialog &&
                mode != ModeDialogLine && mode != ModeWait && mode != ModeWaitAnimation)
                ++waiting;
            Frame(100);
        }
    }

    void Tell(const std::string& what) {
        for (const std::string& warning : warnings_)
            ADD_FAILURE() << what << ": " << warning;
        for (const std::string& error : Errors())
            ADD_FAILURE() << what << ": script error " << error;
        EXPECT_TRUE(platform::HeadlessMessageBox::Shown().empty()) << what;
        warnings_.clear();
        Errors().clear();
    }

    std::unique_ptr<SoundPlayer> player_;
    platform::DebugSink previous_;
    std::vector<std::string> warnings_;
};

TEST_F(ClickEverythingWalkTest, EveryClickableThingOfEveryViewSaysNothing) {
    const Velkgen::World2::ListedWorld world =
        Velkgen::World2::ReadWorldList(Velkgen::World2::DescriptionFolder(VELKGEN_SOURCE_ROOT));
    ASSERT_TRUE(Start("Temple", 1));
    ASSERT_TRUE(Settle());
    Tell("the start");
    int clicked = 0;
    for (const Velkgen::World2::ListedScene& scene : world.scenes)
        for (const std::int32_t view : Velkgen::World2::PlaceViews(scene)) {
            const std::string where = scene.file + " view " + std::to_string(view);
            Enter(scene.file, view);
            Tell(where);
            // The zones of the view and its animations that answer a click, by their place in the lists.
            std::size_t zones = 0;
            for (const zclic* zone = TheGameView().zoneList; zone != nullptr; zone = zone->next)
                ++zones;
            // The animations by name: one taken away moves those after it to other slots.
            std::vector<std::string> animations;
            for (std::int32_t i = 0; i < TheGameView().GetSpwCount(); ++i)
                if (const ViewSpwAnim* anim = TheGameView().GetViewSpw(i); anim->definition != nullptr)
                    animations.emplace_back(anim->definition->name);
            for (std::size_t target = 0; target < zones + animations.size(); ++target) {
                // Where the last click left the player, the view is entered again.
                if (ViewId() != view || !InScene(scene.file) || !Settled())
                    Enter(scene.file, view);
                GameView& shown = TheGameView();
                std::string what = where;
                if (target < zones) {
                    const zclic* zone = shown.zoneList;
                    for (std::size_t k = 0; k < target && zone != nullptr; ++k)
                        zone = zone->next;
                    if (zone == nullptr || zone->type >= 88888)
                        continue;
                    what += " zone " + std::to_string(zone->id) + " " + zone->name;
                    shown.TurnToZone(zone);
                } else {
                    // Somebody who arrives answers once he stands.
                    const std::string& name = animations[target - zones];
                    const auto answers = [&shown, &name] {
                        const ViewSpwAnim* anim = shown.GetViewSpw(shown.FindSpw(name.c_str()));
                        return anim != nullptr && anim->clickEnabled;
                    };
                    if (!RunUntil(answers, 300))
                        continue;
                    what += " animation " + name;
                    shown.TurnToTarget(name.c_str());
                }
                // Turned at once: the turn's own frames are no part of what is checked.
                shown.alpha = shown.autoMove.targetAlpha;
                shown.beta = shown.autoMove.targetBeta;
                ASSERT_TRUE(Settle()) << what;
                platform::HeadlessInput::PointerTo(320, 240);
                Frame();
                Click();
                PlayOut();
                Tell(what);
                ++clicked;
            }
        }
    // Every scene file's views, and their doors, zones and people.
    EXPECT_GE(clicked, 60);
}

} // namespace
