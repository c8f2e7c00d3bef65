// The picture drawn sharp by SDL's software renderer into a surface: at a whole multiple each picture
// pixel is a square of that many pixels; at other sizes most pixels still carry a picture pixel's own
// colour, the smoothing only at the seams of the whole-multiple enlargement.
#include "platform/picture_fit.h"
#include "platform/sdl/sharp_picture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace platform {
namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 6;

std::uint32_t PictureColour(int x, int y) {
    return 0xff000000u | static_cast<std::uint32_t>(x * 31) << 16 | static_cast<std::uint32_t>(y * 41) << 8 |
           static_cast<std::uint32_t>((x * 7 + y * 13) & 0xff);
}

// The picture drawn into a window of width x height; the window's pixels, row after row.
std::vector<std::uint32_t> Drawn(int width, int height) {
    SDL_Surface* window = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(window);
    SDL_Texture* picture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels.push_back(PictureColour(x, y));
    SDL_UpdateTexture(picture, nullptr, pixels.data(), kWidth * 4);
    {
        sdl_display::SharpPicture sharp;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        sharp.Draw(renderer, picture, kWidth, kHeight, FitPicture(width, height, kWidth, kHeight));
        SDL_RenderPresent(renderer);
    }
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            shown[static_cast<std::size_t>(y * width + x)] =
                static_cast<const std::uint32_t*>(window->pixels)[y * window->pitch / 4 + x];
    SDL_DestroyTexture(picture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(window);
    return shown;
}

TEST(SharpPicture, AtAWholeMultipleEachPixelIsASquare) {
    const struct {
        int width, height, multiple;
    } cases[] = {{8, 6, 1}, {16, 12, 2}, {30, 18, 3}, {32, 30, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const std::vector<std::uint32_t> shown = Drawn(c.width, c.height);
        const DisplayRect fit = FitPicture(c.width, c.height, kWidth, kHeight);
        ASSERT_EQ(fit.right - fit.left, kWidth * c.multiple);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const bool inside = x >= fit.left && x < fit.right && y >= fit.top && y < fit.bottom;
                const std::uint32_t expected =
                    inside ? PictureColour((x - fit.left) / c.multiple, (y - fit.top) / c.multiple)
                           : 0xff000000u;
                wrong += shown[static_cast<std::size_t>(y * c.width + x)] != expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(SharpPicture, BetweenMultiplesOnlyTheSeamsAreSmoothed) {
    // 4.5 times: four times sharply, then to 36 x 27. Along each side three pixels of every four and a
    // half keep their picture pixel's colour; a smoothing all the way would keep hardly any.
    const std::vector<std::uint32_t> shown = Drawn(36, 27);
    std::set<std::uint32_t> own;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            own.insert(PictureColour(x, y));
    int kept = 0;
    for (const std::uint32_t pixel : shown)
        kept += own.count(pixel) != 0;
    EXPECT_GT(kept, static_cast<int>(shown.size()) / 2);
    // The first picture pixel's square: rows and columns 0 to 2 are its colour whole.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(shown[static_cast<std::size_t>(y * 36 + x)], PictureColour(0, 0)) << x << "," << y;
}

} // namespace
} // namespace platform
