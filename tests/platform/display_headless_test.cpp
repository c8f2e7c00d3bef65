// The display in memory: primary surfaces and flip chains, cooperative levels and modes, blits, lost
// surfaces, textures and palettes, failure injection, and frames written as PNG (read back by ImageMagick).
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "platform/display.h"
#include "platform/display_output.h"
#include "platform/headless/display_headless.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;

// HeadlessDisplay keeps its state in static members, so modes, injected failures and captured
// frames are shared by the whole process. Each test therefore starts from a reset display and a
// new device that has no cooperative level yet; a test picks its level through FullScreen,
// WindowPrimary or a call of its own.
class HeadlessDisplayTest : public testing::Test {
protected:
    // The reset comes first, since a failure left pending for device creation would otherwise hit
    // the DirectDrawCreate below.
    void SetUp() override {
        HeadlessDisplay::Reset();
        ASSERT_EQ(DirectDrawCreate(nullptr, &device_), kDdOk);
    }
    // device_ is still alive here, because the fixture's fields are destroyed only after TearDown.
    void TearDown() override { HeadlessDisplay::Reset(); }

    // The level has to be set before the mode, which is refused without one. A refresh rate of 0
    // accepts whatever rate the mode has.
    void FullScreen(std::uint32_t width = 640, std::uint32_t height = 480) {
        ASSERT_EQ(
            device_->SetCooperativeLevel(&window_, kDdsclFullscreen | kDdsclExclusive | kDdsclAllowReboot),
            kDdOk);
        ASSERT_EQ(device_->SetDisplayMode(width, height, 16, 0, 0), kDdOk);
    }

    // Returns the result instead of asserting, because some tests expect a refusal. The count
    // flag, the flip capability and the complex capability are set together when there are back
    // buffers and left out together when there are none, as a flip chain without a count is
    // refused.
    DisplayResult Primary(std::uint32_t backBuffers, std::shared_ptr<DisplaySurface>* primary) {
        DDSurfaceDesc desc;
        desc.flags = kDdsdCaps | (backBuffers > 0 ? kDdsdBackBufferCount : 0);
        desc.caps.caps = kDdsCapsPrimarySurface | (backBuffers > 0 ? kDdsCapsFlip | kDdsCapsComplex : 0);
        desc.backBufferCount = backBuffers;
        return device_->CreateSurface(desc, primary);
    }

    // A window's primary surface, clipped to the window.
    void WindowPrimary(std::shared_ptr<DisplaySurface>* primary) {
        // A failed ASSERT leaves only this helper, not the test that called it, so callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE and don't go on with a null surface.
        ASSERT_EQ(device_->SetCooperativeLevel(&window_, kDdsclNormal), kDdOk);
        ASSERT_EQ(Primary(0, primary), kDdOk);
        std::shared_ptr<DisplayClipper> clipper;
        ASSERT_EQ(device_->CreateClipper(&clipper), kDdOk);
        clipper->SetHWnd(0, &window_);
        ASSERT_EQ((*primary)->SetClipper(clipper), kDdOk);
    }

    // A new surface reads as zero, which many expectations below rely on for pixels they did not
    // write. EXPECT is used because ASSERT can't be used in a function that returns a value; on
    // failure the result is null.
    std::shared_ptr<DisplaySurface> Plain(std::uint32_t width, std::uint32_t height,
                                          const DDPixelFormat& format = Rgb565Format()) {
        DDSurfaceDesc desc;
        desc.flags = kDdsdCaps | kDdsdWidth | kDdsdHeight | kDdsdPixelFormat;
        desc.width = width;
        desc.height = height;
        desc.pixelFormat = format;
        desc.caps.caps = kDdsCapsOffscreenPlain | kDdsCapsSystemMemory;
        std::shared_ptr<DisplaySurface> surface;
        EXPECT_EQ(device_->CreateSurface(desc, &surface), kDdOk);
        return surface;
    }

    // Without a rectangle the whole surface is filled. With one, the right and bottom edges are
    // exclusive.
    static DisplayResult Fill(DisplaySurface& surface, std::uint32_t value,
                              const DisplayRect* rect = nullptr) {
        DDBltFx fx;
        fx.fillColor = value;
        return surface.Blt(rect, nullptr, nullptr, kDdBltColorFill | kDdBltWait, &fx);
    }

    // Works for formats of two bytes a pixel only. Rows are reached through the pitch, which may
    // be larger than the width times two: a surface 3 pixels wide has a pitch of 8. The lock
    // counts as a possible write, so reading the primary marks its rows as changed, and it fails
    // while the surface is already locked.
    static std::uint16_t Read16(DisplaySurface& surface, std::uint32_t x, std::uint32_t y) {
        DDSurfaceDesc desc;
        EXPECT_EQ(surface.Lock(&desc, kDdLockWait), kDdOk);
        std::uint16_t value = 0;
        std::memcpy(&value, static_cast<std::uint8_t*>(desc.surface) + y * desc.pitch + x * 2, 2);
        surface.Unlock();
        return value;
    }

    // Has the same limits as Read16. A failed lock returns before anything is written and marks
    // the test as failed, but the test itself carries on.
    static void Write16(DisplaySurface& surface, std::uint32_t x, std::uint32_t y, std::uint16_t value) {
        DDSurfaceDesc desc;
        ASSERT_EQ(surface.Lock(&desc, kDdLockWait), kDdOk);
        std::memcpy(static_cast<std::uint8_t*>(desc.surface) + y * desc.pitch + x * 2, &value, 2);
        surface.Unlock();
    }

    // Only the address is used, as a window handle that is not null.
    int window_ = 0;
    std::shared_ptr<DisplayDevice> device_;
};

