// Streams on the virtual clock: what the device puts out against the source's PCM, and the stream's
// life with its notification thread.
#include "game2/sound/sound_player.h"
#include "game2/sound/verizaz.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "platform/headless/audio_headless.h"
#include "platform/threads.h"
#include "tests/engine/media/apc_fixtures.h"
#include "tests/game2/sound/open_library.h"
#include "tests/platform/temp_folder.h"
#include "tools/apc/apc_writer.h"
#include "tools/apc/wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::HeadlessAudio;

// 22050 Hz, 16-bit stereo PCM in memory behind the four callbacks.
struct MemorySource {
    // Interleaved left and right samples, so one frame is two entries, or four bytes.
    std::vector<std::int16_t> pcm;
    // Counts bytes, not samples, because Read and Seek both work in bytes.
    std::size_t position = 0;
    // Set after a stream has started, this makes each later Read return false without moving the
    // position.
    bool readFails = false;
    // Compared by the tests to show that each opened source was closed again, once.
    int opens = 0, closes = 0;

    std::int32_t Bytes() const { return static_cast<std::int32_t>(pcm.size() * 2); }

    static MemorySource* Of(void* user) { return static_cast<MemorySource*>(user); }
    // Rewinds to the start, so one source can be opened again for a later stream, as the ring
    // reuse test does with its third source.
    static bool Open(const char*, std::int32_t* bytes, std::int32_t* rate, std::int32_t* bits,
                     std::int32_t* channels, void* user) {
        MemorySource* s = Of(user);
        ++s->opens;
        s->position = 0;
        *bytes = s->Bytes();
        *rate = 22050;
        *bits = 16;
        *channels = 2;
        return true;
    }
    // A read that would pass the end fails as a whole: it copies nothing and leaves the position
    // where it was. The caller therefore has to ask for no more than what remains.
    static bool Read(void* buffer, std::int32_t bytes, void* user) {
        MemorySource* s = Of(user);
        if (s->readFails ||
            s->position + static_cast<std::size_t>(bytes) > static_cast<std::size_t>(s->Bytes()))
            return false;
        // The samples are addressed as bytes because the position may stand at any byte, not only
        // at a whole sample.
        std::memcpy(buffer, reinterpret_cast<const std::uint8_t*>(s->pcm.data()) + s->position,
                    static_cast<std::size_t>(bytes));
        s->position += static_cast<std::size_t>(bytes);
        return true;
    }
    // Origin 1 counts from the start and origin 2 from the current position, unlike the C library,
    // where these are 0 and 1. Any other origin gives -1 and moves nothing.
    static std::int32_t Seek(std::int32_t offset, std::int32_t origin, void* user) {
        MemorySource* s = Of(user);
        if (origin == 1)
            s->position = static_cast<std::size_t>(offset);
        else if (origin == 2)
            s->position += static_cast<std::size_t>(offset);
        else
            return -1;
        return static_cast<std::int32_t>(s->position);
    }
    static bool Close(void* user) {
        ++Of(user)->closes;
        return true;
    }
};

// A pattern that never repeats within the lengths used here, and is never 0.
MemorySource Pattern(std::size_t bytes) {
    MemorySource source;
    source.pcm.resize(bytes / 2);
    // The values run from 1 to 30011, so they fit 16 bits and cannot be mistaken for silence. The
    // first ones are 1, 7920, 15839, 23758 and then 1666, where the remainder wraps.
    for (std::size_t i = 0; i < source.pcm.size(); ++i)
        source.pcm[i] = static_cast<std::int16_t>(1 + (i * 7919) % 30011);
    return source;
}

// The fixture of the stream tests. Start hands the library a pointer to the test's own source, so
// that source has to outlive the stream: FreeStream still closes through it.
class Streams : public OpenSoundLibrary {
protected:
    // Uses EXPECT, since ASSERT cannot be used in a function that returns a value. A failed start
    // is reported here and the test goes on, so callers check the result for null before they use
    // it.
    SoundStream* Start(MemorySource* source, std::int32_t flags) {
        SoundStream* stream = nullptr;
        EXPECT_EQ(library.StreamSound("memory", flags, &stream, &MemorySource::Open, &MemorySource::Read,
                                      &MemorySource::Seek, &MemorySource::Close, source),
                  1);
        return stream;
    }
    // Lets the threads run for the time and gives what the device put out from the capture's start.
    static std::vector<std::int16_t> Hear(double seconds) {
        // The sleep comes first because the capture is read as it stands at the time of the call.
        platform::SleepFor(seconds);
        return HeadlessAudio::Captured();
    }
};

