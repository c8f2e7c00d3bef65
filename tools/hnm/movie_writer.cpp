/*
 * Builds movies that interleave image chunks with slices of an APC sound. MakePictureMovie checks
 * the sound format, encodes the pictures and cuts the sound; MakeSoundMovie then pairs the two
 * lists block by block, and MakeMovie serialises the result behind a 64-byte header. The frame
 * rate is not a header field here: it shows in the size of the sound slices, which is why rates
 * that split a byte are refused.
 */
#include "tools/hnm/movie_writer.h"

#include "tools/hnm/hnm6_encoder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Velkgen::HnmTool {

namespace {

void Put32(Bytes& out, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k)
        out[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
}

} // namespace

Bytes MakeMovieBlock(const std::vector<Chunk>& chunks, bool paddedChunks) {
    Bytes out(4, 0);
    for (const Chunk& c : chunks) {
        // The outer remainder turns 4 into 0 for payloads that already fit. With 5 bytes the
        // padding is 3: the chunk states 16 with byte 7 at 3 when padding is stated, or 13 with
        // byte 7 at 0 when it is not.
        const std::size_t padding = (4 - c.payload.size() % 4) % 4;
        const std::size_t at = out.size();
        out.resize(at + 8, 0);
        Put32(out, at, static_cast<std::uint32_t>(8 + c.payload.size() + (paddedChunks ? padding : 0)));
        out[at + 4] = static_cast<std::uint8_t>(c.tag);
        out[at + 5] = static_cast<std::uint8_t>(c.tag >> 8);
        out[at + 7] = static_cast<std::uint8_t>(paddedChunks ? padding : 0);
        out.insert(out.end(), c.payload.begin(), c.payload.end());
        // The zeros are written in both modes, so the next chunk starts on a multiple of 4 and the
        // block length is the same either way.
        out.insert(out.end(), padding, 0);
    }
    Put32(out, 0, static_cast<std::uint32_t>(out.size()));
    return out;
}

Bytes MakeMovie(const MovieFields& fields, const std::vector<std::vector<Chunk>>& blocks) {
    Bytes out(64, 0);
    std::memcpy(out.data(), fields.magic, 4);
    out[6] = fields.audio;
    out[7] = fields.depth;
    out[8] = static_cast<std::uint8_t>(fields.width), out[9] = static_cast<std::uint8_t>(fields.width >> 8);
    out[10] = static_cast<std::uint8_t>(fields.height),
    out[11] = static_cast<std::uint8_t>(fields.height >> 8);
    if (fields.paddedChunks)
        std::memcpy(out.data() + 20, "V B3", 4);
    Put32(out, 28, fields.units);
    std::uint32_t images = 0;
    for (const auto& block : blocks) {
        // Images are counted by tag, not by block, because a block may carry sound alone once the
        // pictures have run out.
        for (const Chunk& c : block)
            images += (c.tag == ChunkTag("IV") || c.tag == ChunkTag("IX")) ? 1 : 0;
        const Bytes b = MakeMovieBlock(block, fields.paddedChunks);
        out.insert(out.end(), b.begin(), b.end());
    }
    Put32(out, 12, static_cast<std::uint32_t>(out.size()));
    Put32(out, 16, fields.frameCount != 0 ? fields.frameCount : images);
    return out;
}

std::uint8_t MovieAudioByte(int channels, std::uint32_t rate) {
    const std::uint32_t units = rate / 22050;
    // No valid sound yields 0, since units of at least 1 set bit 5 or 6; callers can therefore
    // read 0 as a refusal. Stereo at 44100 Hz gives 0x80 | 2 << 5 = 0xC0.
    if (rate % 22050 != 0 || units < 1 || units > 3 || channels < 1 || channels > 2)
        return 0;
    return static_cast<std::uint8_t>((channels == 2 ? 0x80 : 0) | units << 5);
}

