// The village played for minutes of the virtual clock with sound on, as a player who leaves the game
// running would: the view turned by the pointer at the screen's edges, the ways taken to every view and
// back, the gate's bell rung, the ambiences changing and the music list starting its pieces again and
// again. Past the first rounds, a round must leave the heap, the open files and the threads no larger than
// the rounds before it did; the automatic save is written as the views are entered, nothing is told or
// logged as a warning, and after the soak a click on the way out of the first view does what it did at
// the start.
#include "game2/core/game_hooks.h"
#include "game2/screens/save_game.h"
#include "platform/debug_sink.h"
#include "platform/headless/audio_headless.h"
#include "platform/headless/message_box_headless.h"
#include "tests/game2/walk/sound_fixture.h"
#include "tests/support/heap_counter.h"
#include "tests/support/process_counts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace soak_walk {

using namespace game2_walk;

// What a round leaves behind, as a player's system would show it.
struct Held {
    std::size_t heap = 0;
    int files = 0;
    int threads = 0;
};

// What a click on the way out of the first view did: the view it led to and the frame shown there.
struct Answer {
    std::int32_t view = 0;
    testing_golden::RgbPicture screen;
};

class SoakWalkTest : public SoundOnWalkTest {
protected:
    void SetUp() override {
        SoundOnWalkTest::SetUp();
        // The saves' writer, as the program's start-up installs it: the views entered in a round are
        // more than the six the automatic save lets pass.
        FillPlayHooks();
        // Warnings come from the sound's threads as well as the game's.
        previous_ = platform::SetDebugSink([this](std::string_view text, platform::DebugKind kind) {
            if (kind != platform::DebugKind::Warning)
                return;
            const std::lock_guard<std::mutex> lock(warningsLock_);
            warnings_.emplace_back(text);
        });
    }
    void TearDown() override {
        platform::SetDebugSink(previous_);
        SoundOnWalkTest::TearDown();
    }

    // A round of about a minute and a half: the pointer held at the right edge and then the left, which
    // turns the view; the gate's bell; the ways taken to the last view and back; then waiting in the
    // first view for the music list's next piece to start and play a while.
    void PlayVillageRound(int& musics) {
        for (const int x : {636, 4}) {
            PointTo(x, 240);
            for (int i = 0; i < 60; ++i)
                Frame(50);
        }
        Face("Gate");
        Click();
        WalkTo(4);
        WalkTo(1);
        bool wasPlaying = player_->IsMusicPlaying(-1);
        int started = 0;
        for (int i = 0; i < 1600; ++i) {
            Frame(50);
            const bool playing = player_->IsMusicPlaying(-1);
            started += playing && !wasPlaying ? 1 : 0;
            wasPlaying = playing;
            if (started > 0 && !playing)
                break;
        }
        musics += started;
        ASSERT_TRUE(Settle());
    }
    // From the first view, the way to the next clicked; back to the first view after.
    void ClickTheWayOut(Answer& answer) {
        Face("Next");
        Click();
        ASSERT_TRUE(Settle());
        answer.view = ViewId();
        answer.screen = Screen();
        WalkTo(1);
    }
    std::vector<std::string> Warnings() {
        const std::lock_guard<std::mutex> lock(warningsLock_);
        return warnings_;
    }

    platform::DebugSink previous_;
    std::mutex warningsLock_;
    std::vector<std::string> warnings_;
};

TEST_F(SoakWalkTest, RoundsPastTheFirstMinutesLeaveTheGameAsItWas) {
    NewGameFromTheMainMenu();
    // The mixed sound is not kept: a round's sound would be memory the game did not take.
    platform::HeadlessAudio::StopCapture();
    ASSERT_TRUE(player_->IsInitialised());
    Answer first;
    ASSERT_NO_FATAL_FAILURE(ClickTheWayOut(first));
    constexpr std::size_t kWarmRounds = 3, kRounds = 8;
    // Reserved, so that the test's own list adds nothing to what it measures.
    std::vector<Held> held;
    held.reserve(kRounds);
    int musics = 0;
    for (std::size_t round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PlayVillageRound(musics);
        if (HasFatalFailure())
            return;
        held.push_back({heap_testing::HeapInUse(), process_counts::OpenFiles(), process_counts::Threads()});
    }
    std::string rounds = "heap bytes / open files / threads after each round:";
    for (const Held& h : held)
        rounds +=
            " " + std::to_string(h.heap) + "/" + std::to_string(h.files) + "/" + std::to_string(h.threads);
    // The most of a count over the rounds from the first given to before the last.
    const auto most = [&held](auto member, std::size_t from, std::size_t to) {
        auto value = held[from].*member;
        for (std::size_t i = from + 1; i < to; ++i)
            value = std::max(value, held[i].*member);
        return value;
    };
    // The sound's threads may hold a passing block of their own at the moment of a count: a few hundred
    // bytes, where a music's ring kept would be 128 KB.
    constexpr std::size_t kPassing = 4096;
    EXPECT_LE(most(&Held::heap, kWarmRounds, kRounds), most(&Held::heap, 0, kWarmRounds) + kPassing)
        << rounds;
    EXPECT_LE(most(&Held::files, kWarmRounds, kRounds), most(&Held::files, 0, kWarmRounds)) << rounds;
    EXPECT_LE(most(&Held::threads, kWarmRounds, kRounds), most(&Held::threads, 0, kWarmRounds)) << rounds;
    EXPECT_GE(musics, static_cast<int>(kRounds)) << "the music list started too few pieces to tell";

    Answer last;
    ASSERT_NO_FATAL_FAILURE(ClickTheWayOut(last));
    EXPECT_EQ(last.view, first.view);
    EXPECT_EQ(last.screen.width, first.screen.width);
    EXPECT_TRUE(last.screen.rgb == first.screen.rgb)
        << "the view the way leads to is drawn otherwise after the soak";

    // Every round entered views enough for the automatic save, which must have been written, and
    // nothing was told.
    EXPECT_GT(game_.autoSaveCounter, 6);
    EXPECT_TRUE(SaveGame_Exists(0));
    EXPECT_EQ(GetGameHooks().saves.checkSave(SaveGame_GetFileName(0).GetText()), "");
    for (const platform::ShownMessageBox& box : platform::HeadlessMessageBox::Shown())
        ADD_FAILURE() << "box: " << box.text;
    for (const std::string& warning : Warnings())
        ADD_FAILURE() << "warning: " << warning;
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

} // namespace soak_walk
