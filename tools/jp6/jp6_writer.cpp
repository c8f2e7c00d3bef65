/*
 * Encodes RGB pictures as JPEG streams in memory with libjpeg and joins six of them into a
 * panorama: a header with the mark and a 32-bit size per face, then the streams end to end. No
 * offset is stored, so ReadLayout adds up the sizes to find each stream, and a stream's length and
 * its size field have to change together. Damaged starts from that layout and spoils a copy.
 */
#include "tools/jp6/jp6_writer.h"

#include "tools/input_bounds.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <jpeglib.h>
#include <stdexcept>

namespace Velkgen::Jp6Tool {

namespace {

void Put32(Bytes& out, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k)
        out[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
}

std::uint32_t Get32(const Bytes& in, std::size_t at) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would not
    // fit after << 24.
    return static_cast<std::uint32_t>(in[at]) | static_cast<std::uint32_t>(in[at + 1]) << 8 |
           static_cast<std::uint32_t>(in[at + 2]) << 16 | static_cast<std::uint32_t>(in[at + 3]) << 24;
}

// Where the entropy-coded data of a stream starts: after its first start-of-scan segment.
std::size_t ScanDataStart(const std::uint8_t* stream, std::size_t size) {
    for (std::size_t i = 2; i + 4 <= size;) {
        if (stream[i] != 0xFF)
            break;
        const std::uint8_t marker = stream[i + 1];
        const std::size_t length = static_cast<std::size_t>(stream[i + 2]) << 8 | stream[i + 3];
        if (marker == 0xDA)
            return i + 2 + length;
        // The length counts its own two bytes but not the marker's: FF E0 00 10 at position 2
        // gives 16, so the next segment is at 20.
        i += 2 + length;
    }
    throw std::runtime_error("velk_jp6: a stream has no start of scan");
}

} // namespace

Bytes EncodeJpeg(const HnmTool::RgbPicture& picture, const JpegOptions& options) {
    if (picture.width <= 0 || picture.height <= 0)
        throw std::runtime_error("velk_jp6: an empty picture");
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates and grows the memory itself; buffer and size are
    // final after jpeg_finish_compress, and the memory is then ours to free.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(picture.width);
    c.image_height = static_cast<JDIMENSION>(picture.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    if (options.grey)
        jpeg_set_colorspace(&c, JCS_GRAYSCALE);
    jpeg_set_quality(&c, options.quality, TRUE);
    // The defaults halve the colour components both ways; factors of 1 keep them at full size. A
    // grey picture has a single component, so it is passed over.
    if (!options.grey && !options.subsampled)
        for (int k = 0; k < 3; ++k)
            c.comp_info[k].h_samp_factor = c.comp_info[k].v_samp_factor = 1;
    // The scan script depends on the components, so this has to follow the choice of colour space.
    if (options.progressive)
        jpeg_simple_progression(&c);
    c.restart_in_rows = options.restartRows;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.At(0, static_cast<int>(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes EncodeJp6(const std::array<Bytes, kFaces>& streams) {
    Bytes out(kHeaderSize, 0);
    const char magic[] = "JPEG6   ";
    std::copy(magic, magic + 8, out.begin());
    for (int f = 0; f < kFaces; ++f) {
        const Bytes& s = streams[static_cast<std::size_t>(f)];
        Put32(out, kSizesOffset + 4 * static_cast<std::size_t>(f), static_cast<std::uint32_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

Jp6Layout ReadLayout(const Bytes& jp6) {
    if (jp6.size() < kHeaderSize)
        throw std::runtime_error("velk_jp6: shorter than the 48-byte header");
    Jp6Layout layout;
    std::size_t at = kHeaderSize;
    for (int f = 0; f < kFaces; ++f) {
        const auto i = static_cast<std::size_t>(f);
        layout.sizes[i] = Get32(jp6, kSizesOffset + 4 * i);
        layout.offsets[i] = at;
        at += layout.sizes[i];
        // Tested after each addition, so no offset lies past the end. After a 48-byte header,
        // sizes 100 and 200 put the third stream at 348; bytes after the sixth stream are
        // accepted.
        if (at > jp6.size())
            throw std::runtime_error("velk_jp6: stream " + std::to_string(f) +
                                     " runs past the end of the file");
    }
    return layout;
}

bool DamageByName(const std::string& name, Damage& damage) {
    for (std::size_t i = 0; i < kDamageNames.size(); ++i)
        if (name == kDamageNames[i]) {
            // The position in the table is the enum's value, so kDamageNames has to keep the order
            // of Damage.
            damage = static_cast<Damage>(i);
            return true;
        }
    return false;
}

Bytes Damaged(const Bytes& jp6, Damage damage, int face) {
    if (face < 0 || face >= kFaces)
        throw std::runtime_error("velk_jp6: a face is 0 to 5");
    const Jp6Layout layout = ReadLayout(jp6);
    const auto i = static_cast<std::size_t>(face);
    const std::size_t start = layout.offsets[i], size = layout.sizes[i];
    const std::size_t sizeField = kSizesOffset + 4 * i;
    Bytes out = jp6;
    switch (damage) {
    case Damage::WrongMagic:
        out[5] = '7';
        break;
    case Damage::SizePastFile:
        // Adding the whole file's length makes the size too large for any face, while the bytes
        // stay in place.
        Put32(out, sizeField, static_cast<std::uint32_t>(size + jp6.size()));
        break;
    case Damage::CutShort: {
        // The first half stays, 50 bytes of 101, and the size field follows it, so the later faces
        // are still found though they move up.
        const std::size_t kept = size / 2;
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(start + kept),
                  out.begin() + static_cast<std::ptrdiff_t>(start + size));
        Put32(out, sizeField, static_cast<std::uint32_t>(kept));
        break;
    }
    case Damage::CorruptData: {
        // Markers that cannot stand in scan data, among bytes of noise.
        std::size_t at = ScanDataStart(jp6.data() + start, size);
        // Overwrites two bytes in every three, at most 64 times, and stops short of the stream's
        // last two bytes, so its end marker stays.
        for (std::uint32_t k = 0; at + 1 < size - 2 && k < 64; ++k, at += 3) {
            out[start + at] = 0xFF;
            out[start + at + 1] = static_cast<std::uint8_t>(k % 2 == 0 ? 0xD9 - 8 : 0xC4 + k % 3);
        }
        break;
    }
    case Damage::NotJpeg:
        // A stream of under two bytes is left alone, since the second zero would fall outside it.
        if (size >= 2)
            out[start] = out[start + 1] = 0x00;
        break;
    case Damage::EmptyStream:
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(start),
                  out.begin() + static_cast<std::ptrdiff_t>(start + size));
        Put32(out, sizeField, 0);
        break;
    }
    return out;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open makes the write do nothing and keeps the stream failed, so this test covers
    // both.
    if (!out)
        throw std::runtime_error("velk_jp6: cannot write " + path);
}

Bytes ReadFile(const std::string& path) {
    return Tools::ReadBoundedFile<Bytes>(path, Tools::input_bounds::kPanorama,
                                         "velk_jp6: cannot read " + path);
}

} // namespace Velkgen::Jp6Tool