// The variable back stays the first back buffer while the memory beneath it moves. Call the three
// memories A, B and C, with A in front: B is filled with 0x1111 and flipped to the front, back
// then names C, which gets 0x2222. Further flips show C, then A, which was not drawn on and is 0,
// then B again.
TEST_F(HeadlessDisplayTest, AFlipChainPresentsItsBackBuffersInTurn) {
    FullScreen();
    std::shared_ptr<DisplaySurface> primary;
    ASSERT_EQ(Primary(2, &primary), kDdOk);
    std::shared_ptr<DisplaySurface> back;
    ASSERT_EQ(primary->GetAttachedSurface({kDdsCapsBackBuffer, 0}, &back), kDdOk);
    DDSurfaceDesc desc;
    ASSERT_EQ(primary->GetSurfaceDesc(&desc), kDdOk);
    EXPECT_EQ(desc.width, 640u);
    EXPECT_EQ(desc.height, 480u);
    EXPECT_EQ(desc.pixelFormat, Rgb565Format());

    // The back buffer is drawn on between flips; three buffers go round.
    ASSERT_EQ(Fill(*back, 0x1111), kDdOk);
    ASSERT_EQ(primary->Flip(nullptr, kDdFlipWait), kDdOk);
    ASSERT_EQ(Fill(*back, 0x2222), kDdOk);
    std::vector<std::uint32_t> shown;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            ASSERT_EQ(primary->Flip(nullptr, kDdFlipWait), kDdOk);
        }
        // The last pixel of the frame is read, so a fill or a capture that stops short of the full
        // size is noticed. The first pass looks at the flip already made above, hence four
        // presents for three flips in this loop.
        shown.push_back(HeadlessDisplay::LastFrame()->Pixel(639, 479));
    }
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{0x1111, 0x2222, 0, 0x1111}));
    EXPECT_EQ(HeadlessDisplay::PresentCount(), 4);
    EXPECT_EQ(HeadlessDisplay::LastFrame()->width, 640u);
}

TEST_F(HeadlessDisplayTest, PrimarySurfaceRules) {
    std::shared_ptr<DisplaySurface> primary;
    EXPECT_EQ(Primary(0, &primary), kDdErrNoCooperativeLevelSet);
    ASSERT_EQ(device_->SetCooperativeLevel(&window_, kDdsclNormal), kDdOk);
    // Back buffers need the exclusive level; at the normal level only a primary without them can
    // be made.
    EXPECT_EQ(Primary(1, &primary), kDdErrNoExclusiveMode);
    ASSERT_EQ(Primary(0, &primary), kDdOk);
    // A windowed primary covers the desktop.
    DDSurfaceDesc desc;
    primary->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.width, 1024u);
    std::shared_ptr<DisplaySurface> second;
    EXPECT_EQ(Primary(0, &second), kDdErrPrimarySurfaceAlreadyExists);
    EXPECT_EQ(primary->Flip(nullptr, kDdFlipWait), kDdErrNotFlippable);
    // There can be one primary at a time, and it lives as long as a pointer to it does. Letting go
    // of this one is what allows the next to be created, and the same holds for second before the
    // full-screen part.
    primary.reset();
    EXPECT_EQ(Primary(0, &second), kDdOk);
    second.reset();

    FullScreen(800, 600);
    // Asks for a flip chain without the flag that says the back buffer count is filled in, so it
    // is built by hand: Primary sets the two together.
    DDSurfaceDesc noCount;
    noCount.flags = kDdsdCaps;
    noCount.caps.caps = kDdsCapsPrimarySurface | kDdsCapsFlip | kDdsCapsComplex;
    EXPECT_EQ(device_->CreateSurface(noCount, &primary), kDdErrInvalidCaps);
    ASSERT_EQ(Primary(1, &primary), kDdOk);
    primary->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.width, 800u);
    EXPECT_EQ(desc.backBufferCount, 1u);
}

TEST_F(HeadlessDisplayTest, CooperativeLevels) {
    struct Case {
        bool window;
        std::uint32_t flags;
        DisplayResult result;
    };
    // Full screen and exclusive are accepted only as a pair and only with a window. The normal
    // level may do without a window, but can't be mixed with the pair, and no flags at all is an
    // error too.
    const Case cases[] = {
        {true, kDdsclNormal, kDdOk},
        {false, kDdsclNormal, kDdOk},
        {true, kDdsclFullscreen | kDdsclExclusive, kDdOk},
        {false, kDdsclFullscreen | kDdsclExclusive, kDdErrInvalidParams},
        {true, kDdsclExclusive, kDdErrInvalidParams},
        {true, kDdsclFullscreen, kDdErrInvalidParams},
        {true, kDdsclNormal | kDdsclFullscreen | kDdsclExclusive, kDdErrInvalidParams},
        {true, 0, kDdErrInvalidParams},
    };
    for (const Case& c : cases)
        EXPECT_EQ(device_->SetCooperativeLevel(c.window ? &window_ : nullptr, c.flags), c.result) << c.flags;
    // The loop ends on refused calls, so the level is set once more to have a known window and
    // flags to look up.
    ASSERT_EQ(device_->SetCooperativeLevel(&window_, kDdsclNormal), kDdOk);
    EXPECT_EQ(HeadlessDisplay::CooperativeWindow(), &window_);
    EXPECT_EQ(HeadlessDisplay::CooperativeFlags(), kDdsclNormal);
}

