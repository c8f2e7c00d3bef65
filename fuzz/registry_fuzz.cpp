// The registry file's text: whatever it holds, what is read writes back and reads the same.
#include "platform/registry.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entries = platform::ParseRegistry(text);
    const std::string written = platform::FormatRegistry(entries);
    const auto again = platform::ParseRegistry(written);
    if (again.size() != entries.size() || platform::FormatRegistry(again) != written)
        std::abort();
    return 0;
}
