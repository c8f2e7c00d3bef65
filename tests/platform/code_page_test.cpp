#include "platform/code_page.h"

#include "tests/platform/code_page_oracle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using testing_code_pages::ScopedCodePage;

TEST(PlatformCodePage, Windows1252ToUnicodeAgreesWithIconv) {
    for (int b = 0; b < 256; ++b) {
        const auto oracle = testing_code_pages::ToUnicode(std::string(1, char(b)), 1252);
        // The five bytes the code page leaves undefined stand for themselves.
        const char32_t expected = oracle ? (*oracle)[0] : char32_t(b);
        EXPECT_EQ(platform::AnsiCodePageToUnicode(static_cast<unsigned char>(b)), expected) << b;
    }
}

// Every byte, the undefined ones as the C1 controls they stand for.
TEST(PlatformCodePage, Windows1252ToUtf8AgreesWithIconv) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    std::string expected;
    for (const char c : all) {
        const std::string one(1, c);
        const auto oracle = testing_code_pages::Convert(one, "CP1252", "UTF-8");
        expected += oracle ? *oracle : *testing_code_pages::Convert(one, "ISO-8859-1", "UTF-8");
    }
    EXPECT_EQ(platform::AnsiCodePageToUtf8(all), expected);
    EXPECT_EQ(platform::AnsiCodePageToUtf8("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(platform::AnsiCodePageToUtf8(""), "");
}

TEST(PlatformCodePage, SelectionAndLeadBytes) {
    EXPECT_EQ(platform::CodePage(), 1252);
    EXPECT_FALSE(platform::IsDoubleByteCodePage());
    for (int b = 0; b < 256; ++b)
        ASSERT_FALSE(platform::IsLeadByte(static_cast<unsigned char>(b))) << b;

    const struct {
        int codePage;
        unsigned char byte;
        bool lead;
    } cases[] = {
        {932, 0x80, false}, {932, 0x81, true}, {932, 0x9F, true},  {932, 0xA0, false}, {932, 0xDF, false},
        {932, 0xE0, true},  {932, 0xFC, true}, {932, 0xFD, false}, {932, 0x5C, false}, {936, 0x80, false},
        {936, 0x81, true},  {936, 0xA0, true}, {936, 0xFE, true},  {936, 0xFF, false}, {949, 0x81, true},
        {949, 0xFF, false}, {950, 0xFE, true}, {950, 0x7F, false},
    };
    for (const auto& c : cases) {
        ScopedCodePage page(c.codePage);
        ASSERT_TRUE(page.ok());
        EXPECT_EQ(platform::CodePage(), c.codePage);
        EXPECT_TRUE(platform::IsDoubleByteCodePage());
        EXPECT_EQ(platform::IsLeadByte(c.byte), c.lead) << c.codePage << " " << int(c.byte);
    }
    EXPECT_EQ(platform::CodePage(), 1252);

    EXPECT_FALSE(platform::SelectCodePage(1250));
    EXPECT_FALSE(platform::SelectCodePage(65001));
    EXPECT_EQ(platform::CodePage(), 1252);
}

TEST(PlatformCodePage, CharacterWalkStopsAtTheNul) {
    ScopedCodePage page(932);
    const struct {
        const char* text;
        std::size_t characters;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"\x82\xA0"
         "a",
         2},
        {"a\x82", 1},        // a lead byte before the NUL is no character
        {"\x82\x5C\x5C", 2}, // a trail byte 0x5C is part of its character
        {"\xA1\xDF", 2},     // half-width katakana are single bytes
        {"\x81\x81\x81", 1}, // a lead byte as a trail, then a lone lead byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::CharacterCount(c.text), c.characters) << c.text;
        const char* end = c.text + std::strlen(c.text);
        EXPECT_EQ(platform::AdvanceCharacters(c.text, c.characters), end) << c.text;
        EXPECT_EQ(platform::AdvanceCharacters(c.text, c.characters + 5), end) << c.text;
        const char* p = c.text;
        for (std::size_t i = 0; i < c.characters + 3; ++i)
            p = platform::NextCharacter(p);
        EXPECT_EQ(p, end) << c.text;
    }
    EXPECT_EQ(platform::CharacterValue("\x82\xA0"), 0x82 + 256 * 0xA0);
    EXPECT_EQ(platform::CharacterValue("\x82"), 0x82);
    EXPECT_EQ(platform::CharacterValue(""), 0);
}

TEST(PlatformCodePage, ComparisonOrder) {
    const struct {
        int codePage;
        const char* a;
        const char* b;
        int exact;
        int noCase;
    } cases[] = {
        {1252, "", "", 0, 0},
        {1252, "", "a", -1, -1},
        {1252, "ab", "a", 1, 1},
        {1252, "a", "B", 1, -1},
        {1252, "\xFF", "a", 1, 1}, // bytes are unsigned
        {1252, "\xC9t\xE9", "\xE9T\xC9", -1, 0},
        {1252, "\x8A", "\x9A", -1, 0},   // S with caron in both cases
        {932, "\x82\xA0", "\xFF", 1, 1}, // a double-byte character after every single byte
        {932, "\x82\x40", "\x81\xFF", 1, 1},
        {932, "\x82\x41", "\x82\x61", -1, -1}, // trail bytes keep their case
        {932, "A\x82", "a", -1, 0},            // a lead byte before the NUL is the end of the text
        {936, "\xFE\xFE", "\xFE\xFD", 1, 1},
    };
    for (const auto& c : cases) {
        ScopedCodePage page(c.codePage);
        EXPECT_EQ(platform::CompareText(c.a, c.b), c.exact) << c.codePage << " " << c.a << " " << c.b;
        EXPECT_EQ(platform::CompareText(c.b, c.a), -c.exact) << c.codePage << " " << c.a << " " << c.b;
        EXPECT_EQ(platform::CompareTextNoCase(c.a, c.b), c.noCase) << c.codePage << " " << c.a << " " << c.b;
    }
}

TEST(PlatformCodePage, CaseOfDoubleByteTextChangesAsciiLettersOnly) {
    for (int codePage : testing_code_pages::kDoubleByteCodePages) {
        ScopedCodePage page(codePage);
        // The trail bytes 0x41 and 0x61 are letters in ASCII but belong to their characters here.
        char text[] = "a\x82\x41Z\x82\x61\xE9";
        platform::MakeUpper(text);
        EXPECT_STREQ(text, "A\x82\x41Z\x82\x61\xE9") << codePage;
        platform::MakeLower(text);
        EXPECT_STREQ(text, "a\x82\x41z\x82\x61\xE9") << codePage;
        EXPECT_EQ(platform::ToLower(0xC9), 0xC9);
        EXPECT_EQ(platform::ToUpper(0xFF), 0xFF);
        EXPECT_EQ(platform::ToUpper('q'), 'Q');
    }
}

} // namespace
