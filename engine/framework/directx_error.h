// DirectX failures turned into exceptions: the result-name tables and the two reporters.
#pragma once

#include "engine/3d/exception.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace Velkgen {

// A DirectX result code.
using HRESULT = std::int32_t;

struct CDirectXException : CException {
    CDirectXException(const char* message, HRESULT code) : CException(message), result(code) {}
    CDirectXException(const std::string& message, HRESULT code) : CException(message), result(code) {}

    HRESULT result;
};

struct CDirectDrawException : CDirectXException {
    using CDirectXException::CDirectXException;
};

struct CDirectInputException : CDirectXException {
    using CDirectXException::CDirectXException;
};

struct DXResultName {
    HRESULT result;
    const char* name;
};

// Scanned in this order; in the DirectInput table several names share a code.
extern const std::array<DXResultName, 111> DirectDrawResultNames;
extern const std::array<DXResultName, 29> DirectInputResultNames;

// The name of the code: of the last entry holding it, or the empty text when none does.
std::string DXResultNameOf(std::span<const DXResultName> table, HRESULT result);

// "Direct Draw (<name>) : <context>\n", or the empty text for a code the table does not name.
std::string FormatDirectDrawError(const char* context, HRESULT result);
// "Direct Input (<name>) : <context>\n", likewise.
std::string FormatDirectInputError(const char* context, HRESULT result);

// Throw the exception with the formatted message and the code. The code is not tested: callers pass
// only their failures on.
[[noreturn]] void ThrowDirectDrawError(const char* context, HRESULT result);
[[noreturn]] void ThrowDirectInputError(const char* context, HRESULT result);

} // namespace Velkgen
