// Loading a .db file into the registries and an instance. Everything that can refuse the file runs
// before the cameras and scene nodes are touched, and what the load added to the registries is taken
// out again when it is refused, so a refused file changes nothing.
#include "engine/3d/db_reader.h"
#include "engine/3d/exception.h"
#include "engine/base/display.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/base/report.h"
#include "engine/tol3d/file_stream.h"
#include "engine/tol3d/texture.h"
#include "engine/tol3d/tol3d.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace Velkgen {

namespace {

constexpr float kDefaultCameraFieldOfView = 1.3264502f; // 76 degrees
constexpr float kDefaultCameraNear = 1.5f;
constexpr float kDefaultCameraFar = 20000.0f;
constexpr std::uint32_t kLoadMeshOptions = kCompileSplit | kCompileMarks;

// The entries a load made in one map; erased again unless the load keeps them.
template <class Map> class AddedEntries {
public:
    explicit AddedEntries(Map& map) : map_(map) {}
    AddedEntries(const AddedEntries&) = delete;
    AddedEntries& operator=(const AddedEntries&) = delete;
    ~AddedEntries() {
        // Newest first. Map iterators stay valid while other entries come and go, so the stored
        // ones can still be erased here; after Keep the list is empty and nothing is erased.
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            map_.erase(*it);
    }

    // The entry of the key, and whether it is new.
    std::pair<typename Map::iterator, bool> Insert(const std::string& key) {
        // try_emplace makes a default value only for an absent key. For a key already there it
        // returns the existing entry untouched, which the caller must not fill again.
        const auto result = map_.try_emplace(key);
        if (result.second)
            entries_.push_back(result.first);
        return result;
    }
    void Keep() { entries_.clear(); }

private:
    Map& map_;
    std::vector<typename Map::iterator> entries_;
};

// Accepts only finite values, 0 < near < far, and a field of view strictly between 0 and pi
// radians. A record with a near plane of 0 or a NaN in its rotation is refused.
bool IsUsableCamera(const DbCameraRecord& c) {
    const float values[] = {c.fieldOfView, c.nearPlane,  c.farPlane,   c.position.x, c.position.y,
                            c.position.z,  c.rotation.x, c.rotation.y, c.rotation.z, c.rotation.w};
    for (const float v : values)
        if (!std::isfinite(v))
            return false;
    return c.nearPlane > 0.0f && c.farPlane > c.nearPlane && c.fieldOfView > 0.0f &&
           c.fieldOfView < std::numbers::pi_v<float>;
}

// The "Default" camera at the render size, then one per camera record, each record applied to the
// camera so far.
void AppendCameras(const DataBase& db, const char* path) {
    const ClipRect screen = TolDisplay_GetScreenRect();
    // The rectangle's right and bottom are inclusive: a right of 639 gives a width of 640 and a
    // centre of 320.
    const std::int32_t w = screen.right + 1;
    const std::int32_t h = screen.bottom + 1;
    Camera camera;
    camera.SetCenter({static_cast<float>(w / 2), static_cast<float>(h / 2)});
    camera.SetViewport(ClipRect(0, 0, w - 1, h - 1));
    camera.SetProjection(kDefaultCameraFieldOfView, w, h, w, h);
    camera.SetNear(kDefaultCameraNear);
    camera.SetFar(kDefaultCameraFar);
    camera.name = "Default";
    std::deque<Camera>& cameras = Tol3D_Cameras();
    cameras.push_back(camera);
    for (const auto& [key, record] : db.cameras) {
        if (IsUsableCamera(record))
            Camera_SetFromDbCamera(record, camera);
        else
            TolDebug_Warning("Camera 3d incorrecte : %s dans %s", record.name.c_str(), path);
        // A refused record still adds a camera, a copy of the one before it, so the cameras after
        // it keep their index.
        cameras.push_back(camera);
    }
    // The index counts over the whole list, earlier loads included: after a first load with two
    // records (cameras 0 to 2), the next load's "Default" is camera 3. Out of range, the current
    // camera stays as it was.
    if (Tol3D_CameraIndex < 0 || static_cast<std::size_t>(Tol3D_CameraIndex) >= cameras.size()) {
        TolDebug_Fatal("Tol3D_LoadDatabase() : Tol3D_CameraIndex %d hors de la liste de %zu cameras (%s)",
                       Tol3D_CameraIndex, cameras.size(), path);
        return;
    }
    // The pointer stays good through later loads because push_back on a deque does not move its
    // elements.
    Tol3D_CurrentCamera = &cameras[static_cast<std::size_t>(Tol3D_CameraIndex)];
}

} // namespace

void Tol3D_ReadDataBase(const std::string& path, std::span<const std::uint8_t> bytes, DataBase& db) {
    const std::size_t read = ReadDataBase(bytes, db, path);
    // Unread bytes are only a warning and the load goes on: 900 bytes read out of 1000 reports 100
    // unread after offset 900.
    if (read < bytes.size())
        TolDebug_Warning("Fichier 3d incorrect : %s : %zu octets non lus apres l'octet %zu", path.c_str(),
                         bytes.size() - read, read);
}

