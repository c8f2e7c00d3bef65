// Any bytes as the puzzles' saved blocks, read in save-file order, then every restored puzzle's view entry
// on the recording host: no frame outside its animation and no free-slot mark reach a frame table; the
// ring comes to rest within ten ticks inside its frames, the rod draws only sprites of its bank, and the
// inscription's frame-table slots mirror it with strokes of their own places.
#include "engine/base/report.h"
#include "fuzz/quiet_reports.h"
#include "fuzz/scratch_folder.h"
#include "game1/puzzles/pz_dispatch.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/puzzles/pz_saved.h"
#include "game1/scene/inventaire.h"
#include "platform/debug_sink.h"
#include "tests/game1/puzzles/pz_fake_host.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::int32_t kRingFrames = 20;
constexpr int kRodSprites = 6;

// Stroke j of row r: 20r + g + 4j with g 0-3, or 255 for none.
bool IsStrokeOfPlace(int i, int stroke) {
    const int g = stroke - (20 * (i / 5) + 4 * (i % 5));
    return stroke == 255 || (g >= 0 && g <= 3);
}

class CheckingHost final : public pz_testing::PzFake {
public:
    std::int32_t ogham = -1;
    int AddSpwToFrameTab(std::int32_t id, std::int32_t frame) override {
        const int index = Find(id);
        fuzz_files::Check(index >= 0);
        if (id == ogham)
            fuzz_files::Check(frame == 255 || (frame >= 0 && frame < anims[index].frameCount));
        else
            fuzz_files::Check(frame >= 0 && frame < anims[index].frameCount && frame != 0xFE);
        return PzFake::AddSpwToFrameTab(id, frame);
    }
    void SprAff(const Velkgen::SprBankData* bank, int sprite, int x, int y, int mode) override {
        fuzz_files::Check(sprite >= 0 && sprite < BankSpriteCount(bank));
        PzFake::SprAff(bank, sprite, x, y, mode);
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
    static fuzz_files::QuietReports quiet;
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
            for (const std::uint8_t slot : host.anims[i].frameTab) {
                if (slot == Velkgen::kTolSpwSlotFree)
                    break;
                fuzz_files::Check(static_cast<std::uint8_t>(slot) < host.anims[i].frameCount);
            }
        host.current = nullptr;
    }

    // The ring: a restored counter brings it to rest within ten ticks, inside its frames.
    fuzz_files::Check(pz_tortues_compteur >= -10 && pz_tortues_compteur <= 10 && pz_tortues_frame >= 0);
    host.Def(kPzDefZone, "TORTUE_GAUCHE");
    const int ring = host.AddAnim(host.Def(kPzDefObjet, "ANNEAU_GRAVE"), Velkgen::kTolSpwObject);
    host.anims[ring].frameCount = kRingFrames;
    vue ringView = View("CH0040", 40);
    host.current = &ringView;
    pz_mode = 2;
    pz_entree_warp();
    for (int tick = 0; tick < 10; ++tick) {
        host.newFrame = true;
        pz_dispatch_continue();
        fuzz_files::Check(host.anims[ring].currentFrame >= 0 && host.anims[ring].currentFrame < kRingFrames);
    }
    fuzz_files::Check(pz_tortues_compteur == 0);

    // The rod: a restored frame and step swing it over sprites of its bank only.
    TolBaton& rod = Inventaire_Baton();
    fuzz_files::Check(rod.step == 1 || rod.step == -1);
    host.bankSprites["baton.spr"] = kRodSprites;
    host.LoadBank("baton.spr", &rod.bank);
    rod.up = true;
    host.V("NEARW77") = size > 0 ? data[0] % (kRodSprites + 3) : 6;
    for (int frame = 0; frame < 20; ++frame)
        pz_baton_up();
    rod = TolBaton();

    // The inscription: its bytes are strokes of their places, and the entry mirrors them.
    host.ogham = host.Def(kPzDefObjet, "OGHAM_SPRITE");
    const int carved = host.AddAnim(host.ogham, Velkgen::kTolSpwObject, 1, 0);
    host.anims[carved].frameCount = 60;
    vue oghamView = View("IR0006", 6);
    host.current = &oghamView;
    pz_entree_warp();
    for (int i = 0; i < static_cast<int>(kPzOghamSize); ++i) {
        fuzz_files::Check(IsStrokeOfPlace(i, pz_ogham_text[i]));
        fuzz_files::Check(host.anims[carved].frameTab[i] == pz_ogham_text[i]);
    }
    host.current = nullptr;

    fuzz_files::Check(host.faults.empty());
    pz_SetHost(previous);
    pz_ResetSaved();
    pz_ResetDispatcher();
    pz_ResetPuzzles();
    return 0;
}
