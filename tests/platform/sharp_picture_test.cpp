// The picture drawn sharp by SDL's software renderer into a surface: at a whole multiple each picture
// pixel is a square of that many pixels; at other sizes most pixels still carry a picture pixel's own
// colour, the smoothing only at the seams of the whole-multiple enlargement.
#include "platform/picture_fit.h"
#include "platform/sdl/sharp_picture.h"
#include "platform/sdl/shown_pictures.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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

// A window's pixels drawn by SDL's software renderer, which keeps them between presents.
struct Window {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* picture = nullptr;
    sdl_display::SharpPicture sharp;

    Window(int width, int height, int pictureWidth, int pictureHeight) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        picture = SDL_CreateTexture(renderer, sdl_display::SharpPicture::kTextureFormat,
                                    SDL_TEXTUREACCESS_STREAMING, pictureWidth, pictureHeight);
    }
    ~Window() {
        sharp.Release();
        SDL_DestroyTexture(picture);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    std::vector<std::uint32_t> Pixels() const {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x)
                pixels.push_back(
                    static_cast<const std::uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x] &
                    0xffffff);
        return pixels;
    }
};

// A 16-bit picture whose every pixel differs from its neighbours.
std::vector<std::uint16_t> Picture16(int width, int height) {
    std::vector<std::uint16_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<std::uint16_t>(((x * 5 + y * 3) & 31) | (((x * y) & 63) << 5) |
                                                        (((x ^ y) & 31) << 11)));
    return pixels;
}

// A picture of which only a box changed, drawn again only in that box (and the pixels its smoothing
// reaches), shows what drawing the new picture whole shows, at every kind of scale; and the
// rectangles drawn are a small part of the window.
TEST(SharpPicture, DrawingOnlyTheChangedBoxesShowsWhatDrawingAllShows) {
    constexpr int kW = 64, kH = 48;
    const struct {
        const char* what;
        int width, height;
    } scales[] = {
        {"once, exactly", 64, 48},
        {"three times, sharp", 192, 144},
        {"4.5 times, with bars", 320, 216},
        {"1.5 times, smoothed all the way", 96, 72},
        {"2.25 times, with bars above", 144, 120},
    };
    const sdl_display::PictureBox boxes[] = {
        {30, 20, 34, 25}, {0, 0, 3, 3}, {61, 44, 64, 48}, {0, 40, 2, 48}, {62, 0, 64, 5}};
    for (const auto& scale : scales)
        for (const sdl_display::PictureBox& box : boxes) {
            SCOPED_TRACE(testing::Message() << scale.what << ", box " << box.left << "," << box.top);
            std::vector<std::uint16_t> pixels = Picture16(kW, kH);
            Window partly(scale.width, scale.height, kW, kH);
            sdl_display::SharpPicture::Upload(partly.picture, pixels.data(), SDL_PIXELFORMAT_RGB565, kW * 2,
                                              kW, kH);
            partly.sharp.DrawChanges(partly.renderer, partly.picture, kW, kH, scale.width, scale.height,
                                     sdl_display::PictureChanges{}, true);
            for (int y = box.top; y < box.bottom; ++y)
                for (int x = box.left; x < box.right; ++x)
                    pixels[static_cast<std::size_t>(y * kW + x)] ^= 0xf81f;
            sdl_display::SharpPicture::UploadBox(partly.picture, pixels.data(), SDL_PIXELFORMAT_RGB565,
                                                 kW * 2, box);
            sdl_display::PictureChanges changes;
            changes.all = false;
            changes.boxes = {box};
            const std::vector<SDL_Rect> drawn = partly.sharp.DrawChanges(
                partly.renderer, partly.picture, kW, kH, scale.width, scale.height, changes, true);
            Window whole(scale.width, scale.height, kW, kH);
            sdl_display::SharpPicture::Upload(whole.picture, pixels.data(), SDL_PIXELFORMAT_RGB565, kW * 2,
                                              kW, kH);
            whole.sharp.DrawChanges(whole.renderer, whole.picture, kW, kH, scale.width, scale.height,
                                    sdl_display::PictureChanges{}, true);
            const std::vector<std::uint32_t> a = partly.Pixels(), b = whole.Pixels();
            int most = 0;
            for (std::size_t i = 0; i < a.size(); ++i)
                for (int shift : {0, 8, 16})
                    most = std::max(most, std::abs(static_cast<int>((a[i] >> shift) & 0xff) -
                                                   static_cast<int>((b[i] >> shift) & 0xff)));
            // SDL's smoothing steps in fixed point from where its copy starts: a box smoothed on its own
            // may land a step off the whole drawing's sums, two levels of 255 at most.
            EXPECT_LE(most, 2);
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_LT(drawn[0].w * drawn[0].h * 4, scale.width * scale.height);
        }
}

