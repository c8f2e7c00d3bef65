// The wait picture with its two messages, in both 16-bit layouts the display may give, and the display
// format the full-screen window takes.
#include "game2/core/bitmap_font.h"
#include "game2/core/text_table.h"
#include "platform/debug_sink.h"
#include "tests/game2/core/game_window_fixture.h"
#include "tests/game2/core/game_world_fixture.h"
#include "tests/game2/core/golden_png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct FakeJpeg {
    std::int32_t width = 640;
    std::int32_t height = 480;
    bool decodes = true;
    std::string asked;
    bool rgb565 = false;
};

// One record serves both sides, because FakeLoadJpeg has no parameter through which a test could
// hand it settings.
FakeJpeg& Jpeg() {
    static FakeJpeg jpeg;
    return jpeg;
}

// A picture of bands, in the layout asked for.
bool FakeLoadJpeg(const char* path, bool rgb565, std::vector<std::uint16_t>& pixels, std::int32_t& w,
                  std::int32_t& h) {
    // The request is recorded before the decode check, so it can be read even after a refused
    // load.
    Jpeg().asked = path;
    Jpeg().rgb565 = rgb565;
    if (!Jpeg().decodes)
        return false;
    w = Jpeg().width;
    h = Jpeg().height;
    pixels.resize(static_cast<std::size_t>(w) * h);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            // Red runs from 0 at the left edge to 31 at the right (639 * 31 / 639), green likewise
            // downwards. Blue is a checkerboard of 40-pixel squares, 0 or 20. The max keeps a
            // picture one pixel wide or high from dividing by zero.
            const std::uint32_t r = (x * 31) / std::max(w - 1, 1), g = (y * 31) / std::max(h - 1, 1),
                                b = ((x / 40 + y / 40) % 2) * 20;
            // Green has six bits in 5:6:5, so the five-bit value is doubled: 31 becomes 62, stored
            // as 0x7C0, against 0x3E0 in 5:5:5.
            pixels[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint16_t>(
                rgb565 ? (r << 11) | ((g * 2) << 5) | b : (r << 10) | (g << 5) | b);
        }
    }
    return true;
}

class WaitScreenTest : public testing::Test {
protected:
    void SetUp() override {
        platform::HeadlessDisplay::Reset();
        platform::HeadlessInput::Reset();
        game_fakes::InstallFakes();
        // Set after InstallFakes, so this loader is the one in place whatever that call installs.
        GetGameHooks().data.loadJpeg = FakeLoadJpeg;
        Jpeg() = FakeJpeg{};
        // A failed ASSERT here skips the test body, but TearDown still runs.
        ASSERT_TRUE(MessageTable.Load(FolderGame.JoinPath("Nelom.msg")));
        ASSERT_TRUE(LoadGameFonts(FolderFont));
    }
    void TearDown() override {
        UnloadGameFonts();
        game_.display.reset();
        Velkgen::DispatchEvent().Stop();
        Velkgen::CDirectDraw::SetWindowSurfaceRelease(nullptr);
        Velkgen::CDirectDraw::DriverEnd();
        platform::HeadlessDisplay::Reset();
        ResetGameHooks();
    }
    // The display lists 5:5:5 last for 640x480 when asked, else 5:6:5 (its default order).
    void Open(bool rgb555Last) {
        if (rgb555Last) {
            platform::HeadlessDisplay::SetModes(
                {{640, 480, platform::Rgb565Format(), 60}, {640, 480, platform::Rgb555Format(), 60}});
        }
        game_.CreateMainWindow();
    }
    static testing_golden::RgbPicture Captured() {
        const auto frame = platform::HeadlessDisplay::LastFrame();
        testing_golden::RgbPicture picture;
        // With nothing presented, the picture goes back without pixels.
        if (!frame)
            return picture;
        picture.width = frame->width;
        picture.height = frame->height;
        for (std::uint32_t y = 0; y < frame->height; ++y) {
            for (std::uint32_t x = 0; x < frame->width; ++x) {
                const std::uint32_t rgb = frame->Rgb(x, y);
                // Rgb packs red in bits 16 to 23, then green, then blue: 0x123456 is pushed as
                // 0x12, 0x34, 0x56.
                picture.rgb.push_back(static_cast<std::uint8_t>(rgb >> 16));
                picture.rgb.push_back(static_cast<std::uint8_t>(rgb >> 8));
                picture.rgb.push_back(static_cast<std::uint8_t>(rgb));
            }
        }
        return picture;
    }

