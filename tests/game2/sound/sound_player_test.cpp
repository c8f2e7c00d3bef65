// The sound player: file resolution, music and ambience by name, voices, effect slots, the saved block
// and file durations.
#include "tests/game2/sound/player_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace player_test;

using Player = PlayerTest;

// What soxi says a file lasts, in milliseconds (half up).
std::int32_t SoxiMilliseconds(const std::string& path) {
    // A missing tool does not make popen fail, because the shell itself still starts. The lost
    // error text leaves the pipe empty, and the failed fscanf below catches that case.
    std::FILE* pipe = ::popen(("soxi -D '" + path + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    double seconds = -1;
    // A failed read puts -1 back, which the last line turns into floor(-999.5) = -1000. The
    // caller's check for a result above 0 then fails instead of comparing a made-up length.
    if (std::fscanf(pipe, "%lf", &seconds) != 1)
        seconds = -1;
    ::pclose(pipe);
    // Adding 0.5 before the floor rounds half up: 12345 frames at 22050 Hz are 0.559864 s, so
    // 559.864 + 0.5 gives 560.
    return static_cast<std::int32_t>(std::floor(seconds * 1000 + 0.5));
}

// Each row lays out its own files, resolves one name and deletes the files again. The rows pin the
// order of the candidates: an .apc in the music folder loses to a plain Theme.wav beside the
// program only when that .apc is absent, and Theme.apc beside the program beats the one in the
// folder. For "Theme.mid" the name with .wav appended wins over the name with its ending replaced.
TEST_F(Player, ANameIsResolvedApcFirstThenWavAsGivenThenInTheFolder) {
    struct Case {
        const char* name;
        // The winner is often not the file created first, so a result that followed creation order
        // would fail the first two rows.
        std::vector<const char*> files; // created, in this order
        // A null pointer means that nothing may be found.
        const char* found;
    } cases[] = {
        {"Theme", {"Data/Music/Theme.wav", "Theme.wav"}, "Theme.wav"},
        {"Theme", {"Data/Music/Theme.wav", "Data/Music/Theme.apc"}, "Data\\Music\\Theme.apc"},
        {"Theme", {"Theme.apc", "Data/Music/Theme.apc"}, "Theme.apc"},
        {"Theme", {"Data/Music/Theme.wav"}, "Data\\Music\\Theme.wav"},
        {"Data\\Music\\Theme.mid", {"Data/Music/Theme.apc"}, "Data\\Music\\Theme.apc"},
        {"Theme.mid", {"Data/Music/Theme.mid.wav", "Data/Music/Theme.wav"}, "Data\\Music\\Theme.mid.wav"},
        {"Nothing", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : c.files)
            Wav(file, 10);
        MbString path;
        EXPECT_EQ(ResolveSoundFile(MbString("Data\\Music"), c.name, path), c.found != nullptr);
        if (c.found != nullptr) {
            // The expected file is opened through DataFile and its own path is compared, so both
            // sides have the spelling that the file layer gives and the backslashes in the table
            // need no translation here.
            DataFile expected;
            ASSERT_TRUE(expected.Open(c.found, DataFile::OpenRead));
            MbString opened;
            expected.GetPath(opened);
            EXPECT_STREQ(path.GetText(), opened.GetText());
        } else {
            // A failed lookup still fills the output: it must hold the name exactly as it was
            // asked for.
            EXPECT_STREQ(path.GetText(), c.name);
        }
        // Most rows share the name Theme, so a file left behind could win in the next row.
        for (const char* file : c.files)
            std::filesystem::remove(file);
    }
}

TEST_F(Player, AFileMissingHereIsFoundOnTheDataDisc) {
    // The file exists only under disc, so the lookup has to fail in the working folder before it
    // can succeed here.
    std::filesystem::create_directories("disc/Data/Music");
    Wav("disc/Data/Music/Theme.apc", 10);
    SetDataDiscFolder(MbString("disc\\"));
    MbString path;
    ASSERT_TRUE(ResolveSoundFile(MbString("Data\\Music"), "Theme", path));
    // Success alone would not tell which copy was found, so the path itself must mention the disc
    // folder.
    EXPECT_NE(std::string(path.GetText()).find("disc"), std::string::npos) << path.GetText();
}

TEST_F(Player, TheSameMusicAgainChangesNothing) {
    // Three seconds of sound keep the first stream alive while the second request is made.
    Wav("Data/Music/Theme.wav", 22050 * 3);
    ASSERT_TRUE(player->PlayMusic("Theme", true, false, true, -1));
    const std::int32_t channel = player->CurrentMusicChannel();
    SoundStream* stream = player->MusicChannel(channel).sound.load();
    // This request differs in letter case and in its third argument, and it must still count as
    // the same music. An unchanged stream pointer shows that the file was not opened again, and a
    // fade count of 0 shows that no crossover began.
    ASSERT_TRUE(player->PlayMusic("theme", true, true, true, -1));
    EXPECT_EQ(player->CurrentMusicChannel(), channel);
    EXPECT_EQ(player->MusicChannel(channel).sound.load(), stream);
    EXPECT_EQ(player->RunningFades(), 0);
}

// EnableMusic returns the setting it replaces, hence true on the first call and false on the
// second. A play request while music is off succeeds but only stores the name and volume, which
// ResumeMusic uses later.
TEST_F(Player, DisabledMusicIsRememberedAndResumed) {
    Wav("Data/Music/Theme.wav", 22050 * 3);
    EXPECT_TRUE(player->EnableMusic(false));
    ASSERT_TRUE(player->PlayMusic("Theme", true, true, true, 70));
    EXPECT_FALSE(player->IsMusicPlaying(-1));
    EXPECT_STREQ(player->RememberedMusic().GetText(), "Theme");
    EXPECT_FALSE(player->EnableMusic(true));
    ASSERT_TRUE(player->ResumeMusic(false));
    EXPECT_TRUE(player->IsMusicPlaying(-1));
    // The 70 was given while music was off, so it must have been kept together with the name.
    EXPECT_EQ(player->MusicVolume(), 70);
    // Switching music off stops the sound but keeps the name. Only ClearMusic, below, drops it,
    // and it succeeds although nothing is playing.
    player->EnableMusic(false);
    EXPECT_FALSE(player->IsMusicPlaying(-1));
    EXPECT_STREQ(player->RememberedMusic().GetText(), "Theme");
    EXPECT_TRUE(player->ClearMusic(false));
    EXPECT_FALSE(player->ResumeMusic(false));
}

TEST_F(Player, AnAmbienceIsPlayedByItsTableName) {
    Wav("Data/Music/forest.wav", 22050 * 3);
    // The table maps the other way round from a play request: the bracketed line is the file's
    // name and the line below it is a name to ask for. Asking for Wood therefore plays forest.wav.
    std::FILE* f = std::fopen("Data/Game/Nelom.amb", "w");
    std::fputs("[forest]\nWood\n", f);
    std::fclose(f);
    ASSERT_TRUE(player->GetAmbientTable().Load("Data\\Game\\Nelom.amb"));
    // A name that the table does not hold, and that has no file here, fails and starts nothing.
    EXPECT_FALSE(player->PlayAmbient("River", true, -1));
    EXPECT_FALSE(player->IsAmbientPlaying(-1));
    // The surrounding spaces and the small first letter must not prevent the match with Wood.
    ASSERT_TRUE(player->PlayAmbient(" wood ", true, -1));
    EXPECT_TRUE(player->IsAmbientPlaying(-1));
    // Stopping keeps the ambience remembered, which is what lets ResumeAmbient start it again
    // without a name.
    EXPECT_TRUE(player->StopCurrentAmbient(false));
    EXPECT_FALSE(player->IsAmbientPlaying(-1));
    ASSERT_TRUE(player->ResumeAmbient());
    EXPECT_TRUE(player->IsAmbientPlaying(-1));
}

TEST_F(Player, PlaySoundLooksInTheDialogueFolderToo) {
    Wav("Data/Dialog/Hello.wav", 2205);
    // Hello exists only in the dialogue folder. The slot stores the resolved path rather than the
    // short name, so that path is what IsSoundPlaying is asked about.
    const std::int32_t slot = player->PlaySound("Hello", 0, 0, 0, 0);
    ASSERT_GE(slot, 0);
    EXPECT_NE(player->Slot(slot).name.find("Dialog"), std::string::npos);
    EXPECT_TRUE(player->IsSoundPlaying(player->Slot(slot).name.c_str()));
    EXPECT_EQ(player->PlaySound("Missing", 0, 0, 0, 0), -1);
}

TEST_F(Player, AnEleventhEffectWaitsUntilTheFirstOfTenEnds) {
    // The lengths rise by 0.1 s: E0 lasts 0.1 s and E9 lasts 1 s. Slot 0 is therefore the first to
    // become free, and the late effect must land there.
    for (int i = 0; i < 10; ++i)
        Wav("Data/Sound/E" + std::to_string(i) + ".wav", 2205 * static_cast<std::size_t>(i + 1));
    Wav("Data/Sound/Late.wav", 2205);
    // The clock is read before the first effect starts, so the whole 0.1 s of E0 falls inside the
    // measured time.
    const double start = platform::ThreadClockSeconds();
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(player->PlaySound(("E" + std::to_string(i)).c_str(), 0, 0, 0, 0), i);
    EXPECT_EQ(player->PlaySound("Late", 0, 0, 0, 0), 0);
    const double waited = platform::ThreadClockSeconds() - start;
    EXPECT_GE(waited, 0.1);
    EXPECT_LE(waited, 0.1 + 0.011 + 0.05); // one wait step, and the mixer's granule
}

TEST_F(Player, AnEffectGivesUpOnceTheDeviceStopsPlaying) {
    // These effects last only 0.1 s, so with a working status call the late one would soon get a
    // slot.
    for (int i = 0; i < 10; ++i)
        Wav("Data/Sound/E" + std::to_string(i) + ".wav", 2205);
    Wav("Data/Sound/Late.wav", 2205);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(player->PlaySound(("E" + std::to_string(i)).c_str(), 0, 0, 0, 0), i);
    // The count is far larger than the wait can use up, so the status calls keep failing
    // throughout. No slot is ever seen to end, and the wait has to stop by its own limit of about
    // 1.1 s.
    platform::HeadlessAudio::FailNext(platform::AudioCall::GetStatus, platform::kDsErrInvalidCall, 1000000);
    const double start = platform::ThreadClockSeconds();
    EXPECT_EQ(player->PlaySound("Late", 0, 0, 0, 0), -1);
    EXPECT_NEAR(platform::ThreadClockSeconds() - start, 1.1, 0.02);
    // Failures that were not used up would otherwise stay queued for later status calls.
    platform::HeadlessAudio::Reset();
}

TEST_F(Player, TheSlotChoice) {
    // S0 to S9 fill the ten slots, while S10 is held by none of them and so forces a choice. At
    // 220 frames a sound lasts about 10 ms.
    for (int i = 0; i < 12; ++i)
        Wav("Data/Sound/S" + std::to_string(i) + ".wav", 220);
    struct Case {
        const char* what;
        std::vector<std::uint32_t> counts; // the use counts before the play; 0 an empty slot
        std::vector<int> playing;          // slots that play
        // S10 needs a new slot, while S4 is already loaded in slot 4 and must be reused there,
        // even though slots 1 and 3 have lower counts.
        const char* name;
        std::int32_t expected;
    } cases[] = {
        {"all empty: the first", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, "S10", 0},
        {"the lowest count", {5, 3, 7, 3, 9, 9, 9, 9, 9, 9}, {}, "S10", 1},
        {"idle slots only", {5, 3, 7, 3, 9, 9, 9, 9, 9, 9}, {1, 3}, "S10", 0},
        {"a held name reuses its slot", {5, 3, 7, 3, 9, 9, 9, 9, 9, 9}, {}, "S4", 4},
        {"a saturated count stays",
         {4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u, 4294967295u,
          4294967295u, 4294967295u, 4294967295u},
         {},
         "S10",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one player, so slots and counts are cleared first. Without that, the
        // loads below could not be relied on to return slot i.
        player->FreeSoundSlot(-1);
        for (int i = 0; i < kEffectSlots; ++i)
            player->Slot(i).useCount = 0;
        for (int i = 0; i < kEffectSlots; ++i) {
            if (c.counts[static_cast<std::size_t>(i)] == 0)
                continue;
            ASSERT_EQ(player->LoadEffectSlot(("Data\\Sound\\S" + std::to_string(i) + ".wav").c_str()), i);
            // The count is set straight after the load, so a filled slot has a count above 0
            // before the next load looks for a place.
            player->Slot(i).useCount = c.counts[static_cast<std::size_t>(i)];
        }
        // With slots 1 and 3 playing, their count of 3 no longer matters. The lowest count among
        // the idle slots is then the 5 in slot 0.
        for (int i : c.playing)
            player->PlaySample(player->Slot(i).sound.get(), 0);
        const std::string path = std::string("Data\\Sound\\") + c.name + ".wav";
        // A newly loaded sound starts at 1 and the play makes it 2. S4 keeps its 9 and reaches 10.
        // The row with saturated counts loads S10 into slot 0, so it also ends at 2; the check
        // after the loop covers the limit itself.
        const std::uint32_t before =
            c.counts[static_cast<std::size_t>(c.expected)] == 0 || std::string(c.name) != "S4"
                ? 1
                : c.counts[static_cast<std::size_t>(c.expected)];
        EXPECT_EQ(player->PlayEffect(path.c_str(), 0, 0, 0, 0), c.expected);
        EXPECT_EQ(player->Slot(c.expected).name, path);
        const std::uint32_t after = before == std::numeric_limits<std::uint32_t>::max() ? before : before + 1;
        EXPECT_EQ(player->Slot(c.expected).useCount, after);
        // This outlasts the 10 ms sounds, so nothing from this case still occupies a slot in the
        // next.
        platform::SleepFor(0.1);
    }
    // A slot at the largest count stays there.
    player->Slot(0).useCount = std::numeric_limits<std::uint32_t>::max();
    // Playing the slot's own name reuses it without a load, so the count is not started again and
    // must not wrap to 0.
    player->PlayEffect(player->Slot(0).name.c_str(), 0, 0, 0, 0);
    EXPECT_EQ(player->Slot(0).useCount, std::numeric_limits<std::uint32_t>::max());
}

// The expected pans fit 100 * (x * cos(angle) + z * sin(angle)). For x = 1, turning by pi moves
// the sound from 100 to -100; for z = 1, turning by pi / 2 moves it from 0 to 100.
TEST_F(Player, APositionalEffectIsPannedByTheListenersAngle) {
    Wav("Data/Sound/Bell.wav", 220);
    struct Case {
        float x, z, angle;
        std::int32_t pan;
    } cases[] = {{1, 0, 0, 100},
                 {1, 0, std::numbers::pi_v<float>, -100},
                 {0, 0, 1, 0},
                 {0, 1, 0, 0},
                 {0, 1, std::numbers::pi_v<float> / 2, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // The height of 7 is constant and must not influence the result: in the third row x and z
        // are 0, and the effect counts as not positional.
        ASSERT_GE(player->PlaySound("Bell", c.x, 7, c.z, c.angle), 0);
        EXPECT_EQ(player->GetPlayDefaults().pan, c.pan);
        EXPECT_EQ(player->Slot(0).positional, c.x != 0 || c.z != 0);
    }
}

TEST_F(Player, TheSavedBlock) {
    Wav("Data/Music/Ab.wav", 22050 * 3);
    Wav("Data/Music/forest.wav", 22050 * 3);
    ASSERT_TRUE(player->PlayMusic("Ab", true, false, true, 80));
    // The size follows the names: "Ab" with its zero is 3 bytes, the empty ambience name 1, then 2
    // bytes of flags and two volumes of 4 bytes, 14 together.
    ASSERT_EQ(player->GetStateSize(), 14);
    // The filler differs from the expected bytes, so a byte that SaveState leaves out shows up in
    // the comparison.
    std::vector<std::uint8_t> block(14, 0xEE);
    player->SaveState(block.data());
    // The volumes are little-endian: 80 is stored as 80, 0, 0, 0, and the unset ambience volume of
    // -1 as four bytes of 0xFF.
    const std::vector<std::uint8_t> expected{'A', 'b', 0, 0, 1, 0, 80, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(block, expected);
    player->SaveState(nullptr);

    // A round trip through a second player.
    ASSERT_TRUE(player->PlayAmbient("forest", false, 40));
    // The size must be asked for again, since the name forest makes the block longer: 3 + 7 + 2 +
    // 8 = 20 bytes.
    block.assign(static_cast<std::size_t>(player->GetStateSize()), 0);
    player->SaveState(block.data());
    // Both are cleared first, so whatever is found after the restore can only come from the block.
    ASSERT_TRUE(player->ClearMusic(false));
    ASSERT_TRUE(player->ClearAmbient(false));
    ASSERT_TRUE(player->RestoreState(block.data(), block.size()));
    EXPECT_STREQ(player->RememberedMusic().GetText(), "Ab");
    EXPECT_STREQ(player->RememberedAmbient().GetText(), "forest");
    EXPECT_TRUE(player->IsMusicPlaying(-1));
    EXPECT_TRUE(player->IsAmbientPlaying(-1));
    EXPECT_EQ(player->AmbientVolume(), 40);

    // Blocks it refuses restore nothing.
    const std::vector<std::vector<std::uint8_t>> refused = {
        {},
        {'A', 'b'},
        {'A', 'b', 0, 'x'},
        {'A', 'b', 0, 0, 1, 0, 80, 0, 0, 0, 0xFF, 0xFF, 0xFF},
    };
    // The rows are no data, a name without its second string, a second string without its zero,
    // and a block one byte short of 14.
    for (const auto& bad : refused)
        EXPECT_FALSE(player->RestoreState(bad.data(), bad.size())) << bad.size();
    // The ambience from the last good restore is still there, so a refused block must not have
    // cleared it on the way.
    EXPECT_STREQ(player->RememberedAmbient().GetText(), "forest");
    EXPECT_FALSE(player->RestoreState(nullptr, 14));

    // An empty block clears both.
    const std::vector<std::uint8_t> empty{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Two lone zeros are valid empty names, so 1 + 1 + 2 + 8 = 12 bytes make a complete block. It
    // is accepted, unlike the empty input above.
    ASSERT_TRUE(player->RestoreState(empty.data(), empty.size()));
    EXPECT_TRUE(player->RememberedMusic().IsEmpty());
    EXPECT_TRUE(player->RememberedAmbient().IsEmpty());
}

TEST_F(Player, DurationsAgreeWithSoxi) {
    Wav("stereo.wav", 22050);
    Wav("mono.wav", 12345, 1);
    apc_tool::WavWriteOptions extensible;
    // This file has the longer fmt chunk and another chunk after the data, so a length worked out
    // from the file size or a fixed header size would be off.
    extensible.extensible = true;
    extensible.afterData.push_back({"LIST", std::vector<std::uint8_t>(6, 0)});
    std::string error;
    ASSERT_TRUE(apc_tool::WriteWholeFile("ext.wav", apc_tool::WriteWav(Tone(3000), extensible), &error));
    for (const char* file : {"stereo.wav", "mono.wav", "ext.wav"}) {
        SCOPED_TRACE(file);
        const std::int32_t soxi = SoxiMilliseconds(file);
        ASSERT_GT(soxi, 0) << "is sox installed?";
        EXPECT_EQ(GetSoundFileDuration(file), soxi);
    }
    EXPECT_EQ(GetSoundFileDuration("stereo.wav"), 1000);
    // A data chunk of one byte lasts 1 ms; a rate of 0 lasts nothing.
    apc_tool::PcmSound one;
    one.channels = 1;
    one.rate = 22050;
    one.samples = {5};
    apc_tool::WavWriteOptions eightBits;
    eightBits.bits = 8;
    auto bytes = apc_tool::WriteWav(one, eightBits);
    ASSERT_TRUE(apc_tool::WriteWholeFile("one.wav", bytes, &error));
    // One byte at 22050 bytes a second is about 0.05 ms. Rounding alone would give 0, so sound
    // that exists is reported as at least 1 ms.
    EXPECT_EQ(GetSoundFileDuration("one.wav"), 1);
    // Bytes 24 to 27 of a WAV file with a plain header hold the sample rate. With 0 there, the
    // division has no valid divisor and the answer must be 0.
    bytes[24] = bytes[25] = bytes[26] = bytes[27] = 0;
    ASSERT_TRUE(apc_tool::WriteWholeFile("zero.wav", bytes, &error));
    EXPECT_EQ(GetSoundFileDuration("zero.wav"), 0);
    EXPECT_EQ(GetSoundFileDuration("missing.wav"), 0);
    // A fmt chunk whose size ends it past any position: the file ends first, so nothing.
    bytes = apc_tool::WriteWav(one, eightBits);
    // Bytes 16 to 19 are the size of the fmt chunk, here 0x7FFFFFFF. Added to the 20 bytes before
    // the chunk's contents, it exceeds the largest signed 32-bit value.
    bytes[16] = bytes[17] = bytes[18] = 0xff;
    bytes[19] = 0x7f;
    ASSERT_TRUE(apc_tool::WriteWholeFile("long_fmt.wav", bytes, &error));
    EXPECT_EQ(GetSoundFileDuration("long_fmt.wav"), 0);
    // APC: PCM bytes over the byte rate.
    Apc("tone.apc", 33075);
    // 33075 frames at 22050 Hz are 1.5 s.
    EXPECT_EQ(GetSoundFileDuration("tone.apc"), 1500);
    Apc("mono.apc", 11025, 1);
    // The capital letters must still find mono.apc, and 11025 mono frames give half a second.
    EXPECT_EQ(GetSoundFileDuration("MONO.APC"), 500);
}

TEST_F(Player, AnEndedVoiceIsFreedAndItsDurationStays) {
    Apc("Data/Dialog/Hello.apc", 4410);
    ASSERT_TRUE(player->PlayDialog("Hello", 90));
    // 4410 frames at 22050 Hz are 200 ms.
    EXPECT_EQ(player->GetDialogDuration(), 200);
    EXPECT_TRUE(player->IsDialogPlaying());
    ASSERT_TRUE(player->PlayDialog("Hello", -1)); // the same voice plays on
    // This passes the 200 ms of the voice, so it has ended without any call to StopDialog.
    platform::SleepFor(0.3);
    EXPECT_FALSE(player->IsDialogPlaying());
    EXPECT_EQ(player->Voice(), nullptr);
    // The duration outlives the voice object, so it can still be asked for after the end.
    // StopDialog has nothing left to stop and returns false.
    EXPECT_EQ(player->GetDialogDuration(), 200);
    EXPECT_FALSE(player->StopDialog());
}

TEST_F(Player, AnUninitialisedPlayerPlaysNothing) {
    // This second player is never initialised. The music file does exist, so StartMusicChannel
    // cannot be failing for want of a file.
    SoundPlayer silent;
    Wav("Data/Music/Theme.wav", 22050);
    EXPECT_FALSE(silent.IsInitialised());
    EXPECT_FALSE(silent.StartMusicChannel("Data\\Music\\Theme.wav", false, -1));
    EXPECT_FALSE(silent.IsMusicPlaying(-1));
    EXPECT_EQ(silent.PlaySound("Theme", 0, 0, 0, 0), -1);
    EXPECT_FALSE(silent.StopAll());
    EXPECT_FALSE(silent.PlayDialog("Theme", -1));
}

TEST_F(Player, TheWaveOutVolumeIsPutBack) {
    // The fixture's player goes first, so that only the player made below takes part in saving and
    // restoring the volume.
    player.reset();
    ASSERT_EQ(platform::SetWaveOutVolume(0x80008000u), platform::kDsOk);
    {
        // The constructor sees 0x80008000, the volume then changes during the player's life, and
        // the destructor at the closing brace must write the first value back over the change.
        SoundPlayer other;
        platform::SetWaveOutVolume(0x10001000u);
    }
    std::uint32_t volume = 0;
    ASSERT_EQ(platform::GetWaveOutVolume(&volume), platform::kDsOk);
    EXPECT_EQ(volume, 0x80008000u);
}

} // namespace
