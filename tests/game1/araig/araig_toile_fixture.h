// A fixture for the spider web's file, placing, drawing and zones on the recording host: the generated
// web's positions in the web file, the module's state emptied, its eleven databases loaded by name, and
// the player standing in a cell.
#pragma once

#include "game1/puzzles/pz_araig.h"
#include "tests/game1/araig/araig_draw_fake.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pz_testing {

class AraigToileTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = pz_SetHost(&fake_);
        positions_ = araig_tool::WebCellPositions();
        fake_.SetWeb(araig_tool::ToileText(positions_));
        Reset();
        PzAraig& s = pz_araig_state();
        for (int i = 0; i < kAraigDatabases; ++i)
            fake_.LoadDatabase((std::string("pz_araig\\") + kAraigDbFiles[i]).c_str(), s.db[i], false);
        std::memset(&view_, 0, sizeof view_);
        StandIn(249);
        fake_.log.clear();
    }
    void TearDown() override {
        Reset();
        pz_SetHost(previous_);
    }

    static void Reset() {
        PzAraig& s = pz_araig_state();
        s.num_puz_araig = 1;
        s.active = false;
        s.attrape = 0;
        s.second = 0;
        s.second_index = -1;
        for (Acteur& actor : s.acteurs)
            actor = Acteur{};
        s.nb_acteurs = 0;
        for (auto& position : s.coord_warps)
            position = Velkgen::Vec3{};
        for (auto& zone : s.zones)
            std::memset(&zone, 0, sizeof zone);
        for (auto& points : s.zone_points)
            for (point_zclic& point : points)
                point = point_zclic{0.0f, 0.0f, 0.0f, nullptr};
        s.zone_hits[0] = s.zone_hits[1] = false;
        for (auto& db : s.db) {
            db.valid = 0;
            db.currentFrame = 0.0f;
            db.frame.SetPosition(Velkgen::WorldFrame(), {});
            db.frame.SetOrientation(Velkgen::WorldFrame(), Velkgen::Quaternion::Identity());
        }
    }

    // The player's cell.
    void StandIn(std::int32_t cell) {
        view_.id = cell;
        fake_.current = &view_;
    }

    // An actor appended to the table as the rules record one.
    Acteur& Add(std::int32_t kind, AraigDb db, std::int32_t cell, std::int32_t target, float progress = 0.0f,
                float heading = 0.0f, float offset = 0.0f) {
        PzAraig& s = pz_araig_state();
        Acteur& actor = s.acteurs[s.nb_acteurs++];
        actor.kind = kind;
        actor.database = &s.db[db];
        actor.cell = cell;
        actor.target = target;
        actor.progress = progress;
        actor.heading = actor.target_heading = heading;
        actor.heading_offset = offset;
        return actor;
    }

    AraigDrawFake fake_;
    araig_tool::WebPositions positions_;
    vue view_;

private:
    PzHost* previous_ = nullptr;
};

} // namespace pz_testing
