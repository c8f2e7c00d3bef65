// Talking heads from the .db writer with maps from ImageMagick: the stands a resident gets, shared
// texture sets, blinking, the idle mouth, the morph towards the lip-sync weights, missing, damaged and
// nameless faces, missing, paletted and eyeless maps, the ninth map and a camera past the list.
#include "game1/dialogue/dlg_lipsync.h"
#include "tests/game1/dialogue/head_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using head_testing::HeadOptions;
using head_testing::HeadTest;
using testing::ElementsAre;
using testing::HasSubstr;
using Velkgen::Vec3;

// Only the first a.size() vertices are compared, so the expected list may be shorter than the mesh
// but never longer. The tolerance absorbs float rounding, because the callers work out the shape
// with their own arithmetic.
void ExpectNear(const std::vector<Vec3>& a, const Velkgen::RenderMesh& mesh) {
    ASSERT_LE(a.size(), mesh.vertexCount);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(mesh.positions[i].x, a[i].x, 1e-4f) << i;
        EXPECT_NEAR(mesh.positions[i].y, a[i].y, 1e-4f) << i;
        EXPECT_NEAR(mesh.positions[i].z, a[i].z, 1e-4f) << i;
    }
}

// The stand index counts from 0 and the file number from 1, so index 2 is H1s3.db. That file is
// missing, and index 3 must stay empty too although H1s4.db exists, because the search ends at the
// gap.
TEST_F(HeadTest, AResidentGetsTheStandsUpToTheFirstMissingFace) {
    PutEyes();
    PutHead("H1s1.db");
    PutHead("H1s2.db");
    PutHead("H1s4.db");
    ASSERT_TRUE(dialog_.AddResident("H1"));
    ASSERT_EQ(dialog_.GetPersos().size(), 1u);
    const dlg_Perso& h1 = *dialog_.GetPersos()[0];
    EXPECT_TRUE(h1.IsResident());
    EXPECT_NE(h1.GetAnim(0), nullptr);
    EXPECT_NE(h1.GetAnim(1), nullptr);
    EXPECT_EQ(h1.GetAnim(2), nullptr);
    EXPECT_EQ(h1.GetAnim(3), nullptr);
    // Exactly one report: H1s3.db was tried and H1s4.db was not looked for after it.
    EXPECT_THAT(Warnings(), ElementsAre(HasSubstr("impossible de trouver le fichier")));
    // Both faces name face.tga: one texture set.
    EXPECT_EQ(h1.GetAnim(0)->textureSet, 0);
    EXPECT_EQ(h1.GetAnim(1)->textureSet, 0);
    EXPECT_EQ(h1.GetAnim(0)->GetCameraCount(), 2u);
    EXPECT_EQ(h1.GetAnim(0)->faceName, "tet1-dd");
    // Five moods times seven mouth letters give 35 targets.
    EXPECT_EQ(h1.GetAnim(0)->targets.size(), 35u);
    EXPECT_THAT(Fatals(), ElementsAre());
}

// The colour of one pixel tells which eye map is on the face. The test draws 600 frames, then
// looks in the record for each closed frame and checks the two frames after it and the rest since
// the last blink.
TEST_F(HeadTest, ABlinkShowsClosedHalfAndOpenThenRests) {
    PutEyes();
    PutHead("H1s1.db");
    dlg_Perso perso("H1");
    ASSERT_TRUE(perso.AddAnime(0));
    dlg_Anim& anim = *perso.GetAnim(0);
    dlg_TextureSet& set = *perso.GetTextureSets()[0];
    const std::uint16_t open = Pixel(set.open), closed = Pixel(set.closed), half = Pixel(set.half);
    // The scan finds a blink by the closed colour alone, so that colour must differ from the open
    // and the half-closed one.
    ASSERT_NE(open, closed);
    ASSERT_NE(closed, half);
    for (const std::uint32_t seed : {1u, 77u}) {
        SCOPED_TRACE(seed);
        // A fixed seed makes the blink times repeat from run to run. The head itself is not
        // rebuilt for the second seed; it goes on from the state the first 600 frames left.
        platform::ProcessRandom().Seed(seed);
        std::vector<std::uint16_t> shown;
        for (int frame = 0; frame < 600; ++frame) {
            Draw(anim, 0, perso.GetTextureSets());
            shown.push_back(Pixel(set.textures.begin()->second.surface));
        }
        int blinks = 0;
        // Far enough before frame 0 that the first blink passes the distance check wherever it
        // falls.
        int lastEnd = -100;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] != closed)
                continue;
            // Keeps the two reads ahead inside the record.
            ASSERT_LT(i + 2, shown.size());
            EXPECT_EQ(shown[i + 1], half);
            EXPECT_EQ(shown[i + 2], open);
            // The distance runs from the open frame that ends one blink to the closed frame that
            // starts the next. A blink closing at frame 40 ends at 42, so the next may not close
            // before frame 68.
            EXPECT_GE(static_cast<int>(i) - lastEnd, 26);
            lastEnd = static_cast<int>(i) + 2;
            ++blinks;
        }
        // Without this the loop above would also pass for a face that never closes its eyes.
        EXPECT_GT(blinks, 3);
    }
}

