/*
 * Loads a character's face database and shows it talking and blinking. A load reads the records,
 * finds or fills a texture slot, then builds materials, meshes, nodes, tracks, morph targets and
 * cameras in that order, as later stages take the results of earlier ones. After that, SetFrame
 * poses the nodes, UpdateMouth reshapes the face mesh, and DisplayFace advances the blink and
 * draws through the pipeline. Texture sets live in the slot array that g_TextureSet points to,
 * which has to be set before a load. The face keeps only its slot index, so DisplayFace must be
 * given the same array.
 */
#include "game1/dialogue/dlg_anim.h"

#include "engine/3d/animation_track.h"
#include "engine/3d/convert.h"
#include "engine/3d/db_reader.h"
#include "engine/3d/draw.h"
#include "engine/3d/exception.h"
#include "engine/3d/render_mesh.h"
#include "engine/3d/tga.h"
#include "engine/base/file.h"
#include "engine/base/log.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/framework/debug_stream.h"
#include "engine/media/tol_sound.h"
#include "engine/tol3d/file_stream.h"
#include "engine/tol3d/texture.h"
#include "engine/tol3d/tol3d.h"
#include "game1/dialogue/dlg_lipsync.h"
#include "platform/random.h"

#include <algorithm>

using Velkgen::Camera;
using Velkgen::CException;
using Velkgen::ClipRect;
using Velkgen::CPixelFormat;
using Velkgen::CSurface;
using Velkgen::CSystemMemorySurface;
using Velkgen::CTPolygonPipeline;
using Velkgen::DbNodeRecord;
using Velkgen::DbVertexKey;
using Velkgen::Frame3D;
using Velkgen::RenderMesh;
using Velkgen::SceneNode;
using Velkgen::SurfaceLock;
using Velkgen::TextureRecord;
using Velkgen::TgaHeader;
using Velkgen::TolFileInputStream;
using Velkgen::Vec3;

dlg_TextureSlots* g_TextureSet = nullptr;
// An index into the array behind g_TextureSet, so the two have to change together. It keeps its
// value from one load to the next, and only -1 makes a database without maps get a generated set.
std::int32_t g_CurrentTextureSet = -1;

namespace {

constexpr std::uint32_t kFaceFlags = 0x11000;
// Added after the shift in Draw, while kFaceFlags goes in before it: 0x11000 << 8 is 0x1100000,
// and adding this gives 0x2180000. Since both hold bit 0x1000000, an OR would give 0x1180000
// instead.
constexpr std::uint32_t kFaceTwoFrameFlags = 0x1080000;
constexpr int kDialogWidth = 640;
constexpr int kDialogHeight = 480;
// 76 degrees in radians.
constexpr float kDialogFieldOfView = 1.3264502829916935f;
constexpr float kDialogNear = 1.5f;
constexpr float kDialogFar = 50000.0f;
constexpr int kMaskAll = 31;
// Drawn once per displayed frame while the eyes rest open, so the wait averages about 50 frames.
constexpr float kBlinkChance = 0.02f;

Camera MakeDialogCamera() {
    Camera camera;
    camera.SetCenter({static_cast<float>(kDialogWidth / 2), static_cast<float>(kDialogHeight / 2)});
    camera.SetViewport(ClipRect(0, 0, kDialogWidth - 1, kDialogHeight - 1));
    camera.SetProjection(kDialogFieldOfView, kDialogWidth, kDialogHeight, kDialogWidth, kDialogHeight);
    camera.SetNear(kDialogNear);
    camera.SetFar(kDialogFar);
    return camera;
}

// The upper end is included: a draw of 32767 gives exactly 1.0, which code that scales the result
// to an index has to allow for.
double Random01() {
    return platform::ProcessRandom().Next() / 32767.0;
}

bool AcceptFaceNode(const DbNodeRecord& record) {
    return dlg_Anim::IsFaceNode(record.name);
}

// Both locks are held until the conversion has returned, and are released on leaving, also when it
// throws.
void CopyInto(CSurface& destination, CSurface& source) {
    SurfaceLock to(destination, Velkgen::kSurfaceLockWrite);
    SurfaceLock from(source, Velkgen::kSurfaceLockRead);
    ConvertSurface(destination, source);
}

void Checkerboard(CSystemMemorySurface& surface) {
    surface.Create(Velkgen::kGeneratedTextureSize, Velkgen::kGeneratedTextureSize,
                   Velkgen::Tol3D_TextureFormat);
    SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
    DrawCheckerboard(surface, Velkgen::kGeneratedTextureCell);
}

// A true-colour TGA read into a new surface of its size in the texture format; false, with the warning
// of a paletted map, when it is paletted. A damaged file throws.
// A map past its bound, named by the bound's warning: taken as a damaged one, without a word more.
struct MapTooLarge : CException {
    MapTooLarge() : CException("too large") {}
};

bool ReadMap(const std::string& path, CSystemMemorySurface& out) {
    TolFileInputStream stream(path, platform::bounds::kTexture);
    // Tested before Opened, so that a file past the bound is reported as too large and not as one
    // that does not open.
    if (stream.TooLarge())
        throw MapTooLarge();
    if (!stream.Opened())
        throw CException(path + ": the file does not open");
    TgaHeader header;
    Velkgen::TgaReadHeader(stream, header, path);
    const CPixelFormat format = TgaPixelFormat(header);
    // The output surface is not touched on this path. An eye image left at width 0 then keeps
    // HasEyes false.
    if (format.Has(Velkgen::kPixelPaletted)) {
        TolDebug_Warning("void dlg_Perso::LoadTextures() ATTENTION: la map %s est en format paletté.",
                         path.c_str());
        return false;
    }
    CSystemMemorySurface picture;
    picture.Create(header.width, header.height, format);
    {
        // The inner block releases this lock before CopyInto locks the same picture again for
        // reading.
        SurfaceLock lock(picture, Velkgen::kSurfaceLockReadWrite);
        Velkgen::TgaRead(stream, header, picture);
    }
    out.Create(header.width, header.height, Velkgen::Tol3D_TextureFormat);
    CopyInto(out, picture);
    return true;
}

} // namespace

