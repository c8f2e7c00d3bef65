// What the SDL2 display keeps of the pictures it shows, and how it tells a picture that has not changed
// (which it neither scales nor presents again) from one that has: the frame with the game's arrow, and what
// the game kept before drawing the arrow.
#include "platform/sdl/shown_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::sdl_display {
namespace {

constexpr int kWidth = 8, kHeight = 4;

struct Picture {
    std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(kWidth * kHeight, 0x1234);

    PictureRows Rows() const {
        return {reinterpret_cast<const std::uint8_t*>(pixels.data()), kWidth * 2, kWidth, kHeight, 2};
    }
    DisplayFrame Frame() const {
        DisplayFrame frame;
        frame.width = kWidth;
        frame.height = kHeight;
        frame.format = Rgb565Format();
        frame.pitch = kWidth * 2;
        frame.pixels = reinterpret_cast<const std::uint8_t*>(pixels.data());
        return frame;
    }
};

// A game's passes, each: the picture kept (or not) before the arrow is drawn at a pixel, and the frame
// taken. Whether each pass's frame counts as changed, and what is then shown without the arrow.
TEST(ShownPictures, APictureThatHasNotChangedIsToldFromOneThatHas) {
    struct Pass {
        const char* what;
        std::uint16_t background;
        std::uint16_t under;       // the picture's pixel where the arrow is drawn
        bool kept;                 // the game kept its picture before the arrow
        int arrowAt;               // the pixel the arrow covers, -1 for none
        bool changed;              // expected
        std::uint16_t bareAtArrow; // expected of the picture without the arrow, where the arrow is
    };
    const Pass passes[] = {
        {"the first frame", 0x1111, 0x1111, true, 5, true, 0x1111},
        {"the same again", 0x1111, 0x1111, true, 5, false, 0x1111},
        {"the arrow moved", 0x1111, 0x1111, true, 6, true, 0x1111},
        {"the picture changed under the arrow only", 0x1111, 0x2222, true, 6, true, 0x2222},
        {"still", 0x1111, 0x2222, true, 6, false, 0x2222},
        {"a frame drawn without the arrow kept", 0x3333, 0x3333, false, -1, true, 0x3333},
        {"the same, kept this time", 0x3333, 0x3333, true, -1, true, 0x3333},
        {"still once more", 0x3333, 0x3333, true, -1, false, 0x3333},
    };
    ShownPictures shown;
    for (const Pass& pass : passes) {
        Picture picture;
        std::fill(picture.pixels.begin(), picture.pixels.end(), pass.background);
        const std::size_t at = pass.arrowAt >= 0 ? static_cast<std::size_t>(pass.arrowAt) : 0;
        picture.pixels[at] = pass.under;
        if (pass.kept)
            shown.KeepWithoutArrow(picture.Rows());
        if (pass.arrowAt >= 0)
            picture.pixels[at] = 0xFFFF;
        EXPECT_EQ(shown.Take(picture.Frame()), pass.changed) << pass.what;
        std::uint16_t bare = 0, withArrow = 0;
        std::memcpy(&bare, shown.WithoutArrow().bytes.data() + at * 2, 2);
        std::memcpy(&withArrow, shown.WithArrow().bytes.data() + at * 2, 2);
        EXPECT_EQ(bare, pass.bareAtArrow) << pass.what;
        EXPECT_EQ(withArrow, picture.pixels[at]) << pass.what;
    }
}

// The arrow past the picture's edges belongs to the frame it was kept for: a frame without it shows none,
// and its coming, moving and going each count as a change of the picture shown.
TEST(ShownPictures, TheArrowPastTheEdgesBelongsToItsFrame) {
    ShownPictures shown;
    Picture picture;
    const std::uint16_t arrow[4] = {1, 2, 3, 4};
    const PictureRows rows{reinterpret_cast<const std::uint8_t*>(arrow), 4, 2, 2, 2};
    EXPECT_TRUE(shown.Take(picture.Frame())) << "the first frame";
    EXPECT_FALSE(shown.Take(picture.Frame())) << "still";
    shown.KeepArrowBeyondEdges(rows, 7, 1);
    EXPECT_TRUE(shown.Take(picture.Frame())) << "the arrow came past the edge";
    EXPECT_EQ(shown.Beyond().left, 7);
    EXPECT_EQ(shown.Beyond().arrow.bytes.size(), 8u);
    shown.KeepArrowBeyondEdges(rows, 7, 1);
    EXPECT_FALSE(shown.Take(picture.Frame())) << "the same again";
    shown.KeepArrowBeyondEdges(rows, 7, 2);
    EXPECT_TRUE(shown.Take(picture.Frame())) << "moved";
    EXPECT_TRUE(shown.Take(picture.Frame())) << "gone in a frame without it";
    EXPECT_TRUE(shown.Beyond().arrow.bytes.empty());
    EXPECT_FALSE(shown.Take(picture.Frame())) << "still without it";
}

// A picture of 64 x 120 for the changed-box bookkeeping, every pixel its own.
struct Large {
    static constexpr int kW = 64, kH = 120;
    std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(kW * kH);
    Large() {
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint16_t>(i * 7);
    }
    void Change(const PictureBox& box) {
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x)
                pixels[static_cast<std::size_t>(y * kW + x)] ^= 0x8001;
    }
    DisplayFrame Frame(int pixelBytes = 2) const {
        DisplayFrame frame;
        frame.width = pixelBytes == 2 ? kW : kW / 2;
        frame.height = kH;
        frame.format = pixelBytes == 2 ? Rgb565Format() : DDPixelFormat{};
        if (pixelBytes == 4) {
            frame.format.bitCount = 32;
            frame.format.redMask = 0xff0000;
            frame.format.greenMask = 0xff00;
            frame.format.blueMask = 0xff;
        }
        frame.pitch = kW * 2;
        frame.pixels = reinterpret_cast<const std::uint8_t*>(pixels.data());
        return frame;
    }
};

