// The panorama of the last frame that rendered the cube, kept with what it was rendered from: a frame that
// would render the same cube from the same camera, renderer and face pixels copies it back instead, so that
// a view at rest costs only what is drawn over it.
#pragma once

#include "engine/3d/surface.h"

#include <cstdint>

// The faces' pixels were written outside a frame (a view's faces loaded, the faces made again, a frame
// that could not put back the pixels under its animations): the next frame renders the cube. Every writer
// of the faces outside TolWarp_Render calls it.
void TolWarp_FacesChanged();

// Draws the cube into the warp renderer's target, whose scene has begun, or copies the kept panorama back
// into it when the camera, the renderer's clip, mode and target format, the faces and the animations drawn
// into them are those it was rendered from. The target is locked.
void TolWarp_DrawCube(Velkgen::CSurface& target);

// Whether the last TolWarp_DrawCube copied the kept panorama back rather than rendering.
bool TolWarp_CubeWasKept();

// The rows of the target the last TolWarp_DrawCube drew the cube into, first to end - 1: all when it
// rendered whole, none when it kept the panorama, and those the animations can show on when only they
// changed (the rest copied back).
void TolWarp_CubeRowsDrawn(std::int32_t* first, std::int32_t* end);

// Frees the kept panorama; the next frame renders.
void TolWarp_ForgetPanorama();
