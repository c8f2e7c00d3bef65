// Any bytes as an APC file read through the sound player's callbacks: opened for streaming and read in
// chunks with a seek back to the data start, and loaded whole.
#include "fuzz/scratch_folder.h"
#include "game2/sound/sound_player.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialised = Adpcm_Init(Adpcm_VersionOf()) == ADPCM_OK;
    fuzz_files::Check(initialised);
    // Made before the file is written and declared outside both blocks, so the folder outlasts the
    // channels that read from it.
    const fuzz_files::InsideScratchFolder inside;
    fuzz_files::WriteScratchFile("fuzz.apc", std::string(reinterpret_cast<const char*>(data), size));
    std::int32_t bytes = 0, rate = 0, bits = 0, channels = 0;
    {
        SoundChannel channel;
        if (ApcStreamOpen("fuzz.apc", &bytes, &rate, &bits, &channels, &channel)) {
            fuzz_files::Check(bytes >= 0 && bits == 16 && (channels == 1 || channels == 2));
            // The position returned here is handed back after the fourth read, so the last two
            // reads go over the data again from there.
            const std::int32_t start = ApcSeek(0, 2, &channel);
            std::vector<std::uint8_t> chunk(4096);
            for (int i = 0; i < 6; ++i) {
                ApcStreamRead(chunk.data(), static_cast<std::int32_t>(chunk.size()), &channel);
                if (i == 3)
                    ApcSeek(start, 1, &channel);
            }
            ApcClose(&channel);
        }
    }
    {
        SoundChannel record;
        if (ApcWholeOpen("fuzz.apc", &bytes, &rate, &bits, &channels, &record)) {
            // The size is the one the open reported, so 16 MiB (1 << 24) or more is skipped
            // instead of allocated.
            if (bytes < (1 << 24)) {
                // The 16 spare bytes keep the buffer from being empty when the reported size is 0.
                std::vector<std::uint8_t> pcm(static_cast<std::size_t>(bytes) + 16);
                ApcWholeRead(pcm.data(), bytes, &record);
            }
            ApcClose(&record);
        }
    }
    // Runs even when both opens refused the file.
    GetSoundFileDuration("fuzz.apc");
    return 0;
}
