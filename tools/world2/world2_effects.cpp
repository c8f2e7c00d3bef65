#include "tools/world2/world2_effects.h"

#include "tools/scene/wam_writer.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_views.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
namespace st = scene_tool;

namespace Velkgen::World2 {

namespace {

// The description's text, converted, added at the end of the game's file.
void Append(const fs::path& description, const fs::path& target) {
    std::ifstream in(description, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + description.string());
    std::ostringstream text;
    text << in.rdbuf();
    std::ofstream out(target, std::ios::binary | std::ios::app);
    out << ToGameText(text.str());
    if (!out)
        throw std::runtime_error("cannot write " + target.string());
}

} // namespace

void WriteEffectsViews(const fs::path& descriptions, const fs::path& game, const fs::path& warp) {
    st::WamWriter shrine;
    shrine.Add(st::Lieu{kShrineScene, 7});
    shrine.Add(st::Vue{"SH0070", kShrineView, {0, 0, 0}});
    shrine.Add(st::Zclic{1, kShrineCell, ""});
    AddSquareZone(shrine, 0, 0, 1, 4.0f);
    shrine.Add(st::Vue{"SH0071", kShrineCell, {0, 0, 0}});
    shrine.Add(st::Zclic{1, kShrineView, ""});
    AddSquareZone(shrine, 0, 0, 1, 4.0f);
    // The screen on the cell's wall, a little to the left of the door: its movie plays in the movie mode.
    shrine.Add(st::Zclic{3, 48, kShrineScreen});
    AddSquareZone(shrine, kShrineScreenX, 0, kShrineScreenZ, 1.5f);
    shrine.End();
    const fs::path scene = game / (std::string(kShrineScene) + ".wa2");
    if (!shrine.Save(scene.string()))
        throw std::runtime_error("cannot write " + scene.string());
    WriteFaces(warp, "SH0070", {250, 120, 200});
    WriteFaces(warp, "SH0071", {120, 220, 250});
    Append(descriptions / "Effects.scp", game / "Nelom.scp");
    Append(descriptions / "Effects.var", game / "Nelom.var");
}

} // namespace Velkgen::World2
