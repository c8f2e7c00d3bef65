// The canoe's frame on the real 3D chain, headless: the databases loaded and drawn by the 3D layer with the
// plain C rasterizers against the depth surfaces the puzzle composes from the tiles' renders. A stone
// behind a neighbouring tile's raised bank is hidden; it shows while its own tile is held (drawn against
// that tile's depth alone) and while the neighbour is held (its depth gone from the board).
#include "engine/base/display.h"
#include "engine/tol3d/tol3d_draw.h"
#include "tests/engine/tol3d/tol3d_fixture.h"
#include "tests/game1/pirogue/pz_pirogue_fake.h"
#include "tools/db_render/db_render.h"
#include "tools/pirog/pirog_depth.h"
#include "tools/pirog/pirog_river.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace pz_testing {
namespace {

using namespace Velkgen;

// The fake's files and records, with the 3D calls of the game's own host.
class RealChainHost : public PirogFake {
public:
    void DrawDatabase(DataBaseInstance& instance) override { Tol3D_draw_DataBase(&instance); }
    Camera* UseCamera(int index) override {
        auto& cameras = Tol3D_Cameras();
        if (index < 0 || static_cast<std::size_t>(index) >= cameras.size())
            return nullptr;
        Tol3D_CameraIndex = index;
        Tol3D_CurrentCamera = &cameras[static_cast<std::size_t>(index)];
        return Tol3D_CurrentCamera;
    }
    CSystemMemorySurface* DepthSurface(int which) override { return which == 0 ? &zbufTR : &zbuf2TR; }
    void DepthTest(CSystemMemorySurface* surface) override { p_zbufTR = surface; }
};

constexpr float kGround = -28.0f;
// The shared edge of positions 0 and 3 (tile 3 lies below tile 0), in world y.
const float kEdgeY = Tools::PirogCentre(3)[1] + Tools::kPirogTileHalf;
// Tile 3 raises a bank 30 high along that edge; every other ground is flat.
float Ground(int tile, float, float y) {
    return tile == 3 && y > kEdgeY - 20.0f ? kGround + 30.0f : kGround;
}
// The stone on tile 0, a little above the edge, towards position 1 (where tile 3's window has room for
// its bank's top).
const Vec3 kStone{84.0f, kEdgeY + 12.0f, kGround};

constexpr const char* kStoneDescription = R"(# A stone.
material pierre
  texture pierre.tga
  colours FFFFFFFF FFFFFFFF FFFFFFFF FF000000
mesh pierre
  box 7 7 9 pierre
  move 0 0 4
node pierre
  uses pierre
)";

class PirogRealDrawTest : public tol3d_testing::Tol3DTest {
protected:
    void SetUp() override {
        Tol3DTest::SetUp();
        renderer_ = std::make_unique<Tools::DbRenderer>();
        ASSERT_EQ(zbufTR.BytesPerPixel(), 4u) << "the depth surfaces in z32";
        pz_ResetDispatcher();
        previous_ = pz_SetHost(&host);
        PutTga("pierre.tga", tol3d_testing::Plain(8, 8, 0xF0F0F0));
        const std::string path = PutDescription("pierre.db", kStoneDescription);
        PzPirogue& p = pz_Pirogue();
        // The stones and the canoe; all but stone 0 far off the screen.
        ASSERT_TRUE(Tol3D_LoadDatabase(path.c_str(), p.canoes[0], 1));
        for (DataBaseInstance& stone : p.DBpierre)
            ASSERT_TRUE(Tol3D_LoadDatabase(path.c_str(), stone, 0));
        for (int k = 1; k < kPzPirogueStones; ++k)
            p.DBpierre[k].frame.SetPosition(WorldFrame(), {5000.0f, 5000.0f, 0.0f});
        p.canoes[0].frame.SetPosition(WorldFrame(), {-5000.0f, 5000.0f, 0.0f});
        p.DBpierre[0].frame.SetPosition(WorldFrame(), kStone);
        for (int k = 0; k < kPzPirogueStones; ++k) {
            p.pierres[k].shown = 1;
            std::snprintf(p.pierres[k].point, sizeof p.pierres[k].point, "W%dA000", k == 0 ? 1 : 9);
        }
        p.current_anim_perso = &p.canoes[0];
        // No river: a tile move leaves the canoe where it is.
        p.nb_trajet = 0;
        p.running = false;
        p.hover_case = p.held_sprite = p.pick_case = -1;

        init_plateau();
        pz_pirogue_camera();
        init_distances();
        Camera renderCamera;
        Tools::PirogRenderCamera(renderCamera);
        for (int s = 0; s < kPzPirogueSprites; s += 4)
            Cut(s, Tools::PirogRenderSprite(renderCamera, s, Ground));
        p.canoeDepth.Create(640, 480, pz_depth::Format());
        create_zbuffer_sol();
    }
    void TearDown() override {
        pz_pirogue_quit();
        EXPECT_TRUE(host.faults.empty()) << host.faults.front();
        pz_SetHost(previous_);
        pz_ResetDispatcher();
        renderer_.reset();
        Tol3DTest::TearDown();
    }

