/*
 * Drives the SysSnd sound layer against a headless audio device and a virtual clock, so that a
 * test decides when a device call fails and how much time passes. A test initialises the layer,
 * makes a sound by claiming a handle, locking its buffer, copying samples in and unlocking it,
 * then checks return codes, cursors or the captured output. Reports from the layer land in two
 * shared lists, and most failure tests compare those lists word for word. Since the lists, the
 * device and the clock are all global, they are reset before each test and before each case of the
 * tests that start the device again. The last test hands its captured sound to the sox program to
 * measure levels.
 */
#include "engine/media/sys_snd.h"
#include "platform/audio_output.h"
#include "platform/clock.h"
#include "platform/headless/audio_headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using platform::AudioCall;
using platform::HeadlessAudio;

// Both lists are globals because the reporters that fill them capture nothing. They store copies
// of the text, so a reported view need not outlive the call.
std::vector<std::string> g_warnings;
std::vector<std::string> g_fatals;

// Builds the tail of an expected report from the same constant that is passed to FailNext, so the
// two cannot drift apart.
std::string Result(platform::AudioResult r) {
    return "Result=" + std::to_string(r);
}

class SysSnd : public testing::Test {
protected:
    // Also called by hand in the tests that loop over cases, so it has to bring the device, clock
    // and lists back to the start no matter what ran before.
    void SetUp() override {
        HeadlessAudio::Reset();
        platform::VirtualClock::SetNanoseconds(0);
        g_warnings.clear();
        g_fatals.clear();
        SysSnd_SetReporters([](std::string_view t) { g_warnings.emplace_back(t); },
                            [](std::string_view t) { g_fatals.emplace_back(t); });
    }
    // The layer is ended while the recorders are still installed, and they are removed only
    // afterwards. Tests that call this themselves have it run once more by the framework, so
    // ending twice in a row must work.
    void TearDown() override {
        SysSnd_End();
        SysSnd_SetReporters(nullptr, nullptr);
    }

    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with a
    // device that may not be ready.
    void Init() {
        ASSERT_EQ(SysSnd_MainInit(&window_), 1);
        ASSERT_TRUE(g_fatals.empty());
        ASSERT_TRUE(g_warnings.empty());
    }

    // A buffer on a new handle holding the samples.
    SoundHandle Sound(const std::vector<std::int16_t>& samples, int channels = 1, int rate = 22050) {
        // Starts at -1 because handles are handed out from 1, so a call that never writes the
        // handle shows up.
        SoundHandle handle = -1;
        // Samples count all channels together at two bytes each: 32 samples make 64 bytes, whether
        // mono or stereo.
        const int bytes = static_cast<int>(samples.size() * 2);
        // The last argument is a fixed handle. With 0 there and somewhere to store the result, the
        // layer picks a free handle itself.
        EXPECT_EQ(SysSnd_GetSoundBuffer(0, rate, bytes, 16, channels, &handle, 0), 0);
        void* region = nullptr;
        int locked = 0;
        EXPECT_EQ(SysSnd_LockSoundBuffer(handle, 0, bytes, &region, &locked), 0);
        EXPECT_EQ(locked, bytes);
        // The EXPECT checks above do not stop the function, so a refused lock reaches this point
        // with a null region.
        if (region != nullptr)
            std::memcpy(region, samples.data(), static_cast<std::size_t>(bytes));
        EXPECT_EQ(SysSnd_UnlockSoundBuffer(handle), 0);
        return handle;
    }

    // Only its address is used, as a window that is not null. A null window makes the
    // initialisation fail.
    int window_ = 0;
};

// Frames are spaced for 22050 Hz, so 441 Hz has a period of exactly 50 frames. Lengths of 1000 or
// 22050 frames then hold whole periods and loop without a jump. The amplitude must stay within 16
// bits.
std::vector<std::int16_t> Sine(std::size_t frames, double frequency, double amplitude) {
    std::vector<std::int16_t> s(frames);
    for (std::size_t i = 0; i < frames; ++i)
        s[i] = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2 * M_PI * frequency * double(i) / 22050)));
    return s;
}

