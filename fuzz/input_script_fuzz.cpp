// Input events as text: whatever the bytes, the reader either takes every line or names the first one it
// cannot read, and adds nothing then.
#include "platform/headless/input_headless.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::HeadlessInput::Reset();
    const std::string error = platform::HeadlessInput::AddScriptText(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    if (!error.empty() && (platform::HeadlessInput::PendingEvents() != 0 || error.rfind("fuzz:", 0) != 0))
        std::abort();
    return 0;
}
