// What the walks through the sample world share: the world and source folders the fixture names, the
// program tolvaren2 played as a child on the headless back end with a walk's input file, and the reading
// of its log.
#pragma once

#include "engine/base/log.h"
#include "tests/game1/walk/walk_save.h"
#include "tests/game2/core/golden_png.h"
#include "tests/platform/child_process.h"
#include "tests/platform/temp_folder.h"
#include "tools/save/save_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace walk_testing {

namespace fs = std::filesystem;

// The settings file of a first start, written at its end: the defaults, the screen 640 x 480 at bytes 27
// and 31.
inline constexpr std::array<std::uint8_t, 35> kDefaultSettings = {
    0, 0,    0, 0, 0xD0, 0x07, 0, 0, 1, 1,    1,    0, 1, 0,    0,    0x7F, 0, 0,
    0, 0x64, 0, 0, 0,    0x7F, 0, 0, 0, 0x80, 0x02, 0, 0, 0xE0, 0x01, 0,    0};

// The walks' input files pick the first player on the player page a second after the intros end: the
// new game, and every frame of it, comes this many frames later than the intros alone would have it.
inline constexpr int kPlayerPageFrames = 60;

inline fs::path World() {
    const char* world = std::getenv("VELKGEN_WORLD1_TEST_DIR");
    return world != nullptr ? fs::path(world) : fs::path();
}

inline fs::path Source() {
    const char* source = std::getenv("VELKGEN_SOURCE_DIR");
    return source != nullptr ? fs::path(source) : fs::path();
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The lines that start with the prefix, in order.
inline std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

// The lines that contain the text, in order.
inline std::vector<std::string> Containing(const std::vector<std::string>& lines, const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

// The line the number of times, as a log has it when a command repeats.
inline std::vector<std::string> Repeated(const std::string& line, int times) {
    return std::vector<std::string>(static_cast<std::size_t>(times), line);
}

// The warnings of every walk in the first world: where the intro chain ends, the game asks for the
// number after the world's last intro (the chain ends at the first it misses, in any world).
inline std::vector<std::string> FirstWorldWarnings() {
    return {"<<< erreur : ### ERREUR lecture impossible fichier : d:\\datas_t2\\apc\\intro02.apc >>>"};
}

// Whether the game's failed open of the file is a look of its own, which fails whatever the world holds:
// each drive looked at for each disc's marker, the save slots, the settings and the music's copy before a
// first start makes them, the intro after the world's last (the chain ends there), the video of a move whose
// record names none, the statues' "???" (a name no video bears, whose failure brings the music back), and
// the panorama file of a view of TGA faces, tried before its faces (which the log then opens).
inline bool GamesOwnLook(const std::string& file, const std::vector<std::string>& log) {
    const auto has = [&](const char* text) { return file.find(text) != std::string::npos; };
    if ((has(":\\datas_t2\\spf\\") && file.ends_with(".spr")) || file.rfind("save\\TOL", 0) == 0 ||
        file == "tolvar2.cfg" || file.rfind("music\\muzik", 0) == 0 ||
        file == "d:\\datas_t2\\apc\\intro02.apc" || file == "d:\\datas_t2\\hnm\\intro02.hnm" ||
        (has(":\\datas_t2\\hnm\\") && (file.ends_with("\\hnm\\") || file.ends_with("\\hnm\\???"))))
        return true;
    const std::size_t warp = file.find("\\warp\\");
    if (warp == std::string::npos || !file.ends_with(".hnm") || file.size() < warp + 6 + 10)
        return false;
    const std::string name = file.substr(warp + 6);
    const std::string face = file.substr(0, warp + 6) + name.substr(0, name.size() - 8) + "ft" +
                             name.substr(name.size() - 8, 4) + ".tga";
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return line.rfind("TOL OPEN R (" + face + ") = ", 0) == 0 && !line.ends_with("FFFFFFFF");
    });
}

// A walk that says nothing on stderr leaves no error of the world's own making in the game's log either:
// its warnings are FirstWorldWarnings alone, and every file it failed to open was a look of its own.
inline void ExpectQuietWalk(const testing_files::ChildResult& result, const fs::path& work) {
    EXPECT_EQ(result.standardError, "");
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work / kTolLogFile));
    EXPECT_EQ(Starting(log, "<<< erreur"), FirstWorldWarnings());
    const std::string open = "<< TolFile_Open(";
    for (const std::string& line : Starting(log, open)) {
        const std::size_t end = line.find(") : erreur systeme");
        if (end != std::string::npos) {
            EXPECT_TRUE(GamesOwnLook(line.substr(open.size(), end - open.size()), log)) << line;
        }
    }
}

