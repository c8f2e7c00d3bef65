// Depth-buffer images of any bytes, loaded through the file layer: the destination is the header's size
// when the rows fit the bytes behind it (0 x 0 for sizes of 0 or less), and is left alone otherwise.
#include "engine/pipeline/zbuffer_file.h"
#include "engine/tol3d/zbuffer.h"
#include "fuzz/scratch_folder.h"
#include "platform/debug_sink.h"

#include <cstdint>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Velkgen;
    static const bool quiet = (platform::SetDebugSink([](std::string_view) {}), true);
    (void)quiet;
    fuzz_files::InsideScratchFolder inside;
    fuzz_files::WriteScratchFile("in.zbf", std::string_view(reinterpret_cast<const char*>(data), size));

    std::int32_t width = 0, height = 0;
    if (size >= 32)
        std::memcpy(&width, data + 28, 4);
    if (size >= 36)
        std::memcpy(&height, data + 32, 4);
    const bool empty = width <= 0 || height <= 0;
    const std::uint64_t needed = empty ? 0 : std::uint64_t(width) * std::uint64_t(height) * 4;
    const std::uint64_t present = size > kZBufferHeaderBytes ? size - kZBufferHeaderBytes : 0;

    CSystemMemorySurface destination;
    destination.Create(3, 3, CPixelFormat().SetNamed(kFormatZ32));
    Load_zbuffer("in.zbf", destination);
    const bool loaded = size > 0 && needed <= present;
    const std::uint32_t w = loaded ? (empty ? 0 : std::uint32_t(width)) : 3;
    const std::uint32_t h = loaded ? (empty ? 0 : std::uint32_t(height)) : 3;
    fuzz_files::Check(destination.width == w && destination.height == h);
    return 0;
}
