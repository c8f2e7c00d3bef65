/*
 * Reads one decimal number from bounded text, giving 0 when no digit follows the sign.
 */
#include "engine/scene/decimal.h"

#include <algorithm>

std::int32_t ParseDecimal(const char* p, const char* end) {
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // One past INT32_MAX, so that -2147483648 is reached exactly before the final clamp.
    constexpr long long kLimit = INT32_MAX + 1LL;
    long long value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        value = std::min(value * 10 + (*p - '0'), kLimit);
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}
