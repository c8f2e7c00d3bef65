/*
 * Keeps the game's settings in the registry and runs a confirm box with two answers. Settings are
 * addressed by their index in one table, which gives name, default and highest value; Read falls
 * back to the default for anything missing or unusable, while Write stores what it is given. The
 * box is opened once with Open, then Run is called with the mouse state until it gives an answer.
 * Open measures the texts, and both the hit tests and Draw rely on those widths.
 */
#include "game2/core/settings.h"

#include "engine/3d/surface.h"
#include "game2/core/bitmap_font.h"
#include "game2/core/game.h"
#include "game2/core/text_table.h"
#include "platform/debug_sink.h"
#include "platform/registry.h"

#include <strings.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

namespace {

// One row for each setting; the row's position is the index that callers pass, so reordering rows
// changes what every index means.
struct SettingEntry {
    const char* name;
    // The default, used when the registry has no usable value.
    std::uint32_t value;
    std::uint32_t highest; // values above it read as the default
};
// A highest of 0xFFFFFFFF lets every 32-bit value through, so such a setting is unusable only by
// its type or size.
constexpr SettingEntry kSettings[RegistrySettings::kCount] = {
    {"SaveAuto", 1, 0xFFFFFFFFu}, {"SubTitle", 1, 0xFFFFFFFFu}, {"Music", 1, 0xFFFFFFFFu}, {"Mivel3D", 2, 4},
    {"Volume", 66, 100},
};

bool Inside(std::int32_t index) {
    return index >= 0 && index < RegistrySettings::kCount;
}

// A value the game cannot use reads as the default: named once a setting, as the options page would
// otherwise show a choice the player never made without a word.
std::uint32_t Unusable(std::int32_t index) {
    static std::array<std::atomic<bool>, RegistrySettings::kCount> told{};
    const SettingEntry& entry = kSettings[index];
    // exchange gives the old flag and sets it in one step, so the warning appears once even if two
    // threads read the same setting.
    if (!told[static_cast<std::size_t>(index)].exchange(true))
        platform::OutputDebugString("warning: " + platform::PrintableText(platform::RegistryFilePath()) +
                                        ": the setting \"" + entry.name + "\" holds no " +
                                        (entry.highest == 0xFFFFFFFFu
                                             ? std::string("32-bit number")
                                             : "number from 0 to " + std::to_string(entry.highest)) +
                                        ": it reads as " + std::to_string(entry.value) + "\n",
                                    platform::DebugKind::Warning);
    return entry.value;
}

} // namespace

const char* RegistrySettings::Name(std::int32_t index) {
    return Inside(index) ? kSettings[index].name : nullptr;
}

std::uint32_t RegistrySettings::Default(std::int32_t index) {
    return Inside(index) ? kSettings[index].value : 0;
}

// Ignores case, so "volume" finds index 4; a null or unknown name gives -1, which the other
// methods treat as outside.
std::int32_t RegistrySettings::Find(const char* name) {
    for (std::int32_t i = 0; i < kCount; ++i)
        if (name != nullptr && strcasecmp(kSettings[i].name, name) == 0)
            return i;
    return -1;
}

// A missing key or value gives the default silently, as on a first start; a wrong type, size or
// range also gives the default, but with a warning.
std::uint32_t RegistrySettings::Read(std::int32_t index) {
    if (!Inside(index))
        return 0;
    const SettingEntry& entry = kSettings[index];
    auto key = platform::RegistryKey::OpenExisting(platform::RegistryRoot::LocalMachine, kGameRegistryKey);
    if (!key)
        return entry.value;
    const auto value = key->QueryValue(entry.name);
    if (!value)
        return entry.value;
    if (value->type != platform::RegistryType::Dword || value->data.size() != 4)
        return Unusable(index);
    // Puts the number together low byte first, whatever the machine's byte order: 42 00 00 00 in
    // hex gives 66.
    const std::uint32_t v =
        static_cast<std::uint32_t>(value->data[0]) | static_cast<std::uint32_t>(value->data[1]) << 8 |
        static_cast<std::uint32_t>(value->data[2]) << 16 | static_cast<std::uint32_t>(value->data[3]) << 24;
    // A volume above 100 would wrap in the wave-out word and a large turning speed spins the view.
    return v > entry.highest ? Unusable(index) : v;
}

// The range is applied by Read and not here. The key must already exist; otherwise nothing is
// stored.
void RegistrySettings::Write(std::int32_t index, std::uint32_t value) {
    if (!Inside(index))
        return;
    auto key = platform::RegistryKey::OpenExisting(platform::RegistryRoot::LocalMachine, kGameRegistryKey);
    if (!key)
        return;
    const std::vector<std::uint8_t> data = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    key->SetValue(kSettings[index].name, platform::RegistryType::Dword, data);
}

