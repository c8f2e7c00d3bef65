/*
 * Treats a zone as a ring of directions seen from the origin: each pair of neighbouring points
 * spans a plane through it, and the signs against those planes decide what is inside. To find the
 * zone under a pixel, the pixel is turned into a world direction and tried on the zones in list
 * order. The debug drawing shows the same rings as lines and small markers, coloured by whether
 * they are convex. The tests depend on the order in which the points run round.
 */
#include "engine/scene/z3d.h"

#include "engine/3d/draw_3d.h"
#include "engine/3d/float_math.h"
#include "engine/3d/matrix.h"

#include <cmath>
#include <cstdio>

using Velkgen::Vec3;

namespace {

Vec3 PointOf(const point_zclic* p) {
    return {p->x, p->y, p->z};
}

// The next point around the zone: the first after the last.
const point_zclic* NextAround(const zclic* zone, const point_zclic* p) {
    return p->next != nullptr ? p->next : zone->points.first;
}

constexpr std::uint32_t Colour(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return a << 24 | r << 16 | g << 8 | b;
}

// The points' lengths do not matter to the tests, but the camera's near plane drops what is drawn too
// close: every point is drawn at the distance of the cube's faces, which projects to the same place.
constexpr float kDrawDistance = 10.0f;

// A zero vector has no direction to scale and is returned as it is. (0, 3, 4) has length 5 and
// becomes (0, 6, 8).
Vec3 DrawPoint(const Vec3& v) {
    const float length = std::sqrt(v.LengthSquared());
    return length > 0.0f ? v * (kDrawDistance / length) : v;
}

constexpr float kRadiansToDegrees = 180.0f / 3.1415927f;
constexpr float kMarkerAngle = 0.010471976f; // 0.6 degree

} // namespace

int z3d_point_count(const zclic* zone) {
    if (zone == nullptr)
        return 0;
    int count = 0;
    for (const point_zclic* p = zone->points.first; p != nullptr; p = p->next)
        ++count;
    return count;
}

// The sum is not divided by the count: it points the same way as the mean, and its users here need
// only the direction.
Vec3 z3d_zone_sum(const zclic* zone) {
    Vec3 sum;
    if (zone == nullptr)
        return sum;
    for (const point_zclic* p = zone->points.first; p != nullptr; p = p->next)
        sum = sum + PointOf(p);
    return sum;
}

// Yaw turns from the x axis towards z, and pitch rises from the xz plane towards y, both in
// radians. (0, 1, 1) gives a yaw of 90 degrees and a pitch of 45; a longer vector the same way
// gives the same angles.
void z3d_direction_angles(float x, float y, float z, float* yaw, float* pitch) {
    *yaw = Velkgen::Atan2F(z, x);
    *pitch = Velkgen::Atan2F(y, std::sqrt(z * z + x * x));
}

void z3d_get_zone_angles(const zclic* zone, float* yaw, float* pitch) {
    const Vec3 c = z3d_zone_sum(zone);
    z3d_direction_angles(c.x, c.y, c.z, yaw, pitch);
}

bool z3d_inside(float x, float y, float z, const zclic* zone) {
    // A zone without points holds nothing.
    if (zone == nullptr || zone->points.first == nullptr)
        return false;
    const Vec3 v{x, y, z};
    // For points (1, 0, 0), (0, 1, 0), (0, 0, 1) the cross products are (0, 0, 1), (1, 0, 0), (0,
    // 1, 0): the direction (1, 1, 1) passes, and (-1, 1, 1) fails on the second. A product of 0
    // passes, so the border belongs to the zone.
    for (const point_zclic* p = zone->points.first; p != nullptr; p = p->next) {
        if (Velkgen::DotVec3(v, Velkgen::Cross(PointOf(p), PointOf(NextAround(zone, p)))) < 0.0f)
            return false;
    }
    return true;
}

// Checks at each point that the ring does not bend outwards, for the same winding z3d_inside
// needs: a convex ring listed the other way round fails too. Three neighbours in one plane with
// the origin give 0 and pass.
bool z3d_is_convex(const zclic* zone) {
    if (z3d_point_count(zone) < 3)
        return false;
    const point_zclic* a = zone->points.first;
    do {
        const point_zclic* b = NextAround(zone, a);
        const point_zclic* c = NextAround(zone, b);
        if (Velkgen::DotVec3(PointOf(b), Velkgen::Cross(PointOf(a), PointOf(c))) > 0.0f)
            return false;
        a = b;
    } while (a != zone->points.first);
    return true;
}

// Only the camera's orientation is applied, not its position, so the result is a direction in
// world axes. Its length is not normalised, which the sign tests do not mind.
Vec3 z3d_direction_at(const Velkgen::Camera& camera, int x, int y) {
    const Vec3 p = camera.Unproject({static_cast<float>(x), static_cast<float>(y), 0.0001f});
    const Velkgen::Matrix33 m =
        Velkgen::Matrix33::FromQuaternion(camera.frame.GetOrientation(Velkgen::WorldFrame()));
    return Velkgen::Matrix33::MulVec3(m, p);
}

