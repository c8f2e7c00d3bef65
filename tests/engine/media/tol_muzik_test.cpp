// The streamed music, heard through the headless sound card on the virtual clock: whole loops sample for
// sample against the APC decoder and libsndfile, jumps to marks, both ways a file can end inside a
// chunk, the mark files and their checks, fades and changes of music.
#include "engine/base/log_variables.h"
#include "platform/random.h"
#include "tests/engine/media/sound_fixture.h"
#include "tools/apc/spp_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using sound_testing::SoundTest;
using sound_testing::WriteBytes;
using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::Eq;
using testing::HasSubstr;
using testing::IsEmpty;

// The libsndfile comparison cuts the APC codes into WAV blocks of this many codes per channel.
// Each block then decodes to 505 samples per channel, because its header carries one more.
constexpr int kCodesPerBlock = 504;

// The next-music callback is a plain function pointer and can capture nothing, so the count lives
// in a global that SetUp clears before each test.
int g_asked = 0;
// Returning 0 offers no following music, so the three output arguments are left untouched.
int NoMusicCounted(char*, int*, int*) {
    ++g_asked;
    return 0;
}

class MuzikTest : public SoundTest {
protected:
    // The base SetUp has to run first, since the volume call needs the sound system it prepares.
    // Any other maximum would scale the captured samples and break the exact comparisons.
    void SetUp() override {
        SoundTest::SetUp();
        g_asked = 0;
        TolMuzik_SetMaxVol(127); // 0 dB: the capture holds the samples themselves
    }

    // A music that does not clip, in the hard disk's music folder.
    std::vector<std::uint8_t> Music(const std::string& name, int channels, std::size_t frames,
                                    std::uint32_t rate = 22050) {
        apc_tool::PcmSound sound = apc_test::Sine(rate, channels, frames, 311, 7000);
        const apc_tool::PcmSound second = apc_test::Sine(rate, channels, frames, 1733, 3000);
        // The sum is formed as an int and narrowed back to 16 bits, so the two amplitudes
        // together, 7000 + 3000, have to stay below 32767 or the wave would wrap.
        for (std::size_t i = 0; i < sound.samples.size(); ++i)
            sound.samples[i] = static_cast<std::int16_t>(sound.samples[i] + second.samples[i]);
        const auto apc = apc_test::Encode(sound);
        WriteBytes(HardDiskMusic(name), apc);
        return apc;
    }
    // Takes the encoded music because a mark stores the decoder's state at its frame, not just a
    // position. The bytes are returned so that a test can damage or cut them and write them again.
    // The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    std::vector<std::uint8_t> Marks(const std::string& name, const std::vector<std::uint8_t>& apc,
                                    const std::vector<std::uint32_t>& frames) {
        std::vector<std::uint8_t> spp;
        std::string error;
        EXPECT_TRUE(apc_tool::WriteMarks(apc, frames, &spp, &error)) << error;
        WriteBytes(HardDiskMusic(name), spp);
        return spp;
    }

    // Starts the capture and the music at this instant; the capture frame where it begins.
    std::size_t Start(const char* name, int mark, int loops) {
        platform::HeadlessAudio::StartCapture();
        // The capture holds interleaved left and right values, so half its size is the frame
        // number. It is read before the music starts, which makes it the index of the music's
        // first frame.
        const std::size_t at = platform::HeadlessAudio::Captured().size() / 2;
        TolMuzik_StartAtMark(name, mark, loops);
        // TolMuzik_StartAtMark is followed by this call throughout the tests, and the playing
        // state is expected only after it.
        TolMuzik_continue();
        EXPECT_EQ(TolMuzik_GetState(), kTolMuzikPlay);
        return at;
    }

    // The capture from a frame on, as the music's channels (the left channel of a mono music).
    static std::vector<std::int16_t> Heard(std::size_t from, int channels) {
        const auto captured = platform::HeadlessAudio::Captured();
        std::vector<std::int16_t> out;
        // Steps one stereo frame at a time from the given frame. The bound i + 1 leaves out a last
        // frame that has only its left value.
        for (std::size_t i = from * 2; i + 1 < captured.size(); i += 2) {
            out.push_back(captured[i]);
            if (channels == 2)
                out.push_back(captured[i + 1]);
        }
        return out;
    }

    // The samples libsndfile gives for the same codes, in the APC file's order (without the sample each
    // WAV block starts with), over its whole blocks.
    static std::vector<std::int16_t> Sndfile(const std::vector<std::uint8_t>& apc, int channels) {
        int wavChannels = 0;
        const auto wav = apc_tool::RepackAsImaAdpcmWav(apc, kCodesPerBlock);
        const auto blocks = apc_test::DecodeWithSndfile(wav, &wavChannels);
        EXPECT_EQ(wavChannels, channels);
        std::vector<std::int16_t> out;
        // One decoded block in interleaved values: 505 for mono, 1010 for stereo. The loop skips
        // the first value of each channel, so a stereo block adds 1008 values, and an incomplete
        // block at the end is left out.
        const std::size_t block = static_cast<std::size_t>(kCodesPerBlock + 1) * channels;
        for (std::size_t b = 0; b + block <= blocks.size(); b += block)
            out.insert(out.end(), blocks.begin() + static_cast<long>(b + channels),
                       blocks.begin() + static_cast<long>(b + block));
        return out;
    }

    // How many samples of the two agree from the start, up to n.
    static std::size_t Agreeing(const std::vector<std::int16_t>& a, std::size_t aFrom,
                                const std::vector<std::int16_t>& b, std::size_t bFrom, std::size_t n) {
        // The count stops at the first difference or at the end of the shorter sequence. Compared
        // with n, a failure therefore prints the index of the first wrong sample, and a capture
        // that is too short fails as well.
        std::size_t i = 0;
        while (i < n && aFrom + i < a.size() && bFrom + i < b.size() && a[aFrom + i] == b[bFrom + i])
            ++i;
        return i;
    }
};

