// The first game's click zones: the shared zone geometry, seen through the warp camera, with the zone
// under the screen centre highlighted.
#pragma once

#include "engine/scene/z3d.h"

// z3d_find_zone_at through the warp camera.
zclic* z3d_find_zone_at(zclic* list, int x, int y);
// z3d_debug_draw_zones through the warp camera, the zone under the cursor highlighted.
void z3d_debug_draw_zones(zclic* list, Velkgen::CSurface& surface, std::uint32_t flags,
                          const point_zclic* selected);
void z3d_debug_draw_zone(Velkgen::CSurface& surface, const Velkgen::Vec3& point, std::uint32_t colour);