Camera& g_DialogCamera() {
    // Built on the first call and shared from then on. Callers get a reference they can write to,
    // and the loading of cameras does overwrite it.
    static Camera camera = MakeDialogCamera();
    return camera;
}

// With "yf", "head.tga" becomes "headyf.tga" and "head" becomes "headyf".
std::string dlg_EyeMapName(const std::string& textureName, const char* variant) {
    const std::size_t dot = textureName.rfind('.');
    if (dot == std::string::npos)
        return textureName + variant;
    return textureName.substr(0, dot) + variant + textureName.substr(dot);
}

// Leaves the three eye images empty, so HasEyes is false and a face with this set does not blink.
void dlg_TextureSet::Generate() {
    name = "Texture générée";
    TextureRecord& texture = textures[name];
    texture.name = name;
    Checkerboard(texture.surface);
}

void dlg_TextureSet::LoadTextures(const std::string& textureName) {
    // Set before anything can fail, so a map that turned out missing or damaged is still found by
    // name in its slot and is not read again for the next face.
    name = textureName;
    TolSound_GereMusik();
    const std::string path = TolFile_GetPathDB(textureName);
    TextureRecord& texture = textures[textureName];
    texture.name = textureName;
    if (!TolFile_Exists(path)) {
        TolDebug_Warning("Map 3d introuvable : %s =>generation cadrillage", path.c_str());
        Velkgen::DebugOut() << "Generating " << textureName << '\n';
        Checkerboard(texture.surface);
        return;
    }
    try {
        Velkgen::DebugOut() << "Loading " << textureName << '\n';
        if (!ReadMap(path, open)) {
            // The set stays in its slot with no texture in it, which is why Blink also tests for
            // an empty map.
            textures.erase(textureName);
            return;
        }
        // The drawn surface is a copy of the open image. Blinking overwrites it, and the untouched
        // original is what brings the open eyes back.
        texture.surface.Create(open.width, open.height, Velkgen::Tol3D_TextureFormat);
        CopyInto(texture.surface, open);
        TolSound_GereMusik();
        // All or nothing: without the "yf" map the "ymf" one is not tried, and a face lacking
        // either keeps its eyes open.
        const std::pair<const char*, CSystemMemorySurface*> variants[] = {{"yf", &closed}, {"ymf", &half}};
        for (const auto& [variant, surface] : variants) {
            const std::string eyes = TolFile_GetPathDB(dlg_EyeMapName(textureName, variant));
            if (!TolFile_Exists(eyes)) {
                TolDebug_Warning("ATTENTION: impossible de trouver la map des yeux fermés :%s", eyes.c_str());
                return;
            }
            if (!ReadMap(eyes, *surface))
                return;
        }
    } catch (const MapTooLarge&) {
        // This handler has to stand before the CException one: MapTooLarge derives from it and
        // would be caught there, with a second warning.
        Checkerboard(texture.surface);
    } catch (const CException& e) {
        // A damaged map is a missing one.
        TolDebug_Warning("Map 3d illisible : %s : %s =>generation cadrillage", path.c_str(), e.what());
        Checkerboard(texture.surface);
    }
}

