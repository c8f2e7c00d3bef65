#include "game2/scenes/jpeg.h"

#include "game2/core/tga_pixels.h"
#include "platform/debug_sink.h"

#include <cstdio>
// libjpeg's header needs the stdio and size types declared before it.
#include <csetjmp>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {

// The error manager turns libjpeg's fatal errors into a jump back to the call, and keeps the text of the
// first warning (libjpeg passes on only the first) for the caller to tell.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf back;
    char firstWarning[JMSG_LENGTH_MAX];
};

void OnFatalError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->back, 1);
}

void OnMessage(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (errors->firstWarning[0] == '\0')
        (*info->err->format_message)(info, errors->firstWarning);
}

// The memory source: the whole buffer at the first fill; a later fill gets an end-of-image marker, as
// libjpeg's own sources give when their data runs out.
struct MemorySource {
    jpeg_source_mgr base;
    bool delivered;
    const std::uint8_t* data;
    std::size_t size;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr info) {
    reinterpret_cast<MemorySource*>(info->src)->delivered = false;
}

boolean FillInputBuffer(j_decompress_ptr info) {
    auto* source = reinterpret_cast<MemorySource*>(info->src);
    // A fill must give libjpeg at least one byte: it reads one before it looks at the count, so an empty
    // buffer is its end at once.
    if (!source->delivered && source->size > 0) {
        source->delivered = true;
        source->base.next_input_byte = source->data;
        source->base.bytes_in_buffer = source->size;
    } else {
        WARNMS(info, JWRN_JPEG_EOF);
        source->base.next_input_byte = kEndOfImage;
        source->base.bytes_in_buffer = 2;
    }
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
    auto* source = reinterpret_cast<MemorySource*>(info->src);
    while (count > 0) {
        if (source->base.bytes_in_buffer == 0)
            FillInputBuffer(info);
        const std::size_t step = std::min(static_cast<std::size_t>(count), source->base.bytes_in_buffer);
        source->base.next_input_byte += step;
        source->base.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

void TermSource(j_decompress_ptr) {}

// One decompression from memory: created and given the source, destroyed with the object.
// Packs RGBX pixels (red in the lowest byte of each little-endian word) into 5-6-5 or 5-5-5 pixels:
// (r >> 3) << 11 | (g >> 2) << 5 | b >> 3, or (r >> 3) << 10 | (g >> 3) << 5 | b >> 3.
template <bool Rgb565, class Word> inline Word Pack(Word p) {
    if constexpr (Rgb565)
        return (p & 0xF8) << 8 | (p >> 5 & 0x7E0) | (p >> 19 & 0x1F);
    else
        return (p & 0xF8) << 7 | (p >> 6 & 0x3E0) | (p >> 19 & 0x1F);
}

// A row, four pixels at a time in the compiler's generic vectors.
template <bool Rgb565> void PackRow(const JSAMPLE* in, std::uint16_t* out, JDIMENSION width) {
    using U32x4 = std::uint32_t __attribute__((vector_size(16)));
    using U16x4 = std::uint16_t __attribute__((vector_size(8)));
    JDIMENSION x = 0;
    for (; x + 4 <= width; x += 4) {
        U32x4 p;
        std::memcpy(&p, in + 4 * x, sizeof p);
        const U16x4 packed = __builtin_convertvector(Pack<Rgb565>(p), U16x4);
        std::memcpy(out + x, &packed, sizeof packed);
    }
    for (; x < width; ++x) {
        std::uint32_t p;
        std::memcpy(&p, in + 4 * x, sizeof p);
        out[x] = static_cast<std::uint16_t>(Pack<Rgb565>(p));
    }
}

class Decompression {
public:
    Decompression(const std::uint8_t* data, std::size_t size) {
        info_.err = jpeg_std_error(&errors_.base);
        errors_.base.error_exit = OnFatalError;
        errors_.base.output_message = OnMessage;
        source_.base.init_source = InitSource;
        source_.base.fill_input_buffer = FillInputBuffer;
        source_.base.skip_input_data = SkipInputData;
        source_.base.resync_to_restart = jpeg_resync_to_restart;
        source_.base.term_source = TermSource;
        source_.base.next_input_byte = nullptr;
        source_.base.bytes_in_buffer = 0;
        source_.delivered = false;
        source_.data = data;
        source_.size = size;
    }
    ~Decompression() {
        if (created_)
            jpeg_destroy_decompress(&info_);
    }
    Decompression(const Decompression&) = delete;
    Decompression& operator=(const Decompression&) = delete;

    // The steps run inside one function so that a jump from the library lands in its frame.
    bool Run(bool decode, bool rgb565, std::uint16_t* pixels, std::int32_t pitch, std::int32_t& width,
             std::int32_t& height) {
        if (setjmp(errors_.back) != 0)
            return false;
        jpeg_CreateDecompress(&info_, JPEG_LIB_VERSION, sizeof info_);
        created_ = true;
        info_.src = &source_.base;
        jpeg_read_header(&info_, TRUE);
        width = static_cast<std::int32_t>(info_.image_width);
        height = static_cast<std::int32_t>(info_.image_height);
        if (!decode)
            return true;
        // Only colour pictures: libjpeg would widen a greyscale one.
        if (info_.num_components != 3)
            return false;
        // Rows of four bytes a pixel (red, green, blue, unused) pack into 16 bits a few pixels at a time.
        info_.out_color_space = JCS_EXT_RGBX;
        jpeg_start_decompress(&info_);
        if (info_.output_components != 4)
            return false;
        JSAMPARRAY row = (*info_.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info_), JPOOL_IMAGE,
                                                    info_.output_width * 4, 1);
        while (info_.output_scanline < info_.output_height) {
            const std::size_t y = info_.output_scanline;
            jpeg_read_scanlines(&info_, row, 1);
            std::uint16_t* out = pixels + y * static_cast<std::size_t>(pitch);
            if (rgb565)
                PackRow<true>(row[0], out, info_.output_width);
            else
                PackRow<false>(row[0], out, info_.output_width);
        }
        jpeg_finish_decompress(&info_);
        return true;
    }

    // A picture decoded with a warning is damaged: named, with libjpeg's text.
    void TellDamage(const char* name) const {
        if (name == nullptr || errors_.base.num_warnings <= 0)
            return;
        platform::OutputDebugString("Warning: " + std::string(name) + " is damaged: " + errors_.firstWarning +
                                        "; drawn as far as it goes\n",
                                    platform::DebugKind::Warning);
    }

private:
    jpeg_decompress_struct info_{};
    ErrorManager errors_{};
    MemorySource source_{};
    bool created_ = false;
};

bool ReadWhole(DataFile* file, std::vector<std::uint8_t>& bytes) {
    if (file == nullptr || !file->IsOpen() || !file->WithinLimit(platform::bounds::kGamePicture))
        return false;
    const std::int32_t at = file->Tell(), size = file->GetSize();
    if (at < 0 || size < at)
        return false;
    bytes.resize(static_cast<std::size_t>(size - at));
    return bytes.empty() || file->Read(bytes.data(), size - at) == size - at;
}

// The path the open file was opened under, for its warnings.
std::string PathOf(const DataFile& file) {
    MbString path;
    return file.GetPath(path) ? std::string(path.GetText()) : std::string();
}

} // namespace

