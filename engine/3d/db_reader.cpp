/*
 * Decodes a scene database from bytes into the maps of a DataBase. The istream overload of
 * ReadDataBase gathers the bytes, the span overload wraps them in a DbStream, and the DbStream
 * overload reads the file version and then the sections in a fixed order. ReadSection reads a key,
 * finds or creates its record and passes that record to a reader, which branches on its own record
 * version where it has one. Fields are found purely by reading on from the one before, so reads
 * and skips must keep the order and sizes of the file.
 */
#include "engine/3d/db_reader.h"

#include "engine/3d/exception.h"

#include <memory>
#include <string>

namespace Velkgen {

namespace {

// Spline keys of animation records up to this version carry a padding value after their value.
constexpr std::uint32_t kLastPaddedKeyVersion = 8;

// Time 4, value 16, two controls 32, key value 4 and parameters 20 make 76 bytes; the padding of
// older keys adds 16, giving 92. The size here and the offsets in the matching decoder must change
// together.
std::size_t SplineRotationKeyBytes(std::uint32_t keyVersion) {
    return keyVersion <= kLastPaddedKeyVersion ? 92 : 76;
}
// Time 4, value 12 and parameters 20 make 36 bytes, or 48 with 12 bytes of padding.
std::size_t SplineScaleKeyBytes(std::uint32_t keyVersion) {
    return keyVersion <= kLastPaddedKeyVersion ? 48 : 36;
}
// Like the scale key with two 12-byte tangents added: 60 bytes, or 72 with padding.
std::size_t SplinePositionKeyBytes(std::uint32_t keyVersion) {
    return keyVersion <= kLastPaddedKeyVersion ? 72 : 60;
}
// The smallest sizes are lower bounds given to CheckCount along with a count from the file. A
// string or array counts as its 4-byte length alone, as when empty, so a bound must not exceed
// what the shortest valid entry takes.
constexpr std::size_t kSmallestVertexKeyBytes = 4 + 4 + 4 + 20; // empty name and positions
constexpr std::size_t kSmallestNoteKeyBytes = 4 + 4;
constexpr std::size_t kRotationKeyBytes = 4 + 16;
constexpr std::size_t kVectorKeyBytes = 4 + 12;
// Cameras and lights have no record version, so the bound is a full record with two empty names:
// 52 bytes here, 72 for a light.
constexpr std::size_t kSmallestCameraBytes = 4 + 4 + 16 + 12 + 4 * 4;
constexpr std::size_t kSmallestLightBytes = 4 + 4 + 16 + 12 + 9 * 4;
constexpr std::size_t kRecordVersionBytes = 4; // a record of version 0 holds nothing more

// The braces fill the members in declaration order, which ties the order of the five floats in the
// file to the order of the members in DbSplineParameters.
DbSplineParameters LoadParameters(const std::uint8_t* p) {
    return {LoadDbF32(p), LoadDbF32(p + 4), LoadDbF32(p + 8), LoadDbF32(p + 12), LoadDbF32(p + 16)};
}

void ReadParameters(DbStream& s, DbSplineParameters& to, const char* field) {
    to = LoadParameters(s.Take(20, field));
}

// Keys of a fixed size: the whole array is taken at once, then decoded field by field into its place.
void DecodeSplineRotationKey(const std::uint8_t* p, std::uint32_t kv, DbSplineRotationKey& key) {
    key.time = static_cast<std::int32_t>(LoadDbU32(p));
    key.value = LoadDbQuaternion(p + 4);
    // Steps over time and value, and over the 16 padding bytes of older keys, so the offsets below
    // fit both layouts. The parameters then end at 20 + 56 = 76 or 36 + 56 = 92, the full key
    // size.
    p += kv <= kLastPaddedKeyVersion ? 36 : 20;
    key.incomingControl = LoadDbQuaternion(p);
    key.outgoingControl = LoadDbQuaternion(p + 16);
    key.keyValue = LoadDbU32(p + 32);
    key.parameters = LoadParameters(p + 36);
}

void DecodeSplineScaleKey(const std::uint8_t* p, std::uint32_t kv, DbSplineScaleKey& key) {
    key.time = static_cast<std::int32_t>(LoadDbU32(p));
    key.value = LoadDbVec3(p + 4);
    key.parameters = LoadParameters(p + (kv <= kLastPaddedKeyVersion ? 28 : 16));
}

void DecodeSplinePositionKey(const std::uint8_t* p, std::uint32_t kv, DbSplinePositionKey& key) {
    key.time = static_cast<std::int32_t>(LoadDbU32(p));
    key.value = LoadDbVec3(p + 4);
    // Same step as for rotation keys, with 12 bytes of padding.
    p += kv <= kLastPaddedKeyVersion ? 28 : 16;
    key.incomingTangent = LoadDbVec3(p);
    key.outgoingTangent = LoadDbVec3(p + 12);
    key.parameters = LoadParameters(p + 24);
}

// The version is ignored because this layout does not depend on it; the parameter stays so that
// ReadFixedKeyArray can call this like the spline decoders.
void DecodeRotationKey(const std::uint8_t* p, std::uint32_t, DbRotationKey& key) {
    key.time = static_cast<std::int32_t>(LoadDbU32(p));
    key.value = LoadDbQuaternion(p + 4);
}

void DecodeVectorKey(const std::uint8_t* p, std::uint32_t, DbVectorKey& key) {
    key.time = static_cast<std::int32_t>(LoadDbU32(p));
    key.value = LoadDbVec3(p + 4);
}

// keyBytes must match what the decoder covers for this version, since the pointer moves by
// keyBytes and not by what was decoded. Three spline position keys of version 9 are taken as one
// block of 180 bytes and decoded at offsets 0, 60 and 120.
template <class Key, class Decode>
void ReadFixedKeyArray(DbStream& s, std::uint32_t kv, std::vector<Key>& to, std::size_t keyBytes,
                       const char* field, Decode decode) {
    const std::uint32_t count = ReadDbU32(s, field);
    // Checked before the count is used to take bytes or size the vector, because it comes straight
    // from the file.
    s.CheckCount(count, keyBytes, field);
    const std::uint8_t* p = s.Take(std::size_t{count} * keyBytes, field);
    to.resize(count);
    for (Key& key : to) {
        decode(p, kv, key);
        p += keyBytes;
    }
}

// For keys that hold strings or arrays: their lengths differ from key to key, so they are read one
// at a time and the size is just a lower bound.
template <class Key, class ReadKey>
void ReadKeyArray(DbStream& s, std::vector<Key>& to, std::size_t smallestKey, const char* field,
                  ReadKey read) {
    const std::uint32_t count = ReadDbU32(s, field);
    s.CheckCount(count, smallestKey, field);
    // Replaces keys left by an earlier record under the same map key, so the readers start from
    // default keys.
    to.assign(count, Key());
    for (Key& key : to)
        read(key);
}

// Older meshes store face normals; the planes go through each face's first corner.
void ComputeFacePlanes(DbStream& s, DbMeshRecord& mesh, const std::vector<Vec3>& faceNormals,
                       std::size_t normalsOffset, std::size_t indicesOffset) {
    const std::uint32_t faces = mesh.faceCount;
    // The loop below indexes normals and indices up to the face count without checking again, so
    // it depends on Fail not returning. Surplus normals are ignored, and zero faces give an empty
    // plane array.
    if (faceNormals.size() < faces)
        s.Fail(normalsOffset, "face normals",
               std::to_string(faceNormals.size()) + " face normals for " + std::to_string(faces) + " faces");
    // Dividing the size avoids multiplying the 32-bit face count by 3, which could wrap. Seven
    // indices are enough for two faces but not for three.
    if (mesh.indices.size() / 3 < faces)
        s.Fail(indicesOffset, "indices",
               std::to_string(mesh.indices.size()) + " indices for " + std::to_string(faces) + " faces");
    mesh.facePlanes.resize(faces);
    for (std::uint32_t f = 0; f < faces; ++f) {
        const std::uint16_t first = mesh.indices[3 * std::size_t{f}];
        // The reported offset skips the array's 4-byte count and 6 bytes (three 16-bit indices)
        // per earlier face: face 2 is reported 16 bytes past the array's start.
        if (first >= mesh.positions.size())
            s.Fail(indicesOffset + 4 + 6 * std::size_t{f}, "indices",
                   "index " + std::to_string(first) + " of face " + std::to_string(f) + " past the " +
                       std::to_string(mesh.positions.size()) + " positions");
        const Vec3& n = faceNormals[f];
        // The fourth component is the dot product itself, not its negative: a point lies on the
        // plane when its dot product with the normal equals it. Normal (0, 1, 0) and first corner
        // (5, 2, 7) give (0, 1, 0, 2).
        mesh.facePlanes[f] = {n.x, n.y, n.z, DotVec3(n, mesh.positions[first])};
    }
}

template <class Record, class ReadRecord>
void ReadSection(DbStream& s, const char* section, DbMap<Record>& map, std::size_t smallestRecord,
                 ReadRecord read) {
    s.SetSection(section);
    const std::uint32_t count = ReadDbU32(s, "entry count");
    // An entry takes at least the 4-byte length of its key plus the smallest record.
    s.CheckCount(count, 4 + smallestRecord, "entry count");
    std::string key;
    for (std::uint32_t i = 0; i < count; ++i) {
        // While the next key is being read, the previous entry's key must not stand as the current
        // one.
        s.SetKey(nullptr);
        ReadDbString(s, key, "key");
        // A key met again reads into the record already there.
        const auto entry = map.try_emplace(map.end(), std::move(key));
        // Points at the key held in the map, because the local string may have been moved from.
        s.SetKey(&entry->first);
        read(s, entry->second);
    }
}

// The values are read past and dropped. Nothing follows this section, but consuming it lets the
// span overload of ReadDataBase count its bytes.
void SkipLegacySection(DbStream& s) {
    s.SetSection("legacy");
    const std::uint32_t count = ReadDbU32(s, "entry count");
    s.CheckCount(count, 4 + 4, "entry count");
    std::string key;
    for (std::uint32_t i = 0; i < count; ++i) {
        s.SetKey(nullptr);
        ReadDbString(s, key, "key");
        s.SetKey(&key);
        SkipDbArray(s, 4, "values");
    }
}

} // namespace

// The record version selects the layout: base arrays from 1, render arrays from 4, stored planes
// from 6. Versions 4 and 5 therefore carry render arrays and still need their planes computed.
void ReadDbMeshRecord(DbStream& s, DbMeshRecord& m) {
    const std::uint32_t rv = ReadDbU32(s, "record version");
    std::vector<Vec3> faceNormals;
    // Both offsets get a value here so that ComputeFacePlanes has a position to report for version
    // 0, which reads neither array.
    std::size_t normalsOffset = s.Offset();
    std::size_t indicesOffset = s.Offset();
    if (rv >= 1) {
        ReadDbString(s, m.name, "name");
        ReadDbString(s, m.secondName, "second name");
        ReadDbBoundingVolume(s, m.boundingVolume, "bounding volume");
        m.vertexCount = ReadDbU32(s, "vertex count");
        m.faceCount = ReadDbU32(s, "face count");
        m.cornerCount = ReadDbU32(s, "corner count");
        ReadDbStringArray(s, m.materialNames, "material names");
        ReadDbVec3Array(s, m.positions, "positions");
        ReadDbU32Array(s, m.extraValues1, "extra values 1");
        // Arrays no longer kept must still be consumed in older records; otherwise the next array
        // would take its count from the wrong bytes.
        if (rv <= 7)
            SkipDbArray(s, 2, "discarded 16-bit values");
        ReadDbByteArray(s, m.faceMaterials, "face materials");
        if (rv <= 5) {
            normalsOffset = s.Offset();
            ReadDbVec3Array(s, faceNormals, "face normals");
        }
        ReadDbU32Array(s, m.extraValues2, "extra values 2");
        // Taken before the array's count is read; ComputeFacePlanes adds the 4 bytes of that count
        // itself.
        indicesOffset = s.Offset();
        ReadDbU16Array(s, m.indices, "indices");
        ReadDbU32Array(s, m.cornerColors, "corner colours");
        ReadDbVec3Array(s, m.cornerNormals, "corner normals");
        ReadDbVec2Array(s, m.textureCoordinates1, "texture coordinates 1");
        ReadDbVec2Array(s, m.textureCoordinates2, "texture coordinates 2");
        ReadDbVec2Array(s, m.textureCoordinates3, "texture coordinates 3");
        ReadDbU32Array(s, m.extraValues3, "extra values 3");
        if (rv <= 5)
            SkipDbArray(s, 12, "discarded vectors");
    }
    if (rv >= 4) {
        ReadDbU16Array(s, m.extraIndices, "extra indices");
        ReadDbU16Array(s, m.facesPerMaterial, "faces per material");
        if (rv <= 5)
            SkipDbArray(s, 4, "discarded 32-bit values");
        ReadDbStringArray(s, m.extraNames, "extra names");
        ReadDbByteArray(s, m.vertexBytes, "vertex bytes");
        ReadDbU16Array(s, m.cornerRenderVertices, "corner render vertices");
        ReadDbU16Array(s, m.renderVerticesPerMaterial, "render vertices per material");
        ReadDbU16Array(s, m.renderVertexPositions, "render vertex positions");
        ReadDbU16Array(s, m.renderVertexNormals, "render vertex normals");
        ReadDbVec3Array(s, m.normals, "normals");
        if (rv == 5)
            SkipDbArray(s, 2, "discarded render values");
    }
    if (rv >= 6) {
        ReadDbVec4Array(s, m.facePlanes, "face planes");
        ReadDbVec4Array(s, m.edgePlanes, "edge planes");
    } else {
        // Has to come after the positions and indices are read, as it uses both. No edge planes
        // are produced for these versions.
        ComputeFacePlanes(s, m, faceNormals, normalsOffset, indicesOffset);
    }
}

void ReadDbNodeRecord(DbStream& s, DbNodeRecord& n) {
    const std::uint32_t rv = ReadDbU32(s, "record version");
    if (rv >= 1) {
        ReadDbString(s, n.name, "name");
        ReadDbString(s, n.secondName, "second name");
        ReadDbString(s, n.meshName, "mesh name");
        ReadDbString(s, n.parentName, "parent name");
        n.rotation = ReadDbQuaternion(s, "rotation");
        n.position = ReadDbVec3(s, "position");
        n.scale = ReadDbF32(s, "scale");
    }
    // Assigned for older versions too, so a record met again under the same key does not keep the
    // earlier flag.
    n.nodeFlag = rv >= 7 ? ReadDbU32(s, "node flag") : 0;
    if (rv >= 9)
        ReadDbU32Array(s, n.nodeValues, "node values");
    if (rv >= 10) {
        ReadDbVec2Array(s, n.nodeCoordinates, "node coordinates");
        ReadDbStringArray(s, n.nodeNames, "node names");
        ReadDbU16Array(s, n.nodeIndices, "node indices");
    }
}

void ReadDbMaterialRecord(DbStream& s, DbMaterialRecord& m) {
    const std::uint32_t rv = ReadDbU32(s, "record version");
    if (rv >= 1) {
        ReadDbString(s, m.name, "name");
        ReadDbString(s, m.secondName, "second name");
        ReadDbString(s, m.textureFile, "texture file");
        ReadDbString(s, m.text4, "text 4");
        ReadDbString(s, m.text5, "text 5");
        ReadDbString(s, m.text6, "text 6");
        ReadDbString(s, m.text7, "text 7");
        // The seven 4-byte fields are taken as one block of 28 bytes; the offsets below must add
        // up to that size.
        const std::uint8_t* p = s.Take(4 * 4 + 3 * 4, "colours, value 1, transparency and flags");
        m.color1 = LoadDbU32(p);
        m.color2 = LoadDbU32(p + 4);
        m.color3 = LoadDbU32(p + 8);
        m.color4 = LoadDbU32(p + 12);
        m.value1 = LoadDbF32(p + 16);
        m.transparency = LoadDbF32(p + 20);
        m.materialFlags = LoadDbU32(p + 24);
    }
    // Older records get the neutral factor 1, again overwriting what an earlier record with this
    // key had set.
    m.factor = rv >= 4 ? ReadDbF32(s, "factor") : 1.0f;
}

// The single-key readers use the same size functions and decoders as the array path, so a layout
// change reaches both.
void ReadDbSplineRotationKey(DbStream& s, std::uint32_t kv, DbSplineRotationKey& key) {
    DecodeSplineRotationKey(s.Take(SplineRotationKeyBytes(kv), "spline rotation key"), kv, key);
}

void ReadDbSplineScaleKey(DbStream& s, std::uint32_t kv, DbSplineScaleKey& key) {
    DecodeSplineScaleKey(s.Take(SplineScaleKeyBytes(kv), "spline scale key"), kv, key);
}

void ReadDbSplinePositionKey(DbStream& s, std::uint32_t kv, DbSplinePositionKey& key) {
    DecodeSplinePositionKey(s.Take(SplinePositionKeyBytes(kv), "spline position key"), kv, key);
}

void ReadDbVertexKey(DbStream& s, DbVertexKey& key) {
    ReadDbString(s, key.name, "vertex key name");
    key.time = ReadDbI32(s, "vertex key time");
    ReadDbVec3Array(s, key.positions, "vertex key positions");
    ReadParameters(s, key.parameters, "vertex key parameters");
}

void ReadDbNoteKey(DbStream& s, DbNoteKey& key) {
    key.time = ReadDbI32(s, "note key time");
    ReadDbString(s, key.text, "note key text");
}

void ReadDbRotationKey(DbStream& s, DbRotationKey& key) {
    // The 0 is a placeholder for the version, which this decoder ignores.
    DecodeRotationKey(s.Take(kRotationKeyBytes, "rotation key"), 0, key);
}

void ReadDbVectorKey(DbStream& s, DbVectorKey& key) {
    DecodeVectorKey(s.Take(kVectorKeyBytes, "vector key"), 0, key);
}

void ReadDbAnimationRecord(DbStream& s, DbAnimationRecord& a) {
    // This version decides which arrays are present and also, through the size functions and
    // decoders, whether spline keys are padded.
    const std::uint32_t kv = ReadDbU32(s, "record version");
    if (kv >= 1) {
        ReadDbString(s, a.name, "name");
        ReadDbString(s, a.secondName, "second name");
        a.frameCount = ReadDbU32(s, "frame count");
        ReadFixedKeyArray(s, kv, a.splineRotationKeys, SplineRotationKeyBytes(kv), "spline rotation keys",
                          DecodeSplineRotationKey);
        ReadFixedKeyArray(s, kv, a.splineScaleKeys, SplineScaleKeyBytes(kv), "spline scale keys",
                          DecodeSplineScaleKey);
        ReadFixedKeyArray(s, kv, a.splinePositionKeys, SplinePositionKeyBytes(kv), "spline position keys",
                          DecodeSplinePositionKey);
        ReadKeyArray(s, a.vertexKeys, kSmallestVertexKeyBytes, "vertex keys",
                     [&](DbVertexKey& k) { ReadDbVertexKey(s, k); });
    }
    if (kv >= 4)
        ReadKeyArray(s, a.noteKeys, kSmallestNoteKeyBytes, "note keys",
                     [&](DbNoteKey& k) { ReadDbNoteKey(s, k); });
    if (kv >= 11) {
        ReadFixedKeyArray(s, kv, a.rotationKeys, kRotationKeyBytes, "rotation keys", DecodeRotationKey);
        ReadFixedKeyArray(s, kv, a.scaleKeys, kVectorKeyBytes, "scale keys", DecodeVectorKey);
        ReadFixedKeyArray(s, kv, a.positionKeys, kVectorKeyBytes, "position keys", DecodeVectorKey);
    }
}

void ReadDbCameraRecord(DbStream& s, DbCameraRecord& c) {
    ReadDbString(s, c.name, "name");
    ReadDbString(s, c.secondName, "second name");
    // One block of 44 bytes: the quaternion at 0, the position at 16, then four 4-byte fields from
    // 28 on.
    const std::uint8_t* p = s.Take(16 + 12 + 4 * 4, "rotation, position, field of view, near, far and value");
    c.rotation = LoadDbQuaternion(p);
    c.position = LoadDbVec3(p + 16);
    c.fieldOfView = LoadDbF32(p + 28);
    c.nearPlane = LoadDbF32(p + 32);
    c.farPlane = LoadDbF32(p + 36);
    c.cameraValue = LoadDbU32(p + 40);
}

void ReadDbLightRecord(DbStream& s, DbLightRecord& l) {
    ReadDbString(s, l.name, "name");
    ReadDbString(s, l.secondName, "second name");
    // One block of 64 bytes, with the nine 4-byte fields starting at 28 after rotation and
    // position.
    const std::uint8_t* p = s.Take(16 + 12 + 9 * 4, "rotation, position, colours, range, cone and flags");
    l.rotation = LoadDbQuaternion(p);
    l.position = LoadDbVec3(p + 16);
    l.color1 = LoadDbU32(p + 28);
    l.color2 = LoadDbU32(p + 32);
    l.color3 = LoadDbU32(p + 36);
    l.range = LoadDbF32(p + 40);
    l.attenuation1 = LoadDbF32(p + 44);
    l.attenuation2 = LoadDbF32(p + 48);
    l.coneAngle = LoadDbF32(p + 52);
    l.intensity = LoadDbF32(p + 56);
    l.lightFlags = LoadDbU32(p + 60);
}

void ReadDataBase(DbStream& s, DataBase& db) {
    StreamSkipU32(s, "reserved word");
    const std::uint32_t version = ReadDbU32(s, "file version");
    // Stored before the check, so a file refused as too new still leaves its version number in the
    // database.
    db.version = version;
    if (version > kDbNewestVersion)
        throw CException(kInvalidDbFile);
    if (version >= 1) {
        // The smallest text is an empty one, which is just its 4-byte length.
        ReadSection(s, "texts", db.texts, 4,
                    [](DbStream& st, std::string& text) { ReadDbString(st, text, "text"); });
        ReadSection(s, "meshes", db.meshes, kRecordVersionBytes, ReadDbMeshRecord);
        ReadSection(s, "nodes", db.nodes, kRecordVersionBytes, ReadDbNodeRecord);
        ReadSection(s, "materials", db.materials, kRecordVersionBytes, ReadDbMaterialRecord);
        ReadSection(s, "animations", db.animations, kRecordVersionBytes, ReadDbAnimationRecord);
    }
    if (version >= 2) {
        ReadSection(s, "cameras", db.cameras, kSmallestCameraBytes, ReadDbCameraRecord);
        ReadSection(s, "lights", db.lights, kSmallestLightBytes, ReadDbLightRecord);
    }
    // Files from version 9 on do not have this section.
    if (version >= 3 && version <= 8)
        SkipLegacySection(s);
}

// Returns the number of bytes consumed, so bytes after the last section are not an error and a
// caller can go on from there.
std::size_t ReadDataBase(std::span<const std::uint8_t> bytes, DataBase& db, std::string_view fileName) {
    DbStream s(bytes.data(), bytes.size(), fileName);
    ReadDataBase(s, db);
    return bytes.size() - s.Left();
}

void ReadDataBase(std::istream& stream, DataBase& db, std::string_view fileName) {
    // One read of what the stream holds when its size is known, else read on in blocks.
    const std::istream::pos_type start = stream.tellg();
    // Measuring needs a stream that can tell its position and seek; when either fails, control
    // falls through to the block loop.
    if (start != std::istream::pos_type(-1) && stream.seekg(0, std::ios::end)) {
        const std::istream::pos_type end = stream.tellg();
        stream.seekg(start);
        // Counts from the current position, not from the start of the stream. An end at or before
        // it gives 0.
        const std::size_t known = end > start ? static_cast<std::size_t>(end - start) : 0;
        const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(known);
        stream.read(reinterpret_cast<char*>(bytes.get()), static_cast<std::streamsize>(known));
        // The buffer starts uninitialised and the read may come up short, so the span covers just
        // the bytes that arrived.
        ReadDataBase(std::span<const std::uint8_t>(bytes.get(), static_cast<std::size_t>(stream.gcount())),
                     db, fileName);
        return;
    }
    // A failed tell or seek leaves the fail bit set, which would end the loop below before its
    // first read.
    stream.clear();
    std::vector<std::uint8_t> bytes;
    std::size_t size = 0;
    constexpr std::size_t kBlock = 1 << 16;
    while (stream) {
        bytes.resize(size + kBlock);
        stream.read(reinterpret_cast<char*>(bytes.data() + size), kBlock);
        // The last read usually comes up short and sets the fail bit, yet its bytes count. 70,000
        // bytes arrive as 65,536 and 4,464; the vector is then 131,072 long, so the span must use
        // size.
        size += static_cast<std::size_t>(stream.gcount());
    }
    ReadDataBase(std::span<const std::uint8_t>(bytes.data(), size), db, fileName);
}

} // namespace Velkgen
