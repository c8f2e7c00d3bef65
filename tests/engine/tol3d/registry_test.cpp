// The registries shared by every database, loading and refusing files, and emptying instances.
#include "tests/engine/tol3d/tol3d_fixture.h"

#include "engine/base/log.h"
#include "platform/file.h"

#include <gmock/gmock.h>

#include <cerrno>

namespace tol3d_testing {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Follows database files into the texture, material and mesh registries that all loads share, and
// into the instance each load fills. Tests write a file with PutDescription, PutDb or Put, load
// it, and compare registries, instance, cameras and warnings. A name already in a registry keeps
// its first entry, while nodes, tracks and animations belong to the instance. NewWarnings,
// NewLogLines and TakeStream hand over what was reported, so some tests call them early just to
// drop older text.
class RegistryTest : public Tol3DTest {};

constexpr const char* kFirst = R"(
material paint
  texture shared.tga
  colours FF000001 FF000002 FF000003 FF000004
mesh box
  box 2 2 2 paint
node one
  uses box
animation zz
  frames 40
animation aa
  frames 12
)";

// The same names, other contents.
constexpr const char* kSecond = R"(
material paint
  texture shared.tga
  colours FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF
mesh box
  box 8 8 8 paint
node two
  uses box
)";

TEST_F(RegistryTest, DatabasesSharingNamesBuildEachEntryOnce) {
    PutTga("shared.tga", Plain(4, 4, 0x00FF00));
    const std::string first = PutDescription("first.db", kFirst);
    const std::string second = PutDescription("second.db", kSecond);
    DataBaseInstance a, b;
    // Drops the text written so far, so the search below sees only these two loads.
    TakeStream();
    ASSERT_TRUE(Tol3D_LoadDatabase(first.c_str(), a, 0));
    ASSERT_TRUE(Tol3D_LoadDatabase(second.c_str(), b, 0));

    EXPECT_EQ(Tol3D_Textures().size(), 1u);
    EXPECT_EQ(Tol3D_Materials().size(), 1u);
    ASSERT_EQ(Tol3D_Meshes().size(), 1u);
    const std::string stream = TakeStream();
    // The first and the last place found are the same, so the texture was not loaded a second
    // time.
    EXPECT_EQ(stream.find("Loading shared.tga"), stream.rfind("Loading shared.tga")) << stream;
    // The first database's records won.
    const RenderMaterial& paint = Tol3D_Materials().at("paint");
    // Slot 2 comes from the record's first colour: FF000001 gives blue 1 and full alpha. The
    // second file's white would give 1 in every part.
    EXPECT_EQ(paint.colors[2], (ColorFloats{0, 0, 1 * 0.003921569f, 1}));
    RenderMesh& box = Tol3D_Meshes().at("box");
    // The first file's box of 2 has a half length of 1; the second file's box of 8 would give 4.
    EXPECT_FLOAT_EQ(box.bounds.halfLengths[0], 1.0f);
    ASSERT_EQ(box.materials.size(), 1u);
    EXPECT_EQ(box.materials[0], &paint);
    EXPECT_EQ(paint.texture, &Tol3D_Textures().at("shared.tga"));
    ASSERT_EQ(a.nodes.size(), 1u);
    ASSERT_EQ(b.nodes.size(), 1u);
    EXPECT_EQ(a.nodes.front().mesh, &box);
    EXPECT_EQ(b.nodes.front().mesh, &box);
    EXPECT_EQ(b.nodes.front().name, "two");

    // The frame count is the first animation's in key order; the shared database is the last file.
    EXPECT_EQ(a.frameCount, 12.0f);
    EXPECT_EQ(a.valid, 1);
    EXPECT_EQ(b.frameCount, 0.0f);
    EXPECT_TRUE(Tol3D_SharedDataBase().nodes.contains("two"));
    EXPECT_THAT(NewLogLines(), testing::Contains("Loading " + first + " (Tol3D_LoadDatabase())"));
}