    // Declared before game_, so the world's folder is current when the game is built and is
    // removed only after the game is destroyed.
    game_testing::WorldFolder world_;
    Velkgen::CDirectDrawInit init_;
    Game game_;
};

TEST_F(WaitScreenTest, TheBackSurfaceTakesTheFormatListedLast) {
    Open(false);
    // 0x7E0 covers six bits, which means 5:6:5; the 0x3E0 expected below covers five, which means
    // 5:5:5.
    EXPECT_EQ(game_.Surface().format.greenMask, 0x7E0u);
    // The first window is closed and the display reset, so that Open can run again with the other
    // mode list.
    game_.display.reset();
    Velkgen::CDirectDraw::DriverEnd();
    platform::HeadlessDisplay::Reset();
    Open(true);
    EXPECT_EQ(game_.Surface().format.greenMask, 0x3E0u);
}

TEST_F(WaitScreenTest, GoldenInBothFormats) {
    struct Case {
        bool rgb555;
        std::int32_t width, height;
        const char* golden;
    };
    // The world's fifth font is wide: at 640 and at 200 the texts do not fit 60 pixels before the
    // picture's right edge and start at the left one (wrapped to the picture's width at 200); 700 x 520 is
    // cut to the surface, and its texts end 60 pixels before the picture's edge.
    const Case cases[] = {
        {false, 640, 480, "wait_565.png"},        {true, 640, 480, "wait_555.png"},
        {false, 200, 100, "wait_narrow_565.png"}, {true, 200, 100, "wait_narrow_555.png"},
        {false, 700, 520, "wait_large_565.png"},  {true, 700, 520, "wait_large_555.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        Open(c.rgb555);
        Jpeg().width = c.width;
        Jpeg().height = c.height;
        // Counted after Open, so presents made while the window opens do not matter.
        const int before = platform::HeadlessDisplay::PresentCount();
        std::string told;
        const platform::DebugSink previous =
            platform::SetDebugSink([&told](std::string_view text) { told += text; });
        game_.ShowWaitScreen();
        // Put back before the checks, since the lambda refers to told, which ends with this pass
        // of the loop.
        platform::SetDebugSink(previous);
        // A picture of another size than the screen is named.
        EXPECT_EQ(told, c.width == 640 && c.height == 480
                            ? ""
                            : "Warning: picture Data\\Spr\\Wait.jpg is " + std::to_string(c.width) + " x " +
                                  std::to_string(c.height) +
                                  ", the screen is 640 x 480: drawn from its top-left corner\n");
        EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), before + 1);
        EXPECT_EQ(Jpeg().asked, "Data\\Spr\\Wait.jpg");
        EXPECT_EQ(Jpeg().rgb565, !c.rgb555);
        // An empty result means the frame matches the stored picture.
        EXPECT_EQ(
            testing_golden::CompareWithGolden(Captured(), std::string(VELKGEN_GOLDEN_DIR "/") + c.golden),
            "");
        game_.display.reset();
        Velkgen::CDirectDraw::DriverEnd();
        platform::HeadlessDisplay::Reset();
    }
}

// A picture that does not decode or is missing shows nothing, and is named.
TEST_F(WaitScreenTest, AMissingPictureShowsNothing) {
    Open(false);
    Jpeg().decodes = false;
    std::string told;
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    const int before = platform::HeadlessDisplay::PresentCount();
    game_.ShowWaitScreen();
    EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), before);
    EXPECT_EQ(told, "Warning: picture Data\\Spr\\Wait.jpg cannot be read\n");
    told.clear();
    // The path is relative to the world's game folder. The loader still refuses to decode, so the
    // different warning shows that a missing file is told apart from an unreadable one.
    std::filesystem::remove("Data/Spr/Wait.jpg");
    game_.ShowWaitScreen();
    platform::SetDebugSink(previous);
    EXPECT_EQ(platform::HeadlessDisplay::PresentCount(), before);
    EXPECT_EQ(told, "Warning: picture Data\\Spr\\Wait.jpg cannot be read: missing\n");
}

} // namespace
