// The sample world's inventory and screens: the icon bar's bank, the objects in the cursor's object banks,
// the purse and its ten bean looks, the photo the picture viewer shows, the coin sounds and the text
// files of the screens.
#pragma once

#include "tools/spr/spr_writer.h"

#include <filesystem>
#include <vector>

namespace Velkgen::World2 {

// The number of objects in "OBJECT.SPR" and "OBJDARK.SPR".
inline constexpr int kObjectCount = 11;

// "ICONBAR.SPR": sprite 0 the bar (640 x 105), 1-6 and 8 the buttons (56 x 45: the 24 x 24 plate with
// its mark at the bottom, its top-left corner at the point it is drawn at, and the button's word centred
// above it), 7 the cell frame (37 x 37, centred on the point it is drawn at). Throws std::runtime_error
// naming a word that does not fit above its button.
void WriteIconBar(const std::filesystem::path& path);
// The objects, normal and dark, each 30 x 30 and centred on the point it is drawn at (their hot spots);
// further objects' pictures (30 x 30) after them, from kObjectCount on.
void WriteObjectBanks(const std::filesystem::path& folder,
                      const std::vector<SprTool::RgbaPicture>& further = {});
// "bSac.spr" (the purse, its top-left corner at the point) and "bCao0.spr" to "bCao9.spr" (8 x 6 beans,
// centred).
void WritePurse(const std::filesystem::path& folder);
// A 640 x 480 JPEG of the object "photo".
void WritePhoto(const std::filesystem::path& path);
// "kkoin.wav" and "kkoout.wav" in the folder.
void WriteCoinSounds(const std::filesystem::path& folder);

// All of the above into the install and disc trees, and "Demo.txt" from the descriptions.
void BuildInventoryData(const std::filesystem::path& descriptions, const std::filesystem::path& install,
                        const std::filesystem::path& disc);

} // namespace Velkgen::World2
