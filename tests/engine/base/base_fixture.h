// A fixture for the base services: a fresh working folder and configuration folder, a fixed date
// (25 December 2024, 09:05:07), the debug output stream captured, the fatal report's hooks recorded,
// and a started log.
#pragma once

#include "engine/base/disc.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "platform/debug_sink.h"
#include "platform/disc_drives.h"
#include "platform/paths.h"
#include "platform/system_info.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace base_testing {

struct FatalRecord {
    int quits = 0;
    int exitCode = -1;
    std::vector<int> savePlayers;
    std::vector<int> saveSlots;
    bool viewCurrent = false;
    bool saved = true; // what the save hook answers
    void (*duringSave)() = nullptr;
};

inline FatalRecord& Fatal() {
    static FatalRecord record;
    return record;
}

inline TolFatalHooks RecordingHooks() {
    TolFatalHooks hooks;
    hooks.isViewCurrent = [] { return Fatal().viewCurrent; };
    hooks.setSavePlayer = [](int player) { Fatal().savePlayers.push_back(player); };
    hooks.saveGame = [](int slot) {
        Fatal().saveSlots.push_back(slot);
        if (Fatal().duringSave != nullptr)
            Fatal().duringSave();
        return Fatal().saved;
    };
    hooks.quit = [](int code) {
        ++Fatal().quits;
        Fatal().exitCode = code;
    };
    return hooks;
}

inline std::tm ChristmasMorning() {
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 11;
    t.tm_mday = 25;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    return t;
}

// An address as the log writes it: upper-case hexadecimal digits, no prefix.
inline std::string Hex(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIXPTR, reinterpret_cast<std::uintptr_t>(p));
    return text;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Whether a line of the debug stream is a warning: in the game's words ("erreur: ...") or in the
// program's own ("warning: ...").
inline bool IsWarningLine(const std::string& line) {
    return line.starts_with("erreur: ") || line.starts_with("warning: ");
}
// A warning or a fatal report ("ERREUR: ...").
inline bool IsReportLine(const std::string& line) {
    return IsWarningLine(line) || line.starts_with("ERREUR: ");
}

class BaseTest : public testing::Test {
protected:
    BaseTest()
        : work_(folder_.Path()), config_("XDG_CONFIG_HOME", folder_ / "config"),
          drives_(platform::kDiscDrivesVariable, std::nullopt) {}

    void SetUp() override {
        platform::ClearResolvedPaths();
        TolCD_ScanDrives(); // no drive, no current disc
        TolFile_Set_DB_secondary_path(nullptr);
        previousDate_ = platform::SetDateTimeSource(ChristmasMorning);
        previousSink_ = platform::SetDebugSink([this](std::string_view text) { stream_ += text; });
        Fatal() = FatalRecord();
        TolDebug_ForgetDamage();
        previousHooks_ = TolDebug_SetFatalHooks(RecordingHooks());
        debug_maininit();
        seenLines_ = LogLines().size();
    }

    void TearDown() override {
        TolDebug_SetFatalHooks(previousHooks_);
        platform::SetDebugSink(previousSink_);
        platform::SetDateTimeSource(previousDate_);
    }

    std::string LogText() const { return testing_files::ReadFile(folder_ / kTolLogFile); }
    std::vector<std::string> LogLines() const { return Lines(LogText()); }
    // The lines written since the test started, or since the last call.
    std::vector<std::string> NewLogLines() {
        std::vector<std::string> all = LogLines();
        const std::size_t seen = std::min(seenLines_, all.size());
        seenLines_ = all.size();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    }
    std::string TakeStream() { return std::exchange(stream_, std::string()); }

    testing_files::TempFolder folder_;
    testing_files::WorkingFolder work_;
    testing_files::ScopedEnvironment config_;
    testing_files::ScopedEnvironment drives_;
    std::string stream_;

private:
    std::size_t seenLines_ = 0;
    platform::DateTimeSource previousDate_;
    platform::DebugSink previousSink_;
    TolFatalHooks previousHooks_;
};

} // namespace base_testing
