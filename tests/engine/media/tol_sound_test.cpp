// The first game's sound module: its volume table and the volumes and pans of placed sounds, the sound
// table and its in-place decode, the voices and their checks, the one-shot voice, and a machine without
// a sound card.
#include "tests/engine/media/sound_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using sound_testing::SoundTest;
using sound_testing::WriteBytes;
using testing::ElementsAre;
using testing::HasSubstr;

// Supplies encoded tones to the tests below. The encoded bytes are handed back so that a test can
// decode them on its own and compare with what the module holds or plays.
class TolSoundTest : public SoundTest {
protected:
    // A sound file on the disc; its bytes.
    std::vector<std::uint8_t> Sound(const std::string& name, int channels, std::size_t frames) {
        const auto apc = apc_test::Encode(apc_test::Sine(22050, channels, frames, 330, 9000));
        WriteBytes(DiscApc(name), apc);
        return apc;
    }
};

TEST_F(TolSoundTest, TheVolumeTableAndItsTellingValues) {
    // Values are DirectSound attenuations in hundredths of a decibel: -10000 is silence and 0 is
    // full volume. Full volume is already reached at index 118.
    const struct {
        int index;
        int value;
    } cases[] = {{0, -10000}, {1, -5279}, {2, -4905}, {64, -51}, {117, -1}, {118, 0}, {127, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TolSound_VolumeTable(c.index), c.value) << c.index;
    // Comparing each entry with its neighbour shows that the whole table never falls, so a higher
    // volume is never quieter.
    for (int i = 1; i < 128; ++i)
        EXPECT_LE(TolSound_VolumeTable(i - 1), TolSound_VolumeTable(i)) << i;
}

TEST_F(TolSoundTest, VolumesScaleByTheGlobalVolumeInSixtyFourBits) {
    const struct {
        std::int32_t global;
        int volume;
        int expected;
    } cases[] = {
        {256, 64, -51},
        {256, 0, -10000},
        {256, -5, -10000},
        {256, 300, 0},
        {128, 127, TolSound_VolumeTable(63)}, // halved before the lookup
        {128, 1, -10000},                     // 0 after the halving
        {0x7FFFFFFF, 127, 0},                 // a stored setting out of range stays loud, not wrapped
        {0x7FFFFFFF, 1, 0},
        {-0x7FFFFFFF, 127, -10000},
    };
    for (const auto& c : cases) {
        TolSound_GlobalVolume = c.global;
        EXPECT_EQ(TolSound_VolumeToDS(c.volume), c.expected) << c.global << " " << c.volume;
    }
}

// The volume is looked up from half the louder level. The pan agrees with 10000 - 20000 * left /
// (left + right): for 100 and 50 that is 10000 - 6666 = 3334, towards the right. Two zero levels
// would divide by zero, so they have a fixed answer.
TEST_F(TolSoundTest, VolumeAndPanFromTheTwoLevels) {
    const struct {
        std::int32_t right, left; // level1 is the right ear's
        int volume, pan;
    } cases[] = {
        {0, 0, -10000, 10000},                       // silent, and no division
        {254, 254, TolSound_VolumeTable(127), 0},    // centred: half of 254 is 127
        {254, 0, TolSound_VolumeTable(127), 10000},  // all on the right
        {0, 254, TolSound_VolumeTable(127), -10000}, // all on the left
        {100, 50, TolSound_VolumeTable(50), 10000 - 6666},
    };
    for (const auto& c : cases) {
        TolSoundSource source{};
        source.level1 = c.right;
        source.level2 = c.left;
        // No case expects 1, so an output that was not written would show.
        int volume = 1, pan = 1;
        TolSound_SourceVolumePan(&source, &volume, &pan);
        EXPECT_EQ(volume, c.volume) << c.right << " " << c.left;
        EXPECT_EQ(pan, c.pan) << c.right << " " << c.left;
    }
    int volume = 1, pan = 1;
    // Without a source the effect volume is used, with a centred pan. 64 gives the table's -51.
    TolSound_EffectVolume = 64;
    TolSound_SourceVolumePan(nullptr, &volume, &pan);
    EXPECT_EQ(volume, -51);
    EXPECT_EQ(pan, 0);
}

TEST_F(TolSoundTest, BadIdsAndVoicesAreWarnings) {
    // Ids run from 0 to 49, so 50 is the first one past the table. Refused ids make a play return
    // -1, whereas the calls refused for their voice number return 0. The void calls are wrapped
    // with a comma and 0 to fit the common signature.
    struct {
        const char* name;
        int (*call)();
        int result;
        const char* warning;
    } cases[] = {
        {"play -1", [] { return TolSound_play(-1, 3); }, -1, "TolSound_play:ID_son invalide:-1"},
        {"play 50", [] { return TolSound_play(50, 3); }, -1, "TolSound_play:ID_son invalide:50"},
        {"free 50", [] { return TolSound_free(50, 3), 0; }, 0, "TolSound_free:ID_son invalide:50"},
        {"free -7", [] { return TolSound_free(-7, 3), 0; }, 0, "TolSound_free:ID_son invalide:-7"},
        {"raw 12", [] { return TolSound_play_raw("ab", 2, 12, 22050, 16, 1, 0); }, 0,
         "TolSound_play_raw: NumVoix incorrect 12"},
        {"stop -1", [] { return TolSound_stop_voice(-1); }, 0, "TolSound_stop_voice: NumVoix incorrect:-1"},
        {"state 12", [] { return TolSound_get_voice_state(12); }, 0,
         "TolSound_get_voice_state: NumVoix incorrect:12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), c.result) << c.name;
        // Warnings() hands over what has gathered since it was last asked, so each case sees only
        // its own.
        EXPECT_THAT(Warnings(), ElementsAre(c.warning)) << c.name;
    }
    // An empty entry is quietly nothing.
    EXPECT_EQ(TolSound_play(7, 3), -1);
    TolSound_free(7, 3);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_TRUE(Fatals().empty());
}

TEST_F(TolSoundTest, WithoutASoundCardEverythingAnswersAndNothingPlays) {
    // The module has to be ended and started again to notice that the device count is now 0.
    TolSound_End();
    platform::HeadlessAudio::SetDeviceCount(0);
    TolSound_MainInit(&window_);
    EXPECT_THAT(Warnings(),
                ElementsAre("SysSnd_MainInit (no soundcard)", "TolSound_MainInit() : carte son non dispo"));
    EXPECT_FALSE(TolSound_HasSoundCard());
    Sound("s.apc", 1, 1000);
    const int id = TolSound_load("s.apc", nullptr);
    EXPECT_EQ(id, 0); // the sound still loads
    // The answer is the voice number, just as when a sound plays, so callers need no separate path
    // for a machine without a card. The voice's state stays 0.
    EXPECT_EQ(TolSound_play(id, 3), 3);
    EXPECT_EQ(TolSound_get_voice_state(3), 0);
    EXPECT_EQ(TolSound_stop_voice(3), 1);
    EXPECT_EQ(TolSound_play_raw("ab", 2, 3, 22050, 16, 1, 0), 1);
    // Reports success although the music stays idle, as the state below shows.
    EXPECT_TRUE(TolMuzik_Start("muzik01.apc"));
    EXPECT_EQ(TolMuzik_continue(), 0);
    TolMuzik_Refill(); // returns: nothing is ever refilled
    EXPECT_EQ(TolMuzik_GetState(), kTolMuzikIdle);
    EXPECT_TRUE(Fatals().empty());
}

// The decoded sound is larger than the file, at 16 bits a sample against 4. Decoding within one
// buffer must therefore not overwrite compressed bytes that are still unread, and a decode into a
// separate buffer gives the reference. The lengths cover odd and even sample counts, stereo, and a
// single sample.
TEST_F(TolSoundTest, InPlaceDecodesEqualADecodeIntoASeparateBuffer) {
    const struct {
        const char* name;
        int channels;
        std::size_t frames;
    } cases[] = {{"odd.apc", 1, 10001}, {"even.apc", 1, 4000}, {"stereo.apc", 2, 7777}, {"one.apc", 1, 1}};
    for (const auto& c : cases) {
        const auto apc = Sound(c.name, c.channels, c.frames);
        const int id = TolSound_load(c.name, nullptr);
        // Stops here on a failed load, since -1 names no entry to look at.
        ASSERT_GE(id, 0) << c.name;
        const TolSound_Entry* e = TolSound_GetEntry(id);
        const auto expected = apc_test::DecodeAll(apc);
        // The entry's size is in bytes, two for each sample: 10001 mono frames make 20002.
        ASSERT_EQ(static_cast<std::size_t>(e->size), expected.size() * 2) << c.name;
        EXPECT_EQ(std::memcmp(e->data, expected.data(), expected.size() * 2), 0) << c.name;
        EXPECT_EQ(e->rate, 22050);
        EXPECT_EQ(e->bits, 16);
        EXPECT_EQ(e->channels, c.channels);
        EXPECT_STREQ(e->name, c.name);
    }
}

// Loading a name that is already in the table returns the existing id without touching the disc.
// The source passed the second time is ignored, so the first one must stay valid for the entry.
TEST_F(TolSoundTest, ALoadedNameIsNotReadAgainAndKeepsItsFirstSource) {
    Sound("drip.apc", 1, 500);
    TolSoundSource first{}, second{};
    const int id = TolSound_load("drip.apc", &first);
    ASSERT_EQ(id, 0);
    std::filesystem::remove(DiscApc("drip.apc")); // a second read would fail
    EXPECT_EQ(TolSound_load("drip.apc", &second), id);
    EXPECT_EQ(TolSound_GetEntry(id)->source, &first);
    // Another case makes another name, so this load goes to the disc and fails on the removed
    // file.
    EXPECT_EQ(TolSound_load("DRIP.apc", nullptr), -1); // names compare case and all
    EXPECT_THAT(Warnings(), ElementsAre(HasSubstr("### ERREUR lecture impossible fichier : ")));
}

TEST_F(TolSoundTest, TheFiftyFirstSoundOverflowsTheTable) {
    for (int i = 0; i < kTolSoundMaxSounds + 1; ++i)
        Sound("s" + std::to_string(i) + ".apc", 1, 10);
    // Entries are handed out from the lowest free one, so the ids match the loop counter.
    for (int i = 0; i < kTolSoundMaxSounds; ++i)
        ASSERT_EQ(TolSound_load(("s" + std::to_string(i) + ".apc").c_str(), nullptr), i);
    EXPECT_TRUE(Fatals().empty());
    EXPECT_EQ(TolSound_load("s50.apc", nullptr), -1);
    EXPECT_THAT(Fatals(), ElementsAre("find_free_sound: Sound overflow"));
    // Freeing any entry makes room again; 17 is the only gap, so the next load must land there.
    TolSound_free(17, 3);
    EXPECT_EQ(TolSound_load("s50.apc", nullptr), 17);
}

// Each kind of failure returns -1 with one warning and must not use up an entry. The name's length
// is checked as well: 20 characters are refused.
TEST_F(TolSoundTest, FilesThatDoNotLoadLeaveTheEntryFree) {
    WriteBytes(DiscApc("empty.apc"), {});
    WriteBytes(DiscApc("junk.apc"), std::vector<std::uint8_t>(40, 'x'));
    const struct {
        const char* name;
        const char* warning;
    } cases[] = {
        {"empty.apc", "### ERREUR sur Adpcm_GetPcmSize in Tol_Sound : fichier : "},
        {"junk.apc", "### ERREUR sur Adpcm_GetPcmSize in Tol_Sound : fichier : "},
        {"missing.apc", "### ERREUR lecture impossible fichier : "},
        {"a-name-of-twenty.apc", "TolSound_load(a-name-of-twenty.apc) : nom trop long"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TolSound_load(c.name, nullptr), -1) << c.name;
        EXPECT_THAT(Warnings(), ElementsAre(HasSubstr(c.warning))) << c.name;
        // Entry 0 is the first that a load would take, so a failed load that kept its claim would
        // show here. Null data marks an entry as free.
        EXPECT_EQ(TolSound_GetEntry(0)->data, nullptr);
    }
    EXPECT_TRUE(Fatals().empty()); // no read or allocation of 0 bytes
    // This name has 18 characters, against the 20 of the refused one.
    Sound("a-name-of-19ch.apc", 1, 10);
    EXPECT_EQ(TolSound_load("a-name-of-19ch.apc", nullptr), 0);
}

// A sound whose damage the decoder can see loads and plays as far as it goes; the file is named once.
TEST_F(TolSoundTest, ADamagedSoundIsNamedOnceAndLoads) {
    const auto whole = Sound("whole.apc", 1, 1000);
    auto flagged = whole;
    // Byte 31 is the top byte of a little-endian 32-bit flags field, so 0x80 here reads as
    // 0x80000000.
    flagged[31] = 0x80;
    // The cut file loses 100 of its data bytes: 1000 samples at 4 bits need 500, and 400 remain.
    // The other file keeps all its data and has only a wrong flag.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* damage;
    } cases[] = {
        {"cut.apc",
         {whole.begin(), whole.end() - 100},
         "1000 samples need 500 bytes of data, the file holds 400"},
        {"flags.apc", flagged, "flags 0x80000000 hold bits other than stereo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(DiscApc(c.name), c.bytes);
        // The sound is freed between the loads, so the second one really reads the file again
        // instead of finding the name in the table. The warnings are checked after both, which
        // shows that the damage was told once.
        for (int load = 0; load < 2; ++load) {
            const int id = TolSound_load(c.name, nullptr);
            ASSERT_GE(id, 0);
            EXPECT_NE(TolSound_GetEntry(id)->data, nullptr);
            TolSound_free(id, 0);
        }
        EXPECT_THAT(Warnings(), ElementsAre(std::string("TolSound_LoadApc(d:\\datas_t2\\apc\\") + c.name +
                                            ") : fichier endommagé : " + c.damage));
    }
    // Id 0 also shows that the frees above gave their entries back.
    EXPECT_EQ(TolSound_load("whole.apc", nullptr), 0);
    EXPECT_THAT(Warnings(), testing::IsEmpty());
}

// A sound started before its settings are made could be heard briefly with other ones. The play
// failure is queued first and yet the pan's report must come first, so the order seen is that of
// the calls and not of the injection.
TEST_F(TolSoundTest, VolumeAndPanAreSetBeforeTheSoundStarts) {
    Sound("s.apc", 1, 500);
    const int id = TolSound_load("s.apc", nullptr);
    // Both calls fail, so their reports show the order in which they were made.
    platform::HeadlessAudio::FailNext(platform::AudioCall::Play, platform::kDsErrInvalidParam);
    platform::HeadlessAudio::FailNext(platform::AudioCall::SetPan, platform::kDsErrInvalidParam);
    TolSound_play(id, 4);
    const auto fatals = Fatals();
    ASSERT_EQ(fatals.size(), 2u);
    EXPECT_THAT(fatals[0], HasSubstr("SysSnd_SetSoundPan()"));
    EXPECT_THAT(fatals[1], HasSubstr("SysSnd_PlaySound()"));
}

TEST_F(TolSoundTest, AVoicePlaysItsSoundAndIsNoticedWhenItEnds) {
    const auto apc = Sound("s.apc", 2, 2205); // a tenth of a second
    const int id = TolSound_load("s.apc", nullptr);
    platform::HeadlessAudio::StartCapture();
    // Samples captured before the sound starts are left out of the comparison.
    const std::size_t start = platform::HeadlessAudio::Captured().size();
    EXPECT_EQ(TolSound_play(id, 5), 5);
    EXPECT_EQ(TolSound_get_voice_state(5), 1);
    // 2205 frames at 22050 a second last 0.1 s, so 0.2 s is well past the end.
    Pass(0.2);
    EXPECT_EQ(TolSound_get_voice_state(5), 0);
    const auto captured = platform::HeadlessAudio::Captured();
    const auto expected = apc_test::DecodeAll(apc);
    // Must hold before the comparison, which would otherwise read beyond the captured samples.
    ASSERT_GE(captured.size(), start + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), captured.begin() + static_cast<long>(start)));
    // Stopping a voice whose sound has already ended still answers 1, and afterwards the voice
    // holds no buffer.
    EXPECT_EQ(TolSound_stop_voice(5), 1);
    EXPECT_EQ(TolSound_GetVoiceHandle(5), kTolSoundNoBuffer);
}

