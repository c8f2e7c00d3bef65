// The legend file "Nelom.Leg": sections headed by a name in square brackets, in three groups (click
// zones, animations, inventory objects) that give a legend text and up to two numbers for the target of
// that name; and the hover legend drawn over the panoramic view.
#pragma once

#include "game2/core/data_file.h"
#include "game2/core/mb_string.h"

#include <array>
#include <cstdint>

namespace Velkgen {
class CSurface;
}

class LegendFile {
public:
    static constexpr std::int32_t kMaxSections = 500;
    enum : std::int32_t { AllGroups = 0, ZoneGroup = 1, AnimationGroup = 2, ObjectGroup = 3 };

    LegendFile() { ClearIndex(); }
    LegendFile(const LegendFile&) = delete;
    LegendFile& operator=(const LegendFile&) = delete;

    // Opens and indexes the file; false when one is open already, it does not open, or it has more
    // sections than the index holds.
    bool Open(const char* name);
    bool Open(const MbString& name) { return Open(name.GetText()); }
    void Close();
    bool IsOpen() const { return file_.IsOpen(); }

    // Positions the file after the header of the group's first section of that name (without regard to
    // case).
    bool FindSection(const char* name, std::int32_t group);
    // Line n of the section, trimmed; false and the empty text when there is none.
    bool ReadLine(MbString& line, std::int32_t n, const char* name, std::int32_t group);
    bool GetText(MbString& text, const char* name, std::int32_t group) {
        return ReadLine(text, 0, name, group);
    }
    bool GetText(MbString& text, const MbString& name, std::int32_t group) {
        return ReadLine(text, 0, name.GetText(), group);
    }
    // Line 1 or 2 as a decimal number; false and -1 when it is absent or negative.
    bool GetFirstNumber(std::int32_t& number, const char* name, std::int32_t group);
    bool GetSecondNumber(std::int32_t& number, const char* name, std::int32_t group);

    std::int32_t SectionCount() const { return sectionCount_; }

private:
    void ClearIndex();
    bool GetNumber(std::int32_t& number, std::int32_t line, const char* name, std::int32_t group);

    DataFile file_;
    std::array<std::int32_t, kMaxSections> positions_{};
    std::int32_t sectionCount_ = 0;
    std::array<std::int32_t, 3> groupStart_{};
    std::array<std::int32_t, 3> groupEnd_{};
};

// The game's legend file.
extern LegendFile GameLegendFile;

// Whether the click zone or the animation definition of that name has a legend: a hover message number
// above 0, or a legend text other than "***". The last name asked and its answer are remembered.
bool HasZoneLegend(const MbString& zoneName);
bool HasSpwLegend(const MbString& definitionName);

// What the hover legend needs of the panoramic view.
class HoverLegendView {
public:
    virtual ~HoverLegendView() = default;
    // The animation under the cursor that has a legend: its definition's name and its anchor on the
    // screen; false when there is none.
    virtual bool GetLegendAnimation(MbString& definitionName, std::int32_t& x, std::int32_t& y) const = 0;
    // The click zone under the cursor that has a legend: its type, name and anchor on the screen.
    virtual bool GetLegendZone(std::int32_t& type, MbString& name, std::int32_t& x,
                               std::int32_t& y) const = 0;
};

// The box behind the hover legend is darkened by the game's text-box colour table, which lives above
// this library; the start-up installs it. Nothing is darkened without it.
struct LegendHooks {
    void (*darkenTextBox)(Velkgen::CSurface& surface, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height) = nullptr;
};
void SetLegendHooks(const LegendHooks& hooks);
const LegendHooks& GetLegendHooks();

// Draws the hover message of the view's legend animation or legend zone with game font 0 onto the
// surface, and gives its legend text; false when there is nothing to draw.
bool DrawHoverLegend(const HoverLegendView& view, Velkgen::CSurface& surface, MbString& legend);
// Forgets the names remembered by the functions above; opening a legend file does it too.
void ForgetLegendNames();
