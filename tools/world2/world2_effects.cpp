/*
 * Adds the shrine's script sections and its variables to two files of the game, each text
 * converted to the game's encoding first. It only appends, so a second run would add the same text
 * twice.
 */
#include "tools/world2/world2_effects.h"

#include "tools/description_lines.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_files.h"
#include "tools/world2/world2_views.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace Velkgen::World2 {

namespace {

// The description's text, converted, added at the end of the game's file.
void Append(const fs::path& description, const fs::path& target) {
    const std::string text = description_text::ReadDescriptionFile(description);
    std::ofstream out(target, std::ios::binary | std::ios::app);
    out << ToGameText(text);
    if (!out)
        throw std::runtime_error("cannot write " + target.string());
}

} // namespace

void WriteEffectsViews(const fs::path& descriptions, const fs::path& game) {
    // AppendScript takes the target first and Append the description first; swapped, the
    // description would be the file written to.
    AppendScript(game / "Nelom.scp", descriptions / "Effects.scp");
    Append(descriptions / "Effects.var", game / "Nelom.var");
}

} // namespace Velkgen::World2