TEST_F(RegistryTest, LoadingAgainAppendsToTheInstance) {
    PutTga("shared.tga", Plain(4, 4, 0));
    const std::string first = PutDescription("first.db", kFirst);
    DataBaseInstance a;
    ASSERT_TRUE(Tol3D_LoadDatabase(first.c_str(), a, 0));
    ASSERT_TRUE(Tol3D_LoadDatabase(first.c_str(), a, 0));
    EXPECT_EQ(a.nodes.size(), 2u);
    EXPECT_EQ(a.tracks.size(), 2u);
    // Nodes and tracks go from one to two, but animations are kept by name: loading aa and zz
    // again leaves the same two entries.
    EXPECT_EQ(a.animations.size(), 2u);
}

TEST_F(RegistryTest, ConvertDbMaterial) {
    TextureRegistry textures;
    // An empty texture record is enough, because the conversion only has to find the name and keep
    // the record's address.
    textures.try_emplace("t.tga");
    DbMaterialRecord r;
    r.name = "m";
    r.color1 = 0x11223344;
    r.color2 = 0xFF804020;
    r.color3 = 0x00000000;
    r.color4 = 0x80FFFFFF;
    r.transparency = 0.25f;
    r.materialFlags = 0xFFFFFFFF;
    r.value1 = 3.5f;
    r.factor = 0.5f;
    r.textureFile = "t.tga";
    RenderMaterial m;
    ConvertDbMaterial(r, m, textures);
    const float k = 0.003921569f;
    // Expected colours use the same factor, close to 1 / 255, and are compared exactly.
    EXPECT_EQ(m.name, "m");
    // Colour 0 from colour 2 with the opacity; then colours 4, 1 and 3.
    EXPECT_EQ(m.colors[0], (ColorFloats{0x80 * k, 0x40 * k, 0x20 * k, 0.75f}));
    EXPECT_EQ(m.colors[1], (ColorFloats{0xFF * k, 0xFF * k, 0xFF * k, 0x80 * k}));
    EXPECT_EQ(m.colors[2], (ColorFloats{0x22 * k, 0x33 * k, 0x44 * k, 0x11 * k}));
    EXPECT_EQ(m.colors[3], (ColorFloats{0, 0, 0, 0}));
    // Bits 28 to 30 are cleared and the others pass through: 0xFFFFFFFF becomes 0x8FFFFFFF.
    EXPECT_EQ(m.materialFlags, 0x8FFFFFFFu);
    EXPECT_EQ(m.value, 3.5f);
    EXPECT_EQ(m.factor, 0.5f);
    EXPECT_EQ(m.texture, &textures.at("t.tga"));

    // Neither name is in the registry. The material still points to t.tga from the conversion
    // above, so null shows that the old pointer is overwritten.
    for (const char* name : {"", "other.tga"}) {
        r.textureFile = name;
        ConvertDbMaterial(r, m, textures);
        EXPECT_EQ(m.texture, nullptr) << name;
    }
}

TEST_F(RegistryTest, AMissingFileWarnsAndChangesNothing) {
    DataBaseInstance instance;
    const std::string path = DbPath("absent.db");
    EXPECT_FALSE(Tol3D_LoadDatabase(path.c_str(), instance, 1));
    EXPECT_THAT(NewWarnings(), ElementsAre("Fichier 3d inexistant : " + path));
    // The flag is 1, yet not even "Default" is added when the file is absent.
    EXPECT_TRUE(Tol3D_Cameras().empty());
    EXPECT_EQ(instance.valid, 0);
}

TEST_F(RegistryTest, AFileThatDoesNotOpenWarnsAndReturnsFalse) {
    PutTga("shared.tga", Plain(4, 4, 0));
    const std::string path = PutDescription("first.db", kFirst);
    DataBaseInstance instance;
    // The existence test opens it; the read does not.
    platform::InjectFileFailure(platform::FileCall::Open, EACCES, 1, 1, "first.db");
    EXPECT_FALSE(Tol3D_LoadDatabase(path.c_str(), instance, 0));
    platform::ClearFileFailures();
    EXPECT_THAT(NewWarnings(), ElementsAre("Fichier 3d illisible : " + path));
    EXPECT_TRUE(instance.nodes.empty());
    EXPECT_TRUE(Tol3D_Meshes().empty());
}