namespace {

// Makes the character's set of that texture the current one, loading it into the first free slot.
void FindOrLoad(const std::string& textureName) {
    dlg_TextureSlots& slots = *g_TextureSet;
    // Slots are filled from the front without gaps, so the first null one both ends the search and
    // is the place to load into.
    int i = 0;
    for (; i < kDlgTextureSets && slots[i] != nullptr; ++i) {
        if (slots[i]->name == textureName) {
            g_CurrentTextureSet = i;
            return;
        }
    }
    // A map the disc lacks is loaded all the same: the loader names it and draws a checkerboard in its
    // place, where skipping it would leave the face with the set of the previous one.
    if (i == kDlgTextureSets) {
        // The current slot is left as it was, so the face falls back on the set chosen last.
        TolDebug_Warning("dlg_TextureSet::FindOrLoad: plus de place pour la map %s", textureName.c_str());
        return;
    }
    g_CurrentTextureSet = i;
    slots[i] = std::make_unique<dlg_TextureSet>();
    slots[i]->LoadTextures(textureName);
}

} // namespace

dlg_Anim::dlg_Anim() = default;
dlg_Anim::~dlg_Anim() = default;

// "ab-d1" and "body" pass, "ab-g1" does not. Names without a hyphen become scene nodes too, but
// only one holding "-d" can be the face.
bool dlg_Anim::IsFaceNode(std::string_view name) {
    return name.find("-d") != std::string_view::npos || name.find('-') == std::string_view::npos;
}

bool dlg_Anim::LoadDataBase(const std::string& path) {
    debug_log("DIALOG: Lecture du DB %s", path.c_str());
    Velkgen::DebugOut() << "Lecutre du DB " << path << '\n';
    TolSound_GereMusik();
    std::vector<std::uint8_t> bytes;
    if (!Velkgen::Tol3D_ReadFile(path, bytes)) {
        if (!TolFile_ToldTooLarge(path))
            TolDebug_Warning("Fichier 3d inexistant : %s", path.c_str());
        return false;
    }
    TolSound_GereMusik();
    return LoadDataBaseBytes(path, bytes);
}

