/*
 * Works out window sizes and positions from plain rectangles and keeps no state between calls.
 * PlaceWindow takes the longest path: ScreenFitSize settles the size, through WholeMultiple or
 * FitWindowSize, and each axis is then centred and pushed inside the work area. MonitorAt and
 * WorkAreaOnMonitor give the monitor and the rectangle that such a placing can start from.
 */
#include "platform/window_fit.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace platform {

WindowSize FitWindowSize(WindowSize size, ScreenRect workArea, FrameEdges frame) {
    // At least one pixel of room, even where the frame is larger than the work area, so no side
    // comes out zero or negative. The 64-bit type keeps the cross products below from overflowing.
    const std::int64_t roomWidth = std::max(1, workArea.width - frame.left - frame.right);
    const std::int64_t roomHeight = std::max(1, workArea.height - frame.top - frame.bottom);
    const std::int64_t width = std::max(1, size.width);
    const std::int64_t height = std::max(1, size.height);
    if (width <= roomWidth && height <= roomHeight)
        return {static_cast<int>(width), static_cast<int>(height)};
    // The side that meets its edge first sets the scale; the other is rounded down so that it fits too.
    if (roomWidth * height <= roomHeight * width)
        return {static_cast<int>(roomWidth),
                static_cast<int>(std::max<std::int64_t>(1, roomWidth * height / width))};
    // Here the height is the tighter side: 1600 x 1200 in a room of 1000 x 600 gives 600 * 1600 /
    // 1200 = 800 by 600.
    return {static_cast<int>(std::max<std::int64_t>(1, roomHeight * width / height)),
            static_cast<int>(roomHeight)};
}

namespace {

// How many times the picture fits the work area with the frame, and the kept size; 0 when not once.
int WholeMultiple(WindowSize picture, ScreenRect workArea, FrameEdges frame, WindowSize kept) {
    // Capping the room at the kept size lets one division answer both limits. The picture's sides
    // must be above zero, which both callers check first. A 640 x 480 picture in a room of 1900 x
    // 1000 gives min(2, 2) = 2.
    const int roomWidth = std::min(workArea.width - frame.left - frame.right, kept.width);
    const int roomHeight = std::min(workArea.height - frame.top - frame.bottom, kept.height);
    return std::max(0, std::min(roomWidth / picture.width, roomHeight / picture.height));
}

bool Fits(WindowSize size, ScreenRect workArea, FrameEdges frame) {
    return size.width <= workArea.width - frame.left - frame.right &&
           size.height <= workArea.height - frame.top - frame.bottom;
}

} // namespace

WindowSize WholeMultipleSize(WindowSize picture, ScreenRect workArea, FrameEdges frame) {
    if (picture.width <= 0 || picture.height <= 0)
        return FitWindowSize(picture, workArea, frame);
    // INT_MAX takes the kept size's limit away. A multiple of 0 is raised to 1 and FitWindowSize
    // then shrinks the picture; a multiple that fits passes through it unchanged.
    const int multiple = std::max(1, WholeMultiple(picture, workArea, frame, {INT_MAX, INT_MAX}));
    return FitWindowSize({picture.width * multiple, picture.height * multiple}, workArea, frame);
}

WindowSize ScreenFitSize(WindowSize kept, WindowSize picture, ScreenRect workArea, FrameEdges frame) {
    if (picture.width <= 0 || picture.height <= 0 || Fits(kept, workArea, frame))
        return FitWindowSize(kept, workArea, frame);
    // A kept 1280 x 960 in a room of 1270 x 900 drops to multiple 1 of a 640 x 480 picture, not to
    // a blurred size in between.
    const int multiple = WholeMultiple(picture, workArea, frame, kept);
    if (multiple == 0)
        return FitWindowSize(picture, workArea, frame);
    return {picture.width * multiple, picture.height * multiple};
}

WindowSize AtLeastPicture(WindowSize size, WindowSize picture) {
    if (size.width < picture.width || size.height < picture.height)
        return {picture.width, picture.height, size.maximised};
    return size;
}