// Scales 0 to 100 to 0 to 0xFFFF and puts it in both halves, one for each channel: 66 gives 43253,
// or 0xA8F5, and so 0xA8F5A8F5.
std::uint32_t WaveOutVolumeWord(std::uint32_t percent) {
    const std::uint32_t w = (percent * 65535u / 100u) & 0xFFFFu;
    return w | w << 16;
}

// ---- the confirm box

ConfirmBox& TheConfirmBox() {
    static ConfirmBox box;
    return box;
}

bool ConfirmBox::Open(std::int32_t message, Game* game) {
    // A button still down from the click that opened the box does not count.
    previousButton_ = 1;
    game_ = game;
    BitmapFont& font = GameFonts[0];
    lineHeight_ = font.GetLineHeight();
    if (!MessageTable.GetText(message, question_) || !MessageTable.GetText(27, right_) ||
        !MessageTable.GetText(28, left_))
        return false;
    // Measured once here; Open has to succeed before Run, or the answers' areas have stale widths.
    questionWidth_ = font.GetTextWidth(question_.GetText());
    rightWidth_ = font.GetTextWidth(right_.GetText());
    leftWidth_ = font.GetTextWidth(left_.GetText());
    if (!picture_.Load("data\\spr\\Message.spr")) {
        picture_.Unload();
        return false;
    }
    return true;
}

// The area is centred on x 260 and reaches one line height up from y 300, edges included. With a
// width of 60 and a line height of 20 it covers x 230 to 290 and y 280 to 300.
bool ConfirmBox::LeftUnder(std::int32_t x, std::int32_t y) const {
    return y >= 300 - lineHeight_ && y <= 300 && x >= 260 - leftWidth_ / 2 && x <= 260 + leftWidth_ / 2;
}

// The centres are 120 apart, so wide texts can overlap; the left answer then wins and both are
// never lit together.
bool ConfirmBox::RightUnder(std::int32_t x, std::int32_t y) const {
    return y >= 300 - lineHeight_ && y <= 300 && !LeftUnder(x, y) && x >= 380 - rightWidth_ / 2 &&
           x <= 380 + rightWidth_ / 2;
}

// Gives 1 for the left answer, 0 for the right and -1 while the box stays open. An answer unloads
// the picture, so Open is needed before the next use.
std::int32_t ConfirmBox::Run(std::int32_t x, std::int32_t y, std::int32_t button) {
    const std::uint8_t now = button != 0 ? 1 : 0;
    // Only the change from up to down counts. After Open, buttons 1, 1, 0, 1 give a press on the
    // fourth call.
    const bool press = now != 0 && previousButton_ == 0;
    previousButton_ = now;
    if (LeftUnder(x, y) && press) {
        picture_.Unload();
        return 1;
    }
    if (RightUnder(x, y) && press) {
        picture_.Unload();
        return 0;
    }
    if (game_ != nullptr)
        Draw(game_->Surface(), x, y);
    return -1;
}

void ConfirmBox::Draw(Velkgen::CSurface& surface, std::int32_t x, std::int32_t y) {
    Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
    BitmapFont& font = GameFonts[0];
    picture_.Draw(surface, 320, 240, 0, false);
    if (questionWidth_ < 240) {
        font.DrawText(question_.GetText(), 320 - questionWidth_ / 2, 180 + lineHeight_, 0, 0, 0, surface,
                      false, 640);
    } else if (font.Layout(question_.GetText())) {
        std::vector<std::int32_t> starts;
        const std::int32_t count = font.BreakLines(question_.GetText(), 240, starts);
        starts.push_back(count);
        std::int32_t k = 1;
        for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
            const std::int32_t first = starts[i];
            const std::int32_t last = starts[i + 1];
            // An empty line is skipped without raising k, so it leaves no gap.
            if (first >= last)
                continue;
            std::int32_t width = 0;
            for (std::int32_t g = first; g < last; ++g)
                width += font.LaidOutGlyph(g) >= 0 ? font.LaidOutAdvance(g) : 0;
            font.DrawGlyphRange(first, last - 1, 320 - width / 2, 180 + k * lineHeight_, 0, 0, 0, surface);
            ++k;
        }
    }
    const bool left = LeftUnder(x, y);
    const bool right = RightUnder(x, y);
    const std::int32_t rr = right ? 255 : 0;
    const std::int32_t lr = left ? 255 : 0;
    // Drawn twice, one pixel apart, which thickens the answers.
    for (std::int32_t dx = 0; dx < 2; ++dx) {
        font.DrawText(right_.GetText(), 380 - rightWidth_ / 2 + dx, 300, rr, 0, 0, surface, false, 640);
        font.DrawText(left_.GetText(), 260 - leftWidth_ / 2 + dx, 300, lr, 0, 0, surface, false, 640);
    }
}