// The samples from `from` on are all 0.
bool SilentFrom(const std::vector<std::int16_t>& heard, std::size_t from) {
    // The start is clamped to the end, so a capture shorter than `from` gives an empty range and
    // counts as silent. Check the length of the capture separately where that matters.
    return std::all_of(heard.begin() + static_cast<std::ptrdiff_t>(std::min(from, heard.size())), heard.end(),
                       [](std::int16_t s) { return s == 0; });
}

// Gives fewer than n samples when the capture is shorter. A comparison with the full PCM then
// fails on its size instead of reading past the end.
std::vector<std::int16_t> Head(const std::vector<std::int16_t>& heard, std::size_t n) {
    return {heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(std::min(n, heard.size()))};
}

// Runs each sound through the same steps: start the capture, start the stream, check how it was
// set up, listen, then free it. The lengths are chosen around the ring size, where an end or a
// loop point is easiest to miss.
TEST_F(Streams, EachSoundIsHeardWholeThenSilenceOrRepeatedWhenItLoops) {
    // At 22050 Hz stereo 16-bit a second is 88200 bytes, and 1/32 of that is 2756.25. The chunk is
    // a little more, 2760, and 32 of them make the ring of 88320 bytes.
    constexpr std::int32_t kDefaultChunk = 2760, kDefaultRing = 88320;
    // Four chunks of 16384 bytes, as set by SetStreamChunks below.
    constexpr std::int32_t kPlayerRing = 65536;
    struct Case {
        const char* what;
        std::int32_t bytes;
        std::int32_t flags;
        // True when the sound is expected to have no ring, which shows as a null stream->buffer.
        bool whole;
        // The expected passesLeft just after the start: the whole rings in the sound, rounded
        // down. For 2.5 rings, 220800 / 88320 gives 2. It is not checked for sounds loaded whole.
        std::int32_t passes;
    } cases[] = {
        {"44100 bytes with the player's chunking, loaded whole", 44100, kSndStreamChunks, true, 0},
        {"2.5 rings, ending after the third pass", kDefaultRing * 5 / 2, 0, false, 2},
        {"a ring and a chunk", kDefaultRing + kDefaultChunk, 0, false, 1},
        {"one whole ring", kDefaultRing, 0, false, 1},
        {"two whole rings", 2 * kDefaultRing, 0, false, 2},
        {"two player rings", 2 * kPlayerRing, kSndStreamChunks, false, 2},
        {"1.5 rings looping", kDefaultRing * 3 / 2, kSndLoop, false, 1},
        {"a small looping sound loaded whole", 40000, kSndLoop, true, 0},
    };
    // Affects only the cases with kSndStreamChunks; the others still count their passes in rings
    // of 88320 bytes.
    library.SetStreamChunks(4, 16384);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The capture starts before the stream, so that the first captured sample is the first
        // sample of the sound and the two can be compared index by index.
        platform::HeadlessAudio::StartCapture();
        MemorySource source = Pattern(static_cast<std::size_t>(c.bytes));
        SoundStream* stream = Start(&source, c.flags);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->buffer == nullptr, c.whole);
        if (!c.whole) {
            EXPECT_EQ(stream->passesLeft, c.passes);
        }
        // 22050 frames of 4 bytes make 88200 bytes a second.
        const double seconds = c.bytes / 88200.0;
        const std::size_t n = source.pcm.size();
        if ((c.flags & kSndLoop) != 0) {
            // Three passes and a little more, so that the third is complete when the capture is
            // read.
            const auto heard = Hear(3 * seconds + 0.1);
            ASSERT_GE(heard.size(), 3 * n);
            // The passes have to follow each other without a gap. At 1.5 rings the second pass
            // begins in the middle of the ring, at byte 132480 - 88320 = 44160, so this also
            // covers a loop point away from the ring's end.
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_EQ(std::vector<std::int16_t>(heard.begin() + static_cast<std::ptrdiff_t>(k * n),
                                                    heard.begin() + static_cast<std::ptrdiff_t>((k + 1) * n)),
                          source.pcm)
                    << "pass " << k;
            EXPECT_EQ(library.IsStreamPlaying(stream), 1);
        } else {
            // The extra 1.5 s is longer than a full ring, so old ring content played again after
            // the end would be heard here.
            const auto heard = Hear(seconds + 1.5);
            ASSERT_GE(heard.size(), n);
            EXPECT_EQ(Head(heard, n), source.pcm);
            EXPECT_TRUE(SilentFrom(heard, n));
            EXPECT_EQ(library.IsStreamPlaying(stream), 0);
        }
        // Freeing has to succeed for a stream that has already ended by itself as well as for one
        // that still loops.
        EXPECT_EQ(library.FreeStream(stream), 1);
        // The two counts are compared with each other, so the check does not depend on how often a
        // sound is opened.
        EXPECT_EQ(source.closes, source.opens);
        HeadlessAudio::StopCapture();
    }
}

