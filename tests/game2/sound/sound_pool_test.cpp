// Samples and the buffer pool on the virtual clock.
#include "game2/sound/verizaz.h"
#include "platform/clock.h"
#include "platform/headless/audio_headless.h"
#include "platform/memory.h"
#include "tests/game2/sound/open_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using platform::AudioCall;
using platform::HeadlessAudio;
using platform::VirtualClock;

// A sound in memory behind the four callbacks.
struct MemorySound {
    // Open reports the size of this data and Read copies from it, so changing it changes both.
    std::vector<std::uint8_t> pcm;
    std::int32_t rate = 22050, bits = 16, channels = 1;
    // These make one callback fail on request while the others go on working.
    bool openFails = false, readFails = false;
    // The counters let a test check that a source opened with success is closed again, and that a
    // refused call never reached it.
    int opens = 0, closes = 0;

    // The user pointer carries the MemorySound through the plain function pointers. The call is
    // counted and the format filled in even when the result is false.
    static bool Open(const char*, std::int32_t* bytes, std::int32_t* rate, std::int32_t* bits,
                     std::int32_t* channels, void* user) {
        auto* s = static_cast<MemorySound*>(user);
        ++s->opens;
        *bytes = static_cast<std::int32_t>(s->pcm.size());
        *rate = s->rate;
        *bits = s->bits;
        *channels = s->channels;
        return !s->openFails;
    }
    // Copying starts at the first byte on each call, because no read position is kept. This suits
    // a loader that takes the whole sound in one read.
    static bool Read(void* buffer, std::int32_t bytes, void* user) {
        auto* s = static_cast<MemorySound*>(user);
        // A request for more than there is fails as a whole; no partial data is copied.
        if (s->readFails || static_cast<std::size_t>(bytes) > s->pcm.size())
            return false;
        std::memcpy(buffer, s->pcm.data(), static_cast<std::size_t>(bytes));
        return true;
    }
    static bool Close(void* user) {
        ++static_cast<MemorySound*>(user)->closes;
        return true;
    }
};

// A tenth of a second of 16-bit mono at 22050 Hz, every sample `value`.
MemorySound Tenth(std::int16_t value) {
    MemorySound sound;
    // 2205 samples of 2 bytes are 4410 bytes, and 2205 / 22050 is 0.1 s.
    sound.pcm.resize(4410);
    for (std::size_t i = 0; i < 2205; ++i)
        std::memcpy(sound.pcm.data() + 2 * i, &value, 2);
    return sound;
}

class SoundPool : public OpenSoundLibrary {
protected:
    // An ASSERT in a helper leaves only the helper, so after a failed load the calling test still
    // runs on with an unloaded sample.
    void Load(SoundSample* sample, MemorySound* source, const char* name = "sound") {
        ASSERT_EQ(library.LoadSample(name, sample, &MemorySound::Open, &MemorySound::Read,
                                     &MemorySound::Close, source),
                  1);
    }

    // The entries are indices into the library's buffer array, and -1 marks an entry that has lost
    // its buffer and can be filled again.
    static std::vector<std::int32_t> Pool(const SoundSample& sample) { return sample.pool; }

    // The bytes a platform buffer holds.
    static std::vector<std::uint8_t> Contents(SoundBuffer* buffer, std::uint32_t bytes) {
        void* region = nullptr;
        std::uint32_t got = 0;
        // Locking from offset 0 for no more than the buffer's size cannot wrap round its end, so
        // the second region is not asked for.
        EXPECT_EQ(buffer->ds->Lock(0, bytes, &region, &got, nullptr, nullptr), platform::kDsOk);
        // The bytes are copied out while the lock is held, since the region may not be used after
        // Unlock.
        std::vector<std::uint8_t> out(static_cast<std::uint8_t*>(region),
                                      static_cast<std::uint8_t*>(region) + got);
        buffer->ds->Unlock(region, 0, nullptr, 0);
        return out;
    }
};

