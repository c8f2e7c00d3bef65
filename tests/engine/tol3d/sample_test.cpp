// The sample 3D data of the world loads through the 3D layer as the dialogue and the puzzles will load it.
#include "tests/engine/tol3d/tol3d_fixture.h"

#include "engine/tol3d/zbuffer.h"
#include "tools/tol3d_sample/tol3d_sample.h"

#include <gmock/gmock.h>

namespace tol3d_testing {
namespace {

using testing::ElementsAre;

// Writes the sample 3D files into the test drive and loads them by the paths the engine itself
// builds. The head is found without a secondary folder, the prop needs one set first, and the
// floor goes through Load_zbuffer instead of a database load. TearDown sets the secondary folder
// back to null, since it is global and would change where later tests look.
class SampleTest : public Tol3DTest {
protected:
    void SetUp() override {
        Tol3DTest::SetUp();
        Tools::WriteTol3DSample(drive_ + "/Datas_T2/3D");
    }
    void TearDown() override {
        TolFile_Set_DB_secondary_path(nullptr);
        Tol3DTest::TearDown();
    }
};

TEST_F(SampleTest, TheHeadLoadsWithItsTexturesAndCameras) {
    DataBaseInstance head;
    const std::string path = TolFile_GetPathDB(Tools::kSampleHeadDb);
    ASSERT_TRUE(Tol3D_LoadDatabase(path.c_str(), head, 1));
    EXPECT_TRUE(NewWarnings().empty());
    std::vector<std::string> names;
    for (const SceneNode& n : head.nodes)
        names.push_back(n.name);
    EXPECT_THAT(names, ElementsAre("tete", "tet1-dd", "tet1-oeil"));
    EXPECT_NE(head.tracks[0], nullptr);
    EXPECT_NE(head.tracks[1], nullptr);
    // The tracks follow the order of the nodes, and a null slot marks a node without an animation,
    // here "tet1-oeil".
    EXPECT_EQ(head.tracks[2], nullptr);
    // A frame count of 0 does not mean an empty animation: the shared database holds 35 vertex
    // keys under the same name.
    EXPECT_EQ(head.animations.at("morphing").frameCount, 0);
    EXPECT_EQ(Tol3D_SharedDataBase().animations.at("morphing").vertexKeys.size(), 35u);
    const TextureRecord& face = Tol3D_Textures().at(Tools::kSampleHeadTexture);
    EXPECT_EQ(face.surface.width, 64u);
    // These two pictures are only checked to exist where the path function looks for them.
    for (const char* eyes : {"faceyf.tga", "faceymf.tga"})
        EXPECT_TRUE(TolFile_Exists(TolFile_GetPathDB(eyes))) << eyes;
    ASSERT_EQ(Tol3D_Cameras().size(), 3u);
    EXPECT_EQ(Tol3D_Cameras()[1].name, "face");
    EXPECT_EQ(Tol3D_Cameras()[2].name, "face2");
    EXPECT_NE(Tol3D_Meshes().at("tete-mesh").flags & kMeshTextureCoordinates, 0u);
}

TEST_F(SampleTest, ThePropLoadsEveryKindOfMaterial) {
    TolFile_Set_DB_secondary_path(Tools::kSamplePropFolder);
    DataBaseInstance prop;
    const std::string path = TolFile_GetPathDB(Tools::kSamplePropDb);
    ASSERT_TRUE(Tol3D_LoadDatabase(path.c_str(), prop, 1));
    // A missing texture does not make the load fail. It gives this one warning, and the material
    // gets a generated picture, 32 wide, as checked below for "lost".
    EXPECT_THAT(NewWarnings(),
                ElementsAre("Map 3d introuvable : " + TolFile_GetPathDB(Tools::kSampleMissingTexture) +
                            " =>generation cadrillage (" + path + ")"));
    const RenderMaterial& keyed = Tol3D_Materials().at("keyed");
    EXPECT_EQ(keyed.materialFlags & 1, 1u);
    ASSERT_NE(keyed.texture, nullptr);
    EXPECT_TRUE(keyed.texture->surface.format.Has(kPixelPaletted));
    // The first pixel is the raw palette index 255, so the keyed picture keeps its indices in
    // memory.
    EXPECT_EQ(keyed.texture->surface.Row(0)[0], 255);
    EXPECT_EQ(Tol3D_Materials().at("glass").colors[0].a, 0.5f);
    EXPECT_EQ(Tol3D_Materials().at("wood").texture->surface.format, Tol3D_TextureFormat);
    EXPECT_EQ(Tol3D_Materials().at("lost").texture->surface.width, 32u);
    EXPECT_EQ(prop.nodes.size(), 4u);
    EXPECT_EQ(prop.frameCount, 20.0f);
    // "Default" and the prop's one camera, which therefore has index 1.
    ASSERT_EQ(Tol3D_Cameras().size(), 2u);
    EXPECT_EQ(Tol3D_Cameras()[1].name, "view");
}

TEST_F(SampleTest, TheFloorIsAFullScreenDepthImage) {
    // The surface starts without a size of its own; the load gives it the 640 by 480 checked here.
    CSystemMemorySurface floor;
    Load_zbuffer(TolFile_GetPath3d(Tools::kSampleFloorZbf), floor);
    EXPECT_EQ(floor.width, 640u);
    EXPECT_EQ(floor.height, 480u);
    EXPECT_TRUE(NewWarnings().empty());
}

} // namespace
} // namespace tol3d_testing
