/*
 * Builds tracks from hand-written animation records and checks what comes out, both in the track's
 * key lists and in the frame it is applied to. A record goes through Track, which wraps
 * BuildAnimationTrack, and ApplyAnimationTrack then writes the sampled values into a Frame3D under
 * a mask of kinds. Plain and spline keys, note texts, key order and clamping at the ends are
 * checked with exact numbers. Rotations are compared with Eigen's slerp within a tolerance.
 */
#include "eigen_oracle.h"
#include "engine/3d/animation_track.h"

#include <gtest/gtest.h>

namespace Velkgen {
namespace {

AnimationTrack Track(const DbAnimationRecord& record) {
    AnimationTrack t;
    BuildAnimationTrack(record, t);
    return t;
}

TEST(AnimationTrack, SamplesHoldTheEndsAndInterpolateBetween) {
    DbAnimationRecord a;
    a.positionKeys = {{0, {0, 0, 0}}, {10, {10, 20, -10}}};
    // Scale keys carry a vector, and x alone supplies the scale here.
    a.scaleKeys = {{0, {1, 0, 0}}, {10, {-1, 0, 0}}};
    const AnimationTrack t = Track(a);
    struct Case {
        float x;
        float position;
    };
    // Times -5 and 20 lie outside the keys and hold the end values. At 2.5 the position is a
    // quarter of the way, (2.5, 5, -2.5), which floats hold exactly, so plain equality works.
    for (const Case c : {Case{-5, 0}, Case{0, 0}, Case{2.5f, 2.5f}, Case{10, 10}, Case{20, 10}}) {
        Frame3D frame;
        ApplyAnimationTrack(t, c.x, frame, kAnimatePosition);
        EXPECT_EQ(frame.LocalPosition(), (Vec3{c.position, 2 * c.position, -c.position})) << c.x;
    }
    // The exact 0 between scales 1 and -1 becomes 1.
    EXPECT_EQ(InterpolateScaleKey(t.scaleKeys[0], 5, t.scaleKeys[1]), 1.0f);
    // 1 + 0.25 * (-1 - 1) = 0.5, an ordinary value that is left alone.
    EXPECT_EQ(InterpolateScaleKey(t.scaleKeys[0], 2.5f, t.scaleKeys[1]), 0.5f);
    Frame3D frame;
    ApplyAnimationTrack(t, 5, frame, kAnimateScale);
    EXPECT_EQ(frame.LocalScale(), 1.0f);
}

TEST(AnimationTrack, MasksChooseTheKinds) {
    DbAnimationRecord a;
    a.rotationKeys = {{0, Quaternion::FromAxisAngle({0, 0, 1}, 1.0f)}};
    a.positionKeys = {{0, {1, 2, 3}}};
    a.scaleKeys = {{0, {2, 0, 0}}};
    const AnimationTrack t = Track(a);
    struct Case {
        int mask;
        bool rotation, position, scale;
    };
    // Bits 1, 2 and 4 pick rotation, position and scale. A mask with none of them, such as 0 or 8,
    // applies all three, while 4 | 8 applies scale alone.
    for (const Case c :
         {Case{0, true, true, true}, Case{8, true, true, true}, Case{2, false, true, false},
          Case{1, true, false, false}, Case{4 | 8, false, false, true}, Case{5, true, false, true}}) {
        Frame3D frame;
        ApplyAnimationTrack(t, 3, frame, c.mask);
        EXPECT_EQ(frame.LocalRotation() == a.rotationKeys[0].value, c.rotation) << c.mask;
        EXPECT_EQ(frame.LocalPosition() == (Vec3{1, 2, 3}), c.position) << c.mask;
        EXPECT_EQ(frame.LocalScale() == 2.0f, c.scale) << c.mask;
    }
    // A kind without keys leaves the frame's value.
    Frame3D frame(WorldFrame(), {4, 5, 6}, Quaternion::Identity(), 3.0f);
    // Mask 7 asks for all three kinds, so the values survive because there are no keys.
    ApplyAnimationTrack(Track(DbAnimationRecord{}), 1, frame, 7);
    EXPECT_EQ(frame.LocalPosition(), (Vec3{4, 5, 6}));
    EXPECT_EQ(frame.LocalScale(), 3.0f);
}

TEST(AnimationTrack, SplineKeysReplaceEveryPlainKind) {
    DbAnimationRecord a;
    a.name = "walk";
    a.frameCount = 40;
    DbSplineRotationKey r;
    r.time = 4;
    r.value = Quaternion::FromAxisAngle({1, 0, 0}, 0.5f);
    a.splineRotationKeys = {r};
    a.positionKeys = {{0, {1, 1, 1}}};
    a.scaleKeys = {{0, {3, 0, 0}}};
    // One spline rotation key is enough to drop the plain position and scale keys, although the
    // record has no spline keys of those kinds.
    const AnimationTrack spline = Track(a);
    EXPECT_EQ(spline.name, "walk");
    EXPECT_EQ(spline.frameCount, 40);
    ASSERT_EQ(spline.rotationKeys.size(), 1u);
    EXPECT_EQ(spline.rotationKeys[0].time, 4.0f);
    EXPECT_TRUE(spline.positionKeys.empty());
    EXPECT_TRUE(spline.scaleKeys.empty());

    DbSplineScaleKey s0, s1;
    s0.value = {0, 5, 5};
    s1.time = 1;
    s1.value = {2, 0, 0};
    DbSplinePositionKey p;
    p.time = 7;
    p.value = {1, 2, 3};
    // The plain keys stay in the record, so a position of (1, 1, 1) below would mean that they had
    // been used.
    a.splineRotationKeys.clear();
    a.splineScaleKeys = {s0, s1};
    a.splinePositionKeys = {p};
    const AnimationTrack scales = Track(a);
    ASSERT_EQ(scales.scaleKeys.size(), 2u);
    // The x of 0 becomes 1, and the 5s in y and z have no effect.
    EXPECT_EQ(scales.scaleKeys[0].scale, 1.0f);
    EXPECT_EQ(scales.scaleKeys[1].scale, 2.0f);
    EXPECT_EQ(scales.positionKeys[0].value, (Vec3{1, 2, 3}));
    EXPECT_TRUE(scales.rotationKeys.empty());
}

TEST(AnimationTrack, NotesKeepTheFirstTextOfATime) {
    DbAnimationRecord a;
    a.noteKeys = {{10, "first"}, {3, "early"}, {10, "second"}};
    const AnimationTrack t = Track(a);
    EXPECT_EQ(t.notes, (std::map<float, std::string>{{3.0f, "early"}, {10.0f, "first"}}));
}

TEST(AnimationTrack, KeysOutOfOrderAreSortedStably) {
    DbAnimationRecord a;
    a.positionKeys = {{10, {10, 0, 0}}, {0, {0, 0, 0}}, {10, {99, 0, 0}}, {5, {5, 0, 0}}};
    const AnimationTrack t = Track(a);
    ASSERT_EQ(t.positionKeys.size(), 4u);
    const float times[] = {0, 5, 10, 10};
    const float values[] = {0, 5, 10, 99};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t.positionKeys[i].time, times[i]);
        EXPECT_EQ(t.positionKeys[i].value.x, values[i]);
    }
    // At 7.5 the neighbours are 5 and the first key at 10, giving 5 + 0.5 * 5 = 7.5; the key with
    // 99 would give 52. At exactly 10 the first of the equal keys wins as well.
    Frame3D frame;
    ApplyAnimationTrack(t, 7.5f, frame, kAnimatePosition);
    EXPECT_EQ(frame.LocalPosition().x, 7.5f);
    ApplyAnimationTrack(t, 10, frame, kAnimatePosition);
    EXPECT_EQ(frame.LocalPosition().x, 10.0f);
}

