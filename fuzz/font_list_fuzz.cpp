// The font list "Font.txt": whatever the text, reading it ends, registers only paths that fit, and the
// partition codes it gives are safe to test against any text. Two real fonts lie in the language folder,
// so that blocks naming them are installed and made.
#include "engine/base/report.h"
#include "engine/base/tol_font.h"
#include "platform/debug_sink.h"
#include "tests/platform/temp_folder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The fonts are copied by absolute path into a folder of the run's own. The reader finds them by data
// names relative to the working folder, so each input is read inside that folder, and the working folder
// is given back before libFuzzer writes anything of its own.
struct Setup {
    testing_files::TempFolder folder;
    Setup() {
        platform::SetDebugSink([](std::string_view) {});
        TolFatalHooks hooks;
        hooks.quit = [](int) {};
        TolDebug_SetFatalHooks(hooks);
        std::filesystem::create_directories(folder.Path() / "loc");
        const auto copy = [&](const char* from, const char* to) {
            std::error_code ignored;
            std::filesystem::copy_file(from, folder.Path() / "loc" / to,
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        };
        copy("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", "Arial.ttf");
        copy("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu.ttf");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    const testing_files::WorkingFolder inside(setup.folder.Path());
    // The game's buffer holds the file and a terminator.
    const std::string text(reinterpret_cast<const char*>(data), size);
    TextScanner list;
    list.SetText(text.c_str());
    TolFont_ReadFontList(list);

    for (const auto& [nameId, font] : TolFont_GetRegistry())
        if (std::strlen(font.path) > kTolFontPathMax)
            std::abort();
    if (TolFont_GetPartitionCodes().size() > size)
        std::abort();
    for (std::size_t i = 0; i < text.size(); ++i)
        TolFont_IsPartitionCode(text.c_str() + i);
    TolFont_GetHeight();
    TolFont_EndAll();
    return 0;
}
