// The blitter's entry points, in the order the library binds them.
#include "plugins/blitter/blitter.h"

#include "engine/media/spr.h"
#include "platform/library.h"
#include "plugins/blitter/bank_reader.h"
#include "plugins/blitter/draw.h"
#include "plugins/blitter/pixel_ops.h"
#include "plugins/blitter/spw.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace Velkgen {

namespace {

using namespace Blitter;

constexpr int kPaletteEntries = 256;

// The plug-in's own state, as a loaded library has.
struct BlitterState {
    // True only between a successful SprDll_Init and the next SprDll_Free or failed Init. Drawing
    // and the colour changes that need the screen format return 0 while it is false.
    bool started = false;
    // The format serves to convert colours from RGB555, the lanes to blend and scale colours
    // already in the screen's format. SprDll_Init sets both together.
    SprFormatDescriptor format;
    PixelLanes lanes;
};
BlitterState& State() {
    static BlitterState* state = new BlitterState; // a plug-in outlives the program's static objects
    return *state;
}

// A mask of 8 - loss ones, moved up by shift: green in RGB565 has shift 5 and loss 2, so six ones,
// 0x3F, become 0x07E0. The loss must not be above 8.
std::uint16_t FieldMask(int shift, int loss) {
    return static_cast<std::uint16_t>(((1u << (8 - loss)) - 1) << shift);
}

// 16-bit screens only: the screen format's components must fit the lanes of the blend.
signed char SprDll_Init(const char* /*processorName*/, const SprFormatDescriptor* format,
                        const SprAllocator* /*allocator*/) {
    BlitterState& state = State();
    // Cleared first, so a failed second Init leaves the blitter stopped instead of running on the
    // earlier format.
    state.started = false;
    // These limits keep FieldMask's shifts in range and give each component at least one bit.
    if (format == nullptr || format->mode == kSprModeTrueColour || format->redLoss > 7 ||
        format->greenLoss > 7 || format->blueLoss > 7 || format->redShift > 15 || format->greenShift > 15 ||
        format->blueShift > 15)
        return -1;
    PixelLanes lanes{FieldMask(format->redShift, format->redLoss),
                     FieldMask(format->greenShift, format->greenLoss),
                     FieldMask(format->blueShift, format->blueLoss)};
    if (!lanes.Usable())
        return -1;
    // Stored only once everything has passed, so a refused format never replaces the one in use.
    state.format = *format;
    state.lanes = lanes;
    state.started = true;
    return 0;
}

void SprDll_Free() {
    State().started = false;
}

// The shared path of the sprite draws: check the state, find the sprite, place it, run the op. The
// callers build their op before started is checked, but it is not run if the check fails. A result
// of 0 can still leave part of the sprite drawn, when bad data turns up midway.
template <class Op>
int Draw(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y, std::int32_t sprite,
         Op& op) {
    SpriteRecord record;
    if (!State().started || dest == nullptr || !FindSprite(bank, sprite, record))
        return 0;
    std::int64_t left, top;
    SpriteOrigin(record, x, y, left, top);
    return DrawSprite(record, *dest, left, top, op) ? 1 : 0;
}

int AFF_SPR(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y,
            std::int32_t sprite) {
    NormalOp op{State().lanes};
    return Draw(bank, dest, x, y, sprite, op);
}

int AFF_SPW(const SpwBankData* bank, const SprDest* dest, std::int32_t frame, std::int32_t face) {
    // Animation faces do not go through Draw, so its checks are repeated here.
    if (!State().started || dest == nullptr)
        return 0;
    return DrawSpwFace(bank, *dest, frame, face, State().lanes) ? 1 : 0;
}

int AFF_SPRTRS(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y,
               std::int32_t sprite, std::int32_t level) {
    // Clamped rather than masked: a level of 40 draws as 31 and a negative one as 0.
    TransparentOp op{State().lanes, std::clamp(level, 0, 31)};
    return Draw(bank, dest, x, y, sprite, op);
}

int AFF_SPRTRS50(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y,
                 std::int32_t sprite) {
    // 16 of 32 is half transparency.
    return AFF_SPRTRS(bank, dest, x, y, sprite, 16);
}

// Draws with the sprite's own alpha, as AFF_SPR does.
int AFF_SPRALPHA(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y,
                 std::int32_t sprite) {
    return AFF_SPR(bank, dest, x, y, sprite);
}

int AFF_SPRECL(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y,
               std::int32_t sprite, std::int32_t red, std::int32_t green, std::int32_t blue) {
    const PixelLanes& lanes = State().lanes;
    // Masked to 5 bits rather than clamped, so 32 counts as 0, not as full light. The shadow
    // colour below is treated the same way.
    LightOp op{lanes, lanes.SpreadLevels(red & 31, green & 31, blue & 31)};
    return Draw(bank, dest, x, y, sprite, op);
}

int AFF_SPROMB(const SprBankData* bank, const SprDest* dest, std::int32_t x, std::int32_t y,
               std::int32_t sprite, std::int32_t red, std::int32_t green, std::int32_t blue) {
    ShadowOp op{State().lanes, red & 31, green & 31, blue & 31};
    return Draw(bank, dest, x, y, sprite, op);
}

// RGB555 to the screen format: each component widened by (3 - its loss) bits and put in its place.
std::uint16_t ToScreen(std::uint16_t c) {
    // The bits gained by widening are zero: full green, 31, becomes 62 in a 6-bit field, not 63.
    const SprFormatDescriptor& f = State().format;
    auto place = [](int value, int shift, int loss) {
        return static_cast<std::uint32_t>(value << (3 - loss)) << shift;
    };
    return static_cast<std::uint16_t>(place((c >> 10) & 31, f.redShift, f.redLoss) |
                                      place((c >> 5) & 31, f.greenShift, f.greenLoss) |
                                      place(c & 31, f.blueShift, f.blueLoss));
}

// The start of the bank's 512-byte palette, just after the flags word, or null when the bank has
// none or is neither sprites nor animations. The bank must not be null; callers test that first.
std::uint8_t* Palette512(SprBankData* bank) {
    const std::uint32_t kind = SprBank_Kind(bank);
    BankSpan span;
    // The bank's own kind is passed back to OpenBank, so both kinds are accepted and only its size
    // checks matter.
    if ((kind != kSprKindSprites && kind != kSprKindAnimations) || !OpenBank(bank, kind, span) ||
        !(span.flags & kSprPalette512))
        return nullptr;
    return SprBank_Bytes(bank) + 4;
}

int SPR_CONVPAL32(SprBankData* bank) {
    std::uint8_t* palette = bank != nullptr && State().started ? Palette512(bank) : nullptr;
    if (palette == nullptr)
        return 0;
    // Converted in place, and nothing in the bank records it, so call this once per loaded
    // palette: a second call would read screen colours as RGB555.
    for (int i = 0; i < kPaletteEntries; ++i)
        SprWriteWord(palette + 2 * i, ToScreen(SprReadWord(palette + 2 * i)));
    return 1;
}

// The 1024-byte block: 256 int32 entries whose low 16 bits are a colour.
int SPR_CONVPAL16(std::uint8_t* palette) {
    if (palette == nullptr || !State().started)
        return 0;
    // Steps 4 bytes an entry, where SPR_CONVPAL32 steps 2.
    for (int i = 0; i < kPaletteEntries; ++i)
        SprWriteWord(palette + 4 * i, ToScreen(SprReadWord(palette + 4 * i)));
    return 1;
}

// 1 when the point is on a covered pixel of the sprite drawn at (x, y).
int GET_SPRZ(const SprBankData* bank, std::int32_t x, std::int32_t y, std::int32_t sprite,
             std::int32_t pointX, std::int32_t pointY) {
    SpriteRecord record;
    if (!FindSprite(bank, sprite, record))
        return 0;
    std::int64_t left, top;
    SpriteOrigin(record, x, y, left, top);
    // The sprite is drawn onto a one-pixel destination standing for the point. With its left edge
    // at 100 and the point at 103, it is drawn at -3, which puts its column 3 on that pixel.
    std::uint16_t pixel = 0;
    SprDest probe;
    probe.pixels = &pixel;
    ProbeOp op;
    DrawSprite(record, probe, left - pointX, top - pointY, op);
    // The answer is the op's hit flag, not what DrawSprite returns, so a pixel already found
    // counts even if the data after it is bad.
    return op.hit ? 1 : 0;
}

int GET_SPRT(const SprBankData* bank, std::int32_t sprite, std::int32_t* size) {
    SpriteRecord record;
    if (size == nullptr || !FindSprite(bank, sprite, record))
        return 0;
    // Writes two values, width then height, as stored in the bank, so they can be negative.
    size[0] = record.width;
    size[1] = record.height;
    return 1;
}

// Changes the stored position in the bank itself, which later draws use when x is
// kSprStoredPosition. Sprites that share this header move with it.
int MOD_SPROFF(SprBankData* bank, std::int32_t sprite, std::int32_t x, std::int32_t y) {
    SpriteRecord record;
    if (!FindSprite(bank, sprite, record))
        return 0;
    auto* header = const_cast<std::uint8_t*>(record.header);
    // Only 16 bits are stored and they are read back signed: 40000 returns as -25536. The header
    // pointer is already past any hot spot, so these places hold with or without one.
    SprWriteWord(header + 4, static_cast<std::uint16_t>(x));
    SprWriteWord(header + 6, static_cast<std::uint16_t>(y));
    return 1;
}

int GET_SPROFF(const SprBankData* bank, std::int32_t sprite, std::int32_t* offset) {
    SpriteRecord record;
    if (offset == nullptr || !FindSprite(bank, sprite, record))
        return 0;
    offset[0] = record.xOffset;
    offset[1] = record.yOffset;
    return 1;
}

// Sprites of a sprite bank, frames of an animation bank; 0 for anything unreadable.
int GET_NBSPR(const SprBankData* bank) {
    if (bank == nullptr)
        return 0;
    // Both counts are raised to at least 0, which turns SpriteCount's -1 for a bad table into no
    // sprites.
    if (SprBank_Kind(bank) == kSprKindAnimations)
        return std::max(0, SpwFrameCount(bank));
    BankSpan span;
    if (!OpenBank(bank, kSprKindSprites, span))
        return 0;
    return std::max(0, SpriteCount(span));
}

std::uint16_t To565(std::uint16_t c) {
    // Red and green move up one bit and blue stays. Green's new low bit is 0 and bit 15 is
    // dropped, so white, 0x7FFF, becomes 0xFFDF.
    return static_cast<std::uint16_t>(((c & 0x7FE0) << 1) | (c & 0x001F));
}

// Every colour word of the bank from RGB555 to RGB565, in place; sprites that share data once.
int CONV_SPR32_64(SprBankData* bank) {
    if (bank == nullptr)
        return 0;
    if (SprBank_Kind(bank) == kSprKindAnimations)
        return ConvertSpwColours(bank) ? 1 : 0;
    BankSpan span;
    if (!OpenBank(bank, kSprKindSprites, span))
        return 0;
    const int count = SpriteCount(span);
    // Headers already handled. Table entries may point to the same sprite, and converting twice
    // spoils its colours: full green 0x03E0 becomes 0x07C0, and a second pass would make that
    // 0x0F80, which spills into red.
    std::set<const std::uint8_t*> done;
    for (int n = 0; n < count; ++n) {
        SpriteRecord record;
        if (!FindSprite(bank, n, record) || record.width < 0 || record.height < 0 ||
            !done.insert(record.header).second)
            continue;
        const SpriteLayout layout = LayoutOf(span.flags);
        for (int row = 0; row < record.height; ++row) {
            if (layout == SpriteLayout::PlainAlpha) {
                const std::uint8_t* p = PlainRow(record, row);
                for (int x = 0; p != nullptr && x < record.width; ++x) {
                    // A plain pixel is a level byte and then its colour word, so the word starts
                    // one byte in.
                    auto* word = const_cast<std::uint8_t*>(p + 3 * x + 1);
                    SprWriteWord(word, To565(SprReadWord(word)));
                }
                continue;
            }
            if (layout == SpriteLayout::None)
                break;
            RowReader reader;
            // A row that cannot be opened is skipped and the rest of the sprite is still
            // converted.
            if (!reader.Open(record, row))
                continue;
            Run run;
            // Runs without colours, such as shadows, are still read, because Next has to step over
            // their control bytes to reach the following run.
            while (reader.Next(run))
                if (run.colours != nullptr)
                    for (int i = 0; i < run.length; ++i) {
                        std::uint8_t* word = reader.MutableColours(run) + 2 * i;
                        SprWriteWord(word, To565(SprReadWord(word)));
                    }
        }
    }
    return 1;
}

// Palette operations work on the 512-byte palette block.
int SPR_SAVPAL(const SprBankData* bank, std::uint8_t* saved) {
    // The cast only suits Palette512's parameter; the bank is read, not written. The screen format
    // plays no part in a plain copy, so saving and restoring work before SprDll_Init as well.
    const std::uint8_t* palette =
        bank != nullptr && saved != nullptr ? Palette512(const_cast<SprBankData*>(bank)) : nullptr;
    if (palette == nullptr)
        return 0;
    // The caller's buffer must have room for kSprPalette512Bytes.
    std::memcpy(saved, palette, kSprPalette512Bytes);
    return 1;
}

int SPR_RESTOPAL(SprBankData* bank, const std::uint8_t* saved) {
    std::uint8_t* palette = bank != nullptr && saved != nullptr ? Palette512(bank) : nullptr;
    if (palette == nullptr)
        return 0;
    std::memcpy(palette, saved, kSprPalette512Bytes);
    return 1;
}

// Each entry of the saved palette with its components scaled by factor / scale, into the bank.
int RecolourPalette(SprBankData* bank, const std::uint8_t* saved, int count, const int (&factor)[3],
                    int scale) {
    // Reads from the saved copy and writes to the bank, so repeated calls with other factors do
    // not build on one another. The saved entries must already be in the screen's format, since
    // the lanes split them by its masks.
    std::uint8_t* palette =
        bank != nullptr && saved != nullptr && State().started ? Palette512(bank) : nullptr;
    if (palette == nullptr)
        return 0;
    const PixelLanes& lanes = State().lanes;
    // Where each component sits once spread: red 32 bits up, green 16 bits up, blue in place. The
    // gaps leave room for the products below.
    const std::uint64_t fields[3] = {std::uint64_t{lanes.red} << 32, std::uint64_t{lanes.green} << 16,
                                     lanes.blue};
    // Entries from count on keep what the bank has now.
    for (int i = 0; i < std::clamp(count, 0, kPaletteEntries); ++i) {
        const std::uint64_t c = lanes.Spread(SprReadWord(saved + 2 * i));
        std::uint64_t out = 0;
        // Multiplied before dividing to keep precision, and the mask then drops the fraction that
        // falls below the field. In RGB565, green 41 scaled by 16/32 gives 20.
        for (int k = 0; k < 3; ++k)
            out |= (((c & fields[k]) * static_cast<std::uint64_t>(factor[k])) /
                    static_cast<std::uint64_t>(scale)) &
                   fields[k];
        SprWriteWord(palette + 2 * i, lanes.Join(out));
    }
    return 1;
}

int SPR_OMBREPAL(SprBankData* bank, std::uint8_t level, const std::uint8_t* saved) {
    // The share that stays: level 8 keeps 24/32, three quarters, level 0 changes nothing and 32 or
    // more gives black.
    const int keep = 32 - std::min<int>(level, 32);
    return RecolourPalette(bank, saved, kPaletteEntries, {keep, keep, keep}, 32);
}

int SPR_REPAL(SprBankData* bank, const std::uint8_t* saved, std::int32_t count, std::int32_t red,
              std::int32_t green, std::int32_t blue) {
    // Divided by 31, the largest factor the mask allows, so 31 leaves a component as it was.
    return RecolourPalette(bank, saved, count, {red & 31, green & 31, blue & 31}, 31);
}

// 1 when the two sprites' rectangles, drawn at their positions, share a pixel.
int SPR_COLLISION(const SprBankData* a, std::int32_t ax, std::int32_t ay, std::int32_t aSprite,
                  const SprBankData* b, std::int32_t bx, std::int32_t by, std::int32_t bSprite) {
    SpriteRecord i, j;
    if (!FindSprite(a, aSprite, i) || !FindSprite(b, bSprite, j) || i.width <= 0 || i.height <= 0 ||
        j.width <= 0 || j.height <= 0)
        return 0;
    std::int64_t iLeft, iTop, jLeft, jTop;
    SpriteOrigin(i, ax, ay, iLeft, iTop);
    SpriteOrigin(j, bx, by, jLeft, jTop);
    // Right and bottom edges are exclusive: a sprite at 0 with width 10 does not touch one at 10.
    // Only rectangles are compared, so uncovered pixels in the corners count too.
    const bool across = iLeft < jLeft + j.width && jLeft < iLeft + i.width;
    const bool down = iTop < jTop + j.height && jTop < iTop + i.height;
    return across && down ? 1 : 0;
}

int SPW_COLLISION(const SpwBankData* a, std::int32_t aFrame, const SpwBankData* b, std::int32_t bFrame) {
    return SpwFramesOverlap(a, aFrame, b, bFrame) ? 1 : 0;
}

} // namespace

