// The save file's tests: a game object with every hook recorded, in a fresh working folder, whose plain
// blocks come from recording owners (each block's bytes known, each load kept as "TAG length" and
// refused when the test says so), the game-state block the game's own, and puzzle slots of the real
// sizes answering as the test sets them.
#pragma once

#include "game2/core/game.h"
#include "game2/core/game_hooks.h"
#include "game2/screens/save_game.h"
#include "game2/sound/pausable_clock.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/headless/message_box_headless.h"
#include "platform/window.h"
#include "platform/window_backend.h"
#include "tests/game2/core/game_fakes.h"
#include "tests/platform/temp_folder.h"
#include "tools/nelom_save/nelom_save.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace save_testing {

// The plain owners in file order, with the tags of their chunks and the lengths of their test blocks.
struct PlainOwner {
    const char* tag;
    SaveBlockOwner SaveOwners::*owner;
    std::size_t length;
};
inline const std::array<PlainOwner, 10> kPlainOwners = {{
    {"DEM ", &SaveOwners::userInts, 12},
    {"QAVU", &SaveOwners::systemStrings, 64},
    {"TEBI", &SaveOwners::systemInts, 20},
    {"WOZA", &SaveOwners::lists, 9},
    {"XI  ", &SaveOwners::view, 45021},
    {"GOMU", &SaveOwners::inventory, 34},
    {"0008", &SaveOwners::iconBar, 11},
    {"0009", &SaveOwners::mainScript, 49},
    {"0012", &SaveOwners::marks, 8},
    {"0013", &SaveOwners::sound, 5},
}};

// A test block: its tag's first byte, then a count.
inline std::vector<std::uint8_t> TestBlock(const char* tag, std::size_t length) {
    std::vector<std::uint8_t> block(length);
    for (std::size_t i = 0; i < length; ++i)
        block[i] = static_cast<std::uint8_t>(tag[0] + i);
    return block;
}

inline constexpr std::array<std::int32_t, 8> kSlotSizes = {220, 156, 52, 100, 0, 0, 0, 28};
inline constexpr std::array<bool, 8> kSlotKeeps = {true, true, false, true, false, false, false, false};

struct Record {
    std::vector<std::string> loads;
    std::set<std::string> refused; // tags whose loads answer false
    bool refuseEffects = false;
    std::uint8_t refusedPuzzleByte = 0xEE; // a puzzle block starting with it is refused
};
inline Record& Recorded() {
    static Record record;
    return record;
}

inline void InstallRecordingOwners() {
    SaveGame_ResetOwners();
    SaveOwners& owners = SaveGame_Owners();
    for (const PlainOwner& plain : kPlainOwners) {
        const std::string tag = plain.tag;
        const std::size_t length = plain.length;
        owners.*plain.owner = {[tag, length](Game&, std::vector<std::uint8_t>& block) {
                                   block = TestBlock(tag.c_str(), length);
                               },
                               [tag](Game&, const std::uint8_t*, std::size_t size) {
                                   Recorded().loads.push_back(tag + " " + std::to_string(size));
                                   return Recorded().refused.count(tag) == 0;
                               }};
    }
    const SaveBlockOwner state = owners.gameState;
    owners.gameState.load = [state](Game& game, const std::uint8_t* block, std::size_t length) {
        Recorded().loads.push_back("YDRE " + std::to_string(length));
        return state.load(game, block, length);
    };
    owners.saveEffect = [](Game&, std::int32_t n, std::vector<std::uint8_t>& block) {
        block.assign(56, 0);
        block[0] = static_cast<std::uint8_t>(n);
    };
    owners.loadEffect = [](Game&, std::int32_t n, const std::uint8_t*, std::size_t length) {
        Recorded().loads.push_back("0011 " + std::to_string(n) + " " + std::to_string(length));
        return !Recorded().refuseEffects;
    };
    owners.scriptPath = [] { return std::string("Data\\Game\\Nelom.scp"); };
    owners.scriptFileInfo = [](Script::FileInfo& info) {
        info = Script::FileInfo{1234, 5, 6, 2026, 7, 8, 9};
        return true;
    };
}

