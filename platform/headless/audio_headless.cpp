/*
 * Stands in for a sound device by mixing as many frames as the virtual clock has advanced, into a
 * capture in memory, a WAV file, or nowhere. Settings, pending failures and the capture sit in one
 * shared state, while the open output is found through a weak pointer and lives as long as its
 * users hold it. Device calls first bring the mixer up to the present and then take a pending
 * failure, if there is one. The output rate is read when an output is created, so it must be set
 * before that.
 */
#include "platform/headless/audio_headless.h"

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "platform/settings.h"
#include "platform/threads.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

namespace {

constexpr std::uint32_t kDefaultRate = 22050;
// Bounds both the frames mixed in one catch-up and the length of the capture: 13,230,000 frames at
// 22050 Hz.
constexpr std::uint64_t kCaptureSeconds = 600;

// A 16-bit stereo WAV file written as the output goes, its sizes kept up to date with each piece.
class WavFileWriter {
public:
    WavFileWriter() = default;
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;
    ~WavFileWriter() { Close(); }

    // Writes a header with no data bytes, which Append and Close correct later. When the header
    // cannot be written the file stays open, and it is left to the caller or the destructor to
    // close it.
    bool Open(const std::string& path, std::uint32_t rate) {
        Close();
        file_ = std::fopen(path.c_str(), "wb");
        if (file_ == nullptr)
            return false;
        rate_ = rate;
        dataBytes_ = 0;
        WriteHeader();
        return !std::ferror(file_);
    }

    bool IsOpen() const { return file_ != nullptr; }

    // False when the file took less than all of it (its error is then in errno).
    bool Append(const std::int16_t* samples, std::size_t count) {
        // Having no file counts as success, so CatchUp can call this while only the capture is on.
        if (file_ == nullptr)
            return true;
        std::vector<std::uint8_t> bytes(count * 2);
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = static_cast<std::uint16_t>(samples[i]);
            // WAV samples are stored low byte first: -2 is 0xFFFE and becomes FE FF.
            bytes[2 * i] = static_cast<std::uint8_t>(v);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        const std::size_t put = std::fwrite(bytes.data(), 1, bytes.size(), file_);
        dataBytes_ += static_cast<std::uint32_t>(put);
        // The sizes follow the data, so the file reads whole even when the program ends without closing it.
        const long end = std::ftell(file_);
        // The two sizes sit at bytes 4 and 40 of the header. The first counts everything after its
        // own field, so 4096 stereo frames make 16384 bytes of data and a first size of 16420.
        std::fseek(file_, 4, SEEK_SET);
        Put32(36 + dataBytes_);
        std::fseek(file_, 40, SEEK_SET);
        Put32(dataBytes_);
        // Back to the end, or the next piece would overwrite the samples just after the header.
        std::fseek(file_, end, SEEK_SET);
        // The flush comes first because buffered bytes may fail only when they really go out.
        return std::fflush(file_) == 0 && put == bytes.size() && !std::ferror(file_);
    }

    // The error flag is read before fclose, after which the stream is gone. The member becomes
    // null at the same time, so a second Close does nothing and returns true.
    bool Close() {
        if (file_ == nullptr)
            return true;
        std::fseek(file_, 0, SEEK_SET);
        WriteHeader();
        const bool good = !std::ferror(file_);
        return std::fclose(std::exchange(file_, nullptr)) == 0 && good;
    }

private:
    void Put32(std::uint32_t v) {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
        std::fwrite(b, 1, 4, file_);
    }
    void Put16(std::uint16_t v) {
        const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
        std::fwrite(b, 1, 2, file_);
    }
    // Writes 44 bytes from the current position, so Close first returns to the start. Append
    // relies on this layout for its two offsets.
    void WriteHeader() {
        std::fwrite("RIFF", 1, 4, file_);
        Put32(36 + dataBytes_);
        std::fwrite("WAVEfmt ", 1, 8, file_);
        Put32(16);
        Put16(kWaveFormatPcm);
        Put16(2);
        Put32(rate_);
        // Bytes per second: two channels of two bytes each, 88200 at 22050 Hz.
        Put32(rate_ * 4);
        Put16(4);
        Put16(16);
        std::fwrite("data", 1, 4, file_);
        Put32(dataBytes_);
    }

