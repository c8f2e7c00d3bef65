#include "platform/headless/display_headless.h"

#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "platform/settings.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

namespace {

struct PendingDisplayFailure {
    DisplayResult result = kDdOk;
    int times = 0;
    int after = 0;
};

struct DisplaySettings {
    std::vector<DisplayModeInfo> modes = DefaultDisplayModes();
    std::vector<Direct3DDeviceEntry> devices = DefaultDirect3DDevices();
    bool canRenderWindowed = true;
    std::optional<std::uint32_t> forcedVersion;
    std::map<DisplayCall, PendingDisplayFailure> failures;
    int presents = 0;
    // The frames folder took no more (a full disc, a folder gone): named once, and no frame written since.
    bool framesFailed = false;
    std::optional<CapturedFrame> lastFrame;
    std::vector<DDSurfaceDesc> createdSurfaces;
    int textureLoads = 0;
    WindowHandle cooperativeWindow = nullptr;
    std::uint32_t cooperativeFlags = 0;
};

DisplaySettings& DisplayState() {
    static DisplaySettings settings;
    return settings;
}

// Surfaces are locked, and every call checks its failures, on the movie's threads as well as the game's.
std::mutex& FailuresMutex() {
    static std::mutex mutex;
    return mutex;
}
std::atomic<std::uint32_t>& LockFlagsSeen() {
    static std::atomic<std::uint32_t> flags = 0;
    return flags;
}

// 0-255 from the bits of one channel, its top bits repeated into the low ones.
std::uint32_t Widen(std::uint32_t value, std::uint32_t mask) {
    if (mask == 0)
        return 0;
    const auto shift = static_cast<std::uint32_t>(std::countr_zero(mask));
    const auto width = static_cast<std::uint32_t>(std::countr_one(mask >> shift));
    std::uint32_t v = (value & mask) >> shift;
    if (width >= 8)
        return v >> (width - 8);
    std::uint32_t out = 0;
    std::uint32_t filled = 0;
    while (filled < 8) {
        out = (out << width) | v;
        filled += width;
    }
    return out >> (filled - 8);
}

// Widen for one channel of many pixels: its place found once, and a table for channels of 8 bits or
// fewer.
class ChannelWidener {
public:
    explicit ChannelWidener(std::uint32_t mask) : mask_(mask) {
        if (mask == 0)
            return;
        shift_ = static_cast<std::uint32_t>(std::countr_zero(mask));
        width_ = static_cast<std::uint32_t>(std::countr_one(mask >> shift_));
        if (width_ <= 8)
            for (std::uint32_t v = 0; v < (1u << width_); ++v)
                table_[v] = static_cast<std::uint8_t>(Widen(v << shift_, mask));
    }
    std::uint8_t operator()(std::uint32_t value) const {
        const std::uint32_t v = (value & mask_) >> shift_;
        return width_ <= 8 ? table_[v] : static_cast<std::uint8_t>(v >> (width_ - 8));
    }

private:
    std::uint32_t mask_;
    std::uint32_t shift_ = 0;
    std::uint32_t width_ = 0;
    std::array<std::uint8_t, 256> table_{};
};

constexpr std::int64_t kRetraceNanoseconds = 1'000'000'000 / 60;

// One presented frame in this many is written to VELKGEN_FRAMES_DIR.
int FrameStep() {
    const auto step = ReadSetting("VELKGEN_FRAMES_EVERY");
    return step ? std::max(1, std::atoi(step->c_str())) : 1;
}

class HeadlessDisplayOutput final : public DisplayOutput {
public:
    DisplayResult BeforeCall(DisplayCall call) override {
        const std::lock_guard lock(FailuresMutex());
        auto& failures = DisplayState().failures;
        const auto found = failures.find(call);
        if (found == failures.end())
            return kDdOk;
        PendingDisplayFailure& pending = found->second;
        if (pending.after > 0) {
            --pending.after;
            return kDdOk;
        }
        const DisplayResult result = pending.result;
        if (--pending.times <= 0)
            failures.erase(found);
        return result;
    }

    std::string DriverDescription() const override { return "Headless display"; }
    bool CanRenderWindowed() const override { return DisplayState().canRenderWindowed; }
    std::vector<DisplayModeInfo> Modes() const override { return DisplayState().modes; }
    std::vector<Direct3DDeviceEntry> Direct3DDevices() const override { return DisplayState().devices; }

    void CooperativeLevel(WindowHandle window, std::uint32_t flags) override {
        DisplayState().cooperativeWindow = window;
        DisplayState().cooperativeFlags = flags;
    }

