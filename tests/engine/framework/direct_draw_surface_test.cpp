// DirectDraw surfaces and palettes: what a creation asks for, locking with its pitch, the staging path,
// Clear and Blit, and every failure reported with its context.
#include "engine/framework/direct_draw_surface.h"

#include "engine/3d/convert.h"
#include "engine/framework/direct3d.h"
#include "engine/framework/directx_error.h"
#include "tests/engine/framework/display_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace direct_draw_surface {

using namespace Velkgen;
using display_testing::DisplayTest;
using platform::DisplayCall;
using platform::HeadlessDisplay;

CPixelFormat Named(std::uint32_t id) {
    return CPixelFormat().SetNamed(id);
}

// Row gives a byte address, so x is scaled by the two bytes of a pixel. The callers hold a lock on
// the surface while they use this, and the format must be a 16-bit one.
std::uint16_t Pixel16(const CSurface& surface, std::uint32_t x, std::uint32_t y) {
    std::uint16_t value = 0;
    std::memcpy(&value, surface.Row(y) + x * 2, 2);
    return value;
}

void SetPixel16(CSurface& surface, std::uint32_t x, std::uint32_t y, std::uint16_t value) {
    std::memcpy(surface.Row(y) + x * 2, &value, 2);
}

// The message a failing call throws, or "no exception".
std::string Thrown(const std::function<void()>& call) {
    // Only CDirectDrawException is turned into text. An exception of another type passes through
    // and fails the test that made the call.
    try {
        call();
    } catch (const CDirectDrawException& e) {
        return e.what();
    }
    return "no exception";
}

