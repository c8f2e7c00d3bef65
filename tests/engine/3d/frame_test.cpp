/*
 * Checks the tree of coordinate frames: local and world transforms, the links between parents,
 * children and siblings, and when cached world values become invalid. The long random test
 * compares the frames with Model, which recomputes the transforms in double from the local values.
 * The tests after it fix single rules by hand, such as the unchangeable WorldFrame, refused cycles
 * and zero scale. World values are cached, so a test calls UpdateWorld before it reads them. All
 * tests share the one WorldFrame, and their frames leave its list of children when they are
 * destroyed.
 */
#include "engine/3d/frame.h"

#include "tests/engine/3d/eigen_oracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Velkgen {
namespace {

using test::FromEigen;
using test::kPi;
using test::Model;
using test::RotationDistance;
using test::Similarity;
using test::ToEigen;

// Relative to the size of the expected value.
void ExpectNear(const Eigen::Vector3d& actual, const Eigen::Vector3d& expected, const char* what) {
    // The allowed error grows with the length of the expected vector: 1e-4 near the origin, 1.1e-3
    // at a distance of 10.
    EXPECT_LE((actual - expected).norm(), 1e-4 * (1.0 + expected.norm()))
        << what << ": (" << actual.transpose() << ") expected (" << expected.transpose() << ")";
}

void ExpectWorldMatchesModel(const Frame3D& f) {
    // Brings the cache up to date only where it is marked invalid, so a frame wrongly left valid
    // keeps its old values and fails below.
    f.UpdateWorld();
    const Similarity m = Model(f);
    ExpectNear(ToEigen(f.WorldPosition()), m.p, "world position");
    EXPECT_LE(RotationDistance(ToEigen(f.WorldRotation()), m.q), 1e-5);
    EXPECT_NEAR(f.WorldScale(), m.s, 1e-5 * m.s);
}

// Parents before children, never the frame itself.
bool IsDescendant(const Frame3D& f, const Frame3D& ancestor) {
    // Starts at the parent, so a frame does not count as its own descendant.
    for (const Frame3D* p = f.Parent(); p != nullptr; p = p->Parent()) {
        if (p == &ancestor)
            return true;
    }
    return false;
}

// Owns a random tree of frames for one episode. They are held by pointer because the frames link
// to each other by address, which must not change as the vector grows.
class RandomTree {
public:
    RandomTree(test::Random& random, int count) : random_(random) {
        for (int i = 0; i < count; ++i) {
            // Picks a frame made earlier, or -1 for the WorldFrame, so no cycle can arise. The
            // first frame has only -1 to choose from.
            const int parent = random.Int(-1, i - 1);
            Frame3D& p = parent < 0 ? WorldFrame() : *frames_[parent];
            // Scales near 1 keep products moderate even if all ten frames form one chain: 1.4^10
            // is about 29 and 0.7^10 about 0.03. None is 0, so Similarity::Inverse may divide.
            frames_.push_back(std::make_unique<Frame3D>(p, random.Vector(5.0f), random.Rotation(),
                                                        random.Uniform(0.7f, 1.4f)));
        }
    }

