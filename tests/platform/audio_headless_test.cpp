// Sound devices and buffers on the headless back end: the DirectSound shape, and the mixer on the
// virtual clock.
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "platform/headless/audio_headless.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace platform;

class HeadlessSound : public testing::Test {
protected:
    void SetUp() override {
        HeadlessAudio::Reset();
        VirtualClock::SetNanoseconds(0);
        ASSERT_EQ(CreateAudioDevice(nullptr, &device), kDsOk);
    }

    std::unique_ptr<SoundBuffer> Buffer(std::uint32_t bytes,
                                        const WaveFormat& format = PcmFormat(22050, 16, 1)) {
        std::unique_ptr<SoundBuffer> buffer;
        BufferDesc desc{kDsbCapsCtrlVolume | kDsbCapsCtrlPan, bytes, &format};
        EXPECT_EQ(device->CreateSoundBuffer(desc, &buffer), kDsOk);
        return buffer;
    }

    // Takes only data that ends before the buffer does: with no second region asked for, a lock
    // stops at the end of the buffer, and the size check then fails before anything is copied past
    // it.
    static void Fill(SoundBuffer& buffer, std::uint32_t offset, const std::vector<std::int16_t>& samples) {
        void* region = nullptr;
        std::uint32_t bytes = 0;
        const auto size = static_cast<std::uint32_t>(samples.size() * 2);
        ASSERT_EQ(buffer.Lock(offset, size, &region, &bytes, nullptr, nullptr), kDsOk);
        ASSERT_EQ(bytes, size);
        std::memcpy(region, samples.data(), size);
        ASSERT_EQ(buffer.Unlock(region, bytes, nullptr, 0), kDsOk);
    }

    // A new output whose mixed sound also goes to the file VELKGEN_SOUND_FILE names (the file is taken when
    // an output opens), playing a square wave for that many tenths of a second.
    void PlayIntoSoundFile(const std::string& path, int tenths) {
        // The old output is closed first so that the new one opens with the variable set, and the
        // variable is removed straight after so that no later output in this process opens the
        // same file.
        device.reset();
        setenv("VELKGEN_SOUND_FILE", path.c_str(), 1);
        ASSERT_EQ(CreateAudioDevice(nullptr, &device), kDsOk);
        unsetenv("VELKGEN_SOUND_FILE");
        // Four bytes hold two mono frames, so the loop alternates between 3000 and -3000 on each
        // output frame. Each step of 0.1 s adds 2205 frames. The buffer dies at the end of the
        // function while the device stays open for the caller to close.
        auto buffer = Buffer(4);
        Fill(*buffer, 0, {3000, -3000});
        buffer->Play(kDsbPlayLooping);
        for (int i = 0; i < tenths; ++i)
            VirtualClock::Advance(0.1);
        buffer->Stop();
    }

    std::unique_ptr<AudioDevice> device;
};

TEST_F(HeadlessSound, EnumerationListsTheDefaultEntryThenTheDevices) {
    // devices is the number of real outputs and stopAfter the entry at which the callback answers
    // false. The default entry comes on top of the outputs when there are some, so three devices
    // give four entries, and stopping after 2 leaves the default and the first.
    struct {
        int devices;
        int stopAfter;
        std::vector<std::string> listed;
    } cases[] = {
        {0, 99, {}},
        {1, 99, {"Primary Sound Driver", "Headless output 1"}},
        {3, 99, {"Primary Sound Driver", "Headless output 1", "Headless output 2", "Headless output 3"}},
        {3, 2, {"Primary Sound Driver", "Headless output 1"}},
    };
    for (const auto& c : cases) {
        HeadlessAudio::SetDeviceCount(c.devices);
        std::vector<std::string> listed;
        std::vector<bool> hasGuid;
        ASSERT_EQ(EnumerateAudioDevices([&](const AudioGuid* guid, const char* description, const char*) {
                      listed.push_back(description);
                      hasGuid.push_back(guid != nullptr);
                      // The default entry has a null guid. The others must open a device from
                      // inside the callback, while the enumeration is still running.
                      if (guid != nullptr) {
                          std::unique_ptr<AudioDevice> other;
                          EXPECT_EQ(CreateAudioDevice(guid, &other), kDsOk);
                      }
                      return static_cast<int>(listed.size()) < c.stopAfter;
                  }),
                  kDsOk);
        EXPECT_EQ(listed, c.listed);
        for (std::size_t i = 0; i < hasGuid.size(); ++i)
            EXPECT_EQ(hasGuid[i], i != 0);
    }
    // A guid that belongs to no device fails and leaves the pointer empty, even with three devices
    // present.
    AudioGuid unknown;
    unknown.bytes[0] = 42;
    std::unique_ptr<AudioDevice> none;
    EXPECT_EQ(CreateAudioDevice(&unknown, &none), kDsErrInvalidParam);
    EXPECT_EQ(none, nullptr);
}

