/*
 * Keeps a tree of transform nodes under one shared root and converts positions, rotations and
 * scales between them. Setters change the local values and then mark the cached world values of
 * the frame and its subtree stale; UpdateWorld rebuilds them on demand from the parents down. A
 * frame with valid world values has no stale ancestor below the root, and both the recursion and
 * the early exits rely on that. Conversions to a reference other than the parent go through world
 * space, after the parent and the reference have been updated.
 */
#include "engine/3d/frame.h"

#include "engine/3d/float_math.h"

#include <new>

namespace Velkgen {

namespace {

// Both variables have constant initialisers, so they are set before the first WorldFrameInit
// constructor runs, whichever source file that belongs to.
int g_worldFrameUsers = 0;
Frame3D* g_worldFrame = nullptr;

} // namespace

// The first instance creates the root. If that allocation fails the pointer stays null, and frames
// built by the default constructor then stay without a parent.
WorldFrameInit::WorldFrameInit() {
    if (g_worldFrameUsers++ == 0)
        g_worldFrame = new (std::nothrow) Frame3D(Frame3D::RootTag{});
}

// Statics are destroyed in reverse order of construction, so a global frame defined after the
// header's worldFrameInit in its source file is gone before that file gives up its hold on the
// root.
WorldFrameInit::~WorldFrameInit() {
    if (--g_worldFrameUsers == 0 && g_worldFrame != nullptr) {
        delete g_worldFrame;
        g_worldFrame = nullptr;
    }
}

Frame3D& WorldFrame() {
    return *g_worldFrame;
}

// The root is valid from the start and stays so, because the setters return early for it and
// invalidation runs downwards to children.
Frame3D::Frame3D(RootTag) : worldValid_(1) {}

Frame3D::Frame3D() {
    if (g_worldFrame != nullptr)
        LinkUnder(g_worldFrame);
}

Frame3D::Frame3D(Frame3D& parent, const Vec3& position, const Quaternion& rotation, float scale)
    : localRotation_(rotation), localPosition_(position), localScale_(scale) {
    LinkUnder(&parent);
}

// The members start from their defaults with no parent, so the assignment has nothing to unlink.
// The source's children are not copied.
Frame3D::Frame3D(const Frame3D& source) {
    *this = source;
}

Frame3D::~Frame3D() {
    if (parent_ == nullptr)
        return;
    // Each SetParent call takes the first child off this list, which ends the loop. Children go to
    // the head of the parent's list one by one, so A, B, C arrive there as C, B, A.
    while (firstChild_ != nullptr)
        firstChild_->SetParent(parent_, true);
    Unlink();
}

Frame3D& Frame3D::operator=(const Frame3D& source) {
    if (IsWorldFrame() || &source == this)
        return *this;
    // A copy of the root, or of a frame without a parent, goes directly under the root.
    Frame3D* newParent = source.IsWorldFrame() || source.parent_ == nullptr ? g_worldFrame : source.parent_;
    // Under itself or one of its own children the frame would leave the tree.
    if (IsSelfOrAncestorOf(newParent))
        return *this;
    if (source.IsWorldFrame()) {
        localRotation_ = Quaternion::Identity();
        localPosition_ = Vec3();
        localScale_ = 1.0f;
    } else {
        localRotation_ = source.localRotation_;
        localPosition_ = source.localPosition_;
        localScale_ = source.localScale_;
    }
    // With an unchanged parent the frame keeps its place among its siblings.
    if (parent_ != newParent) {
        if (parent_ != nullptr)
            Unlink();
        LinkUnder(newParent);
    }
    Invalidate();
    return *this;
}

bool Frame3D::IsWorldFrame() const {
    return this == g_worldFrame;
}

// Climbs the parent pointers from the given frame; null gives false.
bool Frame3D::IsSelfOrAncestorOf(const Frame3D* frame) const {
    for (; frame != nullptr; frame = frame->parent_) {
        if (frame == this)
            return true;
    }
    return false;
}

// Scales, then rotates, then moves. With scale 2, no rotation and position (10, 0, 0), the point
// (1, 0, 0) becomes (12, 0, 0), and FromWorld takes it back.
Vec3 Frame3D::ToWorld(const Vec3& v) const {
    return worldPosition_ + RotateVec3(worldRotation_, ScaleVec3(worldScale_, v));
}

Vec3 Frame3D::FromWorld(const Vec3& w) const {
    return InverseRotateVec3(worldRotation_, w - worldPosition_) * (1.0f / NonZeroScale(worldScale_));
}

void Frame3D::UpdateWorld() const {
    if (worldValid_)
        return;
    // The root counts as identity, so local values are copied unchanged, a scale of 0 included.
    // Deeper down a product of 0 becomes 1: parent scale 0 and local scale 3 give world scale 1.
    if (parent_ == nullptr || parent_->IsWorldFrame()) {
        worldRotation_ = localRotation_;
        worldPosition_ = localPosition_;
        worldScale_ = localScale_;
    } else {
        parent_->UpdateWorld();
        worldRotation_ = Quaternion::Multiply(parent_->worldRotation_, localRotation_);
        worldPosition_ = parent_->ToWorld(localPosition_);
        worldScale_ = NonZeroScale(parent_->worldScale_ * localScale_);
    }
    worldValid_ = 1;
}

// A stale frame has a stale subtree already, so the walk can stop here. Code that links a valid
// frame under a new parent must call this, or that rule breaks.
void Frame3D::Invalidate() {
    if (!worldValid_)
        return;
    InvalidateChildren();
    worldValid_ = 0;
}

// An invalid child has an invalid subtree already.
void Frame3D::InvalidateChildren() {
    for (Frame3D* child = firstChild_; child != nullptr; child = child->nextSibling_) {
        if (child->worldValid_) {
            child->InvalidateChildren();
            child->worldValid_ = 0;
        }
    }
}

// Inserts at the head of the parent's list. The frame must not be in another list at that point,
// and its local values and valid flag are left alone.
void Frame3D::LinkUnder(Frame3D* parent) {
    parent_ = parent;
    previousSibling_ = nullptr;
    nextSibling_ = parent->firstChild_;
    if (nextSibling_ != nullptr)
        nextSibling_->previousSibling_ = this;
    parent->firstChild_ = this;
}

// The parent pointer stays as it was.
void Frame3D::Unlink() {
    // Without a previous sibling this frame is the head of the list, so the parent's pointer has
    // to move on instead.
    if (previousSibling_ != nullptr)
        previousSibling_->nextSibling_ = nextSibling_;
    else
        parent_->firstChild_ = nextSibling_;
    if (nextSibling_ != nullptr)
        nextSibling_->previousSibling_ = previousSibling_;
    previousSibling_ = nullptr;
    nextSibling_ = nullptr;
}

void Frame3D::SetPosition(const Frame3D& reference, const Vec3& position) {
    if (IsWorldFrame())
        return;
    if (&reference == parent_) {
        localPosition_ = position;
    } else {
        // With the parent at (5, 0, 0), unrotated and unscaled, the world position (8, 0, 0) is
        // stored as (3, 0, 0).
        parent_->UpdateWorld();
        reference.UpdateWorld();
        localPosition_ = parent_->FromWorld(reference.ToWorld(position));
    }
    Invalidate();
}

Vec3 Frame3D::GetPosition(const Frame3D& reference) const {
    if (IsWorldFrame()) {
        if (&reference == this)
            return worldPosition_;
        reference.UpdateWorld();
        return reference.FromWorld(worldPosition_);
    }
    if (&reference == this)
        return Vec3();
    if (&reference == parent_)
        return localPosition_;
    // The frame's own cache is not needed: its local position is already a point in the parent's
    // space.
    parent_->UpdateWorld();
    reference.UpdateWorld();
    return reference.FromWorld(parent_->ToWorld(localPosition_));
}

void Frame3D::Translate(const Frame3D& reference, const Vec3& offset) {
    if (IsWorldFrame())
        return;
    if (&reference == parent_) {
        localPosition_ = localPosition_ + offset;
    } else if (&reference == this) {
        UpdateWorld();
        // Subtracting the transformed origin cancels the frame's position and leaves a pure world
        // offset: (1, 0, 0) at scale 2 and no rotation becomes (2, 0, 0).
        Translate(*g_worldFrame, ToWorld(offset) - ToWorld(Vec3()));
        return;
    } else {
        parent_->UpdateWorld();
        reference.UpdateWorld();
        const Vec3 origin = reference.FromWorld(parent_->ToWorld(localPosition_));
        localPosition_ = parent_->FromWorld(reference.ToWorld(origin + offset));
    }
    Invalidate();
}

void Frame3D::SetOrientation(const Frame3D& reference, const Quaternion& rotation) {
    if (IsWorldFrame())
        return;
    if (&reference == parent_) {
        localRotation_ = rotation;
    } else {
        parent_->UpdateWorld();
        reference.UpdateWorld();
        // Solves for the local rotation that, multiplied by the parent's world rotation on the
        // left, gives the reference's rotation times the requested one.
        localRotation_ = Quaternion::ConjugateMultiply(
            parent_->worldRotation_, Quaternion::Multiply(reference.worldRotation_, rotation));
    }
    Invalidate();
}

Quaternion Frame3D::GetOrientation(const Frame3D& reference) const {
    if (IsWorldFrame()) {
        if (&reference == this)
            return worldRotation_;
        reference.UpdateWorld();
        return Quaternion::ConjugateMultiply(reference.worldRotation_, worldRotation_);
    }
    if (&reference == this)
        return Quaternion::Identity();
    if (&reference == parent_)
        return localRotation_;
    parent_->UpdateWorld();
    reference.UpdateWorld();
    return Quaternion::ConjugateMultiply(reference.worldRotation_,
                                         Quaternion::Multiply(parent_->worldRotation_, localRotation_));
}

// The side of the product picks the axes: on the left the turn is about the parent's axes, on the
// right about the frame's own. The position is untouched, so the frame turns in place.
void Frame3D::Rotate(const Frame3D& reference, const Quaternion& rotation) {
    if (IsWorldFrame())
        return;
    if (&reference == parent_) {
        localRotation_ = Quaternion::Multiply(rotation, localRotation_);
    } else if (&reference == this) {
        localRotation_ = Quaternion::Multiply(localRotation_, rotation);
    } else {
        parent_->UpdateWorld();
        reference.UpdateWorld();
        const Quaternion& pq = parent_->worldRotation_;
        const Quaternion& rq = reference.worldRotation_;
        const Quaternion world = Quaternion::Multiply(pq, localRotation_);
        // The orientation is expressed in the reference, turned there from the left, and brought
        // back to the parent's space.
        const Quaternion relative = Quaternion::ConjugateMultiply(rq, world);
        localRotation_ = Quaternion::ConjugateMultiply(
            pq, Quaternion::Multiply(rq, Quaternion::Multiply(rotation, relative)));
    }
    Invalidate();
}

void Frame3D::SetScale(const Frame3D& reference, float scale) {
    if (IsWorldFrame())
        return;
    if (&reference == parent_) {
        localScale_ = scale;
    } else {
        parent_->UpdateWorld();
        reference.UpdateWorld();
        // The frame itself as reference multiplies its current scale: world scale 2 and argument 3
        // give 6. A product of 0 becomes 1 here, while the parent branch stores 0 as given.
        const float world = NonZeroScale(reference.worldScale_ * scale);
        localScale_ = ScaleRatio(NonZeroScale(parent_->worldScale_), world);
    }
    Invalidate();
}

bool Frame3D::SetParent(Frame3D* newParent, bool keepWorld) {
    if (IsWorldFrame() || newParent == this)
        return false;
    if (newParent == parent_)
        return true;
    if (newParent == nullptr || IsSelfOrAncestorOf(newParent))
        return false;
    // This must come before relinking, since LinkUnder overwrites the parent_ that the old world
    // transform is computed from.
    if (keepWorld && parent_ != nullptr) {
        parent_->UpdateWorld();
        newParent->UpdateWorld();
        localScale_ = ScaleRatio(NonZeroScale(newParent->worldScale_),
                                 NonZeroScale(parent_->worldScale_ * localScale_));
        localPosition_ = newParent->FromWorld(parent_->ToWorld(localPosition_));
        localRotation_ = Quaternion::ConjugateMultiply(
            newParent->worldRotation_, Quaternion::Multiply(parent_->worldRotation_, localRotation_));
    }
    if (parent_ != nullptr)
        Unlink();
    LinkUnder(newParent);
    // Needed with keepWorld false too: the cached values belong to the old parent, and the new one
    // may be stale.
    Invalidate();
    return true;
}

} // namespace Velkgen