// A source that reports one byte less than it holds.
struct OddSource : MemorySource {
    // Hides the base's Open and changes only the reported length. The source passed to it can be a
    // plain MemorySource, since a static callback sees nothing but the user pointer.
    static bool Open(const char* name, std::int32_t* bytes, std::int32_t* rate, std::int32_t* bits,
                     std::int32_t* channels, void* user) {
        const bool ok = MemorySource::Open(name, bytes, rate, bits, channels, user);
        *bytes -= 1;
        return ok;
    }
};

// The source reports 91079 bytes, which is one ring and 2759 bytes. Its end would fall on offset
// 2759, the last byte of the first chunk, where a notification already stands, so the end goes to
// 2758.
TEST_F(Streams, AnEndOffsetOnAChunkEndMovesOneByteEarlier) {
    constexpr std::int32_t kChunk = 2760, kRing = 88320;
    MemorySource source = Pattern(static_cast<std::size_t>(kRing + kChunk)); // reports ring + chunk - 1
    SoundStream* stream = nullptr;
    ASSERT_EQ(library.StreamSound("odd", 0, &stream, &OddSource::Open, &MemorySource::Read,
                                  &MemorySource::Seek, &MemorySource::Close, &source),
              1);
    std::vector<std::int32_t> offsets;
    {
        // The stream is already playing, so its notifications are copied under the library's lock
        // and checked after the lock is released.
        std::lock_guard lock(*library.LibraryLock());
        for (const SoundNotification& entry : stream->buffer->notifications)
            offsets.push_back(entry.value);
    }
    // One for each of the 32 chunk ends and one for the end of the sound. It is an ASSERT because
    // the lines below index up to 32.
    ASSERT_EQ(offsets.size(), 33u);
    EXPECT_EQ(offsets[0], kChunk - 2);
    EXPECT_EQ(offsets[1], kChunk - 1);
    EXPECT_EQ(offsets[32], kRing - 1);
    EXPECT_EQ(stream->passesLeft, 1);
    library.FreeStream(stream);
}

// The source lasts about four seconds, so after half a second the stream is certainly in the
// middle of play.
TEST_F(Streams, FreeStreamDuringPlayStopsTheThreadAndClosesTheSourceOnce) {
    MemorySource source = Pattern(88320 * 4);
    SoundStream* stream = Start(&source, 0);
    ASSERT_NE(stream, nullptr);
    // Kept because the stream must not be used after FreeStream, while the ring's record stays in
    // the library and can still be looked at.
    SoundBuffer* ring = stream->buffer;
    platform::SleepFor(0.5);
    EXPECT_EQ(library.IsStreamPlaying(stream), 1);
    EXPECT_EQ(library.FreeStream(stream), 1);
    EXPECT_EQ(source.closes, 1);
    // The record is left without a thread, without sound and without the stream's mark of
    // ownership.
    EXPECT_EQ(ring->thread, nullptr);
    EXPECT_EQ(library.IsBufferPlaying(ring), 0);
    EXPECT_EQ(ring->flags.load() & kSndStreamOwned, 0);
}