// TolSound_GereVoix2 has to be called repeatedly: while the voice plays it leaves the sound alone,
// and once the voice has ended it frees the entry.
TEST_F(TolSoundTest, TheOneShotVoiceFreesItsSoundWhenItEnds) {
    Sound("sound001.apc", 1, 2205);
    TolSound_play_voix2("sound001.apc");
    const int id = TolSound_GetVoix2Id();
    ASSERT_GE(id, 0);
    EXPECT_EQ(TolSound_get_voice_state(kTolSoundVoiceOneShot), 1);
    TolSound_GereVoix2();
    EXPECT_NE(TolSound_GetEntry(id)->data, nullptr);
    Pass(0.2);
    TolSound_GereVoix2();
    EXPECT_EQ(TolSound_GetEntry(id)->data, nullptr);
    // A sound the disc lacks, or an empty one, plays nothing and is named once.
    std::filesystem::create_directories(DiscApc("").parent_path());
    testing_files::WriteFile(DiscApc("empty.apc"), "");
    // Played twice each, the two files must still give one warning apiece.
    for (int twice = 0; twice < 2; ++twice) {
        TolSound_play_voix2("missing.apc");
        TolSound_play_voix2("empty.apc");
    }
    EXPECT_EQ(TolSound_get_voice_state(kTolSoundVoiceOneShot), 0);
    EXPECT_THAT(Warnings(),
                ElementsAre(testing::MatchesRegex("TolSound_play_voix2\\(.*missing\\.apc\\) : missing"),
                            testing::MatchesRegex("TolSound_play_voix2\\(.*empty\\.apc\\) : empty")));
}

