// A recording stand-in for the sprite and font layers: every sprite, cursor and text call is written
// down in order as one line ("sprite objeire.spr 3 40 440 0", "text 12 410 Cle"), and text is measured
// with fixed glyphs of kGlyphWidth x kGlyphHeight pixels per byte, so that positions computed from text
// widths are known in advance.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace draw_testing {

class DrawRecorder {
public:
    static constexpr int kGlyphWidth = 8;
    static constexpr int kGlyphHeight = 16;

    DrawRecorder();
    ~DrawRecorder();
    DrawRecorder(const DrawRecorder&) = delete;
    DrawRecorder& operator=(const DrawRecorder&) = delete;

    static DrawRecorder& Current();

    // Names a bank in the lines; an unnamed bank is "bank", a null one "null".
    void NameBank(const void* bank, std::string name) { banks_[bank] = std::move(name); }
    std::vector<std::string> Take() { return std::exchange(lines_, {}); }
    const std::vector<std::string>& Lines() const { return lines_; }

    // The calls, shaped as the layers' own.
    static void Sprite(const void* bank, int sprite, int x, int y, int mode);
    static void SpriteCentre(const void* bank, int sprite, int x, int y, int mode);
    static void MouseCursor();
    static void PrintBegin(const char* font, std::uint32_t colour);
    static void SetColour(std::uint32_t colour);
    static void PrintAt(int x, int y, const char* text);
    static void TextSize(const char* text, int length, int* width, int* height);
    static void PrintEnd();

private:
    std::string BankName(const void* bank) const;

    std::map<const void*, std::string> banks_;
    std::vector<std::string> lines_;
};

} // namespace draw_testing
