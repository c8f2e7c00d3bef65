// The headless sound output: devices that mix on the virtual clock into memory (and, with
// VELKGEN_SOUND_FILE set, into that WAV file), with the settings and failure injection tests need.
//
// The mixer catches up with the virtual clock before every device or buffer call and before the capture
// is read, so a test that moves the clock and then reads a cursor sees exactly the frames of that time.
#pragma once

#include "platform/audio.h"
#include "platform/audio_output.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class HeadlessAudio {
public:
    // Back to the defaults: one device listed after the default entry, output at 22050 Hz, no failures
    // pending, no capture, stereo speakers, the platform's own sound system version, unity master volume.
    static void Reset();

    // The speaker configuration devices report.
    static void SetSpeakerConfig(std::uint32_t config);
    // The sound system version the platform reports (a missing resource, translation or text included).
    static void SetSoundSystemVersion(const SoundSystemVersion& version);

    // How many devices the enumeration lists after the default entry; 0 and negative list nothing at
    // all, as on a machine without sound.
    static void SetDeviceCount(int devices);
    // The rate of outputs opened from now on.
    static void SetOutputRate(std::uint32_t rate);

    // The next `times` calls of that kind fail with the result, after `after` more of them succeed. For
    // a device that cannot be created during enumeration, fail CreateDevice after as many devices.
    static void FailNext(AudioCall call, AudioResult result, int times = 1, int after = 0);
    // Every buffer of the open output is lost (as when another program takes the device).
    static void LoseAllBuffers();

    // Whether an output is open, and its primary format.
    static bool OutputOpen();
    static WaveFormat PrimaryFormat();

    // Keeps the mixed output from now on (16-bit stereo at the output rate, interleaved); at most ten
    // minutes of it.
    static void StartCapture();
    static void StopCapture();
    // What was captured up to the virtual time now.
    static std::vector<std::int16_t> Captured();
    static std::uint32_t OutputRate();
    // Writes the capture as a 16-bit stereo WAV file; false when the file cannot be written.
    static bool WriteCaptureWav(const std::string& path);
};

} // namespace platform
