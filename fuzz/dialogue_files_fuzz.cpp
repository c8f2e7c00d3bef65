// The dialogue files: a character file, a subtitle file and a command file cut from the input (at its
// first two zero bytes), loaded as a world's files and read for the dialogue the input's first byte names.
// Whatever they hold, the reading ends, the focal lookup answers a field of view, and the replies handed
// on keep their fields in range while no fatal report was given.
#include "engine/base/report.h"
#include "fuzz/scratch_folder.h"
#include "game1/dialogue/dlg_dialog.h"
#include "game1/dialogue/dlg_perso_info.h"
#include "platform/debug_sink.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int g_fatals = 0;
int g_badReplies = 0;

struct Setup {
    Setup() {
        platform::SetDebugSink([](std::string_view) {});
        TolFatalHooks hooks;
        hooks.quit = [](int) { ++g_fatals; };
        TolDebug_SetFatalHooks(hooks);
        dlg_DialogHooks dialog;
        dialog.addReplique = [](const std::string& name, int stand, int camera, int mood, const std::string&,
                                int kind) {
            if (name.empty() || stand < -1 || stand > 7 || camera < -1 || mood < 1 || mood > 5 || kind < 0 ||
                kind > 3)
                ++g_badReplies;
        };
        dlg_Dialog_SetHooks(dialog);
        std::filesystem::create_directories(fuzz_files::ScratchPath() / "loc");
        std::filesystem::create_directories(fuzz_files::ScratchPath() / "scenar");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    if (size == 0)
        return 0;
    const testing_files::WorkingFolder inside(fuzz_files::ScratchPath());
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t first = input.find('\0');
    const std::size_t second = first == std::string::npos ? first : input.find('\0', first + 1);
    const std::string persos = input.substr(0, first);
    const std::string text = first == std::string::npos ? "" : input.substr(first + 1, second - first - 1);
    const std::string command = second == std::string::npos ? "" : input.substr(second + 1);
    // Written over, not emptied first: a file cut to nothing is flushed to the disc when it closes.
    fuzz_files::WriteScratchFile("loc/dialIR.txt", text);
    fuzz_files::WriteScratchFile("scenar/comIR.txt", command);
    fuzz_files::WriteScratchFile("scenar/infoIR.txt", persos);

    dlg_Dialog dialog;
    dialog.LoadScript("dialIR.txt", "comIR.txt", "infoIR.txt");
    for (const auto& [name, info] : g_PersoInfo)
        for (int stand = -1; stand <= 4; ++stand)
            for (int camera = -1; camera < 4; ++camera) {
                const float focal = info.GetFocal(stand, camera);
                if (!(focal > 0.0f && focal < 180.0f))
                    std::abort();
            }
    g_fatals = g_badReplies = 0;
    if (!dialog.Initialise(data[0]))
        std::abort();
    if (g_fatals == 0 && g_badReplies != 0)
        std::abort();
    dialog.FreeScripts();
    return 0;
}
