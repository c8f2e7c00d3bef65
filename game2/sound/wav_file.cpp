/*
 * Walks the chunks of a WAV file, refuses formats the mixer can't play, and then serves the file
 * through open, read, seek and close callbacks. WalkWav does the parsing and reaches the bytes
 * only through a reader function, so the same checks run over a file on disk (WavOpen) and over a
 * block of memory (ParseWavHeader). The callbacks share one WavState: WavOpen has to succeed
 * before WavRead and WavSeek are of use, because it opens the file and leaves it at the first byte
 * of the samples. When the header is refused, WavOpen closes the file again.
 */
#include "game2/sound/wav_file.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kFormatBytes = 18;     // what the format field holds
constexpr std::size_t kExtensibleBytes = 40; // up to the end of the extensible form's sub-format

// The PCM sub-format of the extensible form.
constexpr std::uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// RIFF numbers are stored low byte first. Putting them together byte by byte works at odd
// addresses and on a machine of either byte order.
std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t Get32(const std::uint8_t* p) {
    // Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more would
    // reach the sign bit of a plain int.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Returns false so that a check can record its reason and leave in one statement.
bool Fail(WavState* state, const std::string& name, const std::string& what, std::int64_t offset) {
    state->error = name + ": " + what + " at byte " + std::to_string(offset);
    return false;
}

// Finds the chunk with that id from pos on, inside the end; its header's offset, or -1.
std::int64_t FindChunk(WavReadAt readAt, void* source, std::int64_t pos, std::int64_t end, const char* id,
                       std::uint32_t* size) {
    // A chunk needs its whole 8-byte header before the end. A size that leads past the end stops
    // the walk with -1. Only the header of the chunk found is checked here, so its contents may
    // still run past the end.
    while (pos + 8 <= end) {
        std::uint8_t header[8];
        if (!readAt(source, pos, header, 8))
            return -1;
        *size = Get32(header + 4);
        if (std::memcmp(header, id, 4) == 0)
            return pos;
        // The position has 64 bits, so a size near 4 GB can't wrap it backwards. A chunk of 5
        // bytes at 12 puts the next header at 12 + 8 + 5 + 1 = 26.
        pos += 8 + static_cast<std::int64_t>(*size) + (*size & 1); // odd chunks are padded
    }
    return -1;
}

// The source that ReadBytesAt expects. It borrows the caller's bytes and frees nothing.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
};

bool ReadBytesAt(void* source, std::int64_t offset, void* destination, std::size_t bytes) {
    const auto* b = static_cast<const Bytes*>(source);
    // The offset is tested first so that the subtraction can't wrap. Of 44 bytes, a read of 8 at
    // offset 40 fails because only 4 are left.
    if (offset < 0 || static_cast<std::uint64_t>(offset) > b->size ||
        bytes > b->size - static_cast<std::size_t>(offset))
        return false;
    std::memcpy(destination, b->data + offset, bytes);
    return true;
}

bool ReadFileAt(void* source, std::int64_t offset, void* destination, std::size_t bytes) {
    auto* file = static_cast<platform::File*>(source);
    return file->Seek(offset, 0) == offset && file->Read(destination, bytes).bytes == bytes;
}

} // namespace

