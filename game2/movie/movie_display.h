// The movie player's display part: it adopts what the caller has (window, DirectDraw object, front and
// back surfaces, pixel format) or makes what is missing, sets up a windowed or full-screen display of a
// mode chosen from the movie's size, and blits decoded frames centred in the client area. What it made it
// releases; what it adopted it leaves alone.
#pragma once

#include "platform/display.h"
#include "platform/window.h"

#include <cstdint>
#include <memory>

// What a pixel format holds: sizes, and per channel the width and the shift of its mask.
struct MoviePixelLayout {
    int bits = 0;
    int bytes = 0;
    int redWidth = 0, blueWidth = 0, greenWidth = 0, alphaWidth = 0;
    int redShift = 0, blueShift = 0, greenShift = 0, alphaShift = 0;
    std::uint32_t redMask = 0, blueMask = 0, greenMask = 0, alphaMask = 0;
    bool palettised = false;
};

// AnalysePixelFormat: the layout of a surface description's pixel format: false without kDdsdPixelFormat, and
// for a palette of 1, 2 or 4 bits or one indexing another.
bool MovieAnalysePixelFormat(const platform::DDSurfaceDesc& desc, MoviePixelLayout& layout);

// The display mode of the full-screen set-up for a movie of that size.
struct MovieDisplayMode {
    int width = 0, height = 0;
};
MovieDisplayMode MovieDisplayModeFor(int width, int height);

// The window-long index of the player pointer: -21 (the user-data slot), or a multiple of 4 from 0 that
// leaves 4 bytes inside the window's extra bytes. 0, or -36.
int MovieCheckWindowLongIndex(int index, int windowExtraBytes);

inline constexpr const char* kMovieWindowTitle = "Hobra 0.2 by Velk R&D";

// Display state flags; the same bits in the ownership word mark what the part made itself.
enum MovieDisplayFlag : std::uint32_t {
    kMovieDisplayDirectDraw = 0x1,
    kMovieDisplayInstance = 0x2,
    kMovieDisplayWindow = 0x4,
    kMovieDisplayClass = 0x8,
    kMovieDisplayPrimary = 0x40,
    kMovieDisplayDirectDraw2 = 0x100,
    kMovieDisplayExclusive = 0x200,
    kMovieDisplayCallerBack = 0x1000,
    kMovieDisplayFullScreen = 0x2000,
    kMovieDisplayMovieSize = 0x10000,
    kMovieDisplayLayout = 0x400000,
};

class MovieDisplay {
public:
    MovieDisplay() { Reset(); }
    ~MovieDisplay() { Release(); }
    MovieDisplay(const MovieDisplay&) = delete;
    MovieDisplay& operator=(const MovieDisplay&) = delete;

    void Reset();
    void SetMovieSize(int width, int height, int depth);
    // Adopts the window, or makes the program's main window titled kMovieWindowTitle with the procedure
    // (owned): -30 without movie size, -24 when no window can be made.
    int CreateWindow(platform::WindowHandle window, platform::WindowProcedure procedure);
    // Adopts the DirectDraw object, or creates one (owned; -23).
    int SetDirectDraw(platform::DisplayDevice* device);
    // The caller's front and back surfaces; reads the front's description (-23).
    int SetSurfaces(std::shared_ptr<platform::DisplaySurface> front,
                    std::shared_ptr<platform::DisplaySurface> back);
    // Exclusive mode counts as in force without being owned.
    void SetExclusive(bool on);
    // Analyses the given format, or the front surface's (-23); flag kMovieDisplayLayout.
    int SetPixelFormat(const platform::DDPixelFormat* format);
    int SetupWindowed();
    int SetupFullScreen();
    // Copies a frame surface of the movie's size onto the back surface centred in the client area, or onto
    // the primary at the client rectangle's corner: -6 for no surface, -23 when the copy fails.
    int Blit(platform::DisplaySurface* frame, std::uint32_t bltFastFlags);
    int Flip();
    int WaitVerticalBlank();
    // 15, 16 or 24 when the device, the primary and a layout of that many bits exist; else 0.
    int GetDepth() const;
    void OnMove(platform::WindowHandle window);
    void Release();

    std::uint32_t Flags() const { return flags_; }
    std::uint32_t Owned() const { return owned_; }
    platform::DisplayDevice* Device() const { return device_; }
    platform::WindowHandle Window() const { return window_; }
    const std::shared_ptr<platform::DisplaySurface>& Front() const { return front_; }
    const std::shared_ptr<platform::DisplaySurface>& Back() const { return back_; }
    const platform::DisplayRect& ClientRect() const { return client_; }
    const platform::DisplayRect& MovieRect() const { return movie_; }
    const MoviePixelLayout& Layout() const { return layout_; }
    const platform::DDSurfaceDesc& PrimaryDesc() const { return primaryDesc_; }
    // The display mode the full-screen set-up set (0 x 0 when it set none).
    MovieDisplayMode ModeSet() const { return modeSet_; }

private:
    int Fill(platform::DisplaySurface& surface);

    std::uint32_t flags_ = 0, owned_ = 0;
    std::shared_ptr<platform::DisplayDevice> ownDevice_;
    platform::DisplayDevice* device_ = nullptr;
    platform::WindowHandle window_ = nullptr;
    std::shared_ptr<platform::DisplaySurface> front_, back_;
    platform::DisplayRect movie_, client_;
    int movieDepth_ = 0;
    platform::DDSurfaceDesc primaryDesc_;
    MoviePixelLayout layout_;
    MovieDisplayMode modeSet_;
};
