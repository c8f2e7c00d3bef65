// The question box's picture of the sample world: "Message.spr".
#pragma once

#include "tools/spr/spr_writer.h"

#include <string>

namespace Velkgen::World2 {

SprTool::RgbaPicture MessageBoxPicture();
void WriteMessageBox(const std::string& path);

} // namespace Velkgen::World2
