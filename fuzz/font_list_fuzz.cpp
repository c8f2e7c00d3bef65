// The font list "Font.txt": whatever the text, reading it ends, registers only paths that fit, and the
// partition codes it gives are safe to test against any text. Two real fonts lie in the language folder,
// so that blocks naming them are installed and made.
#include "engine/base/report.h"
#include "engine/base/tol_font.h"
#include "platform/debug_sink.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

struct Setup {
    Setup() {
        platform::SetDebugSink([](std::string_view) {});
        TolFatalHooks hooks;
        hooks.quit = [](int) {};
        TolDebug_SetFatalHooks(hooks);
        const auto folder = std::filesystem::temp_directory_path() / "velkgen-font-list-fuzz";
        std::filesystem::create_directories(folder / "loc");
        const auto copy = [&](const char* from, const char* to) {
            std::error_code ignored;
            std::filesystem::copy_file(from, folder / "loc" / to,
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        };
        copy("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", "Arial.ttf");
        copy("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu.ttf");
        std::filesystem::current_path(folder);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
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