TEST_F(SoundPool, ThreePlaysMakeThreeBuffersAndAFourthReusesTheFirstOnceTheyEnd) {
    MemorySound source = Tenth(1000);
    SoundSample sample;
    Load(&sample, &source);
    EXPECT_EQ(sample.tag, kSoundSampleTag);
    EXPECT_EQ(source.closes, 1);
    // The virtual clock stands still during the loop, so the earlier plays are still sounding and
    // each new one needs a buffer of its own.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(library.PlaySample(&sample, 0), 1);
        EXPECT_EQ(library.LastInstance(), i);
    }
    EXPECT_EQ(library.GetBufferCount(), 3);
    EXPECT_EQ(sample.poolUse, 3);
    EXPECT_EQ(Pool(sample), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(library.IsSamplePlaying(&sample), 1);
    // 0.2 s is past the 0.1 s of the sample, so the three buffers become idle together and the
    // lowest one is reused.
    VirtualClock::Advance(0.2);
    EXPECT_EQ(library.IsSamplePlaying(&sample), 0);
    ASSERT_EQ(library.PlaySample(&sample, 0), 1);
    EXPECT_EQ(library.LastInstance(), 0);
    EXPECT_EQ(library.GetBufferCount(), 3);
    // Reusing a buffer that the sample already owns adds no pool entry.
    EXPECT_EQ(sample.poolUse, 3);
    ASSERT_EQ(library.StopSample(&sample), 1);
    EXPECT_EQ(library.IsSamplePlaying(&sample), 0);
}

TEST_F(SoundPool, AnotherSampleTakesTheFirstIdleBufferAndItsData) {
    MemorySound a = Tenth(1000), b = Tenth(-2000);
    SoundSample sampleA, sampleB;
    Load(&sampleA, &a, "a");
    Load(&sampleB, &b, "b");
    ASSERT_EQ(library.PlaySample(&sampleA, 0), 1);
    ASSERT_EQ(library.PlaySample(&sampleA, 0), 1);
    // Both of A's buffers are now idle but still belong to A. B owns none, so it takes one of them
    // instead of creating a third.
    VirtualClock::Advance(0.2);
    ASSERT_EQ(library.PlaySample(&sampleB, 0), 1);
    EXPECT_EQ(library.GetBufferCount(), 2);
    EXPECT_EQ(library.LastInstance(), 0);
    // The entry for buffer 0 becomes -1 rather than being removed, so A's second entry keeps its
    // place, while the use count drops from 2 to 1.
    EXPECT_EQ(Pool(sampleA), (std::vector<std::int32_t>{-1, 1}));
    EXPECT_EQ(sampleA.poolUse, 1);
    EXPECT_EQ(Pool(sampleB), (std::vector<std::int32_t>{0}));
    SoundBuffer* taken = library.GetBuffer(0);
    EXPECT_EQ(taken->sample, &sampleB);
    // The buffer held A's sound before, so finding B's bytes shows that the data was written again
    // when the owner changed.
    EXPECT_EQ(Contents(taken, 4410), b.pcm);
    // A's freed entry is used again before the list grows.
    VirtualClock::Advance(0.2);
    ASSERT_EQ(library.PlaySample(&sampleA, 0), 1); // its own buffer 1 is idle
    EXPECT_EQ(library.LastInstance(), 1);
    ASSERT_EQ(library.PlaySample(&sampleA, 0), 1); // takes B's buffer 0 into its free entry
    EXPECT_EQ(Pool(sampleA), (std::vector<std::int32_t>{0, 1}));
    // The entry of -1 was filled again, so the list did not have to grow for the second buffer.
    EXPECT_EQ(sampleA.poolCapacity, 2);
    EXPECT_EQ(sampleB.poolUse, 0);

    // A freed sample leaves its buffers in the array for later plays.
    EXPECT_EQ(library.FreeSample(&sampleA), 1);
    EXPECT_EQ(sampleA.tag, 0);
    // The buffers outlive the sample, so their pointer to it must be cleared or it would dangle.
    EXPECT_EQ(library.GetBuffer(0)->sample, nullptr);
    EXPECT_EQ(library.GetBufferCount(), 2);
    // The cleared tag is what marks the sample as invalid. A second free and a play are both
    // refused as a bad argument, and the detail gives the position of that argument.
    EXPECT_EQ(library.FreeSample(&sampleA), 0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrBadArgument);
    EXPECT_EQ(library.PlaySample(&sampleA, 0), 0);
    EXPECT_EQ(library.GetErrorDetail(), 1);
}

