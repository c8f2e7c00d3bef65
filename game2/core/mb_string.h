// The second game's string and path type: an owned text counted and indexed by characters of the
// process's code page (see platform/code_page.h), and the backslash rule that joins folders and names.
//
// A string may have no text (after Empty, or when memory ran out); it then behaves as the empty text.
// No operation throws: when memory runs out, a new string has no text, an append leaves the string
// unchanged and an assignment leaves it without text.
#pragma once

#include <cstdint>

class MbString {
public:
    MbString();
    MbString(const char* text); // a null text gives the empty string
    MbString(const MbString& other);
    MbString(MbString&& other) noexcept;
    ~MbString();
    MbString& operator=(const MbString& other);
    MbString& operator=(MbString&& other) noexcept;
    MbString& operator=(const char* text);

    // Frees the text: no text, both counts 0.
    void Empty();

    std::int32_t GetLength() const { return characters_; }
    std::int32_t GetByteLength() const { return bytes_; }
    bool IsEmpty() const { return bytes_ == 0; }
    // The text, owned by the string until it changes or dies; "" when it has none.
    const char* GetText() const { return text_ != nullptr ? text_ : ""; }

    // The character value at a character index (a byte, or lead byte + 256 x trail byte); 0 outside.
    std::int32_t GetAt(std::int32_t index) const;
    std::int32_t operator[](std::int32_t index) const { return GetAt(index); }
    // The byte at a byte index; 0 outside.
    unsigned char GetByteAt(std::int32_t index) const;
    // The first character index not below start whose value is c; -1 when none.
    std::int32_t Find(std::int32_t c, std::int32_t start = 0) const;
    // The last character index whose value is c; -1 when none.
    std::int32_t ReverseFind(std::int32_t c) const;

    bool operator==(const MbString& other) const;
    bool operator==(const char* text) const;
    // -1, 0 or 1, character by character (see platform::CompareText).
    std::int32_t Compare(const char* text) const;
    std::int32_t CompareNoCase(const char* text) const;

    MbString operator+(const MbString& other) const;
    MbString operator+(const char* text) const;
    // This string as a folder joined with a name: a backslash between them unless the folder is empty
    // or ends in a backslash or a colon; a name's leading backslash is dropped after a non-empty folder
    // that does not end in a colon.
    MbString JoinPath(const MbString& name) const;
    MbString JoinPath(const char* name) const;
    MbString Mid(std::int32_t index, std::int32_t count) const;
    MbString Left(std::int32_t count) const;
    MbString Right(std::int32_t count) const;
    MbString MidBytes(std::int32_t offset, std::int32_t count) const;
    MbString LeftBytes(std::int32_t count) const;
    MbString RightBytes(std::int32_t count) const;

    MbString& operator+=(const MbString& other);
    MbString& operator+=(const char* text);
    MbString& operator+=(char byte);
    // Appends a character value: bits 0-7, then bits 8-15 when they are not all zero.
    void AppendMbChar(std::int32_t value);
    // Replaces the byte at a byte index, or appends it at the byte length; other indexes change nothing.
    // The text is counted again (a NUL cuts it there).
    void SetByteAt(std::int32_t index, char byte);
    void MakeUpper();
    void MakeLower();
    // Removes count characters from the index; the new character count, or -1 (nothing removed) when
    // the index is not below the character count.
    std::int32_t Delete(std::int32_t index, std::int32_t count = 1);
    // Blanks (0x20 only) at the start, the end, or both.
    void TrimLeft();
    void TrimRight();
    void Trim();
    // Characters of value c at the start or the end.
    void TrimLeft(std::int32_t c);
    void TrimRight(std::int32_t c);
    // printf-style; the result, of any length, replaces the text. Unchanged when memory runs out.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    struct WithoutText {};
    explicit MbString(WithoutText) {}
    // Takes ownership of a text of the given byte length (null: no text) and counts its characters.
    static MbString Adopt(char* text, std::int32_t bytes);
    // A new string of the bytes given, in order.
    static MbString Concatenate(const char* a, std::int32_t aBytes, const char* b, std::int32_t bBytes,
                                const char* c = nullptr, std::int32_t cBytes = 0);
    // The byte offset of a character index (clamped to the text).
    std::int32_t ByteOffset(std::int32_t index) const;
    void Replace(MbString&& result);
    std::int32_t CompareWith(const char* text, int (*compare)(const char*, const char*)) const;

    char* text_ = nullptr;
    std::int32_t characters_ = 0;
    std::int32_t bytes_ = 0;
};
