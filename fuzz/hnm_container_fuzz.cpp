// The block reader and chunk walk on any file: read every block, walk its chunks, touch every byte of
// the payloads found.
#include "engine/media/hnm.h"
#include "tools/hnm/memory_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
void Quiet(const std::string&) {}

void Touch(const Velkgen::TolHnm_Chunk& chunk, unsigned& sum) {
    for (std::uint32_t i = 0; i < chunk.size; ++i)
        sum += chunk.data[i];
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Velkgen::TolHnm_SetFatalReporter(&Quiet);
    Velkgen::HnmTool::MemoryFile file(std::vector<std::uint8_t>(data, data + size));
    std::uint8_t header[64];
    file.Read(header, 64);
    unsigned sum = 0;
    for (int blocks = 0; blocks < 1000 && Velkgen::Ubb_load_one_block(file) > 0; ++blocks) {
        const Velkgen::TolHnm_Chunks chunks = Velkgen::TolHnm_ParseBufferedBlock();
        Touch(chunks.image, sum);
        Touch(chunks.alpha, sum);
    }
    // The walk also on the input as one block.
    const Velkgen::TolHnm_Chunks whole = Velkgen::TolHnm_ParseBlock(data, size);
    Touch(whole.image, sum);
    Touch(whole.alpha, sum);
    if (sum == 0xFFFFFFFFu)
        std::abort(); // keeps the reads
    return 0;
}