TEST_F(MuzikTest, ThreeLoopsAreThreeWholeDecodesSampleForSample) {
    constexpr std::size_t kFrames = 140001; // 560004 bytes of PCM: a last chunk cut by the file's end
    const auto apc = Music("muzik01.apc", 2, kFrames);
    const auto decoded = apc_test::DecodeAll(apc);
    // The decoders are compared sample for sample, and a sample at either 16-bit limit could hide
    // a difference in how they clamp.
    for (std::int16_t s : decoded)
        ASSERT_TRUE(s > -32768 && s < 32767) << "the comparison needs a signal that does not clip";
    TolMuzik_SetNextMusicCallback(&NoMusicCounted);
    const std::size_t at = Start("muzik01.apc", 0, 3);
    // Thirty ticks are two seconds, so 290 ticks are 19.3 seconds. Three plays of 140001 frames at
    // 22050 Hz take 19.05 seconds.
    Tick(290); // a little more than three plays, and before the next end is reached
    const auto heard = Heard(at, 2);
    ASSERT_GE(heard.size(), 3 * decoded.size());
    // Each play is compared on its own with the whole decode. A gap, a repeated chunk or a lost
    // sample at a loop shifts everything behind it and shows in the number of the play.
    for (int loop = 0; loop < 3; ++loop)
        EXPECT_EQ(Agreeing(heard, loop * decoded.size(), decoded, 0, decoded.size()), decoded.size()) << loop;
    EXPECT_EQ(g_asked, 1); // asked once, when the third play ended
    const auto oracle = Sndfile(apc, 2);
    // Whole blocks may end before the music does, so the libsndfile result can be shorter than the
    // decode. Without this minimum an empty result would agree with anything.
    ASSERT_GT(oracle.size(), decoded.size() * 9 / 10);
    // Uses the third play, which starts at 2 * decoded.size(). It proves the decoder itself, where
    // the loop above only compares the player with the project's own decoder.
    EXPECT_EQ(Agreeing(heard, 2 * decoded.size(), oracle, 0, oracle.size()), oracle.size());
    EXPECT_THAT(Fatals(), IsEmpty());
    EXPECT_THAT(Warnings(), IsEmpty());
}

TEST_F(MuzikTest, AJumpToAMarkIsHeardFromTheMarksSampleOn) {
    constexpr std::size_t kFrames = 150000;
    const auto apc = Music("muzik01.apc", 2, kFrames);
    // The marks are numbered from 1 in this order, so mark 2 is frame 60001. Mark 0 is the start
    // of the music.
    Marks("muzik01.spp", apc, {30000, 60001, 90000});
    const auto decoded = apc_test::DecodeAll(apc);
    const auto oracle = Sndfile(apc, 2);
    Start("muzik01.apc", 0, 0);
    EXPECT_EQ(TolMuzik_GetMarkCount(), 3);
    Tick(20);
    // Read right before the jump, so the first value compared is the first one after it. Old music
    // still waiting in the voice's buffer would show up here as a mismatch at index 0.
    const std::size_t jumped = platform::HeadlessAudio::Captured().size() / 2;
    ASSERT_TRUE(TolMuzik_GotoMark(2));
    EXPECT_EQ(TolMuzik_GetCurrentMark(), 2);
    Tick(30); // two seconds: past the 64 KB decoded at the jump, into the refill behind it
    const auto heard = Heard(jumped, 2);
    // 88200 values are 44100 stereo frames, two seconds at 22050 Hz. From frame 60001 they reach
    // frame 104101, well before the end at 150000, so no loop is involved.
    const std::size_t n = 2 * 44100;
    ASSERT_GE(heard.size(), n);
    EXPECT_EQ(Agreeing(heard, 0, decoded, 60001 * 2, n), n);
    EXPECT_EQ(Agreeing(heard, 0, oracle, 60001 * 2, n), n);
    EXPECT_THAT(Fatals(), IsEmpty());
}

