// The library's encoder: a 16-bit picture, with its alpha from a mask or from its own brightness, into
// one sprite record of the run-length or plain layout.
#include "engine/media/spr.h"
#include "engine/media/spr_internal.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Velkgen {

namespace {

constexpr int kShadowThreshold = 8;

// The work buffer of the control stream, given back on every path.
struct WorkBuffer {
    // The allocation may fail and leave bytes null while capacity is still set, so the owner must
    // test bytes before the first Put.
    explicit WorkBuffer(std::size_t size)
        : bytes(static_cast<std::uint8_t*>(SprAllocate(size))), capacity(size) {}
    ~WorkBuffer() {
        if (bytes != nullptr)
            SprRelease(bytes);
    }
    // A copy would release the same block a second time.
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;

    void Put(std::uint8_t byte) {
        if (used < capacity) // the buffer holds three bytes a pixel, more than any row needs
            bytes[used++] = byte;
    }

    std::uint8_t* bytes;
    std::size_t capacity;
    std::size_t used = 0;
};

// Answers per-pixel questions about a picture and its optional mask, neither of which it owns, so
// both must outlive it. The pitch counts pixels, not bytes, and serves both arrays.
class Source {
public:
    Source(const std::uint16_t* image, const std::uint8_t* mask, int pitch, const SprFormatDescriptor& format)
        : image_(image), mask_(mask), pitch_(pitch), format_(format) {}

    std::uint16_t Colour(int x, int y) const { return image_[Index(x, y)]; }
    // Bits outside the colour fields are ignored, so 0x8000 in RGB555 is black too.
    bool Black(int x, int y) const { return (Colour(x, y) & ColourMask()) == 0; }

    // The largest of the pixel's red, green and blue, each taken to 5 bits from its own width, so that
    // a 6-bit green counts like the others.
    int LargestField(int x, int y) const {
        const std::uint16_t pixel = Colour(x, y);
        return std::max({Field(pixel, format_.redShift, format_.redLoss),
                         Field(pixel, format_.greenShift, format_.greenLoss),
                         Field(pixel, format_.blueShift, format_.blueLoss)});
    }

    // Without a mask, brightness is the alpha: a largest field of 31 gives 255, and 1 gives 15. In
    // RGB565 the pixel 0x0020 has only the lowest green bit, which is lost in the cut to 5 bits,
    // so its alpha is 7 and it ends up transparent.
    int Alpha(int x, int y) const {
        if (mask_ != nullptr)
            return mask_[Index(x, y)];
        return Black(x, y) ? 0 : LargestField(x, y) * 8 + 7;
    }

    // Shadow is a black pixel with alpha from 8 to 254. It can come only from a mask, because
    // without one black has alpha 0. Black with a mask value of 255 is opaque and keeps its
    // colour.
    int Kind(int x, int y) const {
        const int alpha = Alpha(x, y);
        if (alpha < 8 || (Black(x, y) && alpha < kShadowThreshold))
            return kSprRunTransparent;
        if (alpha == 255)
            return kSprRunOpaque;
        return Black(x, y) ? kSprRunShadow : kSprRunTranslucent;
    }

    // A translucent pixel's level: its alpha in 32nds, raised so that no colour field exceeds it.
    std::uint8_t Level(int x, int y) const {
        const int alpha = Alpha(x, y);
        int level = alpha >> 3;
        // A mask value of 64 gives level 8, but a pixel whose largest field is 20 is raised to 20.
        // Without a mask the two are equal already, since (field * 8 + 7) >> 3 is the field.
        if (alpha > 7)
            level = std::max(level, LargestField(x, y));
        return static_cast<std::uint8_t>(level);
    }

private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch_) + static_cast<std::size_t>(x);
    }
    // Scales a field to 5 bits: a 6-bit 63 becomes 31, a 4-bit 15 becomes 30. A loss of 8 or more
    // leaves no field and counts as 0.
    static int Field(std::uint16_t pixel, int shift, int loss) {
        const int width = 8 - loss;
        if (width <= 0)
            return 0;
        const int value = (pixel >> shift) & ((1 << width) - 1);
        return width >= 5 ? value >> (width - 5) : value << (5 - width);
    }
    std::uint16_t ColourMask() const {
        auto mask = [](int shift, int loss) { return ((1u << (8 - loss)) - 1) << shift; };
        return static_cast<std::uint16_t>(mask(format_.redShift, format_.redLoss) |
                                          mask(format_.greenShift, format_.greenLoss) |
                                          mask(format_.blueShift, format_.blueLoss));
    }

    const std::uint16_t* image_;
    const std::uint8_t* mask_;
    int pitch_;
    SprFormatDescriptor format_;
};