TEST_F(SysSnd, WithoutASoundCardTheGameGoesOnSilent) {
    struct {
        const char* name;
        int devices;
        bool failSecondDevice;
    } cases[] = {
        {"no device", 0, false},
        {"only the default entry", 1, true},
    };
    for (const auto& c : cases) {
        // The framework has already run SetUp once; repeating it keeps the first case's warning
        // and device count out of the second.
        SetUp();
        HeadlessAudio::SetDeviceCount(c.devices);
        if (c.failSecondDevice) {
            // The default entry is created; the device behind it cannot be.
            HeadlessAudio::FailNext(AudioCall::CreateDevice, platform::kDsErrAllocated, 1, 1);
        }
        EXPECT_EQ(SysSnd_MainInit(&window_), 0) << c.name;
        // A missing card is a warning and not a fatal report, with the same text whether no device
        // is listed or the listed one cannot be created.
        EXPECT_EQ(g_warnings, std::vector<std::string>{"SysSnd_MainInit (no soundcard)"}) << c.name;
        EXPECT_TRUE(g_fatals.empty()) << c.name;
        // The 7s are values the calls should overwrite: the cursors become 0 and the status -1,
        // even with no device.
        int play = 7, write = 7, status = 7;
        EXPECT_EQ(SysSnd_SetSoundVolume(1, -600), 0);
        EXPECT_EQ(SysSnd_SetSoundPan(1, 100), 0);
        EXPECT_EQ(SysSnd_SetSoundPosition(1, 64), 0);
        EXPECT_EQ(SysSnd_StopSound(1), 0);
        EXPECT_EQ(SysSnd_UnlockSoundBuffer(1), 0);
        EXPECT_EQ(SysSnd_GetSoundPosition(1, &play, &write), 0);
        EXPECT_EQ(SysSnd_GetSoundStatus(1, &status), 0);
        SysSnd_ReleaseSoundBuffer(1);
        EXPECT_EQ(play, 0);
        EXPECT_EQ(write, 0);
        EXPECT_EQ(status, -1);
        EXPECT_TRUE(g_fatals.empty()) << c.name;
        TearDown();
    }
}

TEST_F(SysSnd, TheFirstDeviceGetsThePrimaryFormat) {
    Init();
    // The derived fields follow from the others: 2 channels of 16 bits make 4 bytes a frame, and
    // 22050 frames of 4 bytes make 88200 bytes a second.
    const platform::WaveFormat f = HeadlessAudio::PrimaryFormat();
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.samplesPerSec, 22050u);
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_EQ(f.blockAlign, 4);
    EXPECT_EQ(f.avgBytesPerSec, 88200u);
}

TEST_F(SysSnd, EnumerationStopsAtSixteenDevices) {
    HeadlessAudio::SetDeviceCount(30);
    ASSERT_EQ(SysSnd_MainInit(&window_), 1);
    // MainInit succeeded just before, and enumerating again still gives 16 out of the 30 offered,
    // so the count does not add up over calls.
    EXPECT_EQ(SysSnd_EnumSoundCard(), 16);
    EXPECT_TRUE(g_fatals.empty());
}

