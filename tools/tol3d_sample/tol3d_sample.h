// The sample 3D data of the first game's world: a talking head with its eye textures, a prop database
// with a camera, an animation and every kind of material, and the depth image of a sloped floor.
//
// Written into the 3D folder of a data disc ("datas_t2\3d"):
//   dial\h1s1.db   the head (the face node "tet1-dd" under "tete", the animation "morphing" with the 35
//                  mouth targets, two cameras), textures dial\face.tga, faceyf.tga and faceymf.tga
//   dial\mas1.db   the same head for the world's second speaker
//   prop\prop.db   the prop (a camera, an animated node, materials paletted with index 255 keyed,
//                  true-colour, translucent, and one whose texture "missing.tga" has no file), textures
//                  prop\keyed.tga, wood.tga and glass.tga
//   floor.zbf      640 x 480 depths of a floor below a horizon
#pragma once

#include <filesystem>
#include <string>

namespace Velkgen::Tools {

inline constexpr const char* kSampleHeadDb = "h1s1.db"; // in the DB folder without a sub-folder: dial\ .
inline constexpr const char* kSampleSecondHeadDb = "mas1.db";
inline constexpr const char* kSampleHeadTexture = "face.tga";
inline constexpr const char* kSamplePropFolder = "prop\\"; // the DB sub-folder of the prop
inline constexpr const char* kSamplePropDb = "prop.db";
inline constexpr const char* kSampleMissingTexture = "missing.tga";
inline constexpr const char* kSampleFloorZbf = "floor.zbf";
inline constexpr int kSampleFloorWidth = 640;
inline constexpr int kSampleFloorHeight = 480;
inline constexpr int kSampleFloorHorizon = 200;
inline constexpr float kSampleFloorNearest = 0.5f;

// Throws std::runtime_error when a file cannot be written.
void WriteTol3DSample(const std::filesystem::path& folder3d);
// The head alone, as dial\<dbName> with its textures: another character's face on another disc.
void WriteSampleHead(const std::filesystem::path& folder3d, const std::string& dbName);
// The head's database alone, as dial\<dbName>: a further stand of a character whose head is there.
void WriteSampleHeadDatabase(const std::filesystem::path& folder3d, const std::string& dbName);

} // namespace Velkgen::Tools
