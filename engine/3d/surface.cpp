/*
 * Gives a picture one zeroed block of memory and lends out its pixels one mip level at a time.
 * Creation drops the old block, records the geometry through Init, works out sizes in 64 bits
 * under a cap, and sets pixels last. Lock on a mip-mapped surface rewrites the public pixels,
 * width, height and pitch in place, keeping the level-0 values aside until Unlock puts them back.
 * SurfaceLock drives that pair, setting the mode bits before Lock and clearing them before Unlock.
 */
#include "engine/3d/surface.h"

#include "engine/3d/exception.h"

#include <cstdlib>
#include <string>
#include <utility>

namespace Velkgen {

namespace {

constexpr std::size_t kAlignment = 64;
// Far beyond any picture of the games (2 GiB); keeps the size arithmetic away from overflow.
constexpr std::uint64_t kLargestBlock = std::uint64_t{1} << 31;
constexpr std::uint32_t kLargestSide = 0x7fffffff; // the pitch is a signed 32-bit count

// Dividing the product back exposes a wrap: 2^31 pixels of 4 bytes in 2^31 rows wrap to 0, and 0
// divided back is not 4. Such sizes come out one above the cap, so callers need one comparison.
std::uint64_t LevelZeroBytes(std::uint64_t rowPixels, std::uint64_t bytesPerPixel, std::uint64_t rows) {
    const std::uint64_t bytes = rowPixels * bytesPerPixel * rows; // each factor < 2^32, bpp < 2^29
    if (rowPixels != 0 && rows != 0 && bytes / rows / rowPixels != bytesPerPixel)
        return kLargestBlock + 1;
    return bytes;
}

[[noreturn]] void TooLarge(const char* operation, std::uint32_t width, std::uint32_t height) {
    throw CException(std::string(operation) + ", " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels do not fit in memory");
}

} // namespace

void CSurface::Init(std::uint32_t w, std::uint32_t h, const CPixelFormat& f, std::int32_t p, std::uint32_t fl,
                    std::uint32_t levels) {
    width = w;
    height = h;
    format = f;
    flags = fl;
    levelCount = levels;
    // Lock finds mip levels from width x height alone, so a mip chain cannot have padded or
    // bottom-up rows and a given pitch is dropped.
    if (levels >= 2 || p == 0)
        pitch = static_cast<std::int32_t>(w);
    else
        pitch = p;
    pixels = nullptr;
}

void CSurface::Reset() {
    pixels = nullptr;
    pitch = 0;
    flags = 0;
}

CSystemMemoryPalette::~CSystemMemoryPalette() {
    Release();
}

void CSystemMemoryPalette::Attach(std::uint32_t w, std::uint32_t h, const CPixelFormat& f, void* memory) {
    Release();
    Init(w, h, f, 0, 0, 1);
    pixels = memory;
}

// No operation gives a table memory of its own: Attach is the only way in, and attached memory belongs to
// the surface in front of whose pixels it lies.
void CSystemMemoryPalette::Release() {
    Reset();
}

CSystemMemorySurface::~CSystemMemorySurface() = default;

// A request for 0 bytes asks calloc for 1, since calloc may answer 0 with null, which would read
// as out of memory. blockSize_ still records 0.
void CSystemMemorySurface::Allocate(std::size_t bytes, const char* operation) {
    // calloc: a large block comes straight from the system already cleared, so its pages cost nothing
    // until drawn on (clearing them here made a large surface's creation cost as much as filling it).
    block_.reset(static_cast<std::uint8_t*>(std::calloc(bytes == 0 ? 1 : bytes, 1)));
    if (!block_) {
        const std::uint32_t w = width, h = height;
        Release();
        TooLarge(operation, w, h);
    }
    blockSize_ = bytes;
}

void CSystemMemorySurface::Create(std::uint32_t w, std::uint32_t h, const CPixelFormat& f, std::int32_t p,
                                  std::uint32_t levels) {
    Release();
    // Checked before Init casts the width to a signed pitch: 0x80000000 would turn negative and
    // read as bottom-up rows.
    if (w > kLargestSide || h > kLargestSide)
        TooLarge("CSystemMemorySurface::Create", w, h);
    Init(w, h, f, p, kSurfaceOwnsMemory, levels == 0 ? 1 : levels);

    // Widened to 64 bits before negating, because the lowest 32-bit value has no positive
    // counterpart.
    const std::uint64_t rowPixels = pitch < 0
                                        ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(pitch))
                                        : static_cast<std::uint64_t>(pitch);
    const std::uint64_t level0 = LevelZeroBytes(rowPixels, f.BytesPerPixel(), h);
    if (level0 > kLargestBlock) {
        Release();
        TooLarge("CSystemMemorySurface::Create", w, h);
    }
    std::uint64_t total = 0;
    std::uint64_t size = level0;
    // A level takes a quarter of the bytes of the one before: 8 x 8 at 4 bytes with three levels
    // is 256 + 64 + 16 = 336. Lock repeats this series to find a level, so the two must change
    // together.
    for (std::uint32_t level = 0; level < levelCount && size != 0; ++level) {
        total += size;
        size /= 4;
    }
    Allocate(static_cast<std::size_t>(total + kAlignment - 1), "CSystemMemorySurface::Create");

