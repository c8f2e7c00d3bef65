/*
 * Tests the picture viewer, the demo text screen and the base screen they share behaviour with, on
 * the sample world. Pictures and the demo text are written into its data folders first, then a
 * screen is initialised, told what to show and run frame by frame. Time comes from the fixture's
 * clock, set with At before each step that depends on it, so the limits are checked to the
 * millisecond. Drawing is judged by reading pixels back from the game's surface.
 */
#include "game2/screens/picture_viewer.h"

#include "game2/scenes/jpeg.h"
#include "platform/debug_sink.h"
#include "tests/game2/screens/screens_fixture.h"
#include "tools/spr/spr_writer.h"
#include "tools/world2/world2.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// All three bytes of a pixel share i / 3, which makes it grey. At width 640 each row runs from 0
// to 639 * 255 / 640 = 254; at other widths the ramp shifts from row to row.
void WriteGreyRampJpeg(const std::string& path, int w, int h) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>((i / 3 % 640) * 255 / 640);
    const auto jpeg = Velkgen::World2::EncodeJpeg(rgb, w, h);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
}

void WriteSpr(const std::string& path) {
    Velkgen::SprTool::RgbaPicture picture(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            std::uint8_t* p = picture.At(x, y);
            p[0] = 200;
            p[3] = 255;
        }
    Velkgen::SprTool::WriteBank(path, {{picture, -10, -10, 0, 0}}, {});
}

class PictureViewerTest : public screens_testing::ScreensWorldTest {
protected:
    void SetUp() override { Start(); }
};

// Without a game, Init and Show still succeed, but Run gives false and drawing leaves the surface
// as it was. The fill of 0x1111 makes a stray pixel visible.
TEST_F(PictureViewerTest, AScreenWithoutAGameDrawsNothing) {
    PictureViewer viewer;
    ASSERT_TRUE(viewer.Init(nullptr, FolderSpr, 640, 480));
    EXPECT_TRUE(viewer.Show("photo"));
    Clear(0x1111);
    viewer.DrawBackground();
    EXPECT_FALSE(viewer.Run(0, 0, 0));
    Screen base;
    base.Init(nullptr, FolderSpr, 640, 480);
    EXPECT_FALSE(base.Run(0, 0, 0));
    SprBank bank;
    base.DrawSprite(bank, 10, 10);
    EXPECT_EQ(PixelAt(320, 240), 0x1111);
    // The same screen, given a game, now runs, so the missing game alone was what stopped it.
    base.Init(&game_, FolderSpr, 640, 480);
    EXPECT_TRUE(base.Run(0, 0, 0));
}

TEST_F(PictureViewerTest, JpegBeforeSprAndTheSizeRule) {
    WriteSpr("Data/Spr/both.spr");
    WriteGreyRampJpeg("Data/Spr/both.jpg", 640, 480);
    WriteSpr("Data/Spr/onlyspr.spr");
    // Larger than the 640 by 480 screen, so Show must refuse it although the file can be read.
    WriteGreyRampJpeg("Data/Spr/big.jpg", 800, 600);
    PictureViewer viewer;
    viewer.Init(&game_, FolderSpr, 640, 480);
    ASSERT_TRUE(viewer.Show("both"));
    EXPECT_FALSE(viewer.IsSprite());
    ASSERT_TRUE(viewer.Show("onlyspr"));
    EXPECT_TRUE(viewer.IsSprite());
    EXPECT_FALSE(viewer.Show("big"));
    // A picture in neither form is named, once, as the JPEG; one found says nothing.
    std::string told;
    // The sink holds a reference to the local text, so the previous one must be put back before
    // the test ends.
    const platform::DebugSink previous =
        platform::SetDebugSink([&told](std::string_view text) { told += text; });
    EXPECT_FALSE(viewer.Show("nothing"));
    EXPECT_FALSE(viewer.Show("nothing"));
    ASSERT_TRUE(viewer.Show("onlyspr"));
    platform::SetDebugSink(previous);
    EXPECT_EQ(told, "Warning: picture Data\\Spr\\nothing.jpg cannot be read: missing\n");
    // A null name shows the one before.
    ASSERT_TRUE(viewer.Show("both"));
    ASSERT_TRUE(viewer.Show(nullptr));
    EXPECT_STREQ(viewer.GetPictureName().GetText(), "both");
}