TEST_F(SysSnd, DeviceFailuresAndTheirReports) {
    using namespace platform;
    struct {
        const char* name;
        AudioCall call;
        AudioResult result;
        int mainInit;
        // Compared whole and in order, including the uneven spacing and wording that differ from
        // one error code to the next. An empty list means that the failure shows only in the
        // return value.
        std::vector<std::string> fatals;
    } cases[] = {
        {"busy",
         AudioCall::SetCooperativeLevel,
         kDsErrAllocated,
         0,
         {"DSEnumProc() erreur Set Cooperative level : DSERR_ALLOCATED"}},
        {"bad parameter",
         AudioCall::SetCooperativeLevel,
         kDsErrInvalidParam,
         0,
         {"DSEnumProc() erreur Set Cooperative level: DSERR_INVALIDPARAM"}},
        {"uninitialised",
         AudioCall::SetCooperativeLevel,
         kDsErrUninitialized,
         0,
         {"DSound ERROR erreur Set Cooperative level :DSERR_UNINITIALIZED"}},
        {"unsupported",
         AudioCall::SetCooperativeLevel,
         kDsErrUnsupported,
         0,
         {"DSEnumProc() erreur Set Cooperative level :DSERR_UNSUPPORTED"}},
        {"another code", AudioCall::SetCooperativeLevel, kDsErrBufferLost, 0, {}},
        {"no device object", AudioCall::CreateDevice, kDsErrAllocated, 0, {}},
        {"enumeration", AudioCall::Enumerate, kDsErrUnsupported, 0, {"SysSnd_EnumSoundCard()"}},
        {"primary buffer",
         AudioCall::CreateBuffer,
         kDsErrAllocated,
         0,
         {"SysSnd_InitSoundCard() create buffer Primary sound:" + Result(kDsErrAllocated),
          "SysSnd_MainInit"}},
        {"primary format",
         AudioCall::SetFormat,
         kDsErrInvalidParam,
         0,
         {"SysSnd_InitSoundCard(): SetFormat(): " + Result(kDsErrInvalidParam), "SysSnd_MainInit"}},
    };
    for (const auto& c : cases) {
        SetUp();
        // Set after SetUp, whose reset comes first, and before MainInit, which makes the call that
        // is to fail. Failures of the primary buffer or its format give two reports: one from the
        // card's initialisation, then one from MainInit.
        HeadlessAudio::FailNext(c.call, c.result);
        EXPECT_EQ(SysSnd_MainInit(&window_), c.mainInit) << c.name;
        EXPECT_EQ(g_fatals, c.fatals) << c.name;
        TearDown();
    }
    // Without a window the device cannot be made exclusive.
    SetUp();
    // No failure is arranged here; the null window alone brings the invalid-parameter report. The
    // framework's own TearDown closes this last round.
    EXPECT_EQ(SysSnd_MainInit(nullptr), 0);
    EXPECT_EQ(g_fatals,
              std::vector<std::string>{"DSEnumProc() erreur Set Cooperative level: DSERR_INVALIDPARAM"});
}

TEST_F(SysSnd, DeviceNumbersOutsideTheTable) {
    Init();
    SoundHandle handle = 5;
    // Device 2 is refused although enumeration can reach sixteen, 16 is one past the last possible
    // index, and -1 gets the same "too High" text.
    for (int device : {2, 16, -1}) {
        g_fatals.clear();
        EXPECT_EQ(SysSnd_InitSoundCard(device, 22050, 16, 2), 1);
        EXPECT_EQ(SysSnd_GetSoundBuffer(device, 22050, 64, 16, 1, &handle, 0), 1);
        // A refused device number clears the caller's handle to 0, which is never a usable handle.
        EXPECT_EQ(handle, 0);
        EXPECT_EQ(g_fatals, (std::vector<std::string>{"SysSnd_InitSoundCard() : NumSoundCard too High",
                                                      "GetSoundBuffer() NumSoundCard too High"}));
    }
}

TEST_F(SysSnd, HandlesAreHandedOutFromOneAndReused) {
    Init();
    std::vector<std::int16_t> pcm(32, 100);
    EXPECT_EQ(Sound(pcm), 1);
    EXPECT_EQ(Sound(pcm), 2);
    EXPECT_EQ(Sound(pcm), 3);
    SysSnd_ReleaseSoundBuffer(2);
    // The search takes the lowest free number, so 2 returns before 4 is tried.
    EXPECT_EQ(Sound(pcm), 2); // the freed handle comes back first

    SoundHandle handle = -1;
    // These claims take handles without making buffers. Three are in use already, so 4 to 255 are
    // the 252 that remain.
    for (int expected = 4; expected < kSysSndMaxHandles; ++expected) {
        ASSERT_EQ(SysSnd_GetSoundBufferHandle(0, &handle), 0);
        ASSERT_EQ(handle, expected);
    }
    EXPECT_TRUE(g_fatals.empty());
    // The 256th at once: 255 handles are all there are.
    EXPECT_EQ(SysSnd_GetSoundBufferHandle(0, &handle), 1);
    EXPECT_EQ(handle, 0);
    // Creating a buffer needs a handle first, so it fails with the same report as the bare claim,
    // which makes two in the list.
    EXPECT_EQ(SysSnd_GetSoundBuffer(0, 22050, 64, 16, 1, &handle, 0), 1);
    EXPECT_EQ(g_fatals,
              std::vector<std::string>(2, "SysSnd_GetSoundBufferHandle() :too many handle opened!"));

    // Freeing returns the number it was given. With the rest of the table full, 200 is the only
    // one the next claim can find.
    EXPECT_EQ(SysSnd_FreeSoundBufferHandle(200), 200);
    EXPECT_EQ(SysSnd_GetSoundBufferHandle(0, &handle), 0);
    EXPECT_EQ(handle, 200);
    // Numbers that name no slot are handed back too, so the return value does not tell whether
    // anything was freed.
    EXPECT_EQ(SysSnd_FreeSoundBufferHandle(0), 0);
    EXPECT_EQ(SysSnd_FreeSoundBufferHandle(999), 999);
}

