/*
 * Draws, converts and compares the faces of an animation bank's frames. Each entry point opens an
 * SpwDirectory over the bank and goes through FindSpwFace for the face's rectangle and pixel data.
 * FormOf then settles from the bank's flags how a pixel names its colour, and WalkRecordRuns
 * decodes the record and hands its visible pixels to a callback. Drawing clips and blends in that
 * callback, while conversion rewrites the bank's own bytes through it. Comparison needs the
 * rectangles alone and never walks pixels.
 */
#include "plugins/blitter/spw.h"

#include "engine/media/spw_directory.h"

#include <algorithm>
#include <set>

namespace Velkgen::Blitter {

namespace {

// The top two bits of a run's control byte give its kind and the low six its length, so one run
// covers at most 63 pixels. With neither bit set the run is transparent and no pixel bytes follow
// it.
constexpr std::uint8_t kTranslucentRun = 0x80;
constexpr std::uint8_t kOpaqueRun = 0x40;
constexpr std::uint8_t kRunLength = 63;

// How a pixel names its colour.
struct PixelForm {
    enum Kind { Palette32, Palette16, Direct, None } kind = None;
    const std::uint8_t* palette = nullptr;
    // Bytes a pixel's colour takes in the record, without its level byte: one for a palette index,
    // two for a colour word. The walk steps by it, so it must agree with kind.
    std::size_t bytes = 1;

