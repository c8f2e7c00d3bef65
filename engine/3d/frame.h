// Transform nodes: a local rotation, position and uniform scale relative to a parent, and a world
// transform cached until something above or at the frame changes. Every frame hangs in one tree under the
// shared WorldFrame.
#pragma once

#include "engine/3d/quaternion.h"
#include "engine/3d/vector.h"

#include <cstdint>

namespace Velkgen {

class Frame3D {
public:
    // Identity, first child of the WorldFrame.
    Frame3D();
    // First child of parent; the scale is stored as given, 0 included.
    Frame3D(Frame3D& parent, const Vec3& position, const Quaternion& rotation, float scale);
    // A sibling of the source with the same local values.
    Frame3D(const Frame3D& source);
    // Hands the children to the parent, keeping their world transforms.
    ~Frame3D();
    // Copies the local values and moves under the source's parent. Children stay where they are.
    Frame3D& operator=(const Frame3D& source);

    // Every value below is given or returned in the coordinates of the reference frame.
    void SetPosition(const Frame3D& reference, const Vec3& position);
    Vec3 GetPosition(const Frame3D& reference) const;
    void Translate(const Frame3D& reference, const Vec3& offset);
    void SetOrientation(const Frame3D& reference, const Quaternion& rotation);
    Quaternion GetOrientation(const Frame3D& reference) const;
    void Rotate(const Frame3D& reference, const Quaternion& rotation);
    void SetScale(const Frame3D& reference, float scale);

    // Moves the frame to the head of newParent's children. With keepWorld the local values are
    // recomputed so that the world transform stays. Refuses (false, tree unchanged) a null parent and
    // one of the frame's own descendants, which would cut the frame off the tree; does nothing for the
    // WorldFrame, the frame itself or the current parent.
    bool SetParent(Frame3D* newParent, bool keepWorld);

    // Recomputes the cached world values when they are stale, parents first.
    void UpdateWorld() const;
    // A point of this frame's space in world space, and back; the world values must be current.
    Vec3 ToWorld(const Vec3& v) const;
    Vec3 FromWorld(const Vec3& w) const;

    const Quaternion& LocalRotation() const { return localRotation_; }
    const Vec3& LocalPosition() const { return localPosition_; }
    float LocalScale() const { return localScale_; }
    // Current only after UpdateWorld.
    const Quaternion& WorldRotation() const { return worldRotation_; }
    const Vec3& WorldPosition() const { return worldPosition_; }
    float WorldScale() const { return worldScale_; }
    bool WorldValid() const { return worldValid_ != 0; }

    Frame3D* Parent() const { return parent_; }
    Frame3D* FirstChild() const { return firstChild_; }
    Frame3D* PreviousSibling() const { return previousSibling_; }
    Frame3D* NextSibling() const { return nextSibling_; }
    bool IsWorldFrame() const;

private:
    friend struct WorldFrameInit;
    struct RootTag {};
    explicit Frame3D(RootTag);

    bool IsSelfOrAncestorOf(const Frame3D* frame) const;
    void LinkUnder(Frame3D* parent);
    void Unlink();
    void Invalidate();
    void InvalidateChildren();

    Quaternion localRotation_;
    Vec3 localPosition_;
    float localScale_ = 1.0f;
    mutable Quaternion worldRotation_;
    mutable Vec3 worldPosition_;
    mutable float worldScale_ = 1.0f;
    Frame3D* parent_ = nullptr;
    mutable std::uint8_t worldValid_ = 0;
    Frame3D* previousSibling_ = nullptr;
    Frame3D* nextSibling_ = nullptr;
    Frame3D* firstChild_ = nullptr;
};

// The shared root, alive from the first WorldFrameInit to the last.
Frame3D& WorldFrame();

// One per source file that uses frames (this header gives each one).
struct WorldFrameInit {
    WorldFrameInit();
    ~WorldFrameInit();
};
static WorldFrameInit worldFrameInit;

} // namespace Velkgen