TEST_F(HeadlessDisplayTest, ModesAreListedAndSetAsTheDriverOrdersThem) {
    HeadlessDisplay::SetModes({{640, 480, Rgb555Format(), 60},
                               {640, 480, Rgb555Format(), 75},
                               {640, 480, Rgb565Format(), 60},
                               {800, 600, Rgb565Format(), 60}});
    // The fixture's device was made before the modes were replaced. The new one also has no
    // cooperative level, which the first SetDisplayMode below needs in order to be refused.
    ASSERT_EQ(DirectDrawCreate(nullptr, &device_), kDdOk);
    std::vector<std::uint32_t> rates;
    device_->EnumDisplayModes(kDdedmRefreshRates, [&](const DDSurfaceDesc& mode) {
        rates.push_back(mode.refreshRate);
        return true;
    });
    EXPECT_EQ(rates, (std::vector<std::uint32_t>{60, 75, 60, 60}));
    int once = 0;
    // Without the refresh rate flag, modes that differ only in their rate are told once: the two
    // 5-5-5 modes become one, so three of the four remain. The callback returns true well past
    // that, so the list ends by itself.
    device_->EnumDisplayModes(0, [&](const DDSurfaceDesc&) { return ++once < 100; });
    EXPECT_EQ(once, 3);
    int stopped = 0;
    // Returning false ends the listing at once: the second call returns false, and the third and
    // fourth modes are not told.
    device_->EnumDisplayModes(kDdedmRefreshRates, [&](const DDSurfaceDesc&) { return ++stopped < 2; });
    EXPECT_EQ(stopped, 2);

    EXPECT_EQ(device_->SetDisplayMode(640, 480, 16, 0, 0), kDdErrNoCooperativeLevelSet);
    ASSERT_EQ(device_->SetCooperativeLevel(&window_, kDdsclFullscreen | kDdsclExclusive), kDdOk);
    // Size, depth and a rate other than 0 must all match a listed mode; nothing is rounded to the
    // nearest. In turn the size, the depth and the rate are wrong here, as 800 by 600 is listed at
    // 60 only.
    EXPECT_EQ(device_->SetDisplayMode(1024, 768, 16, 0, 0), kDdErrInvalidMode);
    EXPECT_EQ(device_->SetDisplayMode(640, 480, 32, 0, 0), kDdErrInvalidMode);
    EXPECT_EQ(device_->SetDisplayMode(800, 600, 16, 75, 0), kDdErrInvalidMode);

    // A surface made before a mode change is lost by it.
    const auto before = Plain(4, 4);
    ASSERT_EQ(device_->SetDisplayMode(640, 480, 16, 0, 0), kDdOk);
    EXPECT_EQ(before->IsLost(), kDdErrSurfaceLost);
    // Of the two 16-bit formats, the one listed last is set.
    std::shared_ptr<DisplaySurface> primary;
    ASSERT_EQ(Primary(0, &primary), kDdOk);
    DDSurfaceDesc desc;
    primary->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.pixelFormat, Rgb565Format());
    // Only the 5-5-5 mode runs at 75, so this picks the other format. Width, height and depth stay
    // the same, yet the primary is lost all the same.
    ASSERT_EQ(device_->SetDisplayMode(640, 480, 16, 75, 0), kDdOk);
    EXPECT_EQ(primary->IsLost(), kDdErrSurfaceLost);
}

TEST_F(HeadlessDisplayTest, LostSurfacesRefuseWorkUntilRestored) {
    FullScreen();
    std::shared_ptr<DisplaySurface> primary;
    ASSERT_EQ(Primary(1, &primary), kDdOk);
    std::shared_ptr<DisplaySurface> back;
    ASSERT_EQ(primary->GetAttachedSurface({kDdsCapsBackBuffer, 0}, &back), kDdOk);
    // Created after the mode was set, since a mode change would have lost it already.
    const auto plain = Plain(8, 8);

    HeadlessDisplay::LoseAllSurfaces();
    DDSurfaceDesc desc;
    EXPECT_EQ(primary->Flip(nullptr, kDdFlipWait), kDdErrSurfaceLost);
    EXPECT_EQ(back->Lock(&desc, kDdLockWait), kDdErrSurfaceLost);
    // Both surfaces of this blit are lost; the fill after it shows that a lost offscreen surface
    // refuses work on its own as well.
    EXPECT_EQ(back->Blt(nullptr, plain.get(), nullptr, 0, nullptr), kDdErrSurfaceLost);
    EXPECT_EQ(Fill(*plain, 1), kDdErrSurfaceLost);
    // Restoring the front restores its chain; the rest waits for the device.
    ASSERT_EQ(primary->Restore(), kDdOk);
    EXPECT_EQ(back->IsLost(), kDdOk);
    EXPECT_EQ(plain->IsLost(), kDdErrSurfaceLost);
    ASSERT_EQ(device_->RestoreAllSurfaces(), kDdOk);
    EXPECT_EQ(Fill(*plain, 1), kDdOk);
    EXPECT_EQ(primary->Flip(nullptr, kDdFlipWait), kDdOk);

    // A lock on one buffer blocks the flip of the whole chain and a second lock of that buffer.
    // The refused lock takes nothing, so one Unlock is enough and the next one reports that
    // nothing is locked.
    ASSERT_EQ(back->Lock(&desc, kDdLockWait), kDdOk);
    EXPECT_EQ(primary->Flip(nullptr, kDdFlipWait), kDdErrSurfaceBusy);
    EXPECT_EQ(back->Lock(&desc, kDdLockWait), kDdErrSurfaceBusy);
    EXPECT_EQ(back->Unlock(), kDdOk);
    EXPECT_EQ(back->Unlock(), kDdErrNotLocked);
}

TEST_F(HeadlessDisplayTest, AWindowShowsTheSourceInItsClientRectangle) {
    std::shared_ptr<DisplaySurface> primary;
    ASSERT_NO_FATAL_FAILURE(WindowPrimary(&primary));
    const auto back = Plain(2, 2);
    Write16(*back, 0, 0, 0x1234);
    Write16(*back, 1, 1, 0x4321);
    // Half of the client area lies off the desktop: the window still shows all of it.
    const DisplayRect client{1020, 100, 1026, 104};
    ASSERT_EQ(primary->Blt(&client, back.get(), nullptr, kDdBltAsync, nullptr), kDdOk);
    const auto frame = HeadlessDisplay::LastFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->width, 6u);
    EXPECT_EQ(frame->height, 4u);
    EXPECT_EQ(frame->Pixel(0, 0), 0x1234u);
    EXPECT_EQ(frame->Pixel(5, 3), 0x4321u);
    EXPECT_EQ(Read16(*primary, 1020, 100), 0x1234);
    EXPECT_EQ(Read16(*primary, 1023, 103), 0x4321);
    EXPECT_EQ(Read16(*primary, 1020, 103), 0); // (0, 1) of the source
    EXPECT_EQ(HeadlessDisplay::PresentCount(), 1);

    // The next frame into a smaller client area shows that area alone.
    const DisplayRect smaller{10, 10, 12, 11};
    ASSERT_EQ(primary->Blt(&smaller, back.get(), nullptr, kDdBltAsync, nullptr), kDdOk);
    const auto next = HeadlessDisplay::LastFrame();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->width, 2u);
    EXPECT_EQ(next->height, 1u);
    EXPECT_EQ(next->Pixel(0, 0), 0x1234u);
    EXPECT_EQ(next->Pixel(1, 0), 0u);
}

