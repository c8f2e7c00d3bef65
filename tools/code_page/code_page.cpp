/*
 * Converts UTF-8 to Windows-1252 in one pass: each character is decoded to its code point, looked
 * up and written as one byte. The first character that fails stops the conversion with an
 * exception, so no partial text is returned.
 */
#include "tools/code_page/code_page.h"

#include <cstdio>
#include <stdexcept>

namespace Velkgen::Tools {

namespace {

// Windows-1252's characters 0x80-0x9F.
constexpr char32_t kHighTable[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The character's Windows-1252 code, or -1.
int ToWindows1252(char32_t c) {
    // These codes are the same in both sets. The control characters U+0080 to U+009F are not, and
    // end as -1 unless the table holds them; its zeros mark codes without a character.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kHighTable[i] != 0 && kHighTable[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

std::string Utf8ToWindows1252(std::string_view utf8) {
    std::string out;
    int line = 1;
    const auto fail = [&](const std::string& what) {
        throw std::runtime_error("line " + std::to_string(line) + ": " + what);
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        char32_t c = 0;
        std::size_t length = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            length = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            length = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            length = 4;
        } else {
            fail("the description is not UTF-8");
        }
        // Has to come before the loop below, which would otherwise read past the end when the text
        // stops inside a character.
        if (i + length > utf8.size())
            fail("the description is not UTF-8");
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                fail("the description is not UTF-8");
            // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9, written
            // as the one byte E9.
            c = (c << 6) | (next & 0x3F);
        }
        i += length;
        const int code = ToWindows1252(c);
        if (code < 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
            fail(std::string("the character ") + hex + " is not in Windows-1252");
        }
        out += static_cast<char>(code);
        // Counted after the character is converted, so an error names the line the character
        // stands on.
        if (c == '\n')
            ++line;
    }
    return out;
}

} // namespace Velkgen::Tools
