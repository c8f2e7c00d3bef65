// Placing, zones and drawing on the recording host: actor positions and orientations and the zones'
// corners against Eigen, the draw log (the depth surface cleared each frame, the opacity mode on for the
// grasshopper, skull, lure and sword only), and what stays safe on cleared databases.
#include "engine/3d/frame.h"
#include "engine/3d/quaternion.h"
#include "engine/scene/z3d.h"
#include "tests/game1/araig/araig_toile_fixture.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using pz_testing::AraigToileTest;

using AraigPlace = AraigToileTest;

constexpr float kPi = std::numbers::pi_v<float>;

Eigen::Vector3f E(const Velkgen::Vec3& v) {
    return {v.x, v.y, v.z};
}

// The file's axes (z up) to the engine's (y down), the player's cell at the origin, the eye above it.
Eigen::Vector3f Expected(const Eigen::Vector3f& player, const Eigen::Vector3f& cell,
                         const Eigen::Vector3f& target, float progress) {
    Eigen::Matrix3f axes;
    axes << 1, 0, 0, 0, 0, -1, 0, 1, 0;
    const Eigen::Vector3f eye(0.0f, 80.0f, 0.0f);
    const Eigen::Vector3f a = axes * (cell - player) + eye;
    const Eigen::Vector3f b = axes * (target - player) + eye;
    return a + (b - a) * progress;
}

void ExpectNear(const Eigen::Vector3f& expected, const Velkgen::Vec3& got, float tolerance,
                const char* what) {
    EXPECT_NEAR(got.x, expected.x(), tolerance) << what;
    EXPECT_NEAR(got.y, expected.y(), tolerance) << what;
    EXPECT_NEAR(got.z, expected.z(), tolerance) << what;
}

TEST_F(AraigPlace, ActorsStandAtTheirCellsAndHalfwayAtTheMidpoint) {
    fill_coord_warps();
    StandIn(249);
    struct Case {
        std::int32_t cell, target;
        float progress;
    };
    const Case cases[] = {{265, 264, 0.5f}, {265, 264, 0.0f}, {265, 264, 1.0f}, {250, 233, 0.25f},
                          {249, 249, 0.0f}, {201, 216, 0.5f}, {264, 264, -1.0f}};
    for (const Case& c : cases) {
        PzAraig& s = pz_araig_state();
        s.nb_acteurs = 0;
        Add(kAraigSmallSpider, kDbPARmar, c.cell, c.target, c.progress);
        acteurs_place(0);
        const Velkgen::Vec3 got = s.db[kDbPARmar].frame.GetPosition(Velkgen::WorldFrame());
        const Eigen::Vector3f expected = Expected(E(positions_[249 - 201]), E(positions_[c.cell - 201]),
                                                  E(positions_[c.target - 201]), c.progress);
        ExpectNear(expected, got, 1e-3f, "position");
        if (c.progress == 0.5f) {
            const Eigen::Vector3f midpoint =
                (Expected(E(positions_[48]), E(positions_[c.cell - 201]), E(positions_[c.cell - 201]), 0.0f) +
                 Expected(E(positions_[48]), E(positions_[c.target - 201]), E(positions_[c.target - 201]),
                          0.0f)) /
                2.0f;
            ExpectNear(midpoint, got, 1e-3f, "midpoint");
        }
    }
}

TEST_F(AraigPlace, ActorsTurnAboutTheVerticalByTheirHeadingAndOffset) {
    fill_coord_warps();
    const float headings[] = {0.0f, -1.42f, 0.7f, kPi, -2.5f};
    const float offsets[] = {0.0f, kPi / 2.0f};
    const Velkgen::Vec3 probe{1.0f, 0.3f, -0.6f};
    for (float heading : headings)
        for (float offset : offsets) {
            PzAraig& s = pz_araig_state();
            s.nb_acteurs = 0;
            Acteur& actor = Add(kAraigLargeSpider, kDbARstby, 265, 265, 0.0f, heading, offset);
            actor.frame = 17;
            acteurs_place(-1);
            const Velkgen::Quaternion q = s.db[kDbARstby].frame.GetOrientation(Velkgen::WorldFrame());
            const Eigen::Vector3f expected =
                Eigen::AngleAxisf(-(offset + heading), Eigen::Vector3f::UnitY()) * E(probe);
            ExpectNear(expected, Velkgen::RotateVec3(q, probe), 1e-5f, "orientation");
            EXPECT_EQ(s.db[kDbARstby].currentFrame, 17.0f);
        }
}

