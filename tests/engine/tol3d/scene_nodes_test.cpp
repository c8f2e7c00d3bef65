// Scene nodes from the node records: the walk's order, parents found by name, filters, names that repeat
// or loop, and the tracks collected in step.
#include "tests/engine/tol3d/tol3d_fixture.h"

#include "tools/db/db_shapes.h"

#include <gmock/gmock.h>

#include <cstdio>

namespace tol3d_testing {
namespace {

using testing::ElementsAreArray;

// Builds scene nodes from small in-memory databases and compares the resulting tree with a
// written-out one. Nodes makes the database, BuildSceneNodes walks it into a list, and Describe
// turns that list into text that shows both the order and the parent of each node. The track
// collectors walk the same records, and their results are matched with the nodes by position. The
// last two tests go through a database file and Tol3D_LoadDatabase instead, for a very deep chain
// and for a mesh that two nodes share.
class SceneNodesTest : public Tol3DTest {};

struct Record {
    const char* key;
    const char* name;
    const char* parent;
};

// Records are stored under their key, so names may repeat but a repeated key would overwrite the
// earlier record.
DataBase Nodes(const std::vector<Record>& records) {
    DataBase db;
    for (const Record& r : records) {
        DbNodeRecord& node = db.nodes[r.key];
        node.name = r.name;
        node.parentName = r.parent;
    }
    return db;
}

bool RejectDashX(const DbNodeRecord& r) {
    return r.name.find("-x") == std::string::npos;
}

// Each built node as "name<parent>", the parent being the node whose frame it hangs under by its index
// in the list, or "root".
std::vector<std::string> Describe(const SceneRoot& root) {
    std::vector<const SceneNode*> built;
    for (const SceneNode& n : root.nodes)
        built.push_back(&n);
    std::vector<std::string> out;
    for (const SceneNode* n : built) {
        // Stays "?" when the parent frame is neither the root's nor that of a listed node, so a
        // stray pointer shows up as a text mismatch.
        std::string parent = "?";
        if (n->frame.Parent() == &root.frame)
            parent = "root";
        // Frames are compared by address, not by name, which tells nodes of the same name apart:
        // the second "x" of the looping case must come out as "x<1>".
        for (std::size_t i = 0; i < built.size(); ++i)
            if (n->frame.Parent() == &built[i]->frame)
                parent = std::to_string(i);
        out.push_back(n->name + "<" + parent + ">");
    }
    return out;
}

TEST_F(SceneNodesTest, WalkOrderAndParents) {
    // In the first case "B" sorts before "a" because capitals have lower byte values. So b is
    // built first, then its children c and e, then a (index 3) and its child d, which gives
    // "d<3>".
    const struct Case {
        const char* what;
        std::vector<Record> records;
        NodeFilter filter;
        std::vector<std::string> built;
    } cases[] = {
        {"depth first, siblings in byte order of their keys",
         {{"a", "a", ""}, {"B", "b", ""}, {"C", "c", "b"}, {"D", "d", "a"}, {"E", "e", "b"}},
         AcceptAllNodes,
         {"b<root>", "c<0>", "e<0>", "a<root>", "d<3>"}},
        {"a parent no record names is never reached",
         {{"k", "orphan", "ghost"}, {"r", "r", ""}},
         AcceptAllNodes,
         {"r<root>"}},
        {"children of a rejected node hang under the root",
         {{"p", "p-x", ""}, {"q", "child", "p-x"}, {"s", "grandchild", "child"}},
         RejectDashX,
         {"child<root>", "grandchild<0>"}},
        {"a node named like its parent is visited once",
         {{"k1", "p", ""}, {"k2", "p", "p"}},
         AcceptAllNodes,
         {"p<root>", "p<0>"}},
        {"an empty name under the empty parent",
         {{"k", "", ""}, {"l", "x", ""}},
         AcceptAllNodes,
         {"<root>", "x<root>"}},
        {"mutually named nodes end",
         {{"m1", "x", ""}, {"m2", "y", "x"}, {"m3", "x", "y"}},
         AcceptAllNodes,
         {"x<root>", "y<0>", "x<1>"}},
        {"the first node of a repeated name is the parent",
         {{"r1", "r", ""}, {"r2", "r", ""}, {"s", "child", "r"}},
         AcceptAllNodes,
         {"r<root>", "child<0>", "r<root>"}},
    };
    for (const Case& c : cases) {
        const DataBase db = Nodes(c.records);
        MeshRegistry meshes;
        SceneRoot root;
        BuildSceneNodes(db, "", meshes, root, c.filter);
        EXPECT_THAT(Describe(root), ElementsAreArray(c.built)) << c.what;

        // Every name gets an animation, so a null track can only mean that the lookup failed.
        // Records with the same name share one entry.
        AnimationMap animations;
        for (const Record& r : c.records)
            animations[r.name].name = r.name;
        std::vector<AnimationTrack*> tracks;
        CollectNodeTracks(db, "", animations, tracks, c.filter);
        // The loop below advances the node iterator once per track without checking for the end,
        // so the counts must agree first.
        ASSERT_EQ(tracks.size(), root.nodes.size()) << c.what;
        auto node = root.nodes.begin();
        for (const AnimationTrack* track : tracks) {
            ASSERT_NE(track, nullptr) << c.what;
            EXPECT_EQ(track->name, (node++)->name) << c.what;
        }
    }
}

TEST_F(SceneNodesTest, NodesFromAnotherParentFrameAndList) {
    // No record is named "top": the start name only selects the records whose parent it is, and
    // those hang under the frame passed in. "c" is not reachable from it and is left out.
    const DataBase db = Nodes({{"a", "a", "top"}, {"b", "b", "a"}, {"c", "c", "elsewhere"}});
    MeshRegistry meshes;
    Frame3D parent;
    SceneNodeList nodes;
    BuildSceneNodes(db, "top", parent, meshes, nodes);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes.front().frame.Parent(), &parent);
    EXPECT_EQ(nodes.back().frame.Parent(), &nodes.front().frame);
    AnimationMap animations;
    // Indexing inserts an entry for "b" alone, so the track of "a" must be null while still
    // holding its place in the list.
    animations["b"];
    std::vector<AnimationTrack*> tracks;
    CollectNodeMeshes(db, "top", animations, tracks);
    EXPECT_THAT(tracks, testing::ElementsAre(nullptr, &animations["b"]));
}

TEST_F(SceneNodesTest, AChainOfAHundredThousandNodesLoads) {
    constexpr int kCount = 100000;
    DataBase db;
    char name[16], parent[16] = "";
    for (int i = 0; i < kCount; ++i) {
        // Zero padding makes the byte order of the keys the numeric order. Each node is the parent
        // of the next, so a walk that recursed per level would go 100000 calls deep.
        std::snprintf(name, sizeof name, "n%06d", i);
        DbNodeRecord& node = db.nodes[name];
        node.name = name;
        node.parentName = parent;
        std::snprintf(parent, sizeof parent, "%s", name);
    }
    // Only the last node of the chain (kCount - 1 = 99999) has an animation, so the front track is
    // null and the back one is set.
    db.animations["n099999"].name = "n099999";
    db.animations["n099999"].frameCount = 9;
    const std::string path = PutDb("chain.db", Tools::DbFileOf(db));
    DataBaseInstance instance;
    ASSERT_TRUE(Tol3D_LoadDatabase(path.c_str(), instance, 0));
    ASSERT_EQ(instance.nodes.size(), std::size_t{kCount});
    ASSERT_EQ(instance.tracks.size(), std::size_t{kCount});
    EXPECT_EQ(instance.nodes.back().name, "n099999");
    EXPECT_EQ(instance.nodes.back().frame.Parent(), &std::prev(instance.nodes.end(), 2)->frame);
    EXPECT_EQ(instance.tracks.back(), &instance.animations.at("n099999"));
    EXPECT_EQ(instance.tracks.front(), nullptr);
    Tol3D_clear(&instance);
    EXPECT_TRUE(instance.nodes.empty());
}

// Marked vertices move into the parent's space once per mesh, by the first node that draws the mesh.
TEST_F(SceneNodesTest, ASharedMeshIsReparentedOnce) {
    DataBase db;
    DbMeshRecord mesh = Tools::BoxMesh("box", "paint", {2, 2, 2});
    Tools::ColorCorners(mesh, 0, 0.5f, 0x00FF0000); // the corners at x = 1
    db.meshes["box"] = mesh;
    // "n1" sorts first and draws the mesh first, so its offset of 10 is the one that counts.
    for (const auto& [key, x] : {std::pair{"n1", 10.0f}, std::pair{"n2", 50.0f}}) {
        DbNodeRecord& node = db.nodes[key];
        node.name = key;
        node.meshName = "box";
        node.position = {x, 0, 0};
    }
    const std::string path = PutDb("shared.db", Tools::DbFileOf(db));
    DataBaseInstance instance;
    ASSERT_TRUE(Tol3D_LoadDatabase(path.c_str(), instance, 0));
    const RenderMesh& built = Tol3D_Meshes().at("box");
    EXPECT_NE(built.flags & kMeshReparentDone, 0u);
    int moved = 0, kept = 0;
    for (std::uint32_t v = 0; v < built.vertexCount; ++v) {
        const float x = built.positions[v].x;
        if (built.vertexMarks[v] & 1) {
            // 1 + 10 = 11; a second move by n2 would add another 50.
            EXPECT_FLOAT_EQ(x, 11.0f) << v;
            ++moved;
        } else {
            EXPECT_FLOAT_EQ(std::abs(x), 1.0f) << v;
            ++kept;
        }
    }
    // Without both counts the loop could pass with one of its branches not run at all.
    EXPECT_GT(moved, 0);
    EXPECT_GT(kept, 0);
}

} // namespace
} // namespace tol3d_testing
