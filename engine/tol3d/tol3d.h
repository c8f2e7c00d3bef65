// The first game's 3D layer: the registries of textures, materials and meshes that every loaded database
// shares, the camera list, and the loading of a .db file into a drawable instance.
//
// A registry entry, once made, is never rebuilt: a later database that names an existing texture,
// material or mesh uses the entry as it is. Entries live until Tol3D_clear_all_databases; instances point
// into them. The registries, the shared database and the cameras outlive every source file that includes
// this header, whatever the order of destruction at exit.
#pragma once

#include "engine/3d/camera.h"
#include "engine/3d/db_records.h"
#include "engine/3d/frame.h"
#include "engine/3d/pixel_format.h"
#include "engine/3d/render_material.h"
#include "engine/3d/render_mesh.h"
#include "engine/3d/surface.h"
#include "engine/tol3d/scene_nodes.h"

#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace Velkgen {

using TextureRegistry = std::map<std::string, TextureRecord>;
using MaterialRegistry = std::map<std::string, RenderMaterial>;

TextureRegistry& Tol3D_Textures();
MaterialRegistry& Tol3D_Materials();
MeshRegistry& Tol3D_Meshes();
// The last file Tol3D_LoadDatabase took.
DataBase& Tol3D_SharedDataBase();
// Appended by loads with their cameras; never shrinks, and a camera never moves.
std::deque<Camera>& Tol3D_Cameras();

// The camera a load with cameras makes current; the caller chooses it before the load.
extern std::int32_t Tol3D_CameraIndex;
extern Camera* Tol3D_CurrentCamera;
// Format of every texture and colour table: the display's 16-bit format.
extern CPixelFormat Tol3D_TextureFormat;
// Depth surfaces of screen size, and the one the next draw tests against (null for none).
extern CSystemMemorySurface zbufTR;
extern CSystemMemorySurface zbuf2TR;
extern CSystemMemorySurface* p_zbufTR;

// One per source file that uses the layer (this header gives each one).
struct Tol3DInit {
    Tol3DInit();
    ~Tol3DInit();
};
static Tol3DInit tol3dInit;

// Reads the .db file and appends its scene to the instance; with cameraFlag 1 also appends the "Default"
// camera and one per camera record, and makes camera Tol3D_CameraIndex current. False, with a warning,
// when the file is missing, does not open or is refused; a refused file changes nothing.
bool Tol3D_LoadDatabase(const char* path, DataBaseInstance& instance, std::uint8_t cameraFlag);
// The same, from the file's bytes already read; path names the file in the reports.
bool Tol3D_LoadDatabaseBytes(const char* path, std::span<const std::uint8_t> bytes,
                             DataBaseInstance& instance, std::uint8_t cameraFlag);

// Empties a valid instance and marks it not valid; the frame and frame count stay.
void Tol3D_clear(DataBaseInstance* instance);

// Erases every texture, material and mesh. Instances that point into them must be cleared or loaded
// again before they are drawn.
void Tol3D_clear_all_databases();

// Empties the database, then reads the file when its name holds ".db" or ".DB": 0 when read, 1 when the
// file is missing or refused (with a warning), -1 for any other name.
std::int32_t LoadDataBaseFile(const std::string& path, DataBase& db);

// Reads the database from the file's bytes as ReadDataBase does; bytes past the database's end, which a
// damaged count or version leaves unread, are a warning naming the file and the offset.
void Tol3D_ReadDataBase(const std::string& path, std::span<const std::uint8_t> bytes, DataBase& db);

void ConvertDbMaterial(const DbMaterialRecord& record, RenderMaterial& material, TextureRegistry& textures);

// Field of view (the sizes kept), near, far, orientation and position in the world, and name.
void Camera_SetFromDbCamera(const DbCameraRecord& record, Camera& camera);

} // namespace Velkgen