TEST_F(HeadlessSound, BufferDescriptionsAreChecked) {
    const WaveFormat good = PcmFormat(22050, 16, 2);
    WaveFormat adpcm = good;
    adpcm.formatTag = 0x11;
    // Two channels of 16 bits need a block of 4 bytes, so a block of 2 contradicts the rest of the
    // format.
    WaveFormat misaligned = good;
    misaligned.blockAlign = 2;
    // The refused rows differ from an accepted one in a single respect; 3 bytes, for instance, is
    // less than one frame of 4.
    struct {
        const char* name;
        BufferDesc desc;
        AudioResult result;
    } cases[] = {
        {"primary", {kDsbCapsPrimaryBuffer, 0, nullptr}, kDsOk},
        {"primary with bytes", {kDsbCapsPrimaryBuffer, 1024, nullptr}, kDsErrInvalidParam},
        {"secondary", {0xE0, 1024, &good}, kDsOk},
        {"no format", {0xE0, 1024, nullptr}, kDsErrInvalidParam},
        {"too small", {0xE0, 3, &good}, kDsErrInvalidParam},
        {"too large", {0xE0, kDsbSizeMax + 1, &good}, kDsErrInvalidParam},
        {"not PCM", {0xE0, 1024, &adpcm}, kDsErrInvalidParam},
        {"misaligned", {0xE0, 1024, &misaligned}, kDsErrInvalidParam},
        {"3 channels", {0xE0, 1024, nullptr}, kDsErrInvalidParam},
        {"3D", {kDsbCapsCtrl3D, 1024, &good}, kDsOk},
    };
    WaveFormat three = PcmFormat(22050, 16, 3);
    // Index 8 is the "3 channels" row, which is completed here. A row added above it must move
    // this index too, or another case gets the three-channel format.
    cases[8].desc.format = &three;
    for (const auto& c : cases) {
        std::unique_ptr<SoundBuffer> buffer;
        EXPECT_EQ(device->CreateSoundBuffer(c.desc, &buffer), c.result) << c.name;
        EXPECT_EQ(buffer != nullptr, c.result == kDsOk) << c.name;
    }
    // 99 Hz is just below the range and 100000 Hz is still inside it, the same limits that GetCaps
    // reports in the device tests.
    EXPECT_FALSE(IsPlayableFormat(PcmFormat(99, 16, 1)));
    EXPECT_FALSE(IsPlayableFormat(PcmFormat(22050, 12, 1)));
    EXPECT_TRUE(IsPlayableFormat(PcmFormat(100000, 8, 1)));
}

TEST_F(HeadlessSound, ThePrimaryBufferHoldsTheOutputFormat) {
    std::unique_ptr<SoundBuffer> primary;
    // A primary buffer is described without size or format; its format is set afterwards and
    // belongs to the output, which is why it is read back from the back end. Two 16-bit channels
    // give 4 bytes a frame and 22050 * 4 = 88200 bytes a second.
    ASSERT_EQ(device->CreateSoundBuffer({kDsbCapsPrimaryBuffer, 0, nullptr}, &primary), kDsOk);
    const WaveFormat format = PcmFormat(22050, 16, 2);
    EXPECT_EQ(primary->SetFormat(&format), kDsOk);
    const WaveFormat now = HeadlessAudio::PrimaryFormat();
    EXPECT_EQ(now.samplesPerSec, 22050u);
    EXPECT_EQ(now.bitsPerSample, 16);
    EXPECT_EQ(now.channels, 2);
    EXPECT_EQ(now.blockAlign, 4);
    EXPECT_EQ(now.avgBytesPerSec, 88200u);
    const WaveFormat bad = PcmFormat(22050, 24, 2);
    EXPECT_EQ(primary->SetFormat(&bad), kDsErrInvalidParam);
    void* region;
    std::uint32_t bytes;
    EXPECT_EQ(primary->Lock(0, 4, &region, &bytes, nullptr, nullptr), kDsErrUnsupported);
}