// A music started after another was freed plays in the freed ring's record: the library's array holds as
// many records as sounds ever played at once, however many were started over a session.
TEST_F(Streams, AFreedRingIsTakenByTheNextStreamInsteadOfANewRecord) {
    MemorySource first = Pattern(88320 * 4), second = Pattern(88320 * 4), third = Pattern(88320 * 4);
    // Both streams loop, so neither can end by itself and give up its ring during the test.
    SoundStream* a = Start(&first, kSndLoop);
    ASSERT_NE(a, nullptr);
    SoundBuffer* ring = a->buffer;
    SoundStream* b = Start(&second, kSndLoop);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->buffer, ring) << "a playing stream's ring is never taken";
    EXPECT_EQ(library.GetBufferCount(), 2);
    // Twenty rounds of freeing and starting would show a record leaked on each round as a count of
    // 22 at the end.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(library.FreeStream(a), 1);
        a = Start(&third, kSndLoop);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->buffer, ring);
        // Gives the reused ring time to run, so that the check covers a stream that really plays
        // and not only one that has just been started.
        platform::SleepFor(0.05);
        EXPECT_EQ(library.IsStreamPlaying(a), 1);
    }
    EXPECT_EQ(library.GetBufferCount(), 2);
    library.FreeStream(a);
    library.FreeStream(b);
}

TEST_F(Streams, AFailedReadLeavesTheOldChunkToBeHeardAgain) {
    // Counted in samples here, not bytes: 1380 to a chunk and 44160 to a ring.
    constexpr std::size_t kChunk = 2760 / 2, kRing = 88320 / 2;
    MemorySource source = Pattern(88320 * 3);
    HeadlessAudio::StartCapture();
    SoundStream* stream = Start(&source, 0);
    ASSERT_NE(stream, nullptr);
    // Set only after the start, when the ring already holds its first 88320 bytes. The reads that
    // fail are those that refill it.
    source.readFails = true;
    const auto heard = Hear(1.5);
    ASSERT_GE(heard.size(), kRing + kChunk);
    EXPECT_EQ(Head(heard, kRing), Head(source.pcm, kRing));
    // After one ring the first chunk comes round again with its old content. A successful refill
    // would begin with sample 44160 of the source, which is 14869, while the old chunk begins with
    // 1.
    EXPECT_EQ(std::vector<std::int16_t>(heard.begin() + kRing, heard.begin() + kRing + kChunk),
              Head(source.pcm, kChunk));
    library.FreeStream(stream);
    EXPECT_EQ(source.closes, 1);
}

TEST_F(Streams, ANotificationThreadThatCannotStartPlaysNothing) {
    MemorySource source = Pattern(88320 * 2);
    // Makes the next thread start fail, which is the one the stream needs for its notifications.
    platform::Thread::FailNextStarts(1);
    // Starts as a pointer that is not null, to show that a failed StreamSound writes null to it.
    // It must never be followed.
    SoundStream* stream = reinterpret_cast<SoundStream*>(1);
    EXPECT_EQ(library.StreamSound("memory", 0, &stream, &MemorySource::Open, &MemorySource::Read,
                                  &MemorySource::Seek, &MemorySource::Close, &source),
              0);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(library.GetErrorCode(), kSndErrNotifications);
    // The source was opened before the thread failed, so the library has to close it on the way
    // out.
    EXPECT_EQ(source.closes, 1);
    // No buffer made for the failed stream may be left playing, since no thread would refill it.
    for (int i = 0; i < library.GetBufferCount(); ++i)
        EXPECT_EQ(library.IsBufferPlaying(library.GetBuffer(i)), 0);
}

TEST_F(Streams, BadArgumentsAreRefused) {
    MemorySource source = Pattern(100);
    SoundStream* stream = nullptr;
    EXPECT_EQ(library.StreamSound(nullptr, 0, &stream, &MemorySource::Open, &MemorySource::Read,
                                  &MemorySource::Seek, &MemorySource::Close, &source),
              0);
    // The detail tells the refused arguments apart: 1 for the missing name here, 4 for the missing
    // seek callback below.
    EXPECT_EQ(library.GetErrorDetail(), 1);
    EXPECT_EQ(library.StreamSound("x", 0, &stream, &MemorySource::Open, &MemorySource::Read, nullptr,
                                  &MemorySource::Close, &source),
              0);
    EXPECT_EQ(library.GetErrorDetail(), 4);
    EXPECT_EQ(library.FreeStream(nullptr), 0);
    EXPECT_EQ(library.StreamWavSound(nullptr, 0, &stream), 0);
}

