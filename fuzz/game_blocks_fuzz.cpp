// Any bytes as the second game's game-state block and as each view effect's block: refused with nothing
// changed, or restored with the stack's top inside the stack and the effects safe to draw.
#include "fuzz/scratch_folder.h"
#include "game2/core/game.h"
#include "game2/script/view_effect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

void EffectBlock(ViewEffect& effect, const std::uint8_t* data, std::size_t size) {
    effect.Attach(nullptr, nullptr);
    std::vector<std::uint8_t> before(static_cast<std::size_t>(effect.GetSaveSize()));
    effect.SaveState(before.data());
    if (!effect.LoadState(data, size)) {
        std::vector<std::uint8_t> after(before.size());
        effect.SaveState(after.data());
        fuzz_files::Check(after == before);
        return;
    }
    // Drawing calls on a restored effect without a view stay safe.
    Velkgen::CSystemMemorySurface screen;
    effect.BeforeDraw(screen);
    effect.AfterDraw(screen);
    effect.Stop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Game game;
    game.ClearModes();
    std::vector<std::uint8_t> before(Game::kStateSize);
    game.SaveState(before.data());
    if (game.RestoreState(data, size)) {
        fuzz_files::Check(size == static_cast<std::size_t>(Game::kStateSize));
        fuzz_files::Check(game.top >= -1 && game.top < Game::kStackSize);
    } else {
        std::vector<std::uint8_t> after(Game::kStateSize);
        game.SaveState(after.data());
        // The two clock spans are written from the clock's time now.
        for (std::size_t i : {142, 143, 144, 145, 151, 152, 153, 154})
            after[i] = before[i];
        fuzz_files::Check(after == before);
    }
    GhostEffect ghost;
    SwingEffect swing;
    ShakeEffect shake;
    FadeEffect fade;
    EffectBlock(ghost, data, size);
    EffectBlock(swing, data, size);
    EffectBlock(shake, data, size);
    EffectBlock(fade, data, size);
    return 0;
}
