/*
 * Holds a text in a heap block of its own together with its length in bytes and in characters,
 * which differ under a double-byte code page. Operations that change the length build a new block
 * through Concatenate, and Adopt sets both counts from it; Replace then swaps it in and frees the
 * old one. Because the new text is complete before the old one goes, the sources may lie inside
 * the string being changed. A string may also have no block at all, after Empty, a move or a
 * failed allocation, and then counts as empty.
 */
#include "game2/core/mb_string.h"

#include "game2/core/format.h"
#include "platform/code_page.h"
#include "platform/memory.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <utility>

namespace {

// Reserves one byte more than asked for the terminator, which the caller must write.
char* AllocateText(std::size_t bytes) {
    return static_cast<char*>(platform::AllocateBlock(bytes + 1, false));
}

// A null text has length 0, which is how the operations taking a plain pointer treat null as
// empty.
std::int32_t Length(const char* text) {
    return text != nullptr ? std::int32_t(std::strlen(text)) : 0;
}

// The byte span of the character that starts at text.
std::int32_t CharacterBytes(const char* text) {
    return std::int32_t(platform::NextCharacter(text) - text);
}

} // namespace

MbString::MbString() {
    text_ = AllocateText(0);
    if (text_ != nullptr)
        text_[0] = '\0';
}

MbString::MbString(const char* text) : MbString(Concatenate(text, Length(text), nullptr, 0)) {}

MbString::MbString(const MbString& other) {
    if (other.text_ != nullptr)
        *this = Concatenate(other.text_, other.bytes_, nullptr, 0);
}

// The source is left without a block and with both counts at 0, so the block keeps exactly one
// owner.
MbString::MbString(MbString&& other) noexcept
    : text_(std::exchange(other.text_, nullptr)), characters_(std::exchange(other.characters_, 0)),
      bytes_(std::exchange(other.bytes_, 0)) {}

MbString::~MbString() {
    platform::FreeBlock(text_);
}

MbString& MbString::operator=(const MbString& other) {
    if (this != &other)
        Replace(other.text_ != nullptr ? Concatenate(other.text_, other.bytes_, nullptr, 0)
                                       : MbString(WithoutText{}));
    return *this;
}

