// printf-style formatting into a block of exactly the text's size, however long.
#pragma once

#include <cstdarg>

// The formatted text in a new block of platform/memory.h (freed with platform::FreeBlock); null when
// memory ran out or the format was refused.
char* FormatNew(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));
