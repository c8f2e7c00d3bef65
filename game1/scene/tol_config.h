// The first game's settings file "tolvar2.cfg" in the working folder: eleven variables of several modules
// side by side, 35 bytes, little-endian, with no header. It is read by the start-up before the window
// opens and written back at exit.
//
// A value outside what its setting accepts takes the setting's default: a sensitivity of 1 or more, a
// screen of 640 x 480 or 800 x 600, the global volume 0-256, the other volumes 0-127, the flags 0 or 1.
// The file is written to a temporary file first and then renamed over the old one, so a failed write
// leaves the old settings whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr const char* kTolConfigFile = "tolvar2.cfg";
inline constexpr const char* kTolConfigTempFile = "tolvar2.cfg.tmp";
inline constexpr std::size_t kTolConfigSize = 35;
inline constexpr int kTolConfigEntryCount = 11;

// Settings that live here until their modules take them.
extern std::uint8_t TolDisplay_FullScreen;   // 1 full screen, 0 in a window; default 1
extern std::uint8_t TolDial_ShowText;        // dialogue subtitles; default 1
extern std::int32_t TolConfig_MusicMaxVol;   // the music module's maximum, carried to and from the file
extern std::int32_t TolDial_VoiceVolume;     // 0-127; default 127
extern std::int32_t TolDisplay_ConfigWidth;  // 640 or 800; default 640
extern std::int32_t TolDisplay_ConfigHeight; // 480 or 600; default 480

// One entry of the file: where its variable is and how many bytes it takes.
struct TolConfigEntry {
    void* address;
    std::uint32_t size;
};
// The entries in file order, ended by a null record.
extern const TolConfigEntry TolConfig_Entries[kTolConfigEntryCount + 1];

// Reads the file when it opens (no message when it does not) and hands the screen to the display layer
// and the music maximum to the music module.
void TolConfig_Load();
// Writes the file; a warning when it cannot be written. Nothing before TolConfig_Load ran.
void TolConfig_Save();
// The player switched between full screen and a window: from now on the file keeps the mode shown.
void TolConfig_ModeSwitched();
// Whether TolConfig_Load ran in this process.
bool TolConfig_WasLoaded();

// The variables from the bytes of a file: the entries the bytes cover are taken (a partly covered entry
// its first bytes), then every entry is checked against its range. Bytes after the 35th are ignored.
void TolConfig_Decode(std::span<const std::uint8_t> bytes);
// The 35 bytes of the variables.
void TolConfig_Encode(std::uint8_t out[kTolConfigSize]);
// Every setting back to its default (and the loaded flag cleared); the music maximum is not touched.
void TolConfig_Reset();