TEST_F(HeadTest, AFaceWithoutEyeMapsNeverBlinks) {
    PutMap("face.tga", "#ff0000");
    PutHead("H1s1.db");
    dlg_Perso perso("H1");
    ASSERT_TRUE(perso.AddAnime(0));
    // Both eye maps are absent, yet a single warning is expected, the one for the closed eyes.
    EXPECT_THAT(Warnings(), ElementsAre(HasSubstr("impossible de trouver la map des yeux fermés :")));
    dlg_TextureSet& set = *perso.GetTextureSets()[0];
    const std::uint16_t first = Pixel(set.textures.begin()->second.surface);
    for (int frame = 0; frame < 300; ++frame) {
        Draw(*perso.GetAnim(0), 1, perso.GetTextureSets());
        ASSERT_EQ(Pixel(set.textures.begin()->second.surface), first);
    }
}

// The test runs its own model beside the head: each call moves every vertex half of the way to the
// current target. A coordinate going from 0 to a target at 8 stands at 4 after one call and at 6
// after the second.
TEST_F(HeadTest, TheIdleMouthDriftsToANewShapeEverySecondCall) {
    PutEyes();
    PutHead("H1s1.db");
    dlg_Perso perso("H1");
    ASSERT_TRUE(perso.AddAnime(0));
    dlg_Anim& anim = *perso.GetAnim(0);
    Velkgen::RenderMesh& mesh = *anim.FaceMesh();
    // Starts from the shape the mesh has after loading, limited to vertexCount.
    std::vector<Vec3> expected(mesh.positions.begin(), mesh.positions.begin() + mesh.vertexCount);
    platform::ProcessRandom().Seed(5);
    // A second generator with the same seed predicts the letters. The two stay in step only while
    // UpdateMouth draws one number on every second call; an extra draw anywhere in it would shift
    // all later letters.
    platform::GameRandom copy(5);
    char letter = 'a';
    for (int call = 1; call <= 12; ++call) {
        // Odd calls keep the letter, so the first call still moves towards 'a'. The draw is scaled
        // and cut to an index: 16383 gives 2, 16384 gives 3, and 6 is reached only by 32767
        // itself.
        if (call % 2 == 0) {
            const int k = static_cast<int>(copy.Next() / 32767.0 * 6);
            letter = kDlgMouthLetters[k];
        }
        const std::vector<Vec3>& target = *anim.Target(anim.TargetName(2, letter));
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i] = Vec3::Add(expected[i], Vec3::Sub(target[i], expected[i]) * 0.5f);
        // Without an analyser and weights, UpdateMouth takes the idle path.
        anim.UpdateMouth(2, nullptr, nullptr, 0.0f);
        ExpectNear(expected, mesh);
    }
}