// What a creation asks DirectDraw for, as a pure computation.
TEST(SurfaceCreation, CapabilitiesPlacementAndLoading) {
    D3DDeviceInfo hardware{};
    hardware.hardware = {1, platform::kD3dDevCapsTextureNonLocalVidMem};
    // A device without hardware is read through its emulation description.
    D3DDeviceInfo software{};
    // The hardware description still carries the non-local bit, so reading the wrong description
    // would show up as caps 0x24405008 instead of the expected 0x14405008.
    software.hardware = {0, platform::kD3dDevCapsTextureNonLocalVidMem};
    software.emulation = {1, platform::kD3dDevCapsTextureVideoMemory};
    struct Case {
        const char* what;
        std::uint32_t format;
        std::uint32_t flags;
        const D3DDeviceInfo* device;
        std::uint32_t descFlags;
        std::uint32_t caps;
        std::uint32_t caps2;
        // Follows the texture flag (0x1), not the format: dxt1 without that flag gets the same
        // caps as with it, yet this stays false.
        bool texture;
        // Whether the new surface is to load itself once. In the table this holds for the
        // textures, except for the block-compressed dxt1.
        bool selfLoad;
    };
    // The rows are easiest to read by their differences. Textures and dxt1 add 0x120000 to the
    // 0x1007 that plain surfaces ask for. A depth format and flag 0x80 both add 0x20000 to the
    // caps, giving 0x20840 from 0x840, and flag 0x80 does so on a texture too (0x24425008). Local
    // and non-local placement differ in the top digit, 0x14405008 against 0x24405008. Flags 0x20
    // and 0x40 change nothing unless the texture flag is set as well.
    const Case cases[] = {
        {"plain off-screen", kFormatR5G5B5, 0, nullptr, 0x1007, 0x840, 0, false, false},
        {"texture in local video memory", kFormatR5G6B5, 0x5, nullptr, 0x121007, 0x14405008, 0, true, true},
        {"dxt1 texture", 177, 0x1 | 0x2, nullptr, 0x121007, 0x401808, 0, true, false},
        {"dxt1 without the texture flag", 177, 0, nullptr, 0x121007, 0x401808, 0, false, false},
        {"depth format", kFormatD16, 0, nullptr, 0x1007, 0x20840, 0, false, false},
        {"depth flag on a plain surface", kFormatR5G6B5, 0x80, nullptr, 0x1007, 0x20840, 0, false, false},
        {"managed texture", kFormatR5G6B5, 0x11, nullptr, 0x121007, 0x04401008, 0x10, true, true},
        {"non-local texture with hints", kFormatR5G6B5, 0x1 | 0x8 | 0x20 | 0x40 | 0x80, nullptr, 0x121007,
         0x24425008, 0x8 | 0x4 | 0x80, true, true},
        {"hints need a texture", kFormatR5G6B5, 0x20 | 0x40, nullptr, 0x1007, 0x840, 0, false, false},
        {"texture placed by the hardware device", kFormatR5G6B5, 0x1, &hardware, 0x121007, 0x24405008, 0,
         true, true},
        {"texture placed by the emulation", kFormatR5G6B5, 0x1, &software, 0x121007, 0x14405008, 0, true,
         true},
        {"texture without a device", kFormatR5G6B5, 0x1, nullptr, 0x121007, 0x04401808, 0, true, true},
        {"plain surface in video memory", kFormatR5G6B5, 0x4, nullptr, 0x1007, 0x10004040, 0, false, false},
    };
    for (const Case& c : cases) {
        const SurfaceCreation creation =
            DescribeSurfaceCreation(256, 128, Named(c.format), c.flags, c.device);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(creation.desc.flags, c.descFlags);
        EXPECT_EQ(creation.desc.caps.caps, c.caps);
        EXPECT_EQ(creation.desc.caps.caps2, c.caps2);
        EXPECT_EQ(creation.texture, c.texture);
        EXPECT_EQ(creation.selfLoad, c.selfLoad);
        EXPECT_EQ(creation.desc.width, 256u);
        EXPECT_EQ(creation.desc.height, 128u);
        EXPECT_EQ(creation.desc.mipMapCount, 1u);
        EXPECT_EQ(creation.desc.pixelFormat, ToDDPixelFormat(Named(c.format)));
    }
    // The texture stage travels in the creation flags from bit 8 upwards. A stage of 5 arrives
    // unchanged, while 15 comes out as 7, the highest stage.
    EXPECT_EQ(DescribeSurfaceCreation(8, 8, Named(kFormatR5G6B5), 0x1 | (5 << 8), nullptr).desc.textureStage,
              5u);
    EXPECT_EQ(DescribeSurfaceCreation(8, 8, Named(kFormatR5G6B5), 0x1 | (15 << 8), nullptr).desc.textureStage,
              7u);
}

TEST(SurfacePitch, CountsPixelsOfEveryDepth) {
    platform::DDSurfaceDesc desc;
    // Eight bytes a row, so the expected count is 64 bits divided by the pixel depth, rounded
    // down: 24-bit pixels give 2, with 16 bits left over.
    desc.pitch = 8;
    struct Case {
        std::uint32_t bits;
        std::int32_t pixels;
    };
    for (const Case c :
         {Case{1, 64}, Case{2, 32}, Case{4, 16}, Case{8, 8}, Case{16, 4}, Case{24, 2}, Case{32, 2}})
        EXPECT_EQ(PitchInPixels(desc, c.bits, -1), c.pixels) << c.bits << " bits";
    // A depth of zero cannot be divided by, so the third argument comes back as the answer.
    EXPECT_EQ(PitchInPixels(desc, 0, -1), -1);
    // With this flag set the description holds a linear size, which is returned unscaled. Treated
    // as a byte pitch at 16 bits it would have given 1024.
    desc.flags = platform::kDdsdLinearSize;
    desc.linearSize = 2048;
    EXPECT_EQ(PitchInPixels(desc, 16, -1), 2048);
}

using DirectDrawSurface = DisplayTest;

TEST_F(DirectDrawSurface, DoesNothingBeforeADriverIsSelected) {
    CDirectDrawSurface surface;
    // No SelectDisplay has run, so there is no DirectDraw object to create with. Initialize
    // returns without throwing and leaves the surface empty.
    surface.Initialize(640, 480, Named(kFormatR5G5B5), 0);
    EXPECT_EQ(surface.Surface(), nullptr);
    EXPECT_EQ(surface.pitch, 0);
    EXPECT_TRUE(HeadlessDisplay::CreatedSurfaces().empty());
}