// A source whose header names a rate no device plays (a damaged file): 1/32 s of it is more than a ring
// can hold, so the stream is refused and the source closed, without the chunk's size overflowing.
struct DamagedRateSource : MemorySource {
    // Static because Open is a static callback whose user pointer leads to a plain MemorySource,
    // with no room for the rate. Each test case sets it before it starts the stream.
    static std::int32_t rate;
    static bool Open(const char* name, std::int32_t* bytes, std::int32_t* rateOut, std::int32_t* bits,
                     std::int32_t* channels, void* user) {
        const bool ok = MemorySource::Open(name, bytes, rateOut, bits, channels, user);
        *rateOut = rate;
        return ok;
    }
};
std::int32_t DamagedRateSource::rate = 0;

TEST_F(Streams, ARateWhoseChunkCannotBeHeldIsRefused) {
    // With 4 bytes to a frame, 0x20000000 Hz gives 0x80000000 bytes a second, the first value past
    // a signed 32-bit integer, and 0x7fffffff goes far beyond it. The negative rate checks the
    // other side of the range.
    for (const std::int32_t rate : {0x7fffffff, 0x20000000, -22050}) {
        SCOPED_TRACE(rate);
        DamagedRateSource::rate = rate;
        MemorySource source = Pattern(1000);
        SoundStream* stream = nullptr;
        EXPECT_EQ(library.StreamSound("damaged", 0, &stream, &DamagedRateSource::Open, &MemorySource::Read,
                                      &MemorySource::Seek, &MemorySource::Close, &source),
                  0);
        EXPECT_EQ(stream, nullptr);
        EXPECT_EQ(library.GetErrorCode(), kSndErrBadArgument);
        EXPECT_EQ(source.closes, source.opens);
    }
}

// Files on disc: a WAV file against sox, an APC file against libsndfile's decoding of the same codes.
class FileStreams : public Streams {
protected:
    // Declared before `working`, which is built from its path. Members are destroyed in reverse
    // order, so `working` is gone before the folder is. The tests rely on it when they name files
    // without a path.
    testing_files::TempFolder folder;
    testing_files::WorkingFolder working{folder.Path()};
};

apc_tool::PcmSound Tone(std::size_t frames) {
    apc_tool::PcmSound sound;
    sound.rate = 22050;
    sound.channels = 2;
    sound.samples.resize(frames * 2);
    // The two channels differ in pitch and height, so swapped or mixed channels would not compare
    // equal.
    for (std::size_t i = 0; i < frames; ++i) {
        sound.samples[2 * i] = static_cast<std::int16_t>(8000.0 * std::sin(i * 0.05));
        sound.samples[2 * i + 1] = static_cast<std::int16_t>(6000.0 * std::sin(i * 0.031));
    }
    return sound;
}