    std::uint16_t Colour(const std::uint8_t* p) const {
        switch (kind) {
        case Palette32:
            // An entry is four bytes wide here, with the colour word at its start: index 3 reads
            // at byte 12.
            return ReadColour(palette + 4 * static_cast<std::size_t>(*p));
        case Palette16:
            return ReadColour(palette + 2 * static_cast<std::size_t>(*p));
        default:
            return ReadColour(p);
        }
    }
};

// The flags are tested in order, so a palette wins over direct colour when both are set. With none
// of them kind stays None, which callers must rule out before they use the form.
PixelForm FormOf(const SpwDirectory& directory) {
    PixelForm form;
    if (directory.Flags() & kSprPalette1024) {
        form.kind = PixelForm::Palette32;
        form.palette = directory.Palette1024();
    } else if (directory.Flags() & kSprPalette512) {
        form.kind = PixelForm::Palette16;
        form.palette = directory.Palette512();
    } else if (directory.Flags() & kSprDirectColour) {
        form.kind = PixelForm::Direct;
        form.bytes = 2;
    }
    return form;
}

// Walks one face record pixel by pixel: pixel(x, y, level, pixel bytes) with level 32 for opaque
// pixels; a run of n opaque pixels is offered whole to run(x, y, n, pixel bytes) first, which answers
// whether it took it. False at bad data.
template <class Visit, class Run>
bool WalkRecordRuns(const SpwDirectory& span, const SpwFace& face, const PixelForm& form, Visit&& visit,
                    Run&& run) {
    const bool alpha = (span.Flags() & kSprAlpha) != 0;
    const std::size_t w = static_cast<std::size_t>(face.width), h = static_cast<std::size_t>(face.height);
    if (span.Flags() & kSprRunLength) {
        if (!span.Holds(face.data, 4 * h))
            return false;
        // Row offsets count from the end of the offset table, not from the start of the record.
        const std::uint8_t* rows = face.data + 4 * h;
        for (std::size_t row = 0; row < h; ++row) {
            const std::int32_t offset = SprReadInt32(face.data + 4 * row);
            if (offset < 0 || offset > span.End() - rows)
                return false;
            const std::uint8_t* p = rows + offset;
            std::size_t x = 0;
            while (x < w) {
                if (!span.Holds(p, 1))
                    return false;
                const std::uint8_t control = *p++;
                const std::size_t n = control & kRunLength;
                // A run may not cross the row's end: the runs, transparent ones included, must add
                // up to exactly w.
                if (x + n > w)
                    return false;
                // Tested before the opaque bit, so a control byte with both bits set is
                // translucent. With colour words, 0x85 means 5 pixels of a level byte and two
                // colour bytes each, 15 bytes in all.
                if (control & kTranslucentRun) {
                    if (!alpha || !span.Holds(p, n * (1 + form.bytes)))
                        return false;
                    for (std::size_t i = 0; i < n; ++i, p += 1 + form.bytes)
                        if (!visit(x + i, row, ClampLevel(p[0]), p + 1))
                            return true;
                } else if (control & kOpaqueRun) {
                    if (!span.Holds(p, n * form.bytes))
                        return false;
                    const std::uint8_t* q = p;
                    // p moves to the next control byte before the run is offered, so the walk goes
                    // on correctly whether run takes the pixels or they are visited singly from q.
                    p += n * form.bytes;
                    if (!run(x, row, n, q))
                        for (std::size_t i = 0; i < n; ++i, q += form.bytes)
                            if (!visit(x + i, row, 32, q))
                                return true;
                }
                x += n;
            }
        }
        return true;
    }
    const std::size_t pixelBytes = form.bytes + (alpha ? 1 : 0);
    if (!span.Holds(face.data, w * h * pixelBytes))
        return false;
    const std::uint8_t* p = face.data;
    for (std::size_t row = 0; row < h; ++row)
        for (std::size_t x = 0; x < w; ++x, p += pixelBytes) {
            int level = 32;
            const std::uint8_t* pixel = p;
            if (alpha) {
                // Stored levels of 31 and up become 32, so visitors here get 1 to 30 or 32.
                level = p[0] >= 31 ? 32 : p[0];
                pixel = p + 1;
            } else if (form.kind == PixelForm::Direct ? ReadColour(pixel) == 0 : *pixel == 0) {
                level = 0;
            }
            if (level == 0)
                continue;
            if (!visit(x, row, level, pixel))
                return true;
        }
    return true;
}

// The walk for visitors that need each pixel singly: the run callback declines every opaque run.
template <class Visit>
bool WalkRecord(const SpwDirectory& span, const SpwFace& face, const PixelForm& form, Visit&& visit) {
    return WalkRecordRuns(span, face, form, visit,
                          [](std::size_t, std::size_t, std::size_t, const std::uint8_t*) { return false; });
}

} // namespace

int SpwFrameCount(const SpwBankData* bank) {
    SpwDirectory directory;
    return directory.Open(bank) ? directory.FrameCount() : -1;
}

// A face the frame lacks is not an error: the result is true with out.present false, so callers
// must check both. out is reset first and holds no stale rectangle after a failure.
bool FindSpwFace(const SpwBankData* bank, int frame, int face, SpwFace& out) {
    SpwDirectory directory;
    SpwZoneRecord record;
    out = SpwFace();
    if (!directory.Open(bank))
        return false;
    switch (directory.Face(frame, face, record)) {
    case SpwLookup::None:
        return true;
    case SpwLookup::Found:
        out.present = true;
        out.width = record.width;
        out.height = record.height;
        out.x = record.x;
        out.y = record.y;
        out.data = record.data;
        return true;
    default:
        return false;
    }
}

bool DrawSpwFace(const SpwBankData* bank, const SprDest& dest, int frame, int face, const PixelLanes& lanes) {
    SpwFace record;
    // The pitch is in bytes and must be even, so that every row starts on a whole 16-bit pixel.
    if (!FindSpwFace(bank, frame, face, record) || dest.pixels == nullptr || dest.pitch % 2 != 0)
        return false;
    SpwDirectory span;
    span.Open(bank);
    const PixelForm form = FormOf(span);
    if (form.kind == PixelForm::None || (span.Flags() & kSprShadowWithoutLevel))
        return false;
    if (!record.present)
        return true;
    const NormalOp op{lanes};
    // Pixel (x, y) of the face lands on dest.pixels itself: with x = 10 the face's first column is
    // drawn at -10. The clip is in the same coordinates.
    const std::int64_t left = -std::int64_t{record.x}, top = -std::int64_t{record.y};
    // Opaque runs of colour words are the display's pixels already: copied whole, clipped.
    const auto run = [&](std::size_t x, std::size_t y, std::size_t n, const std::uint8_t* pixels) {
        if (form.kind != PixelForm::Direct)
            return false;
        const std::int64_t dy = top + static_cast<std::int64_t>(y);
        const std::int64_t from = left + static_cast<std::int64_t>(x);
        const std::int64_t first = std::max<std::int64_t>(from, dest.clipLeft);
        const std::int64_t last =
            std::min<std::int64_t>(from + static_cast<std::int64_t>(n) - 1, dest.clipRight);
        if (dy < dest.clipTop || dy > dest.clipBottom || first > last)
            return true;
        auto* dst = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(dest.pixels) +
                                                     static_cast<std::ptrdiff_t>(dy) * dest.pitch) +
                    first;
        // The source skips what the clip cut on the left: a run of 8 from -3 with clipLeft 0
        // starts 6 bytes in and draws at most 5 pixels.
        op.Opaque(dst, pixels + 2 * (first - from), static_cast<int>(last - first + 1));
        return true;
    };
    return WalkRecordRuns(
        span, record, form,
        [&](std::size_t x, std::size_t y, int level, const std::uint8_t* pixel) {
            const std::int64_t dx = left + static_cast<std::int64_t>(x),
                               dy = top + static_cast<std::int64_t>(y);
            if (dx < dest.clipLeft || dx > dest.clipRight || dy < dest.clipTop || dy > dest.clipBottom)
                return true;
            auto* dst = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(dest.pixels) +
                                                         static_cast<std::ptrdiff_t>(dy) * dest.pitch) +
                        dx;
            std::uint8_t colour[2];
            // The op takes colours as stored bytes, so a palette colour is looked up and written
            // back in that form.
            SprWriteWord(colour, form.Colour(pixel));
            const auto byteLevel = static_cast<std::uint8_t>(level);
            if (level >= 32)
                op.Opaque(dst, colour, 1);
            else
                op.Translucent(dst, colour, &byteLevel, 1);
            return true;
        },
        run);
}