// WAV and ZIK music is raw PCM from its first byte: mark 0 is heard from the first sample. A chapter may
// also name a mark of a music whose marks file was missing or refused: it plays from its start.
TEST_F(MuzikTest, MarkZeroOfARawMusicIsItsFirstSample) {
    constexpr std::size_t kFrames = 150000;
    const struct {
        const char* name;
        int mark;
        const char* warning;
    } cases[] = {
        {"muzik01.wav", 0, nullptr},
        {"muzik02.zik", 0, nullptr},
        {"muzik01.wav", 2, "TolMuzik_GotoMark(2) invalide  tbl_mark=0 : music\\muzik01.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " mark " << c.mark);
        std::vector<std::int16_t> samples(2 * kFrames);
        // A ramp from -10005 to 10005 that repeats after 20011 values. The 20000 values compared
        // below are fewer than one period, so no value occurs twice in them and any shift is
        // noticed.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(static_cast<int>(i % 20011) - 10005);
        std::vector<std::uint8_t> bytes;
        // Raw music stores its 16-bit samples with the low byte first.
        for (const std::int16_t v : samples) {
            bytes.push_back(static_cast<std::uint8_t>(v & 0xff));
            bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
        }
        WriteBytes(HardDiskMusic(c.name), bytes);
        Start(c.name, 0, 0);
        // Moves the play position well away from the start, so that a jump that did nothing would
        // be heard as different samples.
        Tick(20);
        const std::size_t jumped = platform::HeadlessAudio::Captured().size() / 2;
        // The jump succeeds in the third row too, although the music has no mark 2: it falls back
        // to the first sample and leaves a warning.
        ASSERT_TRUE(TolMuzik_GotoMark(c.mark));
        Tick(10);
        const auto heard = Heard(jumped, 2);
        const std::size_t n = 20000;
        ASSERT_GE(heard.size(), n);
        EXPECT_EQ(Agreeing(heard, 0, samples, 0, n), n);
        EXPECT_THAT(Fatals(), IsEmpty());
        // Only the row that asks for an unknown mark states a warning; for the other two rows the
        // warnings are not checked.
        if (c.warning != nullptr) {
            EXPECT_THAT(Warnings(), Contains(Eq(c.warning)));
        }
        // Stops the music before the next row writes its file, as the first and third rows use the
        // same name.
        TolMuzik_Close();
    }
}

TEST_F(MuzikTest, BothWaysAFileEndsOnAChunkPlayThrough) {
    // A whole number of chunks past the first fill; then a mark whose 64 KB end at the file's end.
    constexpr std::size_t kChunks = (kMusicBufferSize + 4 * kMusicChunkSize) / 4;
    // 140001 stereo frames are 560004 bytes of PCM, which is no whole number of chunks, unlike
    // kChunks.
    constexpr std::size_t kFrames = 140001;
    // Four chunks are the 64 KB decoded at a jump, or 16384 frames. The mark is therefore frame
    // 140001 - 16384 = 123617, the last one with a full 64 KB behind it.
    constexpr std::uint32_t kLastMark = (kFrames * 4 - 4 * kMusicChunkSize) / 4;
    {
        SCOPED_TRACE("chunks");
        const auto apc = Music("muzik01.apc", 2, kChunks);
        const auto decoded = apc_test::DecodeAll(apc);
        const std::size_t at = Start("muzik01.apc", 0, 2);
        // Two plays of 147456 frames last 13.4 seconds, and 210 ticks last 14.
        Tick(210);
        const auto heard = Heard(at, 2);
        for (int loop = 0; loop < 2; ++loop)
            EXPECT_EQ(Agreeing(heard, loop * decoded.size(), decoded, 0, decoded.size()), decoded.size())
                << loop;
        TolMuzik_Close();
    }
    {
        SCOPED_TRACE("last mark");
        const auto apc = Music("muzik02.apc", 2, kFrames);
        Marks("muzik02.spp", apc, {kLastMark});
        const auto decoded = apc_test::DecodeAll(apc);
        // Starts at the mark with two plays: the first covers just the tail from the mark on, the
        // second the whole music.
        const std::size_t at = Start("muzik02.apc", 1, 2);
        // The position is counted in bytes of decoded PCM, hence two bytes for each value. The
        // first fill has already consumed the file, so the very next refill has to begin the
        // second play.
        EXPECT_EQ(TolMuzik_GetFilePosition(), static_cast<int>(decoded.size() * 2)); // at the very end
        Tick(130);
        const auto heard = Heard(at, 2);
        // 280002 values less 247234 before the mark leave 32768, which is the 64 KB of the first
        // fill.
        const std::size_t tail = decoded.size() - kLastMark * 2;
        EXPECT_EQ(Agreeing(heard, 0, decoded, kLastMark * 2, tail), tail);
        // The second play begins at the first sample of the music, not at the mark, and directly
        // behind the tail.
        EXPECT_EQ(Agreeing(heard, tail, decoded, 0, decoded.size()), decoded.size());
    }
    EXPECT_THAT(Fatals(), IsEmpty());
}

TEST_F(MuzikTest, AnOddMonoMusicLoopsWithItsLastSample) {
    // The rate is chosen while setting up the card, so the sound system is closed and opened again
    // after the change. With the music at the same rate, the capture can be compared sample for
    // sample.
    platform::HeadlessAudio::SetOutputRate(44100);
    TolSound_End();
    TolSound_MainInit(&window_);
    // An odd number of frames. Mono packs two 4-bit codes into a byte, so the last byte holds a
    // single sample, and dropping it or playing its unused half would shift the second play by
    // one.
    constexpr std::size_t kFrames = kMusicBufferSize / 2 + 1001;
    const auto apc = Music("muzik01.apc", 1, kFrames, 44100);
    const auto decoded = apc_test::DecodeAll(apc);
    const std::size_t at = Start("muzik01.apc", 0, 2);
    // Two plays of 263145 frames at 44100 Hz last 11.9 seconds, and 185 ticks last 12.3.
    Tick(185);
    const auto heard = Heard(at, 1);
    for (int loop = 0; loop < 2; ++loop)
        EXPECT_EQ(Agreeing(heard, loop * decoded.size(), decoded, 0, decoded.size()), decoded.size()) << loop;
    EXPECT_THAT(Fatals(), IsEmpty());
}

TEST_F(MuzikTest, MarkFilesOfWholeAndBrokenRecords) {
    constexpr std::size_t kFrames = 140000;
    const auto apc = Music("muzik01.apc", 2, kFrames);
    const auto good = Marks("muzik01.spp", apc, {1000, 2000});
    // Two records of 56 bytes. The cut below and the offsets in the next test depend on this size.
    ASSERT_EQ(good.size(), 112u);
    Start("muzik01.apc", 0, 0);
    EXPECT_EQ(TolMuzik_GetMarkCount(), 2);
    // A mark past those of its marks file is told with the file.
    EXPECT_FALSE(TolMuzik_GotoMark(3));
    // Fatals() and Warnings() hand out only what was reported since they were last read. The
    // IsEmpty checks further down rely on this read having taken the message away.
    EXPECT_THAT(Fatals(), ElementsAre(testing::AllOf(
                              testing::StartsWith("TolMuzik_GotoMark(3) invalide  tbl_mark="),
                              testing::EndsWith(" (music\\muzik01.SPP)"))));
    TolMuzik_Close();

    // 100 bytes are one whole record and 44 bytes of the second. The whole file is refused, so the
    // count becomes 0 and not 1.
    WriteBytes(HardDiskMusic("muzik01.spp"), std::vector<std::uint8_t>(good.begin(), good.begin() + 100));
    Start("muzik01.apc", 0, 0);
    EXPECT_EQ(TolMuzik_GetMarkCount(), 0);
    // A warning: the music plays on without its marks.
    EXPECT_THAT(Warnings(), ElementsAre("Load_Spp() : fichier SPP invalide : music\\muzik01.SPP "
                                        "(sizeof(ST_tbl_mark)=56)"));
    EXPECT_THAT(Fatals(), IsEmpty());
    EXPECT_EQ(TolMuzik_GetState(), kTolMuzikPlay);
    TolMuzik_Close();

    WriteBytes(HardDiskMusic("muzik01.spp"), {});
    Start("muzik01.apc", 0, 0);
    EXPECT_EQ(TolMuzik_GetMarkCount(), 0);
    // A marks file without a mark is named, and the music plays.
    EXPECT_THAT(Warnings(), ElementsAre("Load_Spp(music\\muzik01.SPP) : empty"));
    EXPECT_THAT(Fatals(), IsEmpty());
    // Without marks a mark asked for is the music's start: a warning, and the game goes on.
    EXPECT_TRUE(TolMuzik_GotoMark(1));
    EXPECT_THAT(Warnings(), Contains(HasSubstr("TolMuzik_GotoMark(1) invalide  tbl_mark=0 : ")));
    EXPECT_THAT(Fatals(), IsEmpty());
}

TEST_F(MuzikTest, BadRecordsAreRefusedByNumberAndOffset) {
    constexpr std::int32_t kFrames = 140000;
    const auto apc = Music("muzik01.apc", 2, kFrames);
    std::string error;
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(apc_tool::WriteMarks(apc, {1000, 2000, 3000}, &good, &error));
    // Overwrites one 32-bit field of the second record, which begins at byte 56, with the low byte
    // first. The value is made unsigned before shifting, so -1 is written as four bytes of 0xff.
    const auto put = [](std::vector<std::uint8_t>& spp, std::size_t at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            spp[56 + at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
    };
    // Every row breaks one field of the mark at frame 2000. A stereo frame takes one byte of
    // codes, so offsets count frames: kFrames - 16383 leaves one frame less than 64 KB of PCM. The
    // remaining count should be 138000 and is given as 137999. A step index may run from 0 to 88,
    // the size of the IMA step table.
    const struct {
        const char* name;
        std::size_t at; // in the second record
        std::int32_t value;
    } cases[] = {
        {"negative offset", 0, -1},
        {"offset past the data", 0, kFrames + 10},
        {"within 64 KB of the end", 0, kFrames - 16383},
        {"mono state", 4, 0},
        {"half a byte", 4 + 8, 1},
        {"another rate", 4 + 12, 22051},
        {"another length", 4 + 16, kFrames - 1},
        {"remaining count", 4 + 20, kFrames - 2001},
        {"left step index", 4 + 32, 89},
        {"right step index", 4 + 36, -1},
    };
    for (const auto& c : cases) {
        // Starts from the intact bytes each time, so that a row is refused for its own field and
        // not for one damaged earlier.
        auto spp = good;
        put(spp, c.at, c.value);
        WriteBytes(HardDiskMusic("muzik01.spp"), spp);
        Start("muzik01.apc", 0, 0);
        // One bad record discards the whole table, including the good first and third marks, while
        // Start still expects the music to play.
        EXPECT_EQ(TolMuzik_GetMarkCount(), 0) << c.name;
        EXPECT_THAT(Warnings(), ElementsAre("Load_Spp() : fichier SPP invalide : music\\muzik01.SPP "
                                            "(sizeof(ST_tbl_mark)=56) (record 2 at offset 56) pour "
                                            "music\\muzik01.apc"))
            << c.name;
        TolMuzik_Close();
    }
}

TEST_F(MuzikTest, TheWriterRefusesWhatCannotPlay) {
    std::vector<std::uint8_t> spp;
    std::string error;
    // One stereo frame, four bytes of PCM, less than the music buffer holds. The writer refuses
    // such a music even when no mark is asked for.
    const auto shortMusic = Music("short.apc", 2, kMusicBufferSize / 4 - 1);
    EXPECT_FALSE(apc_tool::WriteMarks(shortMusic, {}, &spp, &error));
    EXPECT_THAT(error, HasSubstr("at least 524288"));
    const auto apc = Music("muzik01.apc", 2, 140000);
    // 140000 - 16383 is frame 123617, with one frame too few behind it. The error counts marks
    // from 1, so it names mark 2, and the next call accepts the frame just before.
    EXPECT_FALSE(apc_tool::WriteMarks(apc, {100, 140000 - 16383}, &spp, &error));
    EXPECT_EQ(error, "mark 2 at frame 123617 lies within 64 KB of PCM of the end of the music");
    EXPECT_TRUE(apc_tool::WriteMarks(apc, {140000 - 16384}, &spp, &error));
    // A mono mark falls on its byte.
    const auto mono = Music("mono.apc", 1, 300000);
    ASSERT_TRUE(apc_tool::WriteMarks(mono, {1001}, &spp, &error));
    // Mono has two codes to a byte, so frame 1001 lies in byte 1001 / 2 = 500. Only the low two
    // bytes of each field are put together here, which is enough for this value.
    EXPECT_EQ(spp[0] | spp[1] << 8, 500);
    EXPECT_EQ(spp[4 + 4] | spp[4 + 5] << 8, 500); // the pointer field holds the offset
}

TEST_F(MuzikTest, AChangeOfMusicFadesOutThenStartsTheNextAtTheMaximum) {
    for (bool dialogue : {false, true}) {
        SCOPED_TRACE(dialogue);
        TolMuzik_SetMaxVol(100);
        Music("muzik01.apc", 2, 140000);
        Music("muzik02.apc", 2, 140000);
        Start("muzik01.apc", 0, 0);
        EXPECT_EQ(TolMuzik_GetCurrentVol(), 100);
        // Set before the change, so that the fade runs in dialogue mode and the next music already
        // starts at the lowered volume.
        TolMuzik_SetDialogMode(dialogue);
        TolMuzik_Start("muzik02.apc");
        // The old music is still the current one at this point. The new name appears only when the
        // fade has finished.
        EXPECT_EQ(TolMuzik_GetState(), kTolMuzikFade);
        std::vector<int> volumes;
        int ticks = 0;
        // All three conditions are needed: the name may change before the new music plays, and the
        // playing state alone is also true of the old music. A voice handle shows that the new one
        // has been given a voice.
        while (std::strcmp(TolMuzik_GetName(), "muzik02.apc") != 0 || TolMuzik_GetState() != kTolMuzikPlay ||
               TolMuzik_GetVoiceHandle() == 0) {
            Tick();
            volumes.push_back(TolMuzik_GetCurrentVol());
            // Ends the loop if the change never completes; otherwise the test would hang.
            ASSERT_LT(++ticks, 30);
        }
        // 100 of 127 takes 100/127 of a second: 12 ticks down, one to end the fade, one to start.
        EXPECT_LE(ticks, 15);
        EXPECT_GE(ticks, 12);
        // The last volume is left out because it already belongs to the new music, which starts at
        // its full level again.
        for (std::size_t i = 1; i + 1 < volumes.size(); ++i)
            EXPECT_LE(volumes[i], volumes[i - 1]) << i;
        // Dialogue mode lowers the volume in use to 14, while the maximum set above stays 100.
        EXPECT_EQ(TolMuzik_GetCurrentVol(), dialogue ? 14 : 100);
        // Dialogue mode is switched off by hand so that it does not carry over into whatever plays
        // next.
        TolMuzik_SetDialogMode(false);
        TolMuzik_Close();
    }
}

TEST_F(MuzikTest, AFadeInterruptedByALongLoadGoesOnFromWhereItStood) {
    TolMuzik_SetMaxVol(100);
    Music("muzik01.apc", 2, 140000);
    Start("muzik01.apc", 0, 0);
    TolMuzik_FadeToVolume(0);
    // At 127 steps a second, four ticks take away about 34, which leaves about 66. The limits 40
    // and 100 allow for rounding.
    Tick(4);
    const int before = TolMuzik_GetCurrentVol();
    EXPECT_LT(before, 100);
    EXPECT_GT(before, 40);
    // A fade computed from elapsed time alone would lose 3 * 127 steps here and jump to silence.
    Pass(3.0); // a load: no game tick for three seconds
    TolMuzik_continue();
    EXPECT_EQ(TolMuzik_GetCurrentVol(), before);
    // The first tick after the pause takes one ordinary step, so the volume falls but does not
    // reach 0.
    Tick();
    EXPECT_LT(TolMuzik_GetCurrentVol(), before);
    EXPECT_GT(TolMuzik_GetCurrentVol(), 0);
    Tick(20);
    EXPECT_EQ(TolMuzik_GetCurrentVol(), 0);
    // Fading to 0 only silences the music. It does not stop it, so a later fade can bring it back.
    EXPECT_EQ(TolMuzik_GetState(), kTolMuzikPlay);
}

TEST_F(MuzikTest, ACorruptMusicIsCopiedAgainFromTheDisc) {
    const auto apc = Music("muzik05.apc", 2, 140000);
    WriteBytes(DiscMusic("muzik05.apc"), apc);
    std::vector<std::uint8_t> marks;
    std::string error;
    ASSERT_TRUE(apc_tool::WriteMarks(apc, {1000}, &marks, &error)) << error;
    WriteBytes(DiscMusic("muzik05.spp"), marks);
    // Cutting 5000 bytes leaves 135000 bytes of codes. Each gives four bytes of PCM, so the size
    // is 540000 where the header promises 140000 * 4 = 560000, the two numbers in the warning.
    WriteBytes(HardDiskMusic("muzik05.apc"), std::vector<std::uint8_t>(apc.begin(), apc.end() - 5000));
    EXPECT_TRUE(TolSound_PlayMusik(5, 0, 0));
    EXPECT_EQ(current_music, 5);
    TolMuzik_continue();
    EXPECT_THAT(Warnings(),
                ElementsAre(HasSubstr(
                    "init_read_music_data(music\\muzik05.apc): Fichier musique corrompu: taille datas "
                    "fichier*4=540000, taille header=560000")));
    EXPECT_EQ(TolMuzik_GetState(), kTolMuzikPlay);
    // Proves that the copy on the hard disk was replaced and not merely skipped in favour of the
    // disc.
    EXPECT_EQ(testing_files::ReadFile(HardDiskMusic("muzik05.apc")),
              testing_files::ReadFile(DiscMusic("muzik05.apc")));
    EXPECT_TRUE(TolSound_PlayMusik(5, 3, 0)); // the music playing: nothing to do
}

// No disc copy is written here, so unlike the test before there is nothing to repair the file
// from, and the player ends up idle.
TEST_F(MuzikTest, AMusicThatIsNoApcIsAWarningNamingItAndTheGameGoesOn) {
    const auto apc = Music("muzik06.apc", 2, 140000);
    const struct {
        const char* name;
        std::vector<std::uint8_t> file;
        const char* warning;
    } cases[] = {
        {"zero-filled", std::vector<std::uint8_t>(apc.size(), 0),
         "init_read_music_data(music\\muzik06.apc) : Adpcm Error : File is not a valid APC file."},
        {"cut in its header", std::vector<std::uint8_t>(apc.begin(), apc.begin() + 20),
         "init_read_music_data(music\\muzik06.apc) : TolFile_Read(Adpcm_Header)=20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(HardDiskMusic("muzik06.apc"), c.file);
        TolMuzik_StartAtMark("muzik06.apc", 0, 0);
        TolMuzik_continue();
        // Each attempt to open it says so.
        const std::vector<std::string> warnings = Warnings();
        // Each() also holds for an empty list, so the presence of a warning is checked separately.
        // The number of attempts to open the file is left open.
        EXPECT_FALSE(warnings.empty()) << "fatal: " << testing::PrintToString(Fatals());
        EXPECT_THAT(warnings, Each(Eq(c.warning)));
        EXPECT_THAT(Fatals(), IsEmpty());
        EXPECT_EQ(TolMuzik_GetState(), kTolMuzikIdle);
        TolMuzik_Close();
    }
}

// Damage the stream can still be read past: the music plays, and the file is named once however often it
// opens.
TEST_F(MuzikTest, AMusicWithADamagedHeaderPlaysAndIsNamedOnce) {
    auto apc = Music("muzik07.apc", 2, 140000);
    // Byte 23 is the top byte of a 32-bit value stored low byte first, so flipping 0x40 moves it
    // by 1073741824, far outside 16 bits. The sizes in the header stay right, and the codes can
    // still be read.
    apc[23] ^= 0x40; // the left start value's high byte
    WriteBytes(HardDiskMusic("muzik07.apc"), apc);
    for (int start = 0; start < 2; ++start) {
        TolMuzik_StartAtMark("muzik07.apc", 0, 0);
        TolMuzik_continue();
        EXPECT_EQ(TolMuzik_GetState(), kTolMuzikPlay);
        TolMuzik_Close();
    }
    // Read only after both starts, so one entry means that the second opening kept quiet.
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0],
                testing::StartsWith("init_read_music_data(music\\muzik07.apc) : fichier endommagé : "
                                    "start value "));
    EXPECT_THAT(warnings[0], testing::EndsWith(" of channel 0 outside 16 bits"));
    EXPECT_THAT(Fatals(), IsEmpty());
}

TEST_F(MuzikTest, TheNextMusicCallbackChoosesWhatFollows) {
    const auto apc = Music("muzik01.apc", 2, 140000);
    Marks("muzik01.spp", apc, {30000, 60000});
    Music("muzik02.apc", 2, 140000);
    // The callback fills in name, mark and loop count and returns non-zero to have them used. The
    // first row asks for mark 2 of the music already loaded but expects mark 0, since the same
    // music starts over from its beginning. The lambdas capture nothing, which lets them convert
    // to function pointers.
    const struct {
        const char* name;
        int (*next)(char*, int*, int*);
        const char* expectedName;
        int expectedMark;
    } cases[] = {
        {"the same music from mark 2 starts over",
         [](char* name, int* mark, int* loops) {
             std::strcpy(name, "muzik01.apc");
             *mark = 2;
             *loops = 1;
             return 1;
         },
         "muzik01.apc", 0},
        {"another music",
         [](char* name, int* mark, int* loops) {
             std::strcpy(name, "muzik02.apc");
             *mark = 0;
             *loops = 1;
             return 2;
         },
         "muzik02.apc", 0},
    };
    for (const auto& c : cases) {
        TolMuzik_SetNextMusicCallback(c.next);
        // From mark 1, at frame 30000, 110000 frames remain. They last 4.99 seconds, just under
        // the 75 ticks below. With a loop count of 0 the callback is asked at the first end.
        Start("muzik01.apc", 1, 0);
        EXPECT_EQ(TolMuzik_GetCurrentMark(), 1);
        Tick(75); // the refill reaches the end of the file
        EXPECT_STREQ(TolMuzik_GetName(), c.expectedName) << c.name;
        EXPECT_EQ(TolMuzik_GetCurrentMark(), c.expectedMark) << c.name;
        // The 1 comes from the callback and replaces the 0 given to Start.
        EXPECT_EQ(TolMuzik_GetLoopCount(), 1) << c.name;
        TolMuzik_Close();
    }
    EXPECT_THAT(Fatals(), IsEmpty());
}

TEST_F(MuzikTest, SettingsAndRandomMarks) {
    EXPECT_TRUE(TolMuzik_SetMaxVol(90));
    EXPECT_FALSE(TolMuzik_SetMaxVol(128));
    EXPECT_FALSE(TolMuzik_SetMaxVol(-1));
    // The refused values 128 and -1 leave the earlier setting as it was.
    EXPECT_EQ(TolMuzik_GetMaxVol(), 90);
    EXPECT_EQ(TolMuzik_GetMinVol(), 0);
    // No music is open yet, so even mark 0 is refused, with a warning.
    EXPECT_FALSE(TolMuzik_GotoMark(0));
    EXPECT_THAT(Warnings(), ElementsAre("TolMuzik_GotoMark(0) : music_file=NULL!!"));

    const auto apc = Music("muzik01.apc", 2, 140000);
    Marks("muzik01.spp", apc, {30000, 60000, 90000});
    Start("muzik01.apc", 0, 0);
    std::vector<int> seen(4);
    // Nothing jumps during the loop, so the current mark stays 0 and each draw has to give one of
    // the three others. 200 draws make it very unlikely that a mark is missed by chance.
    for (int i = 0; i < 200; ++i) {
        const int m = TolMuzik_GetRandomMark();
        ASSERT_GE(m, 0);
        ASSERT_LE(m, 3);
        EXPECT_NE(m, TolMuzik_GetCurrentMark());
        ++seen[static_cast<std::size_t>(m)];
    }
    EXPECT_EQ(seen[0], 0); // mark 0 is the current one, never drawn again within ten draws here
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[3], 0);

    char spp[64];
    // The extension is matched without regard to case and always replaced by capitals, while the
    // rest of the path is kept.
    EXPECT_TRUE(music_name_to_spp_name("music\\muzik12.Apc", spp, sizeof spp));
    EXPECT_STREQ(spp, "music\\muzik12.SPP");
    // A name that is not an APC has no marks file. The buffer is emptied, so a caller that ignores
    // the result does not see the name from the call before.
    EXPECT_FALSE(music_name_to_spp_name("muzik12.wav", spp, sizeof spp));
    EXPECT_STREQ(spp, "");
    EXPECT_EQ(music_name_to_number("music\\muzik12.apc"), 12);
    // A name without digits gives 0.
    EXPECT_EQ(music_name_to_number("music\\muzik.apc"), 0);
}

} // namespace

