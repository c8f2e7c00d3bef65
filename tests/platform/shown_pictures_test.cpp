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

} // namespace
} // namespace platform::sdl_display
