#include "platform/headless/display_headless.h"

#include "platform/clock.h"
#include "platform/settings.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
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
        const std::size_t rowBytes = std::size_t{frame.width} * (frame.format.bitCount / 8);
        captured.pixels.resize(rowBytes * frame.height);
        for (std::uint32_t y = 0; y < frame.height; ++y)
            std::memcpy(captured.pixels.data() + y * rowBytes,
                        frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.pitch, rowBytes);
        ++state.presents;
        if (const auto dir = ReadSetting("VELKGEN_FRAMES_DIR")) {
            if ((state.presents - 1) % FrameStep() == 0) {
                char name[32];
                std::snprintf(name, sizeof name, "/frame-%06d.png", state.presents);
                WriteFramePng(*state.lastFrame, *dir + name);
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

bool WriteFramePng(const CapturedFrame& frame, const std::string& path) {
    const std::uint32_t bytes = frame.BytesPerPixel();
    if (frame.width == 0 || frame.height == 0 || bytes == 0)
        return false;
    // The walks write hundreds of frames: the channels' places are worked out once a frame, not a pixel.
    const ChannelWidener red(frame.format.redMask);
    const ChannelWidener green(frame.format.greenMask);
    const ChannelWidener blue(frame.format.blueMask);
    const std::uint32_t used = std::min<std::uint32_t>(bytes, 4);
    std::vector<std::uint8_t> rgb(std::size_t{frame.width} * frame.height * 3);
    std::uint8_t* out = rgb.data();
    const std::uint8_t* in = frame.pixels.data();
    for (std::size_t n = std::size_t{frame.width} * frame.height; n > 0; --n, in += bytes) {
        std::uint32_t value = 0;
        for (std::uint32_t b = 0; b < used; ++b)
            value |= std::uint32_t{in[b]} << (8 * b);
        *out++ = red(value);
        *out++ = green(value);
        *out++ = blue(value);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = frame.width;
    image.height = frame.height;
    image.format = PNG_FORMAT_RGB;
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(),
                                                 static_cast<png_int_32>(frame.width * 3), nullptr) != 0;
    png_image_free(&image);
    return written;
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