    // The window the puzzle would cut from the render, in z32.
    static void Cut(int sprite, const Tools::PirogRender& render) {
        const auto [left, top] = Tools::PirogCutCorner(sprite);
        const auto [width, height] = Tools::PirogSpriteSize(sprite);
        pz_depth::Window& window = pz_Pirogue().zbuf_sol[sprite];
        window.columns = width;
        window.rows = height;
        window.pixels.assign(static_cast<std::size_t>(width * height), 0u);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int rx = left + x, ry = top + y;
                if (rx < 0 || ry < 0 || rx >= 640 || ry >= 480)
                    continue;
                const double w = render.w[static_cast<std::size_t>(ry * 640 + rx)];
                window.pixels[static_cast<std::size_t>(y * width + x)] =
                    static_cast<std::uint32_t>(std::trunc(w * 2147483648.0));
            }
    }

    // One frame of the puzzle with the mouse at a point; the stone's pixels drawn.
    long StonePixels(int mouseX, int mouseY) {
        host.mouseX = mouseX;
        host.mouseY = mouseY;
        // The frame cleared (the canoe, far off, draws nothing), then the puzzle's frame.
        renderer_->DrawFrame(pz_Pirogue().canoes[0]);
        pz_pirogue_draw_frame();
        long drawn = 0;
        for (const std::uint16_t pixel : renderer_->Pixels())
            drawn += pixel != Tools::kDbRenderBackground;
        return drawn;
    }

    // A left click on a position, through the puzzle's click handler.
    void Pick(int position) {
        pz_Pirogue().hover_case = position;
        host.clic = true;
        pz_pirogue_gere_clic();
    }
    std::pair<int, int> Anchor(int position) const {
        const PlateauCase& c = pz_Pirogue().plateau[position];
        return {c.x + 16, c.y + 54};
    }

    RealChainHost host;
    std::unique_ptr<Tools::DbRenderer> renderer_;
    PzHost* previous_ = nullptr;
};

TEST_F(PirogRealDrawTest, AStoneBehindANeighboursBankIsHiddenUntilEitherTileIsHeld) {
    // Alone (no board depth): the whole stone.
    {
        PzPirogue& p = pz_Pirogue();
        SurfaceLock lock(p.canoeDepth, kSurfaceLockWrite);
        pz_depth::Clear(p.canoeDepth);
    }
    const long alone = StonePixels(5, 5);
    ASSERT_GT(alone, 40);
    create_zbuffer_sol();
    // On the board: behind tile 3's bank.
    EXPECT_LT(StonePixels(5, 5), alone / 20);

    // Its own tile held, the mouse where it was taken: drawn against that tile's depth alone, whole but
    // for the line where it stands on the ground.
    const auto whole = [alone](long drawn) { return drawn >= alone - 8 && drawn <= alone; };
    Pick(0);
    ASSERT_EQ(pz_Pirogue().held_sprite, 0);
    auto [x, y] = Anchor(0);
    EXPECT_PRED1(whole, StonePixels(x, y));
    // Dragged along with its tile, still whole.
    EXPECT_PRED1(whole, StonePixels(x + 40, y + 30));
    Pick(0);
    ASSERT_EQ(pz_Pirogue().held_sprite, -1);
    EXPECT_LT(StonePixels(5, 5), alone / 20);

    // The neighbour held: its bank left the board, and the stone shows.
    Pick(3);
    ASSERT_EQ(pz_Pirogue().held_sprite, 12);
    std::tie(x, y) = Anchor(3);
    EXPECT_PRED1(whole, StonePixels(x + 100, y + 100));
    // Put back: hidden again.
    Pick(3);
    EXPECT_LT(StonePixels(5, 5), alone / 20);
}

} // namespace
} // namespace pz_testing
