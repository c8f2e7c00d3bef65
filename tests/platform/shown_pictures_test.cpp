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

// Whether a frame taken changes what the window shows with the arrow.
bool Changed(const TakenChanges& taken) {
    return !taken.withArrow.None() || taken.beyond;
}

// A 16-bit frame of packed rows.
DisplayFrame Frame565(const std::vector<std::uint16_t>& pixels, int width, int height) {
    DisplayFrame frame;
    frame.width = static_cast<std::uint32_t>(width);
    frame.height = static_cast<std::uint32_t>(height);
    frame.format = Rgb565Format();
    frame.pitch = width * 2;
    frame.pixels = reinterpret_cast<const std::uint8_t*>(pixels.data());
    return frame;
}

struct Picture {
    std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(kWidth * kHeight, 0x1234);

    PictureRows Rows() const {
        return {reinterpret_cast<const std::uint8_t*>(pixels.data()), kWidth * 2, kWidth, kHeight, 2};
    }
    DisplayFrame Frame() const { return Frame565(pixels, kWidth, kHeight); }
};

// A game's passes, each: the picture kept (or not) before the arrow is drawn at a pixel, and the frame
// taken. What each pass's frame changes, with the arrow and without, and what is then shown without it.
TEST(ShownPictures, APictureThatHasNotChangedIsToldFromOneThatHas) {
    struct Pass {
        const char* what;
        std::uint16_t background;
        std::uint16_t under;       // the picture's pixel where the arrow is drawn
        bool kept;                 // the game kept its picture before the arrow
        int arrowAt;               // the pixel the arrow covers (its box), -1 for none drawn
        bool changed;              // expected, with the arrow
        bool changedBare;          // expected, without it
        std::uint16_t bareAtArrow; // expected of the picture without the arrow, where the arrow is
    };
    const Pass passes[] = {
        {"the first frame", 0x1111, 0x1111, true, 5, true, true, 0x1111},
        {"the same again", 0x1111, 0x1111, true, 5, false, false, 0x1111},
        {"the arrow moved", 0x1111, 0x1111, true, 6, true, true, 0x1111},
        {"the picture changed under the arrow only", 0x1111, 0x2222, true, 6, false, true, 0x2222},
        {"still", 0x1111, 0x2222, true, 6, false, false, 0x2222},
        {"a frame drawn without the arrow kept", 0x3333, 0x3333, false, -1, true, true, 0x3333},
        {"the same, kept this time", 0x3333, 0x3333, true, -1, false, true, 0x3333},
        {"still once more", 0x3333, 0x3333, true, -1, false, false, 0x3333},
    };
    ShownPictures shown;
    for (const Pass& pass : passes) {
        Picture picture;
        std::fill(picture.pixels.begin(), picture.pixels.end(), pass.background);
        const int at = pass.arrowAt >= 0 ? pass.arrowAt : 0;
        const auto index = static_cast<std::size_t>(at);
        picture.pixels[index] = pass.under;
        if (pass.kept)
            shown.KeepWithoutArrow(picture.Rows(),
                                   {at % kWidth, at / kWidth, at % kWidth + 1, at / kWidth + 1});
        if (pass.arrowAt >= 0)
            picture.pixels[index] = 0xFFFF;
        const TakenChanges taken = shown.Take(picture.Frame());
        EXPECT_EQ(!taken.withArrow.None(), pass.changed) << pass.what;
        EXPECT_EQ(!taken.withoutArrow.None(), pass.changedBare) << pass.what;
        std::uint16_t bare = 0, withArrow = 0;
        std::memcpy(&bare, shown.WithoutArrow().bytes.data() + index * 2, 2);
        std::memcpy(&withArrow, shown.WithArrow().bytes.data() + index * 2, 2);
        EXPECT_EQ(bare, pass.bareAtArrow) << pass.what;
        EXPECT_EQ(withArrow, picture.pixels[index]) << pass.what;
    }
}

