// The sound library object: version handshake, device list, opening and closing, settings and laws.
#include "game2/sound/verizaz.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "platform/headless/audio_headless.h"
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using platform::AudioCall;
using platform::HeadlessAudio;

// The tests drive SoundLibrary objects directly against the headless audio back end, following the
// order a program has to keep: Initialise checks versions and lists the devices, OpenDevice
// creates the output, buffers and listener settings work on the open device, and CloseDevice
// undoes it. Failures are armed on the back end with FailNext just before the call that should
// meet them. A refused call returns 0 or null, and the test then reads the error code for the step
// that failed and the detail for the platform's own code or the argument at fault. Both are held
// in the library object, so they have to be read before another call replaces them.
const int kWindow = 0;
// Only the address matters: OpenDevice refuses a null window, and the headless output needs no
// real one.
const platform::AudioWindow window = &kWindow;

class SoundLibraryTest : public testing::Test {
protected:
    void SetUp() override {
        // The back end is shared by all tests in the process, so it is reset on both sides of each
        // test to keep device counts, versions and armed failures from reaching the next one. The
        // library objects are locals of the test bodies and are already destroyed when TearDown
        // runs.
        HeadlessAudio::Reset();
        platform::VirtualClock::SetNanoseconds(0);
    }
    void TearDown() override { HeadlessAudio::Reset(); }
};

// Collects what goes to the debugger output for the scope.
class DebugCapture {
public:
    // The sink holds a pointer to this object, so the object must stay where it is while the sink
    // is installed. The text member is declared before the previous sink and is therefore
    // constructed before any output can arrive.
    DebugCapture() : previous_(platform::SetDebugSink([this](std::string_view text) { text_ += text; })) {}
    ~DebugCapture() { platform::SetDebugSink(previous_); }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
    platform::DebugSink previous_;
};

TEST_F(SoundLibraryTest, VersionTextsOfTheSoundSystem) {
    struct {
        // A version needs at least two numbers and must be 4.5 or later. For 4.04 the detail is
        // the second number, 4; for 3.10 the first number already decides and the detail is 0; for
        // a text that is too short the detail counts the numbers found, 1 for "4" and 0 for an
        // empty text. 5.0 passes although its second number is below 5.
        platform::SoundSystemVersion version;
        int result;
        std::int32_t code, detail;
    } cases[] = {
        {{true, true, true, "4.04.00.0068"}, 0, kSndErrOldVersion, 4},
        {{true, true, true, "3.10"}, 0, kSndErrOldVersion, 0},
        {{true, true, true, "4.05"}, 1, 0, 0},
        {{true, true, true, "5.0"}, 1, 0, 0},
        {{true, true, true, "4"}, 0, kSndErrShortVersion, 1},
        {{true, true, true, ""}, 0, kSndErrShortVersion, 0},
        {{false, false, false, ""}, 0, kSndErrNoVersionResource, 0},
        {{true, false, true, ""},
         0,
         kSndErrNoVersionText,
         kSndErrNoVersionResource}, // keeps the earlier code
        {{true, true, false, ""}, 0, kSndErrNoVersionText, kSndErrNoVersionResource},
    };
    SoundLibrary library;
    for (const auto& c : cases) {
        HeadlessAudio::SetSoundSystemVersion(c.version);
        if (c.code == kSndErrNoVersionText) {
            // The code held before: that of a missing resource.
            HeadlessAudio::SetSoundSystemVersion({false, false, false, ""});
            // This call is meant to fail and its result is ignored: it leaves an error code in the
            // object, which the next Initialise should hand on as its detail. There is no Shutdown
            // between the two calls.
            library.Initialise(kVerizazVersion, true);
            HeadlessAudio::SetSoundSystemVersion(c.version);
        }
        EXPECT_EQ(library.Initialise(kVerizazVersion, true), c.result) << c.version.fileVersion;
        if (c.result == 0) {
            EXPECT_EQ(library.GetErrorCode(), c.code) << c.version.fileVersion;
            EXPECT_EQ(library.GetErrorDetail(), c.detail) << c.version.fileVersion;
        }
        // The same object goes through every case, so it is shut down before the next Initialise.
        library.Shutdown();
    }
    // The text is kept whole with its five numbers, while the numeric form is compared in its
    // first four, 4, 5, 1 and 2.
    HeadlessAudio::SetSoundSystemVersion({true, true, true, "4.5.1.2.9"});
    ASSERT_EQ(library.Initialise(kVerizazVersion, true), 1);
    EXPECT_EQ(library.DirectSoundVersionText(), "4.5.1.2.9");
    const std::int32_t* v = library.DirectSoundVersion();
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{4, 5, 1, 2}));
    EXPECT_STREQ(library.Banner(), "Velk Sound Library Version 1.04.3 Build 2");
    // Without the check the version is not read.
    library.Shutdown();
    // With the same missing resource that made Initialise fail above, it succeeds here because the
    // second argument is false.
    HeadlessAudio::SetSoundSystemVersion({false, false, false, ""});
    SoundLibrary unchecked;
    EXPECT_EQ(unchecked.Initialise(kVerizazVersion, false), 1);
}