TEST_F(DirectDrawSurface, AnOffscreenSurfaceIsOwnedAndLocksWithItsPitch) {
    SelectDisplay();
    CDirectDrawSurface surface;
    surface.Initialize(640, 480, Named(kFormatR5G5B5), 0);
    ASSERT_EQ(HeadlessDisplay::CreatedSurfaces().size(), 1u);
    EXPECT_EQ(HeadlessDisplay::CreatedSurfaces()[0].caps.caps, 0x840u);
    EXPECT_EQ(surface.flags, kSurfaceOwnsMemory);
    EXPECT_EQ(surface.width, 640u);
    EXPECT_EQ(surface.height, 480u);
    // The pitch is kept in pixels, not bytes: 640 pixels of two bytes make rows of 1280 bytes,
    // which need no padding.
    EXPECT_EQ(surface.pitch, 640);
    EXPECT_EQ(surface.format, Named(kFormatR5G5B5));
    EXPECT_EQ(HeadlessDisplay::TextureLoads(), 0);
    {
        // The inner scope ends this lock before the read lock below is taken. The pixel written is
        // the last one of the last row, so a wrong pitch or row address would be likely to miss
        // it.
        SurfaceLock lock(surface, kSurfaceLockWrite);
        ASSERT_NE(surface.pixels, nullptr);
        SetPixel16(surface, 639, 479, 0x7fff);
    }
    // Only the read bit: DirectDraw is asked to wait, nothing else.
    SurfaceLock lock(surface, kSurfaceLockRead);
    EXPECT_EQ(HeadlessDisplay::LastLockFlags(), platform::kDdLockWait);
    EXPECT_EQ(Pixel16(surface, 639, 479), 0x7fff);
}

TEST_F(DirectDrawSurface, PitchOfFormatsOfFewerThanEightBits) {
    SelectDisplay();
    // Ten pixels a row; display rows are whole 4-byte words.
    const struct {
        std::uint32_t format;
        // In pixels, after padding. Ten 1-bit pixels need 2 bytes, padded to 4, which hold 32
        // pixels; ten 2-bit pixels need 3, padded to 4, for 16; ten 4-bit pixels need 5, padded to
        // 8, for 16; ten 8-bit pixels need 10, padded to 12.
        std::int32_t pitch;
        // Two to the power of the bit depth, one entry for each index that a pixel can hold.
        std::uint32_t paletteEntries;
    } cases[] = {{129, 32, 2}, {130, 16, 4}, {131, 16, 16}, {132, 12, 256}};
    for (const auto& c : cases) {
        CDirectDrawSurface surface;
        surface.Initialize(10, 3, Named(c.format), 0);
        EXPECT_EQ(surface.pitch, c.pitch) << c.format;
        EXPECT_EQ(surface.Palette().width, c.paletteEntries) << c.format;
        ASSERT_NE(surface.Palette().DirectDrawPalette(), nullptr);
        SurfaceLock lock(surface, kSurfaceLockWrite);
        // The pitch worked out at creation must still hold while the surface is locked.
        EXPECT_EQ(surface.pitch, c.pitch) << c.format;
    }
}