    const auto start = reinterpret_cast<std::uintptr_t>(block_.get());
    // The 63 spare bytes leave room for this shift: a start 16 past a boundary moves by 48. The
    // outer remainder turns a shift of 64 into 0.
    auto* aligned = block_.get() + ((kAlignment - start % kAlignment) % kAlignment);
    // Row 0 lies last in memory and Row steps downwards: pitch -100 at 4 bytes and 3 rows puts row
    // 0 at byte 800 and row 2 at byte 0.
    if (pitch < 0)
        pixels = aligned + rowPixels * f.BytesPerPixel() * (h == 0 ? 0 : h - 1);
    else
        pixels = aligned;
}

void CSystemMemorySurface::CreatePaletted(std::uint32_t w, std::uint32_t h, const CPixelFormat& f,
                                          std::uint32_t tableWidth, std::uint32_t tableHeight,
                                          const CPixelFormat& tableFormat) {
    Release();
    if (w > kLargestSide || h > kLargestSide)
        TooLarge("CSystemMemorySurface::CreatePaletted", w, h);
    Init(w, h, f, 0, kSurfaceOwnsMemory, 1);

    if (f.Has(kPixelPaletted) && f.bitsPerPixel == 8 && tableWidth < kColorTableEntries)
        tableWidth = kColorTableEntries;
    const std::uint64_t tableBytes = LevelZeroBytes(tableWidth, tableFormat.BytesPerPixel(), tableHeight);
    const std::uint64_t pixelBytes = LevelZeroBytes(w, f.BytesPerPixel(), h);
    if (tableBytes > kLargestBlock || pixelBytes > kLargestBlock) {
        Release();
        TooLarge("CSystemMemorySurface::CreatePaletted", w, h);
    }
    Allocate(static_cast<std::size_t>(tableBytes + pixelBytes), "CSystemMemorySurface::CreatePaletted");

    pixels = block_.get() + tableBytes;
    colorTable_.Attach(tableWidth, tableHeight, tableFormat, block_.get());
}

// The table points into block_, so it lets go first. Clearing levelLocked_ keeps a late Unlock
// from bringing back a pointer to freed memory.
void CSystemMemorySurface::Release() {
    colorTable_.Release();
    block_.reset();
    blockSize_ = 0;
    levelLocked_ = false;
    Reset();
}

void CSystemMemorySurface::Lock(std::uint32_t level) {
    if (levelCount >= 2 && level >= levelCount)
        throw CException("CSystemMemorySurface::Lock, mip level " + std::to_string(level) +
                         " of a surface of " + std::to_string(levelCount) + " levels");
    // A second Lock before the Unlock keeps the level-0 state that the Unlock must bring back.
    if (!levelLocked_) {
        savedPixels_ = pixels;
        savedWidth_ = width;
        savedHeight_ = height;
        levelLocked_ = true;
    }
    if (levelCount < 2)
        return;

    // Starts from the saved level 0, not from pixels, so a second Lock without an Unlock does not
    // add offsets up.
    auto* start = static_cast<std::uint8_t*>(savedPixels_);
    std::uint64_t size = std::uint64_t{savedWidth_} * BytesPerPixel() * savedHeight_;
    for (std::uint32_t n = 0; n < level && size != 0; ++n) {
        start += size;
        size /= 4;
    }
    pixels = start;
    // Shifting a 32-bit value by 32 or more is undefined, hence the explicit 0.
    width = level >= 32 ? 0 : savedWidth_ >> level;
    height = level >= 32 ? 0 : savedHeight_ >> level;
    pitch = static_cast<std::int32_t>(width);
}

void CSystemMemorySurface::Unlock() {
    if (!levelLocked_)
        return;
    levelLocked_ = false;
    pixels = savedPixels_;
    width = savedWidth_;
    height = savedHeight_;
    // Lock leaves a plain surface's pitch alone, and it may be padded or negative, so it must not
    // be overwritten here.
    if (levelCount >= 2)
        pitch = static_cast<std::int32_t>(width);
}

SurfaceLock::SurfaceLock(CSurface& surface, std::uint32_t mode, std::uint32_t level) {
    const std::uint32_t before = surface.flags;
    surface.flags |= mode;
    try {
        surface.Lock(level);
    } catch (...) {
        surface.flags = before;
        throw;
    }
    // Set only once Lock has succeeded; the destructor does not run for a constructor that throws,
    // so the handler above restores the flags itself.
    surface_ = &surface;
}

SurfaceLock SurfaceLock::IfUnlocked(CSurface& surface, std::uint32_t mode) {
    if (surface.IsLocked())
        return SurfaceLock();
    return SurfaceLock(surface, mode);
}

SurfaceLock::SurfaceLock(SurfaceLock&& other) noexcept : surface_(std::exchange(other.surface_, nullptr)) {}

SurfaceLock::~SurfaceLock() {
    try {
        Unlock();
    } catch (...) {
        // Already leaving by another path; the surface's own error is reported by an explicit Unlock.
    }
}

void SurfaceLock::Unlock() {
    if (surface_ == nullptr)
        return;
    // Emptied before the surface's Unlock, so that if it throws, the destructor does not unlock a
    // second time.
    CSurface* surface = std::exchange(surface_, nullptr);
    surface->flags &= kSurfaceUnlockMask;
    surface->Unlock();
}

} // namespace Velkgen
