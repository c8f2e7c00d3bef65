// "messages.txt": whatever the text, the lookups and the object-name list stay inside it, and a found
// text is at most 1024 bytes.
#include "engine/base/report.h"
#include "game1/scene/defname.h"
#include "game1/scene/inventaire.h"
#include "game1/scene/tol_message.h"
#include "platform/debug_sink.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Setup {
    std::string names =
        "#PERSONNAGES#\r\nAsh\r\n#OBJETS#\r\nCle, 4\r\nLampe, 7\r\n#SUJETS#\r\n#VARIABLES#\r\n"
        "MONDE\r\n#ZONES_CLIC#\r\n#END_OF_FILE#\r\n";
    Setup() {
        platform::SetDebugSink([](std::string_view) {});
        TolFatalHooks hooks;
        hooks.quit = [](int) {};
        TolDebug_SetFatalHooks(hooks);
        DefName_Init(names.data(), names.size());
    }
};

void Lookup(const char* identifier) {
    char out[kTolMessageMaxText + 1];
    TolMessage_Get(identifier, out);
    if (std::strlen(out) > kTolMessageMaxText)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    const char* text = reinterpret_cast<const char*>(data);
    TolMessage_SetText(text, size);
    // The identifiers the text itself starts its lines with, and a few others.
    std::string identifier;
    for (std::size_t i = 0; i <= size && identifier.size() < 300; ++i) {
        const char c = i < size ? text[i] : '\n';
        if (c == '\n' || c == '\r') {
            Lookup(identifier.c_str());
            identifier.clear();
        } else if (c != '\0') {
            identifier += c;
        }
    }
    Lookup("");
    Lookup("HELLO");
    Inventaire_ReadDisplayNames(text, size);
    Inventaire_GetDisplayName(0);
    Inventaire_GetDisplayName(1);
    TolMessage_Free();
    return 0;
}
