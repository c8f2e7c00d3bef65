/*
 * Indexes the section headers of a legend file once, then answers each lookup by seeking to the
 * indexed headers and reading the lines below the one that matches. The single open file and its
 * read position are shared by the lookups, so FindSection must come directly before the lines are
 * read. On top of this sit small one-name memories, which spare repeated file scans while the same
 * target is asked about, and the drawing of the hover message. Opening a file drops those
 * memories.
 */
#include "game2/core/legend_file.h"

#include "engine/3d/surface.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/text_table.h"
#include "platform/code_page.h"

#include <algorithm>
#include <climits>
#include <optional>

LegendFile GameLegendFile;

namespace {

LegendHooks& Hooks() {
    static LegendHooks hooks;
    return hooks;
}

// The line read at the file's position, trimmed.
bool ReadTrimmed(DataFile& file, MbString& line) {
    if (!file.ReadLine(line, -1))
        return false;
    line.Trim();
    return true;
}

// The flag asked tells an empty name that was really looked up from a record not yet used.
struct RememberedAnswer {
    MbString name;
    bool asked = false;
    bool answer = false;
};

RememberedAnswer& ZoneAnswer() {
    static RememberedAnswer answer;
    return answer;
}
RememberedAnswer& SpwAnswer() {
    static RememberedAnswer answer;
    return answer;
}

// A failed lookup is remembered too: message and legend then stay empty, and DrawHoverLegend gives
// up without touching the file.
struct RememberedHover {
    MbString name;
    bool asked = false;
    MbString message;
    MbString legend;
};
RememberedHover& Hover() {
    static RememberedHover hover;
    return hover;
}

} // namespace

// Groups are marked with -1 because 0 is a valid section index; FindSection takes a negative start
// or end as "no such group".
void LegendFile::ClearIndex() {
    positions_.fill(0);
    sectionCount_ = 0;
    groupStart_.fill(-1);
    groupEnd_.fill(-1);
}

bool LegendFile::Open(const char* name) {
    if (IsOpen() || !file_.Open(name, DataFile::OpenRead, platform::bounds::kLegends))
        return false;
    // A byte no text holds is named with its place; the legends load as they are.
    DataFile_CheckTextFile("legend file", name);
    ClearIndex();
    ForgetLegendNames();
    std::int32_t openGroup = 0;
    MbString line;
    while (true) {
        // The position is taken before the read, so it points at the header line itself, which
        // FindSection reads again to compare the name.
        const std::int32_t position = file_.Tell();
        if (!ReadTrimmed(file_, line))
            break;
        const char* text = line.GetText();
        if (text[0] == '\0' || text[0] == ';' || (text[0] == '/' && text[1] == '/'))
            continue;
        // A brace line ends the running group and starts the one its letter names; another letter
        // only ends it. With 3 sections before "{Z", 2 after it and then a further brace line, the
        // zone group gets start 3 and end 5, the end being exclusive. A group without a later
        // brace line keeps end -1, so its sections are found through AllGroups only.
        if (text[0] == '{') {
            if (openGroup != 0)
                groupEnd_[openGroup - 1] = sectionCount_;
            const char letter = static_cast<char>(platform::ToUpper(static_cast<unsigned char>(text[1])));
            openGroup = letter == 'Z'   ? ZoneGroup
                        : letter == 'S' ? AnimationGroup
                        : letter == 'O' ? ObjectGroup
                                        : 0;
            if (openGroup != 0) {
                groupStart_[openGroup - 1] = sectionCount_;
                groupEnd_[openGroup - 1] = -1;
            }
        } else if (text[0] == '[') {
            // A file with more sections than the index holds is refused, so that the start-up reports it.
            if (sectionCount_ == kMaxSections) {
                Close();
                return false;
            }
            // Sections outside the groups are indexed as well and can be reached through
            // AllGroups.
            positions_[sectionCount_++] = position;
        }
    }
    file_.Seek(0, 0);
    return true;
}

void LegendFile::Close() {
    file_.Close();
    ClearIndex();
}

// Scans the index in file order, so the first of several equal names wins. On success the file
// stands on the line after the header, which ReadLine relies on.
bool LegendFile::FindSection(const char* name, std::int32_t group) {
    if (!IsOpen() || group < 0 || group > 3)
        return false;
    std::int32_t first = 0, end = sectionCount_;
    if (group != AllGroups) {
        first = groupStart_[group - 1];
        end = groupEnd_[group - 1];
        if (first < 0 || end < 0)
            return false;
    }
    MbString line;
    for (std::int32_t i = first; i < end; ++i) {
        if (file_.Seek(positions_[i], 0) != positions_[i] || !ReadTrimmed(file_, line))
            continue;
        const std::int32_t bytes = line.GetByteLength();
        // Drops the first and last byte of the trimmed header: "[Door]" has 6 bytes, so 4 bytes
        // from offset 1 give "Door".
        const MbString inner = bytes >= 2 ? line.MidBytes(1, bytes - 2) : MbString();
        if (inner.CompareNoCase(name) == 0)
            return true;
    }
    return false;
}

// Counts content lines from 0, passing over blank and comment lines, and stops at the next header.
// One slash is enough to make a line a comment here, so a legend text cannot start with one.
bool LegendFile::ReadLine(MbString& line, std::int32_t n, const char* name, std::int32_t group) {
    if (n >= 0 && FindSection(name, group)) {
        std::int32_t index = 0;
        while (ReadTrimmed(file_, line)) {
            const char first = line.GetText()[0];
            if (first == '[')
                break;
            if (first == '\0' || first == ';' || first == '/')
                continue;
            if (index++ == n)
                return true;
        }
    }
    line = "";
    return false;
}

