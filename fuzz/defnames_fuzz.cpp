// Name definitions: whatever the text, indexing and every lookup end, stay inside the text, and agree
// with each other while no fatal report was given.
#include "engine/base/report.h"
#include "game1/scene/defname.h"
#include "platform/debug_sink.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int g_fatals = 0;

struct Setup {
    Setup() {
        platform::SetDebugSink([](std::string_view) {});
        TolFatalHooks hooks;
        hooks.quit = [](int) { ++g_fatals; };
        TolDebug_SetFatalHooks(hooks);
    }
};

void CheckSection(int kind, std::size_t textSize) {
    std::int32_t count = 0;
    char* first = nullptr;
    DefName_GetSection(kind, &first, nullptr, &count);
    if (first == nullptr)
        return;

    std::vector<std::string> names;
    char name[kDefNameMaxSize];
    const int fatals = g_fatals;
    DefName_FindFirst(kind, name);
    while (name[0] != '\0') {
        if (std::strlen(name) >= kDefNameMaxSize || names.size() > textSize)
            std::abort();
        names.push_back(name);
        DefName_FindNext(name);
    }
    const bool clean = g_fatals == fatals;

    for (std::size_t i = 0; i < names.size(); ++i) {
        const int before = g_fatals;
        const std::int32_t index = DefName_GetIdName(kind, names[i].c_str());
        // A name is found at its own place or at an earlier one of the same name.
        if (clean && g_fatals == before && (index < 0 || static_cast<std::size_t>(index) > i))
            std::abort();
        DefName_GetIdNameCool(kind, names[i].c_str());
        for (int n = 1; n <= 3; ++n) {
            char out[8];
            DefName_CopyParam(out, DefName_GetParam(kind, names[i].c_str(), n), sizeof out);
            if (std::strlen(out) >= sizeof out)
                std::abort();
        }
        DefName_GetParamInt(kind, names[i].c_str());
    }
    for (std::int32_t i = -1; i <= count; ++i) {
        DefName_GetNameFromId(name, kind, i);
        if (std::strlen(name) >= kDefNameMaxSize)
            std::abort();
        DefName_GetParamIntFromId(kind, i);
        DefName_GetParamFromId(kind, i, 2);
    }
    DefName_GetIdNameCool(kind, "UNKNOWN_NAME");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    // The game's buffer holds the file and a terminator; the text's length stops at the file.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    DefName_Init(text.data(), size);
    for (int kind = 0; kind < kDefNameKindCount; ++kind)
        CheckSection(kind, size);
    DefName_Reset();
    return 0;
}
