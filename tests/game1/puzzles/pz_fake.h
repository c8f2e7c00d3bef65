// The puzzles' test fixture: the recording host in place of the game, a scene loaded from its description,
// the puzzles at their start.
#pragma once

#include "tests/engine/base/base_fixture.h"
#include "tests/game1/puzzles/pz_fake_host.h"
#include "tools/scene/wam_description.h"

#include <gtest/gtest.h>

namespace pz_testing {

// The fake in place of the game, a scene loaded from its description, the puzzles at their start.
class PzTest : public base_testing::BaseTest {
protected:
    void SetUp() override {
        BaseTest::SetUp();
        pz_ResetDispatcher();
        pz_ResetPuzzles();
        pz_ResetSaved();
        for (auto& text : pz_maya_text)
            std::strcpy(text, "0000000000000000");
        std::strcpy(pz_crane_text, "0199999");
        previous_ = pz_SetHost(&fake);
    }
    void TearDown() override {
        EXPECT_TRUE(fake.faults.empty()) << fake.faults.front();
        pz_SetHost(previous_);
        pz_ResetDispatcher();
        pz_ResetPuzzles();
        pz_ResetSaved();
        wam_free_game();
        BaseTest::TearDown();
    }

    // Builds the scene from its description, reads it with the real reader and makes the view current.
    void LoadScene(const std::string& description, std::int32_t view) {
        const scene_tool::DescriptionResult built = scene_tool::BuildFromDescription(description);
        ASSERT_TRUE(built.ok) << built.error;
        testing_files::WriteFile(folder_ / "pz.wam", built.bytes);
        ASSERT_TRUE(wam_load_game("pz.wam"));
        fake.current = fake.FindVue(view);
        ASSERT_NE(fake.current, nullptr);
    }
    void Enter(std::int32_t view) {
        fake.current = fake.FindVue(view);
        ASSERT_NE(fake.current, nullptr);
    }
    // The zone of the current view with that id.
    zclic* Zone(std::int32_t id) {
        for (zclic* zone = fake.current->zones.first; zone != nullptr; zone = zone->next)
            if (zone->id == id)
                return zone;
        ADD_FAILURE() << "no zone " << id;
        return nullptr;
    }
    zclic* ZoneNamed(const char* name) {
        for (zclic* zone = fake.current->zones.first; zone != nullptr; zone = zone->next)
            if (std::strcmp(zone->name, name) == 0)
                return zone;
        ADD_FAILURE() << "no zone " << name;
        return nullptr;
    }

    PzFake fake;

private:
    PzHost* previous_ = nullptr;
};

} // namespace pz_testing
