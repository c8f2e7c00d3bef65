/*
 * Decodes a JPEG, PNG or TGA file to 8-bit RGB. ReadPictureFile sends a .tga name to the engine's
 * reader and other files, by their first bytes, to libjpeg or libpng. Each path checks the sides
 * against the caller's limit before it takes memory for pixels, and reports what is wrong with the
 * file as a PictureFileError. JPEG and PNG pictures then pass through Oriented, with an
 * orientation that one EXIF parser reads from either container.
 */
#include "tools/picture_file/picture_file.h"

#include "engine/3d/convert.h"
#include "engine/3d/pixel_format.h"
#include "engine/3d/surface.h"
#include "engine/3d/tga.h"
#include "tools/input_bounds.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Velkgen::Tools {

namespace {

using HnmTool::RgbPicture;

void CheckSize(std::uint32_t width, std::uint32_t height, std::uint32_t largestSide) {
    // A side equal to the limit passes.
    if (width > largestSide || height > largestSide)
        throw PictureFileError("is " + std::to_string(width) + " x " + std::to_string(height) +
                               " pixels, more than the " + std::to_string(largestSide) +
                               " a side that a picture may have");
}

// The file's bytes, no more than a picture may hold.
template <class Bytes> Bytes ReadAll(const std::filesystem::path& path) {
    try {
        // The size fault keeps its own text; other read failures become one plain message.
        return ReadBoundedFile<Bytes>(path, input_bounds::kPicture);
    } catch (const InputTooLarge& e) {
        throw PictureFileError(e.fault());
    } catch (const std::runtime_error&) {
        throw PictureFileError("cannot be read");
    }
}

// The orientation an EXIF block (a TIFF header and its first directory) gives, tag 0x0112: 1 (as stored)
// to 8. A block that is damaged, cut short or names no orientation counts as 1, as image viewers take it.
int ExifOrientation(const std::uint8_t* tiff, std::size_t size) {
    // The header takes 8 bytes: byte order, the number 42 and the directory's offset, which counts
    // from the header's first byte.
    if (size < 8)
        return 1;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    // Numbers are put together byte by byte in the order the block names, so the machine's own
    // order and alignment do not matter: 00 06 after MM and 06 00 after II both give 6.
    const auto u16 = [&](std::size_t at) {
        return little ? static_cast<unsigned>(tiff[at] | tiff[at + 1] << 8)
                      : static_cast<unsigned>(tiff[at] << 8 | tiff[at + 1]);
    };
    const auto u32 = [&](std::size_t at) {
        return little ? std::uint32_t{u16(at)} | std::uint32_t{u16(at + 2)} << 16
                      : std::uint32_t{u16(at)} << 16 | std::uint32_t{u16(at + 2)};
    };
    if (u16(2) != 42)
        return 1;
    const std::uint32_t directory = u32(4);
    // Leaves room for the two bytes of the entry count. size is at least 8 here, so the
    // subtraction cannot wrap.
    if (directory > size - 2)
        return 1;
    const unsigned entries = u16(directory);
    for (unsigned i = 0; i < entries; ++i) {
        // An entry is 12 bytes: tag at 0, type at 2, count at 4, value at 8. With the directory at
        // 8, the second entry starts at 8 + 2 + 12 = 22.
        const std::size_t entry = directory + 2 + std::size_t{i} * 12;
        if (entry + 12 > size)
            return 1;
        // A SHORT, one of it, stored in the entry itself.
        if (u16(entry) == 0x0112) {
            // A SHORT lies in the first two of the four value bytes in either byte order, so it is
            // read as two bytes, not four.
            const unsigned value = u16(entry + 8);
            return u16(entry + 2) == 3 && u32(entry + 4) == 1 && value >= 1 && value <= 8
                       ? static_cast<int>(value)
                       : 1;
        }
    }
    return 1;
}

// The picture as it is to be seen: the stored one turned or mirrored as its EXIF orientation says.
RgbPicture Oriented(RgbPicture stored, int orientation) {
    if (orientation <= 1 || orientation > 8)
        return stored;
    const int w = stored.width, h = stored.height;
    const bool across = orientation >= 5; // rows stored as columns
    // The loop goes over the shown picture and looks up the stored pixel for each place, so no
    // place is left unfilled. With orientation 6 and a stored picture of 4 x 3, the shown one is 3
    // x 4 and its corner (0, 0) takes (0, 3 - 1 - 0) = (0, 2), the stored bottom left: a quarter
    // turn clockwise.
    RgbPicture shown(across ? h : w, across ? w : h);
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2:
                sx = w - 1 - x;
                break;
            case 3:
                sx = w - 1 - x, sy = h - 1 - y;
                break;
            case 4:
                sy = h - 1 - y;
                break;
            case 5:
                sx = y, sy = x;
                break;
            case 6:
                sx = y, sy = h - 1 - x;
                break;
            case 7:
                sx = w - 1 - y, sy = h - 1 - x;
                break;
            default:
                sx = w - 1 - y, sy = x;
                break; // 8
            }
            std::copy_n(stored.At(sx, sy), 3, shown.At(x, y));
        }
    return shown;
}

