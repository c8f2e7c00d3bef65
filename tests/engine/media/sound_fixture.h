// A fixture for the first game's sound and music: the base services' working folder, a data disc 1 with
// its sound and music folders, the headless sound card mixing on the virtual clock into a capture, the
// frame clock, and the warnings and fatal reports the modules make.
#pragma once

#include "engine/base/disc.h"
#include "engine/base/frame_clock.h"
#include "engine/framework/scheduler.h"
#include "engine/media/tol_hnm.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_sound.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/headless/audio_headless.h"
#include "tests/engine/base/base_fixture.h"
#include "tests/engine/media/apc_fixtures.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sound_testing {

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    testing_files::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

class SoundTest : public base_testing::BaseTest {
protected:
    void SetUp() override {
        BaseTest::SetUp();
        platform::HeadlessAudio::Reset();
        platform::ClearFileFailures();
        disc_ = std::filesystem::path(folder_.Path()) / "cdrom";
        std::filesystem::create_directories(disc_ / "Datas_T2/SPF");
        testing_files::WriteFile(disc_ / "Datas_T2/SPF" / kTolDiscMarkers[0], "marker");
        mounted_.emplace(platform::kDiscDrivesVariable, disc_.string());
        TolCD_ScanDrives();
        TolCD_IdentifyDiscs();
        TolCD_SelectAnyDisc();
        TolSound_GlobalVolume = 256;
        TolSound_EffectVolume = 127;
        current_music = 0;
        TolHnm_restoreMusic = false;
        TolHnm_voice2Pending = false;
        previousSound_ = TolSound_SetHooks(TolSoundHooks());
        previousClock_ = TolClock_SetHooks(TolClockHooks());
        TolSound_MainInit(&window_);
        TolMuzik_Init();
        TolMuzik_SetMaxVol(100);
        TolMuzik_SetDialogMode(false);
        TolMuzik_SetNextMusicCallback(nullptr);
        now_ = platform::VirtualClock::Nanoseconds() + 1'000'000'000;
        Pass();
        TolClock_Start(15.0f);
        TakeStream();
    }
    void TearDown() override {
        TolMuzik_Close();
        TolMuzik_Free();
        TolSound_End();
        TolClock_End();
        TolSound_SetHooks(previousSound_);
        TolClock_SetHooks(previousClock_);
        platform::ClearFileFailures();
        platform::HeadlessAudio::Reset();
        BaseTest::TearDown();
    }

    // One scheduler pass after the time moved on.
    void Pass(double seconds = 0) {
        now_ += static_cast<std::int64_t>(seconds * 1e9);
        platform::VirtualClock::SetNanoseconds(now_);
        Velkgen::UpdateEvents();
    }
    // A frame-clock tick of play: the time moves on a fifteenth of a second, then the game tick steps
    // the music.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Pass(1.0 / 15);
            TolMuzik_continue();
        }
    }

    // What the modules reported since the last call, by kind (the lines of any of the labels, without it).
    std::vector<std::string> Reports(std::initializer_list<std::string_view> labels) {
        pending_ += TakeStream();
        std::vector<std::string> found, rest;
        for (const std::string& line : base_testing::Lines(pending_)) {
            const auto label = std::find_if(labels.begin(), labels.end(),
                                            [&](std::string_view l) { return line.starts_with(l); });
            if (label != labels.end())
                found.push_back(line.substr(label->size()));
            else
                rest.push_back(line);
        }
        pending_.clear();
        for (const std::string& line : rest)
            pending_ += line + "\n";
        return found;
    }
    std::vector<std::string> Warnings() { return Reports({"erreur: ", "warning: "}); }
    std::vector<std::string> Fatals() { return Reports({"ERREUR: "}); }

    std::filesystem::path DiscApc(const std::string& name) const { return disc_ / "datas_t2/apc" / name; }
    std::filesystem::path DiscMusic(const std::string& name) const {
        return disc_ / "datas_t2/apc/music" / name;
    }
    std::filesystem::path HardDiskMusic(const std::string& name) const {
        return std::filesystem::path(folder_.Path()) / "music" / name;
    }

    int window_ = 0;
    std::filesystem::path disc_;
    std::string pending_; // reports not yet taken
    std::int64_t now_ = 0;

private:
    std::optional<testing_files::ScopedEnvironment> mounted_;
    TolSoundHooks previousSound_;
    TolClockHooks previousClock_;
};

} // namespace sound_testing
