/*
 * Checks how TextScanner cuts text into tokens, lines and numbers, and how its position moves.
 * Most cases sit in one table: each has a text and a lambda that drives a fresh scanner over it
 * and turns what it saw into strings, which the loop compares with the expected list. The scanner
 * carries its position from call to call, so the calls within a lambda depend on their order.
 * Float conversion and copying have tests of their own.
 */
#include "engine/base/text_scanner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using testing::ElementsAreArray;

// What a reader does with a scanner, written out as strings so that one table holds every case.
using Steps = std::function<std::vector<std::string>(TextScanner&)>;

// Asks for count tokens even when the text holds fewer; a read past the end gives an empty string,
// so three words read five times end in two empty entries.
std::vector<std::string> Tokens(TextScanner& s, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(s.NextToken());
    return out;
}

std::vector<std::string> Lines(TextScanner& s, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        TextScanner line;
        s.ReadLine(line);
        out.push_back(line.GetString());
    }
    // The extra last entry tells a text read to its end from one with lines left, so the expected
    // lists are one longer than count.
    out.push_back(s.IsEnd() ? "<end>" : "<more>");
    return out;
}

std::vector<std::string> Ints(TextScanner& s, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        // No case expects -1, so a ReadInt that stored nothing would show up.
        std::int32_t value = -1;
        s.ReadInt(value);
        out.push_back(std::to_string(value));
    }
    return out;
}

std::string Bool(bool b) {
    return b ? "true" : "false";
}

struct ScannerCase {
    const char* name;
    std::string text;
    Steps steps;
    std::vector<std::string> expected;
};

TEST(TextScannerTest, EdgeCasesOfTheReaders) {
    const ScannerCase cases[] = {
        {"tokens between every kind of separator",
         "  abc,def;;ghi\r\n",
         [](auto& s) { return Tokens(s, 5); },
         {"abc", "def", "ghi", "", ""}},
        {"ReadInt stops at the first non-digit",
         "12x x",
         [](auto& s) { return Ints(s, 3); },
         {"12", "0", "0"}},
        {"ReadInt takes atoi's sign and white space",
         "-7 +8 \v9",
         [](auto& s) { return Ints(s, 3); },
         {"-7", "8", "9"}},
        {"ReadInt clamps what does not fit in 32 bits",
         "2147483647 2147483648 99999999999999999999 -2147483648 -2147483649 -99999999999999999999",
         [](auto& s) { return Ints(s, 6); },
         {"2147483647", "2147483647", "2147483647", "-2147483648", "-2147483648", "-2147483648"}},
        {"LF and CR LF end lines, then empty lines at the end",
         "a\r\nb\nc",
         [](auto& s) { return Lines(s, 5); },
         {"a", "b", "c", "", "", "<end>"}},
        {"a CR before anything else is dropped",
         "a\rb\n",
         [](auto& s) { return Lines(s, 1); },
         {"ab", "<end>"}},
        {"a lone CR at the end is dropped",
         "a\nb\r",
         [](auto& s) { return Lines(s, 2); },
         {"a", "b", "<end>"}},
        {"CR CR LF keeps the second character in the first's place",
         "a\r\r\nb",
         [](auto& s) { return Lines(s, 2); },
         {"a\r", "b", "<end>"}},
        {"a line keeps its blanks and separators",
         " ;x, y\t\n",
         [](auto& s) { return Lines(s, 1); },
         {" ;x, y\t", "<end>"}},
        {"ReadLineString skips empty lines and leading separators",
         "\n\n  ; x y\nz",
         [](auto& s) {
             // The first call passes two empty lines and the leading blanks and semicolon, but
             // keeps the blank inside "x y". The third finds nothing left and its string is empty.
             std::string a, b, c;
             s.ReadLineString(a);
             s.ReadLineString(b);
             s.ReadLineString(c);
             return std::vector<std::string>{a, b, c};
         },
         {"x y", "z", ""}},
        {"Equals is byte-exact and length-exact",
         "[font]",
         [](auto& s) {
             TextScanner blank("[Font] ");
             return std::vector<std::string>{Bool(s.Equals("[Font]")), Bool(blank.Equals("[Font]")),
                                             Bool(s.Equals("[font]")), Bool(s.EqualsString("[font]")),
                                             Bool(s.NotEquals("")),    Bool(TextScanner().NotEquals(""))};
         },
         {"false", "false", "true", "true", "true", "false"}},
        {"Mid inside the text, past it, and backwards",
         "abcdef",
         [](auto& s) {
             // A range has to lie wholly inside the text: Mid(4, 3) would end at 7 in a text of 6
             // and gives nothing, not "ef". In the last call start plus length no longer fits in a
             // signed 32-bit integer, and the result must still be empty.
             return std::vector<std::string>{s.Mid(2, 3).GetString(),
                                             s.Mid(4, 3).GetString(),
                                             s.Mid(-1, 2).GetString(),
                                             s.Mid(0, 6).GetString(),
                                             s.Mid(6, 0).GetString(),
                                             s.Mid(2, -1).GetString(),
                                             s.Mid(1, std::numeric_limits<std::int32_t>::max()).GetString()};
         },
         {"cde", "", "", "abcdef", "", "", ""}},
        {"digits split from a keyword",
         "voixoff0",
         [](auto& s) {
             return std::vector<std::string>{s.WithoutDigits().GetString(), s.DigitsOnly().GetString(),
                                             std::to_string(s.DigitsOnly().ToInt())};
         },
         {"voixoff", "0", "0"}},
        {"Seek holds the position inside the text",
         "abc",
         [](auto& s) {
             std::vector<std::string> out;
             // Each step starts where the last one left the position. The length is 3, so offset
             // -3 from the end gives 0, while offset 0 from the end is held to 2. at(1, 5) is
             // expected to give 0: the offset has no effect there.
             auto at = [&](std::int32_t offset, std::int16_t origin) {
                 s.Seek(offset, origin);
                 out.push_back(std::to_string(s.GetPos()));
             };
             at(-1, 0); // before the start: the last character
             at(1, 5);  // another origin counts from the start
             at(1, 1);  // from the position
             at(0, 2);  // the end: the last character
             at(-3, 2); // from the end
             at(5, 1);  // past the end
             at(std::numeric_limits<std::int32_t>::max(), 1);
             return out;
         },
         {"2", "0", "1", "2", "0", "2", "2"}},
        {"Seek on an empty text is the end",
         "",
         [](auto& s) {
             // The last character of an empty text would be at 0 - 1, so the position becomes -1,
             // and IsEnd and NextToken have to cope with that.
             s.Seek(0, 2);
             return std::vector<std::string>{std::to_string(s.GetPos()), Bool(s.IsEnd()), s.NextToken()};
         },
         {"-1", "true", ""}},
        {"CharAt holds the index to the text",
         "abc",
         [](auto& s) {
             return std::vector<std::string>{s.CharAt(10), s.CharAt(-4), s.CharAt(1)};
         },
         {"c", "abc", "bc"}},
        {"CharAt of an empty text", "", [](auto& s) { return std::vector<std::string>{s.CharAt(0)}; }, {""}},
        {"case changes touch ASCII letters only and keep the position",
         "Ab\xC9z1",
         [](auto& s) {
             // Reading the only token moves the position to 5 before the copy is made, so both
             // scanners can show that a case change leaves it there.
             s.NextToken();
             TextScanner copy = s;
             s.MakeUpper();
             copy.MakeLower();
             return std::vector<std::string>{s.GetString(), copy.GetString(), std::to_string(s.GetPos()),
                                             std::to_string(copy.GetPos())};
         },
         {"AB\xC9Z1", "ab\xC9z1", "5", "5"}},
        {"chained reads",
         "[Font] 12 1.5 rest",
         [](auto& s) {
             TextScanner key;
             std::int32_t n = 0;
             float f = 0;
             std::string rest;
             // Each read returns the scanner, so the calls run left to right on one position; key
             // gets its own text and starts at 0.
             s.ReadToken(key).ReadInt(n).ReadFloat(f).ReadTokenString(rest);
             return std::vector<std::string>{key.GetString(), std::to_string(key.GetPos()), std::to_string(n),
                                             std::to_string(f), rest};
         },
         {"[Font]", "0", "12", "1.500000", "rest"}},
    };
    for (const ScannerCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextScanner scanner;
        scanner.SetString(c.text);
        EXPECT_THAT(c.steps(scanner), ElementsAreArray(c.expected));
    }
}