    std::FILE* file_ = nullptr;
    std::uint32_t rate_ = 0;
    std::uint32_t dataBytes_ = 0;
};

struct Failure {
    AudioResult result = kDsOk;
    int times = 0;
    int after = 0;
};

struct AudioSettings {
    int devices = 1;
    std::uint32_t rate = kDefaultRate;
    // One entry for each kind of call; a new FailNext for the same kind replaces what was left of
    // the old one.
    std::map<AudioCall, Failure> failures;
    bool capturing = false;
    std::vector<std::int16_t> capture;
    std::uint32_t speakers = SpeakerConfig(kDsSpeakerStereo, kDsSpeakerGeometryWide);
    // Empty until a test sets it, and Version then returns false.
    std::optional<SoundSystemVersion> version;
};

AudioSettings& AudioState() {
    static AudioSettings settings;
    return settings;
}

// With times 2 and after 1, the first call passes, the next two fail and the fourth passes again.
// The entry is erased with its last failure.
AudioResult TakeFailure(AudioCall call) {
    auto& failures = AudioState().failures;
    const auto it = failures.find(call);
    if (it == failures.end())
        return kDsOk;
    if (it->second.after > 0) {
        --it->second.after;
        return kDsOk;
    }
    const AudioResult result = it->second.result;
    if (--it->second.times <= 0)
        failures.erase(it);
    return result;
}

class HeadlessAudioOutput final : public AudioOutput {
public:
    // Time counts from the creation of the output, so what the clock showed before is not mixed.
    explicit HeadlessAudioOutput(std::uint32_t rate) : rate_(rate), lastNs_(VirtualClock::Nanoseconds()) {
        CreateMixer(rate);
        if (const auto path = ReadSetting("VELKGEN_SOUND_FILE")) {
            soundFile_ = *path;
            if (!file_.Open(*path, rate))
                TellSoundFileFailed();
        }
        // Threads that wait for buffer notifications wake at the virtual instant the cursor gets there.
        timeSource_ = AddVirtualTimeSource({[this] { return NextNotificationNs(); }, [this] { CatchUp(); }});
    }

    std::uint32_t SpeakerConfiguration() const override { return AudioState().speakers; }