TEST_F(DirectDrawSurface, ATextureLoadsItselfOnceUnlessCompressed) {
    SelectDisplay();
    CDirectDrawSurface texture;
    texture.Initialize(256, 256, Named(kFormatR5G6B5), 0x1 | 0x4);
    EXPECT_EQ(HeadlessDisplay::CreatedSurfaces().back().caps.caps, 0x14405008u);
    EXPECT_EQ(HeadlessDisplay::CreatedSurfaces().back().flags, 0x121007u);
    EXPECT_EQ(HeadlessDisplay::TextureLoads(), 1);
    EXPECT_NE(texture.Texture(), nullptr);
    // Initialize tries a lock on a new texture. It succeeded here, so later locks go straight to
    // the texture.
    EXPECT_EQ(texture.flags & kDDSurfaceStaging, 0u);

    // A block-compressed surface reports its linear size, which becomes its pitch.
    CDirectDrawSurface compressed;
    compressed.Initialize(64, 64, Named(177), 0x1);
    // The count is still the one load of the first texture, because a compressed texture does not
    // load itself.
    EXPECT_EQ(HeadlessDisplay::TextureLoads(), 1);
    // A dxt1 block covers 4 by 4 pixels in 8 bytes, so 64 by 64 pixels make 16 by 16 blocks, 2048
    // bytes in all.
    EXPECT_EQ(compressed.pitch, 16 * 16 * 8);
    SurfaceLock lock(compressed, kSurfaceLockWrite);
    EXPECT_EQ(compressed.pitch, 16 * 16 * 8);
}

TEST_F(DirectDrawSurface, ATextureThatRefusesDirectLocksGoesThroughStaging) {
    SelectDisplay();
    // The refusal is used up by the trial lock inside Initialize, which answers it by setting
    // kDDSurfaceStaging rather than by throwing.
    HeadlessDisplay::FailNext(DisplayCall::Lock, platform::kENotImpl);
    CDirectDrawSurface texture;
    texture.Initialize(4, 2, Named(kFormatR5G6B5), 0x1 | 0x4);
    ASSERT_NE(texture.flags & kDDSurfaceStaging, 0u);
    // Counted after Initialize, because the staging surface is made only when the texture is
    // locked.
    const std::size_t created = HeadlessDisplay::CreatedSurfaces().size();
    {
        SurfaceLock lock(texture, kSurfaceLockWrite);
        ASSERT_EQ(HeadlessDisplay::CreatedSurfaces().size(), created + 1);
        const platform::DDSurfaceDesc staging = HeadlessDisplay::CreatedSurfaces().back();
        EXPECT_EQ(staging.flags, 0x1007u);
        EXPECT_EQ(staging.caps.caps, 0x1800u);
        EXPECT_EQ(staging.width, 4u);
        EXPECT_EQ(staging.pixelFormat, ToDDPixelFormat(Named(kFormatR5G6B5)));
        // This writes to the staging surface. The texture itself does not have the pixel until the
        // guard unlocks at the end of the scope.
        SetPixel16(texture, 3, 1, 0xf81f);
    }
    // The unlock loaded the texture from the staging surface.
    EXPECT_EQ(HeadlessDisplay::TextureLoads(), 2);
    // Locks the DirectDraw surface directly, past the wrapper and its staging path, so the value
    // read is what the texture really holds.
    platform::DDSurfaceDesc desc;
    ASSERT_EQ(texture.Surface()->Lock(&desc, platform::kDdLockWait), platform::kDdOk);
    std::uint16_t value = 0;
    // The pitch in the description is in bytes: one pitch reaches row 1, and 6 more bytes reach
    // pixel 3.
    std::memcpy(&value, static_cast<std::uint8_t*>(desc.surface) + desc.pitch + 6, 2);
    EXPECT_EQ(value, 0xf81f);
    texture.Surface()->Unlock();
}

