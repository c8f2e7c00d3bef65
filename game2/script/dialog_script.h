// The dialogue script ("NelomDlg.scp"): sections named after the dialogue lines. Running the section of a
// line collects the replies the player may choose ("choice") or the line that follows ("goto"), and may
// set variables, play music and sounds and mark texts as the main script does.
#pragma once

#include "game2/script/script.h"

#include <array>
#include <cstdint>

class DialogScript : public Script {
public:
    static constexpr std::int32_t kMaxSections = 2048;
    static constexpr std::int32_t kNameLength = 12;
    static constexpr std::int32_t kIdBytes = kNameLength + 1;
    static constexpr std::int32_t kChoices = 8;

    enum Command : std::int32_t { Set, Debug, Music, Sound, Minute, Choice, Goto, CommandCount };
    static const char* const kCommands[];

    struct Section {
        char name[kIdBytes] = {};
        std::int32_t line = 0;
    };

    DialogScript();

    // Reads the text and indexes its sections; false when it does not open or holds 2048 headers or more.
    bool Load(const char* path);
    bool IndexSections();
    // Goes to the first section named by the name's first 12 characters (ignoring case); false when none.
    bool GotoSection(const char* name);
    // Runs the block after the current position: the choice slots (8 buffers of 13 bytes) and the goto
    // target (13 bytes) are emptied, then filled by the commands met. Nothing without a text.
    void Run(char* const choices[kChoices], char* next);

    void Unload() override;

    std::int32_t GetSectionCount() const { return count_; }
    const Section& GetSection(std::int32_t i) const { return sections_[static_cast<std::size_t>(i)]; }

private:
    // The argument's text, a literal without its quotes, cut to 12 characters.
    void ReadId(const char* arguments, char* out);

    std::array<Section, kMaxSections> sections_{};
    std::int32_t count_ = 0;
};

// The game's dialogue script.
DialogScript& TheDialogScript();