// Only banks of colour words are changed; for other readable banks the answer is true with nothing
// done. Nothing here marks a bank as converted, so a second call would shift its colours again.
bool ConvertSpwColours(SpwBankData* bank) {
    SpwDirectory span;
    if (!span.Open(bank))
        return false;
    const int count = span.FrameCount();
    const PixelForm form = FormOf(span);
    if (form.kind != PixelForm::Direct)
        return true;
    std::set<const std::uint8_t*> done; // records that frames share are converted once
    for (int frame = 0; frame < count; ++frame)
        for (int face = 0; face < kSpwFaceCount; ++face) {
            SpwFace record;
            if (!FindSpwFace(bank, frame, face, record) || !record.present ||
                !done.insert(record.data).second)
                continue;
            WalkRecord(span, record, form, [](std::size_t, std::size_t, int, const std::uint8_t* pixel) {
                auto* p = const_cast<std::uint8_t*>(pixel);
                const std::uint16_t c = ReadColour(p);
                // Red and green move up one bit and blue stays, leaving green's new lowest bit 0:
                // 0x7FFF becomes 0xFFDF.
                SprWriteWord(p, static_cast<std::uint16_t>(((c & 0x7FE0) << 1) | (c & 0x001F)));
                return true;
            });
        }
    return true;
}

// Faces are compared only with the same face of the other frame; one that is absent or unreadable
// on either side cannot overlap.
bool SpwFramesOverlap(const SpwBankData* a, int aFrame, const SpwBankData* b, int bFrame) {
    for (int face = 0; face < kSpwFaceCount; ++face) {
        SpwFace i, j;
        if (!FindSpwFace(a, aFrame, face, i) || !FindSpwFace(b, bFrame, face, j) || !i.present || !j.present)
            continue;
        const int iLeft = -i.x, iTop = -i.y, iRight = i.width - i.x, iBottom = i.height - i.y;
        const int jLeft = -j.x, jTop = -j.y, jRight = j.width - j.x, jBottom = j.height - j.y;
        // Two spans overlap when the span covering both is shorter than their lengths together.
        // Both ends count as inside: 0..10 and 10..20 give 21 < 22 and overlap, while 0..10 and
        // 11..21 give 22 < 22 and do not.
        const bool across = std::max(iRight, jRight) - std::min(iLeft, jLeft) + 1 <
                            (iRight - iLeft + 1) + (jRight - jLeft + 1);
        const bool down = std::max(iBottom, jBottom) - std::min(iTop, jTop) + 1 <
                          (iBottom - iTop + 1) + (jBottom - jTop + 1);
        if (across && down)
            return true;
    }
    return false;
}

} // namespace Velkgen::Blitter
