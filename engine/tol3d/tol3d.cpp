/*
 * Holds the 3D layer's shared registries, database and cameras, and converts database records into
 * render materials and cameras. The registries live in one state object, created by the first
 * Tol3DInit and deleted with the last, and the accessors are valid only in between. Texture
 * loading must come before material conversion, which looks textures up by file name.
 */
#include "engine/tol3d/tol3d.h"

#include "engine/base/log.h"
#include "engine/base/report.h"

#include <memory>

namespace Velkgen {

namespace {

// Destroyed in reverse: cameras first (their frames leave the tree), then meshes, materials, textures.
struct Tol3DState {
    TextureRegistry textures;
    MaterialRegistry materials;
    MeshRegistry meshes;
    DataBase sharedDataBase;
    std::deque<Camera> cameras;
};

int g_users = 0;
Tol3DState* g_state = nullptr;

Tol3DState& State() {
    // Dereferences without a check, so a Tol3DInit must be alive.
    return *g_state;
}

} // namespace

std::int32_t Tol3D_CameraIndex = 0;
Camera* Tol3D_CurrentCamera = nullptr;
// "r5g5b5", the display's format until the game sets it.
CPixelFormat Tol3D_TextureFormat(16, kPixelRgb, 0, 0x7c00, 0x3e0, 0x1f, 0);
CSystemMemorySurface zbufTR;
CSystemMemorySurface zbuf2TR;
CSystemMemorySurface* p_zbufTR = nullptr;

Tol3DInit::Tol3DInit() {
    if (g_users++ == 0)
        g_state = new Tol3DState;
}

Tol3DInit::~Tol3DInit() {
    if (--g_users == 0) {
        delete g_state;
        g_state = nullptr;
        // Reset because it may point at a camera that went with the state.
        Tol3D_CurrentCamera = nullptr;
    }
}

TextureRegistry& Tol3D_Textures() {
    return State().textures;
}
MaterialRegistry& Tol3D_Materials() {
    return State().materials;
}
MeshRegistry& Tol3D_Meshes() {
    return State().meshes;
}
DataBase& Tol3D_SharedDataBase() {
    return State().sharedDataBase;
}
std::deque<Camera>& Tol3D_Cameras() {
    return State().cameras;
}

void Tol3D_clear(DataBaseInstance* instance) {
    if (instance == nullptr) {
        TolDebug_Fatal("Tol3D_clear(NULL)");
        return;
    }
    // A second clear of the same instance does nothing.
    if (instance->valid == 0)
        return;
    while (!instance->nodes.empty())
        instance->nodes.pop_front();
    // The tracks point into animations, so they go first.
    instance->tracks.clear();
    instance->animations.clear();
    instance->valid = 0;
    debug_log("Tol3D_clear()");
}

// Leaves the shared database and the cameras alone. Scene nodes keep plain pointers to the meshes
// dropped here, so they must not be drawn afterwards.
void Tol3D_clear_all_databases() {
    Tol3D_Textures().clear();
    Tol3D_Materials().clear();
    Tol3D_Meshes().clear();
}

void ConvertDbMaterial(const DbMaterialRecord& record, RenderMaterial& material, TextureRegistry& textures) {
    material.name = record.name;
    // The record's colours are reordered: slots 0 to 3 take color2, color4, color1 and color3.
    material.colors[0] = ColorARGB{record.color2}.ToFloats();
    // Replaces the colour's own alpha: a transparency of 0.25 gives 0.75.
    material.colors[0].a = 1.0f - record.transparency;
    material.colors[1] = ColorARGB{record.color4}.ToFloats();
    material.colors[2] = ColorARGB{record.color1}.ToFloats();
    material.colors[3] = ColorARGB{record.color3}.ToFloats();
    material.value = record.value1;
    material.factor = record.factor;
    // Clears bits 28 to 30 and keeps bit 31 and the lower 28.
    material.materialFlags = record.materialFlags & 0x8FFFFFFF;
    material.spare = 0;
    const auto found = textures.find(record.textureFile);
    // Points at the registry's entry, or is null when no texture of that file name is registered.
    material.texture = found == textures.end() ? nullptr : &found->second;
}

void Camera_SetFromDbCamera(const DbCameraRecord& record, Camera& camera) {
    camera.SetProjection(record.fieldOfView, -1, 0, 0, 0);
    camera.SetNear(record.nearPlane);
    camera.SetFar(record.farPlane);
    // Orientation and position are both set relative to the WorldFrame.
    camera.frame.SetOrientation(WorldFrame(), record.rotation);
    camera.frame.SetPosition(WorldFrame(), record.position);
    camera.name = record.name;
}

} // namespace Velkgen