    // The first virtual nanosecond at which the output has mixed far enough for a notification to fire;
    // -1 when none is due.
    std::int64_t NextNotificationNs() {
        // CatchUp takes the same mutex, which is not recursive, so it must finish before the lock
        // below.
        CatchUp();
        std::lock_guard lock(catchUpMutex_);
        const std::uint64_t frames = Mixer().FramesToNextNotification();
        if (frames == AudioMixer::kNoNotification)
            return -1;
        // Rounded up, so that CatchUp, which rounds down, has reached the frame at that instant:
        // at 22050 Hz the first frame is due at 45352 ns, as 45351 ns still gives 0 frames. The
        // product needs 128 bits.
        const auto ns = static_cast<std::uint64_t>(
            (static_cast<unsigned __int128>(mixed_ + frames) * 1'000'000'000u + rate_ - 1) / rate_);
        // Turns elapsed time into clock time; the two differ by the starting instant and by any
        // steps backwards.
        return lastNs_ + static_cast<std::int64_t>(ns - elapsedNs_);
    }

    AudioResult BeforeCall(AudioCall call) override {
        // Done even when the call is about to fail, so time passes the same way for failed calls.
        CatchUp();
        return TakeFailure(call);
    }

    // Mixes (or, with nobody listening, skips) the output frames up to the virtual time now. Time that
    // runs backwards counts as none.
    void CatchUp() {
        std::lock_guard lock(catchUpMutex_);
        const std::int64_t now = VirtualClock::Nanoseconds();
        if (now > lastNs_)
            elapsedNs_ += static_cast<std::uint64_t>(now - lastNs_);
        // Taken even when the clock went back, so that later progress counts from there: 100, 40,
        // 70 adds 30.
        lastNs_ = now;
        // Computed from the whole elapsed time, so that fractions are not lost at each step:
        // twenty steps of 1 ms at 22050 Hz give 441 frames, where 22 a step would give 440. It
        // never falls, so the subtraction below cannot wrap.
        const auto target =
            static_cast<std::uint64_t>(static_cast<unsigned __int128>(elapsedNs_) * rate_ / 1'000'000'000u);
        std::uint64_t frames = target - mixed_;
        mixed_ = target;
        AudioSettings& state = AudioState();
        const std::uint64_t limit = kCaptureSeconds * rate_;
        if (state.capturing || file_.IsOpen()) {
            // After a long jump of the clock only the first ten minutes are mixed; the remaining
            // frames are skipped at the end.
            std::uint64_t toMix = std::min(frames, limit);
            frames -= toMix;
            std::vector<std::int16_t> chunk;
            while (toMix > 0) {
                // Mixing in pieces keeps the buffer small: 10000 frames go as 4096, 4096 and 1808.
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(toMix, 4096));
                chunk.resize(n * 2);
                Mixer().Mix(chunk.data(), n);
                if (!file_.Append(chunk.data(), chunk.size()))
                    TellSoundFileFailed();
                if (state.capturing) {
                    // Counted in samples, two to a frame. A full capture takes no more, but mixing
                    // goes on so that the cursors and the file advance.
                    const auto cap = static_cast<std::size_t>(limit * 2);
                    const std::size_t room = state.capture.size() < cap ? cap - state.capture.size() : 0;
                    state.capture.insert(state.capture.end(), chunk.begin(),
                                         chunk.begin() +
                                             static_cast<std::ptrdiff_t>(std::min(room, chunk.size())));
                }
                toMix -= n;
            }
        }
        Mixer().Skip(frames); // also when nothing is left: a buffer just started fires its start offset
    }

    std::uint32_t Rate() const { return rate_; }

private:
    const std::uint32_t rate_;
    std::int64_t lastNs_;
    std::uint64_t elapsedNs_ = 0;
    std::uint64_t mixed_ = 0;
    // The sound file that cannot be written (a file of the system's, a full disk) is named once, and the
    // sound is no longer written to it.
    void TellSoundFileFailed() {
        // Saved first, because closing the file can change errno.
        const int error = errno;
        file_.Close();
        OutputDebugString("warning: VELKGEN_SOUND_FILE: " + PrintableText(soundFile_) +
                              " cannot be written (" + std::strerror(error) +
                              "): the sound is not written to it\n",
                          DebugKind::Warning);
    }

    WavFileWriter file_;
    std::string soundFile_;
    std::mutex catchUpMutex_; // a notification thread and the game thread may both call in
    // Declared last and so released first, while the mutex and the file its callbacks use still
    // exist.
    std::shared_ptr<void> timeSource_;
};

std::weak_ptr<HeadlessAudioOutput>& OpenedOutput() {
    static std::weak_ptr<HeadlessAudioOutput> output;
    return output;
}

// The index goes low byte first into bytes 12 and 13, so device 258 has 2 and 1 there. OpenOutput
// builds the same identifiers again to recognise a device.
AudioGuid GuidOfHeadlessDevice(int index) {
    AudioGuid guid;
    guid.bytes = {'V', 'E', 'L', 'K', 'H', 'L', 'S', 'S'};
    guid.bytes[12] = static_cast<std::uint8_t>(index);
    guid.bytes[13] = static_cast<std::uint8_t>(index >> 8);
    return guid;
}

} // namespace

namespace headless_audio {

// The default entry comes first, with a null identifier. A callback that returns false ends the
// listing, which still counts as success. The identifier and description of a numbered device last
// only for the duration of its callback.
AudioResult Enumerate(const AudioDeviceCallback& callback) {
    if (const AudioResult r = TakeFailure(AudioCall::Enumerate); r != kDsOk)
        return r;
    const int devices = AudioState().devices;
    if (devices <= 0)
        return kDsOk;
    if (!callback(nullptr, "Primary Sound Driver", ""))
        return kDsOk;
    for (int i = 1; i <= devices; ++i) {
        const AudioGuid guid = GuidOfHeadlessDevice(i);
        const std::string description = "Headless output " + std::to_string(i);
        if (!callback(&guid, description.c_str(), "headless"))
            break;
    }
    return kDsOk;
}

int WaveOutDevices() {
    return std::max(AudioState().devices, 0);
}

AudioResult BeforeGlobalCall(AudioCall call) {
    if (auto output = OpenedOutput().lock())
        output->CatchUp();
    return TakeFailure(call);
}

bool Version(SoundSystemVersion* version) {
    if (!AudioState().version)
        return false;
    *version = *AudioState().version;
    return true;
}

AudioResult OpenOutput(const AudioGuid* guid, std::shared_ptr<AudioOutput>* output) {
    if (const AudioResult r = TakeFailure(AudioCall::CreateDevice); r != kDsOk)
        return r;
    if (guid != nullptr) {
        bool known = false;
        for (int i = 1; i <= AudioState().devices && !known; ++i)
            known = *guid == GuidOfHeadlessDevice(i);
        if (!known)
            return kDsErrInvalidParam;
    }
    // Every device leads to the same output: while one is open, another call returns it with the
    // rate it was created at.
    std::shared_ptr<HeadlessAudioOutput> opened = OpenedOutput().lock();
    if (!opened) {
        opened = std::make_shared<HeadlessAudioOutput>(AudioState().rate);
        OpenedOutput() = opened;
    }
    *output = std::move(opened);
    return kDsOk;
}

} // namespace headless_audio

// An output that is still open is not closed and keeps its rate; the default rate applies to the
// next one created.
void HeadlessAudio::Reset() {
    AudioSettings& state = AudioState();
    state.devices = 1;
    state.rate = kDefaultRate;
    state.failures.clear();
    state.capturing = false;
    state.capture.clear();
    state.speakers = SpeakerConfig(kDsSpeakerStereo, kDsSpeakerGeometryWide);
    state.version.reset();
    SetMasterVolume(0xFFFFFFFFu);
}

void HeadlessAudio::SetSpeakerConfig(std::uint32_t config) {
    AudioState().speakers = config;
}

void HeadlessAudio::SetSoundSystemVersion(const SoundSystemVersion& version) {
    AudioState().version = version;
}

void HeadlessAudio::SetDeviceCount(int devices) {
    AudioState().devices = devices;
}

void HeadlessAudio::SetOutputRate(std::uint32_t rate) {
    // The rate is a divisor in NextNotificationNs, so 0 must not get through.
    AudioState().rate = rate == 0 ? kDefaultRate : rate;
}

void HeadlessAudio::FailNext(AudioCall call, AudioResult result, int times, int after) {
    AudioState().failures[call] = Failure{result, times, after};
}

void HeadlessAudio::LoseAllBuffers() {
    if (auto output = OpenedOutput().lock()) {
        // Frames up to now are mixed while the buffers still hold their sound.
        output->CatchUp();
        output->Mixer().LoseAll();
    }
}

bool HeadlessAudio::OutputOpen() {
    return !OpenedOutput().expired();
}

WaveFormat HeadlessAudio::PrimaryFormat() {
    if (auto output = OpenedOutput().lock())
        return output->PrimaryFormat();
    return WaveFormat{};
}

void HeadlessAudio::StartCapture() {
    // Mixes what is due before the capture begins, so that earlier frames stay out of it.
    if (auto output = OpenedOutput().lock())
        output->CatchUp();
    AudioState().capture.clear();
    AudioState().capturing = true;
}

void HeadlessAudio::StopCapture() {
    // Must come before the flag is cleared, or the frames since the last catch-up would be missing
    // from the capture.
    if (auto output = OpenedOutput().lock())
        output->CatchUp();
    AudioState().capturing = false;
}

std::vector<std::int16_t> HeadlessAudio::Captured() {
    if (auto output = OpenedOutput().lock())
        output->CatchUp();
    return AudioState().capture;
}

// With no output open, this is the rate the next one will get.
std::uint32_t HeadlessAudio::OutputRate() {
    if (auto output = OpenedOutput().lock())
        return output->Rate();
    return AudioState().rate;
}

bool HeadlessAudio::WriteCaptureWav(const std::string& path) {
    const std::vector<std::int16_t> samples = Captured();
    WavFileWriter writer;
    // The header takes the rate in force now, so it fits the samples only while that is still the
    // rate they were captured at.
    if (!writer.Open(path, OutputRate()))
        return false;
    // A failed write leaves the stream's error flag set, and Close reports it.
    writer.Append(samples.data(), samples.size());
    return writer.Close();
}

} // namespace platform
