/*
 * Serialises a database into the bytes of a .db file, and offers helpers to prepare its input and
 * alter its output. WriteDbFile sends each section through one Writer, which appends bytes and
 * notes where every array and section count lies. The file version decides which sections exist,
 * while each versioned record's own number decides which of its fields are written. The format has
 * no field tags, so the order of the calls is the layout: moving or dropping one shifts everything
 * after it. SetDbCount can later overwrite a count at one of the noted offsets.
 */
#include "tools/db/db_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Velkgen::Tools {

namespace {

// Append-only output plus the settings that hold for the whole file. Multi-byte values go out
// lowest byte first whatever the host's byte order, so 0x12345678 becomes 78 56 34 12.
class Writer {
public:
    Writer(DbStringForm strings, std::uint32_t discardedItems, std::uint8_t paddingByte)
        : strings_(strings), discardedItems_(discardedItems), paddingByte_(paddingByte) {}

    DbBytes out;

    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U16(std::uint16_t v) {
        out.bytes.push_back(static_cast<std::uint8_t>(v));
        out.bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
    // The offset is noted before the number is written, so it points at the count's first byte.
    // String lengths go through U32 directly and are therefore not among the offsets.
    void Count(std::size_t n) {
        out.countOffsets.push_back(out.bytes.size());
        U32(static_cast<std::uint32_t>(n));
    }
    void V2(const Vec2& v) {
        F32(v.x);
        F32(v.y);
    }
    void V3(const Vec3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void V4(const Vec4& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
        F32(v.w);
    }
    void Q(const Quaternion& q) {
        F32(q.x);
        F32(q.y);
        F32(q.z);
        F32(q.w);
    }
    void Padding(std::size_t bytes) { out.bytes.insert(out.bytes.end(), bytes, paddingByte_); }

    // The length includes the terminator when there is one. "ab" is written as 3, 'a', 'b', 0 when
    // terminated and as 2, 'a', 'b' when not. An empty text gives 1 and a zero byte under
    // Terminated, but just a length of 0 under EmptyAsZero.
    void String(const std::string& text) {
        const bool terminated =
            strings_ == DbStringForm::Terminated || (strings_ == DbStringForm::EmptyAsZero && !text.empty());
        U32(static_cast<std::uint32_t>(text.size() + (terminated ? 1 : 0)));
        out.bytes.insert(out.bytes.end(), text.begin(), text.end());
        if (terminated)
            out.bytes.push_back(0);
    }

    template <class Item, class Put> void Array(const std::vector<Item>& items, Put put) {
        Count(items.size());
        for (const Item& item : items)
            put(*this, item);
    }
    // An array the reader drops: the requested number of zero items.
    void Discarded(std::size_t itemBytes) {
        // The count is written even when it is 0, since the array still has its place in the
        // layout. Three items of 12 bytes give the count 3 and 36 zero bytes.
        Count(discardedItems_);
        out.bytes.insert(out.bytes.end(), std::size_t{discardedItems_} * itemBytes, 0);
    }

    // Writes 15 floats, 60 bytes: the centre, then each axis directly followed by its half length.
    // The radius is not stored. The parameter type is qualified because this method hides the
    // type's name inside the class.
    void BoundingVolume(const Velkgen::BoundingVolume& b) {
        V3(b.centre);
        for (int axis = 0; axis < 3; ++axis) {
            V3(b.axes[axis]);
            F32(b.halfLengths[axis]);
        }
    }

    void Parameters(const DbSplineParameters& p) {
        F32(p.continuity);
        F32(p.bias);
        F32(p.tension);
        F32(p.parameter4);
        F32(p.parameter5);
    }

private:
    DbStringForm strings_;
    std::uint32_t discardedItems_;
    std::uint8_t paddingByte_;
};

void PutU32(Writer& w, std::uint32_t v) {
    w.U32(v);
}
void PutU16(Writer& w, std::uint16_t v) {
    w.U16(v);
}
void PutByte(Writer& w, std::uint8_t v) {
    w.out.bytes.push_back(v);
}
void PutV2(Writer& w, const Vec2& v) {
    w.V2(v);
}
void PutV3(Writer& w, const Vec3& v) {
    w.V3(v);
}
void PutV4(Writer& w, const Vec4& v) {
    w.V4(v);
}
void PutString(Writer& w, const std::string& s) {
    w.String(s);
}

// A version 0 record consists of its version number alone. Versions 1 to 3 end after the first
// block, 4 and 5 add the second, and from 6 on the planes follow. The discarded arrays sit between
// live ones, so their version tests must stay exactly where they are.
void WriteMesh(Writer& w, const DbMeshEntry& e) {
    const std::uint32_t rv = e.version;
    const DbMeshRecord& m = e.mesh;
    w.U32(rv);
    if (rv >= 1) {
        w.String(m.name);
        w.String(m.secondName);
        w.BoundingVolume(m.boundingVolume);
        // These three numbers are written as the record holds them and are not compared with the
        // array sizes; MeshBuilder::Finish sets them to match.
        w.U32(m.vertexCount);
        w.U32(m.faceCount);
        w.U32(m.cornerCount);
        w.Array(m.materialNames, PutString);
        w.Array(m.positions, PutV3);
        w.Array(m.extraValues1, PutU32);
        if (rv <= 7)
            w.Discarded(2);
        w.Array(m.faceMaterials, PutByte);
        // Up to version 5 the normals come from the entry, not from the record; from 6 on
        // facePlanes carries them instead. FaceNormalsOf makes the one from the other.
        if (rv <= 5)
            w.Array(e.faceNormals, PutV3);
        w.Array(m.extraValues2, PutU32);
        w.Array(m.indices, PutU16);
        w.Array(m.cornerColors, PutU32);
        w.Array(m.cornerNormals, PutV3);
        w.Array(m.textureCoordinates1, PutV2);
        w.Array(m.textureCoordinates2, PutV2);
        w.Array(m.textureCoordinates3, PutV2);
        w.Array(m.extraValues3, PutU32);
        if (rv <= 5)
            w.Discarded(12);
    }
    if (rv >= 4) {
        w.Array(m.extraIndices, PutU16);
        w.Array(m.facesPerMaterial, PutU16);
        if (rv <= 5)
            w.Discarded(4);
        w.Array(m.extraNames, PutString);
        w.Array(m.vertexBytes, PutByte);
        w.Array(m.cornerRenderVertices, PutU16);
        w.Array(m.renderVerticesPerMaterial, PutU16);
        w.Array(m.renderVertexPositions, PutU16);
        w.Array(m.renderVertexNormals, PutU16);
        w.Array(m.normals, PutV3);
        if (rv == 5)
            w.Discarded(2);
    }
    if (rv >= 6) {
        w.Array(m.facePlanes, PutV4);
        w.Array(m.edgePlanes, PutV4);
    }
}

// Versions 1 to 6 end with the scale. Version 7 adds the flag, 9 the values, and 10 the last three
// arrays; each later version keeps what the earlier ones wrote.
void WriteNode(Writer& w, const DbNodeEntry& e) {
    const std::uint32_t rv = e.version;
    const DbNodeRecord& n = e.node;
    w.U32(rv);
    if (rv >= 1) {
        w.String(n.name);
        w.String(n.secondName);
        w.String(n.meshName);
        w.String(n.parentName);
        w.Q(n.rotation);
        w.V3(n.position);
        w.F32(n.scale);
    }
    if (rv >= 7)
        w.U32(n.nodeFlag);
    if (rv >= 9)
        w.Array(n.nodeValues, PutU32);
    if (rv >= 10) {
        w.Array(n.nodeCoordinates, PutV2);
        w.Array(n.nodeNames, PutString);
        w.Array(n.nodeIndices, PutU16);
    }
}

void WriteMaterial(Writer& w, const DbMaterialEntry& e) {
    const std::uint32_t rv = e.version;
    const DbMaterialRecord& m = e.material;
    w.U32(rv);
    if (rv >= 1) {
        for (const std::string* text :
             {&m.name, &m.secondName, &m.textureFile, &m.text4, &m.text5, &m.text6, &m.text7})
            w.String(*text);
        for (std::uint32_t color : {m.color1, m.color2, m.color3, m.color4})
            w.U32(color);
        w.F32(m.value1);
        w.F32(m.transparency);
        w.U32(m.materialFlags);
    }
    // The factor exists only from version 4 on; older material records end with the flags.
    if (rv >= 4)
        w.F32(m.factor);
}

void WriteAnimation(Writer& w, const DbAnimationEntry& e) {
    const std::uint32_t kv = e.version;
    // Up to version 8 each spline key has filler as large as its value right behind that value: 16
    // bytes for a rotation, 12 for a scale or position. A spline rotation key thus takes 92 bytes
    // instead of 76, a position key 72 instead of 60. Vertex keys get none.
    const bool padded = kv <= 8;
    const DbAnimationRecord& a = e.animation;
    w.U32(kv);
    if (kv >= 1) {
        w.String(a.name);
        w.String(a.secondName);
        w.U32(a.frameCount);
        w.Array(a.splineRotationKeys, [&](Writer& o, const DbSplineRotationKey& k) {
            o.I32(k.time);
            o.Q(k.value);
            if (padded)
                o.Padding(16);
            o.Q(k.incomingControl);
            o.Q(k.outgoingControl);
            o.U32(k.keyValue);
            o.Parameters(k.parameters);
        });
        w.Array(a.splineScaleKeys, [&](Writer& o, const DbSplineScaleKey& k) {
            o.I32(k.time);
            o.V3(k.value);
            if (padded)
                o.Padding(12);
            o.Parameters(k.parameters);
        });
        w.Array(a.splinePositionKeys, [&](Writer& o, const DbSplinePositionKey& k) {
            o.I32(k.time);
            o.V3(k.value);
            if (padded)
                o.Padding(12);
            o.V3(k.incomingTangent);
            o.V3(k.outgoingTangent);
            o.Parameters(k.parameters);
        });
        w.Array(a.vertexKeys, [](Writer& o, const DbVertexKey& k) {
            o.String(k.name);
            o.I32(k.time);
            // The nested array writes its own count, so each vertex key adds one more entry to
            // countOffsets.
            o.Array(k.positions, PutV3);
            o.Parameters(k.parameters);
        });
    }
    if (kv >= 4)
        w.Array(a.noteKeys, [](Writer& o, const DbNoteKey& k) {
            o.I32(k.time);
            o.String(k.text);
        });
    // The plain keys come in addition to the spline keys, which are written in these versions too.
    // Versions 9 and 10 have neither filler nor plain keys.
    if (kv >= 11) {
        w.Array(a.rotationKeys, [](Writer& o, const DbRotationKey& k) {
            o.I32(k.time);
            o.Q(k.value);
        });
        const auto vectorKey = [](Writer& o, const DbVectorKey& k) {
            o.I32(k.time);
            o.V3(k.value);
        };
        w.Array(a.scaleKeys, vectorKey);
        w.Array(a.positionKeys, vectorKey);
    }
}

// Cameras and lights carry no record version, so their fields are the same in every file version
// that has them.
void WriteCamera(Writer& w, const DbCameraRecord& c) {
    w.String(c.name);
    w.String(c.secondName);
    w.Q(c.rotation);
    w.V3(c.position);
    w.F32(c.fieldOfView);
    w.F32(c.nearPlane);
    w.F32(c.farPlane);
    w.U32(c.cameraValue);
}

void WriteLight(Writer& w, const DbLightRecord& l) {
    w.String(l.name);
    w.String(l.secondName);
    w.Q(l.rotation);
    w.V3(l.position);
    w.U32(l.color1);
    w.U32(l.color2);
    w.U32(l.color3);
    w.F32(l.range);
    w.F32(l.attenuation1);
    w.F32(l.attenuation2);
    w.F32(l.coneAngle);
    w.F32(l.intensity);
    w.U32(l.lightFlags);
}

// A section: the count, then each entry's key and record.
template <class Entry, class Key, class Put>
void Section(Writer& w, const std::vector<Entry>& entries, Key key, Put put) {
    // Entries keep the order of the vector and keys are not compared, so a repeated key is written
    // again.
    w.Count(entries.size());
    for (const Entry& e : entries) {
        w.String(key(e));
        put(w, e);
    }
}

// Versioned and legacy entries have a key member, while texts, cameras and lights are pairs. The
// test is made at compile time, so only the branch that fits the entry type is compiled.
const std::string& KeyOf(const auto& entry) {
    if constexpr (requires { entry.key; })
        return entry.key;
    else
        return entry.first;
}

} // namespace

// The reserved word comes before the version. A version 0 file is just these 8 bytes; an empty
// version 11 file has seven section counts behind them, at offsets 8 to 32, and is 36 bytes long.
DbBytes WriteDbFile(const DbFile& f) {
    Writer w(f.strings, f.discardedItems, f.paddingByte);
    // A template function cannot be passed as it is, so this wraps KeyOf in one object that suits
    // every section. The spelled-out return type keeps it a reference; otherwise each key would be
    // copied.
    const auto key = [](const auto& e) -> const std::string& { return KeyOf(e); };
    w.U32(f.reserved);
    w.U32(f.version);
    if (f.version >= 1) {
        Section(w, f.texts, key, [](Writer& o, const auto& e) { o.String(e.second); });
        Section(w, f.meshes, key, WriteMesh);
        Section(w, f.nodes, key, WriteNode);
        Section(w, f.materials, key, WriteMaterial);
        Section(w, f.animations, key, WriteAnimation);
    }
    if (f.version >= 2) {
        Section(w, f.cameras, key, [](Writer& o, const auto& e) { WriteCamera(o, e.second); });
        Section(w, f.lights, key, [](Writer& o, const auto& e) { WriteLight(o, e.second); });
    }
    // Legacy entries given with a file version outside 3 to 8 are left out without an error.
    if (f.version >= 3 && f.version <= 8)
        Section(w, f.legacy, key, [](Writer& o, const DbLegacyEntry& e) { o.Array(e.values, PutU32); });
    return std::move(w.out);
}

// fileVersion sets only the file's own version; records get the fixed version constants whatever
// it is. Legacy stays empty, and so do the face normals: a caller who lowers a mesh to version 5
// or less has to fill them, for instance with FaceNormalsOf, or an empty array is written.
DbFile DbFileOf(const DataBase& db, std::uint32_t fileVersion) {
    DbFile f;
    f.version = fileVersion;
    for (const auto& [k, v] : db.texts)
        f.texts.emplace_back(k, v);
    for (const auto& [k, v] : db.meshes)
        f.meshes.push_back({k, kDbMeshVersion, v, {}});
    for (const auto& [k, v] : db.nodes)
        f.nodes.push_back({k, kDbNodeVersion, v});
    for (const auto& [k, v] : db.materials)
        f.materials.push_back({k, kDbMaterialVersion, v});
    for (const auto& [k, v] : db.animations)
        f.animations.push_back({k, kDbAnimationVersion, v});
    for (const auto& [k, v] : db.cameras)
        f.cameras.emplace_back(k, v);
    for (const auto& [k, v] : db.lights)
        f.lights.emplace_back(k, v);
    return f;
}

// Replaces the four bytes in place and neither adds nor removes items, so the count can be made to
// disagree with the data behind it. An offset too near the end throws std::out_of_range, possibly
// after some bytes have changed.
void SetDbCount(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t count) {
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(count >> (8 * i));
}

// The box stays aligned with the coordinate axes. Without positions only the axes are set, and the
// other members keep what the type starts with.
BoundingVolume BoundingVolumeOf(const std::vector<Vec3>& positions) {
    BoundingVolume b;
    b.axes[0] = {1, 0, 0};
    b.axes[1] = {0, 1, 0};
    b.axes[2] = {0, 0, 1};
    if (positions.empty())
        return b;
    // Starting from a real position rather than zero matters for meshes away from the origin,
    // whose box would otherwise stretch to include it.
    Vec3 low = positions.front(), high = positions.front();
    for (const Vec3& p : positions) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    b.centre = (low + high) * 0.5f;
    const Vec3 half = (high - low) * 0.5f;
    b.halfLengths[0] = half.x;
    b.halfLengths[1] = half.y;
    b.halfLengths[2] = half.z;
    // This is half the box's diagonal, not the distance to the farthest position. Half lengths (1,
    // 2, 2) give 3, and a sphere of radius 1 gets about 1.73.
    b.radius = std::sqrt(half.LengthSquared());
    return b;
}

// Keeps the order of the faces and drops the plane's fourth component. The result is empty when
// the mesh has no planes.
std::vector<Vec3> FaceNormalsOf(const DbMeshRecord& mesh) {
    std::vector<Vec3> normals;
    normals.reserve(mesh.facePlanes.size());
    for (const Vec4& p : mesh.facePlanes)
        normals.emplace_back(p.x, p.y, p.z);
    return normals;
}

} // namespace Velkgen::Tools
