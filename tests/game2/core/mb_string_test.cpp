/*
 * Checks a string class that keeps bytes but counts, cuts and searches by characters of the
 * current code page, where a character may take two bytes. Tables of small operations fix the
 * results for plain text, nulls and indexes out of range. The double-byte tests set a code page
 * for a scope and go through split, dangling and look-alike bytes by hand, then with random text
 * judged by iconv. Case changes are judged by the C library, and the last test makes single
 * allocations fail to see what each operation leaves behind. Most checks go through ExpectString.
 */
#include "game2/core/mb_string.h"

#include "platform/memory.h"
#include "tests/platform/code_page_oracle.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <functional>
#include <random>
#include <string>

namespace {

using testing_code_pages::ScopedCodePage;

// The byte length is taken from the text, so just the character count is given apart; the two
// differ once a character takes two bytes.
struct Expected {
    std::string text;
    std::int32_t characters;
};

// Compares the text, both lengths and the empty flag together, so a stored count that no longer
// fits the bytes is caught even when the text is right.
void ExpectString(const MbString& s, const Expected& e, const std::string& what) {
    EXPECT_EQ(std::string(s.GetText()), e.text) << what;
    EXPECT_EQ(s.GetLength(), e.characters) << what;
    EXPECT_EQ(s.GetByteLength(), std::int32_t(e.text.size())) << what;
    EXPECT_EQ(s.IsEmpty(), e.text.empty()) << what;
}

// Turns an operation that changes a string in place into one that returns a string, so that it
// fits the same table as the others.
MbString Changed(const char* text, const std::function<void(MbString&)>& change) {
    MbString s(text);
    change(s);
    return s;
}

// No code page is set here, so the rows with accented bytes need Windows-1252 to be the current
// one.
TEST(MbString, OperationsInWindows1252) {
    const MbString abc("abc");
    // Indexes are clamped, not refused: Mid(-1, 2) starts at 0 and still takes 2, and counts past
    // the end stop there. Delete returns the length that remains, or -1 when it starts at the end.
    // JoinPath puts one backslash between the parts, merges two into one, and adds none after an
    // empty text or a drive colon.
    const struct {
        const char* operation;
        // Held as a function, so the operation runs when its row is checked and its own
        // expectations fail there.
        std::function<MbString()> make;
        Expected result;
    } rows[] = {
        {"default", [] { return MbString(); }, {"", 0}},
        {"null text", [] { return MbString(nullptr); }, {"", 0}},
        {"copy", [&] { return MbString(abc); }, {"abc", 3}},
        {"abc + empty", [&] { return abc + ""; }, {"abc", 3}},
        {"abc + null", [&] { return abc + static_cast<const char*>(nullptr); }, {"abc", 3}},
        {"abc + abc", [&] { return abc + abc; }, {"abcabc", 6}},
        {"Mid(5, 2)", [&] { return abc.Mid(5, 2); }, {"", 0}},
        {"Mid(1, 10)", [&] { return abc.Mid(1, 10); }, {"bc", 2}},
        {"Mid(1, 1)", [&] { return abc.Mid(1, 1); }, {"b", 1}},
        {"Mid(-1, 2)", [&] { return abc.Mid(-1, 2); }, {"ab", 2}},
        {"Mid(1, -1)", [&] { return abc.Mid(1, -1); }, {"", 0}},
        {"Left(10)", [&] { return abc.Left(10); }, {"abc", 3}},
        {"Left(2)", [&] { return abc.Left(2); }, {"ab", 2}},
        {"Left(-1)", [&] { return abc.Left(-1); }, {"", 0}},
        {"Right(2)", [&] { return abc.Right(2); }, {"bc", 2}},
        {"Right(10)", [&] { return abc.Right(10); }, {"abc", 3}},
        {"Right of empty", [] { return MbString("").Right(2); }, {"", 0}},
        {"MidBytes(1, 5)", [&] { return abc.MidBytes(1, 5); }, {"bc", 2}},
        {"MidBytes(3, 1)", [&] { return abc.MidBytes(3, 1); }, {"", 0}},
        {"LeftBytes(2)", [&] { return abc.LeftBytes(2); }, {"ab", 2}},
        {"RightBytes(9)", [&] { return abc.RightBytes(9); }, {"abc", 3}},
        {"Delete(3)",
         [] { return Changed("abc", [](MbString& s) { EXPECT_EQ(s.Delete(3, 1), -1); }); },
         {"abc", 3}},
        {"Delete(0, 1)",
         [] { return Changed("abc", [](MbString& s) { EXPECT_EQ(s.Delete(0, 1), 2); }); },
         {"bc", 2}},
        {"Delete(1, 9)",
         [] { return Changed("abc", [](MbString& s) { EXPECT_EQ(s.Delete(1, 9), 1); }); },
         {"a", 1}},
        {"TrimLeft('c') of ccc",
         [] { return Changed("ccc", [](MbString& s) { s.TrimLeft('c'); }); },
         {"", 0}},
        {"TrimRight('c')", [] { return Changed("cacc", [](MbString& s) { s.TrimRight('c'); }); }, {"ca", 2}},
        {"Trim", [] { return Changed("  a b  ", [](MbString& s) { s.Trim(); }); }, {"a b", 3}},
        {"Trim keeps tabs", [] { return Changed("\t a\t ", [](MbString& s) { s.Trim(); }); }, {"\t a\t", 4}},
        {"Format", [] { return Changed("old", [](MbString& s) { s.Format("%d-%s", 7, "x"); }); }, {"7-x", 3}},
        {"+= text", [] { return Changed("ab", [](MbString& s) { s += "cd"; }); }, {"abcd", 4}},
        {"+= byte", [] { return Changed("ab", [](MbString& s) { s += 'c'; }); }, {"abc", 3}},
        {"+= NUL", [] { return Changed("ab", [](MbString& s) { s += '\0'; }); }, {"ab", 2}},
        {"+= itself", [] { return Changed("ab", [](MbString& s) { s += s; }); }, {"abab", 4}},
        {"= its own text", [] { return Changed("ab", [](MbString& s) { s = s.GetText(); }); }, {"ab", 2}},
        {"= null",
         [] { return Changed("ab", [](MbString& s) { s = static_cast<const char*>(nullptr); }); },
         {"", 0}},
        {"AppendMbChar(0x41)",
         [] { return Changed("", [](MbString& s) { s.AppendMbChar(0x41); }); },
         {"A", 1}},
        {"SetByteAt inside",
         [] { return Changed("abc", [](MbString& s) { s.SetByteAt(1, 'X'); }); },
         {"aXc", 3}},
        {"SetByteAt at the end",
         [] { return Changed("abc", [](MbString& s) { s.SetByteAt(3, 'd'); }); },
         {"abcd", 4}},
        {"SetByteAt outside",
         [] {
             return Changed("abc", [](MbString& s) {
                 // Index 3, the length, would append as in the row before; 4 leaves a gap and is
                 // ignored, as is a negative index.
                 s.SetByteAt(4, 'd');
                 s.SetByteAt(-1, 'd');
             });
         },
         {"abc", 3}},
        {"SetByteAt of NUL",
         [] { return Changed("abc", [](MbString& s) { s.SetByteAt(1, '\0'); }); },
         {"a", 1}},
        {"Empty", [] { return Changed("abc", [](MbString& s) { s.Empty(); }); }, {"", 0}},
        {"MakeUpper",
         [] { return Changed("ab\xE9\xFF", [](MbString& s) { s.MakeUpper(); }); },
         {"AB\xC9\x9F", 4}},
        {"MakeLower",
         [] { return Changed("AB\xC9\x8C", [](MbString& s) { s.MakeLower(); }); },
         {"ab\xE9\x9C", 4}},
        {"Data join Nelom.msg",
         [] { return MbString("Data").JoinPath("Nelom.msg"); },
         {"Data\\Nelom.msg", 14}},
        {"Data\\ join \\spr", [] { return MbString("Data\\").JoinPath("\\spr"); }, {"Data\\spr", 8}},
        {"empty join \\spr", [] { return MbString("").JoinPath("\\spr"); }, {"\\spr", 4}},
        {"C: join spr", [] { return MbString("C:").JoinPath("spr"); }, {"C:spr", 5}},
        {"C: join \\x", [] { return MbString("C:").JoinPath("\\x"); }, {"C:\\x", 4}},
        {"Data join null",
         [] { return MbString("Data").JoinPath(static_cast<const char*>(nullptr)); },
         {"Data\\", 5}},
        {"Data join string", [] { return MbString("Data").JoinPath(MbString("Font")); }, {"Data\\Font", 9}},
    };
    for (const auto& row : rows)
        ExpectString(row.make(), row.result, row.operation);
}

TEST(MbString, QueriesAndComparisons) {
    const MbString abab("abab");
    // The start index is included in the search and a negative one counts as 0; a start equal to
    // the length finds nothing.
    EXPECT_EQ(abab.Find('b', 2), 3);
    EXPECT_EQ(abab.Find('b', -4), 1);
    EXPECT_EQ(abab.Find('b', 4), -1);
    EXPECT_EQ(abab.ReverseFind('a'), 2);
    EXPECT_EQ(abab.Find('z'), -1);
    EXPECT_EQ(abab.ReverseFind('z'), -1);
    EXPECT_EQ(abab.GetAt(1), 'b');
    EXPECT_EQ(abab[3], 'b');
    for (int outside : {-1, 4, 1000})
        EXPECT_EQ(abab.GetAt(outside), 0) << outside;
    EXPECT_EQ(MbString("\xE9").GetAt(0), 0xE9); // bytes are unsigned
    EXPECT_EQ(abab.GetByteAt(0), 'a');
    EXPECT_EQ(abab.GetByteAt(4), 0);
    EXPECT_EQ(abab.GetByteAt(-1), 0);

    // Two kinds of empty string, one made from null and one emptied after holding text, must
    // behave alike in the rows below.
    const MbString empty(nullptr), a("a");
    MbString none("x");
    none.Empty();
    const struct {
        // A reference, so the strings above must outlive the table.
        const MbString& s;
        const char* text;
        // The exact result is checked, not just its sign: -1, 0 or 1. A null text compares as an
        // empty one, and "a" against "A" gives 1 because 0x61 is above 0x41.
        int compare;
        int compareNoCase;
        bool equal;
    } rows[] = {
        {empty, "", 0, 0, true}, {empty, nullptr, 0, 0, true}, {empty, "a", -1, -1, false},
        {a, "", 1, 1, false},    {a, nullptr, 1, 1, false},    {a, "a", 0, 0, true},
        {a, "A", 1, 0, false},   {a, "b", -1, -1, false},      {a, "ab", -1, -1, false},
        {none, "", 0, 0, true},  {none, "a", -1, -1, false},   {abab, "ABAB", 1, 0, false},
    };
    for (const auto& row : rows) {
        // A null text is named here because adding a null pointer to a std::string is undefined.
        const std::string what = std::string(row.s.GetText()) + " against " + (row.text ? row.text : "null");
        EXPECT_EQ(row.s.Compare(row.text), row.compare) << what;
        EXPECT_EQ(row.s.CompareNoCase(row.text), row.compareNoCase) << what;
        EXPECT_EQ(row.s == row.text, row.equal) << what;
        EXPECT_EQ(row.s != row.text, !row.equal) << what;
        EXPECT_EQ(row.s == MbString(row.text), row.equal) << what;
    }
    // An emptied string still hands out a valid pointer to an empty text, not null.
    EXPECT_STREQ(none.GetText(), "");
    EXPECT_EQ(MbString(none).GetByteLength(), 0);
}

// A lead byte and a trail byte of each double-byte code page.
struct DoubleByte {
    int codePage;
    char lead;
};
// Code page 932 needs a lead byte of its own, since 0xB0 is a single-byte katakana there. The
// usual trail byte, 0xA1, is added in the test.
constexpr DoubleByte kDoubleByte[] = {{932, '\x82'}, {936, '\xB0'}, {949, '\xB0'}, {950, '\xB0'}};

TEST(MbString, DoubleByteCharacters) {
    for (const DoubleByte& page : kDoubleByte) {
        // Characters are counted by the current code page, so the strings are made and checked
        // while this scope lives.
        ScopedCodePage scope(page.codePage);
        const std::string c = {page.lead, '\xA1'};               // one double-byte character
        // The lead byte is the low one: for page 932 the value is 0x82 + 256 \* 0xA1 = 0xA182. The
        // cast matters where char is signed, as the lead byte would otherwise count as negative.
        const int value = (unsigned char)page.lead + 256 * 0xA1; // as a character value
        const std::string what = "code page " + std::to_string(page.codePage);

        // Three bytes but two characters: index 1 is the letter, and a cut of one character takes
        // both bytes of the first.
        const MbString ca((c + "a").c_str());
        ExpectString(ca, {c + "a", 2}, what);
        EXPECT_EQ(ca.GetAt(0), value) << what;
        EXPECT_EQ(ca.GetAt(1), 0x61) << what;
        ExpectString(ca.Left(1), {c, 1}, what);
        ExpectString(ca.Right(1), {"a", 1}, what);
        ExpectString(ca.Mid(1, 1), {"a", 1}, what);
        MbString grown = ca;
        grown += "x";
        ExpectString(grown, {c + "ax", 3}, what);

        MbString trimmed((c + "  ").c_str());
        trimmed.TrimRight();
        ExpectString(trimmed, {c, 1}, what);
        // A trail byte 0x20 is no blank.
        MbString trailBlank(std::string{page.lead, ' '}.c_str());
        trailBlank.TrimRight();
        ExpectString(trailBlank, {{page.lead, ' '}, 1}, what);
        // Trimming goes by whole characters: both leading pairs go, the letter stops it, and the
        // pair behind the letter stays until TrimRight.
        MbString repeated((c + c + "b" + c).c_str());
        repeated.TrimLeft(value);
        ExpectString(repeated, {"b" + c, 2}, what);
        repeated.TrimRight(value);
        ExpectString(repeated, {"b", 1}, what);

        // A trail byte 0x5C is no backslash.
        const std::string fiveC = {page.lead, '\x5C'};
        ExpectString(MbString(fiveC.c_str()).JoinPath("a"), {fiveC + "\\a", 3}, what);
        // The backslash that begins the second part serves as the separator, so the result is the
        // same three characters as above.
        ExpectString(MbString(fiveC.c_str()).JoinPath("\\a"), {fiveC + "\\a", 3}, what);

        // A lead byte before the NUL is no character, and no walk reads past it.
        const MbString dangling((std::string("a") + page.lead).c_str());
        ExpectString(dangling, {std::string("a") + page.lead, 1}, what);
        EXPECT_EQ(dangling.GetAt(1), 0) << what;
        EXPECT_EQ(dangling.Find((unsigned char)page.lead), -1) << what;
        ExpectString(dangling.Left(1), {std::string("a") + page.lead, 1}, what);
        ExpectString(dangling.Left(0), {"", 0}, what);
        ExpectString(dangling.Mid(0, 1), {std::string("a") + page.lead, 1}, what);
        ExpectString(dangling + "", {std::string("a") + page.lead, 1}, what);
        // Joined with a text, it takes that text's first byte as its trail.
        ExpectString(dangling + "bc", {std::string("a") + page.lead + "bc", 3}, what);

        // Positions are in characters: the pairs stand at 1 and 3, although the second begins at
        // byte 4. Neither half of a pair is found on its own.
        const MbString mixed(("a" + c + "b" + c).c_str());
        EXPECT_EQ(mixed.Find(value), 1) << what;
        EXPECT_EQ(mixed.Find(value, 2), 3) << what;
        EXPECT_EQ(mixed.ReverseFind(value), 3) << what;
        EXPECT_EQ(mixed.Find((unsigned char)page.lead), -1) << what;
        EXPECT_EQ(mixed.Find(0xA1), -1) << what;
        MbString appended("a");
        // Writes the low byte of the value first and the high byte after it, which puts the lead
        // byte before its trail.
        appended.AppendMbChar(value);
        ExpectString(appended, {"a" + c, 2}, what);

        // A double-byte character ranks above the single byte 0xFF although its lead byte is
        // lower; comparing byte by byte would give -1.
        EXPECT_EQ(MbString(c.c_str()).Compare("\xFF"), 1) << what;
        EXPECT_EQ(MbString("\xFF").Compare(c.c_str()), -1) << what;
        EXPECT_EQ(MbString(c.c_str()).CompareNoCase(c.c_str()), 0) << what;

        // Bytes changed one at a time: the characters are counted again.
        MbString bytes("ab");
        // Putting a lead byte before the b joins the two into one character, and putting the a
        // back parts them again.
        bytes.SetByteAt(0, page.lead);
        ExpectString(bytes, {{page.lead, 'b'}, 1}, what);
        bytes.SetByteAt(0, 'a');
        ExpectString(bytes, {"ab", 2}, what);
        // The lone lead byte adds no character until the next byte completes it: the count stays
        // 2, then becomes 3.
        bytes += page.lead;
        ExpectString(bytes, {std::string("ab") + page.lead, 2}, what);
        bytes += 'c';
        ExpectString(bytes, {std::string("ab") + page.lead + "c", 3}, what);
        EXPECT_EQ(bytes.GetAt(2), (unsigned char)page.lead + 256 * 'c') << what;
        // The index counts bytes: the string has 3 characters but 4 bytes, so 4 is its end and the
        // byte is appended, dangling again.
        bytes.SetByteAt(4, page.lead);
        ExpectString(bytes, {std::string("ab") + page.lead + "c" + page.lead, 3}, what);
    }
}

// Code points from the blocks the four code pages share and do not share; iconv keeps those each holds.
char32_t RandomCodePoint(std::mt19937& random) {
    static const std::pair<char32_t, char32_t> blocks[] = {
        {0x20, 0x7E},     {0xA0, 0xFF},     {0x391, 0x3C9},   {0x410, 0x44F},   {0x3000, 0x30FF},
        {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xFF01, 0xFF9F}, {0x2010, 0x2312},
    };
    // The block is drawn first, so the 95 ASCII characters come up about as often as the 20992
    // ideographs and the text mixes one and two bytes.
    const auto& block = blocks[random() % std::size(blocks)];
    return block.first + char32_t(random() % (block.second - block.first + 1));
}

TEST(MbString, RandomDoubleByteTextAgainstIconv) {
    // A fixed seed gives the same texts on every run, so the trial named in a failure can be
    // repeated.
    std::mt19937 random(45);
    for (int codePage : testing_code_pages::kDoubleByteCodePages) {
        ScopedCodePage scope(codePage);
        for (int trial = 0; trial < 60; ++trial) {
            std::u32string unicode;
            std::string text;
            while (unicode.size() < 40) {
                const char32_t c = RandomCodePoint(random);
                const auto bytes = testing_code_pages::FromUnicode(std::u32string(1, c), codePage);
                // Only characters the code page holds as themselves.
                if (!bytes || testing_code_pages::ToUnicode(*bytes, codePage) != std::u32string(1, c))
                    continue;
                unicode += c;
                text += *bytes;
            }
            const std::string what =
                "code page " + std::to_string(codePage) + " trial " + std::to_string(trial);
            const MbString s(text.c_str());
            // Checks the reference itself: the joined bytes must still read as the same characters
            // before they can judge the string.
            ASSERT_EQ(testing_code_pages::ToUnicode(text, codePage), unicode) << what;
            ASSERT_EQ(s.GetLength(), std::int32_t(unicode.size())) << what;
            ASSERT_EQ(s.GetByteLength(), std::int32_t(text.size())) << what;
            // Cuts fall between characters: each piece converts back to its characters.
            const int index = int(random() % 45), count = int(random() % 45);
            // The start is clamped because substr throws when it lies past the end, and index can
            // reach 44 with 40 characters. A count that is too long is cut by substr.
            const auto piece = [&](std::size_t from, std::size_t n) {
                from = std::min(from, unicode.size());
                return unicode.substr(from, n);
            };
            EXPECT_EQ(testing_code_pages::ToUnicode(s.Left(count).GetText(), codePage), piece(0, count))
                << what;
            // With a count of 44 the piece starts at 40 - 40 = 0; without the minimum the unsigned
            // subtraction would wrap round.
            EXPECT_EQ(testing_code_pages::ToUnicode(s.Right(count).GetText(), codePage),
                      piece(unicode.size() - std::min<std::size_t>(count, unicode.size()), count))
                << what;
            const MbString mid = s.Mid(index, count);
            EXPECT_EQ(testing_code_pages::ToUnicode(mid.GetText(), codePage), piece(index, count)) << what;
            EXPECT_EQ(mid.GetLength(), std::int32_t(piece(index, count).size())) << what;
            MbString deleted = s;
            deleted.Delete(index, count);
            std::u32string rest = unicode;
            // A start at or past the end deletes nothing, and erase would throw beyond the end.
            if (std::size_t(index) < rest.size())
                rest.erase(index, count);
            EXPECT_EQ(testing_code_pages::ToUnicode(deleted.GetText(), codePage), rest) << what;
            EXPECT_EQ(deleted.GetLength(), std::int32_t(rest.size())) << what;
            for (int i = 0; i < s.GetLength(); ++i) {
                const int value = s.GetAt(i);
                // A search from i must stop at i itself. The same character may come again later,
                // so the search from the end is just required not to land before i.
                ASSERT_EQ(s.Find(value, i), i) << what;
                ASSERT_GE(s.ReverseFind(value), i) << what;
            }
        }
    }
}

// The byte's other case in Windows-1252 by the C library's wide-character rules, or the byte itself.
unsigned char OracleCase(unsigned char byte, bool upper) {
    // Goes from the byte to Unicode, changes the case there and comes back, so 0xFF becomes 0x9F
    // in upper case. A byte the page does not define stays as it is.
    const auto unicode = testing_code_pages::ToUnicode(std::string(1, char(byte)), 1252);
    if (!unicode)
        return byte;
    // Made on the first call and kept, so the result does not depend on the locale the program
    // runs in.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    const wint_t changed =
        upper ? towupper_l(wint_t((*unicode)[0]), utf8) : towlower_l(wint_t((*unicode)[0]), utf8);
    const auto back = testing_code_pages::FromUnicode(std::u32string(1, char32_t(changed)), 1252);
    // When the other case has no single byte in the page, the byte keeps its own form.
    return back && back->size() == 1 ? static_cast<unsigned char>((*back)[0]) : byte;
}

TEST(MbString, CaseOfEveryWindows1252ByteAgainstIconv) {
    unsigned char lower[256];
    // Starts at 1 because a NUL would end the text; lower[0] stays unset, and the loops below do
    // not read it.
    for (int b = 1; b < 256; ++b) {
        const char text[2] = {char(b), '\0'};
        MbString upperCase(text), lowerCase(text);
        upperCase.MakeUpper();
        lowerCase.MakeLower();
        EXPECT_EQ(upperCase.GetByteAt(0), OracleCase(b, true)) << b;
        EXPECT_EQ(lowerCase.GetByteAt(0), OracleCase(b, false)) << b;
        lower[b] = OracleCase(b, false);
    }
    for (int a = 1; a < 256; ++a) {
        const char left[2] = {char(a), '\0'};
        const MbString s(left);
        for (int b = 1; b < 256; ++b) {
            const char right[2] = {char(b), '\0'};
            // The order is that of the lower-case bytes, which matters for signs between the two
            // alphabets: "A" against "\_" gives 1, as 0x61 is above 0x5F, where upper case would
            // give -1.
            const int expected = lower[a] < lower[b] ? -1 : lower[a] > lower[b] ? 1 : 0;
            ASSERT_EQ(s.CompareNoCase(right), expected) << a << " " << b;
        }
    }
}

TEST(MbString, FormatOfAnyLength) {
    const std::string long1(10000, 'q');
    MbString s("old");
    // Far longer than a small fixed buffer: 10000 + 4 + 10000 = 20004 bytes, and nothing of the
    // old text may remain.
    s.Format("%s-%d-%s", long1.c_str(), 42, long1.c_str());
    ExpectString(s, {long1 + "-42-" + long1, 20004}, "two long texts");
    s.Format("%c", 0);
    ExpectString(s, {"", 0}, "a NUL ends the text");
    s.Format("%s", "");
    ExpectString(s, {"", 0}, "empty");
}

// The next allocation fails, within the scope.
struct FailingAllocation {
    FailingAllocation() { platform::FailNextAllocations(1); }
    // Disarms a failure that was not used up, so that it cannot hit an allocation after the scope.
    ~FailingAllocation() { platform::FailNextAllocations(0); }
};

TEST(MbString, OutOfMemory) {
    // Made before a failure is armed, so the operands are whole and just the operation under test
    // runs short.
    const MbString abc("abc");
    const struct {
        const char* operation;
        std::function<MbString()> make;
    } made[] = {
        {"construction", [] { return MbString("x"); }},
        {"copy", [&] { return MbString(abc); }},
        {"+", [&] { return abc + "d"; }},
        {"JoinPath", [&] { return abc.JoinPath("d"); }},
        {"Mid", [&] { return abc.Mid(1, 1); }},
    };
    for (const auto& row : made) {
        // The failure is armed for the call alone and is gone before the result is checked. An
        // operation that makes a new string yields an empty one, not a part: "abc" + "d" gives no
        // "abc".
        const MbString result = [&] {
            FailingAllocation failing;
            return row.make();
        }();
        ExpectString(result, {"", 0}, row.operation);
    }

    // An append, SetByteAt or Format leaves the string as it was; an assignment leaves it without text.
    const struct {
        const char* operation;
        std::function<void(MbString&)> change;
        Expected result;
    } changed[] = {
        {"+=", [](MbString& s) { s += "cd"; }, {"ab", 2}},
        {"+= byte", [](MbString& s) { s += 'c'; }, {"ab", 2}},
        {"AppendMbChar", [](MbString& s) { s.AppendMbChar('c'); }, {"ab", 2}},
        {"SetByteAt", [](MbString& s) { s.SetByteAt(0, 'x'); }, {"ab", 2}},
        {"Format", [](MbString& s) { s.Format("%d", 12345); }, {"ab", 2}},
        {"assignment", [](MbString& s) { s = "cd"; }, {"", 0}},
    };
    for (const auto& row : changed) {
        MbString s("ab");
        {
            // The inner block ends the failure before the checks and the append that follow.
            FailingAllocation failing;
            row.change(s);
        }
        ExpectString(s, row.result, row.operation);
        // The string must still be usable after the failure: one more byte gives 3 after "ab" and
        // 1 after the failed assignment. Characters can stand for bytes here because the texts are
        // plain ASCII.
        s += "z";
        EXPECT_EQ(s.GetByteLength(), row.result.characters + 1) << row.operation;
    }
}

} // namespace
