// Drawing 3D databases headless, as the first game draws them: a 640 x 480 5-6-5 window on the headless
// display, the 3D layer started on it with the plain C rasterizers, and frames drawn with the database
// draw over a cleared frame and depth buffer. Used by the end-to-end checks of the database draw and by
// the command velk_db_render, which shows the sample world's databases before the game does.
#pragma once

#include "engine/tol3d/scene_nodes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velkgen {
class CDirectDrawWindow;
}

namespace Velkgen::Tools {

inline constexpr std::int32_t kDbRenderWidth = 640;
inline constexpr std::int32_t kDbRenderHeight = 480;
// The colour the frame is cleared to (5-6-5).
inline constexpr std::uint16_t kDbRenderBackground = 0x2104;

// The display and the 3D layer for the life of the object; the data disc is the caller's. The
// headless back end must be the one selected.
class DbRenderer {
public:
    DbRenderer();
    ~DbRenderer();
    DbRenderer(const DbRenderer&) = delete;
    DbRenderer& operator=(const DbRenderer&) = delete;

    // One frame of the instance with the current camera.
    void DrawFrame(DataBaseInstance& instance);
    // The frame's pixels, row by row.
    std::vector<std::uint16_t> Pixels() const;
    // As 8-bit RGB, three bytes a pixel.
    std::vector<std::uint8_t> Rgb() const;
    bool WritePng(const std::string& path) const;

private:
    std::unique_ptr<CDirectDrawWindow> window_;
    std::int32_t savedCpuClass_ = 0;
};

// After loading one database with its camera: its first camera record made current when it has one (the
// default camera comes first in the list), as a puzzle that loads a database with its camera picks it.
void UseDatabaseCamera();

// A file name from a pattern with one %d (or none): the frame number put in.
std::string FrameFileName(const std::string& pattern, int frame);

} // namespace Velkgen::Tools