TEST_F(HeadlessSound, LocksGiveOneOrTwoRegions) {
    auto buffer = Buffer(100);
    // In a 100-byte buffer a lock of 50 from 80 takes the 20 bytes up to the end, then 30 from the
    // start. The whole buffer is the longest lock; 0 or 101 bytes is refused.
    struct {
        std::uint32_t offset, bytes;
        bool askSecond;
        AudioResult result;
        std::uint32_t first, second;
    } cases[] = {
        {0, 100, true, kDsOk, 100, 0},
        {40, 20, true, kDsOk, 20, 0},
        {80, 50, true, kDsOk, 20, 30},
        {80, 50, false, kDsOk, 20, 0},            // no second region asked: stops at the end
        {100, 4, true, kDsErrInvalidParam, 0, 0}, // offset past the end
        {0, 0, true, kDsErrInvalidParam, 0, 0},
        {0, 101, true, kDsErrInvalidParam, 0, 0},
    };
    for (const auto& c : cases) {
        // Start values that differ from the expected ones: a failed lock must set r1 to null and
        // both counts to zero, not leave them alone. n2 must become 0 even when no second region
        // is asked for.
        void* r1 = reinterpret_cast<void*>(1);
        void* r2 = reinterpret_cast<void*>(1);
        std::uint32_t n1 = 7, n2 = 7;
        EXPECT_EQ(buffer->Lock(c.offset, c.bytes, &r1, &n1, c.askSecond ? &r2 : nullptr, &n2), c.result)
            << c.offset << "+" << c.bytes;
        EXPECT_EQ(n1, c.first) << c.offset << "+" << c.bytes;
        EXPECT_EQ(n2, c.second) << c.offset << "+" << c.bytes;
        EXPECT_EQ(r1 != nullptr, c.result == kDsOk);
        if (c.result == kDsOk) {
            EXPECT_EQ(buffer->Unlock(r1, n1, c.askSecond ? r2 : nullptr, n2), kDsOk);
        }
    }
    // One lock at a time, and the unlock must name the locked region.
    void* region;
    std::uint32_t bytes;
    ASSERT_EQ(buffer->Lock(0, 10, &region, &bytes, nullptr, nullptr), kDsOk);
    void* again;
    // Refused although bytes 20 to 29 do not overlap the 10 already locked.
    EXPECT_EQ(buffer->Lock(20, 10, &again, &bytes, nullptr, nullptr), kDsErrInvalidParam);
    int elsewhere;
    EXPECT_EQ(buffer->Unlock(&elsewhere, 10, nullptr, 0), kDsErrInvalidParam);
    EXPECT_EQ(buffer->Unlock(region, 10, nullptr, 0), kDsErrInvalidParam); // the failed unlock ended the lock
}

TEST_F(HeadlessSound, WrittenBytesReachTheMixerAtUnlockAndWrapAround) {
    auto buffer = Buffer(8);
    void *r1, *r2;
    std::uint32_t n1, n2;
    // The buffer is four frames and the lock covers it whole, starting at the last one. The first
    // region is therefore frame 3 and the second is frames 0 to 2, so the 400 in the first region
    // is heard last.
    ASSERT_EQ(buffer->Lock(6, 8, &r1, &n1, &r2, &n2), kDsOk);
    ASSERT_EQ(n1, 2u);
    ASSERT_EQ(n2, 6u);
    const std::int16_t tail = 400;
    const std::int16_t head[3] = {100, 200, 300};
    std::memcpy(r1, &tail, 2);
    std::memcpy(r2, head, 6);
    HeadlessAudio::StartCapture();
    ASSERT_EQ(buffer->Play(0), kDsOk); // nothing unlocked yet: silence
    // The division truncates to 181405 and the 1 rounds it up, which completes the fourth frame at
    // 181405.9 ns. Two such steps come to 362812 ns, just past the eighth frame at 362811.8.
    VirtualClock::AdvanceNanoseconds(4 * 1'000'000'000ll / 22050 + 1);
    ASSERT_EQ(buffer->Stop(), kDsOk);
    ASSERT_EQ(buffer->SetCurrentPosition(0), kDsOk);
    ASSERT_EQ(buffer->Unlock(r1, n1, r2, n2), kDsOk);
    ASSERT_EQ(buffer->Play(0), kDsOk);
    VirtualClock::AdvanceNanoseconds(4 * 1'000'000'000ll / 22050 + 1);
    const auto out = HeadlessAudio::Captured();
    // Eight stereo frames: four from the pass before the unlock, which must be silent, and four
    // from the pass after it.
    ASSERT_EQ(out.size(), 16u);
    const std::int16_t left[8] = {0, 0, 0, 0, 100, 200, 300, 400};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[2 * i], left[i]) << i;
        EXPECT_EQ(out[2 * i + 1], left[i]) << i;
    }
}