TEST_F(SysSnd, FixedHandles) {
    Init();
    // With a fixed handle the caller knows the number already, so there is nowhere to store it;
    // playing 9 shows that the buffer sits there.
    EXPECT_EQ(SysSnd_GetSoundBuffer(0, 22050, 64, 16, 1, nullptr, 9), 0);
    EXPECT_EQ(SysSnd_PlaySound(9, 0), 0);
    EXPECT_TRUE(g_fatals.empty());
    // A fixed handle in use, or outside the table, is refused; a fixed handle of 0 quietly.
    EXPECT_EQ(SysSnd_GetSoundBuffer(0, 22050, 64, 16, 1, nullptr, 9), 1);
    EXPECT_EQ(SysSnd_GetSoundBuffer(0, 22050, 64, 16, 1, nullptr, 256), 1);
    EXPECT_EQ(SysSnd_GetSoundBuffer(0, 22050, 64, 16, 1, nullptr, 0), 1);
    // Three refusals give two reports: 9 in use and 256 outside the table are reported, 0 is not.
    EXPECT_EQ(g_fatals,
              std::vector<std::string>(2, "SysSnd_GetSoundBufferHandle() :too many handle opened!"));
    // The automatic search skips the claimed handle.
    SoundHandle handle = 0;
    // Nine claims with 9 already taken give 1 to 8 and then 10.
    for (int i = 1; i <= 9; ++i)
        SysSnd_GetSoundBufferHandle(0, &handle);
    EXPECT_EQ(handle, 10);
}

TEST_F(SysSnd, AFailedBufferCreationGivesItsHandleBack) {
    Init();
    HeadlessAudio::FailNext(AudioCall::CreateBuffer, platform::kDsErrAllocated);
    SoundHandle handle = -1;
    EXPECT_EQ(SysSnd_GetSoundBuffer(0, 22050, 64, 16, 1, &handle, 0), 1);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(g_fatals, std::vector<std::string>{"SysSnd_GetSoundBuffer(): erreur create buffer sound: " +
                                                 Result(platform::kDsErrAllocated)});
    // Getting handle 1 proves that the failed creation freed it; a leaked one would make this 2.
    EXPECT_EQ(Sound(std::vector<std::int16_t>(8)), 1);
    // An impossible format is refused by the device the same way.
    g_fatals.clear();
    // 12 bits a sample is the bad field. The device itself refuses it, so the report carries its
    // invalid-parameter result.
    EXPECT_EQ(SysSnd_GetSoundBuffer(0, 22050, 64, 12, 1, &handle, 0), 1);
    EXPECT_EQ(g_fatals, std::vector<std::string>{"SysSnd_GetSoundBuffer(): erreur create buffer sound: " +
                                                 Result(platform::kDsErrInvalidParam)});
}

TEST_F(SysSnd, AfterTheEndNoDeviceMakesBuffers) {
    Init();
    SysSnd_End();
    SoundHandle handle = 77;
    // After the end this returns 0 although no buffer exists, so a caller cannot take 0 here as
    // proof of a usable handle.
    EXPECT_EQ(SysSnd_GetSoundBuffer(0, 22050, 64, 16, 1, &handle, 0), 0);
    EXPECT_EQ(handle, 77); // untouched, so a later report names the caller's own handle
    EXPECT_FALSE(HeadlessAudio::OutputOpen());
    EXPECT_TRUE(g_fatals.empty());
    void* region = nullptr;
    int locked = 0;
    // The missing buffer comes to light only at the lock, whose report holds the handle, offset
    // and length that were asked for.
    EXPECT_EQ(SysSnd_LockSoundBuffer(handle, 0, 16, &region, &locked), 1);
    EXPECT_EQ(g_fatals,
              std::vector<std::string>{
                  "SysSnd_LockSoundBuffer(BufferSound[77]= NULL  SoundHandle=77  Offset=0 Len=16)"});
}