TEST_F(SoundPool, BusyAndStreamBuffersAreNeverTaken) {
    // The two flags go through the same steps, and the second round runs with the buffers that the
    // first one left in the library.
    for (const std::uint8_t flag : {kSndBusy, kSndStreamOwned}) {
        MemorySound a = Tenth(1000), b = Tenth(500);
        SoundSample sampleA, sampleB;
        Load(&sampleA, &a);
        Load(&sampleB, &b);
        ASSERT_EQ(library.PlaySample(&sampleA, 0), 1);
        // The index is read back rather than assumed to be 0, because buffers from the round
        // before may be chosen.
        const int heldIndex = library.LastInstance();
        SoundBuffer* held = library.GetBuffer(heldIndex);
        // The flag is set by hand. After the clock advances, it is the only thing that
        // distinguishes this buffer from an idle one.
        held->flags.fetch_or(flag);
        VirtualClock::Advance(0.2);
        ASSERT_EQ(library.PlaySample(&sampleB, 0), 1);
        EXPECT_NE(library.LastInstance(), heldIndex) << int(flag);
        ASSERT_EQ(library.PlaySample(&sampleA, 0), 1); // not even for its own sample
        EXPECT_NE(library.LastInstance(), heldIndex) << int(flag);
        // The owner has not changed either, so B did not take the buffer over and then give it up.
        EXPECT_EQ(held->sample, &sampleA);
        // StopBuffer itself clears the busy flag. The stream flag is not checked here and is
        // removed by hand further down.
        if (flag == kSndBusy) {
            EXPECT_EQ(library.StopBuffer(held), 1);
            EXPECT_EQ(held->flags.load() & kSndBusy, 0);
        }
        library.StopSample(&sampleA);
        library.StopSample(&sampleB);
        // The flag is taken off before the samples are freed, so that the buffer is not still held
        // in the next round.
        held->flags.fetch_and(static_cast<std::uint8_t>(~flag));
        library.FreeSample(&sampleA);
        library.FreeSample(&sampleB);
    }
}

TEST_F(SoundPool, PlayFlagsSetTheDefaultsOrTheNeutralValues) {
    MemorySound source = Tenth(1000);
    SoundSample sample;
    Load(&sample, &source);
    // The arguments are pan, volume, frequency and start offset, in the order that the table below
    // compares them.
    library.SetPlayDefaults(-50, 50, 11025, 400);
    struct {
        std::int32_t flags;
        // Percentages become hundredths of a decibel: 2000 * log10(0.5) is about -602. A pan of
        // -50 gives the same number, its sign choosing the side.
        std::int32_t pan, volume;
        std::uint32_t frequency, cursor;
        std::uint32_t status;
    } cases[] = {
        {kSndPlayDefaults, -602, -602, 11025, 400, platform::kDsbStatusPlaying},
        {0, 0, 0, 22050, 0, platform::kDsbStatusPlaying},
        {kSndPlayDefaults | kSndLoop, -602, -602, 11025, 400,
         platform::kDsbStatusPlaying | platform::kDsbStatusLooping},
    };
    for (const auto& c : cases) {
        // The previous case stopped its buffer, so the pool can use it again. The row without
        // flags therefore also shows that pan, volume, frequency and position go back to neutral
        // values.
        ASSERT_EQ(library.PlaySample(&sample, c.flags), 1);
        SoundBuffer* buffer = library.GetBuffer(library.LastInstance());
        // The variables start at values that the table does not expect, so a getter that wrote
        // nothing could not pass as the neutral 0.
        std::int32_t pan = 1, volume = 1;
        std::uint32_t frequency = 0, cursor = 1, status = 0;
        ASSERT_EQ(buffer->ds->GetPan(&pan), platform::kDsOk);
        ASSERT_EQ(buffer->ds->GetVolume(&volume), platform::kDsOk);
        ASSERT_EQ(buffer->ds->GetFrequency(&frequency), platform::kDsOk);
        ASSERT_EQ(buffer->ds->GetCurrentPosition(&cursor, nullptr), platform::kDsOk);
        ASSERT_EQ(buffer->ds->GetStatus(&status), platform::kDsOk);
        EXPECT_EQ(pan, c.pan) << c.flags;
        EXPECT_EQ(volume, c.volume) << c.flags;
        EXPECT_EQ(frequency, c.frequency) << c.flags;
        // The buffer is already playing, but the virtual clock has not moved, so the cursor is
        // still exactly at the start offset.
        EXPECT_EQ(cursor, c.cursor) << c.flags;
        EXPECT_EQ(status, c.status) << c.flags;
        EXPECT_EQ(buffer->flags.load() & c.flags, c.flags);
        library.StopSample(&sample);
    }
}

