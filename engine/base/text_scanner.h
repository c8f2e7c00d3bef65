// The first game's reader of its text data files ("Font.txt", the message and menu texts, the credits and
// the dialogue scripts): a whole file goes into one scanner, which is cut into lines, tokens and numbers.
//
// Tokens are separated by tab, LF, CR, blank, ',' and ';'. A line ends at LF; a CR is dropped together
// with what it stands for: the character after it is taken in its place. The text is bytes; no encoding
// is assumed. Numbers are read the same way whatever the host's locale, and an integer too large for 32
// bits is clamped.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

class TextScanner {
public:
    TextScanner() = default;
    explicit TextScanner(std::string text) : text_(std::move(text)) {}

    // Replace the text; the position goes back to 0.
    void SetText(const char* text);
    void SetString(const std::string& text);

    const char* GetText() const { return text_.c_str(); }
    std::string GetString() const { return text_; }
    std::int32_t GetLength() const { return static_cast<std::int32_t>(text_.size()); }
    std::int32_t GetPos() const { return position_; }
    // The position, taken as unsigned, is at or past the end (so -1 is the end too).
    bool IsEnd() const { return static_cast<std::uint32_t>(position_) >= text_.size(); }
    static bool IsSeparator(char c) {
        return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == ';';
    }

    // The next token, its separators skipped and the one after it consumed; "" at the end.
    std::string NextToken();
    TextScanner& ReadToken(TextScanner& out);
    TextScanner& ReadTokenString(std::string& out);
    // The leading decimal number of the next token; 0 when there is none.
    TextScanner& ReadInt(std::int32_t& out);
    TextScanner& ReadFloat(float& out);
    // The rest of the current line, without its LF; blanks and separators are kept.
    void ReadLine(TextScanner& out);
    // Skips separators (and with them empty lines), then reads the rest of that line.
    void ReadLineString(std::string& out);

    // Origin 0: from the start, 1: from the position, 2: from the end; another origin means 0. A position
    // outside the text becomes the last character (-1 on an empty text).
    void Seek(std::int32_t offset, std::int16_t origin);
    // The character at the index, held to the first and the last; "" for an empty text.
    const char* CharAt(std::int32_t index) const;

    // Byte for byte, case and length included.
    bool Equals(const char* text) const { return text_ == text; }
    bool EqualsString(const std::string& text) const { return text_ == text; }
    bool NotEquals(const char* text) const { return !Equals(text); }

    // count characters from start; empty unless they all lie inside the text.
    TextScanner Mid(std::int32_t start, std::int32_t count) const;
    TextScanner WithoutDigits() const;
    TextScanner DigitsOnly() const;
    // The leading decimal number of the whole text.
    std::int32_t ToInt() const;
    // ASCII letters only; the position stays.
    void MakeLower();
    void MakeUpper();

private:
    // One line from the position, as ReadLine takes it.
    std::string TakeLine();
    void SkipSeparators();

    std::string text_;
    std::int32_t position_ = 0;
};

// atof in the "C" locale over the whole text: leading white space, one sign, a decimal or hexadecimal
// number, an infinity or a NaN; 0 when there is none.
double TextScanner_Atof(const std::string& text);
// A double stored as a float, as the processor rounds it: past the largest float it is an infinity.
float TextScanner_ToFloat(double value);
