#include "platform/sdl/shown_pictures.h"

#include <algorithm>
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

void ShownPictures::KeepArrowBeyondEdges(const PictureRows& arrow, int left, int top) {
    beyondKept_.arrow.Take(arrow.pixels, arrow.rowBytes, arrow.width, arrow.height, arrow.pixelBytes);
    beyondKept_.left = left;
    beyondKept_.top = top;
    beyondFresh_ = true;
}

bool ShownPictures::Take(const DisplayFrame& frame) {
    // The arrow past the edges belongs to the frame it was kept for, and to that one only.
    bool changed = false;
    if (!beyondFresh_)
        beyondKept_ = ArrowBeyond{};
    beyondFresh_ = false;
    if (!(beyondKept_ == beyond_)) {
        beyond_ = beyondKept_;
        changed = true;
    }
    if (keptFresh_ && kept_.Fits(frame)) {
        changed = !withArrow_.Holds(frame) || keptChanged_ || !withoutArrowKept_ || changed;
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

namespace platform::sdl_display {

namespace {

// Unchanged rows between two changes that still join them into one band: drawing a few rows more costs
// less than a second box.
constexpr int kBandGap = 8;
// More boxes than this, or boxes over more than this share of the picture, are drawn as a whole picture.
constexpr std::size_t kMostBoxes = 8;
constexpr int kMostSharePercent = 50;

// The first and last (exclusive) pixel of the row that differ; both 0 when none does.
void ChangedColumns(const std::uint8_t* was, const std::uint8_t* now, int width, int pixelBytes, int* left,
                    int* right) {
    const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(pixelBytes);
    *left = *right = 0;
    if (std::memcmp(was, now, bytes) == 0)
        return;
    std::size_t first = 0;
    while (was[first] == now[first])
        ++first;
    std::size_t last = bytes;
    while (was[last - 1] == now[last - 1])
        --last;
    *left = static_cast<int>(first) / pixelBytes;
    *right = (static_cast<int>(last) + pixelBytes - 1) / pixelBytes;
}

} // namespace

PictureChanges PresentedPicture::Compare(const DisplayFrame& frame, const PresentedAt& at) const {
    PictureChanges changes;
    if (!known_ || !picture_.Fits(frame) || !(format_ == frame.format) || !(at_ == at))
        return changes;
    changes.all = false;
    const int width = picture_.width;
    const int height = picture_.height;
    const int pixelBytes = picture_.pixelBytes;
    const auto row = static_cast<std::size_t>(width) * static_cast<std::size_t>(pixelBytes);
    PictureBox band;
    bool open = false;
    for (int y = 0; y < height; ++y) {
        int left = 0, right = 0;
        ChangedColumns(picture_.bytes.data() + row * static_cast<std::size_t>(y),
                       frame.pixels + frame.pitch * y, width, pixelBytes, &left, &right);
        if (right > left) {
            if (open && y - band.bottom <= kBandGap) {
                band.left = std::min(band.left, left);
                band.right = std::max(band.right, right);
                band.bottom = y + 1;
            } else {
                if (open)
                    changes.boxes.push_back(band);
                band = {left, y, right, y + 1};
                open = true;
            }
        }
    }
    if (open)
        changes.boxes.push_back(band);
    std::int64_t area = 0;
    for (const PictureBox& box : changes.boxes)
        area += static_cast<std::int64_t>(box.right - box.left) * (box.bottom - box.top);
    if (changes.boxes.size() > kMostBoxes ||
        area * 100 > static_cast<std::int64_t>(width) * height * kMostSharePercent) {
        changes.all = true;
        changes.boxes.clear();
    }
    return changes;
}

void PresentedPicture::Presented(const DisplayFrame& frame, const PresentedAt& at,
                                 const PictureChanges& changes) {
    format_ = frame.format;
    at_ = at;
    if (changes.all || !picture_.Fits(frame)) {
        picture_.Take(frame);
        known_ = true;
        return;
    }
    const auto pixelBytes = static_cast<std::size_t>(picture_.pixelBytes);
    const auto row = static_cast<std::size_t>(picture_.width) * pixelBytes;
    for (const PictureBox& box : changes.boxes)
        for (int y = box.top; y < box.bottom; ++y)
            std::memcpy(picture_.bytes.data() + row * static_cast<std::size_t>(y) +
                            static_cast<std::size_t>(box.left) * pixelBytes,
                        frame.pixels + frame.pitch * y +
                            static_cast<std::ptrdiff_t>(box.left) * picture_.pixelBytes,
                        static_cast<std::size_t>(box.right - box.left) * pixelBytes);
    known_ = true;
}

bool LosesShownPicture(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            return true;
        default:
            return false;
        }
    case SDL_DISPLAYEVENT:
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        return true;
    default:
        return false;
    }
}

} // namespace platform::sdl_display
