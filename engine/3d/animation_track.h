// The run-time animation of one scene node: key arrays in ascending time, sampled every drawn frame.
#pragma once

#include "engine/3d/db_records.h"
#include "engine/3d/frame.h"
#include "engine/3d/quaternion.h"
#include "engine/3d/vector.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Velkgen {

struct PositionKey {
    float time = 0.0f;
    Vec3 value;
};

struct RotationKey {
    float time = 0.0f;
    Quaternion value;
};

struct ScaleKey {
    float time = 0.0f;
    float scale = 1.0f;
};

struct AnimationTrack {
    std::string name;
    std::int32_t frameCount = 0;
    std::vector<PositionKey> positionKeys;
    std::vector<RotationKey> rotationKeys;
    std::vector<ScaleKey> scaleKeys;
    std::map<float, std::string> notes; // one per distinct time
};

inline constexpr int kAnimateRotation = 1;
inline constexpr int kAnimatePosition = 2;
inline constexpr int kAnimateScale = 4;

// Appends the record's keys to the track, each kind sorted by time (equal times keep their file order).
void BuildAnimationTrack(const DbAnimationRecord& record, AnimationTrack& track);
// Sets the frame's local rotation, position and scale from the track at that time; a mask without any of
// the three bits applies all of them. Allocates nothing.
void ApplyAnimationTrack(const AnimationTrack& track, float time, Frame3D& frame, int mask);

Quaternion InterpolateRotationKey(const RotationKey& k0, float time, const RotationKey& k1);
Vec3 InterpolateVectorKey(const PositionKey& k0, float time, const PositionKey& k1);
float InterpolateScaleKey(const ScaleKey& k0, float time, const ScaleKey& k1);

} // namespace Velkgen
