// The records of a loaded scene database (.db): plain values, one per file entry, with the file's
// older layouts already brought to the newest one by the reader (engine/3d/db_reader.h).
#pragma once

#include "engine/3d/bounds.h"
#include "engine/3d/quaternion.h"
#include "engine/3d/vector.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace Velkgen {

// Four floats: a plane (nx, ny, nz, d) with d the dot product of the normal and a point of the plane.
struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 1.0f;
    float w = 0.0f;

    friend bool operator==(const Vec4&, const Vec4&) = default;
};

// Keyed by name in ascending byte order (std::string compares its chars as unsigned bytes).
template <class Record> using DbMap = std::map<std::string, Record>;

struct DbMeshRecord {
    std::string name;
    BoundingVolume boundingVolume; // the radius is computed when read
    std::string secondName;
    std::uint32_t vertexCount = 0;
    std::uint32_t faceCount = 0;
    std::uint32_t cornerCount = 0;           // three per face
    std::vector<std::string> materialNames;  // a face material indexes these
    std::vector<Vec3> positions;             // vertexCount entries
    std::vector<std::uint32_t> extraValues1; // carried
    std::vector<std::uint8_t> faceMaterials; // one per face
    std::vector<std::uint32_t> extraValues2;
    std::vector<std::uint16_t> indices;      // corner c of face f is 3f + c: a position index
    std::vector<std::uint32_t> cornerColors; // 0xAARRGGBB, one per corner
    std::vector<Vec3> cornerNormals;         // one per corner
    std::vector<Vec2> textureCoordinates1;
    std::vector<Vec2> textureCoordinates2;   // carried
    std::vector<Vec2> textureCoordinates3;   // carried
    std::vector<std::uint32_t> extraValues3; // carried
    std::vector<std::uint16_t> extraIndices; // carried
    std::vector<std::uint16_t> facesPerMaterial;
    std::vector<std::string> extraNames;
    std::vector<std::uint8_t> vertexBytes;           // one per position
    std::vector<std::uint16_t> cornerRenderVertices; // one per corner
    std::vector<std::uint16_t> renderVerticesPerMaterial;
    std::vector<std::uint16_t> renderVertexPositions; // one per render vertex: a position index
    std::vector<std::uint16_t> renderVertexNormals;   // one per render vertex: an index into normals
    std::vector<Vec3> normals;
    std::vector<Vec4> facePlanes; // one per face
    std::vector<Vec4> edgePlanes; // one per corner; carried

    // engine/3d/db_build.cpp: the conversion to the newest form.
    void BuildRenderArrays();
    void DropSourceArrays();

    friend bool operator==(const DbMeshRecord&, const DbMeshRecord&) = default;
};

struct DbNodeRecord {
    std::string name;
    std::string meshName;   // empty, or a name the meshes lack: no mesh
    std::string parentName; // empty for a root node
    std::string secondName;
    Quaternion rotation; // relative to the parent
    Vec3 position;
    float scale = 1.0f;
    std::uint32_t nodeFlag = 0;
    std::vector<std::uint32_t> nodeValues;  // carried
    std::vector<Vec2> nodeCoordinates;      // carried
    std::vector<std::string> nodeNames;     // carried
    std::vector<std::uint16_t> nodeIndices; // carried

    friend bool operator==(const DbNodeRecord&, const DbNodeRecord&) = default;
};

struct DbMaterialRecord {
    std::string name;
    std::string secondName;
    std::string textureFile; // empty for none
    std::string text4, text5, text6, text7;
    std::uint32_t color1 = 0, color2 = 0, color3 = 0, color4 = 0; // 0xAARRGGBB
    float value1 = 0.0f;
    float transparency = 0.0f; // opacity is 1 - transparency
    std::uint32_t materialFlags = 0;
    float factor = 0.0f;

    friend bool operator==(const DbMaterialRecord&, const DbMaterialRecord&) = default;
};

// The five spline parameters are carried; only times and values are evaluated.
struct DbSplineParameters {
    float continuity = 0.0f;
    float bias = 0.0f;
    float tension = 0.0f;
    float parameter4 = 0.0f;
    float parameter5 = 0.0f;