// A file refused by the reader or by a mesh's consistency leaves the registries, the cameras, the shared
// database and the instance as they were.
TEST_F(RegistryTest, ARefusedFileChangesNothing) {
    PutTga("shared.tga", Plain(4, 4, 0));
    const std::string first = PutDescription("first.db", kFirst);
    DataBaseInstance instance;
    ASSERT_TRUE(Tol3D_LoadDatabase(first.c_str(), instance, 1));

    DataBase db;
    db.materials["new"].name = "new";
    db.materials["new"].textureFile = "new.tga";
    // Mesh a is good and sorts before the damaged b, so the test also shows that nothing of a
    // stays behind when a later mesh is refused.
    db.meshes["a"] = Tools::BoxMesh("a", "new", {1, 1, 1});
    db.meshes["b"] = Tools::BoxMesh("b", "new", {1, 1, 1});
    db.meshes["b"].indices[4] = 200; // past the positions
    db.nodes["n"].name = "n";
    db.cameras["c"].name = "c";
    const std::string broken = PutDb("broken.db", Tools::DbFileOf(db));
    std::vector<std::uint8_t> cut = Tools::WriteDbFile(Tools::DbFileOf(db)).bytes;
    // Half of a well-formed file makes the reader itself fail, before any mesh can be checked for
    // consistency.
    cut.resize(cut.size() / 2);
    Put(DbPath("cut.db"), cut);
    const std::size_t cameras = Tol3D_Cameras().size();
    Camera* current = Tol3D_CurrentCamera;

    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {broken, "Fichier 3d incorrect : " + broken + " : Mesh \"b\": inconsistent indices"},
        {DbPath("cut.db"), "Fichier 3d incorrect : " + DbPath("cut.db") + " : Load, invalid .db file"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Tol3D_LoadDatabase(c.path.c_str(), instance, 1));
        const std::vector<std::string> warnings = NewWarnings();
        ASSERT_EQ(warnings.size(), 1u) << c.path;
        // Only the start is compared, as the reader's message may go on after it.
        EXPECT_TRUE(warnings[0].starts_with(c.message)) << warnings[0];
        // The counts are those of first.db alone: the new material, its texture, both meshes and
        // the camera are absent, and the shared database still holds node "one".
        EXPECT_EQ(Tol3D_Textures().size(), 1u);
        EXPECT_EQ(Tol3D_Materials().size(), 1u);
        EXPECT_EQ(Tol3D_Meshes().size(), 1u);
        EXPECT_EQ(Tol3D_Cameras().size(), cameras);
        EXPECT_EQ(Tol3D_CurrentCamera, current);
        EXPECT_EQ(instance.nodes.size(), 1u);
        EXPECT_EQ(instance.animations.size(), 2u);
        EXPECT_TRUE(Tol3D_SharedDataBase().nodes.contains("one"));
    }
}

TEST_F(RegistryTest, LoadDataBaseFileTakesDbNamesOnly) {
    const std::string path = PutDescription("first.db", kFirst);
    // The copies have the same contents under other extensions, so the results differ by name
    // alone: .db and .DB are taken, .Db is not.
    std::filesystem::copy_file(drive_ + "/Datas_T2/3D/dial/first.db", drive_ + "/Datas_T2/3D/dial/upper.DB");
    std::filesystem::copy_file(drive_ + "/Datas_T2/3D/dial/first.db", drive_ + "/Datas_T2/3D/dial/mixed.Db");
    const struct {
        std::string name;
        std::int32_t result;
    } cases[] = {{"first.db", 0}, {"upper.DB", 0}, {"mixed.Db", -1}, {"first.tga", -1}};
    for (const auto& c : cases) {
        DataBase db;
        // The entry is put in beforehand to show that the database is emptied even when the name
        // is refused.
        db.texts["old"] = "kept?";
        EXPECT_EQ(LoadDataBaseFile(DbPath(c.name), db), c.result) << c.name;
        EXPECT_FALSE(db.texts.contains("old")) << c.name;
        EXPECT_EQ(db.nodes.contains("one"), c.result == 0) << c.name;
    }
    // A refused name gives -1 without a warning; an absent or damaged file, below, gives 1 and one
    // warning each.
    EXPECT_TRUE(NewWarnings().empty());

    // A missing or damaged file leaves the database empty, with a warning.
    Put(DbPath("cut.db"), {11, 0, 0});
    DataBase db;
    EXPECT_EQ(LoadDataBaseFile(DbPath("absent.db"), db), 1);
    EXPECT_EQ(LoadDataBaseFile(DbPath("cut.db"), db), 1);
    EXPECT_EQ(db, DataBase());
    const std::vector<std::string> warnings = NewWarnings();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "Fichier 3d inexistant : " + DbPath("absent.db"));
    EXPECT_TRUE(
        warnings[1].starts_with("Fichier 3d incorrect : " + DbPath("cut.db") + " : Load, invalid .db file"))
        << warnings[1];
}

