// Surfaces: the abstract image with its lock protocol, memory surfaces with mip levels, colour tables.
//
// Locking is a protocol of flag bits, not mutual exclusion: OR the mode into flags and call Lock (level);
// AND flags with kSurfaceUnlockMask and call Unlock. SurfaceLock does both and undoes them on every path.
#pragma once

#include "engine/3d/pixel_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace Velkgen {

inline constexpr std::uint32_t kSurfaceLockMode = 0x80000000;
inline constexpr std::uint32_t kSurfaceOwnsMemory = 0x40000000;
inline constexpr std::uint32_t kSurfaceLockWrite = 0x20000000;
inline constexpr std::uint32_t kSurfaceLockRead = 0x10000000;
inline constexpr std::uint32_t kSurfaceLockReadWrite = kSurfaceLockRead | kSurfaceLockWrite;
inline constexpr std::uint32_t kSurfaceLockBits = kSurfaceLockMode | kSurfaceLockWrite | kSurfaceLockRead;
inline constexpr std::uint32_t kSurfaceUnlockMask = 0x4fffffff;

// Entries per row of the colour table of an 8-bit paletted picture: the rasterizers read whole rows of
// this many entries, so shorter colour maps are padded.
inline constexpr std::uint32_t kColorTableEntries = 256;

class CSurface {
public:
    CSurface() = default;
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;
    virtual ~CSurface() = default;

    // Makes the pixels (of that mip level) addressable.
    virtual void Lock(std::uint32_t level) = 0;
    // Ends the access.
    virtual void Unlock() = 0;

    // Pitch becomes the width for two or more levels, or when the given pitch is 0; the pixels null.
    void Init(std::uint32_t width, std::uint32_t height, const CPixelFormat& format, std::int32_t pitch,
              std::uint32_t flags, std::uint32_t levelCount);
    // Pixels null, pitch and flags 0; the geometry and format stay.
    void Reset();

    bool IsLocked() const { return (flags & kSurfaceLockBits) != 0; }
    std::uint32_t BytesPerPixel() const { return format.BytesPerPixel(); }
    // Signed distance in bytes from one row to the next.
    std::ptrdiff_t RowStep() const {
        return static_cast<std::ptrdiff_t>(pitch) * static_cast<std::ptrdiff_t>(BytesPerPixel());
    }
    std::uint8_t* Row(std::uint32_t y) const {
        return static_cast<std::uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * RowStep();
    }

    std::uint32_t flags = 0;
    std::uint32_t levelCount = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t pitch = 0; // in pixels; negative when the rows lie bottom-up in memory
    void* pixels = nullptr; // row 0 of the current level
    CPixelFormat format;
};

// A colour table held as a surface, one entry per pixel. Its pixels are always addressable; it never owns
// them.
class CSystemMemoryPalette : public CSurface {
public:
    CSystemMemoryPalette() = default;
    ~CSystemMemoryPalette() override;

    void Lock(std::uint32_t) override {}
    void Unlock() override {}

    // Points the table at memory it does not own.
    void Attach(std::uint32_t width, std::uint32_t height, const CPixelFormat& format, void* memory);
    void Release();
};

// A surface in ordinary memory: level 0 starts on a 64-byte boundary and all mip levels share one block;
// or a paletted picture with its colour table in front of its pixels.
class CSystemMemorySurface : public CSurface {
public:
    CSystemMemorySurface() = default;
    ~CSystemMemorySurface() override;

    // Pitch 0 stands for the width; a negative pitch stores the rows bottom-up. Throws CException when
    // the sizes do not fit in memory.
    void Create(std::uint32_t width, std::uint32_t height, const CPixelFormat& format, std::int32_t pitch = 0,
                std::uint32_t levelCount = 1);
    // One block: the colour table first, the pixels right after it. The table of an 8-bit paletted picture
    // is made at least kColorTableEntries wide, its extra entries 0.
    void CreatePaletted(std::uint32_t width, std::uint32_t height, const CPixelFormat& format,
                        std::uint32_t tableWidth, std::uint32_t tableHeight, const CPixelFormat& tableFormat);
    void Release();

    // A level at or beyond the level count of a mip-mapped surface is refused with CException; a plain
    // surface ignores the level.
    void Lock(std::uint32_t level) override;
    // Without a matching Lock it does nothing.
    void Unlock() override;

    CSystemMemoryPalette& ColorTable() { return colorTable_; }
    const CSystemMemoryPalette& ColorTable() const { return colorTable_; }
    // Bytes of the one allocation (0 when empty).
    std::size_t BlockSize() const { return blockSize_; }
    const std::uint8_t* Block() const { return block_.get(); }

private:
    // Memory the system cannot give is refused like a size too large for it, naming the operation.
    void Allocate(std::size_t bytes, const char* operation);

    struct FreeBlock {
        void operator()(std::uint8_t* block) const { std::free(block); }
    };
    std::unique_ptr<std::uint8_t[], FreeBlock> block_;
    std::size_t blockSize_ = 0;
    CSystemMemoryPalette colorTable_;
    void* savedPixels_ = nullptr;
    std::uint32_t savedWidth_ = 0;
    std::uint32_t savedHeight_ = 0;
    bool levelLocked_ = false;
};

// Locks a surface for the life of the guard, following the flag protocol; an exception from Lock leaves
// the flags as they were. IfUnlocked locks only a surface that is not locked yet, and then unlocks only
// what it locked.
class SurfaceLock {
public:
    SurfaceLock(CSurface& surface, std::uint32_t mode, std::uint32_t level = 0);
    static SurfaceLock IfUnlocked(CSurface& surface, std::uint32_t mode);
    SurfaceLock(SurfaceLock&& other) noexcept;
    SurfaceLock(const SurfaceLock&) = delete;
    SurfaceLock& operator=(const SurfaceLock&) = delete;
    SurfaceLock& operator=(SurfaceLock&&) = delete;
    ~SurfaceLock();

    // Unlocks now; errors of the surface's Unlock propagate from here, not from the destructor.
    void Unlock();
    bool Locked() const { return surface_ != nullptr; }

private:
    SurfaceLock() = default;
    CSurface* surface_ = nullptr;
};

} // namespace Velkgen
