/*
 * Turns the node records of a database into scene nodes and their animation tracks. Both builders
 * run the same walk, so calls with the same database, parent name and filter yield nodes and
 * tracks in matching order. The walk first indexes the records by parent name, then goes
 * depth-first on an explicit stack. The nodes and tracks hold pointers into the mesh and animation
 * maps, so those entries must outlive them.
 */
#include "engine/tol3d/scene_nodes.h"

#include "engine/3d/matrix.h"

#include <functional>
#include <unordered_map>
#include <utility>

namespace Velkgen {

namespace {

// Calls visit for each accepted record of the walk under parentName, in walk order. Keeps its own stack,
// so a chain of any length walks in constant stack depth.
void WalkNodeRecords(const DataBase& db, std::string_view parentName, NodeFilter filter,
                     const std::function<void(const DbNodeRecord&)>& visit) {
    std::vector<const DbNodeRecord*> records;
    records.reserve(db.nodes.size());
    // The keys are views of the records' own strings, so the database must not change during the
    // walk.
    std::unordered_map<std::string_view, std::vector<std::size_t>> children;
    for (const auto& [key, record] : db.nodes) {
        // Indices are added in map order, which keeps siblings in key order.
        children[record.parentName].push_back(records.size());
        records.push_back(&record);
    }
    std::vector<bool> visited(records.size(), false);

    struct Level {
        // Points into children, which is no longer modified once the walk starts.
        const std::vector<std::size_t>* siblings;
        std::size_t next;
    };
    std::vector<Level> stack;
    const auto push = [&](std::string_view name) {
        const auto found = children.find(name);
        if (found != children.end())
            stack.push_back({&found->second, 0});
    };
    push(parentName);
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.siblings->size()) {
            stack.pop_back();
            continue;
        }
        // next is advanced before the push below, which may reallocate the stack and leave level
        // dangling.
        const std::size_t index = (*level.siblings)[level.next++];
        if (visited[index])
            continue;
        // Marked before descending, so a record that names itself as parent, or a longer loop of
        // names, ends here.
        visited[index] = true;
        const DbNodeRecord& record = *records[index];
        // A rejected record is only left out of the visit; its children are still walked.
        if (filter == nullptr || filter(record))
            visit(record);
        // The new level is on top, so children precede the next sibling: with A and B under the
        // root and C under A, the order is A, C, B.
        push(record.name);
    }
}

} // namespace

SceneNode::SceneNode(Frame3D& parent, const Vec3& position, const Quaternion& rotation, float scale,
                     std::string nodeName, std::uint32_t flag, RenderMesh* nodeMesh)
    : frame(parent, position, rotation, scale), name(std::move(nodeName)), nodeFlag(flag), mesh(nodeMesh) {}

void BuildSceneNodes(const DataBase& db, std::string_view parentName, Frame3D& parentFrame,
                     MeshRegistry& meshes, SceneNodeList& nodes, NodeFilter filter) {
    // The first node of each name, among the nodes already in the list too.
    std::unordered_map<std::string_view, SceneNode*> firstByName;
    // emplace keeps the first entry of a name. The views and pointers stay valid because list
    // nodes do not move.
    for (SceneNode& node : nodes)
        firstByName.emplace(node.name, &node);
    WalkNodeRecords(db, parentName, filter, [&](const DbNodeRecord& r) {
        const auto mesh = meshes.find(r.meshName);
        Frame3D* parent = &parentFrame;
        if (!r.parentName.empty()) {
            const auto found = firstByName.find(r.parentName);
            // A parent the filter rejected has no node, so its children hang under parentFrame
            // unless another node bears the name.
            if (found != firstByName.end())
                parent = &found->second->frame;
        }
        SceneNode& node = nodes.emplace_back(
            *parent, r.position, Quaternion::FromMatrix(Matrix33::FromQuaternion(r.rotation)), r.scale,
            r.name, r.nodeFlag, mesh == meshes.end() ? nullptr : &mesh->second);
        // Registered only after construction, so a record that names itself as parent cannot
        // become its own parent frame.
        firstByName.emplace(node.name, &node);
    });
}

void BuildSceneNodes(const DataBase& db, std::string_view parentName, MeshRegistry& meshes, SceneRoot& root,
                     NodeFilter filter) {
    BuildSceneNodes(db, parentName, root.frame, meshes, root.nodes, filter);
}

void CollectNodeTracks(const DataBase& db, std::string_view parentName, AnimationMap& animations,
                       std::vector<AnimationTrack*>& tracks, NodeFilter filter) {
    WalkNodeRecords(db, parentName, filter, [&](const DbNodeRecord& r) {
        const auto found = animations.find(r.name);
        // The null entry keeps the tracks aligned with the nodes.
        tracks.push_back(found == animations.end() ? nullptr : &found->second);
    });
}

} // namespace Velkgen
