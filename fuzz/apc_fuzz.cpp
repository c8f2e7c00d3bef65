// The APC reader on any bytes: the header check, what it tells of damage and both decoders, and a stored
// stream state (the first 52 bytes) run over the bytes behind it.
#include "engine/media/adpcm.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int initialised = Adpcm_Init(Adpcm_VersionOf());
    (void)initialised;

    int pcmSize = 0, rate = 0, stereo = 0;
    if (Adpcm_GetPcmSize(data, size, &pcmSize, &rate, &stereo) == ADPCM_OK) {
        std::vector<std::uint8_t> pcm(static_cast<std::size_t>(pcmSize));
        Adpcm_DecodeBuffer(data, size, pcm.data(), pcm.size());
        Adpcm_DescribeDamage(data, size);
    }
    // The whole-buffer decoder checks no header: any bytes, into a buffer of any size.
    std::vector<std::uint8_t> small(size % 97);
    Adpcm_DecodeBuffer(data, size, small.data(), small.size());

    std::vector<std::int16_t> out(2 * 256);
    StreamDatas datas;
    if (Adpcm_OpenStream(data, size, &datas) == ADPCM_OK) {
        // Requests of changing sizes, taken from the data, until the stream or the data ends.
        for (std::size_t i = 0;; ++i) {
            const int count = size > kApcHeaderSize ? data[kApcHeaderSize + i % (size - kApcHeaderSize)] : 1;
            std::int16_t* cursor = out.data();
            int shortfall = 0;
            if (Adpcm_DecodeStream(&cursor, &datas, count, &shortfall) != ADPCM_OK || cursor == out.data())
                break;
        }
    }
    if (size >= kStreamDatasSize) {
        Adpcm_LoadStreamDatas(data, data + kStreamDatasSize, data + size, &datas);
        for (;;) {
            std::int16_t* cursor = out.data();
            int shortfall = 0;
            if (Adpcm_DecodeStream(&cursor, &datas, 256, &shortfall) != ADPCM_OK || cursor == out.data())
                break;
        }
    }
    return 0;
}
