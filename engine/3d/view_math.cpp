/*
 * Projects a screen rectangle from one camera into another by taking its corners to a far depth,
 * moving them between the two camera frames and bounding the projected points. ClipRectToCamera
 * runs that projection twice, there and back, and cuts to a viewport after each pass. A separate
 * test compares two spheres by squared lengths.
 */
#include "engine/3d/view_math.h"

#include "engine/3d/transform.h"
#include "platform/x86.h"

#include <algorithm>
#include <cstdint>

namespace Velkgen {

namespace {

// Far corners are taken at this reciprocal depth.
constexpr float kFarCornerW = 0.0001f;

// Integer bounding box of projected points.
struct ScreenBox {
    // The box starts inside out, so the first point added sets both its minimum and its maximum.
    std::int32_t minX = 2147483647;
    std::int32_t minY = 2147483647;
    std::int32_t maxX = -2147483647;
    std::int32_t maxY = -2147483647;

    void Add(const Vec3& screen) {
        // Truncation goes toward zero, so 3.9 becomes 3 and -0.5 becomes 0; the one-pixel margin
        // ProjectRectToCamera adds covers the lost fraction.
        const std::int32_t x = x86::TruncToInt32(screen.x);
        const std::int32_t y = x86::TruncToInt32(screen.y);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};

// Edges are inclusive: rectangles that share just one column or row are not disjoint.
bool Disjoint(const ClipRect& a, const ClipRect& b) {
    return a.bottom < b.top || b.bottom < a.top || b.right < a.left || a.right < b.left;
}

// Call it only after Disjoint has returned false; for separate rectangles the result has its left
// past its right or its top past its bottom.
ClipRect Intersection(const ClipRect& a, const ClipRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

} // namespace

bool SpheresOverlap(const Vec3& a, float ra, const Vec3& b, float rb) {
    const Vec3 d = b - a;
    return ra * ra + rb * rb > d.LengthSquared();
}

ClipRect ProjectRectToCamera(const Camera& a, const Camera& b, const ClipRect& rect) {
    const Transform3x4 t = Transform3x4::FromFrames(a.frame, b.frame, Transform3x4::kFull);
    const float left = static_cast<float>(rect.left);
    const float top = static_cast<float>(rect.top);
    const float right = static_cast<float>(rect.right);
    const float bottom = static_cast<float>(rect.bottom);
    Vec3 corners[4] = {{left, top, kFarCornerW},
                       {right, top, kFarCornerW},
                       {right, bottom, kFarCornerW},
                       {left, bottom, kFarCornerW}};
    bool nearer[4];
    ScreenBox box;
    bool anyInFront = false;
    for (int i = 0; i < 4; ++i) {
        corners[i] = t.Apply(b.Unproject(corners[i]));
        nearer[i] = (a.ClipCode(corners[i]) & kClipNear) != 0;
        if (!nearer[i]) {
            box.Add(a.Project(corners[i]));
            anyInFront = true;
        }
    }
    // Edges from a corner behind the near plane to a neighbour in front are cut at the near plane.
    const float nearZ = a.Near();
    // Entries (i + 3) % 4 and (i + 1) % 4 are the corners before and after i around the rectangle,
    // 3 and 1 for corner 0. An edge with both ends behind the plane adds nothing.
    for (int i = 0; i < 4; ++i) {
        if (!nearer[i])
            continue;
        const Vec3& c = corners[i];
        for (int n : {(i + 3) % 4, (i + 1) % 4}) {
            if (nearer[n])
                continue;
            const Vec3& o = corners[n];
            // f is the share of the way from c to o at which the edge meets the plane: c.z = -1,
            // o.z = 3 and nearZ = 1 give 2 / 4 = 0.5.
            const float f = (nearZ - c.z) / (o.z - c.z);
            box.Add(a.Project({c.x + f * (o.x - c.x), c.y + f * (o.y - c.y), nearZ}));
        }
    }
    // With no corner in front the loops added no point, so the box still holds its inside-out
    // start values and must not be returned.
    if (!anyInFront)
        return {};
    return {x86::Add32(box.minX, -1), x86::Add32(box.minY, -1), x86::Add32(box.maxX, 1),
            x86::Add32(box.maxY, 1)};
}

ClipRectResult ClipRectToCamera(const Camera& p, const Camera& q) {
    // This rectangle is in q's screen; the second projection brings the part of it inside q's
    // viewport back to p's screen. The margin is added in both passes, hence the final cut to p's
    // viewport.
    const ClipRect seen = ProjectRectToCamera(q, p, p.Viewport());
    if (Disjoint(seen, q.Viewport()))
        return {};
    const ClipRect back = ProjectRectToCamera(p, q, Intersection(seen, q.Viewport()));
    if (Disjoint(back, p.Viewport()))
        return {};
    return {Intersection(back, p.Viewport()), 1};
}

} // namespace Velkgen