// A JPEG's EXIF block is an APP1 segment that starts with this.
constexpr std::uint8_t kExifMark[] = {'E', 'x', 'i', 'f', 0, 0};

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to the decoder,
// which then throws with the library's message.
struct JpegErrors {
    // Must stay the first member: libjpeg holds a pointer to base, which JpegFatal casts back to
    // the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX] = {};
};

void JpegFatal(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    // The text is made before the jump, since the decoder destroys info as soon as it lands.
    info->err->format_message(info, errors->message);
    std::longjmp(errors->back, 1);
}

// A warning means damaged data (a file cut short is filled out in grey): refused as an error, and nothing
// is printed.
void JpegMessage(j_common_ptr info, int level) {
    // libjpeg gives warnings the level -1; levels from 0 up are traces and are dropped.
    if (level < 0)
        JpegFatal(info);
}

// Kept apart from ReadJpeg so that no object with a destructor lives across the setjmp.
bool DecodeJpeg(const std::vector<std::uint8_t>& bytes, std::uint32_t largestSide, RgbPicture* picture,
                JpegErrors* errors, bool* colour, int* orientation) {
    jpeg_decompress_struct info{};
    // jpeg_std_error fills the whole table, so the two handlers are set after it or they would be
    // overwritten.
    info.err = jpeg_std_error(&errors->base);
    errors->base.error_exit = JpegFatal;
    errors->base.emit_message = JpegMessage;
    // Comes before the first libjpeg call on info, as an error needs a place to jump to. A jump
    // arrives here with a value other than 0, and the message waits in errors, which the caller
    // owns.
    if (setjmp(errors->back) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    // Must precede jpeg_read_header, which keeps only the markers asked for. 0xFFFF keeps a
    // segment at its full length.
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    // The first segment with the mark decides; APP1 segments of other kinds are passed over.
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next)
        if (marker->data_length >= sizeof kExifMark &&
            std::equal(std::begin(kExifMark), std::end(kExifMark), marker->data)) {
            *orientation =
                ExifOrientation(marker->data + sizeof kExifMark, marker->data_length - sizeof kExifMark);
            break;
        }
    *colour = info.num_components == 3 && info.jpeg_color_space == JCS_YCbCr;
    if (info.image_width > largestSide || info.image_height > largestSide) {
        // No pixels: the caller refuses the size.
        picture->width = static_cast<int>(info.image_width);
        picture->height = static_cast<int>(info.image_height);
        jpeg_destroy_decompress(&info);
        return true;
    }
    // Asks for three bytes a pixel whatever the file stores, which the buffer's size and the row
    // steps below count on. A colour form libjpeg cannot convert ends as an error.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    picture->width = static_cast<int>(info.output_width);
    picture->height = static_cast<int>(info.output_height);
    picture->rgb.resize(static_cast<std::size_t>(info.output_width) * info.output_height * 3);
    // jpeg_read_scanlines moves output_scanline on, so it both places the next row and ends the
    // loop.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            picture->rgb.data() + static_cast<std::size_t>(info.output_scanline) * info.output_width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Owns the picture that DecodeJpeg fills, so a half-decoded one is freed when the exception
// leaves.
RgbPicture ReadJpeg(const std::vector<std::uint8_t>& bytes, std::uint32_t largestSide, bool* colour) {
    RgbPicture picture;
    JpegErrors errors;
    int orientation = 1;
    if (!DecodeJpeg(bytes, largestSide, &picture, &errors, colour, &orientation))
        throw PictureFileError(std::string("is not a JPEG picture libjpeg can read: ") + errors.message);
    // Needed after a success too: for an oversized picture DecodeJpeg returns true with the sizes
    // and no pixels. It must come before Oriented, which would read them.
    CheckSize(static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height),
              largestSide);
    // The file's own bytes would show the picture as stored.
    if (orientation != 1)
        *colour = false;
    return Oriented(std::move(picture), orientation);
}

