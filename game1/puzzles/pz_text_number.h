// The number reader of the 3D puzzles' text files (the canoe's river, the spider's web): a decimal number
// read as the C library's atof reads it, in the "C" locale whatever the host's, then the number's own
// characters and the separators after it skipped. It never reads past the end of the text.
#pragma once

namespace pz_text {

// A number's own characters: letters, digits, '.' and '-'.
bool IsNumberChar(char c);

// Reads the number at text, sets *value, and returns the position of the next number: past the number's
// own characters, then past every other character. Null when text lies at or past end (the reader has
// lost its position). numberEnd, when given, gets the position right after the number's own characters.
const char* ReadNumber(const char* text, const char* end, float* value, const char** numberEnd = nullptr);

// Past every character that is not a number's own; end at most.
const char* SkipSeparators(const char* text, const char* end);

} // namespace pz_text