// Passes of a view whose picture changes here and there while an arrow of several pixels animates, moves,
// reaches past an edge, goes and comes back: after each, the picture with the arrow is the frame, the one
// without it the picture the game kept before drawing the arrow, and the boxes the pass gives cover every
// pixel of either that changed since the pass before.
TEST(ShownPictures, EachPassGivesWhatChangedWithTheArrowAndWithout) {
    constexpr int kW = 64, kH = 48;
    struct Step {
        const char* what;
        PictureBox scene;   // a part of the picture drawn anew (empty: none)
        int arrowX, arrowY; // the arrow's top-left corner; -1: no arrow drawn, no picture kept
        std::uint16_t arrowColour;
    };
    const Step steps[] = {
        {"the first frame", {}, 10, 10, 0xF000},
        {"still", {}, 10, 10, 0xF000},
        {"the arrow's animation", {}, 10, 10, 0xF00F},
        {"the arrow moved a little", {}, 12, 11, 0xF00F},
        {"the arrow moved far", {}, 50, 40, 0xF00F},
        {"a figure moved away from the arrow", {2, 30, 9, 40}, 50, 40, 0xF00F},
        {"the picture changed under the arrow", {48, 38, 60, 46}, 50, 40, 0xF00F},
        {"the arrow past the right edge", {}, 61, 5, 0xF00F},
        {"no arrow", {}, -1, -1, 0},
        {"still without it", {}, -1, -1, 0},
        {"the arrow back", {}, 0, 0, 0xF000},
        {"the whole picture changed", {0, 0, kW, kH}, 0, 0, 0xF000},
        {"the arrow moved after it", {}, 30, 20, 0xF000},
    };
    std::vector<std::uint16_t> scene(kW * kH);
    for (std::size_t i = 0; i < scene.size(); ++i)
        scene[i] = static_cast<std::uint16_t>(i * 13);
    // Every pixel that differs between the two pictures lies in a box of the changes.
    const auto covered = [&](const std::vector<std::uint16_t>& was, const std::vector<std::uint16_t>& now,
                             const PictureChanges& changes) {
        if (changes.all)
            return true;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const auto i = static_cast<std::size_t>(y * kW + x);
                if (was[i] != now[i] &&
                    std::none_of(changes.boxes.begin(), changes.boxes.end(), [&](const PictureBox& b) {
                        return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
                    }))
                    return false;
            }
        return true;
    };
    std::vector<std::uint16_t> lastFrame, lastBare;
    ShownPictures shown;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (int y = step.scene.top; y < step.scene.bottom; ++y)
            for (int x = step.scene.left; x < step.scene.right; ++x)
                scene[static_cast<std::size_t>(y * kW + x)] ^= 0x0F0F;
        std::vector<std::uint16_t> frame = scene;
        if (step.arrowX >= 0) {
            const PictureRows rows{reinterpret_cast<const std::uint8_t*>(frame.data()), kW * 2, kW, kH, 2};
            // The game's box reaches beyond the arrow, and past the picture's edges.
            shown.KeepWithoutArrow(rows,
                                   {step.arrowX - 3, step.arrowY - 3, step.arrowX + 9, step.arrowY + 9});
            for (int y = step.arrowY; y < std::min(step.arrowY + 6, kH); ++y)
                for (int x = step.arrowX; x < std::min(step.arrowX + 5, kW); ++x)
                    if ((x + y) % 3 != 0) // an arrow with holes
                        frame[static_cast<std::size_t>(y * kW + x)] = step.arrowColour;
        }
        const TakenChanges taken = shown.Take(Frame565(frame, kW, kH));
        ASSERT_EQ(shown.WithArrow().bytes.size(), frame.size() * 2);
        ASSERT_EQ(shown.WithoutArrow().bytes.size(), frame.size() * 2);
        const auto* with = reinterpret_cast<const std::uint16_t*>(shown.WithArrow().bytes.data());
        const auto* bare = reinterpret_cast<const std::uint16_t*>(shown.WithoutArrow().bytes.data());
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), with));
        EXPECT_TRUE(std::equal(scene.begin(), scene.end(), bare));
        if (!lastFrame.empty()) {
            EXPECT_TRUE(covered(lastFrame, frame, taken.withArrow));
            EXPECT_TRUE(covered(lastBare, scene, taken.withoutArrow));
        }
        lastFrame = frame;
        lastBare = scene;
    }
}