struct Rect {
    int left, top, right, bottom; // right and bottom exclusive
};

// Shrinks the rectangle from each side while its border has no pixel with alpha above 7.
Rect Trim(const Source& source, int width, int height) {
    Rect r{0, 0, width, height};
    // Both tests read the rectangle by reference, so the row test looks only at the columns that
    // are left. In a picture with nothing visible, left runs up to right and each row then counts
    // as empty, which ends in a rectangle of no size.
    auto columnEmpty = [&](int x) {
        for (int y = r.top; y < r.bottom; ++y)
            if (source.Alpha(x, y) > 7)
                return false;
        return true;
    };
    auto rowEmpty = [&](int y) {
        for (int x = r.left; x < r.right; ++x)
            if (source.Alpha(x, y) > 7)
                return false;
        return true;
    };
    while (r.left < r.right && columnEmpty(r.left))
        ++r.left;
    while (r.right > r.left && columnEmpty(r.right - 1))
        --r.right;
    while (r.top < r.bottom && rowEmpty(r.top))
        ++r.top;
    while (r.bottom > r.top && rowEmpty(r.bottom - 1))
        --r.bottom;
    return r;
}

void PutInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
    std::uint8_t bytes[4];
    SprWriteInt32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}
// Low byte first, whatever the byte order of the machine.
void PutWord(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The control bytes of one run, each chunk followed by its level bytes.
template <int Kinds>
void PutRun(WorkBuffer& controls, const std::uint8_t (&shift)[Kinds][Kinds],
            const std::uint8_t (&code)[Kinds][Kinds], int previous, int kind, int length,
            const std::uint8_t* levels, bool levelPerPixel) {
    // The code and the shift depend on the pair of kinds, the one before and the current one. Only
    // the first chunk follows the previous run; later chunks follow their own kind, so they may
    // have a different room.
    int done = 0;
    int from = previous;
    while (done < length) {
        // The count less one sits above the code bits. With a shift of 3 a chunk holds up to 32
        // pixels, and a run of 70 is split into 32, 32 and 6.
        const int room = 256 >> shift[from][kind];
        const int chunk = std::min(room, length - done);
        controls.Put(static_cast<std::uint8_t>(code[from][kind] | ((chunk - 1) << shift[from][kind])));
        // A translucent chunk is followed by one level for each pixel, a shadow chunk by a single
        // level, repeated if the run is split.
        if (levels != nullptr) {
            if (levelPerPixel)
                for (int i = 0; i < chunk; ++i)
                    controls.Put(levels[done + i]);
            else
                controls.Put(levels[0]);
        }
        done += chunk;
        from = kind;
    }
}

// Builds two streams side by side, colours in pixels and run codes in controls, and joins them
// behind a table of row offsets once all rows are coded. If the work buffer can't be had, nothing
// is added to the record, which the caller recognises by its size.
void EncodeRunLength(const Source& source, const Rect& r, bool alpha, std::vector<std::uint8_t>& record) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    // At worst each pixel takes a control byte and a level byte and the row one closing byte: 2 *
    // width + 1, which is within 3 * width from a width of 1 up.
    WorkBuffer controls(3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (controls.bytes == nullptr)
        return;
    std::vector<std::uint8_t> pixels;
    std::vector<std::size_t> rowStart(static_cast<std::size_t>(height)),
        controlStart(static_cast<std::size_t>(height));
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(width));
    // The row edge acts as a kind of its own, standing before the first run and after the last one
    // in the code tables.
    const int edge = alpha ? kSprRunRowEdge : kSprOpaqueRowEdge;

    for (int row = 0; row < height; ++row) {
        const int y = r.top + row;
        rowStart[static_cast<std::size_t>(row)] = pixels.size();
        controlStart[static_cast<std::size_t>(row)] = controls.used;
        PutInt32(pixels, 0); // the distance to the control bytes, filled in below
        // The opaque layout never asks for alpha: black is the see-through colour and everything
        // else is solid.
        auto kindAt = [&](int x) -> int {
            if (alpha)
                return source.Kind(x, y);
            return source.Black(x, y) ? kSprRunTransparent : kSprRunOpaque;
        };
        // In a row with nothing visible, last ends at r.left - 1, the run loop is skipped and only
        // the closing code is written.
        int last = r.right - 1; // pixels right of the last visible one are not coded
        while (last >= r.left && kindAt(last) == kSprRunTransparent)
            --last;
        int previous = edge;
        for (int x = r.left; x <= last;) {
            const int kind = kindAt(x);
            // A shadow run has one level for all its pixels, so it also ends where the alpha
            // changes. The full alpha is compared: 64 and 65 make two runs though both have level
            // 8.
            int end = x + 1;
            while (end <= last && kindAt(end) == kind &&
                   (kind != kSprRunShadow || source.Alpha(end, y) == source.Alpha(x, y)))
                ++end;
            const int length = end - x;
            // Transparent and shadow runs store no colours; a reader must advance in the colour
            // stream only for the other two kinds.
            if (kind == kSprRunOpaque || kind == kSprRunTranslucent)
                for (int i = x; i < end; ++i)
                    PutWord(pixels, source.Colour(i, y));
            if (alpha) {
                const std::uint8_t* runLevels = nullptr;
                if (kind == kSprRunTranslucent) {
                    for (int i = x; i < end; ++i)
                        levels[static_cast<std::size_t>(i - x)] = source.Level(i, y);
                    runLevels = levels.data();
                } else if (kind == kSprRunShadow) {
                    levels[0] = static_cast<std::uint8_t>(source.Alpha(x, y) >> 3);
                    runLevels = levels.data();
                }
                PutRun<5>(controls, kSprAlphaShift, kSprAlphaCode, previous, kind, length, runLevels,
                          kind == kSprRunTranslucent);
            } else {
                PutRun<3>(controls, kSprOpaqueShift, kSprOpaqueCode, previous, kind, length, nullptr, false);
            }
            previous = kind;
            x = end;
        }
        // The closing code carries no count and no level.
        if (alpha)
            controls.Put(kSprAlphaCode[previous][kSprRunRowEdge]);
        else
            controls.Put(kSprOpaqueCode[previous][kSprOpaqueRowEdge]);
    }

    // This has to wait until the last row is coded, because the distance needs the final size of
    // the colour stream. With 40 bytes of colours, a row starting at 12 and its controls at 5, the
    // distance is 40 - 12 + 5 = 33, and 12 + 33 is byte 5 of the controls.
    for (int row = 0; row < height; ++row) {
        const std::size_t start = rowStart[static_cast<std::size_t>(row)];
        PutInt32(record, static_cast<std::int32_t>(start));
        SprWriteInt32(
            pixels.data() + start,
            static_cast<std::int32_t>(pixels.size() - start + controlStart[static_cast<std::size_t>(row)]));
    }
    // The controls must follow the colours directly, as the distances above count across the join.
    record.insert(record.end(), pixels.begin(), pixels.end());
    record.insert(record.end(), controls.bytes, controls.bytes + controls.used);
}