// The bag in the end hook's dump: its count and its objects (empty when there is none).
inline std::vector<std::string> Bag(const std::vector<std::string>& log) {
    const auto end = std::find(log.begin(), log.end(), "---- Variables ----<OnTerminate()>");
    const auto objects = std::find(end, log.end(), "---- Objets ----");
    if (objects == log.end())
        return {};
    return std::vector<std::string>(objects + 1, std::find(objects, log.end(), "---- Var Glob ----"));
}

// The variable dump the end hook writes to the log (empty when there is none).
inline std::vector<std::string> VariableDump(const std::vector<std::string>& log) {
    const auto dump = std::find(log.begin(), log.end(), "---- Variables ----<OnTerminate()>");
    if (dump == log.end())
        return {};
    return std::vector<std::string>(dump + 1, std::find(dump, log.end(), "---- Flags ----"));
}

// The variable dump without where the camera looks and the script's clocks and random number, which are
// not a puzzle's.
inline std::vector<std::string> VariableDumpOfPuzzles(const std::vector<std::string>& log) {
    std::vector<std::string> variables = VariableDump(log);
    variables.erase(
        std::remove_if(variables.begin(), variables.end(),
                       [](const std::string& v) {
                           for (const char* skipped : {"ANGLEWARP", "RANDOM=", "TIME1=", "TIME2="})
                               if (v.rfind(skipped, 0) == 0)
                                   return true;
                           return false;
                       }),
        variables.end());
    return variables;
}