// Handles outside the table, or without a buffer, are "no buffer": the calls that allow it do nothing.
TEST_F(SysSnd, HandlesWithoutABuffer) {
    Init();
    const SoundHandle stopped = Sound(std::vector<std::int16_t>(64, 500));
    SysSnd_PlaySound(stopped, 1);
    SysSnd_StopSound(stopped);
    SysSnd_ReleaseSoundBuffer(stopped);
    // Covers a handle that was played and released, 0 which is never handed out, -1 below the
    // table, 256 just past its end, and numbers far beyond it.
    for (SoundHandle handle : {stopped, 0, -1, 256, 100000, 0x7F7F7F7F}) {
        g_fatals.clear();
        int play = 7, write = 7, status = 7;
        EXPECT_EQ(SysSnd_SetSoundVolume(handle, -600), 0);
        EXPECT_EQ(SysSnd_SetSoundPan(handle, 100), 0);
        EXPECT_EQ(SysSnd_SetSoundPosition(handle, 64), 0);
        EXPECT_EQ(SysSnd_StopSound(handle), 0);
        EXPECT_EQ(SysSnd_UnlockSoundBuffer(handle), 0);
        EXPECT_EQ(SysSnd_GetSoundPosition(handle, &play, &write), 0);
        EXPECT_EQ(SysSnd_GetSoundStatus(handle, &status), 0);
        // For the first handle this is a second release, which must do nothing and report nothing.
        SysSnd_ReleaseSoundBuffer(handle);
        EXPECT_EQ(play, 0);
        EXPECT_EQ(write, 0);
        EXPECT_EQ(status, -1);
        EXPECT_TRUE(g_fatals.empty()) << handle;
        // Playing and locking are the two calls that do not accept a missing buffer; each returns
        // 1 and adds a report.
        EXPECT_EQ(SysSnd_PlaySound(handle, 0), 1);
        // Starts as a real address, and the length as 7, to show that a refused lock clears both
        // and leaves no stale pointer to write through.
        void* region = &status;
        int locked = 7;
        EXPECT_EQ(SysSnd_LockSoundBuffer(handle, 16, 32, &region, &locked), 1);
        EXPECT_EQ(region, nullptr);
        EXPECT_EQ(locked, 0);
        const std::string h = std::to_string(handle);
        EXPECT_EQ(g_fatals,
                  (std::vector<std::string>{"SysSnd_PlaySound() : Result=123456",
                                            "SysSnd_LockSoundBuffer(BufferSound[" + h +
                                                "]= NULL  SoundHandle=" + h + "  Offset=16 Len=32)"}));
    }
}