TEST_F(DirectDrawSurface, FailuresAreReportedWithTheirContext) {
    SelectDisplay();
    CDirectDrawSurface surface;
    // Each FailNext arms one failure for one kind of call, and the same object is initialized
    // again after each. The two texture steps need flag 1, since a plain surface does not go
    // through them.
    HeadlessDisplay::FailNext(DisplayCall::CreateSurface, platform::kDdErrOutOfVideoMemory);
    EXPECT_EQ(Thrown([&] { surface.Initialize(64, 64, Named(kFormatR5G6B5), 0); }),
              "Direct Draw (DDERR_OUTOFVIDEOMEMORY) : CDirectDrawSurface::Initialize\n");
    HeadlessDisplay::FailNext(DisplayCall::QueryTexture, platform::kDdErrGeneric);
    EXPECT_EQ(Thrown([&] { surface.Initialize(64, 64, Named(kFormatR5G6B5), 1); }),
              "Direct Draw (DDERR_GENERIC) : CDirectDrawSurface::Initialize\n");
    HeadlessDisplay::FailNext(DisplayCall::LoadTexture, platform::kDdErrGeneric);
    EXPECT_EQ(Thrown([&] { surface.Initialize(64, 64, Named(kFormatR5G6B5), 1); }),
              "Direct Draw (DDERR_GENERIC) : CDirectDrawSurface::Initialize\n");
    HeadlessDisplay::FailNext(DisplayCall::GetSurfaceDesc, platform::kDdErrGeneric);
    EXPECT_EQ(Thrown([&] { surface.Initialize(64, 64, Named(kFormatR5G6B5), 0); }),
              "Direct Draw (DDERR_GENERIC) : CDirectDrawSurface::Initialize\n");

    // A surface whose set-up has failed four times can still be initialized and used.
    surface.Initialize(64, 64, Named(kFormatR5G6B5), 0);
    HeadlessDisplay::LoseAllSurfaces();
    EXPECT_EQ(Thrown([&] { SurfaceLock lock(surface, kSurfaceLockWrite); }),
              "Direct Draw (DDERR_SURFACELOST) : CDirectDrawSurface::Lock\n");
    EXPECT_FALSE(surface.IsLocked()); // the guard put the flags back
    EXPECT_EQ(Thrown([&] { Clear(surface, 0); }), "Direct Draw (DDERR_SURFACELOST) : Clear\n");
    CDirectDrawSurface other;
    // Created after the loss, so this surface is intact and the Blit can only fail because of its
    // lost source.
    other.Initialize(64, 64, Named(kFormatR5G6B5), 0);
    EXPECT_EQ(Thrown([&] { Blit(other, surface, platform::kDdBltWait); }),
              "Direct Draw (DDERR_SURFACELOST) : Blit\n");
    // Without this the surface would still be lost and the lock below would throw before the
    // Unlock failure could be tried.
    CDirectDraw::DirectDrawObject()->RestoreAllSurfaces();

    SurfaceLock lock(surface, kSurfaceLockWrite);
    HeadlessDisplay::FailNext(DisplayCall::Unlock, platform::kDdErrGeneric);
    // Unlock is called by hand, inside Thrown, so that its exception surfaces where it can be
    // caught and compared.
    EXPECT_EQ(Thrown([&] { lock.Unlock(); }), "Direct Draw (DDERR_GENERIC) : CDirectDrawSurface::Unlock\n");

    // The staging surface's own creation.
    HeadlessDisplay::FailNext(DisplayCall::Lock, platform::kENotImpl);
    CDirectDrawSurface texture;
    // The armed Lock failure puts this texture on the staging path, so the next surface to be
    // created is its staging surface. That happens during Lock, which is why the message names
    // Lock and not Initialize.
    texture.Initialize(8, 8, Named(kFormatR5G6B5), 1);
    HeadlessDisplay::FailNext(DisplayCall::CreateSurface, platform::kDdErrOutOfMemory);
    EXPECT_EQ(Thrown([&] { SurfaceLock textureLock(texture, kSurfaceLockWrite); }),
              "Direct Draw (DDERR_OUTOFMEMORY) : CDirectDrawSurface::Lock\n");
}

TEST_F(DirectDrawSurface, ReleaseOfASurfaceNeverSetUpReleasesNothing) {
    CDirectDrawSurface never;
    never.Release();
    EXPECT_EQ(never.Surface(), nullptr);
    EXPECT_EQ(never.pitch, 0);

    SelectDisplay();
    CDirectDrawSurface locked;
    locked.Initialize(16, 16, Named(kFormatR5G6B5), 0);
    // The lock is set up by hand, without a SurfaceLock, so no guard will undo it and Release has
    // to.
    locked.flags |= kSurfaceLockWrite;
    locked.Lock(0);
    // This extra share keeps the surface alive after the wrapper lets go of it, so that its lock
    // state can still be tried.
    const std::shared_ptr<platform::DisplaySurface> kept = locked.SharedSurface();
    locked.Release(); // unlocks first
    EXPECT_EQ(locked.Surface(), nullptr);
    EXPECT_EQ(locked.flags, 0u);
    platform::DDSurfaceDesc desc;
    // The surface can be locked afresh, which shows that Release did not leave the old lock on it.
    EXPECT_EQ(kept->Lock(&desc, 0), platform::kDdOk);
}

