/*
 * Cuts a byte string into lines, tokens and numbers from a cursor. ReadToken and ReadLine put the
 * piece into another scanner, so a file can be split into lines and a line into tokens with the
 * same calls. The numeric readers first take a token and then parse it, so a malformed number
 * still uses up its token. Text without a number gives 0, with no sign of failure.
 */
#include "engine/base/text_scanner.h"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace {

// The white space of the "C" locale, which atoi and atof skip.
bool IsCSpace(char c) {
    // The range from tab to CR is codes 9 to 13, which takes in vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c) {
    // Setting bit 0x20 folds upper case onto lower: 'C' (0x43) becomes 'c' (0x63).
    return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

std::size_t SkipSpace(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    return i;
}

// atoi, clamped to 32 bits.
std::int32_t ParseInt(const std::string& text) {
    std::size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    // 2147483648, the magnitude of the smallest 32-bit integer. Digits stop counting once the
    // value reaches it, so the 64-bit value cannot overflow: "99999999999" stops at 9999999999 and
    // is clamped to 2147483647.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        if (value < kLimit)
            value = value * 10 + (text[i] - '0');
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Whether a number from_chars found out of range is too large rather than too small: the power of its
// radix at its first significant digit, plus its exponent, is above 0.
bool IsTooLarge(const char* first, const char* last, bool hex) {
    // In hexadecimal 'e' is a digit, so the exponent is marked by 'p'.
    const char exponentMark = hex ? 'p' : 'e';
    // For "1e400" the digit gives 1 and the exponent 400, so 401 means too large. For "0.001e-400"
    // the two zeros after the point give -2, and -402 means too small. A hexadecimal digit counts
    // 4, for its four bits.
    std::int64_t magnitude = 0;
    bool significant = false, point = false;
    const char* p = first;
    for (; p != last && ((hex ? IsHexDigit(*p) : IsDigit(*p)) || *p == '.'); ++p) {
        if (*p == '.')
            point = true;
        else if (*p != '0')
            significant = true;
        if (*p == '.')
            continue;
        if (!point && significant)
            magnitude += hex ? 4 : 1;
        else if (point && !significant)
            magnitude -= hex ? 4 : 1;
    }
    if (p != last && (*p | 0x20) == exponentMark) {
        const std::string exponent(p + 1, last);
        // ParseInt takes the exponent's sign and clamps a huge exponent, so the sum stays within
        // 64 bits.
        magnitude += ParseInt(exponent);
    }
    return significant && magnitude > 0;
}

// atof in the "C" locale: decimal and hexadecimal numbers, infinities and NaNs.
double ParseDouble(const std::string& text) {
    std::size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const char* first = text.data() + i;
    const char* end = text.data() + text.size();
    // from_chars takes a minus itself, so "+-5" would otherwise be read as -5.
    if (first != end && (*first == '+' || *first == '-'))
        return 0; // one sign only
    bool hex = false;
    // from_chars does not accept the "0x" prefix, so it is stepped over, but just when a digit or
    // point follows: "0xg" stays decimal and gives 0.
    if (end - first > 2 && first[0] == '0' && (first[1] | 0x20) == 'x' &&
        (IsHexDigit(first[2]) || first[2] == '.')) {
        hex = true;
        first += 2;
    }
    double value = 0;
    const auto [last, error] =
        std::from_chars(first, end, value, hex ? std::chars_format::hex : std::chars_format::general);
    // from_chars leaves the value unset on a range error, so the digits have to tell which end was
    // passed.
    if (error == std::errc::result_out_of_range)
        value = IsTooLarge(first, last, hex) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (error != std::errc())
        value = 0;
    return negative ? -value : value;
}

// A double stored as a float, as the processor rounds it: past the largest float it is an infinity.
float ToFloat(double value) {
    constexpr double kOverflow = 0x1.ffffffp+127; // half a unit past the largest float
    // Converting a double beyond the float range is undefined in C++, so overflow is settled
    // before the cast. A NaN fails both comparisons and goes through the cast.
    if (value >= kOverflow)
        return std::numeric_limits<float>::infinity();
    if (value <= -kOverflow)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace

double TextScanner_Atof(const std::string& text) {
    return ParseDouble(text);
}

float TextScanner_ToFloat(double value) {
    return ToFloat(value);
}

void TextScanner::SetText(const char* text) {
    // A std::string must not be built from a null pointer, so null counts as empty text.
    text_ = text != nullptr ? text : "";
    position_ = 0;
}

void TextScanner::SetString(const std::string& text) {
    text_ = text;
    position_ = 0;
}

void TextScanner::SkipSeparators() {
    while (!IsEnd() && IsSeparator(text_[position_]))
        ++position_;
}

// From "12, 7" the first call gives "12" and leaves the position at 3, past the comma; the second
// skips the blank and gives "7". Runs of separators yield no empty tokens, so "" tells the caller
// that the text is used up.
std::string TextScanner::NextToken() {
    SkipSeparators();
    std::string token;
    while (!IsEnd()) {
        const char c = text_[position_++];
        if (IsSeparator(c))
            break;
        token += c;
    }
    return token;
}

TextScanner& TextScanner::ReadToken(TextScanner& out) {
    // The token is taken out before the target is overwritten, so a scanner may be its own target.
    out.SetString(NextToken());
    return *this;
}

TextScanner& TextScanner::ReadTokenString(std::string& out) {
    out = NextToken();
    return *this;
}

TextScanner& TextScanner::ReadInt(std::int32_t& out) {
    // A token without a number stores 0, so a default the caller put there is lost.
    out = ParseInt(NextToken());
    return *this;
}

TextScanner& TextScanner::ReadFloat(float& out) {
    out = ToFloat(ParseDouble(NextToken()));
    return *this;
}

std::string TextScanner::TakeLine() {
    std::string line;
    while (!IsEnd()) {
        char c = text_[position_++];
        if (c == '\r') {
            // The character after a CR stands in its place, whatever it is.
            if (IsEnd())
                break;
            // "ab\r\n" gives "ab", as the LF taken for the CR ends the line. In "a\r\r\n" the
            // second CR is taken as an ordinary character, and the line is "a\r".
            c = text_[position_++];
        }
        if (c == '\n')
            break;
        line += c;
    }
    return line;
}

void TextScanner::ReadLine(TextScanner& out) {
    out.SetString(TakeLine());
}

void TextScanner::ReadLineString(std::string& out) {
    SkipSeparators();
    out = TakeLine();
}

void TextScanner::Seek(std::int32_t offset, std::int16_t origin) {
    // 64 bits, so that adding the offset cannot overflow before the range test.
    std::int64_t position = 0;
    switch (origin) {
    case 0:
        position = offset;
        break;
    case 1:
        position = std::int64_t{position_} + offset;
        break;
    case 2:
        position = std::int64_t{GetLength()} + offset;
        break;
    default:
        position = 0;
        break;
    }
    // The end itself counts as outside: in a text of 10 characters, offset 0 from the end gives
    // position 9.
    if (position < 0 || position >= GetLength())
        position = std::int64_t{GetLength()} - 1;
    position_ = static_cast<std::int32_t>(position);
}

const char* TextScanner::CharAt(std::int32_t index) const {
    if (text_.empty())
        return "";
    if (index < 0)
        index = 0;
    if (index >= GetLength())
        index = GetLength() - 1;
    // Points into the scanner's own text and runs to its terminator, so it reads as the rest of
    // the text; changing the text invalidates it.
    return text_.c_str() + index;
}

TextScanner TextScanner::Mid(std::int32_t start, std::int32_t count) const {
    // Added in 64 bits so that a large start and count cannot wrap past the test. A count of 0 at
    // the very end is allowed.
    if (start < 0 || count < 0 || std::int64_t{start} + count > GetLength())
        return TextScanner();
    return TextScanner(text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
}

TextScanner TextScanner::WithoutDigits() const {
    std::string kept;
    for (char c : text_)
        if (!IsDigit(c))
            kept += c;
    return TextScanner(std::move(kept));
}

// Digits of separate numbers run together: "12, 3" becomes "123".
TextScanner TextScanner::DigitsOnly() const {
    std::string kept;
    for (char c : text_)
        if (IsDigit(c))
            kept += c;
    return TextScanner(std::move(kept));
}

std::int32_t TextScanner::ToInt() const {
    return ParseInt(text_);
}

void TextScanner::MakeLower() {
    for (char& c : text_)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
}

// Unlike toupper, this does not depend on the locale; accented letters keep their case.
void TextScanner::MakeUpper() {
    for (char& c : text_)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - ('a' - 'A'));
}
