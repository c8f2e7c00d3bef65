// The village played for minutes of the virtual clock with sound on, as a player who leaves the game
// running would: the view turned by the pointer at the screen's edges, the ways taken to every view and
// back, the gate's bell rung, the ambiences changing and the music list starting its pieces again and
// again. Past the first rounds, a round must leave the heap no larger than the rounds before it did.
#include "platform/headless/audio_headless.h"
#include "tests/game2/walk/sound_fixture.h"
#include "tests/support/heap_counter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace soak_walk {

using namespace game2_walk;

class SoakWalkTest : public SoundOnWalkTest {
protected:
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
};

TEST_F(SoakWalkTest, RoundsPastTheFirstMinutesLeaveTheHeapAsItWas) {
    NewGameFromTheMainMenu();
    // The mixed sound is not kept: a round's sound would be memory the game did not take.
    platform::HeadlessAudio::StopCapture();
    ASSERT_TRUE(player_->IsInitialised());
    constexpr int kWarmRounds = 3, kRounds = 8;
    // Reserved, so that the test's own list adds nothing to what it measures.
    std::vector<std::size_t> heap;
    heap.reserve(kRounds);
    int musics = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PlayVillageRound(musics);
        if (HasFatalFailure())
            return;
        heap.push_back(heap_testing::HeapInUse());
    }
    std::string rounds;
    for (const std::size_t bytes : heap)
        rounds += " " + std::to_string(bytes);
    const std::size_t warm = *std::max_element(heap.begin(), heap.begin() + kWarmRounds);
    const std::size_t later = *std::max_element(heap.begin() + kWarmRounds, heap.end());
    // The sound's threads may hold a passing block of their own at the moment of a count: a few hundred
    // bytes, where a music's ring kept would be 128 KB.
    constexpr std::size_t kPassing = 4096;
    EXPECT_LE(later, warm + kPassing) << "heap after each round:" << rounds;
    EXPECT_GE(musics, kRounds) << "the music list started too few pieces to tell";
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

} // namespace soak_walk
