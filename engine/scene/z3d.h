// 3D click zones: polygons of directions around the viewer, read from the scene files. A zone's points
// go around it clockwise as the player sees it: for consecutive points P and Q, the directions inside
// have a non-negative dot product with P x Q. Since the zones are directions, they follow the panorama as
// the camera turns and zooms.
#pragma once

#include "engine/3d/camera.h"
#include "engine/3d/surface.h"
#include "engine/3d/vector.h"
#include "engine/scene/wam_records.h"
#include "engine/scene/zone_points.h"

#include <cstdint>

// 0 for a null zone.
int z3d_point_count(const zclic* zone);
// The sum of the points: the zone's direction.
Velkgen::Vec3 z3d_zone_sum(const zclic* zone);
void z3d_direction_angles(float x, float y, float z, float* yaw, float* pitch);
void z3d_get_zone_angles(const zclic* zone, float* yaw, float* pitch);
// Whether the direction lies inside the zone; false for a null zone or one without points.
bool z3d_inside(float x, float y, float z, const zclic* zone);
// False for fewer than three points.
bool z3d_is_convex(const zclic* zone);
// The direction of the view ray through the screen point of the camera, in the zones' coordinates.
Velkgen::Vec3 z3d_direction_at(const Velkgen::Camera& camera, int x, int y);
// The first zone of the list, in list order, that holds the view ray through the screen point of the
// camera; null when none does.
zclic* z3d_find_zone_at(const Velkgen::Camera& camera, zclic* list, int x, int y);

// Drawing flags of z3d_debug_draw_zones.
inline constexpr std::uint32_t kZ3dDrawLabel = 1;   // type, id and count of the zone under the cursor
inline constexpr std::uint32_t kZ3dDrawMarkers = 2; // a marker at every point
inline constexpr std::uint32_t kZ3dDrawAngles = 8;  // each zone's direction and its angles
inline constexpr std::uint32_t kZ3dDrawName = 0x10; // the name of the zone whose first point is selected

// Draws the zones of the list through the camera over the surface, the highlighted zone (the one under
// the cursor) brighter, non-convex zones in warmer colours.
void z3d_debug_draw_zones(const Velkgen::Camera& camera, const zclic* highlighted, zclic* list,
                          Velkgen::CSurface& surface, std::uint32_t flags, const point_zclic* selected);
// A small square around the direction of the point.
void z3d_debug_draw_zone(const Velkgen::Camera& camera, Velkgen::CSurface& surface,
                         const Velkgen::Vec3& point, std::uint32_t colour);
