#include "engine/3d/transform.h"

#include "engine/3d/float_math.h"

namespace Velkgen {

Transform3x4 Transform3x4::FromFrames(const Frame3D& a, const Frame3D& b, std::int32_t kind) {
    Transform3x4 t;
    if (kind != kRotation && kind != kFull)
        return t;
    a.UpdateWorld();
    b.UpdateWorld();
    const Quaternion& qa = a.WorldRotation();
    t.matrix = Matrix33::FromQuaternion(Quaternion::ConjugateMultiply(qa, b.WorldRotation()));
    if (kind == kRotation)
        return t;
    // A world scale of 0 (a child of the WorldFrame scaled to 0) counts as 1.0 so that the transform
    // stays finite.
    const float sa = NonZeroScale(a.WorldScale());
    const float sb = NonZeroScale(b.WorldScale());
    const float inv = 1.0f / sa;
    t.translation = InverseRotateVec3(qa, (b.WorldPosition() - a.WorldPosition()) * inv);
    const float ratio = sb * inv;
    for (auto& row : t.matrix.m) {
        for (float& e : row)
            e *= ratio;
    }
    t.scale = ScaleRatio(sa, sb);
    return t;
}

} // namespace Velkgen
