// The settings file: whatever its bytes, every setting ends inside what it accepts, and the 35 bytes
// written back read back to the same settings. The bytes are then the file itself, opened and read as at
// start: the settings again end inside what they accept.
#include "engine/media/tol_sound.h"
#include "fuzz/quiet_reports.h"
#include "fuzz/scratch_folder.h"
#include "game1/scene/tol_config.h"
#include "game1/scene/tol_input.h"
#include "game1/scene/tol_warp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

namespace {

void CheckRanges() {
    const bool screen = (TolDisplay_ConfigWidth == 640 && TolDisplay_ConfigHeight == 480) ||
                        (TolDisplay_ConfigWidth == 800 && TolDisplay_ConfigHeight == 600);
    if (!screen || TolMouse_Sensitivity < 1 || TolMouse_InvertY < 0 || TolMouse_InvertY > 1 ||
        TolDisplay_FullScreen > 1 || TolDial_ShowText > 1 || TolWarp_Crosshair > 1 ||
        TolSound_GlobalVolume < 0 || TolSound_GlobalVolume > 256 || TolSound_EffectVolume < 0 ||
        TolSound_EffectVolume > 127 || TolDial_VoiceVolume < 0 || TolDial_VoiceVolume > 127)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TolConfig_Reset();
    TolConfig_Decode(std::span<const std::uint8_t>(data, size));
    CheckRanges();
    std::uint8_t first[kTolConfigSize];
    TolConfig_Encode(first);
    TolConfig_Reset();
    TolConfig_Decode(first);
    std::uint8_t second[kTolConfigSize];
    TolConfig_Encode(second);
    if (std::memcmp(first, second, kTolConfigSize) != 0)
        std::abort();

    static fuzz_files::QuietReports quiet;
    fuzz_files::InsideScratchFolder inside;
    fuzz_files::WriteScratchFile(kTolConfigFile, std::string_view(reinterpret_cast<const char*>(data), size));
    TolConfig_Reset();
    TolConfig_Load();
    CheckRanges();
    return 0;
}
