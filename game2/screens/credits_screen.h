// The credits: "Nelom.cr0" scrolled upwards through the window between y 80 and 395 at 100 pixels a
// second, headings and texts fading in at the bottom and out at the top, with the numbered texts of
// "Nelom.crd" put in for "%n". The screen closes itself once the text has passed, or when its exit
// button is released over it (mode 15).
#pragma once

#include "game2/core/data_file.h"
#include "game2/core/mb_string.h"
#include "game2/core/text_table.h"
#include "game2/screens/menu_ramp.h"
#include "game2/screens/screen.h"

#include <array>
#include <cstdint>
#include <memory>

class CreditsScreen : public Screen {
public:
    static constexpr std::int32_t kMaxLines = 513;
    static constexpr std::int32_t kGapLines = 5;

    enum LineKind : std::int32_t { LineText, LineHeading, LineGap, LineBlank };

    // Loads the background, the exit banks and the two files, lays the lines out and starts the scroll
    // clock; false, everything released, when a bank, the text or the table is missing.
    bool Open(const char* textPath, const char* tablePath);
    // False once the text has passed, when the exit button is released over it, or when it is not open.
    bool Run(std::int32_t x, std::int32_t y, std::int32_t buttons) override;
    void Leave() override;

    // The text file and the table alone, laid out with game font 1 and the ramps built, the scroll at 0;
    // false, everything released, when a file is missing or the font has no line height.
    bool OpenText(const char* textPath, const char* tablePath);
    // The scroll the next DrawText uses, in pixels.
    void ScrollTo(std::int32_t pixels) { scroll_ = pixels; }

    // The line's "%%" and "%n" put in from the table ("%" with more than four digits, or an absent entry,
    // gives the empty text; "%" and any other character are dropped; a "%" ending the line is dropped).
    static MbString Substitute(const MbString& line, TextTable& table);
    // A trimmed, substituted line's kind and the text it shows.
    static LineKind Classify(const MbString& line, MbString& text);

    void Layout();
    void Draw(bool exitNormal);
    void DrawText();

    // The line table: screen lines (-1 past the last line), file offset, single-line width or -1.
    std::int32_t GetLineCount(std::int32_t i) const { return lines_[static_cast<std::size_t>(i)]; }
    std::int32_t GetLineWidth(std::int32_t i) const { return widths_[static_cast<std::size_t>(i)]; }
    std::int32_t GetTotalLines() const { return total_; }
    std::int32_t GetScroll() const { return scroll_; }
    bool IsFinished() const { return finished_; }
    std::int32_t GetLineHeight() const { return h_; }
    const ColorRamp& TextRamp() const { return textRamp_; }
    const ColorRamp& HeadingRamp() const { return headingRamp_; }
    // What the last DrawText drew: every screen line's file line, baseline, x and colour.
    struct DrawnLine {
        std::int32_t fileLine;
        std::int32_t baseline;
        std::int32_t x;
        std::int32_t red, green, blue;
    };
    const std::vector<DrawnLine>& LastDrawn() const { return drawn_; }

private:
    // The file line at the offset, prepared as the layout prepares it.
    LineKind ReadLine(std::int32_t i, MbString& text);
    void Release();

    SprBank exitPressed_;
    SprBank exitNormal_;
    std::int32_t h_ = 0;
    ColorRamp textRamp_;
    ColorRamp headingRamp_;
    DataFile file_;
    std::unique_ptr<TextTable> table_;
    std::array<std::int32_t, kMaxLines> lines_{};
    std::array<std::int32_t, kMaxLines> offsets_{};
    std::array<std::int32_t, kMaxLines> widths_{};
    std::int32_t total_ = 0;
    std::int32_t startTime_ = 0;
    std::int32_t scroll_ = 0;
    bool finished_ = false;
    std::uint8_t previousButton_ = 0;
    std::vector<DrawnLine> drawn_;
    std::vector<std::int32_t> starts_;
};