TEST_F(SysSnd, DeviceErrorsOnABufferAreReportedWithTheirResult) {
    using namespace platform;
    Init();
    // 64 samples make 128 bytes, so the position of 4096 used below lies past the end.
    const SoundHandle h = Sound(std::vector<std::int16_t>(64, 500));
    // Stops when the lock is refused. Going on to unlock would add a second report and hide which
    // call failed.
    const auto lockAndUnlock = [&] {
        void* region;
        int locked;
        if (SysSnd_LockSoundBuffer(h, 0, 16, &region, &locked) != 0)
            return 1;
        return SysSnd_UnlockSoundBuffer(h);
    };
    // The loss has to come between the two calls: a buffer lost earlier would already be restored
    // by the lock.
    const auto unlockLost = [&] {
        void* region;
        int locked;
        SysSnd_LockSoundBuffer(h, 0, 16, &region, &locked);
        HeadlessAudio::LoseAllBuffers();
        return SysSnd_UnlockSoundBuffer(h);
    };
    int play, write, status;
    struct {
        const char* name;
        // Runs right before the call under test, so an arranged failure is not used up by other
        // calls.
        std::function<void()> arrange;
        std::function<int()> act;
        int result;
        std::vector<std::string> fatals;
    } cases[] = {
        {"volume",
         [] { HeadlessAudio::FailNext(AudioCall::SetVolume, kDsErrAllocated); },
         [&] { return SysSnd_SetSoundVolume(h, -600); },
         1,
         {"SysSnd_SetSoundVolume(): " + Result(kDsErrAllocated)}},
        {"volume out of range",
         [] {},
         [&] { return SysSnd_SetSoundVolume(h, 10); },
         1,
         {"SysSnd_SetSoundVolume(): " + Result(kDsErrInvalidParam)}},
        {"pan",
         [] { HeadlessAudio::FailNext(AudioCall::SetPan, kDsErrAllocated); },
         [&] { return SysSnd_SetSoundPan(h, 0); },
         1,
         {"SysSnd_SetSoundPan() : " + Result(kDsErrAllocated)}},
        {"position",
         [] {},
         [&] { return SysSnd_SetSoundPosition(h, 4096); },
         1,
         {"DSound ERROR:erreur Set position buffer sound offset=4096"}},
        {"play",
         [] { HeadlessAudio::FailNext(AudioCall::Play, kDsErrAllocated); },
         [&] { return SysSnd_PlaySound(h, 1); },
         1,
         {"SysSnd_PlaySound() : " + Result(kDsErrAllocated)}},
        {"stop",
         [] { HeadlessAudio::FailNext(AudioCall::Stop, kDsErrAllocated); },
         [&] { return SysSnd_StopSound(h); },
         1,
         {"SysSnd_StopSound() : " + Result(kDsErrAllocated)}},
        {"lock",
         [] { HeadlessAudio::FailNext(AudioCall::Lock, kDsErrAllocated); },
         lockAndUnlock,
         1,
         {"SysSnd_LockSoundBuffer() : " + Result(kDsErrAllocated)}},
        {"lock of a lost buffer, restored", [] { HeadlessAudio::LoseAllBuffers(); }, lockAndUnlock, 0, {}},
        {"lock of a lost buffer, not restored",
         [] {
             // Two things must go wrong here: the loss makes the lock try a restore, and the
             // restore is then made to fail. With the loss alone the lock succeeds, as in the case
             // before.
             HeadlessAudio::LoseAllBuffers();
             HeadlessAudio::FailNext(AudioCall::Restore, kDsErrAllocated);
         },
         lockAndUnlock,
         1,
         {"SysSnd_LockSoundBuffer() :Restore():" + Result(kDsErrAllocated)}},
        {"unlock",
         [] { HeadlessAudio::FailNext(AudioCall::Unlock, kDsErrAllocated); },
         lockAndUnlock,
         1,
         {"SysSnd_UnlockSoundBuffer()  :" + Result(kDsErrAllocated)}},
        {"unlock without a lock",
         [] {},
         [&] { return SysSnd_UnlockSoundBuffer(h); },
         1,
         {"SysSnd_UnlockSoundBuffer()  :" + Result(kDsErrInvalidParam)}},
        {"unlock of a lost buffer, restored", [] {}, unlockLost, 0, {}},
        {"unlock of a lost buffer, not restored",
         [] { HeadlessAudio::FailNext(AudioCall::Restore, kDsErrAllocated); },
         unlockLost,
         1,
         {"SysSnd_UnlockSoundBuffer() : Restore():" + Result(kDsErrAllocated)}},
        {"position read, restored",
         [] { HeadlessAudio::FailNext(AudioCall::GetStatus, kDsErrAllocated); },
         [&] { return SysSnd_GetSoundPosition(h, &play, &write); },
         0,
         {}},
        {"position read, not restored",
         [] {
             // The failed status read sends the layer to restore the buffer. The two failures have
             // different codes, so the expected report shows that the restore's result is the one
             // passed on.
             HeadlessAudio::FailNext(AudioCall::GetStatus, kDsErrAllocated);
             HeadlessAudio::FailNext(AudioCall::Restore, kDsErrUnsupported);
         },
         [&] { return SysSnd_GetSoundPosition(h, &play, &write); },
         1,
         {"SysSnd_GetSoundPosition() erreur restore position: " + Result(kDsErrUnsupported)}},
        {"status read, not restored",
         [] {
             // Same pair of failures as for the position read, this time through the status call,
             // whose report has its own wording.
             HeadlessAudio::FailNext(AudioCall::GetStatus, kDsErrAllocated);
             HeadlessAudio::FailNext(AudioCall::Restore, kDsErrUnsupported);
         },
         [&] { return SysSnd_GetSoundStatus(h, &status); },
         1,
         {"SysSnd_GetSoundStatus() : erreur restore position: " + Result(kDsErrUnsupported)}},
    };
    for (const auto& c : cases) {
        // Drops whatever the clean-up of the previous case may have reported, so each case sees
        // only its own reports.
        g_fatals.clear();
        c.arrange();
        EXPECT_EQ(c.act(), c.result) << c.name;
        EXPECT_EQ(g_fatals, c.fatals) << c.name;
        g_fatals.clear();
        SysSnd_StopSound(h);
        // Whatever the case left lost is usable again.
        HeadlessAudio::Reset();
        void* region;
        int locked;
        // All cases share one buffer. Locking restores a lost one, so this lock repairs it for the
        // next case; the unlock follows only if the lock was granted.
        if (SysSnd_LockSoundBuffer(h, 0, 4, &region, &locked) == 0)
            SysSnd_UnlockSoundBuffer(h);
    }
}