void Blitter_RegisterBuiltIn() {
    // The library looks functions up by these strings and calls them through the pointers, so a
    // name or signature must change on both sides together.
    const std::vector<platform::LibraryExport> exports = {
        platform::ExportOf("SprDll_Init", &SprDll_Init),
        platform::ExportOf("SprDll_Free", &SprDll_Free),
        platform::ExportOf("AFF_SPR", &AFF_SPR),
        platform::ExportOf("AFF_SPW", &AFF_SPW),
        platform::ExportOf("AFF_SPRTRS50", &AFF_SPRTRS50),
        platform::ExportOf("AFF_SPRTRS", &AFF_SPRTRS),
        platform::ExportOf("AFF_SPRALPHA", &AFF_SPRALPHA),
        platform::ExportOf("AFF_SPRECL", &AFF_SPRECL),
        platform::ExportOf("AFF_SPROMB", &AFF_SPROMB),
        platform::ExportOf("SPR_CONVPAL32", &SPR_CONVPAL32),
        platform::ExportOf("SPR_CONVPAL16", &SPR_CONVPAL16),
        platform::ExportOf("GET_SPRZ", &GET_SPRZ),
        platform::ExportOf("GET_SPRT", &GET_SPRT),
        platform::ExportOf("MOD_SPROFF", &MOD_SPROFF),
        platform::ExportOf("GET_SPROFF", &GET_SPROFF),
        platform::ExportOf("GET_NBSPR", &GET_NBSPR),
        platform::ExportOf("CONV_SPR32_64", &CONV_SPR32_64),
        platform::ExportOf("SPR_RESTOPAL", &SPR_RESTOPAL),
        platform::ExportOf("SPR_SAVPAL", &SPR_SAVPAL),
        platform::ExportOf("SPR_OMBREPAL", &SPR_OMBREPAL),
        platform::ExportOf("SPR_REPAL", &SPR_REPAL),
        platform::ExportOf("SPR_COLLISION", &SPR_COLLISION),
        platform::ExportOf("SPW_COLLISION", &SPW_COLLISION),
    };
    // Both names lead to the same functions and so to one BlitterState: starting or stopping the
    // plug-in under one name does so for the other.
    platform::RegisterLibrary(kSprPlugInPentiumPro, exports);
    platform::RegisterLibrary(kSprPlugInPentium, exports);
}

} // namespace Velkgen