bool Tol3D_LoadDatabaseBytes(const char* path, std::span<const std::uint8_t> bytes,
                             DataBaseInstance& instance, std::uint8_t cameraFlag) {
    // Read into a local database, so the shared one keeps its content until the load has
    // succeeded.
    DataBase db;
    try {
        Tol3D_ReadDataBase(path, bytes, db);
        for (const auto& [key, mesh] : db.meshes)
            CheckMeshRecord(mesh);

        // Textures, materials, then meshes: each step looks up entries of the one before. The
        // guards are destroyed in the opposite order, so a failed load removes meshes before the
        // materials they were built from.
        AddedEntries textures(Tol3D_Textures());
        for (const auto& [key, material] : db.materials) {
            if (material.textureFile.empty())
                continue;
            // Keyed by file name, so materials that name the same file share one texture, loaded
            // with the first of them.
            const auto [entry, isNew] = textures.Insert(material.textureFile);
            if (isNew)
                Tol3D_LoadTexture(material, entry->second, path);
        }
        AddedEntries materials(Tol3D_Materials());
        for (const auto& [key, material] : db.materials) {
            const auto [entry, isNew] = materials.Insert(material.name);
            if (isNew)
                ConvertDbMaterial(material, entry->second, Tol3D_Textures());
        }
        AddedEntries meshes(Tol3D_Meshes());
        for (const auto& [key, mesh] : db.meshes) {
            const auto [entry, isNew] = meshes.Insert(mesh.name);
            if (isNew)
                BuildRenderMesh(mesh, entry->second, Tol3D_Materials(), kLoadMeshOptions);
        }
        // Animations belong to the instance and not to a shared registry, but they are rolled back
        // in the same way.
        AddedEntries animations(instance.animations);
        for (const auto& [key, animation] : db.animations) {
            const auto [entry, isNew] = animations.Insert(animation.name);
            if (isNew)
                BuildAnimationTrack(animation, entry->second);
        }
        // Nothing after this point in the block can refuse the file, so the four sets are kept
        // together or not at all.
        animations.Keep();
        meshes.Keep();
        materials.Keep();
        textures.Keep();
    } catch (const CException& e) {
        // The guards live inside the try block, so their entries are already erased when this
        // runs.
        TolDebug_Warning("Fichier 3d incorrect : %s : %s", path, e.what());
        return false;
    }

    if (cameraFlag == 1)
        AppendCameras(db, path);
    BuildSceneNodes(db, "", Tol3D_Meshes(), instance);
    // Needs the frames of the nodes BuildSceneNodes has just added.
    for (SceneNode& node : instance.nodes)
        if (node.mesh != nullptr)
            node.mesh->ReparentMarkedVertices(node.frame);
    // Must list tracks in node order, since PlayAnimationSet pairs the two lists by position.
    CollectNodeTracks(db, "", instance.animations, instance.tracks);
    // The first animation in key order sets the length for the whole instance. With none the count
    // is 0, and Tol3D_next_frame then stays at frame 0.
    instance.frameCount = instance.animations.empty()
                              ? 0.0f
                              : static_cast<float>(instance.animations.begin()->second.frameCount);
    instance.valid = 1;
    // Last, because the move empties db, which the steps above still read.
    Tol3D_SharedDataBase() = std::move(db);
    return true;
}

bool Tol3D_LoadDatabase(const char* path, DataBaseInstance& instance, std::uint8_t cameraFlag) {
    debug_log("Loading %s (Tol3D_LoadDatabase())", path);
    // Checked apart from the read so that a missing file and an unreadable one get different
    // warnings.
    if (!TolFile_Exists(path)) {
        TolDebug_Warning("Fichier 3d inexistant : %s", path);
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!Tol3D_ReadFile(path, bytes)) {
        // One past its bound was named by the bound's warning.
        if (!TolFile_ToldTooLarge(path))
            TolDebug_Warning("Fichier 3d illisible : %s", path);
        return false;
    }
    return Tol3D_LoadDatabaseBytes(path, bytes, instance, cameraFlag);
}

std::int32_t LoadDataBaseFile(const std::string& path, DataBase& db) {
    // Cleared before the name is looked at, so a result of -1 also leaves an empty database.
    db.Clear();
    if (path.find(".db") == std::string::npos && path.find(".DB") == std::string::npos)
        return -1;
    std::vector<std::uint8_t> bytes;
    if (!Tol3D_ReadFile(path, bytes)) {
        if (!TolFile_ToldTooLarge(path))
            TolDebug_Warning("Fichier 3d inexistant : %s", path.c_str());
        return 1;
    }
    try {
        Tol3D_ReadDataBase(path, bytes, db);
    } catch (const CException& e) {
        // Drops whatever was read before the error, so a result of 1 leaves no half-filled
        // database.
        db.Clear();
        TolDebug_Warning("Fichier 3d incorrect : %s : %s", path.c_str(), e.what());
        return 1;
    }
    return 0;
}

} // namespace Velkgen
