// The drawable scene of a loaded database: scene nodes with their frames and meshes, built from the node
// records, and the loaded instance that the 3D layer's drawing takes.
//
// The node records form a tree by name: a record hangs under the records whose name is its parent name.
// The file sets names apart from keys, so names may repeat or loop; the walk visits each record at most
// once, depth-first, each record before its children and siblings in key order, without recursion.
#pragma once

#include "engine/3d/animation_track.h"
#include "engine/3d/db_records.h"
#include "engine/3d/frame.h"
#include "engine/3d/render_mesh.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Velkgen {

using MeshRegistry = std::map<std::string, RenderMesh>;
using AnimationMap = std::map<std::string, AnimationTrack>;

// True for the node records to build; null accepts every record.
using NodeFilter = bool (*)(const DbNodeRecord& record);
inline bool AcceptAllNodes(const DbNodeRecord&) {
    return true;
}

struct SceneNode {
    SceneNode(Frame3D& parent, const Vec3& position, const Quaternion& rotation, float scale,
              std::string name, std::uint32_t nodeFlag, RenderMesh* mesh);
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    Frame3D frame;
    std::string name;
    void* spare = nullptr;
    std::uint32_t nodeFlag = 0;
    RenderMesh* mesh = nullptr; // in a mesh registry; null without a mesh
};

// Nodes never move once built: their frames are linked into the frame tree.
using SceneNodeList = std::list<SceneNode>;

struct SceneRoot {
    Frame3D frame; // under the WorldFrame
    SceneNodeList nodes;
    std::uint32_t spare = 0;
};

// What loading one database gives; owned by its caller (the games keep them as globals).
struct DataBaseInstance : SceneRoot {
    std::vector<AnimationTrack*> tracks; // one per scene node, in the same order; null without animation
    AnimationMap animations;             // by animation name
    float currentFrame = 0.0f;
    std::int32_t holdCount = 0; // the canoe's
    float frameCount = 0.0f;
    std::int32_t valid = 0; // 1 once loaded, 0 after Tol3D_clear
};
using Tol3D_Instance = DataBaseInstance;

// Appends a scene node for each accepted record of the walk under parentName: its frame under the first
// node of the list that bears the record's parent name, or under parentFrame when none does (and for an
// empty parent name); its mesh from the registry by the record's mesh name, or none.
void BuildSceneNodes(const DataBase& db, std::string_view parentName, Frame3D& parentFrame,
                     MeshRegistry& meshes, SceneNodeList& nodes, NodeFilter filter = AcceptAllNodes);
void BuildSceneNodes(const DataBase& db, std::string_view parentName, MeshRegistry& meshes, SceneRoot& root,
                     NodeFilter filter = AcceptAllNodes);

// The same walk: appends, for each accepted record, the animation of the record's name, or null.
void CollectNodeTracks(const DataBase& db, std::string_view parentName, AnimationMap& animations,
                       std::vector<AnimationTrack*>& tracks, NodeFilter filter = AcceptAllNodes);
inline void CollectNodeMeshes(const DataBase& db, std::string_view parentName, AnimationMap& animations,
                              std::vector<AnimationTrack*>& tracks, NodeFilter filter = AcceptAllNodes) {
    CollectNodeTracks(db, parentName, animations, tracks, filter);
}

} // namespace Velkgen
