// The sample world's movies in "Data\FMV" of the disc, items of world.txt: the list of logos the game plays
// at start-up (a 640 x 480 one and a 512 x 384 one, with a comment, a ';' line and an empty line), the
// prologue (a counter with a tone on every fifth frame, stereo), the new game's introduction, and the movie
// the shrine's screen plays in the movie mode (a counter with its tone too).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace Velkgen::World2 {

// The movies' frame rate and the prologue's frames; a tone sounds over frames 0, 5, 10 ...
inline constexpr int kMovieFps = 15;
inline constexpr int kPrologueFrames = 20;
inline constexpr int kIntroFrames = 10;
inline constexpr int kShrineMovieFrames = 15;
inline constexpr int kLogoFrames = 4;
inline constexpr int kToneEvery = 5;

// The colour at the middle of the counter movies' frame n: its red codes n, its blue says which movie
// (the prologue 40, the introduction 200, the shrine's 120).
inline constexpr std::uint8_t CounterRed(int n) {
    return static_cast<std::uint8_t>(n * 12 + 8);
}

// The movies are items of world.txt: a silent logo, rings of the colour growing over kLogoFrames frames,
// width x height (set in the middle of the next width the game's player takes, 512 or 640, on black); a
// counter movie of the frames, its blue saying which it is, with a tone every kToneEvery frames. Each throws
// std::runtime_error naming a file not written.
void WriteLogoMovie(const std::filesystem::path& path, int width, int height,
                    const std::array<int, 3>& colour);
void WriteCounterMovie(const std::filesystem::path& path, int frames, int blue);
// A movie of a modder's pictures (all of one size, of 8 x 8 blocks, at most 640 x 480, set as the logo's
// are in a width the player takes), fps a second, and the sound of a WAV (none when sound is empty). Throws
// std::runtime_error saying why a file cannot be taken or the movie cannot be made.
std::vector<std::uint8_t> MovieFromFiles(const std::vector<std::filesystem::path>& frames, int fps,
                                         const std::filesystem::path& sound);
// The logos' list, the description "Logo.lst", into fmv.
void WriteMovieList(const std::filesystem::path& descriptions, const std::filesystem::path& fmv);

} // namespace Velkgen::World2