// The orientation of a PNG's eXIf chunk, 1 when it has none. Some writers start the chunk with a JPEG's
// "Exif" mark, which viewers pass over.
int PngOrientation(const std::vector<std::uint8_t>& bytes) {
    // Starts past the 8-byte signature that ReadPictureFile has matched. A chunk is 4 bytes of
    // length, 4 of type, the data and 4 of checksum, so 12 besides its data: one with 13 data
    // bytes at 8 leads to 8 + 12 + 13 = 33.
    for (std::size_t at = 8; bytes.size() - at >= 12;) {
        const std::uint32_t length = std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
                                     std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
        // A chunk that runs past the file ends the search. As accepted chunks end within the file,
        // at never passes bytes.size() and the unsigned subtractions cannot wrap.
        if (length > bytes.size() - at - 12)
            return 1;
        const std::uint8_t* type = &bytes[at + 4];
        const std::uint8_t* data = &bytes[at + 8];
        if (std::equal(type, type + 4, "eXIf")) {
            // Offsets in the block count from the TIFF header, so the mark's 6 bytes must be off
            // before it is parsed.
            const std::size_t skip =
                length >= sizeof kExifMark && std::equal(std::begin(kExifMark), std::end(kExifMark), data)
                    ? sizeof kExifMark
                    : 0;
            return ExifOrientation(data + skip, length - skip);
        }
        if (std::equal(type, type + 4, "IEND"))
            return 1;
        at += 12 + std::size_t{length};
    }
    return 1;
}

RgbPicture ReadPng(const std::vector<std::uint8_t>& bytes, std::uint32_t largestSide) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0)
        throw PictureFileError(std::string("is not a PNG picture libpng can read: ") + image.message);
    // The same test as CheckSize makes, so the call below throws for certain; libpng's state is
    // released first because nothing after it would run.
    if (image.width > largestSide || image.height > largestSide) {
        png_image_free(&image);
        CheckSize(image.width, image.height, largestSide);
    }
    image.format = PNG_FORMAT_RGB;
    RgbPicture picture(static_cast<int>(image.width), static_cast<int>(image.height));
    // A row stride of 0 means rows packed without gaps, three bytes a pixel.
    if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
        const std::string why = image.message;
        png_image_free(&image);
        throw PictureFileError("is not a PNG picture libpng can read: " + why);
    }
    // libpng's simplified reader does not turn the picture, so the orientation is looked up in the
    // raw bytes.
    return Oriented(std::move(picture), PngOrientation(bytes));
}