bool dlg_Anim::LoadDataBaseBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
    try {
        Velkgen::Tol3D_ReadDataBase(path, bytes, database);
        // Meshes are checked before anything is built from them. A bad one throws into the handler
        // below, which empties the database again.
        for (const auto& [key, mesh] : database.meshes)
            CheckMeshRecord(mesh);
    } catch (const CException& e) {
        database.Clear();
        TolDebug_Warning("Fichier 3d incorrect : %s : %s", path.c_str(), e.what());
        return false;
    }

    if (g_TextureSet == nullptr)
        return false;
    dlg_TextureSlots& slots = *g_TextureSet;
    // Each map is looked up once, at its first material. FindOrLoad moves the current slot every
    // time, so with maps A, B, A the calls are A then B, and the face ends up with B's set.
    std::vector<std::string> met;
    for (const auto& [key, material] : database.materials) {
        if (material.textureFile.empty() ||
            std::find(met.begin(), met.end(), material.textureFile) != met.end())
            continue;
        met.push_back(material.textureFile);
        FindOrLoad(material.textureFile);
    }
    if (g_CurrentTextureSet == -1) {
        TolDebug_Warning(
            "void dlg_Anim::LoadDataBase(const string& p_strName) ERREUR: le db %s n'a pas de texture !!",
            path.c_str());
        Velkgen::DebugWarnings() << "Erreur : le db " << path << " n'a pas de texture!!\n";
        int i = 0;
        while (i < kDlgTextureSets && slots[i] != nullptr)
            ++i;
        if (i == kDlgTextureSets) {
            TolDebug_Fatal(
                "void dlg_Anim::LoadDataBase(const string& p_strName) ERREUR: le tableau g_TextureSet[] est "
                "trop petit!!");
            return false;
        }
        slots[i] = std::make_unique<dlg_TextureSet>();
        slots[i]->Generate();
        g_CurrentTextureSet = i;
    }
    // Copied because the global moves on with the next face loaded, while this face goes on
    // blinking and drawing with its own slot.
    textureSet = g_CurrentTextureSet;
    dlg_TextureSet& set = *slots[textureSet];

    try {
        for (const auto& [key, record] : database.materials)
            ConvertDbMaterial(record, materials[record.name], set.textures);
        for (const auto& [key, record] : database.meshes) {
            // The first mesh of a name wins; later records of that name are not built.
            const auto [entry, isNew] = meshes.try_emplace(record.name);
            if (isNew)
                BuildRenderMesh(record, entry->second, materials, Velkgen::kCompileAll);
        }
    } catch (const CException& e) {
        TolDebug_Warning("Fichier 3d incorrect : %s : %s", path.c_str(), e.what());
        return false;
    }

    BuildSceneNodes(database, "", meshes, root, AcceptFaceNode);
    TolSound_GereMusik();
    for (const auto& [key, record] : database.animations) {
        const auto [entry, isNew] = tracks.try_emplace(record.name);
        if (isNew)
            BuildAnimationTrack(record, entry->second);
    }
    // Takes the same filter as BuildSceneNodes, because SetFrame pairs tracks with nodes purely by
    // position. Changing one filter alone would put tracks on the wrong nodes.
    CollectNodeMeshes(database, "", tracks, nodeTracks, AcceptFaceNode);

    // Targets come from the first animation called "morphing" only, and within it the first key of
    // a name is kept.
    for (const auto& [key, record] : database.animations) {
        if (record.name != "morphing")
            continue;
        for (const DbVertexKey& k : record.vertexKeys) {
            const auto [entry, isNew] = targets.try_emplace(k.name);
            if (isNew)
                CopyVertexArray(k.positions, entry->second);
        }
        break;
    }
    TolSound_GereMusik();

    for (const auto& [key, record] : database.cameras) {
        // The shared template is filled from the record and then copied, so g_DialogCamera is left
        // holding the last camera loaded.
        Camera_SetFromDbCamera(record, g_DialogCamera());
        cameras.push_back(g_DialogCamera());
    }

    // The face node names the targets: without one of six characters or more, the face is not morphed
    // or drawn.
    const auto face = std::find_if(root.nodes.begin(), root.nodes.end(), [](const SceneNode& node) {
        return node.name.find("-d") != std::string::npos;
    });
    if (face == root.nodes.end()) {
        TolDebug_Warning("dlg_Anim::LoadDataBase: le db %s n'a pas de noeud -d", path.c_str());
    } else if (face->name.size() < kDlgFaceNameMin || face->mesh == nullptr) {
        TolDebug_Warning("dlg_Anim::LoadDataBase: le db %s n'a pas de visage utilisable (%s)", path.c_str(),
                         face->name.c_str());
    } else {
        // Points into root.nodes, which must not be changed afterwards. It is set only when the
        // node has a mesh, and Draw relies on that.
        faceNode = &*face;
        faceName = face->name;
    }
    return true;
}

void dlg_Anim::SetFrame(int frame) {
    auto track = nodeTracks.begin();
    // Stops at the shorter of the two lists. A null track leaves its node's frame as it is.
    for (auto node = root.nodes.begin(); node != root.nodes.end() && track != nodeTracks.end();
         ++node, ++track)
        if (*track != nullptr)
            ApplyAnimationTrack(**track, static_cast<float>(frame), node->frame, kMaskAll);
}

const std::vector<Vec3>* dlg_Anim::Target(const std::string& name) const {
    const auto found = targets.find(name);
    return found != targets.end() ? &found->second : nullptr;
}

std::string dlg_Anim::TargetName(int mood, char letter) const {
    std::string name = faceName;
    if (name.size() >= kDlgFaceNameMin) {
        // With the face "abc1-d", mood 2 and letter 'o' give "abc2-o". The double modulo keeps the
        // digit in 0 to 9 for negative moods too: 13 gives 3 and -1 gives 9.
        name[3] = static_cast<char>('0' + (mood % 10 + 10) % 10);
        name[5] = letter;
    }
    return name;
}

