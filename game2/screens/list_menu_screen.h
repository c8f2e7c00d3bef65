// The list menu (mode 12): every collected text of "Nelom.min" that the game has marked, in marking
// order, each with a bullet and wrapped to 480 pixels, in a window between y 80 and 395 scrolled with two
// arrow buttons. It opens scrolled to the end, so the newest texts show.
#pragma once

#include "game2/screens/menu_ramp.h"
#include "game2/screens/screen.h"

#include <array>
#include <cstdint>
#include <vector>

class TextTable;

class ListMenuScreen : public Screen {
public:
    static constexpr std::int32_t kEntries = 1024;
    static constexpr std::int32_t kSlowMsPerPixel = 13;
    static constexpr std::int32_t kFastMsPerPixel = 4;
    static constexpr std::int32_t kFastAfterMs = 1500;

    // The texts come from the table (the game's "Nelom.min" by default).
    explicit ListMenuScreen(TextTable* texts = nullptr);

    // The background, the seven banks and the marked list; false when a bank is missing or the marks
    // cannot be had. At most 1024 marks are taken, and numbers outside 0-1023 are passed over.
    bool Load() override;
    // False when the exit button is released over it, or when the screen is not loaded.
    bool Run(std::int32_t x, std::int32_t y, std::int32_t buttons) override;
    void Leave() override;

    // The marked list the screen shows: the numbers in order up to the ending -1, those outside 0-1023
    // passed over, at most 1024, then -1.
    static std::vector<std::int32_t> TakeMarks(const std::vector<std::int32_t>& marks);

    void Draw(bool downPressed, bool upPressed, bool exitPressed);
    void DrawList(std::int32_t offset, std::int32_t skip, std::int32_t first);

    bool IsLoaded() const { return loaded_; }
    std::int32_t GetScroll() const { return scroll_; }
    std::int32_t GetMaxScroll() const { return maxScroll_; }
    std::int32_t GetLineHeight() const { return h_; }
    // The marked entries, ended by -1.
    const std::vector<std::int32_t>& GetMarked() const { return marked_; }
    std::int32_t GetLineCount(std::int32_t entry) const {
        return lineCounts_[static_cast<std::size_t>(entry)];
    }
    const ColorRamp& Ramp() const { return ramp_; }
    // What the last DrawList drew: each line's entry, top, colour, and whether it had the bullet.
    struct DrawnLine {
        std::int32_t entry;
        std::int32_t top;
        std::int32_t red, green, blue;
        bool bullet;
    };
    const std::vector<DrawnLine>& LastDrawn() const { return drawn_; }

private:
    void Release();
    TextTable& Texts() const;

    TextTable* texts_ = nullptr;
    bool loaded_ = false;
    SprBank bullet_;
    SprBank upPressed_, upNormal_;
    SprBank downPressed_, downNormal_;
    SprBank exitPressed_, exitNormal_;
    std::uint8_t previousButton_ = 0;
    std::int32_t scroll_ = 0;
    std::array<std::int32_t, kEntries> lineCounts_{};
    std::int32_t h_ = 0;
    ColorRamp ramp_;
    std::int32_t pressTime_ = 0;
    std::int32_t pressScroll_ = 0;
    std::int32_t direction_ = 0;
    bool fast_ = false;
    std::int32_t msPerPixel_ = kSlowMsPerPixel;
    std::int32_t maxScroll_ = 0;
    std::vector<std::int32_t> marked_;
    std::vector<DrawnLine> drawn_;
    std::vector<std::int32_t> starts_;
};
