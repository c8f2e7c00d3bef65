// The scene-database reader on any bytes: it reads a database or refuses the file with its report, and
// never reads outside the bytes or allocates more than they can hold. What it read is then compiled and
// converted, which refuse inconsistent meshes with their own report.
#include "engine/3d/db_reader.h"
#include "engine/3d/exception.h"
#include "engine/3d/render_mesh.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Velkgen;
    DataBase db;
    try {
        ReadDataBase(std::span<const std::uint8_t>(data, size), db, "fuzz.db");
    } catch (const CException& e) {
        if (std::strncmp(e.what(), kInvalidDbFile, std::strlen(kInvalidDbFile)) != 0)
            std::abort();
        return 0;
    }
    // What a reader of version 5 or below computes stands on what it checked.
    for (const auto& [key, mesh] : db.meshes)
        if (mesh.facePlanes.size() > size)
            std::abort();
    for (const auto& [key, mesh] : db.meshes) {
        RenderMesh compiled;
        try {
            CompileMesh(mesh, compiled, kCompileAll);
        } catch (const CException&) {
        }
    }
    try {
        db.Build();
    } catch (const CException&) {
        return 0;
    }
    for (const auto& [key, mesh] : db.meshes) {
        RenderMesh compiled;
        CompileMesh(mesh, compiled, kCompileAll); // a converted mesh stays consistent
    }
    return 0;
}
