// The games read their texts in Windows-1252; the descriptions they are written from are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace Velkgen::Tools {

// The text in Windows-1252, line ends as they are. Throws std::runtime_error "line N: ..." naming the
// line of the first character that Windows-1252 does not have (with its code, U+XXXX) or of bytes that
// are not UTF-8.
std::string Utf8ToWindows1252(std::string_view utf8);

} // namespace Velkgen::Tools
