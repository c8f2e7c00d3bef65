/*
 * Turns PCM samples into 4-bit codes by decoding all 16 candidates and keeping the nearest.
 * EncodeApc seeds the header and one EncoderChannel per channel with the first sample, then packs
 * two codes into each data byte. A channel carries its predictor and step index from one sample to
 * the next, so samples must pass through it once each and in order.
 */
#include "tools/apc/apc_writer.h"

#include "engine/media/adpcm.h"

#include <cstdlib>

namespace apc_tool {

namespace {

// One channel of the encoder, following the decoder's state exactly (its predictor unclamped).
struct EncoderChannel {
    std::int32_t predictor = 0;
    int index = 0;

    unsigned Encode(std::int32_t sample) {
        const std::int32_t step = kAdpcmStepTable[index];
        unsigned best = 0;
        // The error is 64-bit because the unclamped predictor plus a difference may leave the
        // 32-bit range.
        std::int64_t bestError = INT64_MAX;
        for (unsigned code = 0; code < 16; ++code) {
            const std::int64_t decoded =
                static_cast<std::int64_t>(predictor) + Adpcm_CodeDifference(step, code);
            const std::int64_t error = std::llabs(decoded - sample);
            // A strict comparison, so of two codes equally near the lower one wins.
            if (error < bestError) {
                bestError = error;
                best = code;
            }
        }
        // The sum is made unsigned so that an overflow wraps instead of being undefined.
        predictor = static_cast<std::int32_t>(static_cast<std::uint32_t>(predictor) +
                                              static_cast<std::uint32_t>(Adpcm_CodeDifference(step, best)));
        index = Adpcm_NextStepIndex(index, best);
        return best;
    }
};

} // namespace

bool EncodeApc(const PcmSound& sound, std::vector<std::uint8_t>* file, std::string* error) {
    if (sound.channels != 1 && sound.channels != 2) {
        *error = "APC files are mono or stereo, not " + std::to_string(sound.channels) + " channels";
        return false;
    }
    const bool stereo = sound.channels == 2;
    const std::size_t frames = sound.samples.size() / static_cast<std::size_t>(sound.channels);
    EncoderChannel channels[2];
    Adpcm_Header header;
    header.samples = static_cast<std::uint32_t>(frames);
    header.rate = sound.rate;
    header.flags = stereo ? kApcFlagStereo : 0;
    // An empty sound has no first sample to read; it gives a file of just the header.
    for (int c = 0; c < sound.channels && frames > 0; ++c) {
        header.predictor[c] = sound.samples[static_cast<std::size_t>(c)];
        channels[c].predictor = header.predictor[c];
    }
    // Five mono frames take 3 bytes, five stereo frames 5. The zero fill matters, since the mono
    // loop ORs its codes in.
    file->assign(kApcHeaderSize + (stereo ? frames : (frames + 1) / 2), 0);
    Adpcm_WriteHeader(header, file->data());
    std::uint8_t* data = file->data() + kApcHeaderSize;
    if (stereo) {
        for (std::size_t i = 0; i < frames; ++i) {
            const unsigned left = channels[0].Encode(sound.samples[2 * i]);
            const unsigned right = channels[1].Encode(sound.samples[2 * i + 1]);
            data[i] = static_cast<std::uint8_t>(left << 4 | right);
        }
    } else {
        for (std::size_t i = 0; i < frames; ++i) {
            const unsigned code = channels[0].Encode(sound.samples[i]);
            // Even frames take the high nibble: codes 0xA then 0x3 give the byte 0xA3.
            data[i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? code << 4 : code);
        }
    }
    return true;
}

} // namespace apc_tool
