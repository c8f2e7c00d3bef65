/*
 * Keeps a fixed table of text lines in which an empty first character marks a free slot. Lines
 * fill from the top, are drawn down to the first free slot and are all freed together by the
 * clear.
 */
#include "game1/scene/debug_text.h"

#include "engine/3d/draw.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

char DebugText[kDebugTextLines][kDebugTextLineSize];

} // namespace

void DebugText_Clear() {
    for (auto& line : DebugText)
        line[0] = '\0';
}

void DebugText_Printf(const char* format, ...) {
    char text[kDebugTextLineSize];
    std::va_list args;
    va_start(args, format);
    // The whole length is measured, so that a longer text is refused rather than cut.
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0 || length >= kDebugTextLineSize - 1)
        return;
    for (auto& line : DebugText) {
        if (line[0] == '\0') {
            // The extra byte copies the terminator. An empty text therefore leaves the slot free
            // for the next call.
            std::memcpy(line, text, static_cast<std::size_t>(length) + 1);
            return;
        }
    }
}

void DebugText_Draw(Velkgen::CSurface& surface) {
    for (int i = 0; i < kDebugTextLines && DebugText[i][0] != '\0'; ++i)
        Velkgen::DrawText(surface, {5, 5 + 20 * i}, DebugText[i], 0xFFFFFFFFu);
}

const char* DebugText_Line(int i) {
    return i >= 0 && i < kDebugTextLines ? DebugText[i] : "";
}
