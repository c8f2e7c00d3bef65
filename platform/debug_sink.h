// Where debugger output goes: standard error unless something else is set.
#pragma once

#include <functional>
#include <string_view>

namespace platform {

using DebugSink = std::function<void(std::string_view text)>;

// Passes the text to the sink, as it stands.
void OutputDebugString(std::string_view text);

// Replaces the sink (an empty one restores standard error) and returns the one it replaced.
DebugSink SetDebugSink(DebugSink sink);

} // namespace platform