    void Present(const DisplayFrame& frame, bool) override {
        // The last frame's buffer takes the new one: a fresh picture a frame cost more than the drawing
        // (a new allocation, zero-filled, for each of the sixty frames a second).
        DisplaySettings& state = DisplayState();
        CapturedFrame& captured = state.lastFrame ? *state.lastFrame : state.lastFrame.emplace();
        captured.width = frame.width;
        captured.height = frame.height;
        captured.format = frame.format;
        captured.serial = frame.serial;
        captured.since = frame.since;
        if (frame.rowsChanged != nullptr)
            captured.rowsChanged.assign(frame.rowsChanged, frame.rowsChanged + frame.height);
        else
            captured.rowsChanged.clear();
        const std::size_t rowBytes = std::size_t{frame.width} * (frame.format.bitCount / 8);
        captured.pixels.resize(rowBytes * frame.height);
        for (std::uint32_t y = 0; y < frame.height; ++y)
            std::memcpy(captured.pixels.data() + y * rowBytes,
                        frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.pitch, rowBytes);
        ++state.presents;
        if (const auto dir = ReadSetting("VELKGEN_FRAMES_DIR")) {
            if ((state.presents - 1) % FrameStep() == 0 && !state.framesFailed) {
                char name[32];
                std::snprintf(name, sizeof name, "/frame-%06d.png", state.presents);
                int error = 0;
                if (!WriteFramePng(*state.lastFrame, *dir + name, &error) && error != 0) {
                    state.framesFailed = true;
                    OutputDebugString("warning: VELKGEN_FRAMES_DIR: " + PrintableText(*dir) +
                                          " takes no more frames (" + std::strerror(error) +
                                          "): the frames are no longer written to it\n",
                                      DebugKind::Warning);
                }
            }
        }
        if (ReadSetting("VELKGEN_VSYNC") == "on")
            WaitForRetrace();
    }

    // With VELKGEN_VSYNC=on the virtual clock has a 60 Hz retrace, as the window's renderer has, so that
    // input timed in seconds meets the same frames on both back ends.
    void WaitForRetrace() override {
        if (!VirtualClock::IsActive() || ReadSetting("VELKGEN_VSYNC") != "on")
            return;
        const std::int64_t now = VirtualClock::Nanoseconds();
        const std::int64_t next = (now / kRetraceNanoseconds + 1) * kRetraceNanoseconds;
        WaitFor(static_cast<double>(next - now) / 1e9);
    }

    void SurfaceCreated(const DDSurfaceDesc& requested) override {
        DisplayState().createdSurfaces.push_back(requested);
    }
    void SurfaceLocked(std::uint32_t flags) override { LockFlagsSeen() = flags; }
    void TextureLoaded() override { ++DisplayState().textureLoads; }
};

// A frame's rows as 8-bit RGB. Pixels of two bytes or fewer go through a table of every value, made once
// for each pixel format: a walk writes hundreds of frames, and under the sanitizers each access counts.
class RgbRows {
public:
    // One row into out, which has a spare byte after its width * 3.
    void Convert(const CapturedFrame& frame, std::uint32_t y, std::uint8_t* out) {
        const std::uint32_t bytes = frame.BytesPerPixel();
        const std::uint8_t* in = frame.pixels.data() + std::size_t{y} * frame.width * bytes;
        if (bytes == 2) {
            const std::uint32_t* table = Table(frame.format, bytes);
            for (std::uint32_t x = 0; x < frame.width; ++x, in += 2, out += 3) {
                std::uint16_t value;
                std::memcpy(&value, in, 2);
                if constexpr (std::endian::native == std::endian::big)
                    value = static_cast<std::uint16_t>(value << 8 | value >> 8);
                // Four bytes stored where three are the pixel's: the fourth is the next one's.
                std::memcpy(out, &table[value], 4);
            }
            return;
        }
        if (bytes == 1) {
            const std::uint32_t* table = Table(frame.format, bytes);
            for (std::uint32_t x = 0; x < frame.width; ++x, out += 3)
                std::memcpy(out, &table[in[x]], 4);
            return;
        }
        const ChannelWidener red(frame.format.redMask);
        const ChannelWidener green(frame.format.greenMask);
        const ChannelWidener blue(frame.format.blueMask);
        const std::uint32_t used = std::min<std::uint32_t>(bytes, 4);
        for (std::uint32_t x = 0; x < frame.width; ++x, in += bytes) {
            std::uint32_t value = 0;
            for (std::uint32_t b = 0; b < used; ++b)
                value |= std::uint32_t{in[b]} << (8 * b);
            *out++ = red(value);
            *out++ = green(value);
            *out++ = blue(value);
        }
    }

private:
    // Each value's red, green and blue bytes in that order in memory, and a fourth.
    const std::uint32_t* Table(const DDPixelFormat& format, std::uint32_t bytes) {
        const std::array<std::uint32_t, 4> key = {bytes, format.redMask, format.greenMask, format.blueMask};
        if (table_.empty() || key != key_) {
            const ChannelWidener red(format.redMask);
            const ChannelWidener green(format.greenMask);
            const ChannelWidener blue(format.blueMask);
            table_.resize(std::size_t{1} << (8 * bytes));
            for (std::uint32_t v = 0; v < table_.size(); ++v) {
                const std::uint8_t rgb[4] = {red(v), green(v), blue(v), 0};
                std::memcpy(&table_[v], rgb, 4);
            }
            key_ = key;
        }
        return table_.data();
    }