// A window's frames tell which rows changed since the frame presented from the primary before: the blit
// compares each row it copies as it stands, and whatever else may have written the primary (a lock, a
// fill, a stretch, a flip, another rectangle) counts its rows as changed.
TEST_F(HeadlessDisplayTest, AWindowsFramesTellTheRowsTheyChanged) {
    std::shared_ptr<DisplaySurface> primary;
    ASSERT_NO_FATAL_FAILURE(WindowPrimary(&primary));
    const auto back = Plain(4, 5);
    const DisplayRect client{100, 50, 104, 55};
    // Returns a copy of the frame, so the frames kept below are not changed by later presents and
    // their serials can be compared.
    const auto present = [&](const DisplayRect& rect) {
        EXPECT_EQ(primary->Blt(&rect, back.get(), nullptr, kDdBltWait, nullptr), kDdOk);
        return *HeadlessDisplay::LastFrame();
    };
    // Turns the per-row flags into a list of row numbers, counted from the top of the frame and
    // not of the desktop. The list is empty both when no row changed and when the frame can't
    // tell; since separates the two, being 0 only in the second case.
    const auto changedRows = [](const CapturedFrame& frame) {
        std::vector<int> rows;
        for (std::size_t y = 0; y < frame.rowsChanged.size(); ++y)
            if (frame.rowsChanged[y] != 0)
                rows.push_back(static_cast<int>(y));
        return rows;
    };
    using Rows = std::vector<int>;

    const CapturedFrame first = present(client);
    // Serials must not be 0, because 0 in since means there is no frame to compare with.
    EXPECT_NE(first.serial, 0u);
    EXPECT_EQ(first.since, 0u); // nothing presented before
    EXPECT_TRUE(first.rowsChanged.empty());

    CapturedFrame same = present(client);
    EXPECT_EQ(same.since, first.serial);
    EXPECT_EQ(changedRows(same), Rows{});

    Write16(*back, 3, 2, 0x0f0f);
    Write16(*back, 0, 4, 0x00f0);
    CapturedFrame changed = present(client);
    EXPECT_EQ(changed.since, same.serial);
    EXPECT_EQ(changedRows(changed), (Rows{2, 4}));
    EXPECT_EQ(changed.Pixel(3, 2), 0x0f0fu);
    EXPECT_EQ(changed.Pixel(0, 4), 0x00f0u);
    // Written back to what was there before is a change too.
    Write16(*back, 3, 2, 0);
    // Row 4 is not listed again: its new pixel was already shown in the previous frame, and each
    // comparison is with that one only.
    EXPECT_EQ(changedRows(present(client)), Rows{2});

    // A fill of the primary counts its rows, written or not.
    const DisplayRect band{0, 51, 2000, 53};
    ASSERT_EQ(Fill(*primary, 0, &band), kDdOk);
    EXPECT_EQ(changedRows(present(client)), (Rows{1, 2}));
    // A lock may write anywhere.
    EXPECT_EQ(Read16(*primary, 0, 0), 0);
    EXPECT_EQ(changedRows(present(client)), (Rows{0, 1, 2, 3, 4}));

    // Another rectangle tells nothing of the frame before; the same one again does.
    const DisplayRect moved{101, 50, 105, 55};
    CapturedFrame elsewhere = present(moved);
    EXPECT_EQ(elsewhere.since, 0u);
    EXPECT_TRUE(elsewhere.rowsChanged.empty());
    EXPECT_EQ(present(moved).since, elsewhere.serial);

    // A stretched blit counts every row it writes; the frame still shows what it wrote.
    const DisplayRect wide{101, 50, 109, 55};
    present(wide);
    Write16(*back, 1, 1, 0x7777);
    const CapturedFrame stretched = present(wide);
    EXPECT_EQ(changedRows(stretched), (Rows{0, 1, 2, 3, 4}));
    EXPECT_EQ(stretched.Pixel(2, 1), 0x7777u);
    EXPECT_EQ(stretched.Pixel(3, 1), 0x7777u);

    // Half off the desktop the window shows a picture of its own, not the primary's memory: the frame
    // after it tells nothing either.
    const DisplayRect off{1022, 50, 1026, 55};
    EXPECT_TRUE(present(off).rowsChanged.empty());
    EXPECT_TRUE(present(off).rowsChanged.empty());
}

// A flip brings another memory to the front: the frame tells nothing of the one before.
TEST_F(HeadlessDisplayTest, AFlippedFrameTellsNoRows) {
    FullScreen();
    std::shared_ptr<DisplaySurface> primary;
    ASSERT_EQ(Primary(1, &primary), kDdOk);
    std::shared_ptr<DisplaySurface> back;
    ASSERT_EQ(primary->GetAttachedSurface({kDdsCapsBackBuffer, 0}, &back), kDdOk);
    const auto source = Plain(640, 480);
    ASSERT_EQ(primary->Blt(nullptr, source.get(), nullptr, kDdBltWait, nullptr), kDdOk);
    ASSERT_EQ(primary->Blt(nullptr, source.get(), nullptr, kDdBltWait, nullptr), kDdOk);
    const CapturedFrame blitted = *HeadlessDisplay::LastFrame();
    EXPECT_NE(blitted.since, 0u);
    // Counts the rows flagged 0: all 480 are unchanged, since the same source was copied twice.
    EXPECT_EQ(std::count(blitted.rowsChanged.begin(), blitted.rowsChanged.end(), 0), 480);
    ASSERT_EQ(primary->Flip(nullptr, kDdFlipWait), kDdOk);
    EXPECT_EQ(HeadlessDisplay::LastFrame()->since, 0u);
    ASSERT_EQ(primary->Blt(nullptr, source.get(), nullptr, kDdBltWait, nullptr), kDdOk);
    // The frame before this blit was made by the flip, so the blit has nothing to refer to either,
    // even though it covers the whole screen as the earlier ones did.
    EXPECT_EQ(HeadlessDisplay::LastFrame()->since, 0u);
}