TEST_F(SoundLibraryTest, AnotherHeaderVersionShowsTheWarningAndGoesOn) {
    std::vector<std::string> boxes;
    // The hooks are shared by all library objects, so the old box is kept to be put back.
    const auto saved = SoundLibrary_Hooks().messageBox;
    SoundLibrary_Hooks().messageBox = [&](const char* title, const char* text) {
        boxes.push_back(std::string(title) + "|" + text);
    };
    SoundLibrary library;
    EXPECT_EQ(library.Initialise(10431, true), 1);
    SoundLibrary same;
    EXPECT_EQ(same.Initialise(kVerizazVersion, true), 1);
    // The hook is restored before the first ASSERT, which would leave the test at once on failure
    // and keep a callback that refers to the destroyed local list.
    SoundLibrary_Hooks().messageBox = saved;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "WARNING...|VERIZAZ reports to be at version 10432\nand LIBRARY indicates version 10431.\n"
              "Check out for updated library\nat technical direction offices.");
    // The default box writes to the debugger output.
    DebugCapture debug;
    SoundLibrary other;
    // The version comparison does not depend on the second argument: the warning also comes with
    // the sound system check turned off.
    EXPECT_EQ(other.Initialise(1, false), 1);
    EXPECT_NE(debug.Text().find(
                  "WARNING...: VERIZAZ reports to be at version 10432\nand LIBRARY indicates version 1."),
              std::string::npos);
}