// Where zones overlap, the first in the list wins. The type is not looked at, so a disabled zone
// can be returned and hide a later one; the caller has to check it.
zclic* z3d_find_zone_at(const Velkgen::Camera& camera, zclic* list, int x, int y) {
    const Vec3 v = z3d_direction_at(camera, x, y);
    for (zclic* zone = list; zone != nullptr; zone = zone->next) {
        if (z3d_inside(v.x, v.y, v.z, zone))
            return zone;
    }
    return nullptr;
}

void z3d_debug_draw_zone(const Velkgen::Camera& camera, Velkgen::CSurface& surface, const Vec3& direction,
                         std::uint32_t colour) {
    const Vec3 point = DrawPoint(direction);
    // Two axes across the direction: the cross products with the coordinate axis it is least along.
    const Vec3 axis = std::fabs(point.y) < std::fabs(point.x) && std::fabs(point.y) < std::fabs(point.z)
                          ? Vec3{0.0f, 1.0f, 0.0f}
                      : std::fabs(point.x) < std::fabs(point.z) ? Vec3{1.0f, 0.0f, 0.0f}
                                                                : Vec3{0.0f, 0.0f, 1.0f};
    const Vec3 u = Velkgen::Cross(point, axis);
    const Vec3 w = Velkgen::Cross(point, u);
    const auto turned = [&](const Vec3& about, float angle) {
        return Velkgen::RotateVec3(Velkgen::Quaternion::FromAxisAngle(about, angle), point);
    };
    // Alternating the two axes puts the corners in order round the point, so joining neighbours
    // draws a small diamond and not its diagonals.
    const Vec3 corners[4] = {turned(u, kMarkerAngle), turned(w, kMarkerAngle), turned(u, -kMarkerAngle),
                             turned(w, -kMarkerAngle)};
    const Velkgen::Frame3D& world = Velkgen::WorldFrame();
    for (int i = 0; i < 4; ++i)
        Velkgen::DrawLine3D(surface, camera, world, corners[i], corners[(i + 1) % 4], colour);
}

void z3d_debug_draw_zones(const Velkgen::Camera& camera, const zclic* highlighted, zclic* list,
                          Velkgen::CSurface& surface, std::uint32_t flags, const point_zclic* selected) {
    const Velkgen::Frame3D& world = Velkgen::WorldFrame();
    const zclic* hovered = highlighted;
    char text[64];
    for (const zclic* zone = list; zone != nullptr; zone = zone->next) {
        // A zone without points has nothing to draw.
        if (zone->points.first == nullptr)
            continue;
        const Vec3 c = z3d_zone_sum(zone);
        if (flags & kZ3dDrawAngles) {
            float yaw = 0.0f;
            float pitch = 0.0f;
            z3d_direction_angles(c.x, c.y, c.z, &yaw, &pitch);
            z3d_debug_draw_zone(camera, surface, c, Colour(255, 200, 100, 255));
            std::snprintf(text, sizeof text, "a=%0.2f b=%0.2f", static_cast<double>(yaw * kRadiansToDegrees),
                          static_cast<double>(pitch * kRadiansToDegrees));
            Velkgen::DrawText3D(surface, camera, world, DrawPoint(c), text, 0xFFFFFFFFu);
        }
        if ((flags & kZ3dDrawName) && selected == zone->points.first)
            Velkgen::DrawText3D(surface, camera, world, DrawPoint(c), zone->name, 0xFFFFFFFFu);
        const bool convex = z3d_is_convex(zone);
        // White or amber for the highlighted zone, cyan or orange for the others; the second of
        // each pair marks a zone that is not convex.
        const std::uint32_t colour =
            zone == hovered ? (convex ? 0xFFFFFFFFu : 0xFFFFC832u) : (convex ? 0xFF00FFFFu : 0xFFFF5A28u);
        for (const point_zclic* p = zone->points.first; p != nullptr; p = p->next) {
            const point_zclic* q = NextAround(zone, p);
            Velkgen::DrawLine3D(surface, camera, world, DrawPoint(PointOf(p)), DrawPoint(PointOf(q)), colour);
            // Each point is the end of one edge of the ring, so testing q handles it once.
            if (q == selected) {
                if (flags & kZ3dDrawMarkers)
                    z3d_debug_draw_zone(camera, surface, PointOf(q), Colour(255, 0, 0, 255));
                // The label stands at the selected point but describes the highlighted zone, which
                // may be another one than the zone being drawn, or null.
                if ((flags & kZ3dDrawLabel) && hovered != nullptr) {
                    std::snprintf(text, sizeof text, "T=%d N=%d pts=%d", hovered->type, hovered->id,
                                  z3d_point_count(hovered));
                    Velkgen::DrawText3D(surface, camera, world, DrawPoint(PointOf(q)), text, 0xFFFFFFFFu);
                }
            } else if (flags & kZ3dDrawMarkers) {
                z3d_debug_draw_zone(camera, surface, PointOf(q), colour);
            }
        }
    }
}