namespace {

TEST_F(MuzikTest, TheCommandWritesTheMarkFile) {
    namespace fs = std::filesystem;
    // The tool is found from the running test binary through Linux's /proc, so it does not depend
    // on the working directory. It does depend on where the build puts both programs.
    const fs::path command = fs::read_symlink("/proc/self/exe").parent_path() / "../../../tools/apc/velk_apc";
    ASSERT_TRUE(fs::exists(command)) << command;
    const auto apc = Music("muzik01.apc", 2, 140000);
    std::vector<std::uint8_t> expected;
    std::string error;
    ASSERT_TRUE(apc_tool::WriteMarks(apc, {1000, 50000, 90000}, &expected, &error));
    // These paths are relative, so the command has to run in the directory where the fixture keeps
    // its music folder.
    const std::string run = command.string() + " marks music/muzik01.apc out.spp ";
    ASSERT_EQ(std::system((run + "1000 50000 90000").c_str()), 0);
    // The command has to give the same bytes as the library call with the same marks.
    EXPECT_EQ(testing_files::ReadFile("out.spp"), std::string(expected.begin(), expected.end()));
    EXPECT_NE(std::system((run + "139000 2>/dev/null").c_str()), 0); // within 64 KB of the end
    // A number followed by a letter has to be refused as a whole, not read as mark 12.
    EXPECT_NE(std::system((run + "12x 2>/dev/null").c_str()), 0);
}

} // namespace