TEST_F(SoundLibraryTest, DevicesThatCannotBeCreatedAreDroppedAndFailedCapsKeepTheRecord) {
    HeadlessAudio::SetDeviceCount(3);
    // The default entry and device 1 are created; device 2 is not.
    HeadlessAudio::FailNext(AudioCall::CreateDevice, platform::kDsErrAllocated, 1, 2);
    SoundLibrary library;
    library.SetTrace(1);
    DebugCapture debug;
    ASSERT_EQ(library.Initialise(kVerizazVersion, true), 1);
    // The default entry and three outputs make four, less the one dropped. The list closes up, so
    // an index is a place in the list and not the number of the output.
    ASSERT_EQ(library.GetDeviceCount(), 3);
    EXPECT_EQ(library.GetDevice(0)->description, "Primary Sound Driver");
    EXPECT_EQ(library.GetDevice(0)->guid, nullptr);
    EXPECT_EQ(library.GetDevice(1)->description, "Headless output 1");
    EXPECT_EQ(library.GetDevice(2)->description, "Headless output 3"); // took the dropped one's index
    EXPECT_EQ(library.GetDevice(3), nullptr);
    EXPECT_EQ(library.GetDevice(-1), nullptr);
    EXPECT_NE(debug.Text().find("Skipping device 2 : Headless output 2. Can't initializing it...\n"),
              std::string::npos);
    // The search text stops before the identifier's value, which is left unchecked.
    EXPECT_NE(debug.Text().find("Found device Headless output 3, driver headless, lpguid "),
              std::string::npos);
    for (int i = 0; i < 3; ++i) {
        const SoundDevice* device = library.GetDevice(i);
        EXPECT_EQ(device->tag, kSoundDeviceTag);
        ASSERT_NE(device->caps, nullptr);
        EXPECT_EQ(device->caps->size, 96u);
        EXPECT_EQ(device->speakerConfig, platform::SpeakerConfig(platform::kDsSpeakerStereo, 20));
    }

    struct {
        AudioCall call;
        std::int32_t code;
        bool caps;
        std::uint32_t speakers;
    } failures[] = {
        {AudioCall::GetCaps, kSndErrGetCaps, false, platform::SpeakerConfig(platform::kDsSpeakerStereo, 20)},
        {AudioCall::GetSpeakerConfig, kSndErrGetSpeakerConfig, true, 0},
    };
    for (const auto& f : failures) {
        HeadlessAudio::SetDeviceCount(1);
        // Without a skip count the failure meets the first such call, the one for entry 0.
        // Initialise still succeeds and keeps the entry with the one field missing, and the error
        // stays readable even though the next entry is read without trouble.
        HeadlessAudio::FailNext(f.call, platform::kDsErrInvalidCall);
        SoundLibrary other;
        ASSERT_EQ(other.Initialise(kVerizazVersion, false), 1);
        EXPECT_EQ(other.GetErrorCode(), f.code);
        EXPECT_EQ(other.GetErrorDetail(), platform::kDsErrInvalidCall);
        ASSERT_EQ(other.GetDeviceCount(), 2);
        EXPECT_EQ(other.GetDevice(0)->caps != nullptr, f.caps);
        EXPECT_EQ(other.GetDevice(0)->speakerConfig, f.speakers);
    }

    HeadlessAudio::FailNext(AudioCall::Enumerate, platform::kDsErrInvalidCall);
    SoundLibrary failing;
    EXPECT_EQ(failing.Initialise(kVerizazVersion, false), 0);
    EXPECT_EQ(failing.GetErrorCode(), kSndErrEnumerate);
    EXPECT_EQ(failing.GetErrorDetail(), platform::kDsErrInvalidCall);

    // With no outputs the default entry is missing as well, and an empty list is still a success,
    // so a caller has to look at the count or at a null device.
    HeadlessAudio::SetDeviceCount(0);
    SoundLibrary silent;
    EXPECT_EQ(silent.Initialise(kVerizazVersion, true), 1);
    EXPECT_EQ(silent.GetDeviceCount(), 0);

    // The failure is armed just before the object is made and Initialise is expected to meet it,
    // so its first allocation has to be the one for the lock.
    platform::FailNextAllocations(1);
    SoundLibrary noLock;
    EXPECT_EQ(noLock.Initialise(kVerizazVersion, false), 0);
    EXPECT_EQ(noLock.GetErrorCode(), kSndErrLockAllocation);
    EXPECT_EQ(noLock.LibraryLock(), nullptr);
}

