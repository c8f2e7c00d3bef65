// The device layer's notifications, frequency, master volume, 3D objects, caps, speakers and version, on
// the headless back end and the virtual clock.
#include "platform/audio.h"
#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/headless/audio_headless.h"
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace platform;

constexpr std::uint32_t kRate = 22050;

// The virtual nanosecond at which `frames` output frames have sounded.
std::int64_t FramesNs(std::uint64_t frames) {
    // Adding kRate - 1 rounds the division up, giving the first whole nanosecond by which the
    // frames are complete. For 500 frames the quotient is 22675736.96, so the result is 22675737;
    // rounding down would name an instant at which frame 500 is not yet reached.
    return static_cast<std::int64_t>((frames * 1'000'000'000ull + kRate - 1) / kRate);
}

// The back end and the virtual clock are static state shared between tests, so the fixture resets
// both before a test and the back end again after it. gtest runs TearDown before it destroys the
// fixture, so device still exists during that last Reset.
class AudioDevice2 : public testing::Test {
protected:
    void SetUp() override {
        HeadlessAudio::Reset();
        VirtualClock::SetNanoseconds(0);
        // The clock is set before the device is created, because a new output anchors its mixing
        // at the time it finds then. A fatal failure here keeps gtest from running the test body,
        // which uses device unchecked.
        ASSERT_EQ(CreateAudioDevice(nullptr, &device), kDsOk);
    }
    void TearDown() override { HeadlessAudio::Reset(); }

    // A 16-bit mono buffer of constant samples at the output rate.
    std::unique_ptr<SoundBuffer> Buffer(std::uint32_t frames, std::uint32_t flags,
                                        std::int16_t value = 1000) {
        const WaveFormat format = PcmFormat(kRate, 16, 1);
        std::unique_ptr<SoundBuffer> buffer;
        // EXPECT rather than ASSERT, since ASSERT needs a function returning void; the null check
        // below takes its place. The size is in bytes, two for each mono frame.
        EXPECT_EQ(device->CreateSoundBuffer({flags, frames * 2, &format}, &buffer), kDsOk);
        if (!buffer)
            return buffer;
        void* region = nullptr;
        std::uint32_t bytes = 0;
        // The lock starts at 0 and covers the whole buffer, so it comes back as one region and no
        // second one is asked for.
        EXPECT_EQ(buffer->Lock(0, frames * 2, &region, &bytes, nullptr, nullptr), kDsOk);
        std::vector<std::int16_t> samples(frames, value);
        std::memcpy(region, samples.data(), bytes);
        EXPECT_EQ(buffer->Unlock(region, bytes, nullptr, 0), kDsOk);
        return buffer;
    }

    static SoundNotify* NotifyOf(SoundBuffer& buffer) {
        SoundNotify* notify = nullptr;
        EXPECT_EQ(buffer.QueryNotify(&notify), kDsOk);
        return notify;
    }

    std::unique_ptr<AudioDevice> device;
};

constexpr std::uint32_t kNotifyFlags =
    kDsbCapsCtrlPositionNotify | kDsbCapsCtrlVolume | kDsbCapsCtrlFrequency;

TEST_F(AudioDevice2, NotificationsFireAtStartAtEachOffsetAndAtEveryWrap) {
    // The same instants whether the output is mixed (captured) or only moved on.
    for (const bool capturing : {false, true}) {
        // A new output, its mixing anchored at 0.
        device.reset();
        VirtualClock::SetNanoseconds(0);
        ASSERT_EQ(CreateAudioDevice(nullptr, &device), kDsOk);
        if (capturing)
            HeadlessAudio::StartCapture();
        auto buffer = Buffer(2205, kNotifyFlags); // a tenth of a second
        // Auto-reset events: a wait that succeeds clears the event, which lets the loop below wait
        // for atZero at each of its three firings.
        Event atZero(false, false), atMiddle(false, false), atEnd(false, false);
        // Offsets are in bytes. 4409 is the second byte of the last frame, 2204, and an offset
        // inside a frame fires once play has moved past that frame, not when the frame begins.
        const PositionNotify positions[] = {{0, &atZero}, {1000, &atMiddle}, {4409, &atEnd}};
        ASSERT_EQ(NotifyOf(*buffer)->SetNotificationPositions(3, positions), kDsOk);
        // WaitForAny answers with an index into this array. When two events are set together the
        // lower index is reported first, which is why the wrap is expected as 0 and then 2 at the
        // same instant.
        Event* const events[] = {&atZero, &atMiddle, &atEnd};
        ASSERT_EQ(buffer->Play(kDsbPlayLooping), kDsOk);
        struct {
            std::size_t event;
            std::int64_t ns;
        } expected[] = {
            {0, 0},              // starting from 0
            {1, FramesNs(500)},  // byte 1000 is frame 500
            {0, FramesNs(2205)}, // the wrap passes the last byte and 0 together
            {2, FramesNs(2205)},
            {1, FramesNs(2205 + 500)},
            {0, FramesNs(2 * 2205)},
        };
        for (const auto& e : expected) {
            // Nothing here advances the clock: the wait itself moves virtual time to the next
            // firing, so the exact nanosecond can be compared.
            EXPECT_EQ(WaitForAny(events), e.event) << capturing;
            EXPECT_EQ(VirtualClock::Nanoseconds(), e.ns) << e.event << " " << capturing;
        }
        ASSERT_EQ(buffer->Stop(), kDsOk);
        if (capturing) {
            // The last wait ended after two passes of 2205 frames, and each output frame holds two
            // samples: 8820 in all. The waits must therefore mix the time they cover when a
            // capture is on.
            EXPECT_EQ(HeadlessAudio::Captured().size(), 2u * 2 * 2205);
        }
        HeadlessAudio::StopCapture();
    }
}

TEST_F(AudioDevice2, APlayOnceBufferFiresToItsEndButNotZeroAgainAndAStoppedOrLostOneNothing) {
    auto buffer = Buffer(2205, kNotifyFlags);
    // Manual-reset events keep a firing visible until Reset. Byte 800 is frame 400, and byte 4408
    // begins the last frame, 2204.
    Event atZero(true, false), atEnd(true, false), atStart(true, false);
    const PositionNotify positions[] = {{0, &atZero}, {800, &atStart}, {4408, &atEnd}};
    ASSERT_EQ(NotifyOf(*buffer)->SetNotificationPositions(3, positions), kDsOk);
    ASSERT_EQ(buffer->SetCurrentPosition(800), kDsOk);
    ASSERT_EQ(buffer->Play(0), kDsOk);
    EXPECT_TRUE(WaitForEvent(atStart)); // the offset where play starts
    EXPECT_EQ(VirtualClock::Nanoseconds(), 0);
    EXPECT_TRUE(WaitForEvent(atEnd));
    // Play began at frame 400, so frame 2204 is reached 1804 output frames later.
    EXPECT_EQ(VirtualClock::Nanoseconds(), FramesNs(2204 - 400));
    // A one-shot voice goes back to position 0 when it ends, but that does not count as passing
    // offset 0 and must not signal it.
    EXPECT_FALSE(WaitForEvent(atZero, 1.0)); // it stopped at its end
    EXPECT_TRUE(atStart.IsSet());            // manual reset: still signalled
    // Left set, these two would end the WaitForAny further down at once and hide whether anything
    // new fired.
    atStart.Reset();
    atEnd.Reset();

    // Stopped: nothing, however long.
    EXPECT_FALSE(WaitForEvent(atZero, 1.0));
    // Lost while playing: nothing from then on.
    ASSERT_EQ(buffer->Play(kDsbPlayLooping), kDsOk);
    EXPECT_TRUE(WaitForEvent(atZero));
    atZero.Reset();
    // The clock has not moved since Play, so the buffer is lost before it reaches frame 400 or its
    // end.
    HeadlessAudio::LoseAllBuffers();
    Event* const events[] = {&atZero, &atStart, &atEnd};
    const std::int64_t lostAt = VirtualClock::Nanoseconds();
    // Half a second would hold five passes of this tenth-of-a-second loop. The wait runs to its
    // timeout and moves the clock by exactly that much.
    EXPECT_EQ(WaitForAny(events, 0.5), kWaitTimedOut);
    EXPECT_EQ(VirtualClock::Nanoseconds(), lostAt + 500'000'000);
}

TEST_F(AudioDevice2, NotificationPositionsAreCheckedAndSetOnlyWhileStopped) {
    auto plain = Buffer(100, kDsbCapsCtrlVolume);
    // A non-null start value shows that a refused query writes null instead of leaving the pointer
    // alone.
    SoundNotify* none = reinterpret_cast<SoundNotify*>(1);
    EXPECT_EQ(plain->QueryNotify(&none), kDsErrNoInterface);
    EXPECT_EQ(none, nullptr);
    auto buffer = Buffer(100, kNotifyFlags);
    SoundNotify* notify = NotifyOf(*buffer);
    Event event(false, false);
    // 100 frames of two bytes make 200, so 199 is the last offset that exists and 200 is the first
    // one outside.
    const PositionNotify outside[] = {{200, &event}};
    const PositionNotify noEvent[] = {{0, nullptr}};
    const PositionNotify good[] = {{10, &event}};
    EXPECT_EQ(notify->SetNotificationPositions(1, outside), kDsErrInvalidParam);
    EXPECT_EQ(notify->SetNotificationPositions(1, noEvent), kDsErrInvalidParam);
    EXPECT_EQ(notify->SetNotificationPositions(1, nullptr), kDsErrInvalidParam);
    ASSERT_EQ(buffer->Play(kDsbPlayLooping), kDsOk);
    // The positions themselves are valid, as the same call after Stop shows; the refusal comes
    // from the buffer playing.
    EXPECT_EQ(notify->SetNotificationPositions(1, good), kDsErrInvalidCall);
    ASSERT_EQ(buffer->Stop(), kDsOk);
    EXPECT_EQ(notify->SetNotificationPositions(1, good), kDsOk);
    EXPECT_EQ(notify->SetNotificationPositions(0, nullptr), kDsOk); // clears
    HeadlessAudio::FailNext(AudioCall::SetNotificationPositions, kDsErrInvalidCall);
    EXPECT_EQ(notify->SetNotificationPositions(1, good), kDsErrInvalidCall);
    HeadlessAudio::FailNext(AudioCall::QueryInterface, kDsErrNoInterface);
    EXPECT_EQ(buffer->QueryNotify(&notify), kDsErrNoInterface);
}

TEST_F(AudioDevice2, FrequencyChangesTheStepAndIsClamped) {
    auto buffer = Buffer(2205, kNotifyFlags);
    std::uint32_t hz = 0;
    EXPECT_EQ(buffer->GetFrequency(&hz), kDsOk);
    EXPECT_EQ(hz, kRate);
    // The rows run in order on one buffer, so a refused row reads what the earlier ones left: 99
    // leaves 22050 and 100001 leaves the 100000 before it. Setting 0 goes back to the rate the
    // buffer was created with. The last row sets the 11025 that the wait below relies on.
    struct {
        std::uint32_t set;
        AudioResult result;
        std::uint32_t read;
    } cases[] = {
        {99, kDsErrInvalidParam, kRate},      {100, kDsOk, 100}, {100000, kDsOk, 100000},
        {100001, kDsErrInvalidParam, 100000}, {0, kDsOk, kRate}, {11025, kDsOk, 11025},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(buffer->SetFrequency(c.set), c.result) << c.set;
        EXPECT_EQ(buffer->GetFrequency(&hz), kDsOk);
        EXPECT_EQ(hz, c.read) << c.set;
    }
    // At half its rate the buffer's frame 500 comes after 1000 output frames.
    Event middle(false, false);
    const PositionNotify positions[] = {{1000, &middle}};
    ASSERT_EQ(NotifyOf(*buffer)->SetNotificationPositions(1, positions), kDsOk);
    ASSERT_EQ(buffer->Play(0), kDsOk);
    EXPECT_TRUE(WaitForEvent(middle));
    EXPECT_EQ(VirtualClock::Nanoseconds(), FramesNs(1000));

    auto fixed = Buffer(100, kDsbCapsCtrlVolume);
    EXPECT_EQ(fixed->SetFrequency(11025), kDsErrControlUnavail);
    HeadlessAudio::FailNext(AudioCall::SetFrequency, kDsErrInvalidCall);
    EXPECT_EQ(buffer->SetFrequency(11025), kDsErrInvalidCall);
}

TEST_F(AudioDevice2, TheMasterVolumeScalesEachChannelOfTheOutput) {
    EXPECT_EQ(WaveOutDeviceCount(), 1);
    std::uint32_t word = 0;
    ASSERT_EQ(GetWaveOutVolume(&word), kDsOk);
    // The word packs two 16-bit volumes, the left channel in the low half and the right in the
    // high half, both full at the start.
    EXPECT_EQ(word, 0xFFFFFFFFu);
    auto buffer = Buffer(2205, kDsbCapsCtrlVolume, 8000);
    HeadlessAudio::StartCapture();
    ASSERT_EQ(buffer->Play(kDsbPlayLooping), kDsOk);
    // These 100 frames must sound at the old volume: a change may not reach back over time that
    // has already passed, which out[0] and out[1] check.
    VirtualClock::AdvanceNanoseconds(FramesNs(100));
    ASSERT_EQ(SetWaveOutVolume(0x40008000u), kDsOk); // left half, right a quarter
    ASSERT_EQ(GetWaveOutVolume(&word), kDsOk);
    EXPECT_EQ(word, 0x40008000u);
    VirtualClock::AdvanceNanoseconds(FramesNs(100));
    const auto out = HeadlessAudio::Captured();
    ASSERT_EQ(out.size(), 400u);
    EXPECT_EQ(out[0], 8000);
    EXPECT_EQ(out[1], 8000);
    EXPECT_EQ(out[398], 4000);
    EXPECT_EQ(out[399], 2000);

    HeadlessAudio::FailNext(AudioCall::WaveOutVolume, kDsErrInvalidParam);
    EXPECT_EQ(SetWaveOutVolume(0), kDsErrInvalidParam);
    HeadlessAudio::SetDeviceCount(0);
    EXPECT_EQ(WaveOutDeviceCount(), 0);
    EXPECT_EQ(GetWaveOutVolume(&word), kDsErrInvalidParam);
    EXPECT_EQ(SetWaveOutVolume(0xFFFFFFFFu), kDsErrInvalidParam);
}

TEST_F(AudioDevice2, MasterVolumeGainsAreExactAtTheEnds) {
    EXPECT_EQ(MasterVolumeGain(0xFFFFFFFFu).left, kUnityGain);
    EXPECT_EQ(MasterVolumeGain(0xFFFFFFFFu).right, kUnityGain);
    EXPECT_EQ(MasterVolumeGain(0).left, 0);
    // 0x8000 is slightly more than half of 0xFFFF. With a unity of 65536 the exact gain is just
    // above 32768.5, which rounds up to 32769.
    EXPECT_EQ(MasterVolumeGain(0x8000u).left, kUnityGain / 2 + 1); // 0x8000 / 0xFFFF, rounded
    EXPECT_EQ(MasterVolumeGain(0x8000u).right, 0);
}

TEST_F(AudioDevice2, ThreeDObjectsKeepTheirParametersAndPlayAsPlainBuffers) {
    std::unique_ptr<SoundBuffer> primary2D, primary3D;
    ASSERT_EQ(device->CreateSoundBuffer({kDsbCapsPrimaryBuffer, 0, nullptr}, &primary2D), kDsOk);
    // A listener is reached through a primary buffer, and only if it was made with kDsbCapsCtrl3D.
    ASSERT_EQ(device->CreateSoundBuffer({kDsbCapsPrimaryBuffer | kDsbCapsCtrl3D, 0, nullptr}, &primary3D),
              kDsOk);
    Sound3DListener* listener = nullptr;
    EXPECT_EQ(primary2D->QueryListener(&listener), kDsErrNoInterface);
    ASSERT_EQ(primary3D->QueryListener(&listener), kDsOk);
    Listener3D l;
    l.position = {1, 2, 3};
    l.rolloffFactor = 2;
    ASSERT_EQ(listener->SetAllParameters(&l, kDs3dImmediate), kDsOk);
    Listener3D back;
    ASSERT_EQ(listener->GetAllParameters(&back), kDsOk);
    EXPECT_EQ(back, l);
    Listener3D wrongSize;
    wrongSize.size = 60;
    EXPECT_EQ(listener->SetAllParameters(&wrongSize, kDs3dImmediate), kDsErrInvalidParam);
    HeadlessAudio::FailNext(AudioCall::Set3DParameters, kDsErrInvalidCall);
    EXPECT_EQ(listener->SetAllParameters(&l, kDs3dImmediate), kDsErrInvalidCall);

    auto flat = Buffer(100, kDsbCapsCtrlVolume, 3000);
    auto spatial = Buffer(100, kDsbCapsCtrl3D | kDsbCapsMute3DAtMaxDistance | kDsbCapsCtrlVolume, 3000);
    Sound3DBuffer* object = nullptr;
    EXPECT_EQ(flat->Query3DBuffer(&object), kDsErrNoInterface);
    ASSERT_EQ(spatial->Query3DBuffer(&object), kDsOk);
    Buffer3D b;
    b.position = {10, 0, -5};
    b.maxDistance = 50;
    // Deferred parameters read back at once, without a separate commit.
    ASSERT_EQ(object->SetAllParameters(&b, kDs3dDeferred), kDsOk);
    Buffer3D got;
    ASSERT_EQ(object->GetAllParameters(&got), kDsOk);
    EXPECT_EQ(got, b);
    // Wherever it stands, the 3D buffer sounds as a flat one.
    HeadlessAudio::StartCapture();
    ASSERT_EQ(spatial->Play(0), kDsOk);
    VirtualClock::AdvanceNanoseconds(FramesNs(50));
    const auto out = HeadlessAudio::Captured();
    // 50 stereo frames, both channels at the full 3000: neither the distance nor the sideways
    // position of 10 changes the gain or the balance.
    ASSERT_EQ(out.size(), 100u);
    EXPECT_EQ(out[0], 3000);
    EXPECT_EQ(out[99], 3000);
}

TEST_F(AudioDevice2, CapsSpeakersAndVersion) {
    DeviceCaps caps;
    ASSERT_EQ(device->GetCaps(&caps), kDsOk);
    EXPECT_EQ(caps.size, 96u);
    // These are the same limits that SetFrequency enforces in the frequency test.
    EXPECT_EQ(caps.minSecondarySampleRate, 100u);
    EXPECT_EQ(caps.maxSecondarySampleRate, 100000u);
    EXPECT_NE(caps.flags & kDsCapsSecondary16Bit, 0u);
    DeviceCaps small;
    small.size = 92;
    EXPECT_EQ(device->GetCaps(&small), kDsErrInvalidParam);
    HeadlessAudio::FailNext(AudioCall::GetCaps, kDsErrInvalidCall);
    EXPECT_EQ(device->GetCaps(&caps), kDsErrInvalidCall);

    std::uint32_t speakers = 0;
    ASSERT_EQ(device->GetSpeakerConfig(&speakers), kDsOk);
    EXPECT_EQ(speakers, SpeakerConfig(kDsSpeakerStereo, kDsSpeakerGeometryWide));
    HeadlessAudio::SetSpeakerConfig(kDsSpeakerHeadphone);
    // The device was created before the setting changed, so the configuration must be looked up at
    // the call, not kept from creation.
    ASSERT_EQ(device->GetSpeakerConfig(&speakers), kDsOk);
    EXPECT_EQ(speakers, kDsSpeakerHeadphone);
    HeadlessAudio::FailNext(AudioCall::GetSpeakerConfig, kDsErrInvalidCall);
    EXPECT_EQ(device->GetSpeakerConfig(&speakers), kDsErrInvalidCall);

    const SoundSystemVersion own = GetSoundSystemVersion();
    EXPECT_TRUE(own.hasResource && own.hasTranslation && own.hasFileVersion);
    int major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(own.fileVersion.c_str(), "%d.%d", &major, &minor), 2);
    // At least 4.5: a major above 4 passes with any minor, while 4.4 would not. Comparing the two
    // as numbers also puts 4.10 after 4.5, which a text comparison would not.
    EXPECT_TRUE(major > 4 || (major == 4 && minor >= 5)) << own.fileVersion;
    HeadlessAudio::SetSoundSystemVersion({false, false, false, ""});
    EXPECT_FALSE(GetSoundSystemVersion().hasResource);
}

} // namespace
