/*
 * Works out where a picture lies inside an area of another size and converts points between the
 * two. FitPicture computes the centred rectangle, and both conversions call it afresh with the
 * same sizes, so they agree with each other and no state is kept. SharpScalingFor takes such a
 * rectangle and splits the enlargement into a whole multiple and a smooth remainder.
 */
#include "platform/picture_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

DisplayRect FitPicture(int width, int height, int pictureWidth, int pictureHeight) {
    if (width <= 0 || height <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    // Compared in 64 bits: which side limits the picture, without rounding.
    const std::int64_t wide = static_cast<std::int64_t>(width) * pictureHeight;
    const std::int64_t tall = static_cast<std::int64_t>(height) * pictureWidth;
    int w = width, h = height;
    // The products compare the two aspect ratios without dividing. For 640 x 480 in 1920 x 1080
    // they are 921600 and 691200: the area is wider, so the height is kept, w becomes 1440 and
    // left 240. Half the divisor is added to round to the nearest pixel.
    if (wide > tall)
        w = static_cast<int>((static_cast<std::int64_t>(height) * pictureWidth + pictureHeight / 2) /
                             pictureHeight);
    else if (wide < tall)
        h = static_cast<int>((static_cast<std::int64_t>(width) * pictureHeight + pictureWidth / 2) /
                             pictureWidth);
    const int left = (width - w) / 2;
    const int top = (height - h) / 2;
    return {left, top, left + w, top + h};
}

SharpScaling SharpScalingFor(const DisplayRect& fit, int pictureWidth, int pictureHeight) {
    const int width = fit.right - fit.left;
    const int height = fit.bottom - fit.top;
    if (width <= 0 || height <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    // The smaller whole ratio is used so that the enlarged picture fits both ways. A 1440 x 1080
    // rectangle for 640 x 480 gives 2, but 1280 is not 1440, so a smooth step follows.
    const int multiple = std::min(width / pictureWidth, height / pictureHeight);
    const bool exact = width == multiple * pictureWidth && height == multiple * pictureHeight;
    if (exact)
        return {multiple, false};
    // Once is no enlargement: the smoothing alone does it.
    if (multiple < 2)
        return {0, true};
    return {multiple, true};
}

PointerPoint AreaToPicture(double x, double y, int width, int height, int pictureWidth, int pictureHeight) {
    const DisplayRect r = FitPicture(width, height, pictureWidth, pictureHeight);
    // An empty rectangle would make the span a zero divisor below.
    if (r.right <= r.left || r.bottom <= r.top)
        return {};
    // Floor picks the pixel that contains the point, and the clamp takes borders to the edge. With
    // a span of 1440 from 240 for 640 pixels, 960 gives 320, while 100 comes out negative and
    // becomes 0.
    const auto into = [](double v, int from, int span, int size) {
        const double p = std::floor((v - from) * size / span);
        return static_cast<std::int32_t>(std::clamp(p, 0.0, static_cast<double>(size - 1)));
    };
    return {into(x, r.left, r.right - r.left, pictureWidth), into(y, r.top, r.bottom - r.top, pictureHeight)};
}

void PictureToArea(PointerPoint point, int width, int height, int pictureWidth, int pictureHeight, int* x,
                   int* y) {
    const DisplayRect r = FitPicture(width, height, pictureWidth, pictureHeight);
    *x = *y = 0;
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // Adding 0.5 aims at the middle of the pixel rather than its edge. In the same rectangle pixel
    // 0 goes to 240 + floor(1.125) = 241, which AreaToPicture takes back to pixel 0.
    const auto onto = [](std::int32_t v, int from, int span, int size) {
        const double p = std::clamp(v, 0, size - 1) + 0.5;
        return from + static_cast<int>(std::floor(p * span / size));
    };
    *x = onto(point.x, r.left, r.right - r.left, pictureWidth);
    *y = onto(point.y, r.top, r.bottom - r.top, pictureHeight);
}

} // namespace platform