TEST_F(SoundPool, APositionPastTheSampleIsItsLastByte) {
    MemorySound source = Tenth(1000);
    SoundSample sample;
    Load(&sample, &source);
    ASSERT_EQ(library.PlaySample(&sample, 0), 1);
    SoundBuffer* buffer = library.GetBuffer(0);
    // The buffer is stopped so that its cursor moves only when the position is set.
    library.StopBuffer(buffer);
    struct {
        std::uint32_t offset;
        int result;
        std::uint32_t cursor;
    } cases[] = {{100, 1, 100}, {4409, 1, 4408}, {100000, 1, 4408}, {0xFFFFFFFFu, 1, 4408}, {4410, 0, 4408}};
    for (const auto& c : cases) {
        EXPECT_EQ(library.SetBufferPosition(buffer, c.offset), c.result) << c.offset;
        std::uint32_t cursor = 0;
        ASSERT_EQ(buffer->ds->GetCurrentPosition(&cursor, nullptr), platform::kDsOk);
        EXPECT_EQ(cursor, c.cursor) << c.offset;
    }
    // This error belongs to the last row, the only one that fails.
    EXPECT_EQ(library.GetErrorCode(), kSndErrSetPosition);
}

TEST_F(SoundPool, ALostBufferIsRestoredOnceWhenWritten) {
    SoundBuffer* buffer = library.CreateStreamBuffer(64, 22050, 16, 1, kSndKind2D);
    ASSERT_NE(buffer, nullptr);
    std::vector<std::uint8_t> bytes(64);
    // The largest value is 63 * 3 = 189, so no value repeats within the 64 bytes, and shifted data
    // would be noticed.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 3);
    // The next Lock reports the loss. WriteBuffer then has to restore the buffer, lock it a second
    // time and only then copy, since the old contents are gone.
    HeadlessAudio::LoseAllBuffers();
    ASSERT_EQ(library.WriteBuffer(buffer, 0, 64, bytes.data()), 1);
    EXPECT_EQ(Contents(buffer, 64), bytes);

    struct {
        const char* name;
        AudioCall call;
        // This is how many Lock calls in a row report a lost buffer: one leads to a restore, and
        // two make the attempt after the restore fail as well.
        int lockFailures;
        std::int32_t code, detail;
    } failures[] = {
        {"restore fails", AudioCall::Restore, 1, kSndErrRestore, platform::kDsErrInvalidCall},
        {"second lock fails", AudioCall::Lock, 2, kSndErrRestore, platform::kDsErrBufferLost},
        {"lock fails", AudioCall::Lock, 0, kSndErrLock, platform::kDsErrInvalidCall},
        {"unlock fails", AudioCall::Unlock, 0, kSndErrUnlock, platform::kDsErrInvalidCall},
    };
    for (const auto& f : failures) {
        HeadlessAudio::LoseAllBuffers();
        if (f.lockFailures > 0)
            HeadlessAudio::FailNext(AudioCall::Lock, platform::kDsErrBufferLost, f.lockFailures);
        // Only the row with two lost locks skips this, since its failures are already queued. The
        // row "lock fails" gets an error other than a lost buffer, so no restore is tried for it.
        if (f.call != AudioCall::Lock || f.lockFailures == 0)
            HeadlessAudio::FailNext(f.call, platform::kDsErrInvalidCall);
        EXPECT_EQ(library.WriteBuffer(buffer, 0, 64, bytes.data()), 0) << f.name;
        EXPECT_EQ(library.GetErrorCode(), f.code) << f.name;
        EXPECT_EQ(library.GetErrorDetail(), f.detail) << f.name;
    }
    EXPECT_EQ(library.WriteBuffer(buffer, 0, 64, nullptr), 0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrBadArgument);
    // For a bad argument the detail is its position, and the data pointer is the fourth.
    EXPECT_EQ(library.GetErrorDetail(), 4);
}