std::uint16_t Jpeg_Pack565(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

std::uint16_t Jpeg_Pack555(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
}

bool Jpeg_ReadMemorySize(const std::uint8_t* data, std::size_t size, std::int32_t& width,
                         std::int32_t& height) {
    width = height = 0;
    if (data == nullptr)
        return false;
    Decompression jpeg(data, size);
    return jpeg.Run(false, false, nullptr, 0, width, height);
}

bool Jpeg_DecodeMemoryInto(const std::uint8_t* data, std::size_t size, bool rgb565, std::uint16_t* pixels,
                           std::int32_t pitch, const char* name) {
    if (data == nullptr || pixels == nullptr)
        return false;
    std::int32_t width = 0, height = 0;
    Decompression jpeg(data, size);
    if (!jpeg.Run(true, rgb565, pixels, pitch, width, height))
        return false;
    jpeg.TellDamage(name);
    return true;
}

bool Jpeg_ReadFileSize(DataFile* file, std::int32_t& width, std::int32_t& height) {
    width = height = 0;
    std::vector<std::uint8_t> bytes;
    return ReadWhole(file, bytes) && Jpeg_ReadMemorySize(bytes.data(), bytes.size(), width, height);
}

bool Jpeg_DecodeFileInto(DataFile* file, bool rgb565, std::uint16_t* pixels, std::int32_t pitch) {
    std::vector<std::uint8_t> bytes;
    return ReadWhole(file, bytes) &&
           Jpeg_DecodeMemoryInto(bytes.data(), bytes.size(), rgb565, pixels, pitch, PathOf(*file).c_str());
}

bool Jpeg_LoadFile(DataFile* file, std::int32_t& width, std::int32_t& height, bool rgb565,
                   std::unique_ptr<std::uint16_t[]>& pixels) {
    width = height = 0;
    pixels.reset();
    std::vector<std::uint8_t> bytes;
    std::int32_t w = 0, h = 0;
    if (!ReadWhole(file, bytes) || !Jpeg_ReadMemorySize(bytes.data(), bytes.size(), w, h) || w <= 0 || h <= 0)
        return false;
    if (w > kPictureSizeLimit || h > kPictureSizeLimit) {
        platform::OutputDebugString("Warning: " + PathOf(*file) + " is " + std::to_string(w) + " x " +
                                        std::to_string(h) + ", more than the " +
                                        std::to_string(kPictureSizeLimit) + " x " +
                                        std::to_string(kPictureSizeLimit) + " the game takes: not read\n",
                                    platform::DebugKind::Warning);
        return false;
    }
    std::unique_ptr<std::uint16_t[]> buffer(new (std::nothrow)
                                                std::uint16_t[static_cast<std::size_t>(w) * h]());
    if (buffer == nullptr ||
        !Jpeg_DecodeMemoryInto(bytes.data(), bytes.size(), rgb565, buffer.get(), w, PathOf(*file).c_str()))
        return false;
    width = w;
    height = h;
    pixels = std::move(buffer);
    return true;
}

bool Jpeg_LoadPicture(const char* path, bool rgb565, std::vector<std::uint16_t>& pixels, std::int32_t& width,
                      std::int32_t& height) {
    DataFile file;
    std::unique_ptr<std::uint16_t[]> decoded;
    if (path == nullptr || !file.Open(path, DataFile::OpenRead) ||
        !Jpeg_LoadFile(&file, width, height, rgb565, decoded))
        return false;
    pixels.assign(decoded.get(), decoded.get() + static_cast<std::size_t>(width) * height);
    return true;
}