std::vector<int> MovieFrameRates(int channels, std::uint32_t rate) {
    std::vector<int> rates;
    const std::uint64_t halfBytes = static_cast<std::uint64_t>(rate) * static_cast<std::uint64_t>(channels);
    // Two 4-bit codes fill a byte, so the codes of a second must divide by 2 * fps. Mono at 22050
    // Hz allows 25 (22050 / 50 = 441 bytes) but not 30 (367.5 bytes).
    for (int fps = 1; fps <= kMovieMaxFrameRate; ++fps)
        if (channels >= 1 && channels <= 2 && halfBytes % (2u * static_cast<unsigned>(fps)) == 0)
            rates.push_back(fps);
    return rates;
}

std::vector<Bytes> CutMovieSound(const Bytes& apc, int channels, std::uint32_t rate, int framesPerSecond) {
    if (apc.size() < 32)
        throw std::invalid_argument("the sound has no APC header");
    // The tests for a positive frame rate come first, so the remainder is not taken with a divisor
    // of zero.
    if (framesPerSecond <= 0 || channels < 1 || channels > 2 ||
        (static_cast<std::uint64_t>(rate) * channels) % (2u * framesPerSecond) != 0) {
        std::string rates;
        for (const int fps : MovieFrameRates(channels, rate))
            rates += (rates.empty() ? "" : ", ") + std::to_string(fps);
        throw std::invalid_argument(
            "at " + std::to_string(framesPerSecond) +
            " frames a second a frame's sound is not a whole number of bytes (" + std::to_string(rate) +
            " Hz, " + (channels == 2 ? "stereo" : "mono") +
            "); the frame rates that work with this sound: " + (rates.empty() ? "none" : rates));
    }
    const auto perFrame = static_cast<std::size_t>(static_cast<std::uint64_t>(rate) * channels / 2 /
                                                   static_cast<std::uint64_t>(framesPerSecond));
    std::vector<Bytes> chunks;
    std::size_t at = 32;
    // The sound runs ahead of the pictures by this first chunk. Mono at 22050 Hz and 25 frames a
    // second gives 32 + 32 * 441 = 14144 bytes, then 441 a chunk; a short file simply ends sooner.
    const std::size_t first = std::min(apc.size(), at + 32 * perFrame);
    chunks.emplace_back(apc.begin(), apc.begin() + static_cast<std::ptrdiff_t>(first));
    at = first;
    while (at < apc.size()) {
        const std::size_t end = std::min(apc.size(), at + perFrame);
        chunks.emplace_back(apc.begin() + static_cast<std::ptrdiff_t>(at),
                            apc.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    return chunks;
}

Bytes MakeSoundMovie(const MovieFields& fields, const std::vector<Bytes>& frames,
                     const std::vector<Bytes>& sound) {
    std::vector<std::vector<Chunk>> blocks;
    // The longer list sets the number of blocks, and the shorter one leaves its chunk out of the
    // rest. Within a block the sound chunk precedes the image.
    for (std::size_t i = 0; i < std::max(frames.size(), sound.size()); ++i) {
        std::vector<Chunk> block;
        if (i < sound.size())
            block.push_back({ChunkTag(i == 0 ? "AL" : "BB"), sound[i]});
        if (i < frames.size())
            block.push_back({ChunkTag(i == 0 ? "IX" : "IV"), frames[i]});
        blocks.push_back(std::move(block));
    }
    return MakeMovie(fields, blocks);
}

Bytes MakePictureMovie(const std::vector<RgbPicture>& pictures, const Bytes& apc, int channels,
                       std::uint32_t rate, int quality, int fps) {
    if (pictures.empty())
        throw std::invalid_argument("a movie needs a picture");
    MovieFields fields;
    fields.width = static_cast<std::uint16_t>(pictures[0].width);
    fields.height = static_cast<std::uint16_t>(pictures[0].height);
    fields.audio = MovieAudioByte(channels, rate);
    // Tested before the encoding, so an unsupported sound fails without the work of compressing
    // the pictures.
    if (fields.audio == 0)
        throw std::invalid_argument("the rate must be 22050, 44100 or 66150 Hz");
    return MakeSoundMovie(fields, EncodeVideo(pictures, quality), CutMovieSound(apc, channels, rate, fps));
}

} // namespace Velkgen::HnmTool