TEST_F(HeadlessDisplayTest, BlitsFillCopyAndStretchRectangles) {
    const auto surface = Plain(8, 4);
    const DisplayRect right{4, 0, 8, 4};
    ASSERT_EQ(Fill(*surface, 0xabcd, &right), kDdOk);
    EXPECT_EQ(Read16(*surface, 3, 0), 0);
    EXPECT_EQ(Read16(*surface, 4, 3), 0xabcd);

    // Within one surface, the source is read as it was before the copy.
    Write16(*surface, 0, 0, 1);
    Write16(*surface, 1, 0, 2);
    const DisplayRect from{0, 0, 2, 1};
    const DisplayRect to{1, 0, 3, 1};
    ASSERT_EQ(surface->Blt(&to, surface.get(), &from, 0, nullptr), kDdOk);
    EXPECT_EQ(Read16(*surface, 1, 0), 1);
    EXPECT_EQ(Read16(*surface, 2, 0), 2);

    // Shrinking takes every other pixel.
    const auto small = Plain(4, 2);
    // From 8 by 4 to 4 by 2, target pixel (x, y) takes source pixel (2x, 2y). Row 0 now starts 1,
    // 1, 2, so target columns 0 and 1 get 1 and 2, and target (2, 1) comes from (4, 2) in the
    // filled half.
    ASSERT_EQ(small->Blt(nullptr, surface.get(), nullptr, 0, nullptr), kDdOk);
    EXPECT_EQ(Read16(*small, 0, 0), 1);
    EXPECT_EQ(Read16(*small, 1, 0), 2);
    EXPECT_EQ(Read16(*small, 2, 1), 0xabcd);

    // A rectangle inside another surface is read row by row from where it lies.
    Write16(*surface, 5, 2, 7);
    Write16(*surface, 6, 3, 8);
    const auto piece = Plain(2, 2);
    // Covers columns 5 and 6 of rows 2 and 3. Moving from one row to the next takes the pitch of
    // the whole surface, not the width of the rectangle; otherwise the second row would be read
    // from the wrong place.
    const DisplayRect corner{5, 2, 7, 4};
    ASSERT_EQ(piece->Blt(nullptr, surface.get(), &corner, 0, nullptr), kDdOk);
    EXPECT_EQ(Read16(*piece, 0, 0), 7);
    EXPECT_EQ(Read16(*piece, 1, 0), 0xabcd);
    EXPECT_EQ(Read16(*piece, 1, 1), 8);

    // Column 8 is past the edge of a surface 8 wide, and the second rectangle has no width. Both
    // are refused rather than clipped, for a target and, with the first, for a source too.
    const DisplayRect outside{6, 0, 9, 1};
    const DisplayRect empty{2, 0, 2, 1};
    EXPECT_EQ(Fill(*surface, 1, &outside), kDdErrInvalidRect);
    EXPECT_EQ(Fill(*surface, 1, &empty), kDdErrInvalidRect);
    EXPECT_EQ(small->Blt(nullptr, surface.get(), &outside, 0, nullptr), kDdErrInvalidRect);
    // A colour fill takes its colour from the effects argument, so it can't do without one. The
    // next call shows that blits don't convert between pixel formats.
    EXPECT_EQ(surface->Blt(nullptr, nullptr, nullptr, kDdBltColorFill, nullptr), kDdErrInvalidParams);
    EXPECT_EQ(surface->Blt(nullptr, Plain(2, 2, Rgb555Format()).get(), nullptr, 0, nullptr),
              kDdErrInvalidPixelFormat);
}

TEST_F(HeadlessDisplayTest, SurfaceMemoryFollowsTheFormat) {
    DDPixelFormat d24x8;
    d24x8.flags = kDdpfZBuffer;
    d24x8.bitCount = 24;
    // A depth format carries the mask of its depth bits in the green mask field.
    d24x8.greenMask = 0xffffff00;
    DDPixelFormat dxt1;
    dxt1.flags = kDdpfFourCC;
    dxt1.fourCC = 0x31545844;
    DDPixelFormat odd;
    odd.flags = kDdpfRgb;
    odd.bitCount = 12;
    struct Case {
        const char* what;
        DDPixelFormat format;
        std::uint32_t width;
        std::int32_t pitch;
        std::uint32_t linearSize;
    };
    // Three 16-bit pixels take 6 bytes, rounded up to a pitch of 8. Depth of 24 bits is stored in
    // 4 bytes, giving 12. The compressed surface, 9 by 5, needs 3 by 2 blocks of 4 by 4 pixels at
    // 8 bytes each, 48 in total; it has no pitch and reports that size instead.
    const Case cases[] = {
        {"16 bits", Rgb565Format(), 3, 8, 0},
        {"depth in 32-bit words", d24x8, 3, 12, 0},
        {"dxt1 blocks", dxt1, 9, 0, 3 * 2 * 8},
    };
    for (const Case& c : cases) {
        const auto surface = Plain(c.width, 5, c.format);
        ASSERT_NE(surface, nullptr) << c.what;
        DDSurfaceDesc desc;
        ASSERT_EQ(surface->Lock(&desc, 0), kDdOk) << c.what;
        EXPECT_EQ(desc.pitch, c.pitch) << c.what;
        EXPECT_EQ(desc.linearSize, c.linearSize) << c.what;
        EXPECT_EQ((desc.flags & kDdsdLinearSize) != 0, c.linearSize != 0) << c.what;
        EXPECT_NE(desc.surface, nullptr) << c.what;
        surface->Unlock();
    }
    DDSurfaceDesc desc;
    desc.flags = kDdsdCaps | kDdsdWidth | kDdsdHeight | kDdsdPixelFormat;
    desc.width = 4;
    desc.height = 4;
    desc.pixelFormat = odd;
    std::shared_ptr<DisplaySurface> surface;
    EXPECT_EQ(device_->CreateSurface(desc, &surface), kDdErrInvalidPixelFormat);
    // The format is made valid again first, so that the zero width alone causes the refusal.
    desc.pixelFormat = Rgb565Format();
    desc.width = 0;
    EXPECT_EQ(device_->CreateSurface(desc, &surface), kDdErrInvalidParams);
}