// The arrow past the picture's edges belongs to the frame it was kept for: a frame without it shows none,
// and its coming, moving and going each count as a change of the picture shown.
TEST(ShownPictures, TheArrowPastTheEdgesBelongsToItsFrame) {
    ShownPictures shown;
    Picture picture;
    const std::uint16_t arrow[4] = {1, 2, 3, 4};
    const PictureRows rows{reinterpret_cast<const std::uint8_t*>(arrow), 4, 2, 2, 2};
    EXPECT_TRUE(Changed(shown.Take(picture.Frame()))) << "the first frame";
    EXPECT_FALSE(Changed(shown.Take(picture.Frame()))) << "still";
    shown.KeepArrowBeyondEdges(rows, 7, 1);
    EXPECT_TRUE(Changed(shown.Take(picture.Frame()))) << "the arrow came past the edge";
    EXPECT_EQ(shown.Beyond().left, 7);
    EXPECT_EQ(shown.Beyond().arrow.bytes.size(), 8u);
    shown.KeepArrowBeyondEdges(rows, 7, 1);
    EXPECT_FALSE(Changed(shown.Take(picture.Frame()))) << "the same again";
    shown.KeepArrowBeyondEdges(rows, 7, 2);
    EXPECT_TRUE(Changed(shown.Take(picture.Frame()))) << "moved";
    EXPECT_TRUE(Changed(shown.Take(picture.Frame()))) << "gone in a frame without it";
    EXPECT_TRUE(shown.Beyond().arrow.bytes.empty());
    EXPECT_FALSE(Changed(shown.Take(picture.Frame()))) << "still without it";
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
TEST(ShownPictures, OnlyTheChangedBoxesAreFound) {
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
        ShownPictures shown;
        EXPECT_TRUE(shown.Take(picture.Frame()).withArrow.all) << "the first picture is drawn whole";
        std::vector<std::uint16_t> first = picture.pixels;
        for (const PictureBox& box : c.changed)
            picture.Change(box);
        const PictureChanges changes = shown.Take(picture.Frame()).withArrow;
        EXPECT_EQ(changes.all, c.all);
        EXPECT_EQ(changes.boxes, c.expected);
        EXPECT_EQ(changes.None(), c.changed.empty());
        // What was kept of the new picture is the picture: taken again, it changes nothing.
        EXPECT_TRUE(shown.Take(picture.Frame()).withArrow.None());
        // And going back to the first changes the same boxes.
        Large back;
        back.pixels = first;
        const PictureChanges again = shown.Take(back.Frame()).withArrow;
        EXPECT_EQ(again.all, c.all);
        EXPECT_EQ(again.boxes, c.expected);
    }
    // A picture of another size (the game's other resolution) is drawn whole.
    Large picture;
    ShownPictures shown;
    shown.Take(picture.Frame());
    DisplayFrame smaller = picture.Frame();
    smaller.height = Large::kH / 2;
    EXPECT_TRUE(shown.Take(smaller).withArrow.all);
}

