// The main script ("Nelom.scp"): sections named after the views, each with an "init" part run when a
// view is entered and a "loop" part run after clicks, hover changes and once a second; and the 26
// commands that act on the view, the game and the modules behind the game's hooks. A run may pause at a
// command that starts something lasting; the game resumes it later from there.
#pragma once

#include "game2/script/script.h"

#include <array>
#include <cstdint>

class WarpView;

class MainScript : public Script {
public:
    static constexpr std::int32_t kMaxSections = 256;
    static constexpr std::int32_t kSectionNameLength = 6;
    static constexpr std::int32_t kAllCommands = -1;
    // The mask of the drawing of a view into off-screen pictures: "debug" and the animation commands.
    static constexpr std::int32_t kDrawingCommands = 0x12;

    enum Command : std::int32_t {
        Set,
        Debug,
        Music,
        Sound,
        Minute,
        ShowSpw,
        HideSpw,
        ShowSpr,
        HideSpr,
        EnableClick,
        DisableClick,
        EnableInfo,
        DisableInfo,
        Dialog,
        AutoMove,
        Wait,
        Lock,
        Unlock,
        Puzzle,
        Sfx,
        GameOver,
        Fmv,
        Jump,
        Money,
        MouseMode,
        SaveGame,
        CommandCount
    };
    static const char* const kCommands[];
    static const std::int32_t kCommandBits[CommandCount];

    struct Section {
        char name[8] = {};
        std::int32_t initLine = 0;
        std::int32_t loopLine = 0;
    };

    MainScript();

    // Reads the text and indexes its sections; false when it does not open or holds 256 section headers
    // or more.
    bool Load(const char* path);
    // Indexes the sections of the text loaded; false for 256 headers or more.
    bool IndexSections();
    // Goes to the part (0 init, 1 loop) of the first section named by the name's first 6 characters
    // (ignoring case); false for no name, no such section, a part without its label or another part.
    bool GotoSection(const char* name, std::int32_t part);
    // From the section's start or from where the last run paused: true when the part ran to its end (or
    // there was nothing to run), false when it paused at a command.
    bool Run(WarpView& view, bool fromStart, std::int32_t mask);
    // The resume position; null when the block ended.
    const char* RunCommands(WarpView& view, const char* position, std::int32_t mask);

    void Unload() override;

    std::int32_t GetSectionCount() const { return count_ + 1; }
    const Section& GetSection(std::int32_t i) const { return sections_[static_cast<std::size_t>(i)]; }

private:
    // Carries out the command; true when it pauses the run.
    bool DoCommand(WarpView& view, std::int32_t command, const char* arguments);
    bool DoShowSpw(WarpView& view, const char* arguments, bool overlay);
    bool DoSwitch(WarpView& view, std::int32_t command, const char* arguments);
    bool DoDialog(WarpView& view, const char* arguments);
    bool DoSfx(WarpView& view, const char* arguments);
    bool DoJump(WarpView& view, const char* arguments);
    // An argument read as a string: a literal's text; another token's value as a string expression after
    // error 3.
    void StringArgument(const char* token, char* out);
    void Message(const char* format, const char* name, std::int32_t number);
    void Message(const char* format, const char* name, std::int32_t number, std::int32_t view);

    std::array<Section, kMaxSections> sections_{};
    std::int32_t count_ = -1;
};

// The game's main script.
MainScript& TheMainScript();

// The commands both scripts share ("set", "debug", "music", "sound", "minute", indices 0-4), carried out
// by the script that met them.
void RunSharedCommand(Script& script, std::int32_t command, const char* arguments);

// The angle variables' degrees: x 180 / pi with pi = 3.1415927, truncated toward zero.
std::int32_t AngleToDegrees(double radians);
