/*
 * Turns a stored animation record into key arrays and samples them to pose a frame. Building
 * converts integer frame numbers to float times and appends the keys; applying finds the place of
 * a time by binary search, which needs ascending keys, and blends the two neighbours. The blend
 * functions divide by the gap between their keys, so they need two different times. A zero scale
 * is replaced by 1 both when a key is built and when two are blended.
 */
#include "engine/3d/animation_track.h"

#include <algorithm>

namespace Velkgen {

namespace {

// The x component serves as the uniform scale: (2, 3, 4) gives 2 and (0, 3, 4) gives 1.
float ScaleOf(const Vec3& value) {
    return value.x == 0.0f ? 1.0f : value.x;
}

template <class Key> void SortByTime(std::vector<Key>& keys, std::size_t from) {
    std::stable_sort(keys.begin() + static_cast<std::ptrdiff_t>(from), keys.end(),
                     [](const Key& a, const Key& b) { return a.time < b.time; });
}

template <class Key, class Source, class Make>
void AppendKeys(std::vector<Key>& keys, const std::vector<Source>& source, Make make) {
    const std::size_t from = keys.size();
    keys.reserve(from + source.size());
    for (const Source& s : source)
        keys.push_back(make(s));
    // Just the appended tail is sorted; keys already present keep their places ahead of it.
    SortByTime(keys, from);
}

const Quaternion& ValueOf(const RotationKey& k) {
    return k.value;
}
const Vec3& ValueOf(const PositionKey& k) {
    return k.value;
}
float ValueOf(const ScaleKey& k) {
    return k.scale;
}

// Times outside the keys hold the end values; interpolation only runs between a key strictly before and
// one strictly after x.
template <class Key, class Interpolate>
auto Sample(const std::vector<Key>& keys, float x, Interpolate interpolate)
    -> decltype(interpolate(keys[0], x, keys[0])) {
    // The array must not be empty. With keys at 0, 10 and 20, x = 5 blends the first two, x = 10
    // returns the second untouched and x = 25 holds the last. Two keys at 10 make a jump: the
    // first is returned at 10, the second starts the blend after it.
    const auto at =
        std::lower_bound(keys.begin(), keys.end(), x, [](const Key& k, float t) { return k.time < t; });
    if (at == keys.end())
        return ValueOf(keys.back());
    if (at->time == x || at == keys.begin())
        return ValueOf(*at);
    return interpolate(*(at - 1), x, *at);
}

} // namespace

Quaternion InterpolateRotationKey(const RotationKey& k0, float time, const RotationKey& k1) {
    return Quaternion::Slerp(k0.value, k1.value, (time - k0.time) / (k1.time - k0.time));
}

Vec3 InterpolateVectorKey(const PositionKey& k0, float time, const PositionKey& k1) {
    const float f = (time - k0.time) * (1.0f / (k1.time - k0.time));
    return Vec3::Add(k0.value, Vec3::Sub(k1.value, k0.value) * f);
}

float InterpolateScaleKey(const ScaleKey& k0, float time, const ScaleKey& k1) {
    const float s = k0.scale + (k1.scale - k0.scale) * (time - k0.time) / (k1.time - k0.time);
    // Keys of opposite sign can meet at zero: halfway from -1 to 1 the result is 1, not 0.
    return s == 0.0f ? 1.0f : s;
}

void BuildAnimationTrack(const DbAnimationRecord& a, AnimationTrack& t) {
    t.name = a.name;
    t.frameCount = static_cast<std::int32_t>(a.frameCount);
    const auto time = [](std::int32_t frame) { return static_cast<float>(frame); };
    // One spline key of any kind selects the spline arrays for all three kinds; the plain keys are
    // then ignored.
    if (!a.splineRotationKeys.empty() || !a.splineScaleKeys.empty() || !a.splinePositionKeys.empty()) {
        AppendKeys(t.rotationKeys, a.splineRotationKeys, [&](const DbSplineRotationKey& k) {
            return RotationKey{time(k.time), k.value};
        });
        AppendKeys(t.positionKeys, a.splinePositionKeys, [&](const DbSplinePositionKey& k) {
            return PositionKey{time(k.time), k.value};
        });
        AppendKeys(t.scaleKeys, a.splineScaleKeys, [&](const DbSplineScaleKey& k) {
            return ScaleKey{time(k.time), ScaleOf(k.value)};
        });
    } else {
        AppendKeys(t.rotationKeys, a.rotationKeys, [&](const DbRotationKey& k) {
            return RotationKey{time(k.time), k.value};
        });
        AppendKeys(t.positionKeys, a.positionKeys, [&](const DbVectorKey& k) {
            return PositionKey{time(k.time), k.value};
        });
        AppendKeys(t.scaleKeys, a.scaleKeys, [&](const DbVectorKey& k) {
            return ScaleKey{time(k.time), ScaleOf(k.value)};
        });
    }
    // emplace keeps the entry already stored, so the first note at a time wins.
    for (const DbNoteKey& note : a.noteKeys)
        t.notes.emplace(time(note.time), note.text);
}

void ApplyAnimationTrack(const AnimationTrack& t, float x, Frame3D& frame, int mask) {
    if ((mask & 7) == 0)
        mask = 7;
    // A frame without a parent is passed as its own reference. A kind without keys leaves that
    // part of the frame as it was.
    const Frame3D& parent = frame.Parent() != nullptr ? *frame.Parent() : frame;
    if ((mask & kAnimateRotation) != 0 && !t.rotationKeys.empty())
        frame.SetOrientation(parent, Sample(t.rotationKeys, x, InterpolateRotationKey));
    if ((mask & kAnimatePosition) != 0 && !t.positionKeys.empty())
        frame.SetPosition(parent, Sample(t.positionKeys, x, InterpolateVectorKey));
    if ((mask & kAnimateScale) != 0 && !t.scaleKeys.empty())
        frame.SetScale(parent, Sample(t.scaleKeys, x, InterpolateScaleKey));
}

} // namespace Velkgen