// Gives the file as sox decodes it, as raw 16-bit stereo. The result is empty when the pipe cannot
// be opened or sox writes nothing, so callers check the size first. The option -D turns dithering
// off, which would otherwise change samples at random.
std::vector<std::int16_t> SoxRaw(const std::string& wav) {
    std::vector<std::int16_t> samples;
    std::FILE* pipe =
        ::popen(("sox -D '" + wav + "' -t raw -e signed -b 16 -c 2 - 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return samples;
    std::int16_t chunk[2048];
    // Counts whole samples of two bytes and stops at the first read that gives none.
    for (std::size_t n; (n = std::fread(chunk, 2, 2048, pipe)) > 0;)
        samples.insert(samples.end(), chunk, chunk + n);
    ::pclose(pipe);
    return samples;
}

TEST_F(FileStreams, AWavStreamIsHeardAsSoxReadsIt) {
    const auto wav = apc_tool::WriteWav(Tone(55125)); // 2.5 s: a streamed ring of 4 x 16384 bytes
    std::string error;
    ASSERT_TRUE(apc_tool::WriteWholeFile("tone.wav", wav, &error)) << error;
    library.SetStreamChunks(4, 16384);
    HeadlessAudio::StartCapture();
    SoundStream* stream = nullptr;
    ASSERT_EQ(library.StreamWavSound("tone.wav", kSndStreamChunks, &stream), 1);
    // A ring is there only when the sound is streamed, so this makes sure that the file was not
    // loaded whole.
    ASSERT_NE(stream->buffer, nullptr);
    const auto heard = Hear(4.0);
    const auto sox = SoxRaw("tone.wav");
    // Comes before the comparisons, because an empty result would make the first of them pass
    // without comparing anything.
    ASSERT_EQ(sox.size(), 55125u * 2) << "is sox installed?";
    EXPECT_EQ(Head(heard, sox.size()), sox);
    EXPECT_TRUE(SilentFrom(heard, sox.size()));
    library.FreeStream(stream);
}

TEST_F(FileStreams, AnApcStreamIsHeardAsLibsndfileDecodesItsCodes) {
    ASSERT_EQ(Adpcm_Init(kApcDecoderVersion), ADPCM_OK);
    std::vector<std::uint8_t> apc;
    std::string error;
    ASSERT_TRUE(apc_tool::EncodeApc(Tone(55125), &apc, &error)) << error;
    ASSERT_TRUE(apc_tool::WriteWholeFile("tone.apc", apc, &error)) << error;
    // The codes put in each block of the repacked WAV. A decoded block is one frame longer, 1017
    // frames, because of the sample in its header.
    constexpr std::size_t kCodes = 1016;
    int channels = 0;
    const auto blocks = apc_test::DecodeWithSndfile(apc_tool::RepackAsImaAdpcmWav(apc, kCodes), &channels);
    ASSERT_EQ(channels, 2);
    // Each block gives its header sample first, then one sample per code.
    std::vector<std::int16_t> oracle;
    // Skips the header frame of each block and keeps the 1016 after it: samples 2 to 2033 for the
    // first block, 2036 to 4067 for the second. A last block that is not complete is left out.
    for (std::size_t b = 0; (b + 1) * (kCodes + 1) * 2 <= blocks.size(); ++b)
        oracle.insert(oracle.end(), blocks.begin() + static_cast<std::ptrdiff_t>((b * (kCodes + 1) + 1) * 2),
                      blocks.begin() + static_cast<std::ptrdiff_t>((b + 1) * (kCodes + 1) * 2));
    // Guards against a decoding that came out short, which would leave little to compare.
    ASSERT_GT(oracle.size(), 50000u * 2);
    library.SetStreamChunks(4, 16384);
    HeadlessAudio::StartCapture();
    // The user data of the four callbacks, so it has to live until FreeStream has closed the file.
    SoundChannel channel;
    SoundStream* stream = nullptr;
    ASSERT_EQ(library.StreamSound("tone.apc", kSndStreamChunks, &stream, &ApcStreamOpen, &ApcStreamRead,
                                  &ApcSeek, &ApcClose, &channel),
              1);
    const auto heard = Hear(4.0);
    EXPECT_EQ(Head(heard, oracle.size()), oracle);
    // Silence is checked from the true end of the tone, not from the end of the oracle, which may
    // be shorter.
    EXPECT_TRUE(SilentFrom(heard, 55125 * 2));
    library.FreeStream(stream);
    EXPECT_FALSE(channel.file.IsOpen());
}

TEST_F(FileStreams, ALoopingApcStreamRestartsItsDecoderFromTheHeader) {
    ASSERT_EQ(Adpcm_Init(kApcDecoderVersion), ADPCM_OK);
    std::vector<std::uint8_t> apc;
    std::string error;
    ASSERT_TRUE(apc_tool::EncodeApc(Tone(33075), &apc, &error)) << error; // 1.5 rings of 88320 bytes
    ASSERT_TRUE(apc_tool::WriteWholeFile("loop.apc", apc, &error)) << error;
    // The whole file decoded in one go from its header, as the reference for each pass.
    const auto whole = apc_test::DecodeAll(apc);
    HeadlessAudio::StartCapture();
    SoundChannel channel;
    SoundStream* stream = nullptr;
    ASSERT_EQ(library.StreamSound("loop.apc", kSndLoop, &stream, &ApcStreamOpen, &ApcStreamRead, &ApcSeek,
                                  &ApcClose, &channel),
              1);
    const auto heard = Hear(3 * 1.5 + 0.1);
    ASSERT_GE(heard.size(), 3 * whole.size());
    // ADPCM decodes each sample from the state the one before left behind. A pass that went on
    // with the state from the end of the file would differ from the reference, even with the same
    // codes.
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(
            std::vector<std::int16_t>(heard.begin() + static_cast<std::ptrdiff_t>(k * whole.size()),
                                      heard.begin() + static_cast<std::ptrdiff_t>((k + 1) * whole.size())),
            whole)
            << "pass " << k;
    library.FreeStream(stream);
}

TEST_F(FileStreams, AShortCompressedReadDecodesWhatWasReadAndSilencesTheRest) {
    ASSERT_EQ(Adpcm_Init(kApcDecoderVersion), ADPCM_OK);
    std::vector<std::uint8_t> apc;
    std::string error;
    ASSERT_TRUE(apc_tool::EncodeApc(Tone(2000), &apc, &error)) << error;
    // Decoded before the file is cut, so that it holds all 2000 frames.
    const auto whole = apc_test::DecodeAll(apc);
    // A stereo frame takes two 4-bit codes, or one byte, so 500 bytes less leave 1500 frames.
    apc.resize(apc.size() - 500); // the header still counts 2000 frames
    ASSERT_TRUE(apc_tool::WriteWholeFile("cut.apc", apc, &error)) << error;
    SoundChannel channel;
    std::int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
    // The file is named as it opens, whole or streamed; the whole one is not.
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    // Encoded anew because the bytes were cut above. The damaged headers below are also made from
    // this complete file.
    ASSERT_TRUE(apc_tool::EncodeApc(Tone(2000), &apc, &error)) << error;
    ASSERT_TRUE(apc_tool::WriteWholeFile("whole.apc", apc, &error)) << error;
    SoundChannel other;
    ASSERT_TRUE(ApcWholeOpen("whole.apc", &bytes, &rate, &bits, &channels, &other));
    ApcClose(&other);
    ASSERT_TRUE(ApcWholeOpen("cut.apc", &bytes, &rate, &bits, &channels, &other));
    ApcClose(&other);
    // Opened last and kept open, since the read at the end of the test goes on from this channel.
    ASSERT_TRUE(ApcStreamOpen("cut.apc", &bytes, &rate, &bits, &channels, &channel));
    platform::SetDebugSink(previous);
    // Two lines for three opens: one from the whole open and one from the streamed open of the cut
    // file, none for the complete file.
    EXPECT_EQ(told, "Warning: sound cut.apc is cut short: it holds 1500 of its 2000 samples\n"
                    "Warning: sound cut.apc is cut short: it holds 1500 of its 2000 samples\n");
    // A header that counts no samples or more than the file holds, or gives a rate no sound buffer
    // plays at: the sound plays nothing or less, and says so.
    const struct {
        std::size_t at; // the header field: 12 the sample count, 16 the rate
        std::uint32_t value;
        const char* told;
    } headers[] = {
        {12, 0, "Warning: sound bad.apc cannot be played: its header counts 0 samples\n"},
        {12, 0xFFFFFFFF, "Warning: sound bad.apc is cut short: it holds 2000 of its 4294967295 samples\n"},
        {16, 0,
         "Warning: sound bad.apc cannot be played: its header's rate 0 Hz is not one a sound plays at\n"},
        {16, 0xFFFFFFFF,
         "Warning: sound bad.apc cannot be played: its header's rate 4294967295 Hz is not one a sound plays "
         "at\n"},
    };
    for (const auto& c : headers) {
        std::vector<std::uint8_t> bad = apc;
        // Writes the value with its lowest byte first, as the header stores its fields.
        for (std::size_t i = 0; i < 4; ++i)
            bad[c.at + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
        ASSERT_TRUE(apc_tool::WriteWholeFile("bad.apc", bad, &error)) << error;
        told.clear();
        const platform::DebugSink kept =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        SoundChannel silent;
        // Only the message is checked, so the open may succeed or fail here; the channel is closed
        // only if it was opened.
        if (ApcWholeOpen("bad.apc", &bytes, &rate, &bits, &channels, &silent))
            ApcClose(&silent);
        platform::SetDebugSink(kept);
        EXPECT_EQ(told, c.told) << c.at << " " << c.value;
    }
    // Filled with a value other than 0, so that zeros found after the decoded part must have been
    // written by the read.
    std::vector<std::int16_t> pcm(4000, 0x5555);
    ASSERT_TRUE(ApcStreamRead(pcm.data(), 8000, &channel));
    // 1500 frames of two samples, so 3000 of the 4000 samples are sound and the last 1000 are
    // silence. The read still returns true.
    const std::size_t decoded = (2000 - 500) * 2;
    EXPECT_EQ(Head(pcm, decoded), Head(whole, decoded));
    EXPECT_TRUE(SilentFrom(pcm, decoded));
    ApcClose(&channel);
}

} // namespace