namespace {

TEST_F(MuzikTest, TheFrameClockStepsTheFadeAndTheDebugDumpReadsTheModules) {
    TolMuzik_SetMaxVol(100);
    Music("muzik01.apc", 2, 140000);
    Start("muzik01.apc", 0, 0);
    TolMuzik_FadeToVolume(50);
    // A tick lasts 1/15 second, about 0.067, so each pass of 0.07 goes just beyond one.
    for (int i = 0; i < 3; ++i)
        Pass(0.07); // ticks of the frame clock, no game tick
    EXPECT_LT(TolMuzik_GetCurrentVol(), 100);
    current_music = 7;
    // Setting a source returns the one before, so an empty source is put in to get hold of the
    // installed one. The copy below changes only the variable count, and the original goes back in
    // before anything is checked.
    const TolDebugVariableSource installed = TolDebug_SetVariableSource(TolDebugVariableSource());
    TolDebugVariableSource withVariables = installed;
    withVariables.variableCount = [] { return 1; };
    TolDebug_SetVariableSource(withVariables);
    // Discards the lines logged so far, so that the search below sees only the dump.
    NewLogLines();
    TolDebug_LogVariables("test");
    TolDebug_SetVariableSource(installed);
    const auto lines = NewLogLines();
    // Whole lines are compared. The state and volume are read from the player because the fade
    // leaves them at values not fixed here.
    for (const std::string& line : {std::string("gSoundCard=1"), std::string("current_music=7"),
                                    "TolMuzik_GetState()=" + std::to_string(TolMuzik_GetState()),
                                    std::string("TolMuzik_GetMaxVol()=100"),
                                    "TolMuzik_GetCurrentVol()=" + std::to_string(TolMuzik_GetCurrentVol())})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

} // namespace
