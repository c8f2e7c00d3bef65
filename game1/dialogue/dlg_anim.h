// Talking heads: the face of one stand of a character, a scene database whose nodes follow the body
// video's frame, whose face mesh is morphed towards the mouth targets of the voice and drawn through the
// dialogue's own pipeline with one of its cameras; and the face's texture map with its closed-eyes and
// half-closed-eyes variants, which the face blinks through.
#pragma once

#include "engine/3d/camera.h"
#include "engine/3d/db_records.h"
#include "engine/3d/render_material.h"
#include "engine/3d/surface.h"
#include "engine/pipeline/polygon_pipeline.h"
#include "engine/tol3d/scene_nodes.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kDlgTextureSets = 8;
inline constexpr int kDlgStandCount = 8;
// The mouth shapes in the order of the lip-sync matrix's columns.
inline constexpr const char* kDlgMouthLetters = "diaobsv";
// A face node's name holds "-d" and at least this many characters (the mood and the mouth letter are
// its fourth and sixth).
inline constexpr std::size_t kDlgFaceNameMin = 6;

class dlg_TextureSet {
public:
    std::string name;
    std::map<std::string, Velkgen::TextureRecord> textures;
    Velkgen::CSystemMemorySurface open;
    Velkgen::CSystemMemorySurface closed;
    Velkgen::CSystemMemorySurface half;

    // The 32 x 32 checkerboard under "Texture générée".
    void Generate();
    // Loads the map of that name from the 3D database folder, and its eye variants.
    void LoadTextures(const std::string& textureName);
    // True when all three eye images are there.
    bool HasEyes() const { return open.width != 0 && closed.width != 0 && half.width != 0; }
};

using dlg_TextureSlots = std::unique_ptr<dlg_TextureSet>[kDlgTextureSets];

// The slots of the character whose face is being loaded, and the slot the face uses (-1 before).
extern dlg_TextureSlots* g_TextureSet;
extern std::int32_t g_CurrentTextureSet;

// The template of the face cameras: the dialogue's screen, 76 degrees, near 1.5, far 50000.
Velkgen::Camera& g_DialogCamera();

// The file names of a map's eye variants: "yf" or "ymf" before the last '.', or at the end without one.
std::string dlg_EyeMapName(const std::string& textureName, const char* variant);

class dlg_Anim {
public:
    dlg_Anim();
    ~dlg_Anim();
    dlg_Anim(const dlg_Anim&) = delete;
    dlg_Anim& operator=(const dlg_Anim&) = delete;

    // Loads one face with the texture sets in g_TextureSet; false, with a warning, when the file is
    // missing or damaged (the face is then unusable).
    bool LoadDataBase(const std::string& path);
    // From the file's bytes already read.
    bool LoadDataBaseBytes(const std::string& path, std::span<const std::uint8_t> bytes);

    void SetFrame(int frame);
    void ResetMouth() { mouthPhase = 0.0f; }
    void UpdateMouth(int mood, class dlg_LipSync* lipSync, float* mouth, float time);
    void DisplayFace(Velkgen::CTPolygonPipeline& pipeline, unsigned long camera, dlg_TextureSlots& sets);
    static bool IsFaceNode(std::string_view name);

    std::size_t GetCameraCount() const { return cameras.size(); }
    // The face mesh, null without a usable face node.
    Velkgen::RenderMesh* FaceMesh() const { return faceNode != nullptr ? faceNode->mesh : nullptr; }
    // A target of the face, null when it has none of that name.
    const std::vector<Velkgen::Vec3>* Target(const std::string& name) const;
    // The name of the target for the mood digit and the mouth letter.
    std::string TargetName(int mood, char letter) const;

    Velkgen::DataBase database;
    std::map<std::string, Velkgen::RenderMaterial> materials;
    Velkgen::MeshRegistry meshes;
    Velkgen::SceneRoot root;
    Velkgen::AnimationMap tracks;
    std::vector<Velkgen::AnimationTrack*> nodeTracks;
    std::map<std::string, std::vector<Velkgen::Vec3>> targets;
    Velkgen::SceneNode* faceNode = nullptr;
    std::string faceName;
    std::deque<Velkgen::Camera> cameras;
    std::int32_t textureSet = -1;
    std::int32_t blink = 1;
    float mouthPhase = 0.0f;
    float mouthSpeed = 0.5f;

private:
    void Blink(dlg_TextureSet& set);
    char idleLetter_ = 'a'; // the shape the idle mouth drifts towards
    void Draw(Velkgen::CTPolygonPipeline& pipeline, const Velkgen::Camera& camera);
};
