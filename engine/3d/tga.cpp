/*
 * Decodes TGA pictures from a stream into surfaces that the caller has made and locked. The header
 * is read first; the caller picks formats and sizes from it, reads the colour map if it wants it,
 * then the pixels. The header also carries the source name for messages and a running count of
 * bytes consumed, by which the pixel reader knows what is left to skip. Headers and packets that
 * cannot be honoured throw CException, while data that merely stops early ends the read quietly.
 * Bytes left over after the picture give a debug warning.
 */
#include "engine/3d/tga.h"

#include "engine/3d/exception.h"
#include "platform/debug_sink.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <vector>

namespace Velkgen {

namespace {

// The offset names the field to blame, not the read position: 2 for the image type, 12 for the
// size, 16 for the depth. A message reads like "a.tga: header at byte 2: ...".
[[noreturn]] void Fail(const TgaHeader& header, const char* record, std::uint64_t offset,
                       const std::string& problem) {
    throw CException(header.source + ": " + record + " at byte " + std::to_string(offset) + ": " + problem);
}

// Reads up to `count` bytes; returns how many came.
std::size_t ReadBytes(std::istream& stream, TgaHeader& header, void* to, std::size_t count) {
    if (count == 0 || !stream.good())
        return 0;
    stream.read(static_cast<char*>(to), static_cast<std::streamsize>(count));
    const auto got = static_cast<std::size_t>(stream.gcount());
    // Counts what came, not what was asked for, so the position stays true after a short read;
    // TgaRead relies on it.
    header.position += got;
    return got;
}

// Reads instead of seeking, so it works on streams that cannot seek and keeps header.position in
// step. 600 bytes go as 256, 256 and 88; the end of the stream stops it without an error.
void SkipBytes(std::istream& stream, TgaHeader& header, std::uint64_t count) {
    char scratch[256];
    while (count > 0) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof scratch));
        if (ReadBytes(stream, header, scratch, chunk) != chunk)
            return;
        count -= chunk;
    }
}

// Bytes of one pixel or entry; 15 bits take 2 bytes.
std::uint32_t BytesOf(std::uint32_t bits) {
    return bits == 15 ? 2 : bits / 8;
}