TEST_F(HeadlessSound, CursorsFollowTheVirtualClock) {
    auto buffer = Buffer(22050 * 2); // one second of 16-bit mono
    ASSERT_EQ(buffer->Play(kDsbPlayLooping), kDsOk);
    // 0.25 s is 5512.5 frames and only whole frames count, so 5512. At 0.75 s it is 16537; at 1.25
    // s, 27562 less one pass of 22050 is 5512 again, and ten more seconds are ten whole passes.
    struct {
        double seconds;
        std::uint32_t play;
    } steps[] = {{0.25, 5512 * 2}, {0.5, 16537 * 2}, {0.5, 5512 * 2}, {10.0, 5512 * 2}};
    for (const auto& s : steps) {
        VirtualClock::Advance(s.seconds);
        std::uint32_t play = 0, write = 0;
        ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), kDsOk);
        EXPECT_EQ(play, s.play) << s.seconds;
        EXPECT_EQ(write, play);
    }
    // Time that runs backwards counts as none, and a long jump costs nothing.
    VirtualClock::SetNanoseconds(0);
    std::uint32_t play = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 5512u * 2);
    // A billion seconds is 1e18 ns, still inside a signed 64-bit count, and about 2.2e13 frames,
    // far too many to mix one by one in a test.
    VirtualClock::Advance(1e9);
    std::uint32_t status = 0;
    ASSERT_EQ(buffer->GetStatus(&status), kDsOk);
    EXPECT_EQ(status, kDsbStatusPlaying | kDsbStatusLooping);

    auto once = Buffer(2205 * 2); // a tenth of a second, played once
    ASSERT_EQ(once->Play(0), kDsOk);
    // The buffer lasts 0.1 s: at 0.09 s it still plays, and at 0.11 s it has stopped by itself
    // with no status bit left.
    VirtualClock::Advance(0.09);
    ASSERT_EQ(once->GetStatus(&status), kDsOk);
    EXPECT_EQ(status, kDsbStatusPlaying);
    VirtualClock::Advance(0.02);
    ASSERT_EQ(once->GetStatus(&status), kDsOk);
    EXPECT_EQ(status, 0u);
}

TEST_F(HeadlessSound, VolumeAndPanRanges) {
    auto buffer = Buffer(64);
    struct {
        std::int32_t volume, pan;
        AudioResult result;
    } cases[] = {
        {0, 0, kDsOk},
        {-10000, -10000, kDsOk},
        {-10001, 0, kDsErrInvalidParam},
        {1, 0, kDsErrInvalidParam},
        {0, 10001, kDsErrInvalidParam},
        {0, -10001, kDsErrInvalidParam},
    };
    for (const auto& c : cases) {
        // Both setters are folded into one result. A refused volume skips SetPan, so the rows that
        // test a bad pan carry a valid volume.
        const AudioResult r =
            buffer->SetVolume(c.volume) != kDsOk ? kDsErrInvalidParam : buffer->SetPan(c.pan);
        EXPECT_EQ(r, c.result) << c.volume << " " << c.pan;
    }
    std::int32_t volume = 1, pan = 1;
    buffer->SetVolume(-600);
    buffer->SetPan(300);
    buffer->GetVolume(&volume);
    buffer->GetPan(&pan);
    EXPECT_EQ(volume, -600);
    EXPECT_EQ(pan, 300);
}

TEST_F(HeadlessSound, InjectedFailuresAndLostBuffers) {
    auto buffer = Buffer(64);
    // The count of 2 fails exactly two calls, and the third reaches the buffer again.
    HeadlessAudio::FailNext(AudioCall::Play, kDsErrAllocated, 2);
    EXPECT_EQ(buffer->Play(0), kDsErrAllocated);
    EXPECT_EQ(buffer->Play(0), kDsErrAllocated);
    EXPECT_EQ(buffer->Play(0), kDsOk);

    HeadlessAudio::FailNext(AudioCall::CreateDevice, kDsErrAllocated);
    std::unique_ptr<AudioDevice> other;
    EXPECT_EQ(CreateAudioDevice(nullptr, &other), kDsErrAllocated);
    HeadlessAudio::FailNext(AudioCall::Enumerate, kDsErrUnsupported);
    EXPECT_EQ(EnumerateAudioDevices([](const AudioGuid*, const char*, const char*) { return true; }),
              kDsErrUnsupported);

    HeadlessAudio::LoseAllBuffers();
    std::uint32_t status = 0;
    ASSERT_EQ(buffer->GetStatus(&status), kDsOk);
    // Loss replaces the other status bits, and until Restore both Lock and Play are refused.
    EXPECT_EQ(status, kDsbStatusBufferLost);
    void* region;
    std::uint32_t bytes;
    EXPECT_EQ(buffer->Lock(0, 4, &region, &bytes, nullptr, nullptr), kDsErrBufferLost);
    EXPECT_EQ(buffer->Play(0), kDsErrBufferLost);
    EXPECT_EQ(buffer->Restore(), kDsOk);
    EXPECT_EQ(buffer->Lock(0, 4, &region, &bytes, nullptr, nullptr), kDsOk);
    // The lock taken just above is still open, so the buffer is lost between Lock and Unlock, and
    // it is the unlock that must report it.
    HeadlessAudio::LoseAllBuffers();
    EXPECT_EQ(buffer->Unlock(region, bytes, nullptr, 0), kDsErrBufferLost);
}

