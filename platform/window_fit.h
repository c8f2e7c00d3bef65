// Where a window goes on the screen it opens on: inside the desktop's work area (the screen less the
// panels), its frame included, whatever size it was asked for. One place decides it for every case (the
// first window, a window made anew for a picture of another size, a window back from full screen), so
// no window is ever partly off the screen.
#pragma once

#include "platform/settings.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace platform {

// A rectangle of the screen: its top-left corner and its size.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// What the window manager's frame adds around the client area on each side.
struct FrameEdges {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The size as it is when it fits the work area with the frame; else the largest of its aspect that does
// (never below 1 x 1).
WindowSize FitWindowSize(WindowSize size, ScreenRect workArea, FrameEdges frame);

// The first window for a picture: the largest whole multiple of the picture that fits the work area with
// the frame, the picture itself at least (then fitted as FitWindowSize does).
WindowSize WholeMultipleSize(WindowSize picture, ScreenRect workArea, FrameEdges frame);

// The window's size on the screen it lies on now, the one rule of the start and of every change of the
// screen: the kept size where it fits the work area with the frame; else the largest whole multiple of the
// picture that fits (no larger than the kept size), so that its pixels stay sharp squares; only when even
// the picture itself does not fit, the picture shrunk with its aspect.
WindowSize ScreenFitSize(WindowSize kept, WindowSize picture, ScreenRect workArea, FrameEdges frame);

// A kept size for a picture: as it is, unless it is smaller than the picture on either side, which a
// window never shows whole; then the picture itself.
WindowSize AtLeastPicture(WindowSize size, WindowSize picture);

// A window's size for another picture: at the same scale as it shows the picture it had.
WindowSize SameScaleSize(WindowSize window, WindowSize oldPicture, WindowSize newPicture);

// The client area of a window of the kept size fitted to the screen (ScreenFitSize) and centred on the
// point, then moved as little as takes for its frame to lie inside the work area.
ScreenRect PlaceWindow(WindowSize kept, WindowSize picture, int centreX, int centreY, ScreenRect workArea,
                       FrameEdges frame);

// A point of the screen.
struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// Which of the screen's monitors (none empty; at least one) a window goes on: the one that holds the point
// (its middle; the primary first where monitors overlap); a point on none (its monitor removed) the nearest
// monitor's; without a point (a window not yet on the screen) the primary, else the one at (or nearest) the
// screen's top-left corner.
std::size_t MonitorAt(const std::vector<ScreenRect>& monitors, std::optional<std::size_t> primary,
                      std::optional<ScreenPoint> point);

// The work area on a monitor: the desktop's (one rectangle over all monitors, less the panels) within the
// monitor; the whole monitor where the two do not meet (an area told for the screen before a change).
ScreenRect WorkAreaOnMonitor(ScreenRect monitor, ScreenRect workArea);

} // namespace platform