TEST_F(SoundPool, LoadSampleFailures) {
    MemorySound source = Tenth(1000);
    SoundSample sample;
    struct {
        const char* name;
        bool sampleGiven;
        SoundOpenCallback open;
        SoundReadCallback read;
        SoundCloseCallback close;
        // The expected detail is the position of the missing argument, counted from 1.
        std::int32_t detail;
    } missing[] = {
        {nullptr, true, &MemorySound::Open, &MemorySound::Read, &MemorySound::Close, 1},
        {"x", false, &MemorySound::Open, &MemorySound::Read, &MemorySound::Close, 2},
        {"x", true, nullptr, &MemorySound::Read, &MemorySound::Close, 3},
        {"x", true, &MemorySound::Open, nullptr, &MemorySound::Close, 4},
        {"x", true, &MemorySound::Open, &MemorySound::Read, nullptr, 5},
    };
    for (const auto& m : missing) {
        EXPECT_EQ(
            library.LoadSample(m.name, m.sampleGiven ? &sample : nullptr, m.open, m.read, m.close, &source),
            0);
        EXPECT_EQ(library.GetErrorCode(), kSndErrBadArgument);
        EXPECT_EQ(library.GetErrorDetail(), m.detail);
    }
    // The arguments are checked before any callback runs, so a refused call leaves no source open.
    EXPECT_EQ(source.opens, 0);

    source.openFails = true;
    EXPECT_EQ(library.LoadSample("x", &sample, &MemorySound::Open, &MemorySound::Read, &MemorySound::Close,
                                 &source),
              0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrOpenCallback);
    // A source that failed to open is not closed.
    EXPECT_EQ(source.closes, 0);
    source.openFails = false;

    source.readFails = true;
    EXPECT_EQ(library.LoadSample("x", &sample, &MemorySound::Open, &MemorySound::Read, &MemorySound::Close,
                                 &source),
              0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrReadCallback);
    EXPECT_EQ(library.GetErrorDetail(), 2);
    // Here the open had succeeded, so the failing path has to close the source, and the sample
    // must be left without a tag or data.
    EXPECT_EQ(source.closes, 1);
    EXPECT_EQ(sample.tag, 0);
    EXPECT_EQ(sample.data, nullptr);
    source.readFails = false;

    // The failure strikes after the source was opened, which the close count going from 1 to 2
    // confirms.
    platform::FailNextAllocations(1);
    EXPECT_EQ(library.LoadSample("x", &sample, &MemorySound::Open, &MemorySound::Read, &MemorySound::Close,
                                 &source),
              0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrOutOfMemory);
    EXPECT_EQ(library.GetErrorDetail(), 1);
    EXPECT_EQ(source.closes, 2);

    // A data size no sound buffer can hold is refused before anything is allocated, never thrown.
    MemorySound huge = source;
    // With no data behind it, Read would fail for this size. An error about creating the buffer
    // therefore shows that the load stopped before reading.
    huge.pcm.clear();
    // The lambda captures nothing, which is what allows it to be passed as a plain callback
    // pointer.
    auto hugeOpen = [](const char*, std::int32_t* bytes, std::int32_t* rate, std::int32_t* bits,
                       std::int32_t* channels, void*) {
        *bytes = 0x7ffffff0;
        *rate = 22050;
        *bits = 16;
        *channels = 1;
        return true;
    };
    EXPECT_EQ(library.LoadSample("x", &sample, hugeOpen, &MemorySound::Read, &MemorySound::Close, &huge), 0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrCreateBuffer);
    EXPECT_EQ(sample.data, nullptr);

    // The same sample object went through the failures above and must still load normally.
    ASSERT_EQ(library.LoadSample("ok", &sample, &MemorySound::Open, &MemorySound::Read, &MemorySound::Close,
                                 &source),
              1);
    EXPECT_STREQ(sample.name.get(), "ok");
    EXPECT_EQ(sample.desc.flags, 0x101E2u);
    EXPECT_EQ(sample.desc.bufferBytes, 4410u);
    // One channel of 16 bits makes a block of 2 bytes, and 22050 blocks a second make 44100 bytes.
    EXPECT_EQ(sample.format.blockAlign, 2);
    EXPECT_EQ(sample.format.avgBytesPerSec, 44100u);
    library.FreeSample(&sample);

    library.CloseDevice();
    EXPECT_EQ(library.LoadSample("x", &sample, &MemorySound::Open, &MemorySound::Read, &MemorySound::Close,
                                 &source),
              0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrNoDevice);
    // No x.wav is created here, yet the error is the missing device, so the device is checked
    // before the file is looked for.
    EXPECT_EQ(library.LoadWavSample("x.wav", &sample), 0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrNoDevice);
}