// Each case sets weights by hand and compares the mesh with the sum of weight times target,
// divided by the sum of the weights used.
TEST_F(HeadTest, TheMorphIsTheWeightedAverageOfTheTargets) {
    PutEyes();
    PutHead("H1s1.db");
    dlg_Perso perso("H1");
    ASSERT_TRUE(perso.AddAnime(0));
    dlg_Anim& anim = *perso.GetAnim(0);
    // An analyser without samples leaves the weights as they are.
    dlg_LipSync silent(7, nullptr, nullptr, 0, 0.5f);
    // The last case has a negative weight, which must count as absent. Only 0.25 remains, and
    // dividing by that sum gives the fifth letter's target at full strength.
    const struct {
        int mood;
        float weights[7];
    } cases[] = {
        {3, {0, 0, 0, 1, 0, 0, 0}},
        {1, {0.2f, 0, 0.5f, 0.3f, 0, 0, 0}},
        {5, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.4f}},
        {2, {0, -1, 0, 0, 0.25f, 0, 0}},
    };
    // All cases share one head, and the expected shape comes from the targets alone, so a morph
    // must not depend on the shape the case before it left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mood);
        float mouth[7];
        // UpdateMouth gets a copy it may write to; the expected average is worked out from the
        // untouched table.
        std::copy(std::begin(c.weights), std::end(c.weights), mouth);
        anim.UpdateMouth(c.mood, &silent, mouth, 0.0f);
        const std::size_t n = anim.FaceMesh()->vertexCount;
        std::vector<Vec3> average(n);
        float sum = 0.0f;
        for (int i = 0; i < 7; ++i) {
            if (!(c.weights[i] > 0.0f))
                continue;
            sum += c.weights[i];
            const std::vector<Vec3>& t = *anim.Target(anim.TargetName(c.mood, kDlgMouthLetters[i]));
            for (std::size_t v = 0; v < n; ++v)
                average[v] = Vec3::Add(average[v], t[v] * c.weights[i]);
        }
        for (Vec3& v : average)
            v = v * (1.0f / sum);
        ExpectNear(average, *anim.FaceMesh());
        // The four-wide blocks that the processor classes' transforms read hold the morphed shape too.
        const Velkgen::RenderMesh& mesh = *anim.FaceMesh();
        // Vertex v lies in block v / 4 at place v % 4, so vertex 6 is in block 1 at place 2. The
        // values are copies of the same floats, hence the exact comparison.
        for (std::size_t v = 0; v < n; ++v) {
            EXPECT_EQ(mesh.vertexBlocks[v / 4].x[v % 4], mesh.positions[v].x) << v;
            EXPECT_EQ(mesh.vertexBlocks[v / 4].z[v % 4], mesh.positions[v].z) << v;
        }
    }
    // A target's name is built from the mood's digit and the mouth letter.
    EXPECT_EQ(anim.TargetName(3, 'o'), "tet3-od");
}

