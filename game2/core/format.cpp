/*
 * Formats in two passes, the first only measuring, the second writing into a block of that length
 * plus the ending zero.
 */
#include "game2/core/format.h"

#include "platform/memory.h"

#include <cstdio>

char* FormatNew(const char* format, va_list arguments) {
    va_list measure;
    // Measuring uses up its list, so it works on a copy.
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
        return nullptr;
    auto* text = static_cast<char*>(platform::AllocateBlock(std::size_t(length) + 1, false));
    if (text != nullptr)
        std::vsnprintf(text, std::size_t(length) + 1, format, arguments);
    return text;
}