TEST_F(SoundPool, ARecordWithoutPlatformBufferIsIdleAndEveryCallOnItFails) {
    MemorySound source = Tenth(1000);
    SoundSample sample;
    Load(&sample, &source);
    // The record is added to the array before its platform buffer is made, so a failed creation
    // leaves an entry with a null pointer that later calls must cope with.
    HeadlessAudio::FailNext(AudioCall::CreateBuffer, platform::kDsErrAllocated);
    EXPECT_EQ(library.PlaySample(&sample, 0), 0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrCreateBuffer);
    ASSERT_EQ(library.GetBufferCount(), 1);
    SoundBuffer* empty = library.GetBuffer(0);
    EXPECT_EQ(empty->ds, nullptr);
    EXPECT_EQ(library.IsBufferPlaying(empty), 0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrCreateBuffer); // idle is no failure
    struct {
        const char* name;
        // Function pointers give the calls a common shape, so one loop can check that each reports
        // its own error code along with the same uninitialised detail.
        int (*call)(SoundLibrary&, SoundBuffer*);
        std::int32_t code;
    } calls[] = {
        {"play", [](SoundLibrary& l, SoundBuffer* b) { return l.PlayBuffer(b, 0); }, kSndErrPlay},
        {"stop", [](SoundLibrary& l, SoundBuffer* b) { return l.StopBuffer(b); }, kSndErrStop},
        {"volume", [](SoundLibrary& l, SoundBuffer* b) { return l.SetBufferVolume(b, 50); },
         kSndErrSetVolume},
        {"pan", [](SoundLibrary& l, SoundBuffer* b) { return l.SetBufferPan(b, 50); }, kSndErrSetPan},
        {"frequency", [](SoundLibrary& l, SoundBuffer* b) { return l.SetBufferFrequency(b, 8000); },
         kSndErrSetFrequency},
        {"position", [](SoundLibrary& l, SoundBuffer* b) { return l.SetBufferPosition(b, 0); },
         kSndErrSetPosition},
        {"write",
         [](SoundLibrary& l, SoundBuffer* b) {
             // The data pointer has to be valid, otherwise the call would be refused as a bad
             // argument before it reached the lock.
             const std::uint8_t bytes[4] = {};
             return l.WriteBuffer(b, 0, 4, bytes);
         },
         kSndErrLock},
    };
    for (const auto& c : calls) {
        EXPECT_EQ(c.call(library, empty), 0) << c.name;
        EXPECT_EQ(library.GetErrorCode(), c.code) << c.name;
        EXPECT_EQ(library.GetErrorDetail(), platform::kDsErrUninitialized) << c.name;
    }
    // The next play takes that record and makes its buffer.
    ASSERT_EQ(library.PlaySample(&sample, 0), 1);
    // The count stays at 1 and the earlier pointer now shows a platform buffer, so the record was
    // completed in place.
    EXPECT_EQ(library.GetBufferCount(), 1);
    EXPECT_NE(empty->ds, nullptr);
}

TEST_F(SoundPool, SampleVolumeAndStatusFailures) {
    MemorySound source = Tenth(1000);
    SoundSample sample;
    Load(&sample, &source);
    // Looping keeps both buffers sounding for the rest of the test, whatever the clock does.
    ASSERT_EQ(library.PlaySample(&sample, kSndLoop), 1);
    ASSERT_EQ(library.PlaySample(&sample, kSndLoop), 1);
    // 101 is above the allowed percentage and is refused as the second argument.
    EXPECT_EQ(library.SetSampleVolume(&sample, 101), 0);
    EXPECT_EQ(library.GetErrorDetail(), 2);
    ASSERT_EQ(library.SetSampleVolume(&sample, 25), 1);
    for (int i = 0; i < 2; ++i) {
        std::int32_t volume = 0;
        library.GetBuffer(i)->ds->GetVolume(&volume);
        // 2000 * log10(0.25) is about -1204, and both buffers of the sample must have received it.
        EXPECT_EQ(volume, -1204);
    }
    HeadlessAudio::FailNext(AudioCall::GetStatus, platform::kDsErrInvalidCall);
    EXPECT_EQ(library.IsBufferPlaying(library.GetBuffer(0)), 1); // a failed status is not idle
    EXPECT_EQ(library.GetErrorCode(), kSndErrGetStatus);
    // Only one Stop call fails. That is enough for StopSample to report failure, and the buffer it
    // concerned plays on, so the sample still counts as playing. The second attempt finds no
    // failure queued and succeeds.
    HeadlessAudio::FailNext(AudioCall::Stop, platform::kDsErrInvalidCall);
    EXPECT_EQ(library.StopSample(&sample), 0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrStop);
    EXPECT_EQ(library.IsSamplePlaying(&sample), 1);
    ASSERT_EQ(library.StopSample(&sample), 1);
    EXPECT_EQ(library.IsSamplePlaying(&sample), 0);
}

} // namespace