    Frame3D& Any() { return *frames_[random_.Int(0, static_cast<int>(frames_.size()) - 1)]; }
    // Any frame, the WorldFrame, or f's parent or f itself, which take their own paths.
    Frame3D& ReferenceFor(Frame3D& f) {
        // Half of the draws take one of the three special references; the rest pick a frame at
        // random, which may be f again.
        switch (random_.Int(0, 5)) {
        case 0:
            return WorldFrame();
        case 1:
            return *f.Parent();
        case 2:
            return f;
        default:
            return Any();
        }
    }
    const std::vector<std::unique_ptr<Frame3D>>& Frames() const { return frames_; }

private:
    test::Random& random_;
    std::vector<std::unique_ptr<Frame3D>> frames_;
};

// Each operation is checked by what it means in world coordinates, then every cached world transform of
// the tree against the model (a subtree left valid after a change shows here).
TEST(Frame3D, OperationsMatchTheirMeaningInWorldCoordinates) {
    test::Random random(21);
    for (int episode = 0; episode < 200; ++episode) {
        RandomTree tree(random, 10);
        for (int step = 0; step < 20; ++step) {
            Frame3D& f = tree.Any();
            Frame3D& r = tree.ReferenceFor(f);
            // Both models are taken before the operation. If r is f itself or lies below it, the
            // operation moves r as well, and the expected result refers to where r was.
            const Similarity before = Model(f);
            const Similarity ref = Model(r);
            const int op = random.Int(0, 7);
            SCOPED_TRACE(testing::Message() << "episode " << episode << " step " << step << " op " << op);
            if (op == 0) {
                const Vec3 v = random.Vector(5.0f);
                f.SetPosition(r, v);
                ExpectNear(Model(f).p, ref.Apply(ToEigen(v)), "SetPosition");
            } else if (op == 1) {
                // A frame seen from itself is at the exact origin, so no rounding from the inverse
                // enters the expectation.
                const Eigen::Vector3d expected = &r == &f ? Eigen::Vector3d::Zero() : ref.Inverse(before.p);
                ExpectNear(ToEigen(f.GetPosition(r)), expected, "GetPosition");
            } else if (op == 2) {
                const Vec3 d = random.Vector(3.0f);
                f.Translate(r, d);
                // A displacement is scaled and turned by the reference but not shifted by its
                // position.
                ExpectNear(Model(f).p, before.p + ref.Rotate(ref.s * ToEigen(d)), "Translate");
            } else if (op == 3) {
                const Quaternion q = random.Rotation();
                f.SetOrientation(r, q);
                EXPECT_LE(RotationDistance(Model(f).q, ref.q * ToEigen(q)), 1e-5);
            } else if (op == 4) {
                // Solves ref.q * x = before.q for x, the turn that leads from the reference to f.
                const Eigen::Quaterniond expected = ref.q.conjugate() * before.q;
                EXPECT_LE(RotationDistance(ToEigen(f.GetOrientation(r)), expected), 1e-5);
            } else if (op == 5) {
                const Quaternion q = random.Rotation();
                f.Rotate(r, q);
                // q is given in the axes of the reference. ref.q * q * conj(ref.q) is the same
                // turn in world axes and goes in front of the old rotation. With r equal to f this
                // comes down to before.q * q.
                EXPECT_LE(RotationDistance(Model(f).q, ref.q * ToEigen(q) * ref.q.conjugate() * before.q),
                          1e-5);
            } else if (op == 6) {
                const float s = random.Uniform(0.7f, 1.4f);
                f.SetScale(r, s);
                EXPECT_NEAR(Model(f).s, ref.s * s, 1e-5);
            } else {
                Frame3D& n = r;
                // A frame cannot go below itself or its own descendants. Naming the present parent
                // again is allowed.
                const bool allowed = &n != &f && !IsDescendant(n, f);
                const Frame3D* oldParent = f.Parent();
                EXPECT_EQ(f.SetParent(&n, true), allowed);
                EXPECT_EQ(f.Parent(), allowed ? &n : oldParent);
                // The world transform must be the same whether the move was made or refused, so
                // these checks need no branch.
                const Similarity after = Model(f);
                ExpectNear(after.p, before.p, "SetParent keeps the world position");
                EXPECT_LE(RotationDistance(after.q, before.q), 1e-5);
                EXPECT_NEAR(after.s, before.s, 1e-5);
            }
            // Visits the whole tree, not just f, since a change has to reach all descendants. It
            // also leaves all caches valid, so the next step starts from values that it must
            // invalidate.
            for (const auto& frame : tree.Frames())
                ExpectWorldMatchesModel(*frame);
        }
    }
}

TEST(Frame3D, NewFrameIsTheIdentityUnderTheWorldFrame) {
    Frame3D f;
    EXPECT_EQ(f.Parent(), &WorldFrame());
    // A new frame goes to the head of the list, so it is found here whatever else hangs under the
    // WorldFrame.
    EXPECT_EQ(WorldFrame().FirstChild(), &f);
    EXPECT_FALSE(f.WorldValid());
    f.UpdateWorld();
    EXPECT_TRUE(f.WorldValid());
    EXPECT_EQ(f.WorldPosition(), Vec3());
    EXPECT_EQ(f.WorldRotation(), Quaternion::Identity());
    EXPECT_EQ(f.WorldScale(), 1.0f);
}

TEST(Frame3D, WorldFrameIsAnUnchangeableIdentityRoot) {
    Frame3D& world = WorldFrame();
    EXPECT_TRUE(world.IsWorldFrame());
    EXPECT_EQ(world.Parent(), nullptr);
    EXPECT_TRUE(world.WorldValid());
    Frame3D f(world, {1, 2, 3}, Quaternion::Identity(), 2.0f);
    // The setters must have no effect on the WorldFrame, even with itself as the reference, and
    // must raise no error. SetParent reports its refusal by returning false.
    world.SetPosition(world, {5, 5, 5});
    world.Translate(world, {1, 0, 0});
    world.SetOrientation(world, {1, 0, 0, 0});
    world.Rotate(world, {1, 0, 0, 0});
    world.SetScale(world, 3.0f);
    EXPECT_FALSE(world.SetParent(&f, false));
    // Assignment must not bring in the position, the scale or the parent of f.
    world = f;
    EXPECT_EQ(world.Parent(), nullptr);
    EXPECT_EQ(world.GetPosition(world), Vec3());
    EXPECT_EQ(world.GetOrientation(world), Quaternion::Identity());
    EXPECT_EQ(world.WorldScale(), 1.0f);
    // Its origin seen from f: (0 - (1, 2, 3)) / 2.
    EXPECT_EQ(world.GetPosition(f), Vec3(-0.5f, -1.0f, -1.5f));
}

TEST(Frame3D, ChildPlacedInWorldCoordinatesUnderARotatedScaledParent) {
    Frame3D parent(WorldFrame(), {0, 0, 0}, Quaternion::FromAxisAngle({0, 0, 1}, kPi / 2), 2.0f);
    Frame3D child(parent, {}, Quaternion::Identity(), 1.0f);
    child.SetPosition(WorldFrame(), {1, 2, 3});
    ExpectNear(ToEigen(child.GetPosition(WorldFrame())), {1, 2, 3}, "world position");
    // (1, 2, 3) turned back by a quarter turn about z is (2, -1, 3); halved.
    ExpectNear(ToEigen(child.LocalPosition()), {1, -0.5, 1.5}, "local position");
}

TEST(Frame3D, ScaleZeroIsStoredAndReadsOneOnlyBelowAnotherFrame) {
    Frame3D top;
    Frame3D below(top, {}, Quaternion::Identity(), 1.0f);
    // For top, directly under the WorldFrame, the world scale stays 0. For below the product is 0
    // * 0 = 0, but it reads 1.
    top.SetScale(WorldFrame(), 0.0f);
    below.SetScale(top, 0.0f);
    EXPECT_EQ(top.LocalScale(), 0.0f);
    EXPECT_EQ(below.LocalScale(), 0.0f);
    top.UpdateWorld();
    below.UpdateWorld();
    EXPECT_EQ(top.WorldScale(), 0.0f);
    EXPECT_EQ(below.WorldScale(), 1.0f);
}

TEST(Frame3D, ZeroWorldScaleAsReferenceStaysFinite) {
    Frame3D flat(WorldFrame(), {1, 0, 0}, Quaternion::Identity(), 0.0f);
    Frame3D f(WorldFrame(), {3, 0, 0}, Quaternion::Identity(), 1.0f);
    // Seen from a frame of scale 0 the division is left out, so the result is the plain offset 3 -
    // 1 = 2.
    const Vec3 seen = f.GetPosition(flat);
    EXPECT_EQ(seen, Vec3(2, 0, 0));
    f.SetPosition(flat, {1, 1, 1});
    EXPECT_EQ(f.GetPosition(WorldFrame()), Vec3(1, 0, 0)); // flat maps everything onto its origin
    EXPECT_TRUE(f.SetParent(&flat, true));
    EXPECT_EQ(f.LocalPosition(), Vec3(0, 0, 0));
    // Keeping the world scale would need 1 / 0 as the local scale; the stored value must be finite
    // instead.
    EXPECT_TRUE(std::isfinite(f.LocalScale()));
}

TEST(Frame3D, ChildrenAreAListWithTheNewestFirst) {
    Frame3D parent;
    // Held by pointer so that it can be destroyed while its siblings live on. As the oldest child
    // it is the tail of the list.
    auto a = std::make_unique<Frame3D>(parent, Vec3(), Quaternion::Identity(), 1.0f);
    Frame3D b(parent, {}, Quaternion::Identity(), 1.0f);
    Frame3D c(parent, {}, Quaternion::Identity(), 1.0f);
    EXPECT_EQ(parent.FirstChild(), &c);
    EXPECT_EQ(c.PreviousSibling(), nullptr);
    EXPECT_EQ(c.NextSibling(), &b);
    EXPECT_EQ(b.PreviousSibling(), &c);
    EXPECT_EQ(b.NextSibling(), a.get());
    EXPECT_EQ(a->PreviousSibling(), &b);
    EXPECT_EQ(a->NextSibling(), nullptr);
    EXPECT_TRUE(c.SetParent(&WorldFrame(), false)); // the head leaves
    EXPECT_EQ(parent.FirstChild(), &b);
    EXPECT_EQ(b.PreviousSibling(), nullptr);
    a.reset(); // the tail leaves
    EXPECT_EQ(b.NextSibling(), nullptr);
}

TEST(Frame3D, DestroyedFrameHandsItsChildrenToItsParentInPlace) {
    Frame3D grandparent(WorldFrame(), {1, 0, 0}, Quaternion::FromAxisAngle({0, 1, 0}, 0.3f), 1.5f);
    auto parent = std::make_unique<Frame3D>(grandparent, Vec3(0, 2, 0),
                                            Quaternion::FromAxisAngle({1, 0, 0}, 1.0f), 2.0f);
    Frame3D a(*parent, {1, 1, 1}, Quaternion::Identity(), 1.0f);
    Frame3D b(*parent, {-1, 0, 4}, Quaternion::FromAxisAngle({0, 0, 1}, 2.0f), 0.5f);
    a.UpdateWorld();
    b.UpdateWorld();
    // Taken while the parent still exists, because its destruction rewrites the local values of
    // both children.
    const Similarity wa = Model(a), wb = Model(b);
    parent.reset();
    EXPECT_EQ(a.Parent(), &grandparent);
    EXPECT_EQ(b.Parent(), &grandparent);
    for (const Frame3D* f : {&a, &b}) {
        const Similarity w = Model(*f);
        const Similarity& was = f == &a ? wa : wb;
        // The parent's turn, offset and scale of 2 must have been folded into the children's local
        // values, as they now hang directly below the grandparent.
        ExpectNear(w.p, was.p, "position kept");
        EXPECT_LE(RotationDistance(w.q, was.q), 1e-6);
        EXPECT_NEAR(w.s, was.s, 1e-6);
    }
}

// The links and world values of a small tree, to see that a refused or ignored move changes nothing.
struct Snapshot {
    // Four links for each frame, in the order parent, first child, previous and next sibling.
    std::vector<const Frame3D*> links;
    std::vector<bool> valid;
    std::vector<Vec3> local;

