/*
 * Holds the code page in force as a pointer to a set of lead-byte and case tables built at compile
 * time, and walks, compares and case-maps NUL-terminated text through it. SelectCodePage moves
 * that pointer, and the text functions read it on each call, so a change applies to all of them at
 * once. The walks share IsDoubleByteStart, while comparison takes its characters through
 * TakeForComparison. Conversion to Unicode and UTF-8 stands apart: it decodes Windows-1252
 * whatever page is selected.
 */
#include "platform/code_page.h"

#include <array>
#include <cstring>

namespace platform {

namespace {

using ByteTable = std::array<unsigned char, 256>;
using LeadTable = std::array<bool, 256>;

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined stand for the C1 controls.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Pairs of (upper, lower) letters of Windows-1252 outside ASCII and the Latin-1 block's two rows.
constexpr std::array<std::array<unsigned char, 2>, 4> kWindows1252Pairs = {
    {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}}};

constexpr ByteTable IdentityTable() {
    ByteTable table{};
    for (int b = 0; b < 256; ++b)
        table[b] = static_cast<unsigned char>(b);
    return table;
}

// The lower-case form of each byte (toLower) or the upper-case form (not toLower).
constexpr ByteTable CaseTable(bool windows1252, bool toLower) {
    ByteTable table = IdentityTable();
    // Changes one direction only: with toLower the entry for 'A' becomes 'a', while the entry for
    // 'a' keeps its identity value.
    auto pair = [&](int upper, int lower) {
        if (toLower)
            table[upper] = static_cast<unsigned char>(lower);
        else
            table[lower] = static_cast<unsigned char>(upper);
    };
    for (int c = 'A'; c <= 'Z'; ++c)
        pair(c, c + 0x20);
    if (windows1252) {
        for (int c = 0xC0; c <= 0xDE; ++c)
            if (c != 0xD7)
                pair(c, c + 0x20);
        for (const auto& p : kWindows1252Pairs)
            pair(p[0], p[1]);
    }
    return table;
}

// Both ends of a range are included.
constexpr LeadTable Leads(std::initializer_list<std::array<int, 2>> ranges) {
    LeadTable table{};
    for (const auto& range : ranges)
        for (int b = range[0]; b <= range[1]; ++b)
            table[b] = true;
    return table;
}

constexpr ByteTable kIdentity = IdentityTable();
constexpr ByteTable kUpper1252 = CaseTable(true, false);
constexpr ByteTable kLower1252 = CaseTable(true, true);
constexpr ByteTable kUpperAscii = CaseTable(false, false);
constexpr ByteTable kLowerAscii = CaseTable(false, true);
constexpr LeadTable kNoLeads{};
constexpr LeadTable kLeads932 = Leads({{0x81, 0x9F}, {0xE0, 0xFC}});
constexpr LeadTable kLeadsOther = Leads({{0x81, 0xFE}});

// Pages share tables through these pointers. A single-byte page must point to kNoLeads itself,
// because IsDoubleByteCodePage compares the address and not the contents.
struct CodePageTables {
    int number;
    const LeadTable* leads;
    const ByteTable* upper;
    const ByteTable* lower;
};

constexpr std::array<CodePageTables, 5> kCodePages = {{
    {1252, &kNoLeads, &kUpper1252, &kLower1252},
    {932, &kLeads932, &kUpperAscii, &kLowerAscii},
    {936, &kLeadsOther, &kUpperAscii, &kLowerAscii},
    {949, &kLeadsOther, &kUpperAscii, &kLowerAscii},
    {950, &kLeadsOther, &kUpperAscii, &kLowerAscii},
}};

// Points to an entry of kCodePages and is never null, so it is used unchecked.
const CodePageTables* current = &kCodePages[0];

bool IsDoubleByteStart(const char* text) {
    // NUL is in no lead range, so text[1] is read only when text[0] is not the terminator.
    return (*current->leads)[static_cast<unsigned char>(text[0])] && text[1] != '\0';
}

// The character at text for comparison: its byte, or lead * 256 + trail; 0 at the end of the text (a
// lead byte before the NUL included). Moves text past it.
int TakeForComparison(const char*& text, const ByteTable& fold) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead == 0)
        return 0;
    if ((*current->leads)[lead]) {
        const auto trail = static_cast<unsigned char>(text[1]);
        // Text stays on the lead byte here; Compare stops at the first 0 on either side, so it is
        // not read again.
        if (trail == 0)
            return 0;
        text += 2;
        // The trail byte is not folded, so case never affects a double-byte character. Lead 0x81
        // with trail 0x40 gives 129 * 256 + 64 = 33,088, above any single byte.
        return lead * 256 + trail;
    }
    ++text;
    return fold[lead];
}