// Closing takes a left button seen down in one frame and up in a later one, with the release more
// than 500 ms after Show: at 501 it closes, at 500 it does not. A release that comes too early is
// used up, so the first row needs a second click, let go at 650.
TEST_F(PictureViewerTest, ReleasesCloseOnlyAfterHalfASecond) {
    PictureViewer viewer;
    viewer.Init(&game_, FolderSpr, 640, 480);
    struct Frame {
        std::int64_t ms;
        std::int32_t buttons;
        bool open;
    };
    struct Case {
        const char* what;
        std::vector<Frame> frames;
    };
    const Case cases[] = {
        {"a click within the first half second, then one after",
         {{0, 0, true}, {100, 1, true}, {300, 0, true}, {501, 0, true}, {600, 1, true}, {650, 0, false}}},
        {"held as the viewer opens and let go after a second",
         {{0, 1, true}, {500, 1, true}, {1000, 0, false}}},
        {"released at 501 ms", {{0, 0, true}, {400, 1, true}, {501, 0, false}}},
        {"released at 500 ms", {{0, 0, true}, {400, 1, true}, {500, 0, true}}},
        {"the right button does not close", {{0, 0, true}, {600, 4, true}, {700, 0, true}}},
    };
    for (const Case& c : cases) {
        At(0);
        ASSERT_TRUE(viewer.Show("photo")) << c.what;
        for (const Frame& f : c.frames) {
            At(f.ms);
            EXPECT_EQ(viewer.Run(0, 0, f.buttons), f.open) << c.what << " at " << f.ms;
            // The cursor is 15 in every frame, the one that closes the viewer included.
            EXPECT_EQ(game_.cursor.GetIndex(), 15);
        }
    }
}

TEST_F(PictureViewerTest, BackgroundsFollowTheDisplayFormat) {
    for (bool rgb555 : {true, false}) {
        if (!rgb555) {
            // The second pass needs a world in the other format, so the first is taken down by
            // hand here; the test's own TearDown then ends the second.
            TearDown();
            Start(false);
        }
        ASSERT_EQ(game_.Surface().format.greenMask, rgb555 ? 0x3E0u : 0x7E0u);
        PictureViewer viewer;
        viewer.Init(&game_, FolderSpr, 640, 480);
        ASSERT_TRUE(viewer.Show("photo"));
        viewer.DrawBackground();
        std::vector<std::uint16_t> pixels;
        std::int32_t w = 0, h = 0;
        // The second argument is true for the 565 format. The picture is decoded again here, so
        // the pixels drawn can be compared exactly with those of the file.
        ASSERT_TRUE(Jpeg_LoadPicture("Data\\Spr\\photo.jpg", !rgb555, pixels, w, h));
        for (const auto& [x, y] :
             {std::pair{0, 0}, std::pair{320, 220}, std::pair{639, 479}, std::pair{100, 400}})
            EXPECT_EQ(PixelAt(x, y), pixels[static_cast<std::size_t>(y) * 640 + x]) << rgb555 << " " << x;
    }
}

TEST_F(PictureViewerTest, DemoScreenTextTimeAndKeys) {
    std::string many;
    for (int i = 0; i < 12; ++i)
        many += "Line " + std::to_string(i) + "\r\n";
    std::ofstream("Data/Game/Demo.txt", std::ios::binary) << many;
    DemoScreen demo;
    demo.Init(&game_, FolderSpr, 640, 480);
    At(0);
    ASSERT_TRUE(demo.Load());
    // Each "\r\n" counts as one byte once loaded, so the twelve line breaks take 12 off the file's
    // size: 98 bytes become 86.
    EXPECT_EQ(demo.GetText().GetByteLength(), static_cast<std::int32_t>(many.size()) - 12);
    const std::int32_t h = GameFonts[0].GetLineHeight();
    ASSERT_GT(h, 0);
    // Twelve lines, and the empty one after the last line break.
    EXPECT_EQ(demo.GetTextTop(), (480 - 13 * h) / 2);
    EXPECT_FALSE(demo.IsSprite());
    // The screen lasts one minute from Load: it still runs at 59999 ms and ends at 60000.
    At(59999);
    EXPECT_TRUE(demo.Run(0, 0, 0));
    EXPECT_EQ(game_.cursor.GetIndex(), 18);
    At(60000);
    EXPECT_FALSE(demo.Run(0, 0, 0));
    // A button, or a key pressed since the last frame (the flag is cleared).
    At(0);
    ASSERT_TRUE(demo.Load());
    // Unlike the viewer, this screen ends as soon as a button is down, with no wait for the
    // release or for half a second.
    EXPECT_FALSE(demo.Run(0, 0, 2));
    GameInput().lastKey = 30;
    EXPECT_FALSE(demo.Run(0, 0, 0));
    EXPECT_EQ(GameInput().lastKey, 0);
    EXPECT_TRUE(demo.Run(0, 0, 0));
}

} // namespace
