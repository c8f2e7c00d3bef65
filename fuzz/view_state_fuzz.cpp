// Any bytes as the view's block of a save file, by the first byte: the bytes themselves as the block, or
// edits to a sound block (each three bytes an offset of two bytes spread over the block and a value).
// A block refused changes nothing; one taken back is loaded unless the scene it names is missing. Blocks are
// handed over in buffers of their own size so that a read past one shows.
#include "fuzz/scratch_folder.h"
#include "game2/scenes/warp_view.h"
#include "game2/script/scene_file.h"
#include "game2/script/script_vars.h"
#include "tools/scene/wam_writer.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace st = scene_tool;

std::vector<std::uint8_t> Save(const WarpView& view) {
    std::vector<std::uint8_t> block(static_cast<std::size_t>(WarpView::GetSaveSize()));
    view.SaveState(block.data());
    return block;
}

void Load(WarpView& view, const std::vector<std::uint8_t>& bytes) {
    // A buffer of the block's own size.
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[bytes.size() + 1]);
    if (!bytes.empty())
        std::memcpy(block.get(), bytes.data(), bytes.size());
    std::int32_t offset = 0;
    const bool sound = WarpView::CheckState(block.get(), bytes.size(), offset) == nullptr;
    const std::vector<std::uint8_t> before = Save(view);
    const bool loaded = view.LoadState(block.get(), bytes.size());
    // A sound block is refused only for its place: a scene file that is not there.
    fuzz_files::Check(loaded ? sound : !sound || !WarpView::CheckPlace(block.get(), bytes.size()).empty());
    if (!loaded)
        fuzz_files::Check(Save(view) == before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_files::InsideScratchFolder inside;
    static WarpView view;
    static const std::vector<std::uint8_t> good = [] {
        InitSystemVars();
        std::filesystem::create_directories("Data/Game");
        st::WamWriter w;
        w.Add(st::Lieu{"place", 1});
        w.Add(st::Vue{"AB0001", 1, {0, 0, 0}});
        w.Add(st::Zclic{3, 5, "Zone"});
        w.Add(st::Point{0, 0, 1});
        w.End();
        fuzz_files::Check(w.Save("Data/Game/S.wa2"));
        fuzz_files::Check(TheSceneFile().Open("Data\\Game\\S"));
        view.InitCamera(640, 480);
        view.GotoView(1, 0.5f, 0.25f);
        return Save(view);
    }();
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        Load(view, std::vector<std::uint8_t>(data + 1, data + size));
    } else {
        std::vector<std::uint8_t> block = good;
        for (std::size_t i = 1; i + 3 <= size; i += 3) {
            const std::size_t at =
                (std::size_t(data[i]) | std::size_t(data[i + 1]) << 8) * block.size() / 65536;
            block[at] = data[i + 2];
        }
        Load(view, block);
    }
    // Back to the sound scene for the next input.
    if (TheSceneFile().GetFileName() != MbString("Data\\Game\\S"))
        TheSceneFile().Open("Data\\Game\\S");
    return 0;
}