// Writes three bytes a pixel, the level and then the colour word, row after row with no offset
// table. Transparent pixels are written as zeros, so each pixel keeps its fixed place.
void EncodePlain(const Source& source, const Rect& r, std::vector<std::uint8_t>& record) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const int kind = source.Kind(x, y);
            const std::uint8_t level = kind == kSprRunTransparent ? 0
                                       : kind == kSprRunOpaque    ? 31
                                                                  : source.Level(x, y);
            record.push_back(level);
            PutWord(record, kind == kSprRunTransparent ? 0 : source.Colour(x, y));
        }
}

std::size_t EncodeBank(const std::uint16_t* image, const std::uint8_t* mask, std::vector<std::uint8_t>& bank,
                       int width, int height, int pitch, SprLayout layout) {
    // Cleared first, so a picture that gives no sprite leaves the bank empty.
    bank.clear();
    const SprEncodedSprite sprite =
        Spr_EncodeSprite(image, mask, width, height, pitch, layout, Spr_ScreenFormat());
    if (sprite.record.empty())
        return 0;
    PutInt32(bank, static_cast<std::int32_t>(Spr_LayoutFlags(layout)));
    PutInt32(bank, 1);
    // The sprite begins at byte 12 of the bank, four bytes past the start of this entry.
    PutInt32(bank, 4);
    bank.insert(bank.end(), sprite.record.begin(), sprite.record.end());
    return bank.size();
}

} // namespace

