#include "tools/world2/world2_message_box.h"

#include "tools/spr/spr_writer.h"

namespace Velkgen::World2 {

SprTool::RgbaPicture MessageBoxPicture() {
    // A white box of 320 x 200 with a dark frame, the sprite placed by its centre: white gives the red of
    // the answer pointed at its most contrast.
    constexpr int w = 320, h = 200;
    SprTool::RgbaPicture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = picture.At(x, y);
            const bool frame = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
            p[0] = frame ? 90 : 255;
            p[1] = frame ? 60 : 255;
            p[2] = frame ? 30 : 255;
            p[3] = 255;
        }
    return picture;
}

void WriteMessageBox(const std::string& path) {
    SprTool::BankOptions options;
    options.layout = SprLayout::RunLengthOpaque;
    options.hotSpots = true;
    SprTool::WriteBank(path, {{MessageBoxPicture(), 0, 0, 160, 100}}, options);
}

} // namespace Velkgen::World2