    friend bool operator==(const DbSplineParameters&, const DbSplineParameters&) = default;
};

struct DbSplineRotationKey {
    std::int32_t time = 0;
    Quaternion value;
    Quaternion incomingControl;
    Quaternion outgoingControl;
    std::uint32_t keyValue = 0;
    DbSplineParameters parameters;

    friend bool operator==(const DbSplineRotationKey&, const DbSplineRotationKey&) = default;
};

struct DbSplineScaleKey {
    std::int32_t time = 0;
    Vec3 value; // x is the uniform scale
    DbSplineParameters parameters;

    friend bool operator==(const DbSplineScaleKey&, const DbSplineScaleKey&) = default;
};

struct DbSplinePositionKey {
    std::int32_t time = 0;
    Vec3 value;
    Vec3 incomingTangent;
    Vec3 outgoingTangent;
    DbSplineParameters parameters;

    friend bool operator==(const DbSplinePositionKey&, const DbSplinePositionKey&) = default;
};

struct DbVertexKey {
    std::string name;
    std::int32_t time = 0;
    std::vector<Vec3> positions;
    DbSplineParameters parameters;

    friend bool operator==(const DbVertexKey&, const DbVertexKey&) = default;
};

struct DbNoteKey {
    std::int32_t time = 0;
    std::string text;

    friend bool operator==(const DbNoteKey&, const DbNoteKey&) = default;
};

struct DbRotationKey {
    std::int32_t time = 0;
    Quaternion value;

    friend bool operator==(const DbRotationKey&, const DbRotationKey&) = default;
};

struct DbVectorKey {
    std::int32_t time = 0;
    Vec3 value;

    friend bool operator==(const DbVectorKey&, const DbVectorKey&) = default;
};

// Keys stay in file order; evaluation needs each array in ascending time order.
struct DbAnimationRecord {
    std::string name;
    std::uint32_t frameCount = 0;
    std::string secondName;
    std::vector<DbSplineRotationKey> splineRotationKeys;
    std::vector<DbSplineScaleKey> splineScaleKeys;
    std::vector<DbSplinePositionKey> splinePositionKeys;
    std::vector<DbVertexKey> vertexKeys;
    std::vector<DbNoteKey> noteKeys;
    std::vector<DbRotationKey> rotationKeys;
    std::vector<DbVectorKey> scaleKeys;
    std::vector<DbVectorKey> positionKeys;

    friend bool operator==(const DbAnimationRecord&, const DbAnimationRecord&) = default;
};

struct DbCameraRecord {
    std::string name;
    std::string secondName;
    Quaternion rotation;
    Vec3 position;
    float fieldOfView = 0.0f; // radians
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    std::uint32_t cameraValue = 0; // carried

    friend bool operator==(const DbCameraRecord&, const DbCameraRecord&) = default;
};

// Carried; nothing lights a scene from these.
struct DbLightRecord {
    std::string name;
    std::string secondName;
    Quaternion rotation;
    Vec3 position;
    std::uint32_t color1 = 0, color2 = 0, color3 = 0;
    float range = 0.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float coneAngle = 0.0f; // radians
    float intensity = 0.0f;
    std::uint32_t lightFlags = 0;

    friend bool operator==(const DbLightRecord&, const DbLightRecord&) = default;
};

struct DataBase {
    std::uint32_t version = 0;
    DbMap<std::string> texts;
    DbMap<DbMeshRecord> meshes;
    DbMap<DbNodeRecord> nodes;
    DbMap<DbMaterialRecord> materials;
    DbMap<DbAnimationRecord> animations;
    DbMap<DbCameraRecord> cameras;
    DbMap<DbLightRecord> lights;

    // engine/3d/db_build.cpp.
    void Clear();
    // A file the reader refuses leaves the maps empty.
    void Load(std::istream& stream);
    // Converts every mesh to the newest form, once all of them passed the consistency check.
    void Build();

    friend bool operator==(const DataBase&, const DataBase&) = default;
};

} // namespace Velkgen
