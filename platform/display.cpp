/*
 * Carries out DirectDraw-style calls in ordinary memory and hands finished pictures to a
 * DisplayOutput. Devices, surfaces and textures are handles onto shared state, so several handles
 * can lead to the same pixels. Many calls first ask the output's BeforeCall and return its error
 * as their own. Blits copy between surface memories; a copy onto the primary, or a flip, also
 * presents a frame. Changes of display mode mark surfaces lost, and drawing is refused until they
 * are restored. The primary also records which rows were written, so that a frame can say what
 * differs from the one before.
 */
#include "platform/display.h"

#include "platform/backend.h"
#include "platform/display_output.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

namespace platform {

// The pixels and description behind one or more DisplaySurface handles. It keeps its device alive,
// while the device refers back to it weakly; a strong reference in both directions would keep the
// two from being freed.
struct DisplaySurfaceState {
    std::shared_ptr<DisplayDeviceState> device;
    DDSurfaceDesc desc; // what the surface is; `surface` stays null here
    std::vector<std::uint8_t> memory;
    // Set from Lock to Unlock. Blt, Flip and DisplayTexture::Load refuse a locked surface as busy,
    // which keeps the pointer Lock gave out good until Unlock.
    bool locked = false;
    // A mark only: the memory stays allocated and keeps its pixels. Lock, Blt, Flip and texture
    // loads refuse the surface until Restore or RestoreAllSurfaces clears it.
    bool lost = false;
    std::shared_ptr<DisplayPalette> palette;
    std::shared_ptr<DisplayClipper> clipper;
    // On the front of a flip chain: its back buffers, the first one first.
    std::vector<std::shared_ptr<DisplaySurfaceState>> backBuffers;

    // MakeSurface sets this flag for block-compressed formats alone. Such a surface has no pitch
    // and its storageBits stays 0, so the pixel addressing below does not apply to it.
    bool Compressed() const { return (desc.flags & kDdsdLinearSize) != 0; }
    bool IsPrimary() const { return (desc.caps.caps & kDdsCapsPrimarySurface) != 0; }
    // 0 for pixels smaller than a byte, as 4 / 8 is; Blt turns those surfaces away before it uses
    // this.
    std::uint32_t BytesPerPixel() const { return storageBits / 8; }

    std::uint32_t storageBits = 0; // bits of one pixel in memory

    // Kept from one blit to the next, a frame's worth each, so that a window's every frame allocates
    // nothing: the source of a blit within this surface, and what a primary's window is shown.
    std::vector<std::uint8_t> blitCopy;
    std::vector<std::uint8_t> shown;

    // A primary's rows written since the last frame presented from its memory (a byte a row, nonzero
    // where written), that frame's number (0: none, or the memory no longer holds it) and its rectangle.
    std::vector<std::uint8_t> rowsWritten;
    std::uint64_t presentedSerial = 0;
    DisplayRect presentedRect;

    // Marks the rows from top up to, but not including, bottom, clamped to the surface. Surfaces
    // other than the primary keep no marks. Rows that resize adds start as written, so the first
    // use marks the whole surface rather than calling unseen rows unchanged.
    void RowsWritten(std::int32_t top, std::int32_t bottom) {
        if (!IsPrimary())
            return;
        rowsWritten.resize(desc.height, 1);
        top = std::clamp<std::int32_t>(top, 0, static_cast<std::int32_t>(desc.height));
        bottom = std::clamp<std::int32_t>(bottom, top, static_cast<std::int32_t>(desc.height));
        std::fill(rowsWritten.begin() + top, rowsWritten.begin() + bottom, std::uint8_t{1});
    }
    void AllRowsWritten() { RowsWritten(0, static_cast<std::int32_t>(desc.height)); }
};

// What a device, its surfaces and its Direct3D object share. `desktop` stays as read when the
// device was made; `mode` is the current one and goes back to `desktop` when exclusive mode is
// left.
struct DisplayDeviceState {
    std::shared_ptr<DisplayOutput> output;
    std::vector<DisplayModeInfo> modes;
    DisplayModeInfo desktop;
    DisplayModeInfo mode;
    bool cooperativeSet = false;
    std::uint32_t cooperativeFlags = 0;
    WindowHandle window = nullptr;
    // Weak, so that it expires once the last holder lets go of the primary; CreateSurface then
    // allows a new one.
    std::weak_ptr<DisplaySurfaceState> primary;
    std::vector<std::weak_ptr<DisplaySurfaceState>> surfaces;

    bool Exclusive() const { return cooperativeSet && (cooperativeFlags & kDdsclExclusive) != 0; }

