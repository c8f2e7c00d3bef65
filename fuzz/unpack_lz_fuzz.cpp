// The unpacker of packed files on any bytes, into an output buffer sized by the stream's first bytes:
// it stops inside both buffers and reports what it wrote or a failure.
#include "game2/core/unpack_lz.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t capacity = (static_cast<std::size_t>(data[0]) << 8 | data[1]) % 20000;
    std::vector<std::uint8_t> out(capacity);
    const std::int32_t result = UnpackLz(data + 2, size - 2, out.data(), out.size());
    if (result < -1 || result > static_cast<std::int32_t>(capacity))
        std::abort();
    return 0;
}
