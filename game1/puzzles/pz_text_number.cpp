#include "game1/puzzles/pz_text_number.h"

#include "engine/base/text_scanner.h"

#include <string>

namespace pz_text {

namespace {

bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsExponentSign(char c) {
    return c == '+';
}

} // namespace

bool IsNumberChar(char c) {
    // ASCII letters and digits only, whatever the host's locale.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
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
    *value = TextScanner_ToFloat(TextScanner_Atof(std::string(text, last)));
    const char* next = text;
    while (next < end && IsNumberChar(*next))
        ++next;
    if (numberEnd != nullptr)
        *numberEnd = next;
    return SkipSeparators(next, end);
}

} // namespace pz_text
