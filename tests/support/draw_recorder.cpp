/*
 * Turns static draw calls into text lines held by the recorder constructed last, which they reach
 * through one global pointer. A recorder must therefore be alive before any call that writes a
 * line; measuring text writes none and needs no recorder.
 */
#include "tests/support/draw_recorder.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace draw_testing {

namespace {
DrawRecorder* g_current = nullptr;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // A longer line is cut to 1199 characters and the terminator.
    char line[1200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}
} // namespace

DrawRecorder::DrawRecorder() {
    g_current = this;
}

DrawRecorder::~DrawRecorder() {
    // A later recorder may have taken over; destroying an older one must not unhook it.
    if (g_current == this)
        g_current = nullptr;
}

DrawRecorder& DrawRecorder::Current() {
    return *g_current;
}

std::string DrawRecorder::BankName(const void* bank) const {
    if (bank == nullptr)
        return "null";
    // Looked up when the call is recorded, so naming a bank later leaves earlier lines unchanged.
    const auto found = banks_.find(bank);
    return found != banks_.end() ? found->second : "bank";
}

void DrawRecorder::Sprite(const void* bank, int sprite, int x, int y, int mode) {
    DrawRecorder& r = Current();
    r.lines_.push_back(Format("sprite %s %d %d %d %d", r.BankName(bank).c_str(), sprite, x, y, mode));
}

void DrawRecorder::SpriteCentre(const void* bank, int sprite, int x, int y, int mode) {
    DrawRecorder& r = Current();
    r.lines_.push_back(Format("centre %s %d %d %d %d", r.BankName(bank).c_str(), sprite, x, y, mode));
}

void DrawRecorder::MouseCursor() {
    Current().lines_.push_back("cursor");
}

void DrawRecorder::PrintBegin(const char* font, std::uint32_t colour) {
    Current().lines_.push_back(Format("begin %s %08X", font, static_cast<unsigned>(colour)));
}

void DrawRecorder::SetColour(std::uint32_t colour) {
    Current().lines_.push_back(Format("colour %08X", static_cast<unsigned>(colour)));
}

void DrawRecorder::PrintAt(int x, int y, const char* text) {
    Current().lines_.push_back(Format("text %d %d %s", x, y, text));
}

void DrawRecorder::TextSize(const char* text, int length, int* width, int* height) {
    // Counts bytes up to the terminator or length, whichever comes first, with a negative length
    // taken as 0: "Cle" with length 10 gives 3, so 24 pixels wide.
    const int n = static_cast<int>(strnlen(text, static_cast<std::size_t>(length < 0 ? 0 : length)));
    *width = n * kGlyphWidth;
    *height = kGlyphHeight;
}

void DrawRecorder::PrintEnd() {
    Current().lines_.push_back("end");
}

} // namespace draw_testing
