/*
 * Builds a WAV file in memory from a PcmSound, including forms that are broken on purpose.
 * WriteWav makes the fmt and data bodies first, then appends the chunks in file order to one
 * buffer, and last puts the RIFF header with that buffer's size in front. Numbers are written in
 * little-endian order.
 */
#include "tools/apc/wav_writer.h"

#include <iterator>

namespace apc_tool {

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// The size is passed apart from the body so that a chunk can claim a length it does not have. The
// id must hold at least four characters.
void PutChunk(std::vector<std::uint8_t>& out, const std::string& id, const std::vector<std::uint8_t>& body,
              std::uint32_t claimedSize) {
    out.insert(out.end(), id.begin(), id.begin() + 4);
    Put32(out, claimedSize);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0)
        out.push_back(0); // odd chunks are padded to a word
}

} // namespace

std::vector<std::uint8_t> WriteWav(const PcmSound& sound, const WavWriteOptions& options) {
    const int bytesPerSample = options.bits / 8;
    const auto blockAlign = static_cast<std::uint32_t>(bytesPerSample * sound.channels);

    std::vector<std::uint8_t> fmt;
    // The extensible form overrides formatTag.
    Put16(fmt, options.extensible ? 0xFFFE : options.formatTag);
    Put16(fmt, static_cast<std::uint32_t>(sound.channels));
    Put32(fmt, sound.rate);
    // Bytes a second: 22050 Hz in 16-bit stereo gives 88200.
    Put32(fmt, sound.rate * blockAlign);
    Put16(fmt, blockAlign);
    Put16(fmt, static_cast<std::uint32_t>(options.bits));
    if (options.extensible) {
        // The extension's length: valid bits (2), channel mask (4) and GUID (16), which brings the
        // chunk to 40 bytes.
        Put16(fmt, 22);
        Put16(fmt, static_cast<std::uint32_t>(options.bits));
        Put32(fmt, sound.channels == 1 ? 0x4 : 0x3); // centre; front left and right
        fmt.insert(fmt.end(), std::begin(kWavPcmSubFormat), std::end(kWavPcmSubFormat));
    }
    // Cuts off the bits field at offset 14, and the extension if there is one, so ParseWav refuses
    // the chunk.
    if (options.broken == WavBreak::ShortFmt)
        fmt.resize(14);

    std::vector<std::uint8_t> data;
    if (options.broken != WavBreak::EmptyData) {
        for (const std::int16_t s : sound.samples) {
            // The reverse of the reader's widening, less the low byte: -32768 gives 0, 0 gives 128
            // and 32767 gives 255.
            if (options.bits == 8)
                data.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
            else
                Put16(data, static_cast<std::uint16_t>(s));
        }
    }

    std::vector<std::uint8_t> body;
    // WAVE is part of the buffer because the RIFF size counts it, but not the 8 bytes before it.
    body.insert(body.end(), {'W', 'A', 'V', 'E'});
    for (const auto& chunk : options.beforeFmt)
        PutChunk(body, chunk.id, chunk.body, static_cast<std::uint32_t>(chunk.body.size()));
    PutChunk(body, "fmt ", fmt, static_cast<std::uint32_t>(fmt.size()));
    for (const auto& chunk : options.beforeData)
        PutChunk(body, chunk.id, chunk.body, static_cast<std::uint32_t>(chunk.body.size()));
    const auto dataSize = static_cast<std::uint32_t>(data.size());
    // The claim runs past the end as long as the padding and the chunks after the data take less
    // than 1000 bytes.
    PutChunk(body, "data", data, options.broken == WavBreak::DataPastEnd ? dataSize + 1000 : dataSize);
    for (const auto& chunk : options.afterData)
        PutChunk(body, chunk.id, chunk.body, static_cast<std::uint32_t>(chunk.body.size()));

    std::vector<std::uint8_t> file = {'R', 'I', 'F', 'F'};
    Put32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

} // namespace apc_tool
