// Any bytes as a save file of the second game, read into a game whose objects are the real owners, on a
// small data folder; the first four bytes answer the question boxes (a bit each, set for No). The check a
// load makes first, of the scene and view the file names, walks it too. Whatever the file, every kept
// puzzle block has its puzzle's state size and the stack's top stays inside it.
#include "fuzz/scratch_folder.h"
#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/puzzles/puzzle_slots.h"
#include "game2/screens/save_game.h"
#include "game2/script/script_vars.h"
#include "platform/headless/message_box_headless.h"
#include "platform/message_box.h"
#include "platform/window_backend.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        // The question boxes are answered by the headless back end, never by a window.
        setenv("VELKGEN_BACKEND", "headless", 1);
        fuzz_files::InsideScratchFolder inside;
        fuzz_files::WriteScratchFile("Nelom.var", "SCORE 0\r\nCOINS 3\r\nacces_place 1\r\n");
        InitSystemVars();
        UserIntVars().Load("Nelom.var");
        Puzzles_FillHooks(GetGameHooks().puzzles);
        Puzzles_Create(nullptr, nullptr);
        return true;
    }();
    (void)ready;
    fuzz_files::InsideScratchFolder inside;
    std::vector<int> answers;
    for (std::size_t i = 0; i < 32; ++i) {
        const bool no = i / 8 < size && (data[i / 8] >> (i % 8) & 1) != 0;
        answers.push_back(no ? platform::kIdNo : platform::kIdYes);
    }
    platform::HeadlessMessageBox::Reset();
    platform::HeadlessMessageBox::Answer(answers);
    const std::size_t skip = size < 4 ? size : 4;
    fuzz_files::WriteScratchFile("fuzz.sav",
                                 std::string_view(reinterpret_cast<const char*>(data) + skip, size - skip));
    static Game game;
    game.ClearModes();
    game.currentPuzzle = -1;
    SaveGame_CheckPlace("fuzz.sav");
    SaveGame_Read("fuzz.sav", game);
    fuzz_files::Check(game.top >= -1 && game.top < Game::kStackSize);
    const PuzzleHooks& puzzles = GetGameHooks().puzzles;
    for (std::int32_t slot = 0; slot < Game::kPuzzles; ++slot) {
        const auto& kept = game.puzzleStates[static_cast<std::size_t>(slot)];
        fuzz_files::Check(!kept || kept->size() == static_cast<std::size_t>(puzzles.stateSize(slot)));
    }
    platform::ResetWindowQueue();
    return 0;
}
