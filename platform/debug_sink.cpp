#include "platform/debug_sink.h"

#include <cstdio>
#include <string>
#include <utility>

namespace platform {

namespace {
DebugSink& Sink() {
    static DebugSink* sink = new DebugSink; // never destroyed: static destructors may still log
    return *sink;
}
// The length of the UTF-8 character that starts at i, 0 when the bytes there are not one.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = i + 2; k < i + length; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF)
            return 0;
    return length;
}

// The code point of the UTF-8 character of that length at i.
char32_t CodePoint(std::string_view text, std::size_t i, std::size_t length) {
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = static_cast<unsigned char>(text[i]) & kLeadBits[length];
    for (std::size_t k = 1; k < length; ++k)
        c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return c;
}

// Characters that show nothing where they stand: the C1 controls and the format characters (the
// byte-order mark, the zero-width spaces and joiners, the direction marks), which would make a quoted
// line look like another.
bool IsInvisible(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0xAD || c == 0x34F || c == 0x61C || c == 0x180E ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
           c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

} // namespace

std::string PrintableText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool lineEnd = c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        if ((c >= 0x20 && c < 0x7F) || c == '\t' || lineEnd) {
            shown += static_cast<char>(c);
            ++i;
        } else if (c == 0) {
            shown += "\\0";
            ++i;
        } else if (const std::size_t length = c >= 0x80 ? Utf8Length(text, i) : 0; length > 0) {
            if (const char32_t point = CodePoint(text, i, length); IsInvisible(point)) {
                char code[16];
                std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(point));
                shown += code;
            } else {
                shown.append(text.substr(i, length));
            }
            i += length;
        } else {
            static constexpr char kDigits[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += kDigits[c >> 4];
            shown += kDigits[c & 15];
            ++i;
        }
    }
    return shown;
}

void OutputDebugString(std::string_view text, DebugKind kind) {
    DebugSink& sink = Sink();
    if (sink) {
        sink(text, kind);
        return;
    }
    if (kind != DebugKind::Warning)
        return;
    const std::string shown = PrintableText(text);
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    std::fflush(stderr);
}

DebugSink SetDebugSink(DebugSink sink) {
    return std::exchange(Sink(), std::move(sink));
}

} // namespace platform