TEST_F(SysSnd, CursorsAndStatusOnTheVirtualClock) {
    Init();
    // 44100 samples in two channels are 22050 frames of 4 bytes. Positions are in bytes, so the
    // buffer is 88200 long.
    const SoundHandle h = Sound(std::vector<std::int16_t>(22050 * 2, 100), 2); // one second of stereo
    int status = 0, play = -1, write = -1;
    SysSnd_GetSoundStatus(h, &status);
    EXPECT_EQ(status, 0);
    // Byte 4000 is frame 1000, where the expected positions below begin.
    ASSERT_EQ(SysSnd_SetSoundPosition(h, 4000), 0);
    ASSERT_EQ(SysSnd_PlaySound(h, 1), 0);
    SysSnd_GetSoundStatus(h, &status);
    EXPECT_EQ(status, 5); // playing and looping
    platform::VirtualClock::Advance(0.1);
    SysSnd_GetSoundPosition(h, &play, &write);
    // A tenth of a second is 2205 frames or 8820 bytes, which puts the cursor at 12820.
    EXPECT_EQ(play, 4000 + 2205 * 4);
    EXPECT_EQ(write, play);
    platform::VirtualClock::Advance(0.95);
    SysSnd_GetSoundPosition(h, &play, &write);
    // 1.05 seconds in all are 23152.5 frames, cut to 23152. From frame 1000 that passes the end
    // once and lands on frame 2102, byte 8408.
    EXPECT_EQ(play, (1000 + 23152 - 22050) * 4);
    SysSnd_StopSound(h);
    platform::VirtualClock::Advance(1);
    SysSnd_GetSoundPosition(h, &play, &write);
    // Time went on for a second after the stop, yet the cursor stays where the stop left it.
    EXPECT_EQ(play, (1000 + 23152 - 22050) * 4);
    SysSnd_GetSoundStatus(h, &status);
    EXPECT_EQ(status, 0);

    SysSnd_SetSoundPosition(h, 0);
    SysSnd_PlaySound(h, 0);
    // Slightly more than the buffer's one second, so that the end has surely been passed.
    platform::VirtualClock::Advance(1.01);
    SysSnd_GetSoundStatus(h, &status);
    EXPECT_EQ(status, 0); // a one-shot sound ends by itself
    SysSnd_GetSoundPosition(h, &play, &write);
    // A sound that ran out leaves its cursor at the start, unlike a stopped one, which keeps its
    // place.
    EXPECT_EQ(play, 0);
}

TEST_F(SysSnd, ALoopRepeatsItsBufferAndAOneShotPlaysItOnce) {
    Init();
    const auto tone = Sine(1000, 441, 10000);
    const SoundHandle loop = Sound(tone);
    // Begun before playing. The clock stands still between calls, so the first captured frame is
    // the first frame of the loop.
    HeadlessAudio::StartCapture();
    SysSnd_PlaySound(loop, 1);
    platform::VirtualClock::Advance(0.5);
    // Half a second is 11025 frames: eleven full passes of the 1000 and 25 frames of a twelfth.
    SysSnd_StopSound(loop);
    const SoundHandle once = Sound(tone);
    SysSnd_PlaySound(once, 0);
    platform::VirtualClock::Advance(0.5);
    const auto out = HeadlessAudio::Captured();
    // The capture runs on through both halves and is stereo, hence two values for each of the
    // 22050 frames.
    ASSERT_EQ(out.size(), 22050u * 2);
    const std::size_t half = 11025;
    // Even entries are the left channel; the modulo repeats the tone just as the loop should.
    for (std::size_t i = 0; i < half; ++i)
        ASSERT_EQ(out[2 * i], tone[i % 1000]) << i;
    // The second half starts at frame 11025: 1000 frames of tone, then silence to the end.
    for (std::size_t i = 0; i < half; ++i)
        ASSERT_EQ(out[2 * (half + i)], i < 1000 ? tone[i] : 0) << i;
}