void dlg_Anim::UpdateMouth(int mood, dlg_LipSync* lipSync, float* mouth, float time) {
    RenderMesh* mesh = FaceMesh();
    if (mesh == nullptr)
        return;
    // With a voice the shape is rebuilt from the 'a' target on each call, so nothing builds up
    // between frames. Without one, the mesh drifts on from its present shape. The array must hold
    // seven weights, one per letter of kDlgMouthLetters.
    if (lipSync != nullptr && mouth != nullptr) {
        lipSync->GetValues(mouth, time);
        if (const auto* base = Target(TargetName(mood, 'a')))
            SetMeshVertices(*base, *mesh);
        float sum = 0.0f;
        for (int i = 0; i < 7; ++i) {
            if (!(mouth[i] > 0.0f))
                continue;
            sum += mouth[i];
            // Dividing by the running sum normalises the weights in one pass. Weights 0.2 and 0.6
            // give steps of 1.0 and 0.75, which as linear blends leave 25% of the first shape and
            // 75% of the second. The 'a' base therefore shows only when no weight is positive or a
            // target is lacking.
            if (const auto* target = Target(TargetName(mood, kDlgMouthLetters[i])))
                MorphMeshVertices(*target, mouth[i] / sum, *mesh);
        }
        Velkgen::RefreshMeshShape(*mesh);
        return;
    }
    // At the default speed of 0.5 the phase reaches 1.0 on every second call, and a new idle
    // letter is picked then.
    mouthPhase += mouthSpeed;
    if (mouthPhase >= 1.0f) {
        mouthPhase -= 1.0f;
        const int k = static_cast<int>(Random01() * 6);
        // Index 6 comes up only when Random01 returns exactly 1.0, so the last letter is next to
        // never chosen.
        idleLetter_ = k >= 0 && k <= 6 ? kDlgMouthLetters[k] : 'a';
    }
    if (const auto* target = Target(TargetName(mood, idleLetter_)))
        MorphMeshVertices(*target, mouthSpeed, *mesh);
    Velkgen::RefreshMeshShape(*mesh);
}

void dlg_Anim::Blink(dlg_TextureSet& set) {
    if (!set.HasEyes() || set.textures.empty())
        return;
    CSurface& face = set.textures.begin()->second.surface;
    // Positive values are the image to show next, negative ones a pause. A hit at 0 sets 3, then
    // successive calls show closed (3), half (2) and open (1). From -25 it takes 25 calls to count
    // back to 0, where the chance is drawn again.
    switch (blink) {
    case 0:
        if (Random01() <= kBlinkChance)
            blink = 3;
        break;
    case 3:
        CopyInto(face, set.closed);
        blink = 2;
        break;
    case 2:
        CopyInto(face, set.half);
        blink = 1;
        break;
    case 1:
        CopyInto(face, set.open);
        blink = -25;
        break;
    case 4:
        CopyInto(face, set.half);
        blink = 3;
        break;
    default:
        ++blink;
        break;
    }
}

void dlg_Anim::DisplayFace(CTPolygonPipeline& pipeline, unsigned long camera, dlg_TextureSlots& sets) {
    // Runs before the camera and mesh tests, so the blink keeps its pace even when nothing is
    // drawn.
    if (textureSet >= 0 && textureSet < kDlgTextureSets && sets[textureSet] != nullptr)
        Blink(*sets[textureSet]);
    if (camera >= cameras.size()) {
        TolDebug_Fatal(
            "void dlg_Anim::DisplayFace(CTPolygonPipeline&,unsigned long) ERROR: numéro de caméra non "
            "valide: %d",
            static_cast<int>(camera));
        return;
    }
    // Draw dereferences the face node and its mesh without a test of its own, so this check has to
    // come first.
    if (FaceMesh() == nullptr)
        return;
    Draw(pipeline, cameras[camera]);
}

void dlg_Anim::Draw(CTPolygonPipeline& p, const Camera& camera) {
    const RenderMesh& mesh = *faceNode->mesh;
    Frame3D& frame = faceNode->frame;
    // Bits 1 and 2 of the projection kind are kept and moved up with the face flags: a kind of 2
    // gives 0x1100200.
    std::uint32_t flags = ((static_cast<std::uint32_t>(camera.ProjectionKind()) & 6) | kFaceFlags) << 8;
    if ((mesh.flags & Velkgen::kMeshReparented) != 0)
        flags += kFaceTwoFrameFlags;
    p.Transform(camera, frame, mesh, flags);
    // Any clip-plane bit left in clipAnd after the transform skips materials, coordinates and
    // faces. EndObject is still called, closing what Transform began.
    if ((p.clipAnd & Velkgen::kClipPlanes) == 0) {
        p.SetupFaceMaterials(mesh, flags);
        // Each step returns further flags that are added for the next one, so the order of these
        // calls matters.
        flags += p.GenerateTexCoords(camera, frame, mesh, flags);
        if ((p.clipAnd & Velkgen::kClipPlanes) == 0) {
            if ((mesh.flags & Velkgen::kMeshRenderVertices) != 0) {
                if (p.colorSource != Velkgen::kColorSourceNone) {
                    flags += p.ColorSourceFlags(camera, frame, mesh, flags);
                    p.colorsInUse = p.vertexColors.data();
                }
                // Tested apart from the colour source, as colorsInUse may already be set without
                // one.
                if (p.colorsInUse != nullptr)
                    flags |= Velkgen::kPipelineColors;
            }
            p.DrawFaces(camera, mesh, flags);
        }
    }
    p.EndObject();
}