// Loading a video's sound does not start the voice; it only raises TolHnm_voice2Pending. A failed
// load lowers the flag again, so that a video does not wait on a sound left from before.
TEST_F(TolSoundTest, AVideoSoundWaitsForTheVideo) {
    Sound("cine001.apc", 1, 100);
    EXPECT_GE(TolSound_load_voix2("cine001.apc"), 0);
    EXPECT_TRUE(TolHnm_voice2Pending);
    EXPECT_EQ(TolSound_get_voice_state(kTolSoundVoiceOneShot), 0);
    EXPECT_EQ(TolSound_load_voix2("none.apc"), -1);
    EXPECT_FALSE(TolHnm_voice2Pending);
    EXPECT_THAT(Warnings(), ElementsAre(HasSubstr("none.apc")));

    // Setting the travel sound stores its name; the load happens at the start call, which then
    // raises the same pending flag.
    TolSound_SetTrajSound("cine001.apc");
    TolSound_StartTrajSound();
    EXPECT_TRUE(TolHnm_voice2Pending);
    EXPECT_GE(TolSound_GetVoix2Id(), 0);
    TolSound_FreeVoix2();
    // The id can still be asked for after the free, so whether a sound is loaded has to be told
    // from the entry's data.
    EXPECT_EQ(TolSound_GetEntry(TolSound_GetVoix2Id())->data, nullptr);
    TolSound_ClearTrajSound();
    EXPECT_STREQ(TolSound_GetTrajSound(), "");
    // A travel sound that cannot be loaded leaves the next video without one.
    TolSound_SetTrajSound("gone.apc");
    TolSound_StartTrajSound();
    EXPECT_FALSE(TolHnm_voice2Pending);
    EXPECT_THAT(Warnings(), ElementsAre(HasSubstr("gone.apc")));
    TolSound_ClearTrajSound();

    // The longest name kept is 255 characters. One of 256 is refused whole with a warning, not
    // shortened, because a cut name would lead to another file.
    const std::string tooLong(256, 'a');
    TolSound_SetTrajSound(tooLong.c_str());
    EXPECT_STREQ(TolSound_GetTrajSound(), "");
    EXPECT_THAT(Warnings(), ElementsAre(HasSubstr("TolSound_SetTrajSound(")));
    TolSound_SetTrajSound(std::string(255, 'b').c_str());
    EXPECT_EQ(std::strlen(TolSound_GetTrajSound()), 255u);
}

// The flag is a request served once: the restore call answers whether it was set and lowers it.
// TolHnm_ClearMusicRestore drops the request, so a later restore call answers false.
TEST_F(TolSoundTest, TheMusicRestoreFlagFadesTheMusicBackOnce) {
    TolHnm_restoreMusic = true;
    EXPECT_TRUE(TolHnm_RestoreMusicVolume());
    EXPECT_FALSE(TolHnm_restoreMusic);
    EXPECT_FALSE(TolHnm_RestoreMusicVolume());
    TolHnm_restoreMusic = true;
    TolHnm_ClearMusicRestore();
    EXPECT_FALSE(TolHnm_RestoreMusicVolume());
}

} // namespace