// The 16-bit samples of a WAV file's data chunk, channels interleaved (the recorded sound of a walk).
inline std::vector<std::int16_t> WavSamples(const std::string& wav) {
    std::size_t at = 12;
    while (at + 8 <= wav.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, wav.data() + at + 4, 4);
        if (wav.compare(at, 4, "data") == 0) {
            std::vector<std::int16_t> samples(std::min<std::size_t>(size, wav.size() - at - 8) / 2);
            std::memcpy(samples.data(), wav.data() + at + 8, samples.size() * 2);
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

// The level of a tone in one channel of interleaved samples between from and to (seconds): the Goertzel
// amplitude over the whole span.
inline double ToneLevel(const std::vector<std::int16_t>& samples, int channels, int channel, double from,
                        double to, double hz, int rate = 22050) {
    const double c = 2 * std::cos(2 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    const auto first = static_cast<std::size_t>(from * rate), last = static_cast<std::size_t>(to * rate);
    const auto step = static_cast<std::size_t>(channels);
    for (std::size_t i = first; i < last && step * i + step - 1 < samples.size(); ++i) {
        const double s0 = samples[step * i + static_cast<std::size_t>(channel)] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / static_cast<double>(last - first);
}

// The chapter's music script, in the game's copy of chapter 1, names the music's second mark (the world's
// own leaves the mark to chance).
inline void StartTheMusicAtItsSecondMark(const fs::path& work) {
    const fs::path chapter = work / "scenar" / "chapi001.con";
    std::string script = testing_files::ReadFile(chapter);
    const std::size_t music = script.find("(STARTMUSIK=1)");
    ASSERT_NE(music, std::string::npos);
    script.replace(music, 14, "(STARTMUSIK=1-2)");
    testing_files::WriteFile(chapter, script);
}

// The folder's tree with a link in place of each file, a file already there giving way to it: a disc the
// game only reads, made without copying.
inline void LinkTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = to / fs::relative(entry.path(), from);
        if (entry.is_directory()) {
            fs::create_directories(target);
        } else {
            fs::remove(target);
            fs::create_symlink(fs::absolute(entry.path()), target);
        }
    }
}

// Where a walk plays: the game's working folder (a copy of the world's install), its frames and what
// else it writes (sound, settings) under scratch.
struct WalkFolders {
    fs::path work;
    fs::path frames;
    fs::path scratch;
};

// Plays the input file of tools/world1/data (or the one at an absolute path) on the world, a frame kept every
// framesEvery, with the settings of the walks and the more ones given.
inline testing_files::ChildResult PlayWalk(const WalkFolders& folders, const std::string& inputFile,
                                           int framesEvery, std::map<std::string, std::string> more = {}) {
    std::string drives;
    for (int disc = 1; disc <= 4; ++disc)
        drives += (World() / ("disc" + std::to_string(disc))).string() + ":";
    more.merge(std::map<std::string, std::string>{
        {"VELKGEN_BACKEND", "headless"},
        // The plain C rasterizers on every machine, so that the frames are the same pixels whatever the
        // processor.
        {"VELKGEN_CPU_CLASS", "0"},
        {"VELKGEN_VSYNC", "on"},
        // The dialogue seeds its eye blinks and idle mouth from the date: a fixed one, or a conversation's
        // frames would change with the second the walk runs in.
        {"VELKGEN_DATE", "2026-12-13 12:00:00"},
        {"VELKGEN_DISC_DRIVES", drives},
        {"VELKGEN_INPUT_FILE", (Source() / "tools/world1/data" / inputFile).string()},
        {"VELKGEN_FRAMES_DIR", folders.frames.string()},
        {"VELKGEN_FRAMES_EVERY", std::to_string(framesEvery)},
        {"VELKGEN_SOUND_FILE", (folders.scratch / "sound.wav").string()},
        {"XDG_CONFIG_HOME", (folders.scratch / "config").string()},
        // The canoe's depth caches go to the player's cache folder: each walk keeps its own.
        {"XDG_CACHE_HOME", (folders.scratch / "cache").string()}});
    return testing_files::RunChild(TOLVAREN2_PROGRAM, folders.work.string(), more);
}

// The name of frame n in the frames folder.
inline std::string FrameName(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    return name;
}

// A name of the world's names: its number and its place (walk_save.h).
inline WorldName NameIn(const std::string& section, const std::string& name) {
    return NameIn(Source() / "tools/world1/data/defnames.con", section, name);
}

inline void WriteSave(const fs::path& work, const SaveStart& start) {
    std::string unknown;
    const std::vector<std::uint8_t> bytes =
        SaveBytes(start, Source() / "tools/world1/data/defnames.con", unknown);
    ASSERT_EQ(unknown, "");
    fs::create_directories(work / "save");
    char file[16];
    std::snprintf(file, sizeof file, "TOL00_%02d.SAV", start.slot);
    ASSERT_TRUE(save_tool::WriteFile((work / "save" / file).string(), bytes));
}

// The colour of a pixel of a frame.
using Rgb = std::array<int, 3>;
inline Rgb At(const testing_golden::RgbPicture& p, int x, int y) {
    // Through the buffer's pointer: the walks look at millions of pixels, and the test code is not optimised.
    const std::uint8_t* c =
        p.rgb.data() + (static_cast<std::size_t>(y) * p.width + static_cast<std::size_t>(x)) * 3;
    return {c[0], c[1], c[2]};
}

// A frame of a walk compared with its golden picture, and what it shows.
struct GoldenFrame {
    int frame;
    const char* shows;
};

// A fresh copy of the installed world to play in, with folders for the frames and the settings.
class WalkFixture : public testing::Test {
protected:
    // Each frame, one the walk wrote (one in framesEvery), against its golden picture, named by the prefix
    // and the frame's name in the test's golden folder (VELKGEN_UPDATE_GOLDEN=1 rewrites them).
    void ExpectGolden(const std::vector<GoldenFrame>& frames, int framesEvery,
                      const std::string& prefix) const {
        for (const GoldenFrame& golden : frames) {
            ASSERT_EQ((golden.frame - 1) % framesEvery, 0) << golden.frame << " is not written";
            testing_golden::RgbPicture picture;
            ASSERT_TRUE(testing_golden::ReadPng((frames_ / FrameName(golden.frame)).string(), picture))
                << FrameName(golden.frame);
            const std::string difference = testing_golden::CompareWithGolden(
                picture, std::string(VELKGEN_GOLDEN_DIR) + "/" + prefix + FrameName(golden.frame));
            EXPECT_EQ(difference, "") << golden.shows;
        }
    }

    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(World() / "install")) << "the world of world1.build is missing";
        work_ = folder_.Path() / "game";
        frames_ = folder_.Path() / "frames";
        fs::create_directories(frames_);
        fs::create_directories(folder_.Path() / "config");
        fs::copy(World() / "install", work_, fs::copy_options::recursive);
    }

    WalkFolders Folders() const { return {work_, frames_, folder_.Path()}; }

    testing_files::TempFolder folder_;
    fs::path work_;
    fs::path frames_;
};

} // namespace walk_testing