// The zone's four corners: R(h, t) R(-f, t) c, R(h, t) R(f, t) c, R(-h, t) R(f, t) c, R(-h, t) R(-f, t) c.
std::array<Eigen::Vector3f, 4> Corners(Eigen::Vector3f c, float turns) {
    c.y() -= 20.0f;
    const Eigen::Vector3f h(-c.z(), 0.0f, c.x());
    const Eigen::Vector3f f = c.cross(h);
    const float t = -turns * kPi / c.norm();
    const auto r = [t](const Eigen::Vector3f& axis) { return Eigen::AngleAxisf(t, axis.normalized()); };
    return {r(h) * (r(-f) * c), r(h) * (r(f) * c), r(-h) * (r(f) * c), r(-h) * (r(-f) * c)};
}

void ExpectZone(const PzAraig& s, int which, const std::array<Eigen::Vector3f, 4>& corners,
                const char* what) {
    int k = 0;
    for (const point_zclic* p = s.zones[which].points.first; p != nullptr; p = p->next, ++k) {
        ASSERT_LT(k, 4) << what;
        ExpectNear(corners[static_cast<std::size_t>(k)], Velkgen::Vec3{p->x, p->y, p->z}, 1e-3f, what);
    }
    EXPECT_EQ(k, 4) << what;
}

TEST_F(AraigPlace, ZoneCornersAroundTheSpidersInEveryStage) {
    fill_coord_warps();
    pz_araig_zones_init();
    PzAraig& s = pz_araig_state();
    for (int which = 0; which < 2; ++which) {
        EXPECT_EQ(s.zones[which].type, 2);
        EXPECT_EQ(z3d_point_count(&s.zones[which]), 4);
        for (const point_zclic* p = s.zones[which].points.first; p != nullptr; p = p->next)
            EXPECT_TRUE(p->x == 0.0f && p->y == 0.0f && p->z == 0.0f);
    }
    StandIn(233);
    for (int stage = 1; stage <= 4; ++stage) {
        s.num_puz_araig = stage;
        s.nb_acteurs = 0;
        Add(stage == 3 ? kAraigLargeSpider : kAraigSmallSpider, kDbPARmar, 265, 249, 0.5f);
        Add(kAraigCaterpillar, kDbChenille, 265, 265);
        Add(kAraigSmallSpider, kDbPARstby, 250, 234, 0.25f);
        s.second = 1;
        s.second_index = 2;
        pz_araig_zones_init();
        pz_araig_zones_calc();
        const float turns = stage == 3 ? 8.0f : 6.0f;
        const Eigen::Vector3f first = E(pz_araig_actor_position(s.acteurs[0]));
        ExpectZone(s, 0, Corners(first, turns), "zone 1");
        if (stage == 2 || stage == 4) {
            ExpectZone(s, 1, Corners(E(pz_araig_actor_position(s.acteurs[2])), turns), "zone 2");
        } else {
            for (const point_zclic* p = s.zones[1].points.first; p != nullptr; p = p->next)
                EXPECT_TRUE(p->x == 0.0f && p->y == 0.0f && p->z == 0.0f) << "stage " << stage;
        }
    }
}

// A spider on the player's own cell stands straight below the eye: no horizontal axis across it, so its
// zone stays at the origin and takes nothing, where the turns about a zero axis would give no number.
TEST_F(AraigPlace, ASpiderOnThePlayersCellHasAZoneThatHitsNothing) {
    fill_coord_warps();
    PzAraig& s = pz_araig_state();
    s.active = true;
    s.num_puz_araig = 1;
    StandIn(249);
    Add(kAraigSmallSpider, kDbPARmar, 249, 249);
    pz_araig_zones_init();
    pz_araig_zones_calc();
    for (const point_zclic* p = s.zones[0].points.first; p != nullptr; p = p->next) {
        EXPECT_FALSE(std::isnan(p->x) || std::isnan(p->y) || std::isnan(p->z));
        EXPECT_TRUE(p->x == 0.0f && p->y == 0.0f && p->z == 0.0f);
    }
    EXPECT_EQ(pz_araig_zone_centre(), nullptr);
    // Such a zone would take any direction.
    EXPECT_TRUE(z3d_inside(0.0f, 0.0f, 1.0f, &s.zones[0]));
}