TEST_F(HeadlessDisplayTest, TexturesLoadByCopy) {
    DDSurfaceDesc desc;
    desc.flags = kDdsdCaps | kDdsdWidth | kDdsdHeight | kDdsdPixelFormat;
    desc.width = 4;
    desc.height = 4;
    desc.pixelFormat = Rgb565Format();
    desc.caps.caps = kDdsCapsTexture | kDdsCapsSystemMemory;
    std::shared_ptr<DisplaySurface> a;
    std::shared_ptr<DisplaySurface> b;
    ASSERT_EQ(device_->CreateSurface(desc, &a), kDdOk);
    ASSERT_EQ(device_->CreateSurface(desc, &b), kDdOk);
    Write16(*b, 3, 3, 0x5555);
    std::shared_ptr<DisplayTexture> ta;
    std::shared_ptr<DisplayTexture> tb;
    ASSERT_EQ(a->QueryTexture(&ta), kDdOk);
    ASSERT_EQ(b->QueryTexture(&tb), kDdOk);
    // Load copies from its argument into the texture it is called on, so the pixel written to b
    // turns up in a.
    ASSERT_EQ(ta->Load(*tb), kDdOk);
    EXPECT_EQ(Read16(*a, 3, 3), 0x5555);
    EXPECT_EQ(HeadlessDisplay::TextureLoads(), 1);

    // Only the width differs from the other two, which shows that Load does not stretch: the sizes
    // must be equal.
    desc.width = 8;
    std::shared_ptr<DisplaySurface> wider;
    ASSERT_EQ(device_->CreateSurface(desc, &wider), kDdOk);
    std::shared_ptr<DisplayTexture> tw;
    ASSERT_EQ(wider->QueryTexture(&tw), kDdOk);
    EXPECT_EQ(ta->Load(*tw), kDdErrInvalidParams);
    std::shared_ptr<DisplayTexture> none;
    // QueryTexture depends on the capabilities the surface was created with, and an offscreen
    // plain surface was not made as a texture.
    EXPECT_EQ(Plain(4, 4)->QueryTexture(&none), kENoInterface);
}

TEST_F(HeadlessDisplayTest, PalettesHoldTheirEntries) {
    std::vector<PaletteEntry> entries(256);
    entries[7] = {1, 2, 3, 0};
    std::shared_ptr<DisplayPalette> palette;
    // A palette has one size, so asking for 8 and 4 bits together is refused. Initial entries are
    // required as well.
    EXPECT_EQ(device_->CreatePalette(kDdpCaps8Bit | kDdpCaps4Bit, entries.data(), &palette),
              kDdErrInvalidParams);
    EXPECT_EQ(device_->CreatePalette(kDdpCaps8Bit, nullptr, &palette), kDdErrInvalidParams);
    ASSERT_EQ(device_->CreatePalette(kDdpCaps8Bit | kDdpCapsAllow256, entries.data(), &palette), kDdOk);
    EXPECT_EQ(palette->EntryCount(), 256u);
    PaletteEntry read[2];
    // Reads entries 6 and 7, so read[1] is the one filled in above.
    ASSERT_EQ(palette->GetEntries(0, 6, 2, read), kDdOk);
    EXPECT_EQ(read[1].green, 2);
    // Entries 255 and 256 are asked for, but the last index is 255. The range is refused as a
    // whole; the next call, with a count of 1, fits and copies entry 7 to place 255.
    EXPECT_EQ(palette->SetEntries(0, 255, 2, entries.data()), kDdErrInvalidParams);
    EXPECT_EQ(palette->SetEntries(0, 255, 1, entries.data() + 7), kDdOk);
    ASSERT_EQ(palette->GetEntries(0, 255, 1, read), kDdOk);
    EXPECT_EQ(read[0].blue, 3);

    DDPixelFormat indexed;
    indexed.flags = kDdpfRgb | kDdpfPaletteIndexed8;
    indexed.bitCount = 8;
    EXPECT_EQ(Plain(4, 4, indexed)->SetPalette(palette), kDdOk);
    EXPECT_EQ(Plain(4, 4)->SetPalette(palette), kDdErrNotPalettized);
}

TEST_F(HeadlessDisplayTest, InjectedFailuresComeAfterTheirDelayForTheirCount) {
    // The last two arguments are how many calls fail and how many succeed before that: 2 and 1
    // give one success, two failures, then success again. Left out, as below, they make just the
    // next call fail.
    HeadlessDisplay::FailNext(DisplayCall::TestCooperativeLevel, kDdErrWrongMode, 2, 1);
    std::vector<DisplayResult> results;
    for (int i = 0; i < 4; ++i)
        results.push_back(device_->TestCooperativeLevel());
    EXPECT_EQ(results, (std::vector<DisplayResult>{kDdOk, kDdErrWrongMode, kDdErrWrongMode, kDdOk}));

    // Every creation is recorded, the failed ones too.
    HeadlessDisplay::FailNext(DisplayCall::CreateSurface, kDdErrOutOfVideoMemory);
    DDSurfaceDesc desc;
    desc.flags = kDdsdCaps | kDdsdWidth | kDdsdHeight;
    desc.width = 2;
    desc.height = 2;
    std::shared_ptr<DisplaySurface> surface;
    EXPECT_EQ(device_->CreateSurface(desc, &surface), kDdErrOutOfVideoMemory);
    // The output pointer is left null by a failed creation, so a caller can't pick up a surface by
    // mistake.
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(device_->CreateSurface(desc, &surface), kDdOk);
    EXPECT_EQ(HeadlessDisplay::CreatedSurfaces().size(), 2u);

    HeadlessDisplay::FailNext(DisplayCall::CreateDevice, kDdErrGeneric);
    std::shared_ptr<DisplayDevice> another;
    EXPECT_EQ(DirectDrawCreate(nullptr, &another), kDdErrGeneric);
    // The injected failure was used up by the call above, so this one is refused for its
    // identifier: only a null identifier is accepted in these tests.
    const DisplayGuid guid{{1}};
    EXPECT_EQ(DirectDrawCreate(&guid, &another), kDdErrInvalidDirectDrawGuid);
}

