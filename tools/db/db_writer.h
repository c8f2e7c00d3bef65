// Writes scene databases (.db): every file version from 0 to 11 and every layout of each record kind,
// from the records given and the record version of each entry. It writes the arrays it is given (face
// normals for meshes of record versions 1-5, precomputed render arrays for newer ones) and computes
// nothing, but for the bounding volume on request (BoundingVolumeOf).
//
// The broken forms tests need: any file version and reserved word, strings of length 0 or without their
// zero byte (DbStringForm), face normals and indices as given however few or wrong, counts larger than
// the data (the offsets of every count written, for SetDbCount), and files cut at any byte (resize).
#pragma once

#include "engine/3d/db_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Velkgen::Tools {

// The newest record versions; mesh records from 8 on, node records from 10 on, material records from 4
// on and animation records from 11 on have the same layout.
inline constexpr std::uint32_t kDbMeshVersion = 8;
inline constexpr std::uint32_t kDbNodeVersion = 10;
inline constexpr std::uint32_t kDbMaterialVersion = 4;
inline constexpr std::uint32_t kDbAnimationVersion = 11;
inline constexpr std::uint32_t kDbFileVersion = 11;

struct DbMeshEntry {
    std::string key;
    std::uint32_t version = kDbMeshVersion;
    DbMeshRecord mesh;
    std::vector<Vec3> faceNormals; // stored by versions 1-5 only, in place of the face planes
};

struct DbNodeEntry {
    std::string key;
    std::uint32_t version = kDbNodeVersion;
    DbNodeRecord node;
};

struct DbMaterialEntry {
    std::string key;
    std::uint32_t version = kDbMaterialVersion;
    DbMaterialRecord material;
};

// Spline keys of versions up to 8 are stored with padding after their value.
struct DbAnimationEntry {
    std::string key;
    std::uint32_t version = kDbAnimationVersion;
    DbAnimationRecord animation;
};

struct DbLegacyEntry {
    std::string key;
    std::vector<std::uint32_t> values;
};

enum class DbStringForm {
    Terminated,   // length n + 1, the bytes and a zero byte
    EmptyAsZero,  // as Terminated, but the empty text as length 0 and no bytes
    Unterminated, // length n and the bytes only
};

// One file: the sections in their order. Cameras and lights are stored from version 2 on, the legacy
// section in versions 3 to 8; a version above 11 gets the version-11 layout after its version word.
struct DbFile {
    std::uint32_t reserved = 0;
    std::uint32_t version = kDbFileVersion;
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<DbMeshEntry> meshes;
    std::vector<DbNodeEntry> nodes;
    std::vector<DbMaterialEntry> materials;
    std::vector<DbAnimationEntry> animations;
    std::vector<std::pair<std::string, DbCameraRecord>> cameras;
    std::vector<std::pair<std::string, DbLightRecord>> lights;
    std::vector<DbLegacyEntry> legacy;

    DbStringForm strings = DbStringForm::Terminated;
    // Items (of zero bytes) in every array that the reader drops, and the byte of the key padding.
    std::uint32_t discardedItems = 0;
    std::uint8_t paddingByte = 0;
};

struct DbBytes {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> countOffsets; // every count word written, in file order
};

DbBytes WriteDbFile(const DbFile& file);

// Every entry of the database under its key, at the newest record versions.
DbFile DbFileOf(const DataBase& db, std::uint32_t fileVersion = kDbFileVersion);

// Overwrites the count word at `offset` (one of DbBytes::countOffsets).
void SetDbCount(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t count);

// The axis-aligned box of the positions, as a bounding volume: centre, unit axes x, y, z, half-lengths
// and the radius of the sphere through the box's corners.
BoundingVolume BoundingVolumeOf(const std::vector<Vec3>& positions);

// The normals of the face planes, for writing a mesh in the older layouts.
std::vector<Vec3> FaceNormalsOf(const DbMeshRecord& mesh);

} // namespace Velkgen::Tools