TEST_F(SoundLibraryTest, OpeningAndClosingTheDevice) {
    SoundLibrary library;
    ASSERT_EQ(library.Initialise(kVerizazVersion, true), 1);
    SoundDevice* device = library.GetDevice(0);
    // This record has the right type but a foreign tag, which the library has to notice before it
    // uses the record.
    SoundDevice wrongTag;
    wrongTag.tag = 25;
    struct {
        const char* name;
        platform::AudioWindow window;
        SoundDevice* device;
        std::int32_t options;
        // Detail 1 marks the missing window; the other refusals, for options and device alike,
        // report 0.
        std::int32_t code, detail;
    } refused[] = {
        {"options 0", window, device, 0, kSndErrBadArgument, 0},
        {"options 3", window, device, 3, kSndErrBadArgument, 0},
        {"options 4 only", window, device, 4, kSndErrBadArgument, 0},
        {"no device", window, nullptr, kSndOpen2D, kSndErrBadArgument, 0},
        {"wrong tag", window, &wrongTag, kSndOpen2D, kSndErrBadArgument, 0},
        {"no window", nullptr, device, kSndOpen2D, kSndErrBadArgument, 1},
    };
    // A refusal must leave no trace, so the state of the library and of the output is checked
    // after each one. This also keeps the cases independent, as they share one library object.
    for (const auto& c : refused) {
        EXPECT_EQ(library.OpenDevice(c.window, c.device, c.options), 0) << c.name;
        EXPECT_EQ(library.GetErrorCode(), c.code) << c.name;
        EXPECT_EQ(library.GetErrorDetail(), c.detail) << c.name;
        EXPECT_FALSE(library.IsOpen()) << c.name;
        EXPECT_EQ(library.Device(), nullptr) << c.name;
        EXPECT_FALSE(HeadlessAudio::OutputOpen()) << c.name;
    }
    EXPECT_EQ(library.CloseDevice(), 0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrNotOpenToClose);

    // Each creation step that fails releases everything made before it.
    struct {
        AudioCall call;
        std::int32_t code;
    } failures[] = {
        {AudioCall::CreateDevice, kSndErrCreateDevice},
        {AudioCall::SetCooperativeLevel, kSndErrCooperativeLevel},
        {AudioCall::CreateBuffer, kSndErrCreatePrimary},
        {AudioCall::SetFormat, kSndErrSetFormat},
    };
    for (const auto& f : failures) {
        // The cases follow the order of creation, so each one gets further than the last and has
        // more to release. The armed failure is used up by its call, which lets the successful
        // open after the loop run on the same object.
        HeadlessAudio::FailNext(f.call, platform::kDsErrAllocated);
        EXPECT_EQ(library.OpenDevice(window, device, kSndOpen2D), 0);
        EXPECT_EQ(library.GetErrorCode(), f.code);
        EXPECT_EQ(library.GetErrorDetail(), platform::kDsErrAllocated);
        EXPECT_FALSE(library.IsOpen());
        EXPECT_EQ(library.PrimaryBuffer(), nullptr);
        EXPECT_FALSE(HeadlessAudio::OutputOpen());
    }

    ASSERT_EQ(library.OpenDevice(window, device, kSndOpen2D), 1);
    EXPECT_TRUE(library.IsOpen());
    const platform::WaveFormat primary = HeadlessAudio::PrimaryFormat();
    EXPECT_EQ(primary.samplesPerSec, 22050u);
    EXPECT_EQ(primary.bitsPerSample, 16);
    EXPECT_EQ(primary.channels, 2);
    std::uint32_t status = 0;
    ASSERT_EQ(library.PrimaryBuffer()->GetStatus(&status), platform::kDsOk);
    // Only the looping bit is compared, since the status can carry other bits, such as playing, at
    // the same time.
    EXPECT_EQ(status & platform::kDsbStatusLooping, platform::kDsbStatusLooping);
    EXPECT_EQ(library.Listener().listener, nullptr);
    // The second open is refused without harming the first: ApplyListener then complains about the
    // 2D mode, not about a missing device as it does after the close.
    EXPECT_EQ(library.OpenDevice(window, device, kSndOpen2D), 0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrAlreadyOpen);
    EXPECT_EQ(library.ApplyListener(), 0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrNot3D);

    // Settings changed while open go back to the defaults when it closes.
    library.SetPlayDefaults(-30, 40, 11025, 64);
    library.SetStreamChunks(4, 16384);
    library.SetCoordinateConvention(kSndCoordinatesBuiltIn, nullptr);
    library.SetPanReversed(true);
    ASSERT_EQ(library.CloseDevice(), 1);
    EXPECT_FALSE(HeadlessAudio::OutputOpen());
    const auto d = library.GetPlayDefaults();
    EXPECT_EQ(std::vector<int>({d.pan, d.volume, d.frequency, d.position}), (std::vector<int>{0, 100, 0, 0}));
    EXPECT_EQ(library.StreamChunkCount(), 32);
    EXPECT_EQ(library.StreamChunkSize(), 8192);
    EXPECT_EQ(library.CoordinateConvention(), kSndCoordinatesNone);
    EXPECT_EQ(library.CoordinateConversion(), nullptr);
    EXPECT_EQ(library.OpenOptions(), kSndOpen2D);
    EXPECT_EQ(library.CapabilityFlags(), 7);
    EXPECT_EQ(library.LastInstance(), -1);
    // The listener error from before the close is cleared too. This has to be read before the
    // ApplyListener below, which sets a new code.
    EXPECT_EQ(library.GetErrorCode(), 0);
    EXPECT_EQ(library.GetBufferCount(), 0);
    EXPECT_EQ(library.ApplyListener(), 0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrNoDevice);
}

