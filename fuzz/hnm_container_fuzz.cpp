// The block reader and chunk walk on any file: read every block through the file layer, walk its
// chunks, touch every byte of the payloads found.
#include "engine/base/file.h"
#include "engine/base/report.h"
#include "engine/media/hnm.h"
#include "platform/debug_sink.h"
#include "tests/platform/temp_folder.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Fatal reports go on instead of ending the run. The input is written to a file in a folder of the run's
// own and read there by its data name; the working folder is given back before libFuzzer writes anything.
struct Setup {
    testing_files::TempFolder folder;
    Setup() {
        TolFatalHooks hooks;
        hooks.quit = [](int) {};
        TolDebug_SetFatalHooks(hooks);
        platform::SetDebugSink([](std::string_view) {});
    }
};

void Touch(const Velkgen::TolHnm_Chunk& chunk, unsigned& sum) {
    for (std::uint32_t i = 0; i < chunk.size; ++i)
        sum += chunk.data[i];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    const testing_files::WorkingFolder inside(setup.folder.Path());
    std::ofstream("input.hnm", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    TolFileHandle file = TolFile_Open("input.hnm", kTolFileRead);
    if (file == nullptr)
        std::abort();
    std::uint8_t header[64];
    TolFile_Read(file, header, sizeof header);
    unsigned sum = 0;
    for (int blocks = 0; blocks < 1000 && Velkgen::Ubb_load_one_block(file) > 0; ++blocks) {
        const Velkgen::TolHnm_Chunks chunks = Velkgen::TolHnm_ParseBufferedBlock();
        Touch(chunks.image, sum);
        Touch(chunks.alpha, sum);
    }
    TolFile_Close(file);
    // The walk also on the input as one block.
    const Velkgen::TolHnm_Chunks whole = Velkgen::TolHnm_ParseBlock(data, size);
    Touch(whole.image, sum);
    Touch(whole.alpha, sum);
    if (sum == 0xFFFFFFFFu)
        std::abort(); // keeps the reads
    return 0;
}