// Slots of the real sizes; a saved or live block is its slot number repeated.
inline void InstallPuzzleSlots() {
    PuzzleHooks& p = GetGameHooks().puzzles;
    p.exists = [](std::int32_t slot) { return slot >= 0 && slot < 8; };
    p.stateSize = [](std::int32_t slot) { return kSlotSizes[static_cast<std::size_t>(slot)]; };
    p.keepsState = [](std::int32_t slot) { return kSlotKeeps[static_cast<std::size_t>(slot)]; };
    p.saveState = [](std::int32_t slot, std::vector<std::uint8_t>& block) {
        block.assign(static_cast<std::size_t>(kSlotSizes[static_cast<std::size_t>(slot)]),
                     static_cast<std::uint8_t>(0x40 + slot));
    };
    p.enter = [](std::int32_t slot, const std::vector<std::uint8_t>* block) {
        Recorded().loads.push_back("enter " + std::to_string(slot) + " " +
                                   (block != nullptr ? std::to_string(block->size()) : std::string("null")));
    };
    p.leave = [](std::int32_t slot) { Recorded().loads.push_back("leave " + std::to_string(slot)); };
    p.checkState = [](std::int32_t, const std::uint8_t* block, std::size_t) {
        return block[0] != Recorded().refusedPuzzleByte;
    };
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class SaveTest : public testing::Test {
protected:
    void SetUp() override {
        game_fakes::InstallFakes();
        InstallPuzzleSlots();
        InstallRecordingOwners();
        Recorded() = Record{};
        platform::VirtualClock::Activate(true);
        platform::VirtualClock::SetNanoseconds(1'000'000'000);
        GameClock.Init();
        AppClock.Init();
        platform::HeadlessMessageBox::Reset();
        platform::ResetWindowQueue();
        platform::ClearFileFailures();
    }
    void TearDown() override {
        platform::ClearFileFailures();
        platform::HeadlessMessageBox::Reset();
        platform::ResetWindowQueue();
        SaveGame_ResetOwners();
        ResetGameHooks();
    }

    // The boxes shown, as "caption|text".
    static std::vector<std::string> Boxes() {
        std::vector<std::string> boxes;
        for (const auto& box : platform::HeadlessMessageBox::Shown())
            boxes.push_back(box.caption + "|" + box.text);
        return boxes;
    }
    static std::string Box(const std::string& message, const std::string& path = "game.sav") {
        return "Loading savegame... " + path + "|" + message + "\n\nContinue anyway?\n";
    }
    // Whether the quit message waits.
    static bool QuitPosted() {
        platform::WindowMessage message{};
        while (platform::PeekMessage()) {
            if (!platform::GetMessage(&message))
                return true;
        }
        return false;
    }
    // A whole save of the game as the test sees it: every chunk in order.
    std::vector<NelomSave::Chunk> Whole(const NelomSave::GameState& state) {
        std::vector<NelomSave::Chunk> chunks{NelomSave::Version()};
        for (std::size_t i = 0; i < 4; ++i)
            chunks.push_back(
                NelomSave::Raw(kPlainOwners[i].tag, TestBlock(kPlainOwners[i].tag, kPlainOwners[i].length)));
        chunks.push_back(NelomSave::GameStateChunk(state));
        for (std::size_t i = 4; i < 8; ++i)
            chunks.push_back(
                NelomSave::Raw(kPlainOwners[i].tag, TestBlock(kPlainOwners[i].tag, kPlainOwners[i].length)));
        for (int slot = 0; slot < 8; ++slot)
            chunks.push_back(NelomSave::Empty("0010"));
        for (std::size_t i = 8; i < 10; ++i)
            chunks.push_back(
                NelomSave::Raw(kPlainOwners[i].tag, TestBlock(kPlainOwners[i].tag, kPlainOwners[i].length)));
        chunks.push_back(NelomSave::End());
        return chunks;
    }

    testing_files::TempFolder folder_;
    testing_files::WorkingFolder working_{folder_.Path()};
    Game game_;
};

} // namespace save_testing