TEST_F(HeadlessSound, TheCaptureIsWrittenAsAWavFile) {
    auto buffer = Buffer(8);
    Fill(*buffer, 0, {1000, -1000, 2000, -2000});
    HeadlessAudio::StartCapture();
    buffer->Play(kDsbPlayLooping);
    // 0.01 s is 220.5 frames, of which 220 are complete. The file then holds a 44-byte header and
    // 220 frames of 4 bytes, 924 bytes in all.
    VirtualClock::Advance(0.01);
    const auto captured = HeadlessAudio::Captured();
    ASSERT_EQ(captured.size(), 2u * 220);
    const auto path = std::filesystem::temp_directory_path() / "velk_headless_capture.wav";
    ASSERT_TRUE(HeadlessAudio::WriteCaptureWav(path.string()));
    std::ifstream in(path, std::ios::binary);
    std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    ASSERT_EQ(file.size(), 44u + 4 * 220);
    EXPECT_EQ(std::string(file.data(), 4), "RIFF");
    EXPECT_EQ(std::string(file.data() + 8, 8), "WAVEfmt ");
    std::int16_t first[4];
    std::memcpy(first, file.data() + 44, 8);
    // Samples alternate left and right, and the mono source is copied to both. Index 0 is the
    // first frame's left sample and index 2 the second's.
    EXPECT_EQ(first[0], 1000);
    EXPECT_EQ(first[2], -1000);
}

TEST_F(HeadlessSound, WithVelkgenSoundFileTheOutputGoesToThatFileToo) {
    const testing_files::TempFolder folder; // the file goes with it, whatever the test's end
    const auto path = folder.Path() / "sound.wav";
    PlayIntoSoundFile(path.string(), 1);
    // Whole while the output is still open (a program may end without closing it), and once it closes.
    for (const char* when : {"open", "closed"}) {
        SCOPED_TRACE(when);
        if (std::string(when) == "closed")
            device.reset();
        std::ifstream in(path, std::ios::binary);
        std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(file.size(), 44u + 4 * 2205);
        std::uint32_t riffBytes, dataBytes;
        std::memcpy(&riffBytes, file.data() + 4, 4);
        std::memcpy(&dataBytes, file.data() + 40, 4);
        // The header sizes must be right before the output closes as well. 2205 frames of 4 bytes
        // make 8820 bytes of data, and the RIFF size is that plus 36, the file length less its
        // first 8 bytes.
        EXPECT_EQ(riffBytes, 36u + 4 * 2205);
        EXPECT_EQ(dataBytes, 4u * 2205);
        std::int16_t samples[4];
        std::memcpy(samples, file.data() + 44, 8);
        EXPECT_EQ(samples[0], 3000);
        EXPECT_EQ(samples[1], 3000);
        EXPECT_EQ(samples[2], -3000);
    }
}

// A sound file that takes no bytes (a device or a file of the system's, a full disk) is named once, and the
// sound goes on without it.
TEST_F(HeadlessSound, ASoundFileThatTakesNothingIsNamedOnce) {
    std::string told;
    // The sink writes into told by reference. It is put back only after the device has closed, so
    // that a message given on closing is caught as well, and before told goes out of scope.
    const DebugSink previous = SetDebugSink([&](std::string_view text) { told += text; });
    // On Linux /dev/full opens normally and fails writes with ENOSPC, so the trouble shows up only
    // once sound is written. The second step of 0.1 s gives the output a chance to repeat the
    // warning, which it must not do.
    PlayIntoSoundFile("/dev/full", 2);
    device.reset();
    SetDebugSink(previous);
    EXPECT_EQ(told, "warning: VELKGEN_SOUND_FILE: /dev/full cannot be written (No space left on device): the "
                    "sound is not written to it\n");
}

} // namespace