TEST(AnimationTrack, RotationsFollowSlerpOfTheKeys) {
    test::Random random(1843);
    DbAnimationRecord a;
    for (int k = 0; k < 12; ++k)
        a.rotationKeys.push_back({k * 8, random.Rotation()});
    const AnimationTrack t = Track(a);
    // The rotated, scaled parent would show up in the result if the track set the world rotation
    // instead of the local one.
    Frame3D parent(WorldFrame(), {1, 2, 3}, random.Rotation(), 2.0f);
    Frame3D frame(parent, {}, Quaternion::Identity(), 1.0f);
    for (int i = 0; i < 200; ++i) {
        const float x = random.Uniform(-4.0f, 96.0f);
        ApplyAnimationTrack(t, x, frame, kAnimateRotation);
        Eigen::Quaterniond expected;
        if (x <= 0) {
            expected = test::ToEigen(a.rotationKeys.front().value);
        } else if (x >= 88) {
            expected = test::ToEigen(a.rotationKeys.back().value);
        } else {
            // x is strictly between 0 and 88 here, so k is at most 10 and k + 1 stays within the
            // 12 keys. For x = 20, k is 2 and u is 0.5.
            const int k = static_cast<int>(x / 8);
            const double u = (x - 8.0 * k) / 8.0;
            expected =
                test::ToEigen(a.rotationKeys[k].value).slerp(u, test::ToEigen(a.rotationKeys[k + 1].value));
        }
        EXPECT_LE(test::RotationDistance(test::ToEigen(frame.LocalRotation()), expected), 2e-5) << x;
    }
}

} // namespace
} // namespace Velkgen
