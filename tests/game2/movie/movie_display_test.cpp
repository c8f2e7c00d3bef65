// The movie player's display part: the mode table with its fallback, the pixel layout against SDL's own
// reading of the masks, window-long indices, the caller's surfaces left alone, and a 24-bit display.
#include "movie_fixture.h"

#include "game2/movie/movie_codes.h"

#include <SDL.h>

#include <cstring>

namespace movie_test {
namespace {

// Sizes that match a mode get that mode. The second row is the edge: at 201 lines the movie is one
// line too tall for 320x200, so the answer moves up to 320x240.
TEST(MovieDisplayMode, Table) {
    struct Case {
        int w, h, mw, mh;
    } cases[] = {{320, 200, 320, 200}, {320, 201, 320, 240}, {400, 300, 400, 300}, {512, 384, 512, 384},
                 {640, 400, 640, 400}, {640, 480, 640, 480}, {800, 600, 800, 600}, {1024, 768, 1024, 768}};
    for (const Case& c : cases) {
        const MovieDisplayMode m = MovieDisplayModeFor(c.w, c.h);
        EXPECT_EQ(m.width, c.mw) << c.w << "x" << c.h;
        EXPECT_EQ(m.height, c.mh) << c.w << "x" << c.h;
    }
}

// Width is the count of one bits in a mask and shift the position of its lowest one. For 0x07E0
// that gives six bits from bit 5, and for 0x7C00 five bits from bit 10.
TEST(MovieDisplayLayout, MasksAgainstSdl) {
    struct Case {
        std::uint32_t bits, r, g, b, a, flags;
        int redWidth, greenWidth, blueWidth, redShift, greenShift, blueShift;
    } cases[] = {
        {16, 0xF800, 0x07E0, 0x001F, 0, platform::kDdpfRgb, 5, 6, 5, 11, 5, 0},
        {16, 0x7C00, 0x03E0, 0x001F, 0, platform::kDdpfRgb, 5, 5, 5, 10, 5, 0},
        {24, 0xFF0000, 0x00FF00, 0x0000FF, 0, platform::kDdpfRgb, 8, 8, 8, 16, 8, 0},
        {32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000, platform::kDdpfRgb | platform::kDdpfAlphaPixels, 8, 8,
         8, 16, 8, 0},
    };
    for (const Case& c : cases) {
        platform::DDSurfaceDesc desc;
        desc.flags = platform::kDdsdPixelFormat;
        desc.pixelFormat.flags = c.flags;
        desc.pixelFormat.bitCount = c.bits;
        desc.pixelFormat.redMask = c.r;
        desc.pixelFormat.greenMask = c.g;
        desc.pixelFormat.blueMask = c.b;
        desc.pixelFormat.alphaMask = c.a;
        MoviePixelLayout layout;
        ASSERT_TRUE(MovieAnalysePixelFormat(desc, layout));
        EXPECT_EQ(layout.redWidth, c.redWidth);
        EXPECT_EQ(layout.greenWidth, c.greenWidth);
        EXPECT_EQ(layout.blueWidth, c.blueWidth);
        EXPECT_EQ(layout.redShift, c.redShift);
        EXPECT_EQ(layout.greenShift, c.greenShift);
        EXPECT_EQ(layout.blueShift, c.blueShift);
        // SDL gets the same masks and serves as a second opinion on the depth. For the 5-5-5 row
        // it answers 15 bits in 2 bytes, so the layout must say 15 there although the
        // description's bit count is 16.
        const Uint32 sdl = SDL_MasksToPixelFormatEnum(static_cast<int>(c.bits), c.r, c.g, c.b, c.a);
        ASSERT_NE(sdl, static_cast<Uint32>(SDL_PIXELFORMAT_UNKNOWN)) << c.bits;
        EXPECT_EQ(layout.bits, static_cast<int>(SDL_BITSPERPIXEL(sdl))) << std::hex << c.r;
        EXPECT_EQ(layout.bytes, static_cast<int>(SDL_BYTESPERPIXEL(sdl))) << std::hex << c.r;
    }
    platform::DDSurfaceDesc desc;
    MoviePixelLayout layout;
    EXPECT_FALSE(MovieAnalysePixelFormat(desc, layout)); // no pixel format in the description
    desc.flags = platform::kDdsdPixelFormat;
    desc.pixelFormat.flags = platform::kDdpfPaletteIndexed8;
    // No bit count or masks were set in this description, so the depth of 8 has to come from the
    // palette flag. The 4-bit palette flag below is refused, with nothing else changed.
    ASSERT_TRUE(MovieAnalysePixelFormat(desc, layout));
    EXPECT_TRUE(layout.palettised);
    EXPECT_EQ(layout.bits, 8);
    desc.pixelFormat.flags = platform::kDdpfPaletteIndexed4;
    EXPECT_FALSE(MovieAnalysePixelFormat(desc, layout));
}

// These follow the Win32 rules for window longs, with the second argument as the window's extra
// bytes. Index 12 passes because its four bytes end exactly at 16, while 16 starts past the end.
// Index 6 would end at 10, inside the range, and is still refused, as it is no multiple of four.
// Of the negative indices, -21 (user data) passes and -4 (the window procedure) does not.
TEST(MovieDisplayWindowLong, Indices) {
    EXPECT_EQ(MovieCheckWindowLongIndex(-21, 0), kMovieOk);
    EXPECT_EQ(MovieCheckWindowLongIndex(6, 16), kMovieBadWindowIndex);
    EXPECT_EQ(MovieCheckWindowLongIndex(-4, 16), kMovieBadWindowIndex);
    EXPECT_EQ(MovieCheckWindowLongIndex(12, 16), kMovieOk);
    EXPECT_EQ(MovieCheckWindowLongIndex(16, 16), kMovieBadWindowIndex);
}

// The first row adds the movie's own size to the mode list and gets it. The second leaves its size
// out, so setup must fall back to 640x480, where the frame is centred at (640 - 512) / 2 = 64 and
// (480 - 384) / 2 = 48.
TEST_F(MovieTest, FullScreenModesAndTheirFallback) {
    struct Case {
        int w, h;
        bool failFirst;
        int mw, mh;
        int x, y; // where the frame lands on the back surface
    } cases[] = {{640, 480, false, 640, 480, 0, 0}, {512, 384, true, 640, 480, 64, 48}};
    for (const Case& c : cases) {
        platform::HeadlessDisplay::Reset();
        std::vector<platform::DisplayModeInfo> modes = platform::DefaultDisplayModes();
        if (!c.failFirst)
            modes.push_back(
                {static_cast<std::uint32_t>(c.w), static_cast<std::uint32_t>(c.h), modes[0].format, 60});
        platform::HeadlessDisplay::SetModes(modes);
        MovieDisplay display;
        display.SetMovieSize(c.w, c.h, 16);
        int window = 0;
        // The handle is just the address of a local int, which is enough on the headless display.
        // With no device handed in, the display has to come up with its own, which the frame
        // surface below is created from.
        ASSERT_EQ(display.CreateWindow(&window, nullptr), kMovieOk);
        ASSERT_EQ(display.SetDirectDraw(nullptr), kMovieOk);
        ASSERT_EQ(display.SetupFullScreen(), kMovieOk);
        EXPECT_EQ(display.ModeSet().width, c.mw);
        EXPECT_EQ(display.ModeSet().height, c.mh);
        EXPECT_EQ(display.ClientRect().right, c.mw);
        EXPECT_NE(display.Owned() & kMovieDisplayPrimary, 0u);
        EXPECT_NE(display.Owned() & kMovieDisplayExclusive, 0u);
        EXPECT_TRUE(display.GetDepth() == 15 || display.GetDepth() == 16);
        // A frame of the movie's size lands centred on the back surface.
        platform::DDSurfaceDesc desc;
        desc.flags =
            platform::kDdsdCaps | platform::kDdsdWidth | platform::kDdsdHeight | platform::kDdsdPixelFormat;
        desc.width = static_cast<std::uint32_t>(c.w);
        desc.height = static_cast<std::uint32_t>(c.h);
        // The frame takes the primary's pixel format so that the blit needs no conversion: the raw
        // fill value 0x7FFF must come back unchanged whether the depth is 15 or 16.
        desc.pixelFormat = display.PrimaryDesc().pixelFormat;
        desc.caps.caps = platform::kDdsCapsOffscreenPlain | platform::kDdsCapsSystemMemory;
        std::shared_ptr<platform::DisplaySurface> frame;
        ASSERT_EQ(display.Device()->CreateSurface(desc, &frame), platform::kDdOk);
        platform::DDBltFx fx;
        fx.fillColor = 0x7FFF;
        ASSERT_EQ(frame->Blt(nullptr, nullptr, nullptr, platform::kDdBltColorFill, &fx), platform::kDdOk);
        ASSERT_EQ(display.Blit(frame.get(), platform::kDdBltFastWait), kMovieOk);
        // The blit only reaches the back surface; the flip is what makes it the frame that
        // LastFrame returns.
        ASSERT_EQ(display.Flip(), kMovieOk);
        const auto shown = platform::HeadlessDisplay::LastFrame();
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->Pixel(static_cast<std::uint32_t>(c.x), static_cast<std::uint32_t>(c.y)), 0x7FFFu);
        // The pixel just left of the frame must still be black, which pins the frame's left edge
        // to exactly x = 64. With x = 0 there is no such pixel, and x - 1 would wrap round when
        // cast to unsigned.
        if (c.x > 0) {
            EXPECT_EQ(shown->Pixel(static_cast<std::uint32_t>(c.x - 1), static_cast<std::uint32_t>(c.y)), 0u);
        }
        display.Release();
        EXPECT_EQ(display.Flags(), 0u);
    }
}

TEST_F(MovieTest, TheCallersSurfacesAndWindowAreLeftAlone) {
    Screen screen;
    MovieDisplay display;
    display.SetMovieSize(640, 400, 16);
    ASSERT_EQ(display.CreateWindow(screen.Window(), nullptr), kMovieOk);
    ASSERT_EQ(display.SetDirectDraw(screen.device.get()), kMovieOk);
    ASSERT_EQ(display.SetSurfaces(screen.front, screen.back), kMovieOk);
    display.SetExclusive(true);
    ASSERT_EQ(display.SetPixelFormat(nullptr), kMovieOk);
    // Counted after the caller's chain exists and before setup, so that any surface setup creates
    // for itself would show as a difference.
    const std::size_t created = platform::HeadlessDisplay::CreatedSurfaces().size();
    ASSERT_EQ(display.SetupFullScreen(), kMovieOk);
    EXPECT_EQ(platform::HeadlessDisplay::CreatedSurfaces().size(), created);
    EXPECT_EQ(display.ModeSet().width, 0); // no mode set
    // The full-screen bit is masked out because it may be set here; no other bit may be, since the
    // device, the surfaces and the exclusive mode all came from the caller.
    EXPECT_EQ(display.Owned() & ~kMovieDisplayFullScreen, 0u);
    display.Release();
    // The surfaces still flip.
    EXPECT_EQ(screen.front->Flip(nullptr, platform::kDdFlipWait), platform::kDdOk);
    // Still the caller's window after Release, so the display did not give up a cooperative level
    // that it had not taken.
    EXPECT_EQ(platform::HeadlessDisplay::CooperativeWindow(), screen.Window());
}

TEST_F(MovieTest, ATwentyFourBitDisplayAndTheBindingsSize) {
    // A 24-bit display decodes 8-8-8 pixels; the binding is kept only for the same depth and size.
    platform::HeadlessDisplay::Reset();
    std::vector<platform::DisplayModeInfo> modes = platform::DefaultDisplayModes();
    platform::DDPixelFormat rgb24;
    rgb24.flags = platform::kDdpfRgb;
    rgb24.bitCount = 24;
    rgb24.redMask = 0xFF0000;
    rgb24.greenMask = 0xFF00;
    rgb24.blueMask = 0xFF;
    modes.push_back({640, 480, rgb24, 60});
    platform::HeadlessDisplay::SetModes(modes);
    std::shared_ptr<platform::DisplayDevice> device;
    ASSERT_EQ(platform::DirectDrawCreate(nullptr, &device), platform::kDdOk);
    int window = 0;
    ASSERT_EQ(device->SetCooperativeLevel(&window, platform::kDdsclExclusive | platform::kDdsclFullscreen),
              platform::kDdOk);
    ASSERT_EQ(device->SetDisplayMode(640, 480, 24, 0, 0), platform::kDdOk);
    platform::DDSurfaceDesc desc;
    // No pixel format is given, so the primary and its back buffer take the 24-bit format of the
    // mode set just above.
    desc.flags = platform::kDdsdCaps | platform::kDdsdBackBufferCount;
    desc.backBufferCount = 1;
    desc.caps.caps = platform::kDdsCapsPrimarySurface | platform::kDdsCapsFlip | platform::kDdsCapsComplex;
    std::shared_ptr<platform::DisplaySurface> front, back;
    ASSERT_EQ(device->CreateSurface(desc, &front), platform::kDdOk);
    ASSERT_EQ(front->GetAttachedSurface({platform::kDdsCapsBackBuffer, 0}, &back), platform::kDdOk);

    // A panorama face's binding first: 512 x 512 at 24 bits.
    Velkgen::TolHnm_Header face;
    std::memcpy(face.bytes.data(), "HNM6", 4);
    face.bytes[7] = 16;
    // Width and height are stored low byte first: 0x00, 0x02 is 0x0200, or 512, for each.
    face.bytes[8] = 0x00, face.bytes[9] = 0x02, face.bytes[10] = 0x00, face.bytes[11] = 0x02;
    ASSERT_EQ(Velkgen::HnmPI_Load(face, 24, 1), Velkgen::kHnmPI_Ok);

    // Declared before the player, so it is destroyed after it: the player holds a plain FILE
    // pointer that must stay open while it plays.
    TempFile file(SilentMovie(3));
    MovieSettings settings = GameSettings(false);
    MoviePlayer player;
    player.SetSettings(&settings);
    MoviePlayParams params;
    params.window = &window;
    params.messageId = 0xC001;
    params.directDraw = device.get();
    params.front = front;
    params.back = back;
    params.procedure = &RecordingProcedure;
    ASSERT_EQ(player.Play(file.file, &params), kMovieOk);
    EXPECT_EQ(player.Display().GetDepth(), 24);
    EXPECT_EQ(Velkgen::HnmPI_Codec.width, 512);
    // The height is the telling check. Both bindings are 512 wide, so only the change from 512 to
    // 16 shows that Play replaced the face's binding with one for the movie.
    EXPECT_EQ(Velkgen::HnmPI_Codec.height, 16);
    EXPECT_TRUE(WaitDone(player, 10));
    player.Close();
    std::vector<int> numbers;
    for (const Notice& n : TakeNotices())
        if (n.kind == kMovieNoticeFrame)
            numbers.push_back(n.frame);
    // Numbers are read back from the 24-bit pixels, blue byte first. Frame 2 was drawn with red 2
    // * 16 + 8 = 40, and 40 / 16 gives 2 again; the added 8 leaves room for small coding errors.
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2}));

    // A second movie of the same size and depth finds the binding and keeps it (-20 is accepted).
    Velkgen::TolHnm_Header same;
    std::memcpy(same.bytes.data(), "HNM6", 4);
    same.bytes[7] = 16;
    same.bytes[8] = 0x00, same.bytes[9] = 0x02, same.bytes[10] = 16;
    ASSERT_EQ(Velkgen::HnmPI_Load(same, 24, 1), Velkgen::kHnmPI_Ok);
    TempFile again(SilentMovie(2));
    MoviePlayer second;
    second.SetSettings(&settings);
    // The same parameters serve again, so the first player's Close must have left the caller's
    // device and surfaces usable.
    ASSERT_EQ(second.Play(again.file, &params), kMovieOk);
    EXPECT_TRUE(WaitDone(second, 10));
    EXPECT_EQ(second.State(), kMovieEnded);
    second.Close();
    // The list of notices is a static that outlives the test, so this movie's notices are cleared
    // although nothing here checks them.
    TakeNotices();
}

} // namespace
} // namespace movie_test