    std::vector<std::uint32_t> table_;
    std::array<std::uint32_t, 4> key_{};
};

// One converter for the frames written and those the tests read, so that its table is made once a format.
std::mutex& ConverterMutex() {
    static std::mutex mutex;
    return mutex;
}
RgbRows& Converter() {
    static RgbRows rows;
    return rows;
}

void PutBigEndian(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

// Frames as PNG files, 8-bit RGB, written over zlib directly: a walk writes hundreds of them, and a PNG
// library sets up a new compressor for each (a quarter of a megabyte, zero-filled, fresh pages under the
// sanitizers) where this one keeps its compressor and buffers from frame to frame. The rows go unfiltered
// at zlib's fastest level: the files are read back by tests and scripts, not shipped.
class FramePngWriter {
public:
    ~FramePngWriter() {
        if (started_)
            deflateEnd(&stream_);
    }

    // False when nothing was written; error then holds the system's error when the file could not be.
    bool Write(const CapturedFrame& frame, const std::string& path, int& error) {
        error = 0;
        if (frame.width == 0 || frame.height == 0 || frame.BytesPerPixel() == 0 ||
            frame.pixels.size() < std::size_t{frame.width} * frame.height * frame.BytesPerPixel())
            return false;
        const std::lock_guard lock(mutex_);
        if (!started_) {
            if (deflateInit2(&stream_, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                return false;
            started_ = true;
        } else if (deflateReset(&stream_) != Z_OK) {
            return false;
        }
        errno = 0;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            error = errno != 0 ? errno : EIO;
            return false;
        }
        const bool written = WriteTo(file, frame);
        const int writeError = written ? 0 : errno;
        if (std::fclose(file) != 0 || !written) {
            error = !written && writeError != 0 ? writeError : errno != 0 ? errno : EIO;
            std::remove(path.c_str());
            return false;
        }
        return true;
    }

private:
    bool WriteTo(std::FILE* file, const CapturedFrame& frame) {
        static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        if (std::fwrite(kSignature, 1, sizeof kSignature, file) != sizeof kSignature)
            return false;
        std::uint8_t header[13] = {};
        PutBigEndian(header, frame.width);
        PutBigEndian(header + 4, frame.height);
        header[8] = 8; // bits a channel
        header[9] = 2; // RGB; compression, filter method and interlace 0
        if (!Chunk(file, "IHDR", header, sizeof header))
            return false;
        // Each row: its filter type (0, none), then its pixels, and the spare byte the conversion needs.
        const std::size_t rowBytes = 1 + std::size_t{frame.width} * 3;
        row_.resize(rowBytes + 1);
        row_[0] = 0;
        const std::lock_guard converting(ConverterMutex());
        out_.resize(1 << 16);
        stream_.next_out = out_.data();
        stream_.avail_out = static_cast<uInt>(out_.size());
        for (std::uint32_t y = 0; y < frame.height; ++y) {
            Converter().Convert(frame, y, row_.data() + 1);
            stream_.next_in = row_.data();
            stream_.avail_in = static_cast<uInt>(rowBytes);
            const int flush = y + 1 == frame.height ? Z_FINISH : Z_NO_FLUSH;
            for (;;) {
                const int result = deflate(&stream_, flush);
                if (result == Z_STREAM_ERROR || (result == Z_BUF_ERROR && stream_.avail_out != 0))
                    return false;
                if (stream_.avail_out == 0) {
                    if (!Compressed(file))
                        return false;
                    continue;
                }
                if (flush == Z_FINISH ? result == Z_STREAM_END : stream_.avail_in == 0)
                    break;
            }
        }
        return Compressed(file) && Chunk(file, "IEND", nullptr, 0);
    }

    // The compressed bytes so far as an IDAT chunk; the buffer emptied.
    bool Compressed(std::FILE* file) {
        const std::size_t size = out_.size() - stream_.avail_out;
        stream_.next_out = out_.data();
        stream_.avail_out = static_cast<uInt>(out_.size());
        return size == 0 || Chunk(file, "IDAT", out_.data(), size);
    }

    static bool Chunk(std::FILE* file, const char* type, const std::uint8_t* data, std::size_t size) {
        std::uint8_t head[8];
        PutBigEndian(head, static_cast<std::uint32_t>(size));
        std::memcpy(head + 4, type, 4);
        uLong crc = crc32(0, head + 4, 4);
        if (size > 0)
            crc = crc32(crc, data, static_cast<uInt>(size));
        std::uint8_t tail[4];
        PutBigEndian(tail, static_cast<std::uint32_t>(crc));
        return std::fwrite(head, 1, 8, file) == 8 &&
               (size == 0 || std::fwrite(data, 1, size, file) == size) && std::fwrite(tail, 1, 4, file) == 4;
    }

    std::mutex mutex_;
    z_stream stream_{};
    bool started_ = false;
    std::vector<std::uint8_t> row_;
    std::vector<std::uint8_t> out_;
};

std::shared_ptr<HeadlessDisplayOutput>& Output() {
    static std::shared_ptr<HeadlessDisplayOutput> output = std::make_shared<HeadlessDisplayOutput>();
    return output;
}

} // namespace

std::uint32_t CapturedFrame::Pixel(std::uint32_t x, std::uint32_t y) const {
    const std::uint32_t bytes = BytesPerPixel();
    const std::uint8_t* p = pixels.data() + (std::size_t{y} * width + x) * bytes;
    std::uint32_t value = 0;
    for (std::uint32_t b = 0; b < bytes && b < 4; ++b)
        value |= std::uint32_t{p[b]} << (8 * b);
    return value;
}

std::uint32_t CapturedFrame::Rgb(std::uint32_t x, std::uint32_t y) const {
    const std::uint32_t value = Pixel(x, y);
    return Widen(value, format.redMask) << 16 | Widen(value, format.greenMask) << 8 |
           Widen(value, format.blueMask);
}

void CapturedFrame::ToRgb(std::vector<std::uint8_t>& rgb) const {
    const std::size_t size = std::size_t{width} * height * 3;
    // The conversion stores a byte past each pixel's three.
    rgb.resize(size + 1);
    if (BytesPerPixel() > 0) {
        const std::lock_guard lock(ConverterMutex());
        for (std::uint32_t y = 0; y < height; ++y)
            Converter().Convert(*this, y, rgb.data() + std::size_t{y} * width * 3);
    }
    rgb.resize(size);
}

bool WriteFramePng(const CapturedFrame& frame, const std::string& path, int* error) {
    static FramePngWriter writer;
    int ignored = 0;
    return writer.Write(frame, path, error != nullptr ? *error : ignored);
}

void HeadlessDisplay::Reset() {
    const std::lock_guard lock(FailuresMutex());
    DisplayState() = DisplaySettings{};
    LockFlagsSeen() = 0;
}

void HeadlessDisplay::SetModes(std::vector<DisplayModeInfo> modes) {
    DisplayState().modes = std::move(modes);
}

void HeadlessDisplay::SetDirect3DDevices(std::vector<Direct3DDeviceEntry> devices) {
    DisplayState().devices = std::move(devices);
}

void HeadlessDisplay::SetCanRenderWindowed(bool can) {
    DisplayState().canRenderWindowed = can;
}

void HeadlessDisplay::ForceDirectXVersion(std::optional<std::uint32_t> version) {
    DisplayState().forcedVersion = version;
}

void HeadlessDisplay::FailNext(DisplayCall call, DisplayResult result, int times, int after) {
    const std::lock_guard lock(FailuresMutex());
    if (times <= 0)
        DisplayState().failures.erase(call);
    else
        DisplayState().failures[call] = {result, times, after};
}

void HeadlessDisplay::LoseAllSurfaces() {
    Output()->LoseAllSurfaces();
}

int HeadlessDisplay::PresentCount() {
    return DisplayState().presents;
}

std::optional<CapturedFrame> HeadlessDisplay::LastFrame() {
    return DisplayState().lastFrame;
}

bool HeadlessDisplay::WriteLastFramePng(const std::string& path) {
    const auto& frame = DisplayState().lastFrame;
    return frame && WriteFramePng(*frame, path);
}

std::vector<DDSurfaceDesc> HeadlessDisplay::CreatedSurfaces() {
    return DisplayState().createdSurfaces;
}

std::uint32_t HeadlessDisplay::LastLockFlags() {
    return LockFlagsSeen();
}

int HeadlessDisplay::TextureLoads() {
    return DisplayState().textureLoads;
}

WindowHandle HeadlessDisplay::CooperativeWindow() {
    return DisplayState().cooperativeWindow;
}

std::uint32_t HeadlessDisplay::CooperativeFlags() {
    return DisplayState().cooperativeFlags;
}

namespace headless_display {

DisplayResult OpenOutput(std::shared_ptr<DisplayOutput>* output) {
    *output = Output();
    return kDdOk;
}

std::uint32_t DirectXVersion() {
    return DisplayState().forcedVersion.value_or(0x600);
}

} // namespace headless_display

} // namespace platform
