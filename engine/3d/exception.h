// The engine's exception for failures that are not DirectX results.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace Velkgen {

struct CException : std::runtime_error {
    explicit CException(const std::string& message) : std::runtime_error(message) {}
    explicit CException(const char* message) : std::runtime_error(message) {}
};

// The failure's text with the file it was reading: the picture readers' errors name it, but those of the
// surfaces made for a picture (one too large for memory) do not.
inline std::string NamingFile(std::string_view file, const std::exception& error) {
    const std::string what = error.what();
    return file.empty() || what.find(file) != std::string::npos ? what : std::string(file) + ": " + what;
}

} // namespace Velkgen
