// The driver list, driver selection with its display modes, and the Direct3D device list.
#include "engine/framework/direct3d.h"
#include "engine/framework/direct_draw.h"
#include "engine/framework/directx_error.h"
#include "tests/engine/framework/display_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>

namespace direct_draw {

using namespace Velkgen;
using display_testing::DisplayTest;
using platform::DisplayCall;
using platform::HeadlessDisplay;

CPixelFormat Named(std::uint32_t id) {
    return CPixelFormat().SetNamed(id);
}

using DriverList = DisplayTest;

TEST_F(DriverList, HoldsTheOneDisplayDriverWithoutGuidAndFillsOnce) {
    const auto first = CDirectDraw::DriverListBegin();
    ASSERT_EQ(std::distance(first, CDirectDraw::DriverListEnd()), 1);
    EXPECT_EQ(first->name, "display");
    EXPECT_FALSE(first->guid.has_value());
    EXPECT_FALSE(first->description.empty());
    // Both descriptions must be filled in, the emulation's as well as the hardware's.
    for (const platform::DDCaps& caps : {first->hardwareCaps, first->emulationCaps}) {
        EXPECT_EQ(caps.size, platform::kDdCapsSize);
        EXPECT_NE(caps.caps2 & platform::kDdCaps2CanRenderWindowed, 0u);
    }
    // A second call does not enumerate again, so a display that would now refuse changes nothing.
    HeadlessDisplay::FailNext(DisplayCall::EnumerateDrivers, platform::kDdErrGeneric);
    const auto again = CDirectDraw::DriverListBegin();
    // Compares addresses, not contents: the second call must hand out the very same entry, so the
    // list was not rebuilt.
    EXPECT_EQ(&*again, &*first);
    EXPECT_EQ(std::distance(again, CDirectDraw::DriverListEnd()), 1);
}

// The list is filled by the first call of the run, so each of these runs in a fresh process.
TEST_F(DriverList, StaysEmptyWhenTheFirstListingFails) {
    // The "threadsafe" style starts the test program again for each child. A plain fork would
    // inherit the list if an earlier test had already filled it, and the armed failure would then
    // have no effect.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto emptyAfter = [](DisplayCall call) {
        HeadlessDisplay::FailNext(call, platform::kDdErrGeneric);
        // The child can report only through its exit code: 0 when the list is empty, 1 when it
        // holds something.
        std::exit(CDirectDraw::DriverListBegin() == CDirectDraw::DriverListEnd() ? 0 : 1);
    };
    // No display at all, and a driver whose DirectDraw object cannot be made (left out silently).
    EXPECT_EXIT(emptyAfter(DisplayCall::EnumerateDrivers), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(emptyAfter(DisplayCall::CreateDevice), testing::ExitedWithCode(0), "");
}

using DriverSelection = DisplayTest;

TEST_F(DriverSelection, ListsEachModeOncePerRefreshRateInTheDriversOrder) {
    // The modes are read while a driver is being selected, so they have to be set before
    // SelectDisplay. The first three differ only in refresh rate and must all stay in the list.
    HeadlessDisplay::SetModes({{640, 480, platform::Rgb565Format(), 60},
                               {640, 480, platform::Rgb565Format(), 72},
                               {640, 480, platform::Rgb565Format(), 85},
                               {800, 600, platform::Rgb555Format(), 60}});
    SelectDisplay();
    EXPECT_EQ(CDirectDraw::CurrentDriver(), FindDriver("display"));
    ASSERT_NE(CDirectDraw::DirectDrawObject(), nullptr);
    const std::vector<DisplayMode>& modes = CDirectDraw::DisplayModes();
    ASSERT_EQ(modes.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(modes[i].width, 640u);
        EXPECT_EQ(modes[i].height, 480u);
        EXPECT_EQ(modes[i].format, Named(kFormatR5G6B5));
    }
    EXPECT_EQ(modes[3].width, 800u);
    EXPECT_EQ(modes[3].format, Named(kFormatR5G5B5));
}

TEST_F(DriverSelection, OffersBothSixteenBitFormatsAtBothSizesByDefault) {
    SelectDisplay();
    const std::vector<DisplayMode>& modes = CDirectDraw::DisplayModes();
    ASSERT_EQ(modes.size(), 4u);
    // Both formats of the smaller size come first, then both of the larger, with r5g5b5 ahead of
    // r5g6b5.
    EXPECT_EQ(modes[0].format, Named(kFormatR5G5B5));
    EXPECT_EQ(modes[1].format, Named(kFormatR5G6B5));
    EXPECT_EQ(modes[2].width, 800u);
    EXPECT_EQ(modes[3].height, 600u);
}

// Counts the runs of the window surface hook. As a global it keeps its value between tests, so
// each test that uses it sets it to zero first.
int windowReleases = 0;

TEST_F(DriverSelection, SelectingTheSameDriverAgainRebuildsEverything) {
    windowReleases = 0;
    CDirectDraw::SetWindowSurfaceRelease([] { ++windowReleases; });
    SelectDisplay();
    // The hook runs on the first selection too, when there is no earlier driver to let go.
    EXPECT_EQ(windowReleases, 1);
    ASSERT_EQ(CDirect3D::Devices().size(), 1u);

    // What the driver offers now is what the second selection lists.
    HeadlessDisplay::SetModes({{800, 600, platform::Rgb565Format(), 75}});
    // An empty device list is not an error: the selection below succeeds and still makes a
    // Direct3D object.
    HeadlessDisplay::SetDirect3DDevices({});
    SelectDisplay();
    EXPECT_EQ(windowReleases, 2);
    ASSERT_EQ(CDirectDraw::DisplayModes().size(), 1u);
    EXPECT_EQ(CDirectDraw::DisplayModes()[0].width, 800u);
    EXPECT_TRUE(CDirect3D::Devices().empty());
    EXPECT_NE(CDirectDraw::DirectDrawObject(), nullptr);
    EXPECT_NE(CDirect3D::Direct3DObject(), nullptr);
}

TEST_F(DriverSelection, AFailedCreationThrowsWithThePreviousDriverReleased) {
    SelectDisplay();
    // The old driver is released before the new one is created, so a failed creation leaves no
    // DirectDraw object at all instead of the previous one.
    HeadlessDisplay::FailNext(DisplayCall::CreateDevice, platform::kDdErrOutOfMemory);
    try {
        SelectDisplay();
        FAIL() << "nothing thrown";
    } catch (const CDirectDrawException& e) {
        EXPECT_STREQ(e.what(), "Direct Draw (DDERR_OUTOFMEMORY) : CDirectDraw::Driver\n");
        EXPECT_EQ(e.result, platform::kDdErrOutOfMemory);
    }
    EXPECT_EQ(CDirectDraw::DirectDrawObject(), nullptr);
    EXPECT_EQ(CDirect3D::Direct3DObject(), nullptr);
    // Only the objects are gone; the current driver is still the entry for "display".
    EXPECT_EQ(CDirectDraw::CurrentDriver(), FindDriver("display"));
}

TEST_F(DriverSelection, DriverEndReleasesWindowSurfacesThenDirect3DThenDirectDraw) {
    SelectDisplay();
    windowReleases = 0;
    CDirectDraw::SetWindowSurfaceRelease([] {
        // The count proves that the hook ran. Without it, the expectations in here could be
        // skipped unnoticed.
        ++windowReleases;
        // The window's surfaces go while Direct3D and DirectDraw are still there.
        EXPECT_NE(CDirect3D::Direct3DObject(), nullptr);
        EXPECT_NE(CDirectDraw::DirectDrawObject(), nullptr);
    });
    CDirectDraw::DriverEnd();
    EXPECT_EQ(windowReleases, 1);
    EXPECT_EQ(CDirect3D::Direct3DObject(), nullptr);
    EXPECT_EQ(CDirectDraw::DirectDrawObject(), nullptr);
}

using Direct3DDevices = DisplayTest;

// Builds a complete device unless told otherwise; a description that is switched off stays unset.
// The id goes into the guid, both texts and the hardware flags, so two devices that were mixed up
// would not compare equal.
platform::Direct3DDeviceEntry Device(std::uint8_t id, bool hardware = true, bool emulation = true) {
    platform::Direct3DDeviceEntry entry;
    entry.guid = platform::DisplayGuid{{id}};
    entry.description = "device " + std::to_string(id);
    entry.name = "d" + std::to_string(id);
    if (hardware)
        entry.hardware = platform::D3DDeviceDesc{id, 0x200};
    if (emulation)
        entry.emulation = platform::D3DDeviceDesc{1, 0};
    return entry;
}

TEST_F(Direct3DDevices, TheListEndsAtAnIncompleteOrNullDevice) {
    platform::Direct3DDeviceEntry withoutGuid = Device(9);
    withoutGuid.guid.reset();
    platform::Direct3DDeviceEntry nullDevice = Device(8);
    nullDevice.guid = kD3DNullDeviceGuid;
    struct Case {
        const char* what;
        std::vector<platform::Direct3DDeviceEntry> reported;
        std::size_t listed;
    };
    // A faulty device ends the list instead of being skipped: in the third row Device(2) lacks its
    // emulation description, so the complete Device(3) after it is not listed either and one
    // device remains.
    const Case cases[] = {
        {"none", {}, 0},
        {"all complete", {Device(1), Device(2), Device(3)}, 3},
        {"no emulation description", {Device(1), Device(2, true, false), Device(3)}, 1},
        {"no hardware description", {Device(1, false, true), Device(2)}, 0},
        {"no guid", {Device(1), withoutGuid, Device(3)}, 1},
        {"the null device", {Device(1), Device(2), nullDevice, Device(4)}, 2},
    };
    for (const Case& c : cases) {
        // The devices are listed during selection, so each case sets them first and then selects
        // the driver again.
        HeadlessDisplay::SetDirect3DDevices(c.reported);
        SelectDisplay();
        const std::vector<D3DDeviceInfo>& devices = CDirect3D::Devices();
        ASSERT_EQ(devices.size(), c.listed) << c.what;
        for (std::size_t i = 0; i < devices.size(); ++i) {
            // Comparing by index works because the list is a leading part of what was reported.
            // Those entries are complete, so their optional members can be dereferenced, and the
            // size check above keeps the index in range.
            EXPECT_EQ(devices[i].guid, *c.reported[i].guid) << c.what;
            EXPECT_EQ(devices[i].description, c.reported[i].description) << c.what;
            EXPECT_EQ(devices[i].name, c.reported[i].name) << c.what;
            EXPECT_EQ(devices[i].hardware.flags, c.reported[i].hardware->flags) << c.what;
            EXPECT_EQ(devices[i].emulation.devCaps, c.reported[i].emulation->devCaps) << c.what;
        }
    }
}

TEST_F(Direct3DDevices, NothingIsSelectedAndReleaseClearsTheObjectEachTime) {
    SelectDisplay();
    // Selecting a driver lists its devices but chooses none, and without a chosen device there are
    // no texture formats.
    EXPECT_EQ(CDirect3D::SelectedDevice(), nullptr);
    EXPECT_TRUE(CDirect3D::TextureFormats().empty());
    EXPECT_NE(CDirect3D::Direct3DObject(), nullptr);
    CDirect3D::Release();
    EXPECT_EQ(CDirect3D::Direct3DObject(), nullptr);
    EXPECT_EQ(CDirect3D::SelectedDevice(), nullptr);
    // A second Release finds nothing left and must do no harm.
    CDirect3D::Release();
    EXPECT_EQ(CDirect3D::Direct3DObject(), nullptr);
}

TEST_F(Direct3DDevices, AMissingDirect3DIsReported) {
    HeadlessDisplay::FailNext(DisplayCall::QueryDirect3D, platform::kENoInterface);
    try {
        SelectDisplay();
        FAIL() << "nothing thrown";
    } catch (const CDirectDrawException& e) {
        EXPECT_STREQ(e.what(), ""); // the tables do not name this code
        // The code is still available in the exception's result when the message is empty.
        EXPECT_EQ(e.result, platform::kENoInterface);
    }
    HeadlessDisplay::FailNext(DisplayCall::QueryDirect3D, platform::kDdErrGeneric);
    EXPECT_THROW(
        {
            try {
                SelectDisplay();
            } catch (const CDirectDrawException& e) {
                // EXPECT_THROW checks only the type, so the text is compared here and the
                // exception is thrown on for it to see.
                EXPECT_STREQ(e.what(), "Direct Draw (DDERR_GENERIC) : CDirect3D::Initialize\n");
                throw;
            }
        },
        CDirectDrawException);
}

TEST_F(Direct3DDevices, TheEnumerationResultIsHandedBack) {
    SelectDisplay();
    HeadlessDisplay::FailNext(DisplayCall::EnumDevices, platform::kDdErrGeneric);
    // A failed enumeration is returned, not thrown, unlike a missing Direct3D interface. The
    // device that the selection had listed is gone as well.
    EXPECT_EQ(CDirect3D::Initialize(), platform::kDdErrGeneric);
    EXPECT_TRUE(CDirect3D::Devices().empty());
    // The armed failure is used up, so calling Initialize again fills the list without a new
    // driver selection.
    EXPECT_EQ(CDirect3D::Initialize(), platform::kDdOk);
    EXPECT_EQ(CDirect3D::Devices().size(), 1u);
}

} // namespace direct_draw
