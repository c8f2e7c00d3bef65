// The actors' databases of the sample world: every file builds, loads into the 3D layer with its frame
// count, and names meshes of its own.
#include "engine/tol3d/tol3d.h"
#include "game1/puzzles/pz_araig.h"
#include "tests/engine/base/base_fixture.h"
#include "tools/araig/araig_actors.h"
#include "tools/db/db_description.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds the eleven actor databases from their text descriptions one by one, loads the bytes and
// checks frame count and mesh names. The game's list, the tool's list and the table here share one
// index, so an entry added or moved in one must move in the others.
TEST(AraigActors, EveryFileBuildsAndLoadsWithItsOwnMeshes) {
    Velkgen::Tol3D_clear_all_databases();
    static_assert(std::size(araig_tool::kActorDbFiles) == kAraigDatabases);
    struct Expected {
        const char* file;
        float frames;
    };
    const Expected cases[] = {{"PARmar.DB", 12},     {"PARstby.DB", 24},  {"chenille.DB", 20},
                              {"sauterelle.DB", 16}, {"ARmar.DB", 12},    {"ARstby.DB", 24},
                              {"ARmen.DB", 16},      {"ARtoil.DB", 40},   {"crane.DB", 24},
                              {"bouclier.DB", 16},   {"macahuitl.db", 24}};
    std::size_t meshes = 0;
    for (int i = 0; i < kAraigDatabases; ++i) {
        EXPECT_STREQ(araig_tool::kActorDbFiles[i], kAraigDbFiles[i]);
        EXPECT_STREQ(cases[i].file, kAraigDbFiles[i]);
        const auto db =
            Velkgen::Tools::BuildDbFromDescription(araig_tool::ActorDbDescription(kAraigDbFiles[i]));
        ASSERT_TRUE(db.ok) << kAraigDbFiles[i] << ": " << db.error;
        Velkgen::DataBaseInstance instance;
        ASSERT_TRUE(Velkgen::Tol3D_LoadDatabaseBytes(kAraigDbFiles[i], db.bytes, instance, 0))
            << kAraigDbFiles[i];
        EXPECT_EQ(instance.frameCount, cases[i].frames) << kAraigDbFiles[i];
        // The count is compared with the one after the previous load, though that instance was
        // cleared since. A file that adds no mesh to the shared list therefore fails here.
        EXPECT_GT(Velkgen::Tol3D_Meshes().size(), meshes) << kAraigDbFiles[i];
        meshes = Velkgen::Tol3D_Meshes().size();
        // rfind from position 0 tests for a prefix: each node of "PARmar.DB" must have a name
        // starting with "PARmar", the part before the dot.
        for (const Velkgen::SceneNode& node : instance.nodes)
            EXPECT_EQ(node.name.rfind(
                          std::string(kAraigDbFiles[i]).substr(0, std::strcspn(kAraigDbFiles[i], ".")), 0),
                      0u)
                << node.name;
        Velkgen::Tol3D_clear(&instance);
    }
    EXPECT_TRUE(araig_tool::ActorDbDescription("other.DB").empty());
    // The mesh list is global, so it is emptied again for the tests that follow.
    Velkgen::Tol3D_clear_all_databases();
}

} // namespace
