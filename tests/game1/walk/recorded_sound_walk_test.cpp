// A world whose chapter music and the hero's first reply are a modder's recordings (soundfile lines of
// world.txt, the music's marks by a marks line after it): the game plays the music from the mark its
// chapter names and the voice when its reply is said, each as sox reads the recording it was built from.
#include "tests/game1/walk/walk_support.h"
#include "tools/world1/world1.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace recorded_sound_walk {

namespace fs = std::filesystem;

constexpr int kRate = 22050;

// The music: a phrase of two seconds in quarter seconds, ten times; not the notes of the world's own.
constexpr int kMusicNotes[] = {294, 370, 440, 587};
constexpr int kMusicPhrase[] = {294, 370, 440, 587, 440, 370, 294, 294};
// The voice: three tones of 0.9 s, as long as the generated voice it takes the place of.
constexpr int kVoiceTones[] = {700, 1000, 1300};

void Shell(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A WAV of those tones one after another, by sox.
void WriteTones(const fs::path& wav, const std::vector<int>& tones, double seconds, int channels) {
    std::string parts;
    for (std::size_t i = 0; i < tones.size(); ++i) {
        const fs::path part = wav.string() + "." + std::to_string(i) + ".wav";
        Shell("sox -n -r 22050 -b 16 -c " + std::to_string(channels) + " '" + part.string() + "' synth " +
              std::to_string(seconds) + " sine " + std::to_string(tones[i]) + " vol 0.5");
        parts += "'" + part.string() + "' ";
    }
    Shell("sox " + parts + "'" + wav.string() + "'");
}

// The recording as sox reads it, in the layout of the sound the game writes: 22050 Hz, stereo, 16 bits.
std::vector<std::int16_t> AsSoxReadsIt(const fs::path& wav) {
    const fs::path raw = wav.string() + ".raw";
    Shell("sox '" + wav.string() + "' -t raw -e signed-integer -b 16 -r 22050 -c 2 '" + raw.string() + "'");
    const std::string bytes = testing_files::ReadFile(raw);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The loudest of the tones in the left channel between from and to (seconds), 0 when none is heard.
template <std::size_t N>
int Loudest(const std::vector<std::int16_t>& stereo, const int (&tones)[N], double from, double to) {
    int loudest = 0;
    double level = 1000;
    for (const int hz : tones)
        if (const double l = walk_testing::ToneLevel(stereo, 2, 0, from, to, hz, kRate); l > level) {
            loudest = hz;
            level = l;
        }
    return loudest;
}

// When the tones are first heard after from (seconds), in steps of 10 ms; past to when they are not.
template <std::size_t N>
double FirstHeard(const std::vector<std::int16_t>& stereo, const int (&tones)[N], double from, double to) {
    while (from < to && Loudest(stereo, tones, from, from + 0.01) == 0)
        from += 0.01;
    return from;
}

class RecordedSoundWalkTest : public testing::Test {
protected:
    static fs::path Root() {
        static testing_files::TempFolder folder;
        return folder.Path();
    }
    static fs::path Data() { return Root() / "data"; }
    static fs::path Built() { return Root() / "world"; }

    // The sample world with its chapter music and the voice of reply 001001 given as recordings: the files
    // of world.txt's lines that write them, and of those beside them that read them or give way to them (the
    // music's marks; the dialogues, whose generated voice the recorded one replaces), built from the sample
    // world's descriptions; the rest is the sample world that world1.build wrote, which such a build of the
    // whole would write again.
    static void SetUpTestSuite() {
        fs::copy(walk_testing::Source() / "tools/world1/data", Data(), fs::copy_options::recursive);
        std::vector<int> music;
        for (int phrase = 0; phrase < 10; ++phrase)
            music.insert(music.end(), std::begin(kMusicPhrase), std::end(kMusicPhrase));
        WriteTones(Data() / "music.wav", music, 0.25, 2);
        WriteTones(Data() / "voice.wav", std::vector<int>(std::begin(kVoiceTones), std::end(kVoiceTones)),
                   0.9, 1);
        const std::vector<std::string> sample =
            walk_testing::Lines(testing_files::ReadFile(Data() / "world.txt"));
        ASSERT_EQ(walk_testing::Starting(sample, "sound 1 apc\\music muzik01.apc ").size(), 1u);
        std::string world = "soundfile 1 apc\\music muzik01.apc music.wav\n";
        for (const char* kept : {"marks 1 apc\\music muzik01.spp muzik01.apc ", "dialogue 1"}) {
            const std::vector<std::string> line = walk_testing::Starting(sample, kept);
            ASSERT_EQ(line.size(), 1u) << kept;
            world += line.front() + "\n";
        }
        world += "soundfile 1 apc\\dial 001001.apc voice.wav\n";
        testing_files::WriteFile(Data() / "world.txt", world);
        // Built here rather than by the program velk_world1, so that the views the builder's own code writes,
        // which no line of world.txt changes, are copied from world1_test's builds (or kept for them).
        if (const char* kept = std::getenv("VELKGEN_WORLD1_CODE_VIEWS_DIR");
            kept != nullptr && kept[0] != '\0')
            Velkgen::World1::KeepCodeViewsIn(kept);
        try {
            Velkgen::World1::BuildWorld(Data(), Built());
        } catch (const std::exception& e) {
            FAIL() << "the world was not built: " << e.what();
        }
    }

    // The sample world's install, and each disc a folder of links to its files, with the files built here
    // in their place.
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(Built() / "install")) << "the world was not built";
        ASSERT_TRUE(fs::is_directory(walk_testing::World() / "install"))
            << "the world of world1.build is missing";
        work_ = folder_.Path() / "game";
        fs::create_directories(folder_.Path() / "frames");
        fs::copy(walk_testing::World() / "install", work_, fs::copy_options::recursive);
        fs::copy(Built() / "install", work_,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        for (int disc = 1; disc <= 4; ++disc) {
            const std::string name = "disc" + std::to_string(disc);
            walk_testing::LinkTree(walk_testing::World() / name, folder_.Path() / name);
            walk_testing::LinkTree(Built() / name, folder_.Path() / name);
            drives_ += (folder_.Path() / name).string() + ":";
        }
    }

    // The walk played on the world; the sound it wrote.
    std::vector<std::int16_t> Play(const std::string& walk) {
        const testing_files::ChildResult result =
            walk_testing::PlayWalk({work_, folder_.Path() / "frames", folder_.Path()}, walk, 999999,
                                   {{"VELKGEN_DISC_DRIVES", drives_}});
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        walk_testing::ExpectQuietWalk(result, work_);
        return walk_testing::WavSamples(testing_files::ReadFile(folder_.Path() / "sound.wav"));
    }

    std::vector<std::string> Log() const {
        return walk_testing::Lines(testing_files::ReadFile(work_ / kTolLogFile));
    }

    testing_files::TempFolder folder_;
    fs::path work_;
    std::string drives_;
};

// The chapter starts the music at its second mark (the sound walk's copy of the chapter): what is heard
// from the start is the recording five seconds in, where the marks line put the mark.
TEST_F(RecordedSoundWalkTest, TheMusicIsTheRecordingFromTheMarkTheChapterNames) {
    walk_testing::StartTheMusicAtItsSecondMark(work_);
    if (HasFatalFailure())
        return;

    const std::vector<std::int16_t> sound = Play("walk-sound.txt");
    const std::vector<std::int16_t> recording = AsSoxReadsIt(Data() / "music.wav");
    const double start = FirstHeard(sound, kMusicNotes, 2, 4);
    ASSERT_LT(start, 4) << "the music is heard";
    const double mark = 110250.0 / kRate;
    std::vector<int> heard, recorded;
    for (int quarter = 0; quarter < 8; ++quarter) {
        const double from = 0.25 * quarter + 0.05, to = 0.25 * quarter + 0.2;
        heard.push_back(Loudest(sound, kMusicNotes, start + from, start + to));
        recorded.push_back(Loudest(recording, kMusicNotes, mark + from, mark + to));
    }
    EXPECT_EQ(heard, recorded) << "from " << start << " s";
    // Not the recording's start: the mark moved it.
    EXPECT_EQ(recorded.front(), kMusicPhrase[4]);
    EXPECT_EQ(walk_testing::Starting(Log(), "TolMuzik_GotoMark()"),
              (std::vector<std::string>{"TolMuzik_GotoMark():2", "TolMuzik_GotoMark():0"}));
}

// Mara is asked about her greeting; the hero's first reply speaks with the recording, its tones in its
// order, as long as they are in the file.
TEST_F(RecordedSoundWalkTest, TheVoiceIsTheRecordingWhenItsReplyIsSaid) {
    const std::vector<std::int16_t> sound = Play("walk-dialogue.txt");
    const std::vector<std::int16_t> recording = AsSoxReadsIt(Data() / "voice.wav");
    const double start = FirstHeard(sound, kVoiceTones, 4, 9);
    ASSERT_LT(start, 9) << "the voice is heard";
    std::vector<int> heard, recorded;
    for (int step = 0; step < 10; ++step) {
        const double from = 0.3 * step + 0.05, to = 0.3 * step + 0.25;
        heard.push_back(Loudest(sound, kVoiceTones, start + from, start + to));
        recorded.push_back(Loudest(recording, kVoiceTones, from, to));
    }
    EXPECT_EQ(heard, recorded) << "from " << start << " s";
    EXPECT_EQ(recorded.back(), 0) << "the recording has ended";
    const std::vector<std::string> log = Log();
    EXPECT_EQ(walk_testing::Starting(log, "DIALOG: Initialisation (dial:1)").size(), 1u);
    EXPECT_EQ(walk_testing::Starting(log, "TOL OPEN R (d:\\datas_t2\\apc\\dial\\001001.apc)").size(), 2u);
}

} // namespace recorded_sound_walk
