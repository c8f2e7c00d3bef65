/*
 * Reads a TGA file whole, checks its header and copies or expands the pixels into a new buffer
 * with the order of the rows reversed; the bytes within a pixel keep the file's order. PixelSource
 * walks the bytes for both the plain and the run-length branch and keeps the offset that the
 * traces report. A bad header or a packet past the picture fails the load, while pixel data that
 * ends early still succeeds with the rest left zero. The outputs are cleared on entry and filled
 * only at the end.
 */
#include "game2/core/tga_pixels.h"

#include "game2/core/data_file.h"
#include "game2/core/trace.h"

#include "engine/3d/tga.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::int32_t kHeaderSize = 18;

std::uint32_t U16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}

// The file's bytes after the header, read whole; the offsets reported are the file's.
class PixelSource {
public:
    PixelSource(std::vector<std::uint8_t> bytes, std::size_t start) : bytes_(std::move(bytes)), at_(start) {}
    // Copies n bytes; false when the file ended first (what is missing stays as it was).
    bool Take(std::uint8_t* out, std::size_t n) {
        // The start may lie past the end when the header announces an ID field or colour map
        // longer than the file. The min makes that 0 bytes left, where a plain subtraction would
        // wrap to a huge number.
        const std::size_t left = bytes_.size() - std::min(at_, bytes_.size());
        const std::size_t got = std::min(n, left);
        std::memcpy(out, bytes_.data() + at_, got);
        at_ += got;
        return got == n;
    }
    bool TakeByte(std::uint8_t& out) { return Take(&out, 1); }
    std::size_t Offset() const { return at_; }
    std::size_t Left() const { return bytes_.size() - std::min(at_, bytes_.size()); }
    // The areas of a file of the format's second version lie between the pixels and its footer.
    bool EndsInFooter() const {
        // The size is tested first, so that the 26 bytes looked at never begin before the buffer.
        return bytes_.size() >= 26 && Velkgen::TgaIsFooter(bytes_.data() + bytes_.size() - 26);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t at_;
};

// Bottom-up rows: the file's pixel i lands in row height - 1 - i / width of the buffer.
std::uint8_t* PixelAt(std::uint8_t* buffer, std::size_t index, std::size_t width, std::size_t height,
                      std::size_t pixelBytes) {
    // In a picture 4 wide and 3 high, index 1 goes to row 2, column 1, which is pixel 9 of the
    // buffer. The index must be below width * height, or the row wraps round.
    const std::size_t row = height - 1 - index / width;
    return buffer + (row * width + index % width) * pixelBytes;
}

} // namespace

bool LoadTgaPixels(const char* path, std::int32_t& width, std::int32_t& height, std::int32_t& bitsPerPixel,
                   std::unique_ptr<std::uint8_t[]>& pixels) {
    width = height = bitsPerPixel = 0;
    pixels.reset();
    DataFile file;
    if (path == nullptr || !file.Open(path, DataFile::OpenRead) ||
        !file.WithinLimit(platform::bounds::kGamePicture))
        return false;
    const std::int32_t size = file.GetSize();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(size, 0)));
    const std::int32_t got =
        bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    file.Close();
    // A short read shrinks the buffer to what arrived, so the checks below count only bytes really
    // read.
    bytes.resize(static_cast<std::size_t>(std::max(got, 0)));
    if (bytes.size() < kHeaderSize) {
        Trace("LoadTgaPixels(%s): header cut short at offset %zu\n", path, bytes.size());
        return false;
    }
    const std::uint8_t* header = bytes.data();
    const std::uint8_t type = header[2];
    if (type != 2 && type != 10)
        return false;
    const std::uint32_t w = U16(header + 12), h = U16(header + 14);
    const std::int32_t depth = header[16];
    if (depth != 15 && depth != 16 && depth != 24 && depth != 32) {
        Trace("LoadTgaPixels(%s): %d bits per pixel at offset 16\n", path, depth);
        return false;
    }
    // With both sides held to 2048 and at most 4 bytes a pixel, the buffer below stays within
    // 16,777,216 bytes.
    if (w > kPictureSizeLimit || h > kPictureSizeLimit) {
        Trace("Warning: %s is %u x %u, more than the %d x %d the game takes: not read\n", path, w, h,
              kPictureSizeLimit, kPictureSizeLimit);
        return false;
    }
    // The image ID field and any colour map come before the pixels.
    const std::size_t mapEntryBytes = (header[7] + 7u) / 8u;
    // An ID field of 10 bytes and a map of 256 entries of 24 bits put the pixels at 18 + 10 + 256
    // * 3 = 796. The map's length is counted only when header byte 1 says there is one.
    const std::size_t start =
        kHeaderSize + header[0] + (header[1] != 0 ? U16(header + 5) * mapEntryBytes : 0);
    // Rounded up to whole bytes, so 15 bits take 2 bytes just as 16 do.
    const std::size_t pixelBytes = (static_cast<std::size_t>(depth) + 7) / 8;
    const std::size_t count = static_cast<std::size_t>(w) * h;
    // The empty parentheses zero the buffer, and the pixels a short file lacks stay black because
    // of that.
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[count * pixelBytes]());
    if (buffer == nullptr)
        return false;
    // The header's values are all taken by now, since the bytes move into the source here.
    PixelSource source(std::move(bytes), start);
    bool complete = true;
    // The file's first row goes to the last row of the buffer. A row cut short keeps the part that
    // was there, and the loop ends after it.
    if (type == 2) {
        for (std::size_t row = 0; row < h && complete; ++row)
            complete = source.Take(buffer.get() + (h - 1 - row) * w * pixelBytes, w * pixelBytes);
    } else {
        // Packets may run on from one row into the next, never past the last pixel.
        std::uint8_t pixel[4] = {};
        for (std::size_t done = 0; done < count && complete;) {
            const std::size_t packetOffset = source.Offset();
            std::uint8_t head = 0;
            if (!source.TakeByte(head)) {
                complete = false;
                break;
            }
            // The low seven bits hold the count less one and the top bit tells the kind: 0x83
            // repeats one pixel four times, 0x03 is followed by four pixels of their own.
            const std::size_t n = (head & 0x7Fu) + 1u;
            // Tested before the packet writes anything, which keeps every index given to PixelAt
            // inside the picture.
            if (done + n > count) {
                Trace("LoadTgaPixels(%s): packet of %zu pixels past the picture at offset %zu\n", path, n,
                      packetOffset);
                return false;
            }
            if ((head & 0x80) != 0) {
                complete = source.Take(pixel, pixelBytes);
                // A repeated pixel that is itself cut short is not written at all.
                if (!complete)
                    break;
                for (std::size_t k = 0; k < n; ++k, ++done)
                    std::memcpy(PixelAt(buffer.get(), done, w, h, pixelBytes), pixel, pixelBytes);
            } else {
                for (std::size_t k = 0; k < n && complete; ++k, ++done)
                    complete = source.Take(PixelAt(buffer.get(), done, w, h, pixelBytes), pixelBytes);
            }
        }
    }
    if (!complete)
        Trace("Warning: %s is cut short at offset %zu: its missing pixels are left black\n", path,
              source.Offset());
    else if (const std::size_t left = source.Left(); left > 0 && !source.EndsInFooter())
        Trace("%s",
              Velkgen::TgaSurplusWarning(path, left, source.Offset(), w, h, static_cast<std::uint32_t>(depth))
                  .c_str());
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    bitsPerPixel = depth;
    pixels = std::move(buffer);
    return true;
}
