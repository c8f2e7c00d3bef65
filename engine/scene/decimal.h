// Decimal numbers in data text, read as the C library's atoi reads them (leading white space, a sign,
// digits) but within bounds: the text need not be terminated, and a number too large for an int32
// saturates instead of overflowing.
#pragma once

#include <cstdint>

std::int32_t ParseDecimal(const char* text, const char* end);