TEST_F(AraigPlace, DrawingClearsTheDepthSurfaceEachFrameAndSetsTheOpacityByKind) {
    fill_coord_warps();
    PzAraig& s = pz_araig_state();
    s.active = true;
    s.num_puz_araig = 3;
    StandIn(233);
    Add(kAraigLargeSpider, kDbARmar, 265, 249, 0.5f, -1.42f, kPi / 2.0f);
    Add(kAraigSkull, kDbCrane, 265, 265);
    Add(kAraigSkull, kDbCrane, 257, 257);
    Add(kAraigRemoved, kDbMacahuitl, 247, 247);
    Add(kAraigSword, kDbMacahuitl, 247, 247);
    Add(kAraigLure, kDbBouclier, 250, 250);
    Add(kAraigCaterpillar, kDbChenille, 265, 265);
    Add(kAraigGrasshopper, kDbSauterelle, 251, 251);
    Add(kAraigSmallSpider, kDbPARstby, 264, 264);
    pz_araig_zones_init();
    fake_.UseWarpCamera();
    const std::vector<std::string> frame = {
        "ARmar.DB zbuf=main locked clear opacity=0 warp",
        "crane.DB zbuf=main locked clear opacity=1 warp",
        "crane.DB zbuf=main locked clear opacity=1 warp",
        "macahuitl.db zbuf=main locked clear opacity=1 warp",
        "bouclier.DB zbuf=main locked clear opacity=1 warp",
        "chenille.DB zbuf=main locked clear opacity=0 warp",
        "sauterelle.DB zbuf=main locked clear opacity=1 warp",
        "PARstby.DB zbuf=main locked clear opacity=0 warp",
    };
    for (int pass = 0; pass < 2; ++pass) {
        fake_.Scribble();
        fake_.draws.clear();
        pz_araig_dessine();
        EXPECT_EQ(fake_.draws, frame) << "frame " << pass;
        EXPECT_FALSE(fake_.depth[0].IsLocked());
        EXPECT_TRUE(fake_.faults.empty());
    }
    // The zones follow the actors at the frame's end: zone 1 around the large spider.
    EXPECT_TRUE(s.zone_hits[0]);
    EXPECT_FALSE(s.zone_hits[1]);
    // The skull at 257 was drawn where the second skull stands.
    const Velkgen::Vec3 skull = s.db[kDbCrane].frame.GetPosition(Velkgen::WorldFrame());
    ExpectNear(Expected(E(positions_[32]), E(positions_[56]), E(positions_[56]), 0.0f), skull, 1e-3f,
               "skull");
}

// A catch flagged during the frame runs once the actors are drawn: its video after the display, the
// caterpillar taken back, the actors gone and the puzzle no longer active.
TEST_F(AraigPlace, TheCatchRunsAfterTheActorsAreDrawn) {
    fill_coord_warps();
    PzAraig& s = pz_araig_state();
    s.active = true;
    s.num_puz_araig = 1;
    s.attrape = 1;
    StandIn(264);
    Add(kAraigSmallSpider, kDbPARmar, 265, 264, 0.6f);
    pz_araig_zones_init();
    fake_.log.clear();
    pz_araig_dessine();
    EXPECT_EQ(fake_.draws.size(), 1u);
    EXPECT_EQ(fake_.With("after"), std::vector<std::string>{"after (cinema=46)"});
    EXPECT_EQ(fake_.With("cmd (sacados"), std::vector<std::string>{"cmd (sacados=NOT_CHENILLE)"});
    EXPECT_EQ(s.attrape, 0);
    EXPECT_FALSE(s.active);
    fake_.draws.clear();
    pz_araig_dessine();
    EXPECT_TRUE(fake_.draws.empty());
}

TEST_F(AraigPlace, NothingIsDrawnWhileThePuzzleIsNotActive) {
    fill_coord_warps();
    Add(kAraigSmallSpider, kDbPARmar, 265, 264);
    fake_.Scribble();
    pz_araig_dessine();
    EXPECT_TRUE(fake_.draws.empty());
    EXPECT_EQ(pz_araig_zone_centre(), nullptr);
    EXPECT_TRUE(fake_.With("opacity").empty());
}

// After a load that failed the databases are cleared (and an actor may have none): placing stays safe.
TEST_F(AraigPlace, PlacingActorsOnClearedDatabasesIsSafe) {
    fill_coord_warps();
    PzAraig& s = pz_araig_state();
    Add(kAraigSmallSpider, kDbPARmar, 265, 264, 0.3f);
    Acteur& none = Add(kAraigCaterpillar, kDbChenille, 265, 265);
    none.database = nullptr;
    for (auto& db : s.db)
        fake_.ClearDatabase(db);
    acteurs_place(-1);
    acteurs_place(1);
    EXPECT_TRUE(std::isfinite(s.db[kDbPARmar].frame.GetPosition(Velkgen::WorldFrame()).x));
    pz_araig_dessine();
    EXPECT_TRUE(fake_.draws.empty());
}

} // namespace