WindowSize SameScaleSize(WindowSize window, WindowSize oldPicture, WindowSize newPicture) {
    if (oldPicture.width <= 0 || oldPicture.height <= 0)
        return newPicture;
    // Rounded to the nearest pixel, so that a whole multiple stays one.
    const auto scaled = [](std::int64_t size, std::int64_t from, std::int64_t to) {
        // Adding half the divisor does the rounding: a side of 1280 going from a picture of 640 to
        // one of 800 gives (1280 * 800 + 320) / 640 = 1600.
        return static_cast<int>(std::clamp<std::int64_t>((size * to + from / 2) / from, 1, 32767));
    };
    return {scaled(window.width, oldPicture.width, newPicture.width),
            scaled(window.height, oldPicture.height, newPicture.height)};
}

ScreenRect PlaceWindow(WindowSize kept, WindowSize picture, int centreX, int centreY, ScreenRect workArea,
                       FrameEdges frame) {
    const WindowSize fitted = ScreenFitSize(kept, picture, workArea, frame);
    // The frame's far edge kept inside first, then its near edge, which wins where both cannot be.
    const auto place = [](int centre, int length, int areaStart, int areaLength, int before, int after) {
        // With centre 100, length 800, an area of 0 to 1000 and edges of 5, start is -300; the far
        // limit of 195 leaves it, and the near limit makes it 5.
        int start = centre - length / 2;
        start = std::min(start, areaStart + areaLength - after - length);
        return std::max(start, areaStart + before);
    };
    return {place(centreX, fitted.width, workArea.x, workArea.width, frame.left, frame.right),
            place(centreY, fitted.height, workArea.y, workArea.height, frame.top, frame.bottom), fitted.width,
            fitted.height};
}

namespace {

// The right and bottom edges are exclusive, so a point on the border of two adjoining monitors
// belongs to one of them.
bool Holds(ScreenRect rect, ScreenPoint point) {
    return point.x >= rect.x && point.y >= rect.y && point.x - rect.x < rect.width &&
           point.y - rect.y < rect.height;
}

// The square of the distance from the point to the nearest point of the rectangle.
std::int64_t DistanceSquared(ScreenRect rect, ScreenPoint point) {
    const auto away = [](std::int64_t at, std::int64_t start, std::int64_t length) -> std::int64_t {
        if (at < start)
            return start - at;
        // The last pixel inside is start + length - 1, so 1920 lies 1 away from a span of 1920
        // that starts at 0.
        return at >= start + length ? at - (start + length - 1) : 0;
    };
    const std::int64_t dx = away(point.x, rect.x, rect.width);
    const std::int64_t dy = away(point.y, rect.y, rect.height);
    return dx * dx + dy * dy;
}

} // namespace

std::size_t MonitorAt(const std::vector<ScreenRect>& monitors, std::optional<std::size_t> primary,
                      std::optional<ScreenPoint> point) {
    // An index past the end of the list counts as no primary.
    const bool primaryKnown = primary && *primary < monitors.size();
    if (monitors.empty() || (!point && primaryKnown))
        return primaryKnown ? *primary : 0;
    // None primary: the one at the screen's top-left corner, whatever order the window system lists them in.
    if (!point)
        point = ScreenPoint{0, 0};
    if (primaryKnown && Holds(monitors[*primary], *point))
        return *primary;
    std::size_t nearest = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        if (Holds(monitors[i], *point))
            return i;
        // Strictly less, so the earlier of two equally near monitors is kept.
        if (DistanceSquared(monitors[i], *point) < DistanceSquared(monitors[nearest], *point))
            nearest = i;
    }
    return nearest;
}

ScreenRect WorkAreaOnMonitor(ScreenRect monitor, ScreenRect workArea) {
    const std::int64_t left = std::max(monitor.x, workArea.x);
    const std::int64_t top = std::max(monitor.y, workArea.y);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{monitor.x} + monitor.width,
                                                      std::int64_t{workArea.x} + workArea.width);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{monitor.y} + monitor.height,
                                                       std::int64_t{workArea.y} + workArea.height);
    // Rectangles that only touch count as not meeting, so the result always has some area if the
    // monitor has. A monitor 0 to 1920 and a work area 60 to 3200 give 60 to 1920, a width of
    // 1860.
    if (right <= left || bottom <= top)
        return monitor;
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

} // namespace platform