// A frame that tells the rows it changed since a frame numbered before it is compared in those rows alone,
// and only when that frame is the one taken last: told of another (a frame in between not numbered, or not
// taken), it is compared whole, whatever it tells.
TEST(ShownPictures, AFrameIsComparedInTheRowsItTellsOfTheFrameTakenLast) {
    Large picture;
    ShownPictures shown;
    std::vector<std::uint8_t> rows(Large::kH, 0);
    const auto take = [&](std::uint64_t serial, std::uint64_t since, bool told) {
        DisplayFrame frame = picture.Frame();
        frame.serial = serial;
        frame.since = since;
        frame.rowsChanged = told ? rows.data() : nullptr;
        return shown.Take(frame).withArrow;
    };
    EXPECT_TRUE(take(1, 0, false).all);
    // Rows 10 and 11 told, of which 11 alone changed: the box is row 11's.
    picture.Change({3, 11, 5, 12});
    rows[10] = rows[11] = 1;
    PictureChanges changes = take(2, 1, true);
    EXPECT_FALSE(changes.all);
    EXPECT_EQ(changes.boxes, (std::vector<PictureBox>{{3, 11, 5, 12}}));
    // Told of a frame that was not the last taken: compared whole.
    rows.assign(Large::kH, 0);
    picture.Change({40, 100, 41, 101});
    changes = take(3, 1, true);
    EXPECT_EQ(changes.boxes, (std::vector<PictureBox>{{40, 100, 41, 101}}));
    // A frame not numbered breaks the chain: the next one is compared whole as well.
    picture.Change({0, 0, 1, 1});
    EXPECT_EQ(take(0, 0, false).boxes, (std::vector<PictureBox>{{0, 0, 1, 1}}));
    picture.Change({0, 50, 1, 51});
    EXPECT_EQ(take(4, 3, true).boxes, (std::vector<PictureBox>{{0, 50, 1, 51}}));
    // Back in the chain, nothing told is nothing changed.
    EXPECT_TRUE(take(5, 4, true).None());
}

// What a frame changes of the one before is drawn only while the window shows that one, of the same kind
// (with the arrow or without), drawn the same way; anything else, or anything that may have cost the window
// the picture it shows, has the next picture drawn whole, however little of it changed.
TEST(PresentedPicture, EveryLossOfTheShownPictureDrawsTheNextWhole) {
    const DDPixelFormat format = Rgb565Format();
    DDPixelFormat other;
    other.bitCount = 32;
    other.redMask = 0xff0000;
    other.greenMask = 0xff00;
    other.blueMask = 0xff;
    const PictureChanges arrowBox{false, {{20, 10, 36, 33}}};
    const struct {
        const char* what;
        PresentedAt at;
        DDPixelFormat format;
        bool withArrow;
        std::uint64_t taken; // the frame drawn; the window shows the first
        bool forget;
        bool whole; // expected; else the arrow's box
    } cases[] = {
        {"the next frame, drawn the same way", kAt, format, true, 2, false, false},
        {"the window resized, or full screen switched", {1920, 1080, 1}, format, true, 2, false, true},
        {"a screen of another size (the renderer's output changed)",
         {1024, 768, 1},
         format,
         true,
         2,
         false,
         true},
        {"the renderer made anew (a new texture)", {1280, 960, 2}, format, true, 2, false, true},
        {"the picture's format changed", kAt, other, true, 2, false, true},
        {"the window system's picture lost (forgotten)", kAt, format, true, 2, true, true},
        {"the picture without the arrow after the one with it", kAt, format, false, 2, false, true},
        {"a frame taken but not shown between", kAt, format, true, 3, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PresentedPicture presented;
        EXPECT_TRUE(presented.ToDraw(true, 1, format, kAt, arrowBox).all) << "nothing shown yet";
        presented.Presented(true, 1, format, kAt);
        EXPECT_TRUE(presented.ToDraw(true, 1, format, kAt, arrowBox).None()) << "shown already";
        if (c.forget)
            presented.Forget();
        const PictureChanges drawn = presented.ToDraw(c.withArrow, c.taken, c.format, c.at, arrowBox);
        EXPECT_EQ(drawn.all, c.whole);
        if (!c.whole) {
            EXPECT_EQ(drawn.boxes, arrowBox.boxes);
        }
    }
    // Frames that changed nothing of what the window shows stand for the one shown.
    PresentedPicture presented;
    presented.Presented(false, 1, format, kAt);
    presented.StillShows(false, 2);
    presented.StillShows(false, 3);
    presented.StillShows(true, 4);
    EXPECT_FALSE(presented.ToDraw(false, 4, format, kAt, arrowBox).all);
    EXPECT_TRUE(presented.ToDraw(false, 5, format, kAt, arrowBox).all) << "the fourth was not the window's";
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