constexpr PresentedAt kAt{1280, 960, 1};

// After a first picture, drawn whole, each change is found as the boxes that cover it and no more.
TEST(PresentedPicture, OnlyTheChangedBoxesAreDrawnAgain) {
    const struct {
        const char* what;
        std::vector<PictureBox> changed;
        std::vector<PictureBox> expected; // empty with all: the whole picture
        bool all;
    } cases[] = {
        {"nothing changed presents nothing new", {}, {}, false},
        {"an arrow's box in the middle", {{20, 10, 36, 33}}, {{20, 10, 36, 33}}, false},
        {"one pixel", {{5, 7, 6, 8}}, {{5, 7, 6, 8}}, false},
        {"the top-left corner", {{0, 0, 3, 2}}, {{0, 0, 3, 2}}, false},
        {"the right edge", {{60, 10, 64, 30}}, {{60, 10, 64, 30}}, false},
        {"the bottom-right corner", {{61, 117, 64, 120}}, {{61, 117, 64, 120}}, false},
        {"the last row, whole", {{0, 119, 64, 120}}, {{0, 119, 64, 120}}, false},
        {"two changes far apart are two boxes",
         {{2, 2, 6, 5}, {50, 40, 60, 44}},
         {{2, 2, 6, 5}, {50, 40, 60, 44}},
         false},
        {"two changes a few rows apart are one band",
         {{2, 2, 6, 5}, {10, 9, 12, 11}},
         {{2, 2, 12, 11}},
         false},
        {"most of the picture is drawn whole", {{0, 0, 64, 70}}, {}, true},
        {"many scattered changes are drawn whole",
         {{0, 0, 1, 1},
          {0, 10, 1, 11},
          {0, 20, 1, 21},
          {0, 30, 1, 31},
          {0, 40, 1, 41},
          {0, 50, 1, 51},
          {0, 60, 1, 61},
          {0, 70, 1, 71},
          {0, 80, 1, 81},
          {0, 90, 1, 91}},
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Large picture;
        PresentedPicture presented;
        EXPECT_TRUE(presented.Compare(picture.Frame(), kAt).all) << "the first picture is drawn whole";
        presented.Presented(picture.Frame(), kAt, presented.Compare(picture.Frame(), kAt));
        std::vector<std::uint16_t> first = picture.pixels;
        for (const PictureBox& box : c.changed)
            picture.Change(box);
        const PictureChanges changes = presented.Compare(picture.Frame(), kAt);
        EXPECT_EQ(changes.all, c.all);
        EXPECT_EQ(changes.boxes, c.expected);
        EXPECT_EQ(changes.None(), c.changed.empty());
        // What was kept of the new picture is the picture: shown again, it changes nothing.
        presented.Presented(picture.Frame(), kAt, changes);
        EXPECT_TRUE(presented.Compare(picture.Frame(), kAt).None());
        // And going back to the first changes the same boxes.
        Large back;
        back.pixels = first;
        const PictureChanges again = presented.Compare(back.Frame(), kAt);
        EXPECT_EQ(again.all, c.all);
        EXPECT_EQ(again.boxes, c.expected);
    }
}

// Everything that may cost the window the picture it shows, or change where it is drawn, has the next
// picture drawn whole, however little of it changed.
TEST(PresentedPicture, EveryLossOfTheShownPictureDrawsTheNextWhole) {
    const struct {
        const char* what;
        PresentedAt at;
        int pixelBytes;
        bool forget;
    } cases[] = {
        {"the window resized, or full screen switched", {1920, 1080, 1}, 2, false},
        {"a screen of another size (the renderer's output changed)", {1024, 768, 1}, 2, false},
        {"the renderer made anew (a new texture)", {1280, 960, 2}, 2, false},
        {"the picture's format changed", kAt, 4, false},
        {"the window system's picture lost (forgotten)", kAt, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Large picture;
        PresentedPicture presented;
        presented.Presented(picture.Frame(), kAt, PictureChanges{});
        ASSERT_TRUE(presented.Compare(picture.Frame(), kAt).None());
        if (c.forget)
            presented.Forget();
        EXPECT_TRUE(presented.Compare(picture.Frame(c.pixelBytes), c.at).all);
    }
    // A picture of another size (the game's other resolution).
    Large picture;
    PresentedPicture presented;
    presented.Presented(picture.Frame(), kAt, PictureChanges{});
    DisplayFrame smaller = picture.Frame();
    smaller.height = Large::kH / 2;
    EXPECT_TRUE(presented.Compare(smaller, kAt).all);
}

// The window system's events that lose the shown picture (or the renderer's textures), and those that
// do not.
TEST(PresentedPicture, TheEventsThatLoseTheShownPicture) {
    const struct {
        const char* what;
        Uint32 type;
        Uint8 windowEvent;
        bool loses;
    } cases[] = {
        {"exposed", SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED, true},
        {"shown", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN, true},
        {"hidden", SDL_WINDOWEVENT, SDL_WINDOWEVENT_HIDDEN, true},
        {"minimised", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED, true},
        {"restored", SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED, true},
        {"maximised", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MAXIMIZED, true},
        {"resized", SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESIZED, true},
        {"size changed", SDL_WINDOWEVENT, SDL_WINDOWEVENT_SIZE_CHANGED, true},
        {"taken to another screen", SDL_WINDOWEVENT, SDL_WINDOWEVENT_DISPLAY_CHANGED, true},
        {"a screen changed (its mode, added, removed)", SDL_DISPLAYEVENT, 0, true},
        {"the renderer's targets reset", SDL_RENDER_TARGETS_RESET, 0, true},
        {"the renderer's device lost", SDL_RENDER_DEVICE_RESET, 0, true},
        {"the focus gained", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED, false},
        {"the pointer left", SDL_WINDOWEVENT, SDL_WINDOWEVENT_LEAVE, false},
        {"moved", SDL_WINDOWEVENT, SDL_WINDOWEVENT_MOVED, false},
        {"a mouse motion", SDL_MOUSEMOTION, 0, false},
        {"a key", SDL_KEYDOWN, 0, false},
    };
    for (const auto& c : cases) {
        SDL_Event event{};
        event.type = c.type;
        if (c.type == SDL_WINDOWEVENT)
            event.window.event = c.windowEvent;
        EXPECT_EQ(LosesShownPicture(event), c.loses) << c.what;
    }
}

} // namespace
} // namespace platform::sdl_display