bool IsSupportedDepth(std::uint32_t bits) {
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

bool IsColorMapped(const TgaHeader& header) {
    return header.imageType == kTgaColorMapped || header.imageType == kTgaColorMappedRle;
}

std::uint64_t ColorMapOffset(const TgaHeader& header) {
    return kTgaHeaderBytes + std::uint64_t{header.idLength};
}

// Where the pixels start: after the colour map that a colour-mapped picture always reads, or that any
// other picture carries when its colour-map type says so.
std::uint64_t PixelDataOffset(const TgaHeader& header) {
    std::uint64_t offset = ColorMapOffset(header);
    // Entry sizes round up to whole bytes, so 15 bits take 2. An ID field of 10 bytes and 256
    // entries of 24 bits put the pixels at 18 + 10 + 768 = 796.
    if (IsColorMapped(header) || header.colorMapType != 0)
        offset += std::uint64_t{header.colorMapLength} * ((header.colorMapEntrySize + 7u) / 8u);
    return offset;
}

// Words are stored low byte first; building them from bytes works for any host byte order and
// alignment. 0x40 0x01 gives 320.
std::uint16_t Word(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Row of the picture that the n-th stored row goes to.
std::uint32_t DestinationRow(const TgaHeader& header, std::uint32_t n) {
    // Without the top-down bit the bottom row is stored first: with a height of 100, stored row 0
    // goes to row 99. n must be below the height, or the subtraction wraps.
    return (header.imageDescriptor & kTgaTopDown) ? n : header.height - 1u - n;
}

// Runs before any pixel is written; the row readers rely on it for their bounds and do not check
// the surface again.
void CheckPicture(const TgaHeader& header, const CSurface& image) {
    if (header.imageType != kTgaColorMapped && header.imageType != kTgaTrueColor &&
        header.imageType != kTgaColorMappedRle && header.imageType != kTgaTrueColorRle)
        Fail(header, "header", 2,
             "image type " + std::to_string(header.imageType) +
                 " is not read (only colour-mapped and true-colour pictures, raw or run-length)");
    if (!IsSupportedDepth(header.pixelDepth))
        Fail(header, "header", 16,
             "pixel depth of " + std::to_string(header.pixelDepth) +
                 " bits is not supported (8, 15, 16, 24 or 32)");
    // The surface may be larger than the picture, whose rows then fill its top left corner. Only
    // bytes per pixel are compared, so a 15-bit picture fits a surface of 2-byte pixels.
    if (image.pixels == nullptr || image.width < header.width || image.height < header.height ||
        image.BytesPerPixel() != BytesOf(header.pixelDepth))
        Fail(header, "header", 12,
             "a picture of " + std::to_string(header.width) + " x " + std::to_string(header.height) + " at " +
                 std::to_string(header.pixelDepth) + " bits does not fit the surface of " +
                 std::to_string(image.width) + " x " + std::to_string(image.height) + " at " +
                 std::to_string(image.format.bitsPerPixel) + " bits" +
                 (image.pixels == nullptr ? " (not locked)" : ""));
}

// Reads straight into the surface. When the stream ends early, the rows not reached keep what they
// held, which for a bottom-up picture are the top ones.
void ReadRawRows(std::istream& stream, TgaHeader& header, CSurface& image, std::size_t rowBytes) {
    for (std::uint32_t n = 0; n < header.height; ++n)
        if (ReadBytes(stream, header, image.Row(DestinationRow(header, n)), rowBytes) != rowBytes)
            return;
}

// Unpacks into a block in stored order first, because a packet may run across the end of a row and
// the next stored row may lie above it in the surface.
void ReadRunLengthRows(std::istream& stream, TgaHeader& header, CSurface& image, std::size_t rowBytes,
                       std::uint32_t pixelBytes) {
    const std::size_t total = rowBytes * header.height;
    std::vector<std::uint8_t> block;
    try {
        // The zeros stand in for pixels a short stream never delivers; the final copy writes every
        // row, so these overwrite the surface too.
        block.assign(total, 0);
    } catch (const std::bad_alloc&) {
        Fail(header, "header", 12,
             "no memory for the " + std::to_string(total) + " bytes of a run-length picture of " +
                 std::to_string(header.width) + " x " + std::to_string(header.height));
    }
    std::size_t filled = 0;
    std::uint8_t pixel[4];
    while (filled < total) {
        const std::uint64_t packetOffset = header.position;
        std::uint8_t packet;
        if (ReadBytes(stream, header, &packet, 1) != 1)
            break;
        // The low seven bits hold the count less one, giving 1 to 128 pixels; the top bit tells a
        // run from literal pixels. 0x83 repeats one pixel 4 times, 0x03 is followed by 4 separate
        // pixels.
        const std::size_t count = (packet & 0x7fu) + 1u;
        const std::size_t bytes = count * pixelBytes;
        // Checked before anything is written, as the block has room for exactly the picture.
        // Complete packets add whole pixels, so the count left in the message is exact.
        if (bytes > total - filled)
            Fail(header, "run-length packet", packetOffset,
                 std::to_string(count) + " pixels run past the end of the picture (" +
                     std::to_string((total - filled) / pixelBytes) + " left)");
        if (packet & 0x80) {
            // Four bytes are enough for the pixel, since CheckPicture lets through at most 32
            // bits.
            if (ReadBytes(stream, header, pixel, pixelBytes) != pixelBytes)
                break;
            for (std::size_t i = 0; i < count; ++i)
                std::memcpy(block.data() + filled + i * pixelBytes, pixel, pixelBytes);
            filled += bytes;
        } else {
            const std::size_t got = ReadBytes(stream, header, block.data() + filled, bytes);
            filled += got;
            if (got != bytes)
                break;
        }
    }
    for (std::uint32_t n = 0; n < header.height; ++n)
        std::memcpy(image.Row(DestinationRow(header, n)), block.data() + n * rowBytes, rowBytes);
}

// Bytes left in the stream from its position, when the stream can tell.
std::optional<std::uint64_t> RemainingBytes(std::istream& stream) {
    const std::istream::pos_type here = stream.tellg();
    if (here == std::istream::pos_type(-1))
        return std::nullopt;
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    // Seeking or telling may have set error bits, and a failed stream would refuse the seek back.
    stream.clear();
    stream.seekg(here);
    // Any doubt counts as unknown, and callers then skip their size checks rather than refuse the
    // picture.
    if (end == std::istream::pos_type(-1) || end < here || !stream.good()) {
        stream.clear();
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(end - here);
}

// The fewest bytes after the header that can hold the ID field, the colour map and the picture it
// announces: every pixel for raw data; for run-length data (and any other coding) one packet byte and one
// pixel per 128 pixels.
std::uint64_t LeastDataBytes(const TgaHeader& header) {
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    const std::uint64_t pixelBytes = BytesOf(header.pixelDepth);
    // 100 x 100 pixels at 24 bits need 30000 bytes raw, but run-length coding could do with 79
    // packets of 4 bytes, 316 in all.
    const std::uint64_t data = header.imageType == kTgaColorMapped || header.imageType == kTgaTrueColor
                                   ? pixels * pixelBytes
                                   : (pixels + 127) / 128 * (1 + pixelBytes);
    // The header's own 18 bytes come off because the count compared with this is taken just after
    // the header.
    return PixelDataOffset(header) - kTgaHeaderBytes + data;
}

// Refuses a header whose picture cannot be in the bytes the stream holds after it (`left`, when the
// stream can tell), before any caller makes a surface of its size.
void CheckDataSize(const TgaHeader& header, std::optional<std::uint64_t> left) {
    // Other image types are refused when read, but callers make the surface first: they are held to the
    // run-length minimum, the least any coding of them can take.
    if (!left || !IsSupportedDepth(header.pixelDepth))
        return;
    const std::uint64_t least = LeastDataBytes(header);
    if (*left >= least)
        return;
    // The raw size is exact, the run-length one a lower bound, and the message words them
    // differently.
    const bool raw = header.imageType == kTgaColorMapped || header.imageType == kTgaTrueColor;
    Fail(header, "header", 12,
         "a picture of " + std::to_string(header.width) + " x " + std::to_string(header.height) + " at " +
             std::to_string(header.pixelDepth) + " bits needs " + (raw ? "" : "at least ") +
             std::to_string(least) + " bytes after byte " + std::to_string(kTgaHeaderBytes) +
             ", the file holds " + std::to_string(*left));
}

// Bytes after the picture that its header does not account for, told once per file.
void TellSurplus(std::istream& stream, const TgaHeader& header) {
    const std::optional<std::uint64_t> left = RemainingBytes(stream);
    if (!left || *left == 0)
        return;
    // A file that ends in a TGA footer may well carry more data after its picture, so it gets no
    // warning. With at least 26 bytes left, the seek back from the end cannot reach into the
    // picture.
    if (*left >= 26) {
        std::uint8_t last[26];
        const std::istream::pos_type here = stream.tellg();
        stream.seekg(-26, std::ios::end);
        stream.read(reinterpret_cast<char*>(last), sizeof last);
        const bool footer = stream.gcount() == sizeof last && TgaIsFooter(last);
        // Reading up to the end may have set error bits; they are cleared and the position
        // restored, so the stream is left where the picture ended.
        stream.clear();
        stream.seekg(here);
        if (footer)
            return;
    }
    static std::mutex lock;
    static std::set<std::string> told;
    {
        // The set is shared by all threads. The lock ends with this block, so the debug output
        // runs without holding it.
        std::lock_guard held(lock);
        if (!told.insert(header.source).second)
            return;
    }
    platform::OutputDebugString(TgaSurplusWarning(header.source, *left, header.position, header.width,
                                                  header.height, header.pixelDepth),
                                platform::DebugKind::Warning);
}

} // namespace

// Leaves the stream just past the ID field, where the colour map or the pixels begin. The position
// counts from where the stream stood at the call, and the source is set before the first read so
// that failures can name it.
void TgaReadHeader(std::istream& stream, TgaHeader& header, std::string_view source) {
    header = TgaHeader();
    header.source = source;
    std::uint8_t b[kTgaHeaderBytes];
    const std::size_t got = ReadBytes(stream, header, b, sizeof b);
    if (got != sizeof b)
        Fail(header, "header", got, "the file ends after " + std::to_string(got) + " of 18 header bytes");
    header.idLength = b[0];
    header.colorMapType = b[1];
    header.imageType = b[2];
    header.firstEntryIndex = Word(b + 3);
    header.colorMapLength = Word(b + 5);
    header.colorMapEntrySize = b[7];
    header.xOrigin = Word(b + 8);
    header.yOrigin = Word(b + 10);
    header.width = Word(b + 12);
    header.height = Word(b + 14);
    header.pixelDepth = b[16];
    header.imageDescriptor = b[17];
    // Measured before the ID field is skipped: a stream that ends inside it can no longer tell.
    const std::optional<std::uint64_t> left = RemainingBytes(stream);
    // A picture without a row or a column holds nothing any of its uses can draw (one of a type not read
    // is told so when read).
    const bool readType = header.imageType == kTgaColorMapped || header.imageType == kTgaTrueColor ||
                          header.imageType == kTgaColorMappedRle || header.imageType == kTgaTrueColorRle;
    if (readType && (header.width == 0 || header.height == 0))
        Fail(header, "header", 12,
             "a picture of " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                 " holds no pixel");
    SkipBytes(stream, header, header.idLength);
    // The bytes were counted before the ID field was skipped, and the minimum includes that field,
    // so the two match.
    CheckDataSize(header, left);
}

namespace {

// Pixels and colour-map entries share their formats by depth but for 8 and 16 bits.
CPixelFormat FormatByDepth(std::uint32_t bits, std::uint32_t eightBits, std::uint32_t sixteenBits) {
    // A depth outside the list gives a default-constructed format, not an error; the depth is
    // refused later, when the colour map or the pixels are read.
    CPixelFormat format;
    switch (bits) {
    case 8:
        return format.SetNamed(eightBits);
    case 15:
    case 16:
        return format.SetNamed(sixteenBits);
    case 24:
        return format.SetNamed(kFormatR8G8B8);
    case 32:
        return format.SetNamed(kFormatA8R8G8B8);
    default:
        return format;
    }
}

} // namespace

// At 16 bits the colour-map type decides, not the image type: any non-zero type gives
// kFormatPalette16, otherwise kFormatR5G5B5. 8 bits give kFormatPalette8 either way.
CPixelFormat TgaPixelFormat(const TgaHeader& header) {
    return FormatByDepth(header.pixelDepth, kFormatPalette8,
                         header.colorMapType != 0 ? kFormatPalette16 : kFormatR5G5B5);
}

CPixelFormat TgaColorMapFormat(const TgaHeader& header) {
    return FormatByDepth(header.colorMapEntrySize, kFormatR3G3B2, kFormatR5G5B5);
}

// Call it straight after TgaReadHeader: it reads from where the stream stands. For a picture that
// is not colour-mapped it touches neither stream nor table, and TgaRead skips any map that is
// there.
void TgaReadColorMap(std::istream& stream, TgaHeader& header, CSurface& table) {
    if (!IsColorMapped(header))
        return;
    const std::uint64_t offset = ColorMapOffset(header);
    if (!IsSupportedDepth(header.colorMapEntrySize))
        Fail(header, "header", 7,
             "colour-map entries of " + std::to_string(header.colorMapEntrySize) +
                 " bits are not supported (8, 15, 16, 24 or 32)");
    const std::uint32_t entryBytes = BytesOf(header.colorMapEntrySize);
    if (table.pixels == nullptr || table.BytesPerPixel() != entryBytes)
        Fail(header, "colour map", offset,
             "entries of " + std::to_string(header.colorMapEntrySize) +
                 " bits do not fit a colour table of " + std::to_string(table.format.bitsPerPixel) + " bits" +
                 (table.pixels == nullptr ? " (not addressable)" : ""));
    // Summed in 32 bits, as two 16-bit values can pass 65535. First entry 16 with 240 entries ends
    // at 256, which just fits a table 256 wide.
    const std::uint32_t end = std::uint32_t{header.firstEntryIndex} + header.colorMapLength;
    if (end > table.width)
        Fail(header, "colour map", offset,
             "entries " + std::to_string(header.firstEntryIndex) + " to " + std::to_string(end) +
                 " (exclusive) do not fit a colour table of " + std::to_string(table.width) + " entries");

    auto* row = static_cast<std::uint8_t*>(table.pixels);
    // Clears the whole first row, so entries before the first, after the last, or cut off by a
    // short stream are 0.
    std::memset(row, 0, std::size_t{table.width} * entryBytes);
    // Entries keep their index, so a pixel value looks up its colour without an offset: with
    // 4-byte entries, first index 16 starts at byte 64.
    ReadBytes(stream, header, row + std::size_t{header.firstEntryIndex} * entryBytes,
              std::size_t{header.colorMapLength} * entryBytes);
}

void TgaRead(std::istream& stream, TgaHeader& header, CSurface& image) {
    CheckPicture(header, image);
    // The colour map of a true-colour picture (or one the caller did not read) is not pixel data.
    const std::uint64_t start = PixelDataOffset(header);
    // If TgaReadColorMap has consumed the map, the position already equals the start and nothing
    // is skipped.
    if (header.position < start)
        SkipBytes(stream, header, start - header.position);

    const std::uint32_t pixelBytes = BytesOf(header.pixelDepth);
    const std::size_t rowBytes = std::size_t{pixelBytes} * header.width;
    if (rowBytes == 0 || header.height == 0)
        return;
    // CheckPicture has let through four image types, so what is left for the other branch is the
    // two run-length ones.
    if (header.imageType == kTgaColorMapped || header.imageType == kTgaTrueColor)
        ReadRawRows(stream, header, image, rowBytes);
    else
        ReadRunLengthRows(stream, header, image, rowBytes, pixelBytes);
    TellSurplus(stream, header);
}

bool TgaIsFooter(const std::uint8_t* last26) {
    static constexpr char kSignature[] = "TRUEVISION-XFILE."; // and its NUL
    // The signature fills bytes 8 to 25: 17 characters and the NUL make 18, and 8 + 18 = 26. The
    // caller must supply all 26 bytes.
    return std::memcmp(last26 + 8, kSignature, sizeof kSignature) == 0;
}

// TellSurplus passes header.position as the offset, which is the first byte after the picture.
std::string TgaSurplusWarning(std::string_view source, std::uint64_t surplus, std::uint64_t offset,
                              std::uint32_t width, std::uint32_t height, std::uint32_t bits) {
    return "warning: " + std::string(source) + ": " + std::to_string(surplus) +
           " bytes follow the picture from byte " + std::to_string(offset) + ", more than its header's " +
           std::to_string(width) + " x " + std::to_string(height) + " at " + std::to_string(bits) +
           " bits per pixel needs: the header does not say what the file holds\n";
}

} // namespace Velkgen