    void Add(const std::shared_ptr<DisplaySurfaceState>& surface) {
        // Entries of surfaces already freed are dropped at each addition, so the list does not
        // grow with every surface ever made.
        std::erase_if(surfaces, [](const auto& s) { return s.expired(); });
        surfaces.push_back(surface);
    }
    // Reaches back buffers as well, because MakeSurface adds each of them to the list on its own.
    void SetLost(bool lost) {
        for (const auto& weak : surfaces)
            if (const auto surface = weak.lock())
                surface->lost = lost;
    }
};

namespace {

constexpr std::uint32_t kLargestSide = 16384;

// The first character goes in the lowest byte: "DXT1" gives 0x31545844. The casts through unsigned
// char keep a character above 0x7F from spreading its sign into the higher bytes.
constexpr std::uint32_t FourCC(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// Bytes of one 4x4 block of a block-compressed format; 0 for other formats.
std::uint32_t CompressedBlockBytes(const DDPixelFormat& format) {
    // A format that gives a bit count is treated as plain pixels, even with the four-character
    // flag set.
    if ((format.flags & kDdpfFourCC) == 0 || format.bitCount != 0)
        return 0;
    if (format.fourCC == FourCC('D', 'X', 'T', '1'))
        return 8;
    for (const char n : {'2', '3', '4', '5'})
        if (format.fourCC == FourCC('D', 'X', 'T', n))
            return 16;
    return 0;
}

// The bits one pixel takes in memory. A depth buffer counts its bit depth, which may leave out padding
// bits that its mask shows (24 bits of depth in a 32-bit word).
std::uint32_t StorageBits(const DDPixelFormat& format) {
    std::uint32_t bits = format.bitCount;
    if ((format.flags & kDdpfZBuffer) != 0 && format.DepthMask() != 0) {
        // The highest bit of the mask, rounded up to whole bytes: mask 0xffffff00 gives 32, so a
        // 24-bit depth takes 32 bits a pixel, while 0x00ffffff leaves it at 24. The test for a
        // zero mask above is needed because __builtin_clz is undefined for 0.
        const std::uint32_t top = 32 - static_cast<std::uint32_t>(__builtin_clz(format.DepthMask()));
        bits = std::max(bits, (top + 7) / 8 * 8);
    }
    return bits;
}

bool IsStorable(std::uint32_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool SameFormat(const DDPixelFormat& a, const DDPixelFormat& b) {
    return a.flags == b.flags && a.fourCC == b.fourCC && a.bitCount == b.bitCount && a.redMask == b.redMask &&
           a.greenMask == b.greenMask && a.blueMask == b.blueMask && a.alphaMask == b.alphaMask;
}

// A surface of that size and format, zero-filled, with its description complete.
DisplayResult MakeSurface(const std::shared_ptr<DisplayDeviceState>& device, std::uint32_t width,
                          std::uint32_t height, DDPixelFormat format, const DDSurfaceCaps& caps,
                          std::shared_ptr<DisplaySurfaceState>* made) {
    // The limit on the sides also keeps the 32-bit sizes below from wrapping: the longest row is
    // 16384 * 32 bits, and the largest compressed surface is 4096 * 4096 blocks of 16 bytes, or
    // 268435456 bytes.
    if (width == 0 || height == 0 || width > kLargestSide || height > kLargestSide)
        return kDdErrInvalidParams;
    format.size = kDdPixelFormatSize;
    auto state = std::make_shared<DisplaySurfaceState>();
    state->device = device;
    DDSurfaceDesc& desc = state->desc;
    desc.flags = kDdsdCaps | kDdsdHeight | kDdsdWidth | kDdsdPixelFormat;
    desc.width = width;
    desc.height = height;
    desc.pixelFormat = format;
    desc.caps = caps;
    std::size_t bytes = 0;
    if (const std::uint32_t block = CompressedBlockBytes(format); block != 0) {
        desc.flags |= kDdsdLinearSize;
        // Partly filled blocks count whole: 5 by 5 pixels need 2 * 2 blocks, 32 bytes at 8 bytes a
        // block.
        desc.linearSize = (width + 3) / 4 * ((height + 3) / 4) * block;
        bytes = desc.linearSize;
    } else {
        const std::uint32_t bits = StorageBits(format);
        // Also catches a format with no bit count that is not a known compressed one, since its 0
        // bits are not storable.
        if (!IsStorable(bits))
            return kDdErrInvalidPixelFormat;
        // Rows start on 4-byte boundaries, as display memory has them.
        const std::uint32_t rowBytes = ((width * bits + 7) / 8 + 3) / 4 * 4;
        // The pitch includes the padding: 5 pixels of 16 bits fill 10 bytes but the row takes 12.
        // Code that walks the rows has to step by the pitch, not by the width.
        desc.flags |= kDdsdPitch;
        desc.pitch = static_cast<std::int32_t>(rowBytes);
        state->storageBits = bits;
        bytes = std::size_t{rowBytes} * height;
    }
    try {
        // The state is not yet in the device's list here, so a failed allocation leaves nothing to
        // undo.
        state->memory.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
        return kDdErrOutOfMemory;
    }
    device->Add(state);
    *made = std::move(state);
    return kDdOk;
}

// The rectangle, or the whole surface; false when it does not lie inside the surface.
bool ResolveRect(const DisplaySurfaceState& surface, const DisplayRect* rect, DisplayRect* resolved) {
    const auto w = static_cast<std::int32_t>(surface.desc.width);
    const auto h = static_cast<std::int32_t>(surface.desc.height);
    if (rect == nullptr) {
        *resolved = {0, 0, w, h};
        return true;
    }
    *resolved = *rect;
    // Right and bottom are exclusive, so a rectangle may end exactly at the width and height. An
    // empty or reversed one fails; `resolved` has been written by then and must not be used after
    // false.
    return rect->left >= 0 && rect->top >= 0 && rect->right <= w && rect->bottom <= h &&
           rect->left < rect->right && rect->top < rect->bottom;
}

// The address of a pixel, without a bounds check. The callers pass positions already resolved or
// clipped to the surface; a negative one would turn into a huge offset in the casts.
std::uint8_t* PixelAt(DisplaySurfaceState& surface, std::int32_t x, std::int32_t y) {
    return surface.memory.data() +
           static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.desc.pitch) +
           static_cast<std::size_t>(x) * surface.BytesPerPixel();
}

// The source pixels a blit reads: rows of `width` pixels, `pitch` bytes apart.
struct PixelBlock {
    const std::uint8_t* pixels = nullptr;
    std::size_t pitch = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t pixelBytes = 0;
    const std::uint8_t* At(std::int32_t x, std::int32_t y) const {
        return pixels + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * pixelBytes;
    }
};

// The rectangle of the surface as a blit reads it: in place, or, when the blit writes the same surface,
// copied out first into `copy` so that it reads what was there before.
PixelBlock SourceBlock(DisplaySurfaceState& surface, const DisplayRect& rect, bool copyOut,
                       std::vector<std::uint8_t>& copy) {
    PixelBlock block;
    block.width = rect.right - rect.left;
    block.height = rect.bottom - rect.top;
    block.pixelBytes = surface.BytesPerPixel();
    // Read in place, the rows keep the surface's pitch and the block points into the surface's own
    // memory.
    if (!copyOut) {
        block.pixels = PixelAt(surface, rect.left, rect.top);
        block.pitch = static_cast<std::size_t>(surface.desc.pitch);
        return block;
    }
    // The copy is packed, its pitch being just the bytes of the rectangle's width, so it needs no
    // more room than the pixels that are read.
    const std::size_t rowBytes = static_cast<std::size_t>(block.width) * block.pixelBytes;
    copy.resize(rowBytes * static_cast<std::size_t>(block.height));
    for (std::int32_t y = 0; y < block.height; ++y)
        std::memcpy(copy.data() + static_cast<std::size_t>(y) * rowBytes,
                    PixelAt(surface, rect.left, rect.top + y), rowBytes);
    block.pixels = copy.data();
    block.pitch = rowBytes;
    return block;
}

// Writes one pixel for each offset, where an offset counts bytes from the start of the source row.
// The pixel size is a template argument so that memcpy gets a constant size.
template <std::uint32_t Bytes>
void StretchRow(std::uint8_t* out, const std::uint8_t* in, const std::vector<std::uint32_t>& offsets) {
    for (const std::uint32_t offset : offsets) {
        std::memcpy(out, in + offset, Bytes);
        out += Bytes;
    }
}

// Nearest-pixel stretch of the block onto `to` (in the coordinates of a target whose row y starts at
// row(y)), writing only the part inside `clip`. With `written` (a byte for each of the target's rows),
// the rows marked there are those the blit changed: a row copied as it stands is compared first, and
// left as it is when it holds the same already (comparing costs no more than copying, and the one who
// presents the target need not compare it again).
template <typename RowOf>
void Stretch(const PixelBlock& from, const DisplayRect& to, const DisplayRect& clip, RowOf row,
             std::uint8_t* written = nullptr) {
    // 64 bits, because a position times a source side is formed below, and a destination that may
    // hang off its surface has no upper limit on its sides.
    const std::int64_t tw = to.right - to.left;
    const std::int64_t th = to.bottom - to.top;
    const std::uint32_t bytes = from.pixelBytes;
    // Where each written column reads in a source row, worked out once.
    std::vector<std::uint32_t> offsets;
    // Left empty when the widths agree, as whole rows are copied then. For 4 source pixels
    // stretched to 8 at 2 bytes each, target column 5 reads pixel 5 * 4 / 8 = 2, at byte offset 4.
    if (tw != from.width) {
        offsets.reserve(static_cast<std::size_t>(clip.right - clip.left));
        for (std::int32_t x = clip.left; x < clip.right; ++x)
            offsets.push_back(static_cast<std::uint32_t>((x - to.left) * std::int64_t{from.width} / tw) *
                              bytes);
    }
    for (std::int32_t y = clip.top; y < clip.bottom; ++y) {
        // Measured from the top of the full target, not of the clip, so a target that starts at
        // -10 and is not stretched begins with source row 10. With 2 source rows stretched to 5,
        // target rows 0 to 2 read row 0 and rows 3 and 4 read row 1.
        const auto sy = static_cast<std::int32_t>((y - to.top) * std::int64_t{from.height} / th);
        std::uint8_t* out = row(y) + static_cast<std::size_t>(clip.left) * bytes;
        if (tw == from.width) {
            // Only the widths have to agree for this path; with a different height, whole source
            // rows are repeated or skipped.
            const std::uint8_t* in = from.At(clip.left - to.left, sy);
            const std::size_t count = static_cast<std::size_t>(clip.right - clip.left) * bytes;
            if (written == nullptr) {
                std::memcpy(out, in, count);
            } else if (std::memcmp(out, in, count) != 0) {
                std::memcpy(out, in, count);
                written[y] = 1;
            }
            continue;
        }
        // Rows stretched in width are marked without a comparison, so a mark here can stand on a
        // row that ends up with the same bytes.
        if (written != nullptr)
            written[y] = 1;
        // Taken from column 0, because the offsets already include the part of the row that the
        // clip cuts off at the left.
        const std::uint8_t* in = from.At(0, sy);
        switch (bytes) {
        case 1:
            StretchRow<1>(out, in, offsets);
            break;
        case 2:
            StretchRow<2>(out, in, offsets);
            break;
        case 3:
            StretchRow<3>(out, in, offsets);
            break;
        // 4 bytes: MakeSurface stores no pixel larger than 32 bits, and Blt lets only whole bytes
        // through.
        default:
            StretchRow<4>(out, in, offsets);
            break;
        }
    }
}

// Describes the surface without copying it. The frame points into the surface's memory, so it has
// to be used before that memory is written or swapped again.
DisplayFrame WholeFrame(DisplaySurfaceState& surface) {
    DisplayFrame frame;
    frame.width = surface.desc.width;
    frame.height = surface.desc.height;
    frame.format = surface.desc.pixelFormat;
    frame.pitch = surface.desc.pitch;
    frame.pixels = surface.memory.data();
    return frame;
}

// Presents `frame`, the primary's rectangle `rect`, with what of it was written since the frame presented
// from the primary before, when that frame showed the same rectangle.
void PresentPrimary(DisplaySurfaceState& primary, DisplayFrame frame, const DisplayRect& rect, bool wait) {
    // One counter for all primaries, raised before use, so the first number is 1 and 0 stays free
    // to mean that there is no earlier frame.
    static std::atomic<std::uint64_t> serials{0};
    frame.serial = ++serials;
    primary.rowsWritten.resize(primary.desc.height, 1);
    // Marks are meaningful only against a frame of the same rectangle. Otherwise `since` and
    // `rowsChanged` keep their defaults and the frame refers to no earlier one.
    if (primary.presentedSerial != 0 && primary.presentedRect == rect) {
        frame.since = primary.presentedSerial;
        // Shifted by the rectangle's top, so that entry 0 belongs to the frame's own first row.
        frame.rowsChanged = primary.rowsWritten.data() + rect.top;
    }
    primary.device->output->Present(frame, wait);
    primary.presentedSerial = frame.serial;
    primary.presentedRect = rect;
    // Cleared after Present, since the frame's rowsChanged points into this very vector; clearing
    // it before would hide the changes from the output.
    std::fill(primary.rowsWritten.begin(), primary.rowsWritten.end(), std::uint8_t{0});
}

DisplayResult OpenOutput(std::shared_ptr<DisplayOutput>* output) {
    return SelectedBackend() == Backend::Headless ? headless_display::OpenOutput(output)
                                                  : sdl_display::OpenOutput(output);
}

} // namespace

DDPixelFormat Rgb565Format() {
    DDPixelFormat format;
    format.flags = kDdpfRgb;
    format.bitCount = 16;
    format.redMask = 0xf800;
    format.greenMask = 0x7e0;
    format.blueMask = 0x1f;
    return format;
}

// Leaves the top bit unused: white is 0x7fff here and 0xffff in the 565 format. Both count 16
// bits, so the bit depth alone does not tell them apart.
DDPixelFormat Rgb555Format() {
    DDPixelFormat format;
    format.flags = kDdpfRgb;
    format.bitCount = 16;
    format.redMask = 0x7c00;
    format.greenMask = 0x3e0;
    format.blueMask = 0x1f;
    return format;
}

// The order matters. SetDisplayMode takes the last match and a new device takes its desktop format
// from the last entry, so with this list 16 bits a pixel means 565 unless the caller looks at the
// formats.
std::vector<DisplayModeInfo> DefaultDisplayModes() {
    return {{640, 480, Rgb555Format(), 60},
            {640, 480, Rgb565Format(), 60},
            {800, 600, Rgb555Format(), 60},
            {800, 600, Rgb565Format(), 60}};
}

std::vector<Direct3DDeviceEntry> DefaultDirect3DDevices() {
    Direct3DDeviceEntry software;
    software.guid =
        DisplayGuid{{'V', 'E', 'L', 'K', 'G', 'E', 'N', '-', 'S', 'O', 'F', 'T', 'W', 'A', 'R', 'E'}};
    software.description = "Velkgen software renderer";
    software.name = "Software";
    software.hardware = D3DDeviceDesc{};
    software.emulation = D3DDeviceDesc{1, 0};
    return {software};
}

// Devices are held weakly because each device's state holds its output; the ones already gone are
// dropped here.
void DisplayOutput::AddDevice(const std::shared_ptr<DisplayDeviceState>& device) {
    std::erase_if(devices_, [](const auto& d) { return d.expired(); });
    devices_.push_back(device);
}

void DisplayOutput::LoseAllSurfaces() {
    for (const auto& weak : devices_)
        if (const auto device = weak.lock())
            device->SetLost(true);
    // Called after the marks are set, so the output sees every surface of its living devices
    // already lost.
    SurfacesLost();
}

// Drivers and devices.

DisplayResult DirectDrawEnumerate(const DisplayDriverCallback& callback, std::uint32_t) {
    if (!callback)
        return kDdErrInvalidParams;
    std::shared_ptr<DisplayOutput> output;
    if (const DisplayResult r = OpenOutput(&output); r != kDdOk)
        return r;
    if (const DisplayResult r = output->BeforeCall(DisplayCall::EnumerateDrivers); r != kDdOk)
        return r;
    const std::string description = output->DriverDescription();
    // One driver is reported, with no GUID; DirectDrawCreate accepts no other choice than this
    // null one.
    callback(nullptr, description.c_str(), "display");
    return kDdOk;
}

DisplayResult DirectDrawCreate(const DisplayGuid* guid, std::shared_ptr<DisplayDevice>* device) {
    if (device == nullptr)
        return kDdErrInvalidParams;
    // Cleared before anything can fail, so after an error the caller holds no device left over
    // from an earlier call.
    device->reset();
    std::shared_ptr<DisplayOutput> output;
    if (const DisplayResult r = OpenOutput(&output); r != kDdOk)
        return r;
    if (const DisplayResult r = output->BeforeCall(DisplayCall::CreateDevice); r != kDdOk)
        return r;
    if (guid != nullptr)
        return kDdErrInvalidDirectDrawGuid;
    *device = MakeDisplayDevice(std::move(output));
    return kDdOk;
}

// The device starts in the desktop's mode, with no cooperative level set; SetDisplayMode and the
// creation of a primary are refused until there is one.
std::shared_ptr<DisplayDevice> MakeDisplayDevice(std::shared_ptr<DisplayOutput> output) {
    auto state = std::make_shared<DisplayDeviceState>();
    state->output = output;
    state->modes = output->Modes();
    output->DesktopSize(&state->desktop.width, &state->desktop.height);
    // The desktop shows the format that the driver lists last.
    state->desktop.format = state->modes.empty() ? Rgb565Format() : state->modes.back().format;
    state->mode = state->desktop;
    output->AddDevice(state);
    return std::make_shared<DisplayDevice>(std::move(state));
}

DisplayDevice::DisplayDevice(std::shared_ptr<DisplayDeviceState> state) : state_(std::move(state)) {}
DisplayDevice::~DisplayDevice() = default;

DisplayResult DisplayDevice::GetCaps(DDCaps* hardware, DDCaps* emulation) {
    if (const DisplayResult r = state_->output->BeforeCall(DisplayCall::GetCaps); r != kDdOk)
        return r;
    // The caller has to fill in both size fields before the call, as a structure of another size
    // is refused.
    if (hardware == nullptr || emulation == nullptr || hardware->size != kDdCapsSize ||
        emulation->size != kDdCapsSize)
        return kDdErrInvalidParams;
    const std::uint32_t caps2 = state_->output->CanRenderWindowed() ? kDdCaps2CanRenderWindowed : 0;
    *hardware = {kDdCapsSize, 0, caps2};
    *emulation = {kDdCapsSize, 0, caps2};
    return kDdOk;
}

DisplayResult DisplayDevice::EnumDisplayModes(std::uint32_t flags, const DisplayModeCallback& callback) {
    if (const DisplayResult r = state_->output->BeforeCall(DisplayCall::EnumDisplayModes); r != kDdOk)
        return r;
    if (!callback)
        return kDdErrInvalidParams;
    const bool eachRate = (flags & kDdedmRefreshRates) != 0;
    std::vector<DisplayModeInfo> given;
    for (const DisplayModeInfo& mode : state_->modes) {
        const auto same = [&](const DisplayModeInfo& m) {
            return m.width == mode.width && m.height == mode.height && SameFormat(m.format, mode.format);
        };
        // Without the refresh-rate flag, modes that differ in rate alone are given once, with rate
        // 0: 640x480 at 60 and at 75 becomes a single entry.
        if (!eachRate && std::any_of(given.begin(), given.end(), same))
            continue;
        given.push_back(mode);
        DDSurfaceDesc desc;
        desc.flags = kDdsdHeight | kDdsdWidth | kDdsdPitch | kDdsdPixelFormat;
        desc.width = mode.width;
        desc.height = mode.height;
        // The bytes of one row without padding: 640 pixels of 16 bits give 1280.
        desc.pitch = static_cast<std::int32_t>(mode.width * (mode.format.bitCount / 8));
        desc.refreshRate = eachRate ? mode.refreshRate : 0;
        desc.pixelFormat = mode.format;
        // A false answer ends the listing early, and the call still succeeds.
        if (!callback(desc))
            break;
    }
    return kDdOk;
}

DisplayResult DisplayDevice::SetCooperativeLevel(WindowHandle window, std::uint32_t flags) {
    if (const DisplayResult r = state_->output->BeforeCall(DisplayCall::SetCooperativeLevel); r != kDdOk)
        return r;
    const bool exclusive = (flags & kDdsclExclusive) != 0;
    const bool fullscreen = (flags & kDdsclFullscreen) != 0;
    const bool normal = (flags & kDdsclNormal) != 0;
    // Two combinations pass: exclusive with fullscreen and a window, or normal without either.
    // Asking for both levels or for neither is refused.
    if (exclusive != fullscreen || (exclusive && window == nullptr) || exclusive == normal)
        return kDdErrInvalidParams;
    const bool wasExclusive = state_->Exclusive();
    state_->cooperativeSet = true;
    state_->cooperativeFlags = flags;
    state_->window = window;
    if (wasExclusive && !exclusive) {
        // Leaving full screen brings the desktop's mode back.
        state_->mode = state_->desktop;
        // The surfaces were used under the full-screen mode, so their owner has to restore them
        // before drawing again.
        state_->SetLost(true);
    }
    state_->output->CooperativeLevel(window, flags);
    return kDdOk;
}

DisplayResult DisplayDevice::SetDisplayMode(std::uint32_t width, std::uint32_t height,
                                            std::uint32_t bitsPerPixel, std::uint32_t refreshRate,
                                            std::uint32_t) {
    if (const DisplayResult r = state_->output->BeforeCall(DisplayCall::SetDisplayMode); r != kDdOk)
        return r;
    if (!state_->cooperativeSet)
        return kDdErrNoCooperativeLevelSet;
    // Of several formats of one depth, the one listed last.
    const auto& modes = state_->modes;
    // Searched from the end: with the default modes, 640x480 at 16 bits finds the 565 entry rather
    // than the 555 one before it. A refresh rate of 0 accepts whatever rate the entry has.
    const auto found = std::find_if(modes.rbegin(), modes.rend(), [&](const DisplayModeInfo& m) {
        return m.width == width && m.height == height && m.format.bitCount == bitsPerPixel &&
               (refreshRate == 0 || m.refreshRate == refreshRate);
    });
    if (found == modes.rend())
        return kDdErrInvalidMode;
    state_->mode = *found;
    // Set even when the mode found equals the current one, so a caller has to restore its surfaces
    // after each successful change.
    state_->SetLost(true);
    return kDdOk;
}

DisplayResult DisplayDevice::TestCooperativeLevel() {
    return state_->output->BeforeCall(DisplayCall::TestCooperativeLevel);
}

DisplayResult DisplayDevice::RestoreAllSurfaces() {
    if (const DisplayResult r = state_->output->BeforeCall(DisplayCall::RestoreAllSurfaces); r != kDdOk)
        return r;
    // Clears the marks alone. The pixels are neither erased nor redrawn, and the surfaces keep the
    // size and format they were made with.
    state_->SetLost(false);
    return kDdOk;
}

DisplayResult DisplayDevice::CreateSurface(const DDSurfaceDesc& desc,
                                           std::shared_ptr<DisplaySurface>* surface) {
    if (surface == nullptr)
        return kDdErrInvalidParams;
    surface->reset();
    // Told before BeforeCall, so the output hears of the requests it goes on to refuse as well.
    state_->output->SurfaceCreated(desc);
    if (const DisplayResult r = state_->output->BeforeCall(DisplayCall::CreateSurface); r != kDdOk)
        return r;
    // A field counts only when its flag is set; without the caps flag the request is for a plain
    // off-screen surface.
    const DDSurfaceCaps caps = (desc.flags & kDdsdCaps) != 0 ? desc.caps : DDSurfaceCaps{};
    std::shared_ptr<DisplaySurfaceState> made;

    if ((caps.caps & kDdsCapsPrimarySurface) == 0) {
        if ((desc.flags & (kDdsdWidth | kDdsdHeight)) != (kDdsdWidth | kDdsdHeight))
            return kDdErrInvalidParams;
        // A surface that names no format takes that of the current mode, which lets it be blitted
        // to a primary made in the same mode, since Blt does not convert.
        const DDPixelFormat format =
            (desc.flags & kDdsdPixelFormat) != 0 ? desc.pixelFormat : state_->mode.format;
        if (const DisplayResult r = MakeSurface(state_, desc.width, desc.height, format, caps, &made);
            r != kDdOk)
            return r;
        if ((desc.flags & kDdsdMipMapCount) != 0) {
            made->desc.flags |= kDdsdMipMapCount;
            made->desc.mipMapCount = desc.mipMapCount;
        }
        if ((desc.flags & kDdsdTextureStage) != 0) {
            made->desc.flags |= kDdsdTextureStage;
            made->desc.textureStage = desc.textureStage;
        }
        *surface = std::make_shared<DisplaySurface>(std::move(made));
        return kDdOk;
    }

    if (!state_->cooperativeSet)
        return kDdErrNoCooperativeLevelSet;
    // One primary at a time for each device; the old one has to be released by all its holders
    // first.
    if (!state_->primary.expired())
        return kDdErrPrimarySurfaceAlreadyExists;
    const bool flip = (caps.caps & kDdsCapsFlip) != 0;
    std::uint32_t backBuffers = 0;
    if (flip) {
        // A flip chain has to be asked for in full: the complex flag, the back buffer count marked
        // as given, and at least one back buffer.
        if ((caps.caps & kDdsCapsComplex) == 0 || (desc.flags & kDdsdBackBufferCount) == 0 ||
            desc.backBufferCount == 0)
            return kDdErrInvalidCaps;
        if (!state_->Exclusive())
            return kDdErrNoExclusiveMode;
        backBuffers = desc.backBufferCount;
    }
    // Full screen shows the mode that was set; a window lies on the desktop.
    std::uint32_t width = state_->mode.width;
    std::uint32_t height = state_->mode.height;
    // In a window the size comes from the desktop, while the format is still that of the current
    // mode.
    if (!state_->Exclusive())
        state_->output->DesktopSize(&width, &height);
    const DDSurfaceCaps frontCaps{caps.caps | (flip ? kDdsCapsFrontBuffer : 0), caps.caps2};
    if (const DisplayResult r = MakeSurface(state_, width, height, state_->mode.format, frontCaps, &made);
        r != kDdOk)
        return r;
    if (flip) {
        made->desc.flags |= kDdsdBackBufferCount;
        made->desc.backBufferCount = backBuffers;
    }
    for (std::uint32_t i = 0; i < backBuffers; ++i) {
        // The back buffers take over the caller's flags without the ones that mark the front. Only
        // the first is marked as the back buffer; the later ones take part in flips without that
        // flag.
        const std::uint32_t backCaps = (caps.caps & ~(kDdsCapsPrimarySurface | kDdsCapsFrontBuffer)) |
                                       kDdsCapsFlip | kDdsCapsComplex | (i == 0 ? kDdsCapsBackBuffer : 0);
        std::shared_ptr<DisplaySurfaceState> back;
        if (const DisplayResult r =
                MakeSurface(state_, width, height, state_->mode.format, {backCaps, caps.caps2}, &back);
            r != kDdOk)
            return r;
        made->backBuffers.push_back(std::move(back));
    }
    // Recorded once the whole chain exists. If a back buffer could not be made, the early return
    // frees the parts made so far and the device still counts as having no primary.
    state_->primary = made;
    *surface = std::make_shared<DisplaySurface>(std::move(made));
    return kDdOk;
}

DisplayResult DisplayDevice::CreatePalette(std::uint32_t caps, const PaletteEntry* entries,
                                           std::shared_ptr<DisplayPalette>* palette) {
    if (palette == nullptr)
        return kDdErrInvalidParams;
    palette->reset();
    if (const DisplayResult r = state_->output->BeforeCall(DisplayCall::CreatePalette); r != kDdOk)
        return r;
    std::uint32_t count = 0;
    // Exactly one size bit must be set, as two together match no case. The caller's array must
    // hold that many entries, for example 16 for the 4-bit size, because the palette copies them
    // all.
    switch (caps & (kDdpCaps1Bit | kDdpCaps2Bit | kDdpCaps4Bit | kDdpCaps8Bit)) {
    case kDdpCaps1Bit:
        count = 2;
        break;
    case kDdpCaps2Bit:
        count = 4;
        break;
    case kDdpCaps4Bit:
        count = 16;
        break;
    case kDdpCaps8Bit:
        count = 256;
        break;
    default:
        return kDdErrInvalidParams;
    }
    if (entries == nullptr)
        return kDdErrInvalidParams;
    *palette = std::make_shared<DisplayPalette>(caps, entries, count);
    return kDdOk;
}

DisplayResult DisplayDevice::CreateClipper(std::shared_ptr<DisplayClipper>* clipper) {
    if (clipper == nullptr)
        return kDdErrInvalidParams;
    clipper->reset();
    if (const DisplayResult r = state_->output->BeforeCall(DisplayCall::CreateClipper); r != kDdOk)
        return r;
    *clipper = std::make_shared<DisplayClipper>();
    return kDdOk;
}

DisplayResult DisplayDevice::QueryDirect3D(std::shared_ptr<Direct3D>* direct3D) {
    if (direct3D == nullptr)
        return kDdErrInvalidParams;
    direct3D->reset();
    if (const DisplayResult r = state_->output->BeforeCall(DisplayCall::QueryDirect3D); r != kDdOk)
        return r;
    *direct3D = std::make_shared<Direct3D>(state_);
    return kDdOk;
}

DisplayResult DisplayDevice::EnumSurfaces(std::uint32_t flags, const SurfaceCallback& callback) {
    if (flags != (kDdEnumSurfacesAll | kDdEnumSurfacesDoesExist) || !callback)
        return kDdErrInvalidParams;
    // Strong references are collected first, so the callback may create or release surfaces:
    // creating one changes the very list that would otherwise be walked.
    std::vector<std::shared_ptr<DisplaySurfaceState>> alive;
    for (const auto& weak : state_->surfaces)
        if (auto surface = weak.lock())
            alive.push_back(std::move(surface));
    for (auto& surface : alive) {
        const DDSurfaceDesc desc = surface->desc;
        // The callback gets a fresh handle onto the shared state, so what it does through it shows
        // in the handles held elsewhere.
        if (!callback(std::make_shared<DisplaySurface>(surface), desc))
            break;
    }
    return kDdOk;
}

DisplayResult DisplayDevice::WaitForVerticalBlank(std::uint32_t flags, const void*) {
    if (const DisplayResult r = state_->output->BeforeCall(DisplayCall::WaitForVerticalBlank); r != kDdOk)
        return r;
    if (flags == kDdWaitVbBlockBeginEvent)
        return kDdErrUnsupported;
    // The beginning and the end of the blank are accepted alike and lead to the same wait.
    if (flags != kDdWaitVbBlockBegin && flags != kDdWaitVbBlockEnd)
        return kDdErrInvalidParams;
    state_->output->WaitForRetrace();
    return kDdOk;
}

// Surfaces.

DisplaySurface::DisplaySurface(std::shared_ptr<DisplaySurfaceState> state) : state_(std::move(state)) {}
DisplaySurface::~DisplaySurface() = default;

DisplayResult DisplaySurface::Lock(DDSurfaceDesc* desc, std::uint32_t flags) {
    DisplayOutput& output = *state_->device->output;
    // Told before the checks, so attempts that fail are reported to the output too.
    output.SurfaceLocked(flags);
    if (const DisplayResult r = output.BeforeCall(DisplayCall::Lock); r != kDdOk)
        return r;
    if (desc == nullptr)
        return kDdErrInvalidParams;
    if (state_->lost)
        return kDdErrSurfaceLost;
    if (state_->locked)
        return kDdErrSurfaceBusy;
    state_->locked = true;
    // What is written through the pointer cannot be seen, so all rows count as written. Marking
    // them at Lock is early enough: Blt refuses a locked surface, so no present can clear the
    // marks before Unlock.
    state_->AllRowsWritten();
    *desc = state_->desc;
    desc->flags |= kDdsdLpSurface;
    // The stored description keeps this pointer null; only the copy given to the caller carries
    // it. After a flip the surface has other memory, so the pointer must be asked for again at
    // each Lock.
    desc->surface = state_->memory.data();
    return kDdOk;
}

DisplayResult DisplaySurface::Unlock() {
    if (const DisplayResult r = state_->device->output->BeforeCall(DisplayCall::Unlock); r != kDdOk)
        return r;
    if (!state_->locked)
        return kDdErrNotLocked;
    state_->locked = false;
    return kDdOk;
}

DisplayResult DisplaySurface::GetSurfaceDesc(DDSurfaceDesc* desc) {
    if (const DisplayResult r = state_->device->output->BeforeCall(DisplayCall::GetSurfaceDesc); r != kDdOk)
        return r;
    if (desc == nullptr)
        return kDdErrInvalidParams;
    *desc = state_->desc;
    return kDdOk;
}

DisplayResult DisplaySurface::Blt(const DisplayRect* destination, DisplaySurface* source,
                                  const DisplayRect* sourceRect, std::uint32_t flags, const DDBltFx* fx) {
    DisplaySurfaceState& to = *state_;
    DisplayOutput& output = *to.device->output;
    if (const DisplayResult r = output.BeforeCall(DisplayCall::Blt); r != kDdOk)
        return r;
    DisplaySurfaceState* from = source != nullptr ? source->state_.get() : nullptr;
    if (to.lost || (from != nullptr && from->lost))
        return kDdErrSurfaceLost;
    if (to.locked || (from != nullptr && from->locked))
        return kDdErrSurfaceBusy;
    // Pixels have to be whole bytes that can be addressed one by one, which rules out compressed
    // blocks and depths of 1, 2 and 4 bits.
    if (to.Compressed() || to.storageBits % 8 != 0)
        return kDdErrUnsupported;

    // The destination rectangle, and the part of it that is written.
    DisplayRect target;
    DisplayRect clip;
    // With a clipper the rectangle may hang off the surface, and {-10, 0, 90, 50} writes columns 0
    // to 89. Without one it must lie wholly inside. Here the clipper's presence alone decides; its
    // window is not asked.
    if (destination != nullptr && to.clipper != nullptr) {
        target = *destination;
        if (target.left >= target.right || target.top >= target.bottom)
            return kDdErrInvalidRect;
        clip = {std::max(target.left, 0), std::max(target.top, 0),
                std::min(target.right, static_cast<std::int32_t>(to.desc.width)),
                std::min(target.bottom, static_cast<std::int32_t>(to.desc.height))};
        // Nothing of the target is on the surface. The empty clip makes the copying skip, but a
        // blit to the primary still goes on to present the picture.
        if (clip.left >= clip.right || clip.top >= clip.bottom)
            clip = {0, 0, 0, 0};
    } else {
        if (!ResolveRect(to, destination, &target))
            return kDdErrInvalidRect;
        clip = target;
    }

    if ((flags & kDdBltColorFill) != 0) {
        if (fx == nullptr)
            return kDdErrInvalidParams;
        const std::uint32_t bytes = to.BytesPerPixel();
        // An empty clip marks nothing. A fill returns before the presenting code, so on the
        // primary it leaves only the pixels and these marks for a later frame to carry.
        if (clip.left < clip.right)
            to.RowsWritten(clip.top, clip.bottom);
        for (std::int32_t y = clip.top; y < clip.bottom; ++y) {
            std::uint8_t* out = PixelAt(to, clip.left, y);
            // The colour is stored lowest byte first: 0xf800 in a 16-bit surface becomes the bytes
            // 00 and f8. Bits above the pixel's size are dropped.
            for (std::int32_t x = clip.left; x < clip.right; ++x, out += bytes)
                for (std::uint32_t b = 0; b < bytes; ++b)
                    out[b] = static_cast<std::uint8_t>(fx->fillColor >> (8 * b));
        }
        return kDdOk;
    }

    if (from == nullptr)
        return kDdErrInvalidParams;
    if (!SameFormat(from->desc.pixelFormat, to.desc.pixelFormat))
        return kDdErrInvalidPixelFormat;
    DisplayRect fromRect;
    if (!ResolveRect(*from, sourceRect, &fromRect))
        return kDdErrInvalidRect;
    // Only a blit within one surface needs the copy, since overlapping rectangles would otherwise
    // read pixels already written. The buffer stays with the surface for the next such blit.
    const PixelBlock block = SourceBlock(*from, fromRect, from == &to, to.blitCopy);
    std::uint8_t* written = nullptr;
    if (to.IsPrimary()) {
        // Stretch indexes this by the target's row numbers, so it has to have an entry for each
        // row before the pointer is taken.
        to.rowsWritten.resize(to.desc.height, 1);
        written = to.rowsWritten.data();
    }
    if (clip.left < clip.right)
        Stretch(block, target, clip, [&](std::int32_t y) { return PixelAt(to, 0, y); }, written);

    // A copy onto the primary is presented at once, in one of three ways: the whole surface, a
    // rectangle that lies wholly on it, or a picture built apart for a rectangle that hangs off.
    if (to.IsPrimary()) {
        const bool wait = (flags & kDdBltWait) != 0;
        if (destination == nullptr) {
            PresentPrimary(to, WholeFrame(to), {0, 0, static_cast<std::int32_t>(to.desc.width),
                                                static_cast<std::int32_t>(to.desc.height)},
                           wait);
        } else if (clip.left == target.left && clip.top == target.top && clip.right == target.right &&
                   clip.bottom == target.bottom) {
            // Wholly on the desktop: what the window shows is what landed there.
            DisplayFrame frame = WholeFrame(to);
            frame.width = static_cast<std::uint32_t>(target.right - target.left);
            frame.height = static_cast<std::uint32_t>(target.bottom - target.top);
            // The frame begins inside the surface and keeps the surface's pitch, so the step from
            // row to row passes over the pixels beside the rectangle.
            frame.pixels = PixelAt(to, target.left, target.top);
            PresentPrimary(to, frame, target, wait);
        } else {
            // What the window shows: the source as it lands in the destination rectangle, whatever part of
            // that rectangle lies off the desktop.
            const std::int32_t w = target.right - target.left;
            const std::int32_t h = target.bottom - target.top;
            std::vector<std::uint8_t>& shown = to.shown;
            shown.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * block.pixelBytes);
            const std::size_t rowBytes = static_cast<std::size_t>(w) * block.pixelBytes;
            // Stretches the source a second time, now onto the full rectangle moved to 0, 0. This
            // still reads the original pixels when the blit is within the primary, because the
            // block then points at the copy.
            Stretch(block, {0, 0, w, h}, {0, 0, w, h},
                    [&](std::int32_t y) { return shown.data() + static_cast<std::size_t>(y) * rowBytes; });
            DisplayFrame frame;
            frame.width = static_cast<std::uint32_t>(w);
            frame.height = static_cast<std::uint32_t>(h);
            frame.format = to.desc.pixelFormat;
            frame.pitch = static_cast<std::int32_t>(rowBytes);
            frame.pixels = shown.data();
            // The window shows another picture than the primary's memory holds.
            to.presentedSerial = 0;
            output.Present(frame, wait);
        }
    }
    return kDdOk;
}

DisplayResult DisplaySurface::BltFast(std::uint32_t x, std::uint32_t y, DisplaySurface* source,
                                      const DisplayRect* sourceRect, std::uint32_t flags) {
    if (source == nullptr)
        return kDdErrInvalidParams;
    DisplayRect from;
    if (sourceRect != nullptr)
        from = *sourceRect;
    else
        from = {0, 0, static_cast<std::int32_t>(source->state_->desc.width),
                static_cast<std::int32_t>(source->state_->desc.height)};
    // Checked while still unsigned, so that a negative position passed by the caller, now a huge
    // number, fails here instead of becoming negative again in the casts.
    if (x > kLargestSide || y > kLargestSide)
        return kDdErrInvalidRect;
    const auto left = static_cast<std::int32_t>(x);
    const auto top = static_cast<std::int32_t>(y);
    // The target has the size of the source rectangle, so Blt copies without stretching. Whether
    // it may hang off the surface depends, as for any Blt, on a clipper being set.
    const DisplayRect to{left, top, left + (from.right - from.left), top + (from.bottom - from.top)};
    return Blt(&to, source, &from, (flags & kDdBltFastWait) != 0 ? kDdBltWait : 0, nullptr);
}

DisplayResult DisplaySurface::Flip(DisplaySurface*, std::uint32_t flags) {
    DisplaySurfaceState& front = *state_;
    DisplayOutput& output = *front.device->output;
    if (const DisplayResult r = output.BeforeCall(DisplayCall::Flip); r != kDdOk)
        return r;
    if (front.backBuffers.empty())
        return kDdErrNotFlippable;
    // The whole chain is tested before any memory moves, so a refused flip leaves every buffer in
    // its place.
    const auto anyOf = [&](auto test) {
        return test(front) || std::any_of(front.backBuffers.begin(), front.backBuffers.end(),
                                          [&](const auto& back) { return test(*back); });
    };
    if (anyOf([](const DisplaySurfaceState& s) { return s.lost; }))
        return kDdErrSurfaceLost;
    if (anyOf([](const DisplaySurfaceState& s) { return s.locked; }))
        return kDdErrSurfaceBusy;
    // The first back buffer's memory comes to the front; the old front's goes to the last back buffer.
    DisplaySurfaceState* previous = &front;
    for (const auto& back : front.backBuffers) {
        // The vectors trade contents without copying pixels. With pictures F, A, B from front to
        // last, the first swap gives A, F, B and the second A, B, F. The handles stay with their
        // places, so the back buffer's handle now leads to B.
        std::swap(previous->memory, back->memory);
        previous = back.get();
    }
    // The memory holds another picture than the frame presented from it before.
    front.presentedSerial = 0;
    output.Present(WholeFrame(front), (flags & kDdFlipWait) != 0);
    return kDdOk;
}

DisplayResult DisplaySurface::GetAttachedSurface(const DDSurfaceCaps& caps,
                                                 std::shared_ptr<DisplaySurface>* surface) {
    if (surface == nullptr)
        return kDdErrInvalidParams;
    surface->reset();
    if (const DisplayResult r = state_->device->output->BeforeCall(DisplayCall::GetAttachedSurface);
        r != kDdOk)
        return r;
    // The flags must be exactly the back buffer one; combined with others the surface is not
    // found. For a chain of several, the first back buffer is the one given.
    if (caps.caps != kDdsCapsBackBuffer || state_->backBuffers.empty())
        return kDdErrNotFound;
    *surface = std::make_shared<DisplaySurface>(state_->backBuffers.front());
    return kDdOk;
}

DisplayResult DisplaySurface::IsLost() {
    return state_->lost ? kDdErrSurfaceLost : kDdOk;
}

DisplayResult DisplaySurface::Restore() {
    if (const DisplayResult r = state_->device->output->BeforeCall(DisplayCall::Restore); r != kDdOk)
        return r;
    state_->lost = false;
    // The back buffers share the front's fate here, since Flip refuses the chain while one of them
    // is lost. Other surfaces of the device stay as they are.
    for (const auto& back : state_->backBuffers)
        back->lost = false;
    return kDdOk;
}

DisplayResult DisplaySurface::SetPalette(const std::shared_ptr<DisplayPalette>& palette) {
    if (const DisplayResult r = state_->device->output->BeforeCall(DisplayCall::SetPalette); r != kDdOk)
        return r;
    if ((state_->desc.pixelFormat.flags & kDdpfPaletteIndexedAny) == 0)
        return kDdErrNotPalettized;
    // The palette is shared rather than copied, so entries changed later through SetEntries belong
    // to this surface's palette too.
    state_->palette = palette;
    return kDdOk;
}

DisplayResult DisplaySurface::SetClipper(const std::shared_ptr<DisplayClipper>& clipper) {
    if (const DisplayResult r = state_->device->output->BeforeCall(DisplayCall::SetClipper); r != kDdOk)
        return r;
    // A null clipper takes the present one away, after which Blt again demands destinations that
    // lie inside the surface.
    state_->clipper = clipper;
    return kDdOk;
}

DisplayResult DisplaySurface::QueryTexture(std::shared_ptr<DisplayTexture>* texture) {
    if (texture == nullptr)
        return kDdErrInvalidParams;
    texture->reset();
    if (const DisplayResult r = state_->device->output->BeforeCall(DisplayCall::QueryTexture); r != kDdOk)
        return r;
    // Only surfaces created with the texture flag have this interface.
    if ((state_->desc.caps.caps & kDdsCapsTexture) == 0)
        return kENoInterface;
    *texture = std::make_shared<DisplayTexture>(state_);
    return kDdOk;
}

// Palettes, clippers, textures.

DisplayPalette::DisplayPalette(std::uint32_t caps, const PaletteEntry* entries, std::uint32_t count)
    : caps_(caps), entries_(entries, entries + count) {}

DisplayResult DisplayPalette::SetEntries(std::uint32_t, std::uint32_t start, std::uint32_t count,
                                         const PaletteEntry* entries) {
    // Compared by subtraction, because start + count could wrap around in 32 bits. The test on
    // start comes first and keeps the subtraction from going below 0; start equal to the size
    // passes with a count of 0.
    if (entries == nullptr || start > entries_.size() || count > entries_.size() - start)
        return kDdErrInvalidParams;
    std::copy(entries, entries + count, entries_.begin() + start);
    return kDdOk;
}

DisplayResult DisplayPalette::GetEntries(std::uint32_t, std::uint32_t start, std::uint32_t count,
                                         PaletteEntry* entries) const {
    if (entries == nullptr || start > entries_.size() || count > entries_.size() - start)
        return kDdErrInvalidParams;
    std::copy(entries_.begin() + start, entries_.begin() + start + count, entries);
    return kDdOk;
}

DisplayResult DisplayClipper::SetHWnd(std::uint32_t, WindowHandle window) {
    window_ = window;
    return kDdOk;
}

DisplayTexture::DisplayTexture(std::shared_ptr<DisplaySurfaceState> surface) : surface_(std::move(surface)) {}

DisplayResult DisplayTexture::Load(DisplayTexture& source) {
    DisplaySurfaceState& to = *surface_;
    DisplaySurfaceState& from = *source.surface_;
    DisplayOutput& output = *to.device->output;
    if (const DisplayResult r = output.BeforeCall(DisplayCall::LoadTexture); r != kDdOk)
        return r;
    // Told once BeforeCall has agreed but before the checks below, so a load that then fails has
    // been reported as well.
    output.TextureLoaded();
    if (to.lost || from.lost)
        return kDdErrSurfaceLost;
    if (to.locked || from.locked)
        return kDdErrSurfaceBusy;
    if (&to == &from)
        return kDdOk;
    // The copy neither scales nor converts. The comparison of byte sizes also covers formats that
    // agree in the compared fields but are stored differently, as their depth masks are not among
    // those fields.
    if (to.desc.width != from.desc.width || to.desc.height != from.desc.height ||
        !SameFormat(to.desc.pixelFormat, from.desc.pixelFormat) || to.memory.size() != from.memory.size())
        return kDdErrInvalidParams;
    // The pixels are copied, so later changes to the source do not reach this texture until it is
    // loaded again.
    to.memory = from.memory;
    to.AllRowsWritten();
    return kDdOk;
}

Direct3D::Direct3D(std::shared_ptr<DisplayDeviceState> state) : state_(std::move(state)) {}

DisplayResult Direct3D::EnumDevices(const Direct3DDeviceCallback& callback) {
    if (const DisplayResult r = state_->output->BeforeCall(DisplayCall::EnumDevices); r != kDdOk)
        return r;
    if (!callback)
        return kDdErrInvalidParams;
    for (const Direct3DDeviceEntry& device : state_->output->Direct3DDevices()) {
        // A part that the entry lacks is passed as null, so the callback has to test the GUID and
        // both descriptions before it reads them.
        const bool more = callback(device.guid ? &*device.guid : nullptr, device.description.c_str(),
                                   device.name.c_str(), device.hardware ? &*device.hardware : nullptr,
                                   device.emulation ? &*device.emulation : nullptr);
        if (!more)
            break;
    }
    return kDdOk;
}

std::uint32_t DisplayDirectXVersion() {
    return SelectedBackend() == Backend::Headless ? headless_display::DirectXVersion()
                                                  : sdl_display::DirectXVersion();
}

} // namespace platform