bool WalkWav(WavReadAt readAt, void* source, std::int64_t fileSize, const std::string& name,
             WavState* state) {
    std::uint8_t riff[12];
    if (fileSize < 12 || !readAt(source, 0, riff, 12))
        return Fail(state, name, "RIFF header cut short", 0);
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return Fail(state, name, "no RIFF chunk of form WAVE", 0);
    state->riffSize = Get32(riff + 4);
    // The RIFF size leaves out its own 8-byte header: 36 means that the chunks end at 44. A size
    // larger than the file is cut to the file instead of being refused.
    const std::int64_t end = std::min<std::int64_t>(8 + static_cast<std::int64_t>(state->riffSize), fileSize);

    std::uint32_t fmtSize = 0;
    const std::int64_t fmt = FindChunk(readAt, source, 12, end, "fmt ", &fmtSize);
    if (fmt < 0)
        return Fail(state, name, "no \"fmt \" chunk", 12);
    if (fmtSize < 16)
        return Fail(state, name, "\"fmt \" chunk cut short", fmt);
    std::uint8_t bytes[kExtensibleBytes] = {};
    // A longer chunk is read only this far, and a shorter one leaves the rest of the array zero.
    const std::size_t wanted = std::min<std::size_t>(fmtSize, kExtensibleBytes);
    if (!readAt(source, fmt + 8, bytes, wanted))
        return Fail(state, name, "\"fmt \" chunk past the end of the file", fmt);
    state->fmtSize = fmtSize;
    WavFormat& f = state->format;
    f.formatTag = Get16(bytes);
    f.channels = Get16(bytes + 2);
    f.samplesPerSec = Get32(bytes + 4);
    f.avgBytesPerSec = Get32(bytes + 8);
    f.blockAlign = Get16(bytes + 12);
    f.bitsPerSample = Get16(bytes + 14);
    // A 16-byte chunk ends before this field, so it counts as 0.
    f.extraSize = wanted >= kFormatBytes ? Get16(bytes + 16) : 0;
    // The sub-format fills bytes 24 to 39, so it is compared only when all 40 were read.
    const bool extensiblePcm = f.formatTag == kWavFormatExtensible && wanted == kExtensibleBytes &&
                               std::memcmp(bytes + 24, kPcmSubFormat, 16) == 0;
    if (f.formatTag != kWavFormatPcm && !extensiblePcm)
        return Fail(state, name, "\"fmt \" chunk: format " + std::to_string(f.formatTag) + " is not PCM",
                    fmt + 8);
    // The offsets in these messages point at the field itself: 8 bytes of chunk header and 14 up
    // to the bits make fmt + 22.
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16)
        return Fail(state, name, "\"fmt \" chunk: " + std::to_string(f.bitsPerSample) + " bits", fmt + 22);
    if (f.channels != 1 && f.channels != 2)
        return Fail(state, name, "\"fmt \" chunk: " + std::to_string(f.channels) + " channels", fmt + 10);
    if (f.samplesPerSec == 0)
        return Fail(state, name, "\"fmt \" chunk: rate 0", fmt + 12);
    // A sample frame of PCM is one sample of each channel: a block of another size belies the channels or
    // the bits, and the sound would play at another speed or as noise.
    if (f.blockAlign != f.channels * f.bitsPerSample / 8)
        return Fail(state, name,
                    "\"fmt \" chunk: a block of " + std::to_string(f.blockAlign) + " bytes for " +
                        std::to_string(f.channels) + " channels of " + std::to_string(f.bitsPerSample) +
                        " bits",
                    fmt + 20);

    std::uint32_t dataSize = 0;
    // The search goes on behind this chunk and its padding, so a data chunk placed before it isn't
    // found.
    const std::int64_t after = fmt + 8 + static_cast<std::int64_t>(fmtSize) + (fmtSize & 1);
    const std::int64_t data = FindChunk(readAt, source, after, end, "data", &dataSize);
    if (data < 0)
        return Fail(state, name, "no \"data\" chunk after \"fmt \"", after);
    if (dataSize == 0)
        return Fail(state, name, "\"data\" chunk empty", data);
    if (data + 8 + static_cast<std::int64_t>(dataSize) > fileSize)
        return Fail(state, name, "\"data\" chunk runs past the end of the file", data);
    state->dataSize = dataSize;
    state->dataStart = data + 8;
    state->error.clear();
    return true;
}

bool ParseWavHeader(const std::uint8_t* bytes, std::size_t size, const std::string& name, WavState* state) {
    // A local is enough here, as WalkWav calls the reader only while it runs.
    Bytes source{bytes, size};
    return WalkWav(&ReadBytesAt, &source, static_cast<std::int64_t>(size), name, state);
}

bool WavOpen(const char* name, std::int32_t* dataBytes, std::int32_t* rate, std::int32_t* bits,
             std::int32_t* channels, void* user) {
    auto* state = static_cast<WavState*>(user);
    if (state == nullptr || name == nullptr)
        return false;
    state->file = platform::File::Open(name, platform::FileMode::Read);
    if (!state->file.IsOpen()) {
        state->error = std::string(name) + ": cannot be opened";
        return false;
    }
    const std::int64_t size = state->file.Size();
    // Past what its chunks can say, it is named and left out.
    if (size > static_cast<std::int64_t>(platform::bounds::kWavSound.bytes)) {
        platform::TellTooLarge(name, static_cast<std::uint64_t>(size), platform::bounds::kWavSound);
        state->error =
            platform::TooLargeWarning(name, static_cast<std::uint64_t>(size), platform::bounds::kWavSound);
        state->file.Close();
        return false;
    }
    // The size goes out as a signed 32-bit number, which sets the limit. The seek puts the file at
    // the first sample, wherever the walk read last.
    if (!WalkWav(&ReadFileAt, &state->file, size, name, state) || state->dataSize > 0x7fffffffu ||
        state->file.Seek(state->dataStart, 0) != state->dataStart) {
        state->file.Close();
        return false;
    }
    *dataBytes = static_cast<std::int32_t>(state->dataSize);
    *rate = static_cast<std::int32_t>(state->format.samplesPerSec);
    *bits = state->format.bitsPerSample;
    *channels = state->format.channels;
    return true;
}

bool WavRead(void* buffer, std::int32_t bytes, void* user) {
    auto* state = static_cast<WavState*>(user);
    if (bytes < 0 || buffer == nullptr)
        return false;
    // A short read counts as a failure, though the bytes that did arrive may be in the buffer.
    return state->file.Read(buffer, static_cast<std::size_t>(bytes)).bytes == static_cast<std::size_t>(bytes);
}

// Translates the caller's origins 1, 2 and 4 to 0, 1 and 2 for the file. Positions count from the
// start of the file, header included: with dataStart 44 the first sample is at 44, not 0.
std::int32_t WavSeek(std::int32_t offset, std::int32_t origin, void* user) {
    auto* state = static_cast<WavState*>(user);
    int whence;
    switch (origin) {
    case 1:
        whence = 0;
        break;
    case 2:
        whence = 1;
        break;
    case 4:
        whence = 2;
        break;
    default:
        return -1;
    }
    const std::int64_t position = state->file.Seek(offset, whence);
    return position < 0 || position > 0x7fffffff ? -1 : static_cast<std::int32_t>(position);
}

bool WavClose(void* user) {
    static_cast<WavState*>(user)->file.Close();
    return true;
}
