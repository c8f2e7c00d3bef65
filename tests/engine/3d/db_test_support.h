// Shared by the scene-database tests: reading from a buffer of exactly the file's size (so that the
// address sanitizer sees any read past it), the offset a report names, and records with every field set.
#pragma once

#include "engine/3d/db_reader.h"
#include "engine/3d/exception.h"
#include "tools/db/db_shapes.h"
#include "tools/db/db_writer.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Velkgen::DbTest {

// Copies the bytes into a heap block of their exact length and reads them into db, which is taken
// by value and returned. A caller can pass a filled database to read on top of it. Whatever
// ReadDataBase throws passes through, which Failure below relies on.
inline DataBase Read(const std::vector<std::uint8_t>& bytes, DataBase db = {}) {
    const auto exact = std::make_unique<std::uint8_t[]>(bytes.size());
    // An empty vector may give a null data(), and memcpy must not get a null pointer even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(exact.get(), bytes.data(), bytes.size());
    ReadDataBase(std::span<const std::uint8_t>(exact.get(), bytes.size()), db, "test.db");
    return db;
}

// The message of the report reading the file gives, or none.
inline std::optional<std::string> Failure(const std::vector<std::uint8_t>& bytes) {
    try {
        // The database read is dropped; just the outcome matters. An exception of another type
        // than CException is not caught here and fails the calling test.
        Read(bytes);
    } catch (const CException& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// The byte offset a report names.
inline std::optional<std::size_t> ReportedOffset(const std::string& message) {
    const std::size_t at = message.find(", at byte ");
    if (at == std::string::npos)
        return std::nullopt;
    // The 10 is the length of ", at byte ". stoul stops at the first character that is no digit,
    // so text may follow the number, but it throws if no digit comes first.
    return std::stoul(message.substr(at + 10));
}

// A mesh with every array filled: the box's geometry and arbitrary carried values.
inline DbMeshRecord RichMesh() {
    DbMeshRecord m = Tools::BoxMesh("crate", "wood", {2, 4, 6});
    m.secondName = "crate-2";
    m.materialNames.push_back("iron");
    // Face 3 alone uses the second material, so the counts in facesPerMaterial must be 11 and 1.
    // Change the two together.
    m.faceMaterials[3] = 1;
    m.facesPerMaterial = {11, 1};
    m.extraValues1 = {1, 2, 3};
    m.extraValues2 = {4};
    m.cornerColors[0] = 0x00FF0000;
    m.textureCoordinates2 = {{0.5f, 0.25f}};
    m.textureCoordinates3 = {{0.125f, 2}, {3, 4}};
    m.extraValues3 = {0xDEADBEEF};
    m.extraIndices = {9, 8, 7};
    // The empty second name checks that a string of length zero keeps its place in the list.
    m.extraNames = {"extra", ""};
    // One byte for each position, so the length follows the box's vertex count.
    m.vertexBytes.assign(m.positions.size(), 0x5A);
    m.cornerRenderVertices = {0, 1, 2};
    m.renderVerticesPerMaterial = {3};
    m.renderVertexPositions = {0, 1, 2};
    m.renderVertexNormals = {0, 0, 0};
    m.normals = {{0, 0, 1}};
    m.edgePlanes = {{1, 0, 0, 2}, {0, 1, 0, -3}};
    return m;
}

// The rotation has unit length (4 * 0.25 = 1), and its negative y shows a lost sign. nodeFlag sets
// the highest and the lowest bit, so a value cut short at either end is noticed.
inline DbNodeRecord RichNode() {
    DbNodeRecord n;
    n.name = "arm";
    n.meshName = "crate";
    n.parentName = "body";
    n.secondName = "arm-2";
    n.rotation = {0.5f, -0.5f, 0.5f, 0.5f};
    n.position = {1, 2, 3};
    n.scale = 2.5f;
    n.nodeFlag = 0x80000001;
    n.nodeValues = {5, 6};
    n.nodeCoordinates = {{1, 2}};
    n.nodeNames = {"a", "bc"};
    n.nodeIndices = {3, 2, 1};
    return n;
}

// The texts and colours differ from each other, so two swapped fields cannot compare equal. text6
// is left empty between filled neighbours. The floats are exact in binary and can be compared with
// ==.
inline DbMaterialRecord RichMaterial() {
    DbMaterialRecord m;
    m.name = "wood";
    m.secondName = "wood-2";
    m.textureFile = "wood.tga";
    m.text4 = "t4";
    m.text5 = "t5";
    m.text6 = "";
    m.text7 = "t7";
    m.color1 = 0xFF102030;
    m.color2 = 0x80405060;
    m.color3 = 0x00708090;
    m.color4 = 0x12345678;
    m.value1 = 12.5f;
    m.transparency = 0.25f;
    m.materialFlags = 0x71000001;
    m.factor = 0.75f;
    return m;
}

inline DbAnimationRecord RichAnimation() {
    DbAnimationRecord a;
    a.name = "wave";
    a.secondName = "wave-2";
    a.frameCount = 48;
    // Each time adds one key to all six lists, so they have three keys each. The time -1 covers
    // negative values, and f carries the time into the key's values so that keys in the wrong
    // order show.
    for (std::int32_t t : {0, 24, -1}) {
        const float f = static_cast<float>(t);
        a.splineRotationKeys.push_back(
            {t, {0, 0, 0.6f, 0.8f}, {f, 1, 2, 3}, {4, 5, 6, f}, 7u, {1, 2, 3, 4, 5}});
        a.splineScaleKeys.push_back({t, {f, 2, 2}, {0.5f, 0, 0, 0, -1}});
        a.splinePositionKeys.push_back({t, {f, 1, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0.5f, 0, 0}});
        a.rotationKeys.push_back({t, {0.6f, 0, 0, 0.8f}});
        a.scaleKeys.push_back({t, {1, f, 1}});
        a.positionKeys.push_back({t, {f, f, f}});
    }
    a.vertexKeys.push_back({"shape", 3, {{1, 2, 3}, {4, 5, 6}}, {0, 1, 0, 1, 0}});
    // A key with an empty name and empty arrays, placed after a full one.
    a.vertexKeys.push_back({"", 0, {}, {}});
    a.noteKeys = {{5, "step"}, {6, ""}};
    return a;
}

inline DbCameraRecord RichCamera() {
    // The values are matched to the fields by position, so reordering fields of the record changes
    // what is set here, possibly without a compile error.
    return {"eye", "eye-2", {0, 0.6f, 0, 0.8f}, {10, -20, 30}, 1.3264503f, 1.0f, 32000.0f, 0xABCD};
}

inline DbLightRecord RichLight() {
    // Positional as well: name, second name, rotation and position come first, then three colours
    // with different bit patterns.
    return {"sun",  "sun-2", {0, 0, 0, 1}, {1, 2, 3}, 0xFFFFFFFF, 0xFF000000, 0x00FF00FF,
            100.0f, 0.5f,    0.25f,        0.7f,      2.0f,       3};
}

} // namespace Velkgen::DbTest