    explicit Snapshot(std::initializer_list<const Frame3D*> frames) {
        for (const Frame3D* f : frames) {
            links.insert(links.end(), {f->Parent(), f->FirstChild(), f->PreviousSibling(), f->NextSibling()});
            // Reads the flag without calling UpdateWorld, so taking a snapshot does not alter what
            // it records. A needless invalidation shows here even if no value changed.
            valid.push_back(f->WorldValid());
            local.push_back(f->LocalPosition());
        }
    }
    bool operator==(const Snapshot&) const = default;
};

TEST(Frame3D, SetParentRefusesCyclesAndNullAndIgnoresNoOps) {
    Frame3D root(WorldFrame(), {1, 2, 3}, Quaternion::Identity(), 1.0f);
    Frame3D child(root, {1, 0, 0}, Quaternion::Identity(), 2.0f);
    Frame3D grandchild(child, {0, 1, 0}, Quaternion::Identity(), 1.0f);
    Frame3D sibling(root, {0, 0, 1}, Quaternion::Identity(), 1.0f);
    // Updating the grandchild also updates root and child above it, so with the sibling all four
    // flags are true before the moves and any loss shows.
    grandchild.UpdateWorld();
    sibling.UpdateWorld();
    const Snapshot before({&root, &child, &grandchild, &sibling});
    struct Case {
        Frame3D* frame;
        Frame3D* newParent;
        bool result;
    };
    // The first three cases would close a cycle. Setting the present parent again returns true,
    // yet must not reorder the siblings or invalidate anything.
    const Case cases[] = {
        {&root, &child, false},        {&root, &grandchild, false}, {&child, &grandchild, false},
        {&child, nullptr, false},      {&child, &child, false},     {&child, &root, true}, // already there
        {&WorldFrame(), &root, false},
    };
    for (const Case& c : cases) {
        for (bool keep : {false, true}) {
            EXPECT_EQ(c.frame->SetParent(c.newParent, keep), c.result);
            EXPECT_TRUE(Snapshot({&root, &child, &grandchild, &sibling}) == before);
        }
    }
}

TEST(Frame3D, CopiesBecomeSiblingsWithTheSameWorldTransform) {
    Frame3D parent(WorldFrame(), {4, 0, 0}, Quaternion::FromAxisAngle({0, 1, 0}, 1.0f), 2.0f);
    Frame3D source(parent, {1, 2, 3}, Quaternion::FromAxisAngle({1, 0, 0}, 0.5f), 0.5f);
    Frame3D child(source, {1, 0, 0}, Quaternion::Identity(), 1.0f);
    // Copying takes the local values and the parent, but not the children: child stays with source
    // and copy starts without any.
    Frame3D copy(source);
    EXPECT_EQ(copy.Parent(), &parent);
    EXPECT_EQ(copy.FirstChild(), nullptr);
    EXPECT_EQ(child.Parent(), &source);
    copy.UpdateWorld();
    source.UpdateWorld();
    EXPECT_EQ(copy.WorldPosition(), source.WorldPosition());
    EXPECT_EQ(copy.WorldRotation(), source.WorldRotation());
    EXPECT_EQ(copy.WorldScale(), source.WorldScale());

    Frame3D other(child, {9, 9, 9}, Quaternion::Identity(), 3.0f);
    other.UpdateWorld();
    // The target first has a deep place and other values. Assigning the WorldFrame must not make a
    // second root, so the result is an identity frame directly below it.
    other = WorldFrame();
    EXPECT_EQ(other.Parent(), &WorldFrame());
    EXPECT_FALSE(other.WorldValid());
    EXPECT_EQ(other.LocalPosition(), Vec3());
    EXPECT_EQ(other.LocalScale(), 1.0f);
    EXPECT_EQ(other.LocalRotation(), Quaternion::Identity());

    // Copy construction follows the same rule as the assignment above.
    Frame3D fromWorld(WorldFrame());
    EXPECT_EQ(fromWorld.Parent(), &WorldFrame());
    EXPECT_EQ(fromWorld.LocalPosition(), Vec3());
}

TEST(Frame3D, AssignmentThatWouldLinkAFrameBelowItselfIsRefused) {
    Frame3D top;
    Frame3D middle(top, {1, 0, 0}, Quaternion::Identity(), 1.0f);
    Frame3D bottom(middle, {0, 1, 0}, Quaternion::Identity(), 1.0f);
    top.UpdateWorld();
    bottom.UpdateWorld();
    const Snapshot before({&top, &middle, &bottom});
    // An assignment also takes over the source's parent, so this one would put top below itself. A
    // refusal must leave everything alone, the local values included.
    top = middle; // middle's parent is top itself
    top = bottom; // bottom's parent is below top
    middle = bottom;
    EXPECT_TRUE(Snapshot({&top, &middle, &bottom}) == before);
    const Frame3D& same = bottom;
    // Assigning a frame to itself must change nothing either, neither its place in the list nor
    // its valid flag.
    bottom = same;
    EXPECT_TRUE(Snapshot({&top, &middle, &bottom}) == before);
}

TEST(Frame3D, MovingAParentRecomputesTheChildOnItsNextRead) {
    Frame3D parent;
    Frame3D child(parent, {1, 0, 0}, Quaternion::Identity(), 1.0f);
    Frame3D grandchild(child, {0, 1, 0}, Quaternion::Identity(), 1.0f);
    grandchild.UpdateWorld();
    EXPECT_EQ(grandchild.WorldPosition(), Vec3(1, 1, 0));
    // The change must reach the grandchild too, not just the direct child.
    parent.Translate(parent, {0, 0, 5});
    EXPECT_FALSE(child.WorldValid());
    EXPECT_FALSE(grandchild.WorldValid());
    // Marking the subtree invalid can stop early here, but the move itself must still count: 5 + 5
    // gives the z of 10 below.
    parent.Translate(WorldFrame(), {0, 0, 5}); // invalid already
    grandchild.UpdateWorld();
    EXPECT_TRUE(parent.WorldValid());
    EXPECT_TRUE(child.WorldValid());
    EXPECT_EQ(grandchild.WorldPosition(), Vec3(1, 1, 10));
    // A read below leaves siblings and the rest of the tree as they were.
    Frame3D other(parent, {}, Quaternion::Identity(), 1.0f);
    // A new frame starts invalid although its parent is valid at this point.
    EXPECT_FALSE(other.WorldValid());
}

TEST(Frame3D, RotatingByQAndBackRestoresTheLocalRotation) {
    test::Random random(22);
    for (int i = 0; i < 100; ++i) {
        Frame3D f(WorldFrame(), random.Vector(3.0f), random.Rotation(), 1.0f);
        const Quaternion start = f.LocalRotation();
        const Quaternion q = random.Rotation();
        f.Rotate(f, q);
        // The conjugate of a unit quaternion is its inverse. Both turns are about the frame's own
        // axes, so they cancel.
        f.Rotate(f, {-q.x, -q.y, -q.z, q.w});
        // Uses Distance, not RotationDistance, so the sign of the quaternion has to come back as
        // well.
        EXPECT_LE(test::Distance(ToEigen(f.LocalRotation()), ToEigen(start)), 1e-6);
        // A frame seen from itself must give exactly the identity. Going from float to double and
        // back loses nothing.
        EXPECT_EQ(FromEigen(ToEigen(f.GetOrientation(f))), Quaternion::Identity());
    }
}

} // namespace
} // namespace Velkgen