TEST_F(HeadlessDisplayTest, WaitingForTheVerticalBlankReturnsAtOnce) {
    // Exactly one of begin and end must be given; neither or both is an error. The event form is a
    // known flag that is not offered, so it has a result of its own.
    const struct {
        std::uint32_t flags;
        DisplayResult result;
    } cases[] = {
        {kDdWaitVbBlockBegin, kDdOk},
        {kDdWaitVbBlockEnd, kDdOk},
        {kDdWaitVbBlockBeginEvent, kDdErrUnsupported},
        {0, kDdErrInvalidParams},
        {kDdWaitVbBlockBegin | kDdWaitVbBlockEnd, kDdErrInvalidParams},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(device_->WaitForVerticalBlank(c.flags, nullptr), c.result);
    }
    HeadlessDisplay::FailNext(DisplayCall::WaitForVerticalBlank, kDdErrSurfaceLost);
    EXPECT_EQ(device_->WaitForVerticalBlank(kDdWaitVbBlockBegin, nullptr), kDdErrSurfaceLost);
    EXPECT_EQ(device_->WaitForVerticalBlank(kDdWaitVbBlockBegin, nullptr), kDdOk);
    // Waiting does not count as showing a frame, whether it succeeded or failed.
    EXPECT_EQ(HeadlessDisplay::PresentCount(), 0);
}

TEST_F(HeadlessDisplayTest, DriverCapabilities) {
    DDCaps hardware;
    DDCaps emulation;
    EXPECT_EQ(device_->GetCaps(&hardware, &emulation), kDdErrInvalidParams); // sizes not set
    // The caller has to fill in the size of both structures before the call, as is usual for
    // DirectDraw; otherwise they are refused.
    hardware.size = emulation.size = kDdCapsSize;
    ASSERT_EQ(device_->GetCaps(&hardware, &emulation), kDdOk);
    EXPECT_EQ(hardware.caps2, kDdCaps2CanRenderWindowed);
    HeadlessDisplay::SetCanRenderWindowed(false);
    ASSERT_EQ(device_->GetCaps(&hardware, &emulation), kDdOk);
    EXPECT_EQ(emulation.caps2, 0u);

    int drivers = 0;
    ASSERT_EQ(DirectDrawEnumerate(
                  [&](const DisplayGuid* guid, const char*, const char* name) {
                      EXPECT_EQ(guid, nullptr);
                      EXPECT_STREQ(name, "display");
                      // The result is true each time, so the listing is not cut short and the
                      // count of 1 shows that there is a single driver. It has a null identifier,
                      // the one DirectDrawCreate takes for the default display.
                      return ++drivers > 0;
                  },
                  0),
              kDdOk);
    EXPECT_EQ(drivers, 1);
    EXPECT_EQ(DisplayDirectXVersion(), 0x600u);
    HeadlessDisplay::ForceDirectXVersion(0x300);
    EXPECT_EQ(DisplayDirectXVersion(), 0x300u);
}

// Copying a channel's top bits into the low bits left free makes the largest value come out as
// 0xff and 0 stay 0. A plain shift would turn 31 into 0xf8, and white would be slightly grey.
TEST(CapturedFrames, WidenEachChannelByItsTopBits) {
    CapturedFrame frame;
    frame.width = 4;
    frame.height = 1;
    frame.format = Rgb565Format();
    const std::uint16_t pixels[] = {0xffff, 0xf800, 0x07e0, 0x8410};
    frame.pixels.resize(sizeof pixels);
    std::memcpy(frame.pixels.data(), pixels, sizeof pixels);
    EXPECT_EQ(frame.Rgb(0, 0), 0xffffffu);
    EXPECT_EQ(frame.Rgb(1, 0), 0xff0000u);
    EXPECT_EQ(frame.Rgb(2, 0), 0x00ff00u);
    EXPECT_EQ(frame.Rgb(3, 0), 0x848284u); // 10000 -> 10000100, 100000 -> 10000010
    // The same bytes are now read as 5-5-5: 0x07e0 has its bits 5 to 10 set, of which 5 to 9 are
    // the whole green channel and bit 10 is the lowest bit of red.
    frame.format = Rgb555Format();
    EXPECT_EQ(frame.Rgb(0, 0), 0xffffffu); // the top bit is not a channel
    EXPECT_EQ(frame.Rgb(2, 0), 0x08ff00u); // red 00001, green 11111
}

