#include "game1/scene/tol_config.h"

#include "engine/base/display.h"
#include "engine/base/file.h"
#include "engine/base/report.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_sound.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_warp.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/window.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

std::uint8_t TolDisplay_FullScreen = 1;
std::uint8_t TolDial_ShowText = 1;
std::int32_t TolConfig_MusicMaxVol = 100;
std::int32_t TolDial_VoiceVolume = 127;
std::int32_t TolDisplay_ConfigWidth = 640;
std::int32_t TolDisplay_ConfigHeight = 480;

const TolConfigEntry TolConfig_Entries[kTolConfigEntryCount + 1] = {
    {&TolMouse_InvertY, 4},       {&TolMouse_Sensitivity, 4},    {&TolDisplay_FullScreen, 1},
    {&TolDial_ShowText, 1},       {&TolWarp_Crosshair, 1},       {&TolSound_GlobalVolume, 4},
    {&TolSound_EffectVolume, 4},  {&TolConfig_MusicMaxVol, 4},   {&TolDial_VoiceVolume, 4},
    {&TolDisplay_ConfigWidth, 4}, {&TolDisplay_ConfigHeight, 4}, {nullptr, 0},
};

namespace {

bool g_loaded = false;
// The file is there but cannot be read (a symbolic link's loop, a file the player may not read): named, and
// never written over.
bool g_keptAsItIs = false;
// The run started in the other mode than the settings ask, at the player's request (VELKGEN_WINDOW): the
// settings keep their own until the player switches the mode in the game.
bool g_startModeDiffers = false;

void Defaults() {
    TolMouse_InvertY = 0;
    TolMouse_Sensitivity = 2000;
    TolDisplay_FullScreen = 1;
    TolDial_ShowText = 1;
    TolWarp_Crosshair = 1;
    TolSound_GlobalVolume = 256;
    TolSound_EffectVolume = 127;
    TolDial_VoiceVolume = 127;
    TolDisplay_ConfigWidth = 640;
    TolDisplay_ConfigHeight = 480;
}

template <class T> void KeepIn(T& value, T low, T high, T fallback) {
    if (value < low || value > high)
        value = fallback;
}

// Every entry within what it accepts; the music maximum is checked by the music module.
void CheckRanges() {
    KeepIn(TolMouse_InvertY, 0, 1, 0);
    if (TolMouse_Sensitivity < 1)
        TolMouse_Sensitivity = 2000;
    KeepIn<std::uint8_t>(TolDisplay_FullScreen, 0, 1, 1);
    KeepIn<std::uint8_t>(TolDial_ShowText, 0, 1, 1);
    KeepIn<std::uint8_t>(TolWarp_Crosshair, 0, 1, 1);
    KeepIn(TolSound_GlobalVolume, 0, 256, 256);
    KeepIn(TolSound_EffectVolume, 0, 127, 127);
    KeepIn(TolDial_VoiceVolume, 0, 127, 127);
    const bool small = TolDisplay_ConfigWidth == 640 && TolDisplay_ConfigHeight == 480;
    const bool large = TolDisplay_ConfigWidth == 800 && TolDisplay_ConfigHeight == 600;
    if (!small && !large) {
        TolDisplay_ConfigWidth = 640;
        TolDisplay_ConfigHeight = 480;
    }
}

// Stored little-endian whatever the host: the bytes go through a value of the entry's width.
void ReadEntry(const TolConfigEntry& entry, const std::uint8_t* bytes, std::size_t count) {
    if (entry.size == 1) {
        if (count >= 1)
            *static_cast<std::uint8_t*>(entry.address) = bytes[0];
        return;
    }
    auto* value = static_cast<std::int32_t*>(entry.address);
    auto bits = static_cast<std::uint32_t>(*value);
    for (std::size_t i = 0; i < count && i < 4; ++i)
        bits = (bits & ~(0xFFu << (8 * i))) | (std::uint32_t{bytes[i]} << (8 * i));
    *value = static_cast<std::int32_t>(bits);
}

void WriteEntry(const TolConfigEntry& entry, std::uint8_t* out) {
    if (entry.size == 1) {
        out[0] = *static_cast<const std::uint8_t*>(entry.address);
        return;
    }
    const auto bits = static_cast<std::uint32_t>(*static_cast<const std::int32_t*>(entry.address));
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// The first entry of a whole file that its setting does not take, named; empty when every one is taken.
std::string OutOfRange(const std::uint8_t (&bytes)[kTolConfigSize]) {
    static constexpr const char* kNames[kTolConfigEntryCount] = {"the mouse's inversion",
                                                                 "the mouse's sensitivity",
                                                                 "the full screen",
                                                                 "the subtitles",
                                                                 "the crosshair",
                                                                 "the volume",
                                                                 "the effects' volume",
                                                                 "the music's maximum",
                                                                 "the voices' volume",
                                                                 "the width",
                                                                 "the height"};
    std::uint8_t checked[kTolConfigSize];
    TolConfig_Encode(checked);
    std::size_t offset = 0;
    for (std::size_t i = 0; TolConfig_Entries[i].address != nullptr; ++i) {
        const std::size_t size = TolConfig_Entries[i].size;
        const bool music = TolConfig_Entries[i].address == &TolConfig_MusicMaxVol;
        std::int32_t value = 0;
        for (std::size_t b = 0; b < size; ++b)
            value |= static_cast<std::int32_t>(std::uint32_t{bytes[offset + b]} << (8 * b));
        // The music's maximum is the music module's to check: 0 to 127.
        const bool taken =
            music ? value >= 0 && value <= 127 : std::memcmp(bytes + offset, checked + offset, size) == 0;
        if (!taken)
            return std::string(kNames[i]) + " " + std::to_string(value);
        offset += size;
    }
    return {};
}

} // namespace

void TolConfig_Decode(std::span<const std::uint8_t> bytes) {
    std::size_t offset = 0;
    for (const TolConfigEntry* entry = TolConfig_Entries; entry->address != nullptr; ++entry) {
        if (offset < bytes.size())
            ReadEntry(*entry, bytes.data() + offset,
                      std::min<std::size_t>(entry->size, bytes.size() - offset));
        offset += entry->size;
    }
    CheckRanges();
}

void TolConfig_Encode(std::uint8_t out[kTolConfigSize]) {
    std::size_t offset = 0;
    for (const TolConfigEntry* entry = TolConfig_Entries; entry->address != nullptr; ++entry) {
        WriteEntry(*entry, out + offset);
        offset += entry->size;
    }
}

void TolConfig_Load() {
    g_loaded = true;
    g_keptAsItIs = false;
    // A folder, a pipe or a device in its place is the player's all the same: named once, left as it is.
    const auto path = platform::ResolveDataPath(kTolConfigFile);
    std::error_code error;
    if (path && platform::SomethingLiesAt(kTolConfigFile)) {
        const std::filesystem::file_status status = std::filesystem::status(*path, error);
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
            g_keptAsItIs = !platform::ReadPlayerFile(*path, platform::bounds::kConfiguration).Writable();
    }
    TolFileHandle file = g_keptAsItIs ? nullptr : TolFile_Open(kTolConfigFile, kTolFileRead);
    // One past any configuration is the player's to look at: named, left out, and not written over.
    if (file != nullptr && !TolFile_WithinLimit(file, platform::bounds::kConfiguration)) {
        TolFile_Close(file);
        file = nullptr;
        g_keptAsItIs = true;
    }
    if (file != nullptr) {
        std::uint8_t bytes[kTolConfigSize] = {};
        std::uint32_t read = 0;
        while (read < kTolConfigSize) {
            const std::uint32_t got = TolFile_Read(file, bytes + read, kTolConfigSize - read);
            if (got == 0)
                break;
            read += got;
        }
        const std::int64_t size = TolFile_GetSize64(file);
        TolFile_Close(file);
        TolConfig_Decode(std::span<const std::uint8_t>(bytes, read));
        // The game writes its configuration whole: one of another size, or with a value no setting takes
        // (zeros, damage), is not one it wrote. Its readable entries are taken, the rest left at their
        // defaults, and the player's file is named once and never written over.
        const std::string why = size != static_cast<std::int64_t>(kTolConfigSize)
                                    ? std::to_string(size) + " bytes where a configuration holds " +
                                          std::to_string(kTolConfigSize)
                                    : OutOfRange(bytes);
        g_keptAsItIs = !why.empty();
        if (!why.empty() && TolDebug_FirstDamageOf(std::string(kTolConfigFile) + "\nconfiguration\n" + why))
            TolDebug_OwnWarning("%s cannot be read as a configuration (%s): the game goes on with the "
                                "defaults for what it cannot read, and leaves it as it is",
                                kTolConfigFile, why.c_str());
        // A maximum outside 0-127 is refused and the music keeps its own.
        TolMuzik_SetMaxVol(TolConfig_MusicMaxVol);
    } else if (const auto path = platform::ResolveDataPath(kTolConfigFile);
               !g_keptAsItIs && path && platform::SomethingLiesAt(kTolConfigFile)) {
        g_keptAsItIs = !platform::ReadPlayerFile(*path, platform::bounds::kConfiguration).Writable();
    }
    TolConfig_MusicMaxVol = TolMuzik_GetMaxVol();
    const bool fullScreen = platform::StartsFullScreen(TolDisplay_FullScreen != 0);
    g_startModeDiffers = fullScreen != (TolDisplay_FullScreen != 0);
    TolDisplay_SetStartScreen(TolDisplay_ConfigWidth, TolDisplay_ConfigHeight, fullScreen);
}

void TolConfig_Save() {
    // A start-up that ended before reading the settings must not overwrite them with defaults, nor may a
    // game that could not read them.
    if (!g_loaded || g_keptAsItIs)
        return;
    TolConfig_MusicMaxVol = TolMuzik_GetMaxVol();
    TolDisplay_ConfigWidth = TolDisplay_GetScreenWidth();
    TolDisplay_ConfigHeight = TolDisplay_GetScreenHeight();
    if (!g_startModeDiffers)
        TolDisplay_FullScreen = TolDisplay_IsFullScreen() ? 1 : 0;
    std::uint8_t bytes[kTolConfigSize];
    TolConfig_Encode(bytes);

    const platform::UnbrokenWrite unbroken;
    TolFileHandle file = TolFile_Open(kTolConfigTempFile, kTolFileWrite);
    if (file == nullptr) {
        TolDebug_OwnWarning("TolConfig_Save(): %s cannot be written", kTolConfigTempFile);
        return;
    }
    const std::uint32_t written = TolFile_Write(file, bytes, kTolConfigSize);
    const bool closed = TolFile_Close(file);
    if (written != kTolConfigSize || !closed) {
        TolDebug_OwnWarning("TolConfig_Save(): %s cannot be written", kTolConfigTempFile);
        TolFile_Delete(kTolConfigTempFile);
        return;
    }
    if (!TolFile_Rename(kTolConfigTempFile, kTolConfigFile)) {
        TolDebug_OwnWarning("TolConfig_Save(): %s cannot be replaced", kTolConfigFile);
        TolFile_Delete(kTolConfigTempFile);
    }
}

void TolConfig_ModeSwitched() {
    g_startModeDiffers = false;
}

bool TolConfig_WasLoaded() {
    return g_loaded;
}

void TolConfig_Reset() {
    Defaults();
    g_loaded = false;
    g_keptAsItIs = false;
    g_startModeDiffers = false;
}
