// A run of a walk on a world copy, and what of it the sweep compares.
#pragma once

#include "tests/damage/sweep.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace damage_sweep {

// Where the programs and the built worlds are.
struct Setup {
    fs::path source;      // the source tree (walk input files)
    fs::path scratch;     // where the copies go
    fs::path firstGame;   // the program tolvaren2
    fs::path secondGame;  // the program nelom
    fs::path firstWorld;  // the first game's built world (install, disc1 to disc4)
    fs::path secondWorld; // the second game's built world (install, disc)
};

// The mixed sound a run wrote, as runs are compared: its samples' hashes in blocks. How far the mixer gets
// past the last frame before the program ends is not fixed by the virtual clock (two undamaged runs differ
// by a few samples at the end), so two sounds are the same when they have as many samples within a tenth
// of a second and agree in all but that end.
struct SoundPrint {
    static constexpr std::size_t kBlock = 4096;
    static constexpr std::size_t kLooseEnd = 4 * 4410; // a tenth of a second of 16-bit stereo at 44.1 kHz
    std::size_t bytes = 0;                             // of samples; 0 when no sound was written
    std::vector<std::size_t> blocks;                   // a hash of each kBlock bytes of them
    bool operator==(const SoundPrint& other) const;
};
SoundPrint SoundPrintOf(const std::string& wave);

// What a run left.
struct Outcome {
    int exitCode = -1; // -1 when it did not end by itself
    bool timedOut = false;
    std::string standardError;
    std::map<std::string, std::size_t> frames; // a hash of each frame written
    SoundPrint sound;
    std::string log;
    std::map<std::string, std::size_t> userFilesBefore; // the player's files before the run
    std::map<std::string, std::size_t> userFiles;       // and after it
    std::set<std::string> read;                         // the files the run read (baselines only)
    std::string damaged;                                // what the damaged file held (not a huge one)
    bool placeKept = true; // for a folder in a file's place (or a file in a folder's): there after the run
    std::uint64_t peakBytes = 0; // the most memory the program held at once
    double seconds = 0;
};

// Makes the undamaged copy of each game's world that the cases start from.
void MakeTemplates(const Setup& setup);

// The files of the game's template, as paths under a world copy.
std::vector<std::string> TemplateFiles(const Setup& setup, Game game);

// Plays the walk on a fresh copy of the template in the folder, with the file at path (under the world
// copy) damaged (swapped: the file at swapWith put in its place); with an empty path, undamaged and with
// every file's reading traced.
Outcome Play(const Setup& setup, const Walk& walk, const fs::path& folder, const std::string& path,
             Damage damage, std::uint64_t seed, int timeoutSeconds, const std::string& swapWith = {});

// The player's files: what the game must not change, damaged or not.
bool IsUserFile(Game game, const std::string& path);

} // namespace damage_sweep