TEST_F(SoundLibraryTest, ThreeDOpensWithAListenerAndApplyListenerCodes) {
    SoundLibrary library;
    ASSERT_EQ(library.Initialise(kVerizazVersion, true), 1);
    SoundDevice* device = library.GetDevice(1);
    // The listener comes from an interface query after the output has been created, so its failure
    // has to undo a nearly complete open.
    HeadlessAudio::FailNext(AudioCall::QueryInterface, platform::kDsErrNoInterface);
    EXPECT_EQ(library.OpenDevice(window, device, kSndOpen3D), 0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrNoListener);
    EXPECT_FALSE(library.IsOpen());
    EXPECT_FALSE(HeadlessAudio::OutputOpen());

    ASSERT_EQ(library.OpenDevice(window, device, kSndOpen3D | kSndOpen3DWithoutNotify), 1);
    ASSERT_NE(library.Listener().listener, nullptr);
    EXPECT_EQ(library.Listener().tag, kListenerBlockTag);
    // Opening leaves the device with the same values as a default listener record, so the two
    // sides agree before anything is changed.
    platform::Listener3D sent;
    ASSERT_EQ(library.Listener().listener->GetAllParameters(&sent), platform::kDsOk);
    EXPECT_EQ(sent, platform::Listener3D{});
    EXPECT_EQ(library.ApplyListener(), 1);
    // Pending settings the device refuses are reported and stay pending; the next apply sends them.
    library.MarkListenerPending();
    HeadlessAudio::FailNext(AudioCall::Set3DParameters, platform::kDsErrInvalidCall);
    EXPECT_EQ(library.ApplyListener(), 0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrSendReverb);
    EXPECT_EQ(library.GetErrorDetail(), platform::kDsErrInvalidCall);
    EXPECT_EQ(library.ApplyListener(), 1);
    // Nothing is pending now, so ApplyListener succeeds without calling the device, and the armed
    // failure is not met.
    HeadlessAudio::FailNext(AudioCall::Set3DParameters, platform::kDsErrInvalidCall);
    EXPECT_EQ(library.ApplyListener(), 1);

    // A 3D buffer probes the reverb: no property set, so no reverb and no option 4 any more.
    SoundBuffer* buffer = library.CreateStreamBuffer(4096, 22050, 16, 1, kSndKind3D);
    ASSERT_NE(buffer, nullptr);
    EXPECT_NE(buffer->buffer3D, nullptr);
    EXPECT_EQ(buffer->propertySet, nullptr);
    EXPECT_EQ(library.CapabilityFlags(), 0);
    EXPECT_EQ(library.OpenOptions(), kSndOpen3D);
    EXPECT_EQ(library.FindBufferOfKind(kSndKind3D), buffer);
    EXPECT_EQ(library.FindBufferOfKind(kSndKind2D), nullptr);
    EXPECT_EQ(library.ApplyListener(), 1);

    struct {
        // The detail is the position of the bad argument, counted from 1: the size is the first
        // and the kind the fifth.
        std::int32_t size, kind, code, detail;
    } refused[] = {{0, kSndKind2D, kSndErrBadArgument, 1}, {100, 3, kSndErrBadArgument, 5}};
    for (const auto& r : refused) {
        EXPECT_EQ(library.CreateStreamBuffer(r.size, 22050, 16, 1, r.kind), nullptr);
        EXPECT_EQ(library.GetErrorCode(), r.code);
        EXPECT_EQ(library.GetErrorDetail(), r.detail);
    }
    // The buffer exists before its 3D interface is asked for, so this failure comes late in the
    // creation, and the caller still gets null.
    HeadlessAudio::FailNext(AudioCall::QueryInterface, platform::kDsErrNoInterface);
    EXPECT_EQ(library.CreateStreamBuffer(4096, 22050, 16, 1, kSndKind3D), nullptr);
    EXPECT_EQ(library.GetErrorCode(), kSndErrNo3DBuffer);
    ASSERT_EQ(library.CloseDevice(), 1);
}

