// The menu texts ("Menu.txt"): whatever the text, every list ends at least as long as its pages need,
// and no text holds a line end.
#include "engine/base/report.h"
#include "game1/menus/tol_menu.h"
#include "platform/debug_sink.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Setup {
    Setup() {
        platform::SetDebugSink([](std::string_view) {});
        TolFatalHooks fatal;
        fatal.quit = [](int) {};
        TolDebug_SetFatalHooks(fatal);
    }
};

void Check(const std::vector<std::string>& list, std::size_t count) {
    if (list.size() < count)
        std::abort();
    for (const std::string& text : list)
        if (text.find('\n') != std::string::npos)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    TolMenu_ReadTexts(std::string(reinterpret_cast<const char*>(data), size));
    const TolMenuTexts& t = TolMenu_GetTexts();
    Check(t.mainMenu, kTolMenuMainCount);
    Check(t.playerMenu, kTolMenuPlayerCount);
    Check(t.optionsMenu, kTolMenuOptionsCount);
    Check(t.soundMenu, kTolMenuSoundCount);
    Check(t.loadMenu, kTolMenuLoadCount);
    Check(t.cdMenu, kTolMenuCDCount);
    Check(t.messages, kTolMenuMessagesCount);
    return 0;
}
