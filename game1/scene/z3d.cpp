/*
 * Forwards each zone call to the overload that takes a camera, passing TolWarp_Camera; the list's
 * highlight follows TolWarp_ZoneUnderCursor as it stands at the call.
 */
#include "game1/scene/z3d.h"

#include "game1/scene/warp_state.h"

zclic* z3d_find_zone_at(zclic* list, int x, int y) {
    return z3d_find_zone_at(TolWarp_Camera, list, x, y);
}

void z3d_debug_draw_zones(zclic* list, Velkgen::CSurface& surface, std::uint32_t flags,
                          const point_zclic* selected) {
    z3d_debug_draw_zones(TolWarp_Camera, TolWarp_ZoneUnderCursor, list, surface, flags, selected);
}

void z3d_debug_draw_zone(Velkgen::CSurface& surface, const Velkgen::Vec3& point, std::uint32_t colour) {
    z3d_debug_draw_zone(TolWarp_Camera, surface, point, colour);
}
