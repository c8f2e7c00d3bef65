// Any bytes as the state block and the input of the patolli, poem or skull-rack puzzle: the first byte
// picks the puzzle, the next ones are its block; a block its check refuses is never entered. An accepted
// block is entered and played for 200 frames of cursor, buttons, clock steps and selected objects drawn
// from the rest of the bytes.
#include "fuzz/scratch_folder.h"
#include "game2/core/bitmap_font.h"
#include "game2/puzzles/puzl_pato.h"
#include "game2/puzzles/puzl_poem.h"
#include "game2/puzzles/puzl_tzmp.h"
#include "game2/script/color_table.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace {

// A host that keeps the variables and the clock, with the random numbers and the selected object taken
// from the input.
class FuzzHost : public PuzzleHost {
public:
    FuzzHost(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    Velkgen::CSurface* Screen() override { return nullptr; }
    void SetCursor(std::int32_t, std::int32_t) override {}
    const char* SelectedObject() override { return selected; }
    std::int32_t GetVariable(const char* name) override { return variables[name]; }
    void SetVariable(const char* name, std::int32_t value) override { variables[name] = value; }
    bool MessageText(std::int32_t, MbString&) override { return false; }
    BitmapFont& Font(std::int32_t) override { return font_; }
    ColorTable& Shading() override { return shading_; }
    void PlaySound(const char*) override {}
    bool IsSoundPlaying(const char*) override { return Byte() & 1; }
    void PlayMusic(const char*, bool, bool, bool, std::int32_t) override {}
    void PlayAmbient(const char*, bool, std::int32_t) override {}
    void ClearMusic(bool) override {}
    std::uint32_t GameTime() override { return time; }
    std::uint32_t NextRandom() override { return Byte(); }
    bool GotoScene(const char*, std::int32_t, float, float) override { return true; }
    std::int32_t SelectedObjectId() override { return selected != nullptr ? 3 : -1; }
    void RemoveSelectedObject() override { selected = nullptr; }

    std::uint8_t Byte() { return size_ == 0 ? 0 : data_[next_++ % size_]; }
    std::int32_t Coordinate() {
        const auto high = static_cast<std::int8_t>(Byte());
        return high * 8 + Byte();
    }

    const char* selected = nullptr;
    std::uint32_t time = 0;
    std::map<std::string, std::int32_t> variables;

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;
    BitmapFont font_;
    ColorTable shading_;
};

constexpr std::array<const char*, 7> kObjects = {nullptr,    "POEME1",   "POEME2", "poeme3_1",
                                                 "POEME3_2", "POEME3_3", "KEY"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    std::unique_ptr<PuzlBase> puzzle;
    switch (data[0] % 3) {
    case 0:
        puzzle = std::make_unique<PuzlPato>();
        break;
    case 1:
        puzzle = std::make_unique<PuzlPoem>();
        break;
    default:
        puzzle = std::make_unique<PuzlTzmp>();
        break;
    }
    const std::size_t length = static_cast<std::size_t>(puzzle->GetStateSize());
    const std::uint8_t* block = data + 1;
    const std::size_t rest = size - 1;
    if (rest < length || !puzzle->CheckState(block, length))
        return 0;
    FuzzHost host(block + length, rest - length);
    host.selected = kObjects[host.Byte() % kObjects.size()];
    puzzle->Init(&host, nullptr, 640, 480);
    if (auto* patolli = dynamic_cast<PuzlPato*>(puzzle.get()))
        patolli->Random().Seed(host.Byte());
    // Without the puzzle's files Enter stops at the first bank; the block is then loaded as Enter would.
    if (!puzzle->Enter(block))
        puzzle->LoadState(block);
    for (int frame = 0; frame < 200; ++frame) {
        host.time += host.Byte() * 8u;
        if (host.Byte() % 16 == 0)
            host.selected = kObjects[host.Byte() % kObjects.size()];
        const std::int32_t x = host.Coordinate();
        const std::int32_t y = host.Coordinate();
        if (!puzzle->Run(x, y, host.Byte() & 7))
            break;
    }
    std::vector<std::uint8_t> saved(length);
    puzzle->SaveState(saved.data());
    // Gone before its host.
    puzzle.reset();
    return 0;
}
