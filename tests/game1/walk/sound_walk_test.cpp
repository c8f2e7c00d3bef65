// The sound as a player hears it (tools/world1/data/walk-sound.txt): in the hall the river's bed, an
// ambient sound of the scene placed by the listener table, is heard ahead while the player faces the chest,
// on the right after a quarter turn to the right and on the left after a half turn back, while the
// chapter's music stays where it is. Checked on the mixed sound the program writes (VELKGEN_SOUND_FILE):
// the level of each channel at the river's and the music's notes. The walk's copy of the chapter starts
// the music at its second mark, five seconds in (the world's chapter starts it at a mark drawn at random),
// and that is where the player hears it start.
#include "engine/base/log.h"
#include "tests/game1/walk/walk_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;

// The level of a note in one channel (0 left, 1 right) of the recorded sound between from and to
// (seconds).
double Level(const std::vector<std::int16_t>& stereo, int channel, double from, double to, double hz) {
    return walk_testing::ToneLevel(stereo, 2, channel, from, to, hz, kRate);
}

// The river's bed: notes of 110 and 98 Hz; the music: among its notes, 262 and 392 Hz. Both are written
// with the right channel at 0.8 of the left.
double River(const std::vector<std::int16_t>& s, int channel, double from, double to) {
    return Level(s, channel, from, to, 110) + Level(s, channel, from, to, 98);
}
double Music(const std::vector<std::int16_t>& s, int channel, double from, double to) {
    return Level(s, channel, from, to, 262) + Level(s, channel, from, to, 392);
}

// The music's notes (tools/world1/data/world.txt): a phrase of two seconds, repeated, in quarter seconds.
constexpr int kNotes[] = {262, 330, 392, 523};
constexpr int kPhrase[] = {262, 330, 392, 523, 392, 330, 262, 262};

// The loudest of the music's notes in the left channel between from and to (seconds), 0 when none is
// heard.
int Note(const std::vector<std::int16_t>& s, double from, double to) {
    int loudest = 0;
    double level = 1000;
    for (const int hz : kNotes)
        if (const double l = Level(s, 0, from, to, hz); l > level) {
            loudest = hz;
            level = l;
        }
    return loudest;
}

namespace fs = std::filesystem;

class SoundWalkTest : public walk_testing::WalkFixture {};

TEST_F(SoundWalkTest, TheRiverChangesSidesAsTheViewTurnsAndTheMusicStartsAtItsMarkAndStays) {
    walk_testing::StartTheMusicAtItsSecondMark(work_);
    if (HasFatalFailure())
        return;

    const testing_files::ChildResult result = walk_testing::PlayWalk(Folders(), "walk-sound.txt", 999999);
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    walk_testing::ExpectQuietWalk(result, work_);
    const std::vector<std::int16_t> sound =
        walk_testing::WavSamples(testing_files::ReadFile(folder_.Path() / "sound.wav"));
    ASSERT_GE(sound.size(), static_cast<std::size_t>(2 * 14 * kRate));

    enum class Side { Ahead, Right, Left };
    const struct {
        const char* facing;
        double from, to;
        Side river;
    } spans[] = {
        {"the chest", 3, 6, Side::Ahead},
        {"the court's door, a quarter turn to the right", 7, 10, Side::Right},
        {"the tower's door, a quarter turn to the left", 11, 14, Side::Left},
    };
    for (const auto& span : spans) {
        SCOPED_TRACE(span.facing);
        const double left = River(sound, 0, span.from, span.to), right = River(sound, 1, span.from, span.to);
        ASSERT_GT(left + right, 1000) << "the river is heard";
        // Ahead, both sides as the recording has them; on one side, the other ear hears a tenth or less.
        if (span.river == Side::Ahead)
            EXPECT_NEAR(left / right, 1.25, 0.125) << left << " " << right;
        else if (span.river == Side::Right)
            EXPECT_LT(left, 0.1 * right) << left << " " << right;
        else
            EXPECT_LT(right, 0.1 * left) << left << " " << right;
        // The music plays on both sides, as it was written, whichever way the player looks.
        const double musicLeft = Music(sound, 0, span.from, span.to),
                     musicRight = Music(sound, 1, span.from, span.to);
        EXPECT_GT(musicLeft + musicRight, 1000) << "the music is heard";
        EXPECT_NEAR(musicLeft / musicRight, 1.25, 0.125) << musicLeft << " " << musicRight;
    }
    // The music starts with the new game (the click at 2.3 seconds) at its second mark, five seconds into
    // the file: two and a half phrases in, so that its first quarter seconds are the phrase's fifth note
    // and those after it, not the phrase's first.
    double start = 2;
    while (start < 4 && Note(sound, start, start + 0.01) == 0)
        start += 0.01;
    ASSERT_LT(start, 4) << "the music is heard";
    std::vector<int> heard, fromTheMark;
    for (int quarter = 0; quarter < 8; ++quarter) {
        heard.push_back(Note(sound, start + 0.25 * quarter + 0.05, start + 0.25 * quarter + 0.2));
        fromTheMark.push_back(kPhrase[(quarter + 4) % 8]);
    }
    EXPECT_EQ(heard, fromTheMark) << "from " << start << " s";

    // The log: the chapter's music script names the mark, the music goes to it; at the end of the file the
    // script is asked again and the same music starts over from its beginning (the decoding runs about
    // three seconds ahead of what is heard).
    const std::vector<std::string> log = walk_testing::Lines(testing_files::ReadFile(work_ / kTolLogFile));
    EXPECT_EQ(walk_testing::Starting(log, "Interp_SelectMusic()"),
              (std::vector<std::string>{"Interp_SelectMusic() : mus 1, marque 2, loop 0",
                                        "Interp_SelectMusic() : mus 1, marque 2, loop 0"}));
    EXPECT_EQ(walk_testing::Starting(log, "TolMuzik_GotoMark()"),
              (std::vector<std::string>{"TolMuzik_GotoMark():2", "TolMuzik_GotoMark():0"}));
    EXPECT_EQ(walk_testing::Starting(log, "<<< ERREUR"), std::vector<std::string>{});
}

} // namespace