// The engine's reader into a surface of the file's own format, then converted to 32-bit colour.
RgbPicture ReadTga(const std::filesystem::path& path, std::uint32_t largestSide) {
    // The bytes move into the stream: a file at a picture's bound is held once.
    std::istringstream stream(ReadAll<std::string>(path));
    try {
        TgaHeader header;
        TgaReadHeader(stream, header, path.filename().string());
        // Checked right after the header, before either surface takes memory.
        CheckSize(header.width, header.height, largestSide);
        const CPixelFormat format = TgaPixelFormat(header);
        if (format.bitsPerPixel == 0)
            throw PictureFileError("is a TGA picture of " + std::to_string(header.pixelDepth) +
                                   " bits a pixel, which is none of 8, 15, 16, 24 and 32");
        CSystemMemorySurface picture;
        // A colour-mapped file stores indexes, and its map lies before the pixels in the stream,
        // so the map is read into the surface's table before TgaRead goes on.
        if (header.colorMapType != 0) {
            picture.CreatePaletted(header.width, header.height, format, kColorTableEntries, 1,
                                   TgaColorMapFormat(header));
            TgaReadColorMap(stream, header, picture.ColorTable());
        } else {
            picture.Create(header.width, header.height, format);
        }
        SurfaceLock pictureLock(picture, kSurfaceLockReadWrite);
        TgaRead(stream, header, picture);
        // One 32-bit form lets the loop below treat the different depths alike. The colour table
        // is passed only for a mapped file.
        CSystemMemorySurface argb;
        argb.Create(header.width, header.height, CPixelFormat().SetNamed(kFormatA8R8G8B8));
        SurfaceLock argbLock(argb, kSurfaceLockReadWrite);
        ConvertPixels(argb, picture, header.colorMapType != 0 ? &picture.ColorTable() : nullptr, false, 0);
        RgbPicture rgb(header.width, header.height);
        for (int y = 0; y < rgb.height; ++y) {
            const std::uint8_t* row = argb.Row(static_cast<std::uint32_t>(y));
            for (int x = 0; x < rgb.width; ++x) {
                // Copied bytewise, so the row needs no alignment for 32-bit reads. A value of
                // 0xFF204060 gives red 0x20, green 0x40 and blue 0x60; the top byte, alpha, is
                // dropped.
                std::uint32_t value = 0;
                std::copy_n(row + static_cast<std::size_t>(x) * 4, 4,
                            reinterpret_cast<std::uint8_t*>(&value));
                std::uint8_t* p = rgb.At(x, y);
                p[0] = static_cast<std::uint8_t>(value >> 16);
                p[1] = static_cast<std::uint8_t>(value >> 8);
                p[2] = static_cast<std::uint8_t>(value);
            }
        }
        return rgb;
    } catch (const PictureFileError&) {
        // PictureFileError is itself a std::exception, so without this clause the next one would
        // wrap its text in a second message.
        throw;
    } catch (const std::exception& e) {
        throw PictureFileError(std::string("is not a TGA picture the game's reader takes: ") + e.what());
    }
}

std::string Lower(std::string text) {
    // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

RgbPicture ReadPictureFile(const std::filesystem::path& path, std::uint32_t largestSide, bool* colourJpeg) {
    bool colour = false;
    // A local stands in when the caller wants no answer, so later code writes without a test. Only
    // the JPEG path can change the false set here.
    if (colourJpeg == nullptr)
        colourJpeg = &colour;
    *colourJpeg = false;
    // The extension goes before the marks and in either case: a JPEG named photo.TGA is handed to
    // the TGA reader.
    if (Lower(path.extension().string()) == ".tga")
        return ReadTga(path, largestSide);
    const std::vector<std::uint8_t> bytes = ReadAll<std::vector<std::uint8_t>>(path);
    static constexpr std::uint8_t kJpegMark[] = {0xFF, 0xD8, 0xFF};
    static constexpr std::uint8_t kPngMark[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size test keeps std::equal from reading past the end of a short file.
    if (bytes.size() >= sizeof kJpegMark &&
        std::equal(std::begin(kJpegMark), std::end(kJpegMark), bytes.begin()))
        return ReadJpeg(bytes, largestSide, colourJpeg);
    if (bytes.size() >= sizeof kPngMark &&
        std::equal(std::begin(kPngMark), std::end(kPngMark), bytes.begin()))
        return ReadPng(bytes, largestSide);
    throw PictureFileError("is not a JPEG or PNG picture (nor a TGA, named .tga)");
}

} // namespace Velkgen::Tools