// The game's arrow at the picture's last column, fitted 4.5 times into a wider window: its part past the
// edge shows on the bar at the picture's scale, the part over the picture is left to the picture, and the
// rest of the bar stays black.
TEST(SharpPicture, TheArrowPastThePicturesEdgeShowsOnTheBar) {
    constexpr int kW = 8, kH = 6, kOutW = 60, kOutH = 27; // 36 x 27 fitted, bars 12 wide each side
    Window window(kOutW, kOutH, kW, kH);
    std::vector<std::uint16_t> picture(kW * kH, 0x001f); // blue
    sdl_display::SharpPicture::Upload(window.picture, picture.data(), SDL_PIXELFORMAT_RGB565, kW * 2, kW, kH);
    window.sharp.DrawChanges(window.renderer, window.picture, kW, kH, kOutW, kOutH,
                             sdl_display::PictureChanges{}, true);
    // A 3 x 2 red arrow with its top-left corner on the last column, row 2: two of its columns past the edge.
    constexpr int kArrowW = 3, kArrowH = 2, kLeft = 7, kTop = 2;
    const std::vector<std::uint16_t> red(kArrowW * kArrowH, 0xf800);
    SDL_Texture* arrow = SDL_CreateTexture(window.renderer, sdl_display::SharpPicture::kTextureFormat,
                                           SDL_TEXTUREACCESS_STREAMING, kArrowW, kArrowH);
    sdl_display::SharpPicture::Upload(arrow, red.data(), SDL_PIXELFORMAT_RGB565, kArrowW * 2, kArrowW,
                                      kArrowH);
    const SDL_Rect covered = sdl_display::SharpPicture::DrawBeyondEdges(
        window.renderer, arrow, kArrowW, kArrowH, kLeft, kTop, kW, kH, kOutW, kOutH);
    SDL_DestroyTexture(arrow);
    const std::vector<std::uint32_t> shown = window.Pixels();
    const DisplayRect fit = FitPicture(kOutW, kOutH, kW, kH);
    ASSERT_EQ(fit.right, 48);
    // The arrow's picture rows 2 and 3 are target rows 9 to 17; its columns 8 and 9 are 48 to 56.
    EXPECT_EQ(covered.x, 12 + 7 * 36 / 8);
    int red_on_bar = 0, wrong = 0;
    for (int y = 0; y < kOutH; ++y)
        for (int x = 0; x < kOutW; ++x) {
            const std::uint32_t pixel = shown[static_cast<std::size_t>(y * kOutW + x)];
            const bool onArrow = x >= fit.right && x < 12 + 10 * 36 / 8 && y >= 9 && y < 18;
            if (x >= fit.left && x < fit.right)
                wrong += pixel != 0x0000ff; // the picture, untouched
            else if (onArrow)
                red_on_bar += pixel == 0xff0000;
            else
                wrong += pixel != 0;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(red_on_bar, (12 + 10 * 36 / 8 - fit.right) * 9);
}

} // namespace
} // namespace platform
