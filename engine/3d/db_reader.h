// Reads a scene database (.db) into a DataBase: every file version from 0 to 11 and every older layout of
// each record kind, brought to the newest layout (fields an older layout lacks get their defaults, or the
// values the format fixes for them).
//
// A version above 11 throws CException "Load, invalid .db file" and leaves the database as it was but for
// its version. Any other damage (a file cut short, a count or length larger than the bytes left, mesh
// faces whose normals or first corners are missing) throws CException starting "Load, invalid .db file"
// that names the file, the record and the byte offset; the database then holds what was read before.
#pragma once

#include "engine/3d/db_records.h"
#include "engine/3d/db_stream.h"

#include <cstdint>
#include <istream>
#include <span>
#include <string_view>

namespace Velkgen {

inline constexpr std::uint32_t kDbNewestVersion = 11;

// Reads the rest of the stream once, then the file from those bytes.
void ReadDataBase(std::istream& stream, DataBase& db, std::string_view fileName = {});
// The bytes' reader returns how many of them the database took: the rest is not read.
std::size_t ReadDataBase(std::span<const std::uint8_t> bytes, DataBase& db, std::string_view fileName = {});
void ReadDataBase(DbStream& s, DataBase& db);

// One record each, after its entry key; mesh, node, material and animation records start with their
// record version.
void ReadDbMeshRecord(DbStream& s, DbMeshRecord& mesh);
void ReadDbNodeRecord(DbStream& s, DbNodeRecord& node);
void ReadDbMaterialRecord(DbStream& s, DbMaterialRecord& material);
void ReadDbAnimationRecord(DbStream& s, DbAnimationRecord& animation);
void ReadDbCameraRecord(DbStream& s, DbCameraRecord& camera);
void ReadDbLightRecord(DbStream& s, DbLightRecord& light);

// Keys under the version of the animation record that holds them.
void ReadDbSplineRotationKey(DbStream& s, std::uint32_t keyVersion, DbSplineRotationKey& key);
void ReadDbSplineScaleKey(DbStream& s, std::uint32_t keyVersion, DbSplineScaleKey& key);
void ReadDbSplinePositionKey(DbStream& s, std::uint32_t keyVersion, DbSplinePositionKey& key);
void ReadDbVertexKey(DbStream& s, DbVertexKey& key);
void ReadDbNoteKey(DbStream& s, DbNoteKey& key);
void ReadDbRotationKey(DbStream& s, DbRotationKey& key);
void ReadDbVectorKey(DbStream& s, DbVectorKey& key);

} // namespace Velkgen