MbString& MbString::operator=(MbString&& other) noexcept {
    // Without this test a self-move would free the very block it is about to take over.
    if (this != &other) {
        platform::FreeBlock(text_);
        text_ = std::exchange(other.text_, nullptr);
        characters_ = std::exchange(other.characters_, 0);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

MbString& MbString::operator=(const char* text) {
    // Assigning the string's own text changes nothing. A null pointer still goes through, and
    // makes the string empty.
    if (text != text_ || text == nullptr)
        Replace(Concatenate(text, Length(text), nullptr, 0));
    return *this;
}

void MbString::Empty() {
    platform::FreeBlock(std::exchange(text_, nullptr));
    characters_ = 0;
    bytes_ = 0;
}

// Frees the old block, so pointers into the old text are invalid afterwards.
void MbString::Replace(MbString&& result) {
    *this = std::move(result);
}

// Takes ownership of the block, which must be terminated and hold the given number of bytes.
// Characters are counted only under a double-byte code page; otherwise each byte is one character.
MbString MbString::Adopt(char* text, std::int32_t bytes) {
    MbString result{WithoutText{}};
    if (text == nullptr)
        return result;
    result.text_ = text;
    result.bytes_ = bytes;
    result.characters_ =
        platform::IsDoubleByteCodePage() ? std::int32_t(platform::CharacterCount(text)) : bytes;
    return result;
}

// Joins up to three parts by their given lengths, so a part needs no terminator and may be null
// when its length is 0. A failure gives a string without a block, which the appending operators
// take as the sign to keep their old text.
MbString MbString::Concatenate(const char* a, std::int32_t aBytes, const char* b, std::int32_t bBytes,
                               const char* c, std::int32_t cBytes) {
    const std::size_t total = std::size_t(aBytes) + std::size_t(bBytes) + std::size_t(cBytes);
    // The limit keeps the length plus its terminator within a signed 32-bit count.
    if (total > 0x7ffffffe)
        return Adopt(nullptr, 0);
    char* text = AllocateText(total);
    if (text == nullptr)
        return Adopt(nullptr, 0);
    char* end = text;
    for (const auto& [part, bytes] : {std::pair{a, aBytes}, std::pair{b, bBytes}, std::pair{c, cBytes}})
        if (bytes > 0) {
            std::memcpy(end, part, std::size_t(bytes));
            end += bytes;
        }
    *end = '\0';
    return Adopt(text, std::int32_t(total));
}

// Turns a character index into a byte offset, clamped to the text's ends. For a two-byte character
// followed by "A", index 1 gives offset 2, and index 2 or more gives 3.
std::int32_t MbString::ByteOffset(std::int32_t index) const {
    if (index <= 0)
        return 0;
    if (index >= characters_)
        return bytes_;
    if (!platform::IsDoubleByteCodePage())
        return index;
    return std::int32_t(platform::AdvanceCharacters(text_, std::size_t(index)) - text_);
}

std::int32_t MbString::GetAt(std::int32_t index) const {
    if (index < 0 || index >= characters_)
        return 0;
    return platform::CharacterValue(text_ + ByteOffset(index));
}

unsigned char MbString::GetByteAt(std::int32_t index) const {
    if (index < 0 || index >= bytes_)
        return 0;
    return static_cast<unsigned char>(text_[index]);
}

// Steps by whole characters, so the second byte of a double-byte character is not mistaken for the
// one sought. The result is a character index, not a byte offset.
std::int32_t MbString::Find(std::int32_t c, std::int32_t start) const {
    start = std::max(start, 0);
    if (start >= characters_)
        return -1;
    const char* p = text_ + ByteOffset(start);
    for (std::int32_t index = start; index < characters_; ++index, p = platform::NextCharacter(p))
        if (platform::CharacterValue(p) == c)
            return index;
    return -1;
}

// Searches forwards and keeps the last match, because character borders in double-byte text can be
// told reliably only from the start.
std::int32_t MbString::ReverseFind(std::int32_t c) const {
    std::int32_t found = -1;
    const char* p = GetText();
    for (std::int32_t index = 0; index < characters_; ++index, p = platform::NextCharacter(p))
        if (platform::CharacterValue(p) == c)
            found = index;
    return found;
}

// Empty strings are settled by their counts, so one without a block equals one with an empty block
// and no null pointer reaches the comparison.
bool MbString::operator==(const MbString& other) const {
    if (other.characters_ == 0)
        return characters_ == 0;
    if (characters_ == 0)
        return false;
    return platform::CompareText(text_, other.text_) == 0;
}

bool MbString::operator==(const char* text) const {
    if (text == nullptr || *text == '\0')
        return IsEmpty();
    return !IsEmpty() && platform::CompareText(text_, text) == 0;
}

std::int32_t MbString::Compare(const char* text) const {
    return CompareWith(text, platform::CompareText);
}

std::int32_t MbString::CompareNoCase(const char* text) const {
    return CompareWith(text, platform::CompareTextNoCase);
}

// Null counts as empty, and an empty text sorts before any other.
std::int32_t MbString::CompareWith(const char* text, int (*compare)(const char*, const char*)) const {
    if (text == nullptr || *text == '\0')
        return IsEmpty() ? 0 : 1;
    if (IsEmpty())
        return -1;
    return compare(text_, text);
}

MbString MbString::operator+(const MbString& other) const {
    return Concatenate(text_, bytes_, other.text_, other.bytes_);
}

MbString MbString::operator+(const char* text) const {
    return Concatenate(text_, bytes_, text, Length(text));
}

MbString MbString::JoinPath(const MbString& name) const {
    return JoinPath(name.text_);
}

MbString MbString::JoinPath(const char* name) const {
    std::int32_t nameBytes = Length(name);
    if (IsEmpty())
        return Concatenate(name, nameBytes, nullptr, 0);
    // The last character, not the last byte: a trail byte 0x5C is no backslash.
    const std::int32_t last = GetAt(characters_ - 1);
    // One leading backslash of the name is dropped, since the path ends in one or gets one below.
    // After a colon it stays: "C:" and "\a" give "C:\a", whereas "C:" and "a" give "C:a".
    if (nameBytes > 0 && name[0] == '\\' && last != ':') {
        ++name;
        --nameBytes;
    }
    const bool separator = last != '\\' && last != ':';
    return Concatenate(text_, bytes_, "\\", separator ? 1 : 0, name, nameBytes);
}

MbString MbString::Mid(std::int32_t index, std::int32_t count) const {
    index = std::max(index, 0);
    if (index >= characters_ || count <= 0)
        return MbString();
    const std::int32_t from = ByteOffset(index);
    // Comparing with the characters that remain avoids adding a huge count to index, which could
    // overflow.
    const std::int32_t to = ByteOffset(count >= characters_ - index ? characters_ : index + count);
    return Concatenate(text_ + from, to - from, nullptr, 0);
}

MbString MbString::Left(std::int32_t count) const {
    return Concatenate(text_, ByteOffset(count), nullptr, 0);
}

MbString MbString::Right(std::int32_t count) const {
    // A count above the length makes the index negative, which ByteOffset turns into 0, so the
    // whole text is returned.
    const std::int32_t from = ByteOffset(characters_ - std::max(count, 0));
    return Concatenate(text_ + from, bytes_ - from, nullptr, 0);
}

// Offsets count bytes here, so a cut can fall inside a double-byte character; the caller must
// choose the borders.
MbString MbString::MidBytes(std::int32_t offset, std::int32_t count) const {
    offset = std::max(offset, 0);
    if (offset >= bytes_ || count <= 0)
        return MbString();
    return Concatenate(text_ + offset, std::min(count, bytes_ - offset), nullptr, 0);
}

MbString MbString::LeftBytes(std::int32_t count) const {
    return Concatenate(text_, std::clamp(count, 0, bytes_), nullptr, 0);
}

MbString MbString::RightBytes(std::int32_t count) const {
    const std::int32_t n = std::clamp(count, 0, bytes_);
    return Concatenate(text_ + (bytes_ - n), n, nullptr, 0);
}

MbString& MbString::operator+=(const MbString& other) {
    MbString result = Concatenate(text_, bytes_, other.text_, other.bytes_);
    // When the joined text could not be built, the old text stays as it was.
    if (result.text_ != nullptr)
        Replace(std::move(result));
    return *this;
}

MbString& MbString::operator+=(const char* text) {
    MbString result = Concatenate(text_, bytes_, text, Length(text));
    if (result.text_ != nullptr)
        Replace(std::move(result));
    return *this;
}

// A zero byte appends nothing, as it is read as the end of the text.
MbString& MbString::operator+=(char byte) {
    const char bytes[2] = {byte, '\0'};
    return *this += bytes;
}

// The low byte goes first: 0x4241 appends "AB". A value below 256 has a zero high byte and so
// appends a single byte.
void MbString::AppendMbChar(std::int32_t value) {
    const char bytes[3] = {char(value & 0xff), char((value >> 8) & 0xff), '\0'};
    *this += bytes;
}

// An index equal to the length appends, a zero byte cuts the text there, and an index outside the
// text is ignored. The text is rebuilt rather than patched, because a changed byte can alter how
// bytes pair into characters and so the character count.
void MbString::SetByteAt(std::int32_t index, char byte) {
    if (index == bytes_) {
        *this += byte;
    } else if (index >= 0 && index < bytes_) {
        MbString result = byte == '\0'
                              ? LeftBytes(index)
                              : Concatenate(text_, index, &byte, 1, text_ + index + 1, bytes_ - index - 1);
        if (result.text_ != nullptr)
            Replace(std::move(result));
    }
}

// Works in place and leaves both counts alone, so it relies on the conversion keeping the text's
// length.
void MbString::MakeUpper() {
    if (text_ != nullptr)
        platform::MakeUpper(text_);
}

void MbString::MakeLower() {
    if (text_ != nullptr)
        platform::MakeLower(text_);
}

// Returns the number of characters left, or -1 when index is past the end. Deleting 2 characters
// at index 1 of "abcdef" joins bytes 0 to 1 with those from 3 on, giving "adef" and 4. A count of
// 0 or less removes nothing.
std::int32_t MbString::Delete(std::int32_t index, std::int32_t count) {
    index = std::max(index, 0);
    if (index >= characters_)
        return -1;
    const std::int32_t from = ByteOffset(index);
    const std::int32_t to =
        ByteOffset(count >= characters_ - index ? characters_ : index + std::max(count, 0));
    Replace(Concatenate(text_, from, text_ + to, bytes_ - to));
    return characters_;
}

void MbString::TrimLeft() {
    TrimLeft(' ');
}
void MbString::TrimRight() {
    TrimRight(' ');
}

// Only spaces are removed; tabs stay.
void MbString::Trim() {
    TrimLeft();
    TrimRight();
}

void MbString::TrimLeft(std::int32_t c) {
    const char* p = GetText();
    std::int32_t removed = 0;
    while (removed < characters_ && platform::CharacterValue(p) == c) {
        p = platform::NextCharacter(p);
        ++removed;
    }
    // p points into the current block, so the rest is copied before Replace frees it.
    if (removed > 0)
        Replace(Concatenate(p, bytes_ - std::int32_t(p - text_), nullptr, 0));
}

void MbString::TrimRight(std::int32_t c) {
    // The end of the last character that does not match.
    const char* p = GetText();
    // For "ab  " both values stop at 2, below the 4 characters present, and the text is cut to
    // "ab". If all characters match they stay 0 and the text becomes empty.
    std::int32_t keepBytes = 0, keepCharacters = 0;
    for (std::int32_t index = 0; index < characters_; ++index) {
        const std::int32_t size = CharacterBytes(p);
        if (platform::CharacterValue(p) != c) {
            keepBytes = std::int32_t(p - GetText()) + size;
            keepCharacters = index + 1;
        }
        p += size;
    }
    if (keepCharacters < characters_)
        Replace(Concatenate(text_, keepBytes, nullptr, 0));
}

// The arguments may point into this string's own text, as the old block is freed only after
// formatting. The string then owns the formatted block and later releases it with
// platform::FreeBlock. A null result leaves the text unchanged.
void MbString::Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    char* text = FormatNew(format, arguments);
    va_end(arguments);
    // A "%c" of 0 ends the text early.
    if (text != nullptr)
        Replace(Adopt(text, Length(text)));
}