TEST_F(DirectDrawSurface, AWrappedSurfaceIsNotOwned) {
    SelectDisplay();
    platform::DisplayDevice& device = *CDirectDraw::DirectDrawObject();
    int window = 0;
    // DirectDraw refuses to create surfaces until a cooperative level has been set, and this test
    // creates one without the wrapper's help.
    ASSERT_EQ(device.SetCooperativeLevel(&window, platform::kDdsclNormal), platform::kDdOk);
    platform::DDSurfaceDesc desc;
    // No pixel format is asked for, so the surface takes the one of the desktop.
    desc.flags = platform::kDdsdCaps | platform::kDdsdWidth | platform::kDdsdHeight;
    desc.width = 33;
    desc.height = 7;
    desc.caps.caps = platform::kDdsCapsOffscreenPlain;
    std::shared_ptr<platform::DisplaySurface> made;
    ASSERT_EQ(device.CreateSurface(desc, &made), platform::kDdOk);

    CDirectDrawSurface wrapper;
    wrapper.Initialize(made);
    // kSurfaceOwnsMemory is not set, unlike after the Initialize that creates a surface.
    EXPECT_EQ(wrapper.flags, 0u);
    EXPECT_EQ(wrapper.width, 33u);
    EXPECT_EQ(wrapper.pitch, 34);                    // 66 bytes rounded up to 68
    EXPECT_EQ(wrapper.format, Named(kFormatR5G6B5)); // the desktop's format, listed last
    wrapper.Release();
    // The wrapper shared the pointer while it was set up and gave its share back on Release; only
    // the test's own remains.
    EXPECT_EQ(made.use_count(), 1);
}

TEST_F(DirectDrawSurface, ClearFillsLockedAndUnlockedSurfaces) {
    SelectDisplay();
    CDirectDrawSurface surface;
    // Five 16-bit pixels fill 10 bytes of a 12-byte row, so pixel (4, 2) is correct only if
    // padding is taken into account.
    surface.Initialize(5, 3, Named(kFormatR5G6B5), 0);
    // The colour is given as 32-bit ARGB and converted to the surface's format: full green becomes
    // the six middle bits, 0x07e0, and full red below the five top bits, 0xf800.
    Clear(surface, 0xff00ff00);
    {
        SurfaceLock lock(surface, kSurfaceLockRead);
        EXPECT_EQ(Pixel16(surface, 0, 0), 0x07e0);
        EXPECT_EQ(Pixel16(surface, 4, 2), 0x07e0);
        // Cleared while locked, and the new colour is visible at once through the same lock.
        Clear(surface, 0xffff0000);
        EXPECT_EQ(Pixel16(surface, 4, 2), 0xf800);
    }
}

