#include "game1/puzzles/pz_text_number.h"

#include "engine/base/text_scanner.h"

#include <cctype>
#include <limits>
#include <string>

namespace pz_text {

namespace {

bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsExponentSign(char c) {
    return c == '+';
}

float ToFloat(double value) {
    constexpr double kOverflow = 0x1.ffffffp+127;
    if (value >= kOverflow)
        return std::numeric_limits<float>::infinity();
    if (value <= -kOverflow)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace

bool IsNumberChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
}

const char* SkipSeparators(const char* text, const char* end) {
    while (text < end && !IsNumberChar(*text))
        ++text;
    return text;
}

const char* ReadNumber(const char* text, const char* end, float* value, const char** numberEnd) {
    if (text == nullptr || text >= end)
        return nullptr;
    // atof stops where the number's characters stop: give it that much of the text, and no further.
    const char* last = text;
    while (last < end && IsCSpace(*last))
        ++last;
    if (last < end && (*last == '+' || *last == '-'))
        ++last;
    while (last < end && (IsNumberChar(*last) || IsExponentSign(*last)))
        ++last;
    *value = ToFloat(TextScanner_Atof(std::string(text, last)));
    const char* next = text;
    while (next < end && IsNumberChar(*next))
        ++next;
    if (numberEnd != nullptr)
        *numberEnd = next;
    return SkipSeparators(next, end);
}

} // namespace pz_text
