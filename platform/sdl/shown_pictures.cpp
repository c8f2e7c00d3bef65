#include "platform/sdl/shown_pictures.h"

#include <cstring>

namespace platform::sdl_display {

void PackedPicture::Take(const std::uint8_t* pixels, std::ptrdiff_t rowBytes, int w, int h,
                         int bytesPerPixel) {
    width = w;
    height = h;
    pixelBytes = bytesPerPixel;
    const auto row = static_cast<std::size_t>(w) * static_cast<std::size_t>(bytesPerPixel);
    bytes.resize(row * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(bytes.data() + row * static_cast<std::size_t>(y), pixels + rowBytes * y, row);
}

void PackedPicture::Take(const DisplayFrame& frame) {
    Take(frame.pixels, frame.pitch, static_cast<int>(frame.width), static_cast<int>(frame.height),
         PixelBytes(frame));
}

bool PackedPicture::Fits(const DisplayFrame& frame) const {
    return width == static_cast<int>(frame.width) && height == static_cast<int>(frame.height) &&
           pixelBytes == PixelBytes(frame) && !bytes.empty();
}

bool PackedPicture::Holds(const std::uint8_t* pixels, std::ptrdiff_t rowBytes, int w, int h,
                          int bytesPerPixel) const {
    if (width != w || height != h || pixelBytes != bytesPerPixel || bytes.empty())
        return false;
    const auto row = static_cast<std::size_t>(width) * static_cast<std::size_t>(pixelBytes);
    for (int y = 0; y < height; ++y)
        if (std::memcmp(bytes.data() + row * static_cast<std::size_t>(y), pixels + rowBytes * y, row) != 0)
            return false;
    return true;
}

bool PackedPicture::Holds(const DisplayFrame& frame) const {
    return Holds(frame.pixels, frame.pitch, static_cast<int>(frame.width), static_cast<int>(frame.height),
                 PixelBytes(frame));
}

DisplayFrame PackedPicture::AsFrame(const DDPixelFormat& format) const {
    DisplayFrame frame;
    frame.width = static_cast<std::uint32_t>(width);
    frame.height = static_cast<std::uint32_t>(height);
    frame.format = format;
    frame.pitch = width * pixelBytes;
    frame.pixels = bytes.data();
    return frame;
}

void ShownPictures::KeepWithoutArrow(const PictureRows& picture) {
    keptFresh_ = true;
    if (kept_.Holds(picture.pixels, picture.rowBytes, picture.width, picture.height, picture.pixelBytes))
        return;
    keptChanged_ = true;
    kept_.Take(picture.pixels, picture.rowBytes, picture.width, picture.height, picture.pixelBytes);
}

bool ShownPictures::Take(const DisplayFrame& frame) {
    bool changed = false;
    if (keptFresh_ && kept_.Fits(frame)) {
        changed = !withArrow_.Holds(frame) || keptChanged_ || !withoutArrowKept_;
        if (keptChanged_ || !withoutArrowKept_)
            withoutArrow_ = kept_;
        withoutArrowKept_ = true;
        if (changed)
            withArrow_.Take(frame);
    } else if (!withArrow_.Holds(frame)) {
        withArrow_.Take(frame);
        withoutArrow_.Take(frame);
        withoutArrowKept_ = false;
        changed = true;
    }
    keptFresh_ = false;
    keptChanged_ = false;
    return changed;
}

} // namespace platform::sdl_display