TEST_F(DirectDrawSurface, BlitCopiesStretchesAndConvertsWhenLocked) {
    SelectDisplay();
    CDirectDrawSurface source;
    source.Initialize(2, 2, Named(kFormatR5G6B5), 0);
    {
        SurfaceLock lock(source, kSurfaceLockWrite);
        SetPixel16(source, 0, 0, 0x0001);
        SetPixel16(source, 1, 0, 0x0002);
        SetPixel16(source, 0, 1, 0x0003);
        SetPixel16(source, 1, 1, 0xffff);
    }
    CDirectDrawSurface larger;
    larger.Initialize(4, 4, Named(kFormatR5G6B5), 0);
    // A blit between sizes covers the whole destination, so each source pixel becomes a block of
    // two by two.
    Blit(larger, source, platform::kDdBltWait);
    {
        SurfaceLock lock(larger, kSurfaceLockRead);
        const std::uint16_t expected[4][4] = {
            {1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 0xffff, 0xffff}, {3, 3, 0xffff, 0xffff}};
        for (std::uint32_t y = 0; y < 4; ++y)
            for (std::uint32_t x = 0; x < 4; ++x)
                EXPECT_EQ(Pixel16(larger, x, y), expected[y][x]) << x << "," << y;
    }
    // Unlocked surfaces of two formats cannot be blitted; locked, they are converted.
    CDirectDrawSurface other;
    other.Initialize(2, 2, Named(kFormatR5G5B5), 0);
    EXPECT_EQ(Thrown([&] { Blit(other, source, 0); }), "Direct Draw (DDERR_INVALIDPIXELFORMAT) : Blit\n");
    // Only the destination is locked here; the source's lock ended with its scope. That is enough
    // to make Blit convert instead of asking DirectDraw.
    SurfaceLock lock(other, kSurfaceLockWrite);
    Blit(other, source, 0);
    // White stays white: 0xffff has every channel full in r5g6b5, and in r5g5b5 that is 0x7fff.
    EXPECT_EQ(Pixel16(other, 1, 1), 0x7fff);
}

using DirectDrawPalette = DisplayTest;

TEST_F(DirectDrawPalette, EntryCounts) {
    CDirectDrawPalette empty;
    // A count of zero is accepted and makes no DirectDraw palette, which is why the Unlock below
    // must cope without one.
    empty.Initialize(0);
    EXPECT_EQ(empty.width, 0u);
    EXPECT_EQ(empty.height, 1u);
    EXPECT_EQ(empty.format, Named(151));
    EXPECT_EQ(empty.DirectDrawPalette(), nullptr);
    empty.Unlock(); // nothing to send

    CDirectDrawPalette odd;
    try {
        // The count is checked even though no driver has been selected. The exception carries the
        // refused count as its result, and its message is empty.
        odd.Initialize(3);
        FAIL() << "nothing thrown";
    } catch (const CDirectDrawException& e) {
        EXPECT_STREQ(e.what(), "");
        EXPECT_EQ(e.result, 3);
    }

    SelectDisplay();
    const struct {
        std::uint32_t entries;
        std::uint32_t caps;
    } cases[] = {{2, 0x100}, {4, 0x200}, {16, 0x1}, {256, 0x44}};
    for (const auto& c : cases) {
        CDirectDrawPalette palette;
        palette.Initialize(c.entries);
        ASSERT_NE(palette.DirectDrawPalette(), nullptr);
        EXPECT_EQ(palette.DirectDrawPalette()->Caps(), c.caps);
        EXPECT_EQ(palette.DirectDrawPalette()->EntryCount(), c.entries);
    }

    // Unlock sends every entry.
    CDirectDrawPalette palette;
    palette.Initialize(16);
    // The entries live in the wrapper's own array, which can be written without a lock. DirectDraw
    // sees a change only after Unlock.
    auto* entries = static_cast<platform::PaletteEntry*>(palette.pixels);
    // The last of the 16 entries, so a transfer that stopped short would be noticed.
    entries[15] = {10, 20, 30, 0};
    palette.Unlock();
    platform::PaletteEntry sent[16];
    // Reads back from the DirectDraw palette, not from the wrapper's array, to prove that the
    // entry was sent.
    ASSERT_EQ(palette.DirectDrawPalette()->GetEntries(0, 0, 16, sent), platform::kDdOk);
    EXPECT_EQ(sent[15].red, 10);
    EXPECT_EQ(sent[15].blue, 30);

    HeadlessDisplay::FailNext(DisplayCall::CreatePalette, platform::kDdErrOutOfMemory);
    EXPECT_EQ(Thrown([&] { palette.Initialize(256); }),
              "Direct Draw (DDERR_OUTOFMEMORY) : CDirectDrawPalette::Initialize\n");
}

} // namespace direct_draw_surface
