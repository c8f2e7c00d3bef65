// The four kinds of panorama in play: a new game from the main menu walks the village's four views by
// their ways, whose panoramas are six ".jpg" faces, a ".jp6" file, six ".tga" faces and a panorama file.
// In each the view is turned to its front and then to its right, and what the screen shows of each face
// facing it is checked against the face's own picture as the world wrote it, point by point through the
// view's camera. The panorama file is read from the data disc, found by the drive the installer named
// and by a folder from the system's root.
#include "tests/game2/walk/walk_fixture.h"
#include "tools/world2/world2_map.h"
#include "tools/world2/world2_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace world = Velkgen::World2;
using namespace game2_walk;

class PanoramaWalkTest : public WalkTest {
protected:
    void SetUp() override {
        WalkTest::SetUp();
        FillPlayHooks();
    }
    struct Match {
        std::size_t points = 0;
        double mean = 0;
        int ninetieth = 0;
    };
    // The face's points that the screen shows away from its edges (and above the icon bar's place), each
    // against the picture's pixels within two of it: the nearest colour's distance, the largest of the
    // channels'. Their count, mean and 90th part.
    static Match Compare(int face, const std::vector<std::uint8_t>& picture, int size) {
        const testing_golden::RgbPicture screen = Screen();
        std::vector<int> distances;
        for (int v = 4; v < size - 4; v += size / 32) {
            for (int u = 4; u < size - 4; u += size / 32) {
                std::int32_t sx = 0, sy = 0;
                // The face cameras count 512 units across a face whatever its pictures' size.
                const float scale = 512.0f / static_cast<float>(size);
                if (!FaceToScreen(face, (static_cast<float>(u) + 0.5f) * scale,
                                  (static_cast<float>(v) + 0.5f) * scale, sx, sy) ||
                    sx < 8 || sy < 8 || sx > 631 || sy > 371)
                    continue;
                const std::uint8_t* shown =
                    &screen.rgb[(static_cast<std::size_t>(sy) * screen.width + sx) * 3];
                int best = 256;
                for (int dv = -2; dv <= 2; ++dv)
                    for (int du = -2; du <= 2; ++du) {
                        const std::uint8_t* p =
                            &picture[(static_cast<std::size_t>(v + dv) * size + (u + du)) * 3];
                        int worst = 0;
                        for (int c = 0; c < 3; ++c)
                            worst = std::max(worst, std::abs(shown[c] - p[c]));
                        best = std::min(best, worst);
                    }
                distances.push_back(best);
            }
        }
        Match match;
        match.points = distances.size();
        if (distances.empty())
            return match;
        double sum = 0;
        for (int d : distances)
            sum += d;
        std::sort(distances.begin(), distances.end());
        match.mean = sum / static_cast<double>(distances.size());
        match.ninetieth = distances[distances.size() * 9 / 10];
        return match;
    }
    // The face as the screen shows it is the view's own picture, and not the view before's.
    void CheckFace(std::int32_t view, world::PanoramaKind kind, int face) {
        const int size = world::FaceSize(kind);
        const Match own = Compare(face, world::FaceRgb(size, face, world::VillageTint(view)), size);
        const Match other =
            Compare(face, world::FaceRgb(size, face, world::VillageTint(view == 1 ? 2 : view - 1)), size);
        SCOPED_TRACE("face " + std::to_string(face) + ": mean " + std::to_string(own.mean) + ", 90% " +
                     std::to_string(own.ninetieth) + "; another view's mean " + std::to_string(other.mean));
        EXPECT_GE(own.points, 40U);
        EXPECT_LT(own.mean, 7.0);
        EXPECT_LT(own.ninetieth, 12);
        EXPECT_GT(other.mean, 15.0);
    }
};

TEST_F(PanoramaWalkTest, EachKindDrawnAndTurnedInTheVillage) {
    NewGameFromTheMainMenu();
    const struct {
        std::int32_t view;
        world::PanoramaKind kind;
        const char* front;
        const char* right;
    } kViews[] = {{1, world::PanoramaKind::SixJpg, "Map", "ToCourt"},
                  {2, world::PanoramaKind::Jp6, "Blood", "Next"},
                  {3, world::PanoramaKind::SixTga, "Skulls", "Next"},
                  {4, world::PanoramaKind::PanoramaFile, "Save", "Next"}};
    for (const auto& v : kViews) {
        SCOPED_TRACE(v.view);
        WalkTo(v.view);
        Face(v.front);
        CheckFace(v.view, v.kind, 0);
        CheckFrame(("panorama_" + std::to_string(v.view) + ".png").c_str());
        Face(v.right);
        CheckFace(v.view, v.kind, 5);
    }
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// The panorama file lies on the data disc. Named by "cdrom.ini" as a folder from the system's root, as
// "/media/cdrom" would be, the disc is still where the view's faces are read from.
TEST_F(PanoramaWalkTest, APanoramaFileReadFromADiscNamedFromTheRoot) {
    ASSERT_FALSE(std::filesystem::exists(world_.Game() / "Data" / "Warp" / "VI0004"));
    ASSERT_TRUE(std::filesystem::exists(world_.Disc() / "Data" / "Warp" / "VI0004"));
    const std::string disc = std::filesystem::absolute(world_.Disc()).string();
    std::ofstream(world_.Game() / "cdrom.ini") << disc << "\r\n";
    NewGameFromTheMainMenu();
    EXPECT_EQ(std::string(DataDiscFolder().GetText()), disc + "\\");
    WalkTo(4);
    Face("Save");
    CheckFace(4, world::PanoramaKind::PanoramaFile, 0);
    Face("Next");
    CheckFace(4, world::PanoramaKind::PanoramaFile, 5);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

} // namespace