// The volume law against a long-double reference, cut toward zero.
TEST_F(SoundLibraryTest, PercentToAttenuationFollowsTheLogLaw) {
    for (int v = 0; v <= 100; ++v) {
        // Zero is handled apart because the ratio would divide by it. For 50 the law gives -2000
        // times log10(2), which is -602.06 and is cut to -602.
        const std::int32_t expected =
            v == 0 ? -10000
                   : static_cast<std::int32_t>(-2000.0L * std::log10(100.0L / static_cast<long double>(v)));
        EXPECT_EQ(SoundLibrary::PercentToAttenuation(0, 100, v), expected) << v;
    }
    struct {
        // Values outside the range are held to its ends, so -5 counts as 0 and 120 as 100. Between
        // 1 and 0 the law jumps from -4000 straight to -10000, which is silence.
        std::int32_t value, attenuation;
    } cases[] = {{100, 0},    {0, -10000}, {1, -4000},   {10, -2000},
                 {25, -1204}, {50, -602},  {-5, -10000}, {120, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SoundLibrary::PercentToAttenuation(0, 100, c.value), c.attenuation) << c.value;
}

TEST_F(SoundLibraryTest, PanAndFrequencyReachTheBuffer) {
    SoundLibrary library;
    ASSERT_EQ(library.Initialise(kVerizazVersion, true), 1);
    ASSERT_EQ(library.OpenDevice(window, library.GetDevice(0), kSndOpen2D), 1);
    SoundBuffer* buffer = library.CreateStreamBuffer(4096, 22050, 16, 2, kSndKind2D);
    ASSERT_NE(buffer, nullptr);
    struct {
        std::int32_t pan;
        bool reversed;
        // The pan uses the volume law on what is left of the quieter side: 50 leaves 50 percent
        // and gives 602, 99 leaves 1 percent and gives 4000, 100 leaves nothing and gives 10000.
        // The sign names the side and the reversed setting flips it.
        std::int32_t result, platformPan;
    } pans[] = {
        {0, false, 1, 0},       {50, false, 1, 602},      {-50, false, 1, -602},
        {100, false, 1, 10000}, {-100, false, 1, -10000}, {99, false, 1, 4000},
        {50, true, 1, -602},    {-100, true, 1, 10000},   {101, false, 0, 10000},
    };
    for (const auto& p : pans) {
        library.SetPanReversed(p.reversed);
        EXPECT_EQ(library.SetBufferPan(buffer, p.pan), p.result) << p.pan;
        // The value is read back from the device buffer. The refused 101 therefore shows the 10000
        // of the row before it, so the order of the rows matters.
        std::int32_t pan = 0;
        ASSERT_EQ(buffer->ds->GetPan(&pan), platform::kDsOk);
        EXPECT_EQ(pan, p.platformPan) << p.pan << (p.reversed ? " reversed" : "");
    }
    // The refused row is the last one, so its error is still held here; detail 2 points at the pan
    // as the second argument.
    EXPECT_EQ(library.GetErrorCode(), kSndErrBadArgument);
    EXPECT_EQ(library.GetErrorDetail(), 2);
    library.SetPanReversed(false);

    struct {
        std::int32_t asked;
        // 0 asks for the rate the buffer was created with, 22050, and is not raised to the lower
        // limit. Other values are held between 100 and 100000, so 50 and even -7 become 100 and
        // 250000 becomes 100000, and the call still reports success.
        std::uint32_t set;
    } frequencies[] = {{0, 22050},       {50, 100},        {100, 100}, {11025, 11025},
                       {100000, 100000}, {250000, 100000}, {-7, 100}};
    for (const auto& f : frequencies) {
        EXPECT_EQ(library.SetBufferFrequency(buffer, f.asked), 1) << f.asked;
        std::uint32_t hz = 0;
        ASSERT_EQ(buffer->ds->GetFrequency(&hz), platform::kDsOk);
        EXPECT_EQ(hz, f.set) << f.asked;
    }
    HeadlessAudio::FailNext(AudioCall::SetFrequency, platform::kDsErrInvalidCall);
    EXPECT_EQ(library.SetBufferFrequency(buffer, 11025), 0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrSetFrequency);
    EXPECT_EQ(library.GetErrorDetail(), platform::kDsErrInvalidCall);

    // The pan of 0 is valid, so the refusal can only come from the foreign tag, and detail 1 names
    // the buffer argument.
    SoundBuffer stranger;
    stranger.tag = 53;
    EXPECT_EQ(library.SetBufferPan(&stranger, 0), 0);
    EXPECT_EQ(library.GetErrorCode(), kSndErrBadArgument);
    EXPECT_EQ(library.GetErrorDetail(), 1);

    // The built-in coordinate conversion turns the second axis round.
    library.SetCoordinateConvention(kSndCoordinatesBuiltIn, nullptr);
    float vector[3] = {1, 2, 3};
    // The conversion works in place on three floats and negates the second, so 2 becomes -2.
    library.CoordinateConversion()(vector);
    EXPECT_EQ(vector[1], -2);
    // Changing to a convention without a conversion of its own drops the built-in one, so callers
    // have to expect null here.
    library.SetCoordinateConvention(7, nullptr);
    EXPECT_EQ(library.CoordinateConversion(), nullptr);
}

} // namespace
