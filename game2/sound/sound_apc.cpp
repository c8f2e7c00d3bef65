// APC files for the sound library: the callbacks that load one whole or stream it, decoding as it is
// read, and the length of an APC or WAV file.
#include "game2/sound/sound_player.h"

#include "platform/audio.h"
#include "platform/debug_sink.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <strings.h>

namespace {

// The user pointer given to StreamSound is the channel record itself, so the callbacks share the
// file, the header and the decoder's state through it.
SoundChannel* Record(void* user) {
    return static_cast<SoundChannel*>(user);
}

// A file cut short of the samples its header counts plays only what it holds, as if the sound were
// shorter; one whose header counts none, or gives a rate no sound buffer plays at, plays nothing: named
// as it opens.
void TellCutShort(const char* name, const std::uint8_t* header, int pcmBytes, bool stereo) {
    // A sample in the header's count is a whole frame: 4 bytes of 16-bit PCM in stereo, 2 in mono.
    // 88200 bytes of stereo PCM thus hold 22050 of them. This only reports; the callers go on
    // opening the sound.
    const std::uint32_t frameBytes = stereo ? 4 : 2;
    const Adpcm_Header fields = Adpcm_ReadHeader(header);
    const std::uint64_t counted = fields.samples;
    const std::uint64_t held = static_cast<std::uint64_t>(std::max(pcmBytes, 0)) / frameBytes;
    if (!platform::IsPlayableFormat(
            platform::PcmFormat(fields.rate, 16, static_cast<std::uint16_t>(stereo ? 2 : 1))))
        platform::OutputDebugString("Warning: sound " + std::string(name) +
                                        " cannot be played: its header's rate " +
                                        std::to_string(fields.rate) + " Hz is not one a sound plays at\n",
                                    platform::DebugKind::Warning);
    if (counted == 0)
        platform::OutputDebugString("Warning: sound " + std::string(name) +
                                        " cannot be played: its header counts 0 samples\n",
                                    platform::DebugKind::Warning);
    else if (held < counted)
        platform::OutputDebugString("Warning: sound " + std::string(name) + " is cut short: it holds " +
                                        std::to_string(held) + " of its " + std::to_string(counted) +
                                        " samples\n",
                                    platform::DebugKind::Warning);
}

bool EndsWithNoCase(const char* text, const char* end) {
    const std::size_t n = std::strlen(text), m = std::strlen(end);
    // The length test comes first, as a text shorter than the ending would put the pointer before
    // its start.
    return n >= m && strcasecmp(text + n - m, end) == 0;
}

// Milliseconds of that many bytes at that byte rate, half up, and at least 1 when there are bytes.
std::int32_t Milliseconds(std::uint64_t bytes, std::uint64_t bytesPerSecond) {
    // A damaged WAV can give 0 channels, a rate of 0 or fewer than 8 bits, and each makes the byte
    // rate 0.
    if (bytesPerSecond == 0)
        return 0;
    // 22050 bytes at 88200 a second give 250; a single byte rounds to 0 and is raised to 1 below,
    // so only an empty sound has no length.
    const std::uint64_t ms = (bytes * 1000 + bytesPerSecond / 2) / bytesPerSecond;
    const std::uint64_t clamped = std::min<std::uint64_t>(ms, 0x7fffffff);
    return bytes > 0 && clamped == 0 ? 1 : static_cast<std::int32_t>(clamped);
}

// Lowest byte first, for up to 4 bytes: 0x44 0xAC gives 0xAC44 = 44100.
std::uint32_t Little(const std::uint8_t* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// Finds the format by scanning for the mark rather than walking the chunks from the start, then
// walks the chunks behind it up to "data". Any short read or failed seek gives 0.
std::int32_t WavDuration(DataFile& file) {
    static constexpr char kMark[] = "WAVEfmt ";
    int matched = 0;
    std::uint8_t byte = 0;
    // Reading byte by byte leaves the position right behind the mark, on the format chunk's size.
    while (matched < 8) {
        if (file.Read(&byte, 1) != 1)
            return 0;
        matched = byte == static_cast<std::uint8_t>(kMark[matched]) ? matched + 1 : 0;
    }
    std::uint8_t size[4];
    if (file.Read(size, 4) != 4)
        return 0;
    const std::int32_t chunkStart = file.Tell();
    std::uint8_t fmt[16];
    if (Little(size, 4) < 16 || file.Read(fmt, 16) != 16)
        return 0;
    const std::uint32_t channels = Little(fmt + 2, 2);
    const std::uint32_t rate = Little(fmt + 4, 4);
    const std::uint32_t bits = Little(fmt + 14, 2);
    // Wide: a damaged size would overflow; an end past what a position can reach is past the file's end.
    const std::int64_t fmtEnd = std::int64_t{chunkStart} + Little(size, 4);
    // A format chunk can be longer than the 16 bytes read: one of 18 leaves 2 more to skip.
    // Seeking from the chunk's start by its stated size lands on the next chunk either way.
    if (fmtEnd > 0x7fffffff || file.Seek(static_cast<std::int32_t>(fmtEnd), 0) < 0)
        return 0;
    // Each turn takes 8 more bytes of the file and skips forward, so the loop ends at "data" or at
    // a short read.
    for (;;) {
        std::uint8_t header[8];
        if (file.Read(header, 8) != 8)
            return 0;
        const std::uint32_t bytes = Little(header + 4, 4);
        // The length comes from the chunk's stated size, not from the bytes present. Two channels
        // of 16 bits at 22050 Hz make 2 x 2 x 22050 = 88200 bytes a second.
        if (std::memcmp(header, "data", 4) == 0)
            return Milliseconds(bytes, static_cast<std::uint64_t>(channels) * (bits / 8) * rate);
        // A size above the signed range would turn negative and seek backwards.
        if (bytes > 0x7fffffff || file.Seek(static_cast<std::int32_t>(bytes), 1) < 0)
            return 0;
    }
}

} // namespace

bool IsApcPath(const char* path) {
    return path != nullptr && EndsWithNoCase(path, ".apc");
}

// Reads headers only and decodes nothing. A result of 0 stands for a failure as well as for an
// empty sound.
std::int32_t GetSoundFileDuration(const char* path) {
    if (path == nullptr)
        return 0;
    DataFile file;
    if (!file.Open(path, DataFile::OpenRead))
        return 0;
    if (!IsApcPath(path))
        return WavDuration(file);
    // Named by the bound of the sound it is, as its load then takes it.
    if (!file.WithinLimit(static_cast<std::int64_t>(kApcLargestWholeFile), "a sound") ||
        Adpcm_Init(kApcDecoderVersion) != ADPCM_OK)
        return 0;
    std::uint8_t header[kApcHeaderSize];
    if (file.Read(header, kApcHeaderSize) != static_cast<std::int32_t>(kApcHeaderSize))
        return 0;
    int pcm = 0, rate = 0, stereo = 0;
    // The file's size goes in with the header, so a file cut short is measured by what it holds. A
    // negative size is raised to 0 first, as the cast would make it huge.
    if (Adpcm_GetPcmSize(header, static_cast<std::size_t>(std::max(file.GetSize(), 0)), &pcm, &rate,
                         &stereo) != ADPCM_OK)
        return 0;
    return Milliseconds(static_cast<std::uint64_t>(pcm),
                        static_cast<std::uint64_t>(rate) * (stereo ? 2 : 1) * 2);
}

// Takes the whole compressed file into the record and reports the PCM size and format;
// ApcWholeRead decodes it later. The outputs are set only on success. The file then stays open
// until ApcClose.
bool ApcWholeOpen(const char* name, std::int32_t* bytes, std::int32_t* rate, std::int32_t* bits,
                  std::int32_t* channels, void* user) {
    SoundChannel* record = Record(user);
    if (name == nullptr || !record->file.Open(name, DataFile::OpenRead))
        return false;
    // The header first, then the data its PCM needs: nothing is sized by a file past what a sound buffer
    // plays.
    int pcm = 0, frequency = 0, stereo = 0;
    std::uint8_t header[kApcHeaderSize];
    if (record->file.WithinLimit(static_cast<std::int64_t>(kApcLargestWholeFile), "a sound") &&
        record->file.Read(header, kApcHeaderSize) == static_cast<std::int32_t>(kApcHeaderSize) &&
        Adpcm_GetPcmSize(header, static_cast<std::size_t>(record->file.GetSize()), &pcm, &frequency,
                         &stereo) == ADPCM_OK) {
        // The smaller of what the PCM needs and what follows the header. The subtraction cannot go
        // below 0, because the full header has just been read from this file.
        const auto data = static_cast<std::int32_t>(
            std::min<std::uint64_t>(Adpcm_DataBytesFor(static_cast<std::uint64_t>(pcm), stereo != 0),
                                    static_cast<std::uint64_t>(record->file.GetSize()) - kApcHeaderSize));
        record->compressed.assign(header, header + kApcHeaderSize);
        record->compressed.resize(kApcHeaderSize + static_cast<std::size_t>(data));
        // A file with nothing behind its header still opens, with no read asked for.
        if (data == 0 || record->file.Read(record->compressed.data() + kApcHeaderSize, data) == data) {
            TellCutShort(name, record->compressed.data(), pcm, stereo != 0);
            *bytes = pcm;
            *rate = frequency;
            *bits = 16;
            *channels = stereo ? 2 : 1;
            record->channels = static_cast<std::int16_t>(*channels);
            return true;
        }
    }
    // Every failure after the open ends here, so neither the open file nor a partly filled buffer
    // stays in the record.
    ApcClose(user);
    return false;
}

bool ApcWholeRead(void* buffer, std::int32_t bytes, void* user) {
    SoundChannel* record = Record(user);
    // The compressed buffer starts with the header, from which the decoder takes the format. The
    // buffer is left in place; ApcClose frees it.
    Adpcm_DecodeBuffer(record->compressed.data(), record->compressed.size(), buffer,
                       static_cast<std::size_t>(std::max(bytes, 0)));
    return true;
}

// Reads only the header and keeps it in the record, which leaves the file at the first byte of
// data for ApcStreamRead.
bool ApcStreamOpen(const char* name, std::int32_t* bytes, std::int32_t* rate, std::int32_t* bits,
                   std::int32_t* channels, void* user) {
    SoundChannel* record = Record(user);
    if (name == nullptr || !record->file.Open(name, DataFile::OpenRead))
        return false;
    int pcm = 0, frequency = 0, stereo = 0;
    // The stream's positions are 32-bit offsets in the file.
    if (!record->file.WithinLimit(platform::bounds::kStreamedSound)) {
        record->file.Close();
        return false;
    }
    const std::int32_t size = record->file.GetSize();
    if (record->file.Read(record->header, kApcHeaderSize) != static_cast<std::int32_t>(kApcHeaderSize) ||
        Adpcm_GetPcmSize(record->header, static_cast<std::size_t>(size), &pcm, &frequency, &stereo) !=
            ADPCM_OK) {
        record->file.Close();
        return false;
    }
    TellCutShort(name, record->header, pcm, stereo != 0);
    *bytes = pcm;
    *rate = frequency;
    *bits = 16;
    *channels = stereo ? 2 : 1;
    record->channels = static_cast<std::int16_t>(*channels);
    // Tells the first read to open the decoder before it decodes.
    record->headerPending = true;
    return true;
}

// Fills the buffer with exactly the bytes asked for, with silence where the sound has run out. A
// false result means bad arguments or a decoder that refused the data.
bool ApcStreamRead(void* buffer, std::int32_t bytes, void* user) {
    SoundChannel* record = Record(user);
    if (bytes < 0 || buffer == nullptr)
        return false;
    const std::size_t front = record->headerPending ? kApcHeaderSize : 0;
    // One compressed byte holds two 4-bit samples, which make 4 bytes of PCM: 16384 bytes need
    // 4096, and 10 bytes need 3.
    const std::size_t wanted = (static_cast<std::size_t>(bytes) + 3) / 4;
    // The resize can move the buffer, so the stream's pointers into it are set again at every
    // read.
    record->compressed.resize(front + wanted);
    const std::int32_t got =
        std::max(record->file.Read(record->compressed.data() + front, static_cast<std::int32_t>(wanted)), 0);
    if (record->headerPending) {
        std::memcpy(record->compressed.data(), record->header, kApcHeaderSize);
        // The decoder wants the header and the data in one block, so the kept header is copied
        // into the room left in front.
        if (Adpcm_OpenStream(record->compressed.data(), front + static_cast<std::size_t>(got),
                             &record->stream) != ADPCM_OK)
            return false;
        record->headerPending = false;
    } else {
        // Only what was really read is decoded; the decoder gives silence for the rest.
        record->stream.next = record->compressed.data();
        record->stream.end = record->compressed.data() + got;
    }
    auto* out = static_cast<std::int16_t*>(buffer);
    const int shift = record->channels == 2 ? 2 : 1;
    // A stereo frame is 4 bytes and a mono one 2, so 16384 bytes are 4096 or 8192 frames.
    const int frames = bytes >> shift;
    int shortfall = 0;
    if (Adpcm_DecodeStream(&out, &record->stream, frames, &shortfall) != ADPCM_OK)
        return false;
    // With 4096 stereo frames wanted and 96 missing, 4000 x 4 = 16000 bytes are sound and the last
    // 384 are zeroed. Bytes past the last whole frame are zeroed too.
    const std::size_t decoded = static_cast<std::size_t>(frames - shortfall) << shift;
    std::memset(static_cast<std::uint8_t*>(buffer) + decoded, 0, static_cast<std::size_t>(bytes) - decoded);
    // After the last sample the next read opens the decoder afresh, so a loop does not begin with
    // the state left at the end. The header then comes from the kept copy, and the data from
    // wherever the file stands.
    if (record->stream.remaining == 0)
        record->headerPending = true;
    return true;
}

// The origin codes 1, 2 and 4 become the file's 0, 1 and 2; another code gives -1 and leaves the
// position alone.
std::int32_t ApcSeek(std::int32_t offset, std::int32_t origin, void* user) {
    const std::int32_t whence = origin == 1 ? 0 : origin == 2 ? 1 : origin == 4 ? 2 : -1;
    if (whence < 0)
        return -1;
    return Record(user)->file.Seek(offset, whence);
}

bool ApcClose(void* user) {
    SoundChannel* record = Record(user);
    record->file.Close();
    record->compressed.clear();
    // Clearing alone would keep the memory, and the record lives on for its next sound.
    record->compressed.shrink_to_fit();
    return true;
}