// sox's own measurement of the captured output.
std::map<std::string, std::vector<std::string>> SoxStats(const std::filesystem::path& wav) {
    std::map<std::string, std::vector<std::string>> rows;
    // The null output makes sox measure without writing a file. It prints the statistics on its
    // error stream, which is therefore joined to the one being read.
    const std::string command = "sox '" + wav.string() + "' -n stats 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return rows;
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        // The label fills the first 12 columns and the values follow, so shorter lines hold no
        // values.
        if (text.size() < 12)
            continue;
        std::istringstream values(text.substr(12));
        std::string name = text.substr(0, 12);
        // Trims the padding, so "RMS lev dB" and its two spaces become the key. A label of blanks
        // only ends up as an empty key, because the failed search plus one is 0.
        name.erase(name.find_last_not_of(' ') + 1);
        for (std::string v; values >> v;)
            rows[name].push_back(v);
    }
    ::pclose(pipe);
    // When sox could not run, the expected rows are simply absent; the caller has to check for
    // that.
    return rows;
}

TEST_F(SysSnd, VolumeAndPanMeasuredBySox) {
    Init();
    const auto tone = Sine(22050, 441, 16000);
    struct Take {
        // Both are in hundredths of a decibel: -600 is 6 dB down, and a pan of -10000 or 10000
        // silences the right or the left channel.
        int volume, pan;
        std::map<std::string, std::vector<std::string>> stats;
    } takes[] = {{0, 0, {}}, {-600, 0, {}}, {0, -10000, {}}, {-600, 10000, {}}};
    for (auto& take : takes) {
        const SoundHandle h = Sound(tone);
        HeadlessAudio::StartCapture();
        SysSnd_PlaySound(h, 1);
        // Set after playing begins, but before the clock moves, so the whole captured second has
        // the new level.
        SysSnd_SetSoundVolume(h, take.volume);
        SysSnd_SetSoundPan(h, take.pan);
        platform::VirtualClock::Advance(1);
        SysSnd_StopSound(h);
        SysSnd_ReleaseSoundBuffer(h);
        // The process number and the settings in the name keep test runs at the same time from
        // sharing a file.
        const auto path = std::filesystem::temp_directory_path() /
                          ("velk_sys_snd_" + std::to_string(::getpid()) + "_" + std::to_string(take.volume) +
                           "_" + std::to_string(take.pan) + ".wav");
        ASSERT_TRUE(HeadlessAudio::WriteCaptureWav(path.string()));
        take.stats = SoxStats(path);
        // Removed before the levels are checked, so a failed check leaves no file behind.
        std::filesystem::remove(path);
        // Indexing the map adds an empty row if the label is missing, which gives size 0 and this
        // message instead of an exception further down.
        ASSERT_EQ(take.stats["RMS lev dB"].size(), 3u) << "sox stats gave no levels (is sox installed?)";
    }
    // Columns: overall, left, right.
    const auto rms = [](const Take& t, int column) { return t.stats.at("RMS lev dB")[column]; };
    // The left channel of the unchanged take is the reference. Later levels are compared with it,
    // so the tone's own loudness does not matter.
    const double full = std::stod(rms(takes[0], 1));
    // Levels are printed with two decimals, so a tolerance of 0.005 asks for the same printed
    // number, while 0.02 leaves room for rounding in both values.
    EXPECT_NEAR(std::stod(rms(takes[0], 2)), full, 0.005);
    EXPECT_NEAR(std::stod(rms(takes[1], 1)) - full, -6.0, 0.02);
    EXPECT_NEAR(std::stod(rms(takes[1], 2)) - full, -6.0, 0.02);
    // Panning fully left only takes the right channel away; the left one is not made louder.
    EXPECT_NEAR(std::stod(rms(takes[2], 1)), full, 0.005);
    EXPECT_EQ(rms(takes[2], 2), "-inf"); // full left: nothing on the right
    EXPECT_EQ(rms(takes[3], 1), "-inf");
    // Volume and pan act together: the channel that the pan leaves alone is still 6 dB down.
    EXPECT_NEAR(std::stod(rms(takes[3], 2)) - full, -6.0, 0.02);
}

} // namespace
