// Chapter scripts: whatever the text, with fixed name definitions, the init section, the view and
// timer passes, the per-frame events, every line run as a single command and the text read as a music
// script end, stay inside the text, and leave the run state sound. Fatal reports return here.
#include "engine/base/report.h"
#include "fuzz/scratch_folder.h"
#include "game1/scene/interp.h"
#include "platform/debug_sink.h"
#include "tests/game1/scene/interp_names.h"
#include "tests/platform/temp_folder.h"
#include "tools/script1/script_recorder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Fatal reports go on instead of ending the run. The chapter is written in a folder of the run's own and
// read there; the working folder is given back before libFuzzer writes anything.
struct Setup {
    testing_files::TempFolder folder;
    script_tool::CallRecorder* recorder = nullptr;

    Setup() {
        platform::SetDebugSink([](std::string_view) {});
        TolFatalHooks hooks;
        hooks.quit = [](int) {};
        TolDebug_SetFatalHooks(hooks);
        std::filesystem::create_directories(folder.Path() / "scenar");
        std::ofstream(folder.Path() / "scenar/defnames.con", std::ios::binary)
            << interp_testing::kInterpTestNames;
        const testing_files::WorkingFolder inside(folder.Path());
        recorder = new script_tool::CallRecorder; // lives for the process
        Interp_InstallSeams();
        Interp_Init();
    }
};

void Reset() {
    std::memset(Interp_Variables, 0, sizeof Interp_Variables);
    std::memset(Interp_Flags, 0, sizeof Interp_Flags);
    Interp_SetStopped(false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    const testing_files::WorkingFolder inside(setup.folder.Path());
    fuzz_files::WriteFileOver("scenar/chapi001.con",
                              std::string_view(reinterpret_cast<const char*>(data), size));
    Reset();
    if (LoadCurrentChap(1)) {
        const char* text = Interp_GetChapterText();
        const std::int32_t length = Interp_GetChapterLength();
        if (length < 0 || length > kInterpChapterSize || (length > 0 && text == nullptr))
            std::abort();
        Interp_RunInit();
        Interp_SetStopped(false);
        for (int view = 0; view < 3; ++view) {
            Interp_SetVariable("VUE", view);
            CtrlScenarIN();
            Interp_SetStopped(false);
        }
        Interp_SetVariable("TESTTIME1", 1);
        Interp_SetVariable("TESTTIME2", 1);
        Interp_GereFrame();
        Interp_Resume();
        Interp_SetStopped(false);
    }

    // Each line as a command, as the program sends them.
    std::string line;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            RunOneCommand(line.c_str());
            line.clear();
        } else if (data[i] != '\0') {
            line += static_cast<char>(data[i]);
        }
    }
    if (Interp_IsStopped())
        std::abort(); // single commands never pause

    // The text as a music script.
    const std::size_t n = std::min<std::size_t>(size, kInterpMusikScriptSize - 1);
    std::memcpy(Interp_MusikScript, data, n);
    Interp_MusikScript[n] = '\0';
    char name[kInterpMusicNameSize];
    int mark = 0, loops = 0;
    Interp_MusicChoice(name, &mark, &loops);
    Interp_PlayScriptMusic();
    script_tool::CallRecorder::Current().TakeCalls();
    return 0;
}
