// Any bytes as a save file: unpacked whole and in part by ZapFile (a part always the whole's prefix, a
// refusal never a hang or a fatal report), and a payload of the save games' size checked and, when the
// checks pass, handed to the game modules and written back unchanged.
#include "engine/base/report.h"
#include "fuzz/scratch_folder.h"
#include "game1/menus/tol_savegame_blocks.h"
#include "game1/menus/zapfile.h"
#include "game1/scene/defname.h"
#include "platform/debug_sink.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

int g_fatals = 0;

struct Setup {
    Setup() {
        platform::SetDebugSink([](std::string_view) {});
        TolFatalHooks hooks;
        hooks.quit = [](int) { ++g_fatals; };
        TolDebug_SetFatalHooks(hooks);
        // Four objects, so that the inventory check has ids to accept and refuse.
        static std::string names =
            "#PERSONNAGES#\r\nAsh\r\n#OBJETS#\r\nCle, 4\r\nLampe, 7\r\nCorde, 8\r\nPierre, 9\r\n"
            "#SUJETS#\r\n#VARIABLES#\r\nVUE\r\n#ZONES_CLIC#\r\n#END_OF_FILE#\r\n";
        fuzz_files::Check(DefName_Init(names.data(), names.size()));
    }
};

void Check(bool condition) {
    fuzz_files::Check(condition);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Setup setup;
    const fuzz_files::InsideScratchFolder inside;
    fuzz_files::WriteScratchFile("FUZZ.SAV", std::string_view(reinterpret_cast<const char*>(data), size));
    g_fatals = 0;

    ZapFile whole;
    if (!whole.Load("FUZZ.SAV", 0)) {
        Check(whole.GetBuffer() == nullptr && g_fatals == 0);
        return 0;
    }
    const std::int32_t n = whole.GetSize();
    Check(n > 0 && n <= kZapFileMaxSize && g_fatals == 0);
    std::vector<std::uint8_t> payload(static_cast<std::size_t>(n));
    whole.GetData(payload.data(), n);

    // A part of the first bytes is the whole's prefix.
    const std::int32_t limit = 1 + static_cast<std::int32_t>(size > 20 ? data[size - 1] : 0) % n;
    ZapFile part;
    Check(part.Load("FUZZ.SAV", limit));
    Check(std::memcmp(part.GetBuffer(), payload.data(), static_cast<std::size_t>(limit)) == 0);

    if (n != kTolSaveGameSize || !TolSaveGame_CheckPayload("FUZZ.SAV", payload.data(), n))
        return 0;
    TolSaveGame_ReadPayload(payload.data());
    std::vector<std::uint8_t> written(payload.size());
    TolSaveGame_WritePayload(written.data());
    // What the game writes back reads back to itself.
    Check(TolSaveGame_CheckPayload("FUZZ.SAV", written.data(), n));
    TolSaveGame_ReadPayload(written.data());
    std::vector<std::uint8_t> again(payload.size());
    TolSaveGame_WritePayload(again.data());
    Check(again == written && g_fatals == 0);
    return 0;
}
