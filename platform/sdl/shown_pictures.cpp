/*
 * Keeps the last frame twice, with the game's arrow and without, and works out which boxes must be
 * drawn again. For each frame, KeepWithoutArrow and KeepArrowBeyondEdges come first, if at all,
 * then ShownPictures::Take, which uses up what they kept. Take compares the frame with its stored
 * copy, updates both copies and returns the changes of each. PresentedPicture then decides whether
 * those changes may be used, by counting frames: they lead only from one frame to the next, and
 * anything else means a whole drawing.
 */
#include "platform/sdl/shown_pictures.h"

#include <algorithm>
#include <cstring>

namespace platform::sdl_display {

// Only the pixels of each row are copied, not the padding after them: 3 pixels of 4 bytes in rows
// of 16 bytes are stored as 12 bytes a row.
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

// A picture that was never taken has no bytes and so fits no frame, not even an empty one.
bool PackedPicture::Fits(const DisplayFrame& frame) const {
    return width == static_cast<int>(frame.width) && height == static_cast<int>(frame.height) &&
           pixelBytes == PixelBytes(frame) && !bytes.empty();
}

// The sizes are compared first, so that the row comparison stays within both buffers; it ends at
// the first row that differs.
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

// The frame's pixels point into bytes, so it is good only while this picture lives and is not
// taken anew.
DisplayFrame PackedPicture::AsFrame(const DDPixelFormat& format) const {
    DisplayFrame frame;
    frame.width = static_cast<std::uint32_t>(width);
    frame.height = static_cast<std::uint32_t>(height);
    frame.format = format;
    frame.pitch = width * pixelBytes;
    frame.pixels = bytes.data();
    return frame;
}

// Nothing is clipped: the box must lie within both pictures, and pixels is the start of the whole
// source. For a picture 10 wide with 2 bytes a pixel, the box (3, 1)-(5, 2) writes 4 bytes from
// byte 26.
void PackedPicture::CopyBox(const std::uint8_t* pixels, std::ptrdiff_t rowBytes, const PictureBox& box) {
    const auto size = static_cast<std::size_t>(pixelBytes);
    const auto row = static_cast<std::size_t>(width) * size;
    const auto count = static_cast<std::size_t>(box.right - box.left) * size;
    for (int y = box.top; y < box.bottom; ++y)
        std::memcpy(bytes.data() + row * static_cast<std::size_t>(y) +
                        static_cast<std::size_t>(box.left) * size,
                    pixels + rowBytes * y + static_cast<std::ptrdiff_t>(box.left) * pixelBytes, count);
}

namespace {

// Unchanged rows between two changes that still join them into one band: drawing a few rows more costs
// less than a second box.
constexpr int kBandGap = 8;
// More boxes than this, or boxes over more than this share of the picture, are drawn as a whole picture.
constexpr std::size_t kMostBoxes = 8;
constexpr int kMostSharePercent = 50;

// A box wholly outside comes out with its edges crossed, such as left 700 and right 640. It
// becomes the default box, so that all empty boxes compare equal.
PictureBox Within(const PictureBox& box, int width, int height) {
    PictureBox in{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, width),
                  std::min(box.bottom, height)};
    return in.Empty() ? PictureBox{} : in;
}

bool Inside(const PictureBox& inner, const PictureBox& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Too many boxes, or too much of the picture, is the whole picture.
void WholeWhenLarge(PictureChanges& changes, int width, int height) {
    // Counted in 64 bits, with overlapping boxes counted twice. The share itself is still allowed:
    // in 640x480, a band of 240 full rows stays a box and one of 241 makes the whole picture.
    std::int64_t area = 0;
    for (const PictureBox& box : changes.boxes)
        area += static_cast<std::int64_t>(box.right - box.left) * (box.bottom - box.top);
    if (changes.boxes.size() > kMostBoxes ||
        area * 100 > static_cast<std::int64_t>(width) * height * kMostSharePercent) {
        changes.all = true;
        changes.boxes.clear();
    }
}

// The first and last (exclusive) pixel of the row that differ; both 0 when none does.
void ChangedColumns(const std::uint8_t* was, const std::uint8_t* now, int width, int pixelBytes, int* left,
                    int* right) {
    const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(pixelBytes);
    *left = *right = 0;
    // This also guards the two loops below, which have no bounds of their own: they stop because
    // some byte is known to differ.
    if (std::memcmp(was, now, bytes) == 0)
        return;
    // Bytes are compared and then widened to whole pixels. With 4 bytes a pixel, differences from
    // byte 9 to byte 13 give first 9 and last 14, so left is 2 and right is 4.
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

// Goes down the rows with one open band, which grows while changes stay close and is stored when a
// change comes too far below it. A picture of another size or pixel size returns at once with all
// still set.
PictureChanges ChangedBoxes(const PackedPicture& was, const DisplayFrame& now, const std::uint8_t* rowsChanged) {
    PictureChanges changes;
    if (!was.Fits(now))
        return changes;
    changes.all = false;
    const int width = was.width;
    const int height = was.height;
    const int pixelBytes = was.pixelBytes;
    const auto row = static_cast<std::size_t>(width) * static_cast<std::size_t>(pixelBytes);
    PictureBox band;
    bool open = false;
    for (int y = 0; y < height; ++y) {
        if (rowsChanged != nullptr && rowsChanged[y] == 0)
            continue;
        int left = 0, right = 0;
        ChangedColumns(was.bytes.data() + row * static_cast<std::size_t>(y), now.pixels + now.pitch * y,
                       width, pixelBytes, &left, &right);
        if (right > left) {
            // band.bottom is exclusive, so the difference is the number of unchanged rows between.
            // After a change in row 10, one in row 19 still joins (19 - 11 = 8), while one in row
            // 20 starts a new band.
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
    // The last band has no later change to close it, so it is stored here.
    if (open)
        changes.boxes.push_back(band);
    WholeWhenLarge(changes, width, height);
    return changes;
}

// Must run before the arrow is drawn, as the pixels are copied from the picture now. The same
// pixels in the same box leave underChanged_ alone, which lets Take see that the arrow's place
// stayed as it was.
void ShownPictures::KeepWithoutArrow(const PictureRows& picture, const PictureBox& arrowBox) {
    const PictureBox box = Within(arrowBox, picture.width, picture.height);
    const std::uint8_t* first = picture.pixels + picture.rowBytes * box.top +
                                static_cast<std::ptrdiff_t>(box.left) * picture.pixelBytes;
    const int width = box.right - box.left, height = box.bottom - box.top;
    // Set even when the pixels turn out to be the same: Take uses the kept box only when it was
    // kept for this very frame and for a picture of this size.
    keptFresh_ = true;
    keptWidth_ = picture.width;
    keptHeight_ = picture.height;
    if (box == underBox_ && under_.Holds(first, picture.rowBytes, width, height, picture.pixelBytes))
        return;
    underChanged_ = true;
    underBox_ = box;
    under_.Take(first, picture.rowBytes, width, height, picture.pixelBytes);
}

void ShownPictures::KeepArrowBeyondEdges(const PictureRows& arrow, int left, int top) {
    beyondKept_.arrow.Take(arrow.pixels, arrow.rowBytes, arrow.width, arrow.height, arrow.pixelBytes);
    beyondKept_.left = left;
    beyondKept_.top = top;
    beyondFresh_ = true;
}

// The order matters: the frame is compared with withArrow_ before that is overwritten, and the
// pixels kept from under the arrow go into withoutArrow_ last, over whatever was copied from the
// frame.
TakenChanges ShownPictures::Take(const DisplayFrame& frame) {
    TakenChanges taken;
    ++taken_;
    // The arrow past the edges belongs to the frame it was kept for, and to that one only.
    if (!beyondFresh_)
        beyondKept_ = ArrowBeyond{};
    beyondFresh_ = false;
    if (!(beyondKept_ == beyond_)) {
        beyond_ = beyondKept_;
        taken.beyond = true;
    }
    // The row marks count only when they are relative to the frame held in withArrow_. After
    // serial 7, a frame with since 7 is compared in its marked rows; one with since 6 is compared
    // in all.
    const bool told = frame.since != 0 && frame.since == takenSerial_ && frame.rowsChanged != nullptr;
    taken.withArrow = ChangedBoxes(withArrow_, frame, told ? frame.rowsChanged : nullptr);
    takenSerial_ = frame.serial;
    if (taken.withArrow.all)
        withArrow_.Take(frame);
    else
        for (const PictureBox& box : taken.withArrow.boxes)
            withArrow_.CopyBox(frame.pixels, frame.pitch, box);
    // Without the arrow, the frame but for what lay under the arrow's box (a frame without a picture kept
    // has no arrow of the game's).
    const bool kept = keptFresh_ && keptWidth_ == withArrow_.width && keptHeight_ == withArrow_.height &&
                      under_.pixelBytes == withArrow_.pixelBytes;
    const PictureBox underBox = kept ? underBox_ : PictureBox{};
    // True when the box differs from the last frame's, including when it came or went, or when the
    // pixels under it changed.
    const bool arrowMoved = !(underBox == shownUnderBox_) || (kept && underChanged_);
    PictureChanges& without = taken.withoutArrow;
    if (taken.withArrow.all || !withoutArrow_.Fits(frame)) {
        // Both copies start out equal here, and without keeps its default of all.
        withoutArrow_ = withArrow_;
    } else {
        without.all = false;
        // What changed inside the arrow's box alone is the arrow's, while what lies under it stays.
        for (const PictureBox& box : taken.withArrow.boxes) {
            // A box may hold pixels of the arrow, so this copy can put them into the picture
            // without it; the last step below covers them again.
            withoutArrow_.CopyBox(frame.pixels, frame.pitch, box);
            if (arrowMoved || !Inside(box, underBox))
                without.boxes.push_back(box);
        }
        // The old box held kept pixels, not the frame's, so comparing the frames with the arrow
        // cannot show what changed there. It is filled from the frame and drawn again, as is the
        // new box.
        if (arrowMoved && !shownUnderBox_.Empty()) {
            withoutArrow_.CopyBox(frame.pixels, frame.pitch, shownUnderBox_);
            without.boxes.push_back(shownUnderBox_);
        }
        if (arrowMoved && !underBox.Empty())
            without.boxes.push_back(underBox);
        WholeWhenLarge(without, withArrow_.width, withArrow_.height);
    }
    // Done for a whole copy as well as for boxes, since both bring the arrow in from the frame.
    // under_ holds only the box, so its rows are counted from underBox.top.
    if (!underBox.Empty()) {
        const auto row = static_cast<std::size_t>(under_.width) * static_cast<std::size_t>(under_.pixelBytes);
        const auto wholeRow =
            static_cast<std::size_t>(withoutArrow_.width) * static_cast<std::size_t>(under_.pixelBytes);
        for (int y = underBox.top; y < underBox.bottom; ++y)
            std::memcpy(withoutArrow_.bytes.data() + wholeRow * static_cast<std::size_t>(y) +
                            static_cast<std::size_t>(underBox.left) *
                                static_cast<std::size_t>(under_.pixelBytes),
                        under_.bytes.data() + row * static_cast<std::size_t>(y - underBox.top), row);
    }
    shownUnderBox_ = underBox;
    // What was kept serves one frame only. The pixels in under_ stay, for the next
    // KeepWithoutArrow to compare with.
    keptFresh_ = false;
    underChanged_ = false;
    return taken;
}

// An empty result means all, the default. If the window shows frame 12, frame 13 needs only its
// changes, but frame 14 is drawn whole, because sinceLast does not tell what 13 changed.
PictureChanges PresentedPicture::ToDraw(bool withArrow, std::uint64_t taken, const DDPixelFormat& format,
                                        const PresentedAt& at, const PictureChanges& sinceLast) const {
    if (!known_ || withArrow != withArrow_ || !(format_ == format) || !(at_ == at))
        return {};
    if (taken == taken_)
        return PictureChanges{false, {}};
    if (taken == taken_ + 1)
        return sinceLast;
    return {};
}

void PresentedPicture::Presented(bool withArrow, std::uint64_t taken, const DDPixelFormat& format,
                                 const PresentedAt& at) {
    withArrow_ = withArrow;
    taken_ = taken;
    format_ = format;
    at_ = at;
    known_ = true;
}

// Moves the count on without drawing, so that the next frame is again just one ahead and can use
// its boxes. A larger step is ignored, as changes in between may have been missed.
void PresentedPicture::StillShows(bool withArrow, std::uint64_t taken) {
    if (known_ && withArrow == withArrow_ && taken == taken_ + 1)
        taken_ = taken;
}

// Window events are told apart by their own kind, so a move or a change of focus keeps the
// picture, while any display event counts as a loss.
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
