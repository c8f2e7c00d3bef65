// The engine's exception for failures that are not DirectX results.
#pragma once

#include <stdexcept>
#include <string>

namespace Velkgen {

struct CException : std::runtime_error {
    explicit CException(const std::string& message) : std::runtime_error(message) {}
    explicit CException(const char* message) : std::runtime_error(message) {}
};

} // namespace Velkgen
