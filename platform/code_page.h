// The process's code page: what the C library's multibyte functions take for a character.
//
// It is Windows-1252, single-byte, the code page of the games' data, and stays so for the run. Tests
// may select one of the double-byte code pages 932, 936, 949 or 950 to exercise the double-byte rules:
// a lead byte followed by any byte other than NUL is one character, every other byte is one character,
// and a lead byte directly before the NUL is no character. Every walk stops at the NUL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kDefaultCodePage = 1252;

// The code page in force.
int CodePage();

// Makes the code page 1252, 932, 936, 949 or 950 the one in force; false (nothing changed) for any
// other. For tests only: the programs never change it.
bool SelectCodePage(int codePage);

// True in a code page with double-byte characters.
bool IsDoubleByteCodePage();

bool IsLeadByte(unsigned char byte);

// The character of Windows-1252 that the byte stands for, as Unicode.
char32_t AnsiCodePageToUnicode(unsigned char byte);

// Windows-1252 text as UTF-8, for what takes UTF-8, such as the message boxes.
std::string AnsiCodePageToUtf8(std::string_view text);

// The start of the character after the one at text; text itself at the NUL.
const char* NextCharacter(const char* text);

// Characters of the text up to the NUL.
std::size_t CharacterCount(const char* text);

// The start of the character count characters on, or the NUL when the text has fewer.
const char* AdvanceCharacters(const char* text, std::size_t count);

// The value of the character at text: its byte, or for a double-byte character the lead byte plus 256
// times the trail byte; 0 at the NUL.
int CharacterValue(const char* text);

// The byte in the other case, for a single-byte character; other bytes stay. In 1252 the letters that
// the code page holds in both cases change, in the double-byte code pages only ASCII letters.
unsigned char ToUpper(unsigned char byte);
unsigned char ToLower(unsigned char byte);

// Changes the case of every single-byte character in place; double-byte characters stay.
void MakeUpper(char* text);
void MakeLower(char* text);

// Three-way comparison (-1, 0 or 1) character by character: a single-byte character weighs its byte, a
// double-byte one its lead byte times 256 plus its trail byte, so after every single byte; the end of a
// text comes before any character. The case-insensitive form compares both in lower case.
int CompareText(const char* a, const char* b);
int CompareTextNoCase(const char* a, const char* b);

} // namespace platform