std::uint32_t Spr_LayoutFlags(SprLayout layout) {
    switch (layout) {
    case SprLayout::RunLengthAlpha:
        return kSprDirectColour | kSprAlpha | kSprRunLength;
    case SprLayout::RunLengthOpaque:
        return kSprDirectColour | kSprRunLength;
    case SprLayout::PlainAlpha:
        return kSprDirectColour | kSprAlpha;
    }
    return 0;
}

SprEncodedSprite Spr_EncodeSprite(const std::uint16_t* image, const std::uint8_t* mask, int width, int height,
                                  int pitch, SprLayout layout, const SprFormatDescriptor& format) {
    SprEncodedSprite sprite;
    // The size is stored in 16-bit words, hence the upper limit.
    if (image == nullptr || width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX)
        return sprite;
    if (pitch == 0)
        pitch = width;
    // Also turns away a negative pitch, which Index would convert to a huge offset.
    if (pitch < width)
        return sprite;
    const Source source(image, mask, pitch, format);
    const bool alpha = layout != SprLayout::RunLengthOpaque;
    Rect r{0, 0, width, height};
    if (alpha) {
        // Only the alpha layouts are trimmed. An opaque sprite keeps the full picture size, with
        // left and top 0, and may be one pixel wide or high.
        r = Trim(source, width, height);
        if (r.right - r.left < 2 || r.bottom - r.top < 2)
            return sprite;
    }
    std::vector<std::uint8_t>& record = sprite.record;
    // Eight header bytes: width, height and two zero words. The size test further down relies on
    // this count.
    PutWord(record, static_cast<std::uint16_t>(r.right - r.left));
    PutWord(record, static_cast<std::uint16_t>(r.bottom - r.top));
    PutWord(record, 0);
    PutWord(record, 0);
    if (layout == SprLayout::PlainAlpha)
        EncodePlain(source, r, record);
    else
        EncodeRunLength(source, r, alpha, record);
    if (record.size() == 8) { // the work buffer could not be had
        record.clear();
        return sprite;
    }
    // Keeps the record length even: a plain 3x3 sprite has 8 + 27 = 35 bytes and is padded to 36.
    if (record.size() % 2 != 0)
        record.push_back(0);
    // The record itself doesn't hold the trimmed position, so a caller that needs the sprite in
    // its old place must take it from here.
    sprite.left = r.left;
    sprite.top = r.top;
    return sprite;
}

std::size_t Spr_EncodeImage16(const std::uint16_t* image, std::vector<std::uint8_t>& bank, int width,
                              int height, int pitch) {
    return EncodeBank(image, nullptr, bank, width, height, pitch, SprLayout::RunLengthAlpha);
}

std::size_t Spr_EncodeImage16Opaque(const std::uint16_t* image, std::vector<std::uint8_t>& bank, int width,
                                    int height, int pitch) {
    return EncodeBank(image, nullptr, bank, width, height, pitch, SprLayout::RunLengthOpaque);
}

std::size_t Spr_EncodeImage16Mask(const std::uint16_t* image, const std::uint8_t* mask,
                                  std::vector<std::uint8_t>& bank, int width, int height, int pitch) {
    // A null mask would make Source fall back to brightness, so it is refused here. The bank isn't
    // cleared on this path and keeps its old contents.
    if (mask == nullptr)
        return 0;
    return EncodeBank(image, mask, bank, width, height, pitch, SprLayout::RunLengthAlpha);
}

} // namespace Velkgen