TEST(TextScannerTest, ReadFloatIsAtofStoredAsAFloat) {
    struct {
        const char* token;
        float expected;
    } const cases[] = {
        {"1.5", 1.5f},
        {"-0.25", -0.25f},
        {"+3", 3.0f},
        {"2e3", 2000.0f},
        {".5x", 0.5f},
        {"7.", 7.0f},
        {"x", 0.0f},
        {"", 0.0f},
        {"+-1", 0.0f},
        {"0x10", 16.0f},
        {"0x1p-2", 0.25f},
        {"0xz", 0.0f},
        {"1e-400", 0.0f},
        {"-1e-400", -0.0f},
        {"0.1", 0.1f},
        {"16777217", 16777216.0f},
        {"3.4028235e38", std::numeric_limits<float>::max()},
    };
    // 16777217 is 2^24 + 1, which a float cannot hold, and rounds to 16777216; "0x1p-2" is
    // hexadecimal, 1 times 2 to the power -2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        TextScanner s(c.token);
        float value = -99.0f;
        s.ReadFloat(value);
        EXPECT_EQ(value, c.expected);
        // -0.0f compares equal to 0.0f, so only the sign bit shows that "-1e-400" keeps its minus.
        EXPECT_EQ(std::signbit(value), std::signbit(c.expected));
    }
    // Past the largest float the value overflows to an infinity, as storing the double does.
    for (const char* token :
         {"1e39", "1e999", "0x1p200", "infinity", "9999999999999999999999999999999999999999"}) {
        // "1e39" still fits a double and overflows only on the way to a float, whose largest value
        // is about 3.4e38; "1e999" is already too large for a double.
        SCOPED_TRACE(token);
        float value = 0;
        TextScanner(token).ReadFloat(value);
        EXPECT_EQ(value, std::numeric_limits<float>::infinity());
        TextScanner(std::string("-") + token).ReadFloat(value);
        EXPECT_EQ(value, -std::numeric_limits<float>::infinity());
    }
    float value = 0;
    TextScanner("nan").ReadFloat(value);
    // NaN is unequal to everything, itself included, so EXPECT_EQ cannot be used.
    EXPECT_TRUE(std::isnan(value));
}

TEST(TextScannerTest, CopiesAreIndependent) {
    TextScanner a("one two");
    a.NextToken();
    TextScanner b(a);
    EXPECT_EQ(b.GetPos(), a.GetPos());
    EXPECT_EQ(b.NextToken(), "two");
    // Reading "one" also passed the blank after it, hence 4 and not 3; the read through b must not
    // have moved it.
    EXPECT_EQ(a.GetPos(), 4);
    a = b;
    EXPECT_TRUE(a.IsEnd());
    // Null counts as an empty text: GetText gives "" rather than null, and the position goes back
    // from the end to 0.
    a.SetText(nullptr);
    EXPECT_EQ(a.GetLength(), 0);
    EXPECT_STREQ(a.GetText(), "");
    EXPECT_EQ(a.GetPos(), 0);
}

} // namespace