// Bytes past the database's end (a zero-filled file reads as an empty database of version 0) are told,
// and what was read loads.
TEST_F(RegistryTest, BytesPastTheDatabasesEndAreAWarning) {
    const struct {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"zeros.db", std::vector<std::uint8_t>(64, 0), " : 56 octets non lus apres l'octet 8"},
        {"plain.db", {0, 0, 0, 0, 0, 0, 0, 0}, ""},
    };
    for (const auto& c : cases) {
        Put(DbPath(c.name), c.bytes);
        DataBaseInstance instance;
        EXPECT_TRUE(Tol3D_LoadDatabase(DbPath(c.name).c_str(), instance, 0)) << c.name;
        DataBase db;
        EXPECT_EQ(LoadDataBaseFile(DbPath(c.name), db), 0) << c.name;
        const std::vector<std::string> expected =
            c.message.empty()
                ? std::vector<std::string>{}
                : std::vector<std::string>(2, "Fichier 3d incorrect : " + DbPath(c.name) + c.message);
        EXPECT_EQ(NewWarnings(), expected) << c.name;
    }
}

TEST_F(RegistryTest, ClearEmptiesAValidInstanceOnly) {
    PutTga("shared.tga", Plain(4, 4, 0));
    const std::string first = PutDescription("first.db", kFirst);
    DataBaseInstance instance;
    // The instance was never loaded and is not valid, so the call returns without its log line.
    Tol3D_clear(&instance);
    EXPECT_THAT(NewLogLines(), testing::Not(testing::Contains("Tol3D_clear()")));

    ASSERT_TRUE(Tol3D_LoadDatabase(first.c_str(), instance, 0));
    instance.currentFrame = 5.0f;
    // Drops the lines of the load, so that the clear's line is the only one left to compare.
    NewLogLines();
    Tol3D_clear(&instance);
    EXPECT_TRUE(instance.nodes.empty());
    EXPECT_TRUE(instance.tracks.empty());
    EXPECT_TRUE(instance.animations.empty());
    EXPECT_EQ(instance.valid, 0);
    // Clearing empties the lists and the valid mark but leaves the current frame and the frame
    // count as they were.
    EXPECT_EQ(instance.currentFrame, 5.0f);
    EXPECT_EQ(instance.frameCount, 12.0f);
    EXPECT_THAT(NewLogLines(), ElementsAre("Tol3D_clear()"));
    // The registries stay until they are cleared themselves.
    EXPECT_EQ(Tol3D_Meshes().size(), 1u);
    Tol3D_clear_all_databases();
    EXPECT_TRUE(Tol3D_Textures().empty());
    EXPECT_TRUE(Tol3D_Materials().empty());
    EXPECT_TRUE(Tol3D_Meshes().empty());
}

TEST_F(RegistryTest, ClearOfNullIsFatal) {
    // The null call has to end the child process with the fatal exit code, which needs the default
    // hooks.
    TolDebug_SetFatalHooks(TolFatalHooks());
    EXPECT_EXIT(
        {
            platform::SetDebugSink({});
            Tol3D_clear(nullptr);
        },
        testing::ExitedWithCode(kTolFatalExitCode), "ERREUR: Tol3D_clear\\(NULL\\)");
}

} // namespace
} // namespace tol3d_testing
