/*
 * Regroups the codes of an APC file into the blocks of an IMA ADPCM WAV file, without encoding
 * anything again. The stream is opened for its starting state; for each block that state is
 * written, the codes are copied in the WAV order, and the decoder is run over the same codes to
 * reach the state of the next block. The body is built first, because the header needs its size.
 */
#include "engine/media/adpcm.h"
#include "tools/apc/apc_writer.h"

namespace apc_tool {

namespace {

// Collects bytes with numbers in little-endian order, as RIFF files hold them.
struct Writer {
    std::vector<std::uint8_t> bytes;
    void Put16(std::uint32_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void Put32(std::uint32_t v) {
        Put16(v & 0xffff);
        Put16(v >> 16);
    }
    void Tag(const char* tag) { bytes.insert(bytes.end(), tag, tag + 4); }
};

} // namespace

std::vector<std::uint8_t> RepackAsImaAdpcmWav(const std::vector<std::uint8_t>& apc, int codesPerBlock) {
    StreamDatas datas;
    // Codes go out in groups of 8 per channel, so a block must be made of whole groups.
    if (codesPerBlock <= 0 || codesPerBlock % 8 != 0 ||
        Adpcm_OpenStream(apc.data(), apc.size(), &datas) != ADPCM_OK)
        return {};
    const Adpcm_Header header = Adpcm_ReadHeader(apc.data());
    const int channels = datas.stereo ? 2 : 1;
    const std::uint8_t* data = apc.data() + kApcHeaderSize;
    const std::size_t dataBytes = apc.size() - kApcHeaderSize;
    // The smaller of the header's count and what the data can hold, so a file cut short is not
    // read past its end.
    const std::size_t frames =
        std::min<std::size_t>(header.samples, channels == 2 ? dataBytes : dataBytes * 2);
    const std::size_t blocks = frames / static_cast<std::size_t>(codesPerBlock);
    // The code of one channel at a frame. APC keeps the earlier mono code, or the left one, in the
    // high nibble.
    const auto codeOf = [&](std::size_t frame, int channel) -> unsigned {
        if (channels == 2)
            return channel == 0 ? data[frame] >> 4 : data[frame] & 15;
        return frame % 2 == 0 ? data[frame / 2] >> 4 : data[frame / 2] & 15;
    };

    Writer body;
    // Room for a block of two channels; the samples are thrown away.
    std::vector<std::int16_t> scratch(static_cast<std::size_t>(codesPerBlock) * 2);
    for (std::size_t b = 0; b < blocks; ++b) {
        for (int c = 0; c < channels; ++c) {
            body.Put16(static_cast<std::uint16_t>(datas.predictor[c]));
            // The index fits in the low byte, which leaves the block header's reserved byte 0.
            body.Put16(static_cast<std::uint32_t>(datas.stepIndex[c]));
        }
        // Mono: two codes a byte, low nibble first. Stereo: 4 bytes (8 codes) of the left channel, then
        // 4 of the right.
        const std::size_t first = b * static_cast<std::size_t>(codesPerBlock);
        for (int group = 0; group < codesPerBlock / 8; ++group)
            for (int c = 0; c < channels; ++c)
                for (int k = 0; k < 8; k += 2) {
                    const std::size_t f = first + static_cast<std::size_t>(group * 8 + k);
                    // The earlier code goes into the low nibble: 0xA then 0x3 gives 0x3A, where
                    // mono APC has 0xA3.
                    body.bytes.push_back(static_cast<std::uint8_t>(codeOf(f, c) | codeOf(f + 1, c) << 4));
                }
        // The decoder's state at the start of the next block.
        std::int16_t* cursor = scratch.data();
        int shortfall;
        // Runs after the block's codes are copied, as it moves datas on by codesPerBlock frames.
        Adpcm_DecodeStream(&cursor, &datas, codesPerBlock, &shortfall);
    }

    // A channel's block is 4 bytes of state and half a byte a code: stereo with 1016 codes gives 2
    // * (4 + 508) = 1024 bytes.
    const std::uint32_t blockAlign = static_cast<std::uint32_t>(channels * (4 + codesPerBlock / 2));
    // One more than the codes, for the predictor that is given out as a sample.
    const std::uint32_t samplesPerBlock = static_cast<std::uint32_t>(codesPerBlock + 1);
    Writer out;
    out.Tag("RIFF");
    // WAVE, the fmt chunk (8 + 20), the fact chunk (8 + 4), the data chunk's header and its body.
    out.Put32(static_cast<std::uint32_t>(4 + 28 + 12 + 8 + body.bytes.size()));
    out.Tag("WAVE");
    out.Tag("fmt ");
    out.Put32(20);
    out.Put16(0x11);
    out.Put16(static_cast<std::uint32_t>(channels));
    out.Put32(header.rate);
    // The product is 64-bit so that it can't overflow before the division. At 22050 Hz with blocks
    // of 1024 bytes and 1017 samples it gives 22201.
    out.Put32(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(header.rate) * blockAlign / samplesPerBlock));
    out.Put16(blockAlign);
    out.Put16(4);
    out.Put16(2);
    out.Put16(samplesPerBlock);
    out.Tag("fact");
    out.Put32(4);
    out.Put32(static_cast<std::uint32_t>(blocks * samplesPerBlock));
    out.Tag("data");
    out.Put32(static_cast<std::uint32_t>(body.bytes.size()));
    out.bytes.insert(out.bytes.end(), body.bytes.begin(), body.bytes.end());
    return out.bytes;
}

} // namespace apc_tool
