// Pictures of the sample world: filled faces with labels, the click zones drawn on them, video frames
// and soft-edged figures.
#pragma once

#include "tools/hnm/picture.h"
#include "tools/spr/spr_writer.h"
#include "tools/world1/world1.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Velkgen::World1 {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Text in the built-in 8 x 16 font, each dot a square of scale pixels, its top-left corner at (x, y).
void DrawText(HnmTool::RgbPicture& picture, int x, int y, int scale, const std::string& text, Rgb colour);
// The width in pixels that DrawText gives the text.
int TextWidth(const std::string& text, int scale);

// One face of a view: its colour darkening toward the bottom, its label at the top, and the zones of
// the view that lie on it, each filled and framed in the colour of its type, with its name.
HnmTool::RgbPicture PaintFace(int face, Rgb colour, const std::string& label, const std::vector<Zone>& zones);

// The frames of a 640 x 480 video: a title card fading in, a generated scene with a rising sun, or a
// travel along a corridor.
std::vector<HnmTool::RgbPicture> VideoFrames(const std::string& kind, int frames, const std::string& text);

// A picture written as a 24-bit TGA file, stored bottom-up.
void WriteTga(const std::filesystem::path& path, const HnmTool::RgbPicture& picture);

// A disc of that radius, its edge fading out over its outer quarter.
SprTool::RgbaPicture SoftFigure(int radius, Rgb colour);

} // namespace Velkgen::World1