int Compare(const char* a, const char* b, const ByteTable& fold) {
    for (;;) {
        const int x = TakeForComparison(a, fold);
        const int y = TakeForComparison(b, fold);
        if (x != y)
            return x < y ? -1 : 1;
        // Both values are equal here, so 0 means that both texts ended together. When only one
        // ends, its 0 is the smaller value and the test above has already returned.
        if (x == 0)
            return 0;
    }
}

void MapCase(char* text, const ByteTable& table) {
    while (*text != '\0') {
        // A trail byte can have the value of an ASCII letter, such as 0x41 in page 932, so both
        // bytes are stepped over together.
        if (IsDoubleByteStart(text)) {
            text += 2;
            continue;
        }
        *text = static_cast<char>(table[static_cast<unsigned char>(*text)]);
        ++text;
    }
}

} // namespace

int CodePage() {
    return current->number;
}

bool SelectCodePage(int codePage) {
    // Bound by reference, because current keeps the address and a loop copy would be gone after
    // the return.
    for (const CodePageTables& tables : kCodePages)
        if (tables.number == codePage) {
            current = &tables;
            return true;
        }
    return false;
}

bool IsDoubleByteCodePage() {
    return current->leads != &kNoLeads;
}

bool IsLeadByte(unsigned char byte) {
    return (*current->leads)[byte];
}

char32_t AnsiCodePageToUnicode(unsigned char byte) {
    // Outside 0x80 to 0x9F a Windows-1252 byte equals its Unicode value.
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char32_t{byte};
}

std::string AnsiCodePageToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char byte : text) {
        const char32_t c = AnsiCodePageToUnicode(static_cast<unsigned char>(byte));
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes suffice, as the largest value in the table is 0x2122. The euro sign,
            // byte 0x80, is 0x20AC and becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

const char* NextCharacter(const char* text) {
    if (*text == '\0')
        return text;
    return text + (IsDoubleByteStart(text) ? 2 : 1);
}

std::size_t CharacterCount(const char* text) {
    if (!IsDoubleByteCodePage())
        return std::strlen(text);
    std::size_t count = 0;
    // The test leaves out a lead byte directly before the NUL. In page 932 the bytes 0x81 0x40
    // 0x41 0x81 count as 2: one double-byte character and one letter.
    for (; *text != '\0'; text = NextCharacter(text))
        if (!(*current->leads)[static_cast<unsigned char>(text[0])] || text[1] != '\0')
            ++count;
    return count;
}

const char* AdvanceCharacters(const char* text, std::size_t count) {
    if (!IsDoubleByteCodePage())
        return text + strnlen(text, count);
    for (; count > 0 && *text != '\0'; --count)
        text = NextCharacter(text);
    // A lead byte before the NUL is no character: at least count characters lie behind, so the walk
    // ends at the NUL.
    return *text != '\0' && text[1] == '\0' && IsLeadByte(static_cast<unsigned char>(*text)) ? text + 1
                                                                                             : text;
}

int CharacterValue(const char* text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (IsDoubleByteStart(text))
        return lead + 256 * static_cast<unsigned char>(text[1]);
    return lead;
}

unsigned char ToUpper(unsigned char byte) {
    return (*current->upper)[byte];
}
unsigned char ToLower(unsigned char byte) {
    return (*current->lower)[byte];
}

void MakeUpper(char* text) {
    MapCase(text, *current->upper);
}
void MakeLower(char* text) {
    MapCase(text, *current->lower);
}

int CompareText(const char* a, const char* b) {
    return Compare(a, b, kIdentity);
}
int CompareTextNoCase(const char* a, const char* b) {
    // Folding to lower case decides where the signs between 'Z' and 'a' sort: '_' (0x5F) comes
    // before "A", which is compared as 'a' (0x61).
    return Compare(a, b, *current->lower);
}

} // namespace platform
