/*
 * Builds one record per mark by decoding the music from its start up to the mark and storing the
 * decoder's state there. WriteMarks opens the stream once, checks the music's length, and gives
 * each mark a fresh copy of the opening state. The finished records are then checked as a whole
 * against the music's format.
 */
#include "tools/apc/spp_writer.h"

#include "engine/media/adpcm.h"
#include "engine/media/tol_muzik.h"

#include <algorithm>

namespace apc_tool {

namespace {

// Little-endian, whatever the machine's own order.
void Write32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

bool WriteMarks(const std::vector<std::uint8_t>& apc, const std::vector<std::uint32_t>& frames,
                std::vector<std::uint8_t>* spp, std::string* error) {
    // Emptied first, so no old records survive. After a refused mark it still holds the records
    // before it, so use it only when the result is true.
    spp->clear();
    StreamDatas start;
    if (const int r = Adpcm_OpenStream(apc.data(), apc.size(), &start); r != ADPCM_OK) {
        char text[kAdpcmErrorTextSize] = {};
        Adpcm_GetErrorText(r, text);
        *error = "not an APC file: " + std::string(text);
        return false;
    }
    const bool stereo = start.stereo != 0;
    const std::int64_t frameBytes = stereo ? 4 : 2;
    // The size once decoded, in 64 bits, as four bytes a frame can pass 32 bits.
    const std::int64_t pcmSize = static_cast<std::int64_t>(start.total) * frameBytes;
    if (pcmSize < kMusicBufferSize) {
        *error = "the music holds " + std::to_string(pcmSize) + " bytes of PCM; a music needs at least " +
                 std::to_string(kMusicBufferSize);
        return false;
    }
    const std::uint8_t* data = apc.data() + kApcHeaderSize;
    std::vector<std::int16_t> scratch;
    for (std::size_t n = 0; n < frames.size(); ++n) {
        // A whole byte: stereo frames are bytes, mono frames half bytes.
        const std::int64_t offset = stereo ? frames[n] : frames[n] / 2;
        // The frames to decode before the mark: mono frame 5 gives offset 2 and 4 frames.
        const std::int64_t samples = stereo ? offset : 2 * offset;
        // A data byte decodes to 4 bytes of PCM either way: one stereo frame, or two mono frames
        // of 2 bytes.
        if (4 * offset + kMusicJumpFill * kMusicChunkSize > pcmSize) {
            *error = "mark " + std::to_string(n + 1) + " at frame " + std::to_string(frames[n]) +
                     " lies within 64 KB of PCM of the end of the music";
            return false;
        }
        // Starting again from the opening state lets marks come in any order or repeat, at the
        // cost of decoding from the beginning for each.
        StreamDatas state = start;
        scratch.resize(static_cast<std::size_t>(samples) * (stereo ? 2 : 1));
        std::int16_t* cursor = scratch.data();
        int shortfall = 0;
        if (samples > 0)
            Adpcm_DecodeStream(&cursor, &state, static_cast<int>(samples), &shortfall);
        const std::size_t at = spp->size();
        spp->resize(at + kSppRecordSize);
        // The record opens with the offset in 4 bytes; the state follows it.
        Write32(spp->data() + at, static_cast<std::uint32_t>(offset));
        Adpcm_StoreStreamDatas(state, data, spp->data() + at + 4);
    }
    const TolMuzikFormat format{start.stereo, start.rate, start.total, pcmSize};
    if (const int bad = TolMuzik_CheckMarks(spp->data(), spp->size(), format); bad != 0) {
        *error = "mark " + std::to_string(bad) + " does not fit its music";
        return false;
    }
    return true;
}

} // namespace apc_tool