// The PNG file holds the frame's colours, as ImageMagick reads them, for the pixel formats the games
// present: 16 bits (5-6-5 and 5-5-5), 24 and 32 bits, and a channel of more than 8 bits; and a whole
// screen of noise, whose compressed rows take several chunks. The frames are written one after another,
// as a walk writes them. The frame's conversion to RGB gives those colours too.
TEST(CapturedFrames, WrittenAsPngReadBackByImageMagick) {
    if (!std::filesystem::exists("/usr/bin/convert"))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    // Only the depth and the masks are filled in, since those are what the conversion to RGB works
    // from.
    auto format = [](std::uint32_t bits, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        DDPixelFormat f;
        f.bitCount = bits;
        f.redMask = r;
        f.greenMask = g;
        f.blueMask = b;
        return f;
    };
    const struct {
        const char* name;
        DDPixelFormat format;
        std::uint32_t width = 5, height = 3;
    } cases[] = {
        {"5-6-5", Rgb565Format()},
        {"5-5-5", Rgb555Format()},
        {"24 bits", format(24, 0xff0000, 0x00ff00, 0x0000ff)},
        {"32 bits, blue first", format(32, 0x000000ff, 0x0000ff00, 0x00ff0000)},
        {"32 bits, 10-10-10", format(32, 0x3ff00000, 0x000ffc00, 0x000003ff)},
        {"5-6-5, a screen of noise", Rgb565Format(), 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedFrame frame;
        frame.width = c.width;
        frame.height = c.height;
        frame.format = c.format;
        frame.pixels.resize(std::size_t{frame.width} * frame.height * frame.BytesPerPixel());
        // A fixed seed gives the same noise in each run, so a failure can be repeated. The top
        // byte is used because the low bits of such a generator repeat after a few steps.
        std::uint32_t seed = 12345;
        for (auto& byte : frame.pixels) {
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(seed >> 24);
        }
        // Sets every bit of the first pixel, including those that belong to no channel, so it must
        // come out as pure white in each of the formats.
        std::fill_n(frame.pixels.begin(), frame.BytesPerPixel(), std::uint8_t{0xff}); // white first
        testing_files::TempFolder folder;
        const std::string path = (folder.Path() / "frame.png").string();
        ASSERT_TRUE(WriteFramePng(frame, path));
        // Makes convert write plain bytes to its standard output, three a pixel in row order,
        // which can be compared without another image reader.
        const std::string command = "/usr/bin/convert '" + path + "' -depth 8 rgb:-";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::vector<std::uint8_t> rgb(std::size_t{frame.width} * frame.height * 3);
        // The output is read before pclose, which waits for convert to end: the noise screen gives
        // 921600 bytes, more than a pipe holds by default. The length is asserted only after
        // pclose, so the process is also waited for when too little came.
        const std::size_t read = std::fread(rgb.data(), 1, rgb.size(), pipe);
        EXPECT_EQ(pclose(pipe), 0) << "ImageMagick has something to say of the file";
        ASSERT_EQ(read, rgb.size());
        EXPECT_EQ(frame.Rgb(0, 0), 0xffffffu);
        int wrong = 0;
        for (std::uint32_t i = 0; i < frame.width * frame.height; ++i) {
            const std::uint32_t expected = frame.Rgb(i % frame.width, i / frame.width);
            const std::uint32_t got =
                std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
            // Each wrong pixel is counted, but only the first ten are reported, so a broken format
            // does not flood the log with up to 307200 lines.
            if (got != expected && ++wrong <= 10)
                ADD_FAILURE() << "pixel " << i << ": " << std::hex << got << " for " << expected;
        }
        EXPECT_EQ(wrong, 0);
        // The frame's own conversion, which the walks read, gives the same bytes.
        std::vector<std::uint8_t> converted;
        frame.ToRgb(converted);
        EXPECT_TRUE(converted == rgb);
    }
}

// With VELKGEN_VSYNC=on each frame shown waits for the next sixtieth of a second of the virtual clock, and
// VELKGEN_FRAMES_EVERY keeps one frame in n of those written.
TEST_F(HeadlessDisplayTest, PacedFramesAndOneFrameInN) {
    testing_files::TempFolder folder;
    // The device was already made in SetUp, so these variables only work because they are read
    // after that. They must be set before the first flip, which is the first frame to be paced and
    // written.
    testing_files::ScopedEnvironment vsync("VELKGEN_VSYNC", "on");
    testing_files::ScopedEnvironment frames("VELKGEN_FRAMES_DIR", folder.Path());
    testing_files::ScopedEnvironment every("VELKGEN_FRAMES_EVERY", "3");
    FullScreen();
    std::shared_ptr<DisplaySurface> primary;
    ASSERT_EQ(Primary(1, &primary), kDdOk);
    // A sixtieth of a second is cut to 16666666 nanoseconds here. Dividing the clock by it gives
    // the number of the current slot, and each flip must end in the slot right after the previous
    // one, neither staying in it nor skipping one.
    constexpr std::int64_t kFrame = 1'000'000'000 / 60;
    std::int64_t slot = VirtualClock::Nanoseconds() / kFrame;
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(primary->Flip(nullptr, kDdFlipWait), kDdOk);
        const std::int64_t now = VirtualClock::Nanoseconds() / kFrame;
        EXPECT_EQ(now, slot + 1) << "frame " << i;
        slot = now;
    }
    EXPECT_EQ(HeadlessDisplay::PresentCount(), 7);
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        written.push_back(entry.path().filename().string());
    // A folder is listed in no particular order. The numbers in the names are padded with zeros,
    // so sorting by name sorts by frame.
    std::sort(written.begin(), written.end());
    // Counting starts at 1 and the first frame is kept: with 3, frames 1, 4 and 7 are written. The
    // numbers are those of the frames presented, not of the files, so gaps are normal.
    EXPECT_EQ(written,
              (std::vector<std::string>{"frame-000001.png", "frame-000004.png", "frame-000007.png"}));
}

} // namespace

namespace {

// A frames folder that takes no more frames (here a folder where the second frame would go; a full disc
// alike) is named once, and no frame is written to it since.
TEST_F(HeadlessDisplayTest, AFramesFolderThatTakesNoMoreIsNamedOnce) {
    testing_files::TempFolder folder;
    const std::string frames = (folder.Path() / "frames").string();
    std::filesystem::create_directory(frames);
    testing_files::ScopedEnvironment where("VELKGEN_FRAMES_DIR", frames);
    std::string told;
    // The sink refers to told, so the previous one is put back before the checks below and before
    // told is destroyed.
    const DebugSink previous = SetDebugSink([&told](std::string_view text) { told += text; });
    FullScreen();
    std::shared_ptr<DisplaySurface> primary;
    ASSERT_EQ(Primary(1, &primary), kDdOk);
    ASSERT_EQ(primary->Flip(nullptr, kDdFlipWait), kDdOk);
    EXPECT_TRUE(std::filesystem::exists(frames + "/frame-000001.png"));
    // A folder with the name of the next file makes opening it for writing fail, also for a user
    // whom permissions would not stop.
    std::filesystem::create_directory(frames + "/frame-000002.png");
    // These are frames 2, 3 and 4. Only the second is blocked, so the missing third and fourth
    // files show that writing was given up and not just one frame skipped. The flips themselves
    // still succeed.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(primary->Flip(nullptr, kDdFlipWait), kDdOk);
    SetDebugSink(previous);
    // Comparing the whole text also shows that the warning came once and not again for the frames
    // after it.
    EXPECT_EQ(told, "warning: VELKGEN_FRAMES_DIR: " + frames +
                        " takes no more frames (Is a directory): the frames are no longer written to it\n");
    EXPECT_FALSE(std::filesystem::exists(frames + "/frame-000003.png"));
    EXPECT_FALSE(std::filesystem::exists(frames + "/frame-000004.png"));
}

} // namespace
