/*
 * Turns pictures into the bytes of a sprite bank. ReadPicture brings grey and colour files to four
 * channels; BuildBank reduces each picture to 16-bit colours and a mask, has the sprite library
 * encode it and then patches in its position; WriteBank puts the result in a file. All records are
 * built before the header, because the offset table needs their sizes. Nothing is kept between
 * calls, and the file errors raised here are exceptions whose text begins with the path.
 */
#include "tools/spr/spr_writer.h"

#include "tools/picture_file/netpbm.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace Velkgen::SprTool {

namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& what) {
    throw std::runtime_error(path + ": " + what);
}

void PutInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
    std::uint8_t bytes[4];
    SprWriteInt32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// Low byte first, keeping the low 16 bits. Negative values, which hot spots can have, come out in
// two's complement: -2 becomes FE FF.
void PutInt16(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

} // namespace

RgbaPicture ReadPicture(const std::string& path) {
    Tools::NetpbmForms forms;
    forms.colour = true;
    forms.pam = true;
    // The side limit also bounds memory: 4096 by 4096 pixels at four bytes make 64 MiB.
    forms.largestSide = 4096;
    const Tools::NetpbmPicture read = Tools::ReadNetpbmFile(path, forms);
    RgbaPicture picture(read.width, read.height);
    const std::size_t depth = static_cast<std::size_t>(read.depth);
    for (std::size_t i = 0, n = static_cast<std::size_t>(read.width) * static_cast<std::size_t>(read.height);
         i < n; ++i) {
        const std::uint8_t* s = read.samples.data() + i * depth;
        std::uint8_t* d = picture.rgba.data() + i * 4;
        // One or two samples a pixel mean grey, the second being alpha; three or four mean colour.
        // A grey 90 with alpha 40 becomes 90, 90, 90, 40.
        const bool grey = depth <= 2;
        d[0] = s[0];
        d[1] = grey ? s[0] : s[1];
        d[2] = grey ? s[0] : s[2];
        d[3] = depth == 2 ? s[1] : depth == 4 ? s[3] : 255;
    }
    return picture;
}

std::uint8_t To5(int value) {
    // Adding 127, about half the divisor, rounds to nearest: 128 gives 4095 / 255 = 16, where
    // plain division would give 15.
    return static_cast<std::uint8_t>((value * 31 + 127) / 255);
}

void ToImage16(const RgbaPicture& picture, std::vector<std::uint16_t>& image,
               std::vector<std::uint8_t>& mask) {
    const std::size_t n = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    image.assign(n, 0);
    mask.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* p = picture.rgba.data() + i * 4;
        const int alpha = p[3];
        // One division avoids rounding twice. For c 200 and alpha 128 it is (793600 + 32512) /
        // 65025 = 12. The largest sum is near two million, so int is wide enough.
        auto component = [&](int c) {
            // Premultiplied and rounded to 5 bits in one step.
            return static_cast<std::uint16_t>((c * alpha * 31 + 255 * 255 / 2) / (255 * 255));
        };
        // Each component is at most 31, so the fields cannot overlap and the top bit stays 0.
        image[i] = static_cast<std::uint16_t>(component(p[0]) << 10 | component(p[1]) << 5 | component(p[2]));
        mask[i] = static_cast<std::uint8_t>(alpha);
    }
}

std::uint16_t PaletteEntry(int index) {
    // The mask keeps any index within 0 to 255, and eight neighbours share a level: index 200
    // gives level 25 and the word 26425.
    const int level = (index & 255) >> 3;
    return static_cast<std::uint16_t>(level << 10 | level << 5 | level);
}

std::vector<std::uint8_t> BuildBank(const std::vector<BankSprite>& sprites, const BankOptions& options) {
    std::vector<std::vector<std::uint8_t>> records;
    for (const BankSprite& sprite : sprites) {
        std::vector<std::uint16_t> image;
        std::vector<std::uint8_t> mask;
        ToImage16(sprite.picture, image, mask);
        // The opaque layout passes no mask, but the colours were already multiplied by alpha, so a
        // pixel with alpha 0 reaches the encoder as word 0.
        const bool opaque = options.layout == SprLayout::RunLengthOpaque;
        SprEncodedSprite encoded =
            Spr_EncodeSprite(image.data(), opaque ? nullptr : mask.data(), sprite.picture.width,
                             sprite.picture.height, 0, options.layout, kSprRgb555);
        std::vector<std::uint8_t> record;
        // The hot spot is stored relative to the trimmed rectangle: 20 in the picture with 5
        // columns trimmed on the left becomes 15. It comes before the record, even an empty one,
        // and the record's offset points at it.
        if (options.hotSpots) {
            PutInt16(record, sprite.hotX - encoded.left);
            PutInt16(record, sprite.hotY - encoded.top);
        }
        if (encoded.record.empty()) {
            // Four 16-bit zeros stand for the empty sprite.
            for (int i = 0; i < 4; ++i)
                PutInt16(record, 0);
        } else {
            // The stored position is the trimmed rectangle's place.
            SprWriteWord(encoded.record.data() + 4, static_cast<std::uint16_t>(sprite.x + encoded.left));
            SprWriteWord(encoded.record.data() + 6, static_cast<std::uint16_t>(sprite.y + encoded.top));
            record.insert(record.end(), encoded.record.begin(), encoded.record.end());
        }
        records.push_back(std::move(record));
    }

    std::vector<std::uint8_t> bank(options.version1 ? "SPRVELK1" : "SPRVELK ",
                                   (options.version1 ? "SPRVELK1" : "SPRVELK ") + 8);
    // The flags announce the blocks that follow, so each flag and its block must be written under
    // the same option. With both palettes, the 512-byte one comes first.
    std::uint32_t flags = Spr_LayoutFlags(options.layout);
    if (options.palette512)
        flags |= kSprPalette512;
    if (options.palette1024)
        flags |= kSprPalette1024;
    if (options.hotSpots)
        flags |= kSprHotSpot;
    PutInt32(bank, static_cast<std::int32_t>(flags));
    if (options.palette512)
        for (int i = 0; i < 256; ++i)
            PutInt16(bank, PaletteEntry(i));
    if (options.palette1024)
        for (int i = 0; i < 256; ++i)
            PutInt32(bank, PaletteEntry(i));
    PutInt32(bank, static_cast<std::int32_t>(records.size()));
    // Offsets count from the start of the offset table, hence the table's own size first: with
    // three records the first offset is 12, and after a record of 40 bytes the next is 52.
    std::size_t offset = 4 * records.size();
    for (const auto& record : records) {
        PutInt32(bank, static_cast<std::int32_t>(offset));
        offset += record.size();
    }
    for (const auto& record : records)
        bank.insert(bank.end(), record.begin(), record.end());
    return bank;
}

void WriteBank(const std::string& path, const std::vector<BankSprite>& sprites, const BankOptions& options) {
    // Built before the file is opened, since opening empties what was there.
    const std::vector<std::uint8_t> bank = BuildBank(sprites, options);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));
    if (!out)
        Fail(path, "cannot be written");
}

} // namespace Velkgen::SprTool
