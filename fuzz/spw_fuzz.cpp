// Any bytes as an animation bank file: taken by the view animations' loader on a display of either 16-bit
// format, its zone directory walked for every frame and face, its colours converted, and every frame
// drawn into each face through a clip window.
#include "engine/base/report.h"
#include "engine/media/spw_directory.h"
#include "engine/media/tol_spw.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace Velkgen;

constexpr int kFace = 64;
constexpr int kMaxFrames = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        // Fatal reports (damaged zone records) come back instead of ending the run.
        TolFatalHooks hooks;
        hooks.quit = [](int) {};
        TolDebug_SetFatalHooks(hooks);
        // One bank loaded the ordinary way turns the layer on for good.
        const auto folder =
            std::filesystem::temp_directory_path() / ("velk_spw_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "ON.SPW").string();
        {
            const std::uint8_t bank[] = {'S', 'P', 'W', 'V', 'E', 'L', 'K', ' ', 0x80, 0, 0, 0, 0, 0, 0, 0};
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bank), sizeof bank);
        }
        // The file layer reads data names: the bank is loaded from inside its folder.
        const auto working = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        TolSpwAnimationRecord animation;
        TolSpw_load("ON.SPW", TolSpwObjectRecord{1, 1, 0}, animation);
        TolSpw_FreeAll();
        std::filesystem::current_path(working);
        std::filesystem::remove_all(folder);
        return true;
    }();
    (void)started;
    if (size < 1)
        return 0;
    // The first byte picks the display format and the clip window; the rest is the file.
    const bool rgb565 = (data[0] & 1) != 0;
    const int inset = (data[0] >> 1) & 31;
    if (rgb565 != TolSpw_DisplayIsRgb565()) {
        TolSpw_SetDisplayFormat(rgb565);
        TolSpw_BuildScaleDownTables();
    }
    SpwBankData* bank = nullptr;
    const std::size_t bankSize = TolSpw_LoadBytes("FUZZ.SPW", data + 1, size - 1, &bank);
    SpwDirectory directory;
    if (bank == nullptr || !directory.Open(bank))
        return 0;
    const int frames = std::min(directory.FrameCount(), kMaxFrames);
    std::vector<std::uint16_t> face(kFace * kFace);
    TolSpwFaceImage image;
    image.pixels = face.data();
    image.pitch = image.width = image.height = kFace;
    image.left = image.top = inset - 8;
    image.right = image.bottom = kFace - inset + 8;
    for (int frame = -1; frame <= frames; ++frame) {
        TolSpwZone zones[6];
        Get_ZoneSpw(bank, bankSize, frame, zones);
        for (int f = 0; f < 6; ++f)
            TolSpw_BlitFrame(bank, image, frame, f);
    }
    TolSpw_ConvFrames(bank);
    TolSpw_ConvPal16(bank);
    for (int frame = 0; frame < frames; ++frame)
        TolSpw_BlitFrame(bank, image, frame, frame % 6);
    TolSpw_FreeFile(bank);
    return 0;
}