// One perso goes through three failures in a row: no file, a file cut in half, and a file with a
// bad mesh. Each attempt must report afresh, so a failed load may not block the next one for the
// same stand.
TEST_F(HeadTest, MissingAndDamagedFacesAreWarningsAndFalse) {
    PutEyes();
    dlg_Perso perso("H1");
    EXPECT_FALSE(perso.AddAnime(0));
    EXPECT_THAT(Warnings(), ElementsAre(HasSubstr("impossible de trouver le fichier")));
    // A cut file and one whose mesh breaks its own counts.
    PutHead("H1s1.db");
    std::string bytes = testing_files::ReadFile(DbFolder(disc_) / "H1s1.db");
    bytes.resize(bytes.size() / 2);
    PutBytes("H1s1.db", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    EXPECT_FALSE(perso.AddAnime(0));
    EXPECT_THAT(Warnings(), ElementsAre(HasSubstr("Fichier 3d incorrect")));
    EXPECT_EQ(perso.GetAnim(0), nullptr);
    Velkgen::Tools::DbFile file;
    Velkgen::DbMeshRecord mesh = Velkgen::Tools::BoxMesh("m", "skin", {1, 1, 1});
    // An index far past the vertices of a box. The file around it is written whole by WriteDbFile,
    // so only a check of the mesh's contents can turn it down.
    mesh.indices[4] = 999;
    file.meshes.push_back({"m", Velkgen::Tools::kDbMeshVersion, mesh, {}});
    PutBytes("H1s1.db", Velkgen::Tools::WriteDbFile(file).bytes);
    EXPECT_FALSE(perso.AddAnime(0));
    EXPECT_THAT(Warnings(), ElementsAre(HasSubstr("Fichier 3d incorrect")));
    EXPECT_THAT(Fatals(), ElementsAre());
}

// The stand still loads, with a warning that names the file, but FaceMesh() stays null. Both paths
// of UpdateMouth and the drawing then have to cope with a head that has no mesh to move.
TEST_F(HeadTest, AFaceWithoutAUsableDNodeIsNeitherMorphedNorDrawn) {
    PutEyes();
    for (const char* face : {"te-d", "tetex-x"}) {
        SCOPED_TRACE(face);
        HeadOptions o;
        o.face = face;
        o.targets = false;
        PutHead("H1s1.db", o);
        dlg_Perso perso("H1");
        ASSERT_TRUE(perso.AddAnime(0));
        EXPECT_THAT(Warnings(), ElementsAre(HasSubstr("H1s1.db")));
        dlg_Anim& anim = *perso.GetAnim(0);
        EXPECT_EQ(anim.FaceMesh(), nullptr);
        // Real weights, so that the lip-sync path has something to apply; the next call takes the
        // idle path.
        float mouth[7] = {1, 0, 0, 0, 0, 0, 0};
        dlg_LipSync silent(7, nullptr, nullptr, 0, 0.5f);
        anim.UpdateMouth(1, &silent, mouth, 0.0f);
        anim.UpdateMouth(1, nullptr, nullptr, 0.0f);
        Draw(anim, 0, perso.GetTextureSets());
        EXPECT_THAT(Fatals(), ElementsAre());
    }
}

TEST_F(HeadTest, MissingPalettedAndEyelessMaps) {
    // No file: the checkerboard, no eyes.
    PutHead("H1s1.db");
    HeadOptions other;
    other.texture = "autre";
    PutHead("H1s2.db", other);
    dlg_Perso perso("H1");
    ASSERT_TRUE(perso.AddAnime(0));
    // The whole list is this one warning: when the map itself is missing, nothing is reported
    // about its eye maps.
    EXPECT_THAT(Warnings(), ElementsAre("Map 3d introuvable : " + TolFile_GetPathDB("face.tga") +
                                        " =>generation cadrillage"));
    ASSERT_NE(perso.GetTextureSets()[0], nullptr);
    EXPECT_EQ(perso.GetTextureSets()[0]->name, "face.tga");
    EXPECT_EQ(perso.GetTextureSets()[0]->textures.begin()->second.surface.width, 32u);
    // A map name without '.': its eye maps end in "yf" and "ymf".
    PutMap("autre", "#808080");
    PutMap("autreyf", "#000000");
    ASSERT_TRUE(perso.AddAnime(1));
    EXPECT_THAT(Warnings(), ElementsAre(HasSubstr("autreymf")));
    // Another map name takes the next texture set, where two faces with the same map would share
    // one.
    EXPECT_EQ(perso.GetAnim(1)->textureSet, 1);
    // The closed map was found and loaded, but the half-closed one was not. HasEyes() needs both,
    // so this face does not blink.
    EXPECT_EQ(perso.GetTextureSets()[1]->closed.width, 16u);
    EXPECT_FALSE(perso.GetTextureSets()[1]->HasEyes());

    // A paletted map: the set keeps no texture.
    PutMap("face.tga", "#ff0000", true);
    // A new perso, because the first already holds a set named face.tga from its own loading.
    dlg_Perso paletted("H1");
    ASSERT_TRUE(paletted.AddAnime(0));
    EXPECT_THAT(Warnings(), ElementsAre(HasSubstr("est en format paletté")));
    EXPECT_TRUE(paletted.GetTextureSets()[0]->textures.empty());
}

// The suffix goes in front of the last dot, so "a.b.tga" becomes "a.bymf.tga". A name without a
// dot gets it at the end.
TEST_F(HeadTest, EyeMapNames) {
    EXPECT_EQ(dlg_EyeMapName("face.tga", "yf"), "faceyf.tga");
    EXPECT_EQ(dlg_EyeMapName("a.b.tga", "ymf"), "a.bymf.tga");
    EXPECT_EQ(dlg_EyeMapName("face", "ymf"), "faceymf");
}

// The description puts nine materials, m0.tga to m8.tga, ahead of the head's own, so that the
// first eight fill the texture sets and m8.tga finds none left. The face must load all the same.
TEST_F(HeadTest, ANinthMapIsLeftUnloaded) {
    std::string d;
    for (int i = 0; i < 9; ++i) {
        const std::string n = std::to_string(i);
        PutMap("m" + n + ".tga", "#406080");
        d += "material mat" + n + "\n  texture m" + n + ".tga\n";
    }
    d += head_testing::HeadDescription();
    const Velkgen::Tools::DbDescriptionResult db = Velkgen::Tools::BuildDbFromDescription(d);
    ASSERT_TRUE(db.ok) << db.error;
    PutBytes("H1s1.db", db.bytes);
    PutEyes();
    dlg_Perso perso("H1");
    ASSERT_TRUE(perso.AddAnime(0));
    std::vector<std::string> warnings = Warnings();
    // Contains rather than ElementsAre, since the numbered maps come without eye maps and bring
    // warnings of their own.
    EXPECT_THAT(warnings, testing::Contains(HasSubstr("plus de place pour la map m8.tga")));
    for (int i = 0; i < kDlgTextureSets; ++i)
        ASSERT_NE(perso.GetTextureSets()[i], nullptr);
    EXPECT_THAT(Fatals(), ElementsAre());
}

// The head has two cameras, so index 1 is the last valid one and must draw without a report, while
// index 2 is the first past the end.
TEST_F(HeadTest, ACameraPastTheListIsTheFatalReport) {
    PutEyes();
    PutHead("H1s1.db");
    dlg_Perso perso("H1");
    ASSERT_TRUE(perso.AddAnime(0));
    Draw(*perso.GetAnim(0), 1, perso.GetTextureSets());
    EXPECT_THAT(Fatals(), ElementsAre());
    Draw(*perso.GetAnim(0), 2, perso.GetTextureSets());
    EXPECT_THAT(Fatals(), ElementsAre(HasSubstr("numéro de caméra non valide: 2")));
}

} // namespace
