// Any bytes as the puzzles' saved blocks, read in save-file order, then every restored puzzle's view entry
// on the recording host: no frame outside its animation and no free-slot mark reach a frame table.
#include "engine/base/report.h"
#include "fuzz/scratch_folder.h"
#include "game1/puzzles/pz_dispatch.h"
#include "game1/puzzles/pz_saved.h"
#include "platform/debug_sink.h"
#include "tests/game1/puzzles/pz_fake_host.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

class CheckingHost final : public pz_testing::PzFake {
public:
    int AddSpwToFrameTab(std::int32_t id, std::int32_t frame) override {
        const int index = Find(id);
        fuzz_files::Check(index >= 0);
        fuzz_files::Check(frame >= 0 && frame < anims[index].frameCount && frame != 0xFE);
        return PzFake::AddSpwToFrameTab(id, frame);
    }
};

struct Setup {
    Setup() {
        platform::SetDebugSink([](std::string_view) {});
        TolFatalHooks hooks;
        hooks.quit = [](int) { std::abort(); };
        TolDebug_SetFatalHooks(hooks);
    }
};

vue View(const char* name, std::int32_t id) {
    vue view{};
    std::strncpy(view.name, name, sizeof view.name - 1);
    view.id = id;
    return view;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    std::size_t at = 0;
    for (int b = 0; b < kPzBlockCount; ++b) {
        const auto block = static_cast<PzBlock>(b);
        std::vector<std::uint8_t> bytes(pz_BlockSize(block), 0);
        for (std::size_t i = 0; i < bytes.size() && at < size; ++i)
            bytes[i] = data[at++];
        pz_ReadBlock(block, bytes.data());
    }
    CheckingHost host;
    host.Def(kPzDefObjet, "RIEN");
    for (const char* name : {"SPW_BASE5A", "SPW_BASE5B", "SPW_BASE5C"})
        host.AddAnim(host.Def(kPzDefObjet, name), Velkgen::kTolSpwObject, 1, 0);
    // The skull's entry takes the digits 0-8; the cross hangs on zones 1-254.
    host.anims[host.AddAnim(host.Def(kPzDefObjet, "CRANE_SPRITE"), Velkgen::kTolSpwObject, 1, 0)].frameCount =
        9;
    host.anims[host.AddAnim(host.Def(kPzDefObjet, "CROIXBRIGIT_SPRITE"), Velkgen::kTolSpwObject, 1, 0)]
        .frameCount = 254;
    PzHost* previous = pz_SetHost(&host);
    pz_ResetPuzzles();
    const std::pair<const char*, std::int32_t> views[] = {{"YU0055", 55}, {"YU0064", 64}, {"YU0075", 75},
                                                          {"IR0040", 40}, {"IR0042", 42}, {"IR0002", 2}};
    for (const auto& [name, id] : views) {
        vue view = View(name, id);
        host.current = &view;
        try {
            pz_entree_warp();
        } catch (const pz_testing::PzFatal&) {
            std::abort();
        }
        // Every listed frame, a byte, lies inside its animation.
        for (int i = 0; i < host.animCount; ++i)
            for (std::int8_t slot : host.anims[i].frameTab) {
                if (slot == Velkgen::kTolSpwSlotFree)
                    break;
                fuzz_files::Check(static_cast<std::uint8_t>(slot) < host.anims[i].frameCount);
            }
        host.current = nullptr;
    }
    fuzz_files::Check(host.faults.empty());
    pz_SetHost(previous);
    pz_ResetDispatcher();
    pz_ResetPuzzles();
    return 0;
}