// The number is set to -1 first, so each failing return leaves that value behind.
bool LegendFile::GetNumber(std::int32_t& number, std::int32_t lineIndex, const char* name,
                           std::int32_t group) {
    number = -1;
    MbString line;
    if (!ReadLine(line, lineIndex, name, group))
        return false;
    // A decimal number with an optional sign; what follows it is ignored, and no digits read as 0.
    const char* text = line.GetText();
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    std::int64_t value = 0;
    // The loop stops as soon as the value exceeds INT_MAX, so the 64-bit value cannot overflow
    // however many digits follow. "99999999999" stops at 9999999999 and is then clamped to
    // 2147483647.
    while (*text >= '0' && *text <= '9' && value <= INT_MAX)
        value = value * 10 + (*text++ - '0');
    // "-5" fails and leaves -1, while "-0" succeeds with 0.
    if (negative && value > 0)
        return false;
    number = static_cast<std::int32_t>(std::min<std::int64_t>(value, INT_MAX));
    return true;
}

bool LegendFile::GetFirstNumber(std::int32_t& number, const char* name, std::int32_t group) {
    return GetNumber(number, 1, name, group);
}

bool LegendFile::GetSecondNumber(std::int32_t& number, const char* name, std::int32_t group) {
    return GetNumber(number, 2, name, group);
}

namespace {

// Remembers one name per record, with negative answers included, because a miss scans the file up
// to twice. The text is read only when the number did not already settle the answer.
bool HasLegend(RememberedAnswer& remembered, const MbString& name, std::int32_t group) {
    if (remembered.asked && remembered.name == name)
        return remembered.answer;
    std::int32_t number = -1;
    MbString text;
    const bool answer = (GameLegendFile.GetFirstNumber(number, name.GetText(), group) && number > 0) ||
                        (GameLegendFile.GetText(text, name.GetText(), group) && text != "***");
    remembered.name = name;
    remembered.asked = true;
    remembered.answer = answer;
    return answer;
}

} // namespace

// Zones and animations have separate records, so asking about both in turn does not make them
// displace each other.
bool HasZoneLegend(const MbString& zoneName) {
    return HasLegend(ZoneAnswer(), zoneName, LegendFile::ZoneGroup);
}

bool HasSpwLegend(const MbString& definitionName) {
    return HasLegend(SpwAnswer(), definitionName, LegendFile::AnimationGroup);
}

void ForgetLegendNames() {
    ZoneAnswer() = {};
    SpwAnswer() = {};
    Hover() = {};
}

void SetLegendHooks(const LegendHooks& hooks) {
    Hooks() = hooks;
}

const LegendHooks& GetLegendHooks() {
    return Hooks();
}

// An animation under the cursor takes precedence over a zone. The message and legend come from the
// remembered record when the name is unchanged, and from the file and the message table otherwise.
bool DrawHoverLegend(const HoverLegendView& view, Velkgen::CSurface& surface, MbString& legend) {
    legend = "";
    MbString name;
    std::int32_t anchorX = 0, anchorY = 0, type = 0;
    std::int32_t group = LegendFile::AnimationGroup;
    if (!view.GetLegendAnimation(name, anchorX, anchorY)) {
        if (!view.GetLegendZone(type, name, anchorX, anchorY) || (type != 3 && type != 6))
            return false;
        group = LegendFile::ZoneGroup;
    }
    RememberedHover& hover = Hover();
    if (hover.asked && hover.name == name) {
        legend = hover.legend;
        if (hover.message.IsEmpty() || hover.legend.IsEmpty())
            return false;
    } else {
        // The name is recorded before the lookups, so an early return below leaves an empty record
        // that stands for the failure.
        hover = {};
        hover.name = name;
        hover.asked = true;
        std::int32_t number = -1;
        // The message number comes from the first section of that name in the whole file, while
        // the legend text is taken from the target's own group.
        if (!GameLegendFile.GetFirstNumber(number, name.GetText(), LegendFile::AllGroups))
            return false;
        if (!GameLegendFile.GetText(legend, name, group))
            return false;
        MbString message;
        if (!MessageTable.GetText(number, message))
            return false;
        hover.message = message;
        hover.legend = legend;
    }

    BitmapFont& font = GameFonts[0];
    const char* message = hover.message.GetText();
    const std::int32_t w = std::max(font.GetTextWidth(message), 0);
    const std::int32_t h = font.GetLineHeight();
    // Centres the text on the anchor and then keeps it between 5 and 634. With a width of 100,
    // anchor 320 gives 270, and anchor 620 gives 570, which is pulled back to 534. The right limit
    // is applied last, so a text wider than 629 starts left of 5.
    const std::int32_t x = std::min(std::max(anchorX - w / 2, 5), 634 - w);
    // y is the bottom of the box, which reaches up by one line height. With a height of 16 and
    // anchor 100, y is 136 and the box covers 120 to 136. The lower limit h + 1 keeps the top edge
    // on the surface.
    const std::int32_t y = std::min(std::max(anchorY + h + 20, h + 1), 479);
    // The lock lives until the function returns, so the box and the text over it are both drawn
    // under it.
    Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockReadWrite);
    if (Hooks().darkenTextBox != nullptr)
        Hooks().darkenTextBox(surface, x - 5, y - h, w + 10, h);
    font.DrawText(message, x, y, 208, 224, 240, surface, false, -1);
    return true;
}
