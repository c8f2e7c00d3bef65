// A fixture for the spider web's rules on the recording host: the generated web as the loaded scene and as
// the web file, the objects of the web defined, a bag that follows the "sacados" commands, and the player
// walking from view to view through the real dispatcher, frame by frame as the panoramic view runs it (the
// draw, then the moves and a reload the puzzle asked for, then the frame step).
#pragma once

#include "game1/puzzles/pz_araig.h"
#include "game1/puzzles/pz_dispatch.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/puzzles/pz_saved.h"
#include "tests/engine/base/base_fixture.h"
#include "tests/game1/araig/araig_draw_fake.h"
#include "tools/araig/araig_web.h"
#include "tools/scene/wam_description.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace pz_testing {

// The recording host of the drawing, with a bag and a hand that follow the script's commands as the
// game's scripts would, the reload asked for kept until the next frame takes it, and draws only logged.
class AraigRulesFake : public AraigDrawFake {
public:
    bool reloadPending = false;

    void RunOneCommand(const char* line) override {
        AraigDrawFake::RunOneCommand(line);
        const std::string text = line;
        const std::string bag = "(sacados=";
        if (text.rfind(bag, 0) == 0 && text.back() == ')') {
            std::string name = Upper(text.substr(bag.size(), text.size() - bag.size() - 1));
            const bool out = name.rfind("NOT_", 0) == 0;
            if (out)
                name = name.substr(4);
            const std::int32_t id = DefName_GetIdName(kPzDefObjet, name.c_str());
            if (out) {
                inventory.erase(id);
                if (V("OBJETENMAIN") == id)
                    V("OBJETENMAIN") = 0;
            } else {
                inventory.insert(id);
            }
        }
    }
    void ReloadView() override {
        AraigDrawFake::ReloadView();
        reloadPending = true;
    }
    // The rules need no picture: no depth surface to clear, the draws only counted.
    Velkgen::CSystemMemorySurface* DepthSurface(int) override { return nullptr; }
    void DrawDatabase(Velkgen::DataBaseInstance& instance) override {
        if (instance.valid == 0)
            faults.push_back("draw of " + Name(instance) + " not loaded");
        draws.push_back(Name(instance));
    }
};

class AraigRulesTest : public base_testing::BaseTest {
protected:
    void SetUp() override {
        BaseTest::SetUp();
        pz_ResetDispatcher();
        pz_ResetPuzzles();
        pz_ResetSaved();
        previous_ = pz_SetHost(&fake);
        fake.SetWeb(araig_tool::ToileText(araig_tool::WebCellPositions()));
        for (const char* name : {"RIEN", "CHENILLE", "SAUTERELLE", "CRANE_ARAIG2", "EPEE", "PLUME"})
            fake.Def(kPzDefObjet, name);
        fake.V("MONDE") = 6;
        const scene_tool::DescriptionResult built =
            scene_tool::BuildFromDescription(araig_tool::WebSceneDescription());
        ASSERT_TRUE(built.ok) << built.error;
        testing_files::WriteFile(folder_ / "toile.wam", built.bytes);
        ASSERT_TRUE(wam_load_game("toile.wam"));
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

    PzAraig& S() { return pz_araig_state(); }
    std::int32_t Here() { return fake.current != nullptr ? fake.current->id : 0; }
    std::int32_t Obj(const char* name) { return fake.DefName_GetIdName(kPzDefObjet, name); }
    bool Carries(const char* name) { return fake.inventory.count(Obj(name)) != 0; }
    void Hold(const char* name) {
        fake.inventory.insert(Obj(name));
        fake.V("OBJETENMAIN") = Obj(name);
    }
    // The stages already won.
    void Won(int stages) {
        for (int n = 1; n <= 3; ++n)
            fake.V("finaraign" + std::to_string(n)) = n <= stages ? 1 : 0;
    }

    // The player is put in a view and enters it (the view's animations loaded).
    void Enter(std::int32_t view) {
        fake.current = fake.FindVue(view);
        ASSERT_NE(fake.current, nullptr) << view;
        pz_entree_warp();
    }
    // The navigation zone of the current view towards a view.
    zclic* Way(std::int32_t to) {
        for (zclic* zone = fake.current->zones.first; zone != nullptr; zone = zone->next)
            if (zone->id == to)
                return zone;
        ADD_FAILURE() << "no way from " << Here() << " to " << to;
        return nullptr;
    }
    // A click on the way towards a view: false when the puzzle refused the move, else the player enters
    // the view.
    bool Go(std::int32_t to) {
        zclic* zone = Way(to);
        if (zone == nullptr || pz_dispatch_gere_clic(zone))
            return false;
        if (fake.FindVue(to) != nullptr)
            Enter(to);
        return true;
    }
    // One frame of the panoramic view.
    void Frame() {
        if (pz_mode == 1)
            pz_araig_dessine();
        if (fake.reloadPending) {
            fake.reloadPending = false;
            pz_entree_warp();
        }
        pz_dispatch_continue();
    }
    // Whether a spider walks, turns or is about to walk.
    bool Busy() {
        for (int i = 0; i < S().nb_acteurs; ++i) {
            const Acteur& a = S().acteurs[i];
            if ((a.kind == kAraigLargeSpider || a.kind == kAraigSmallSpider) &&
                (a.progress != 0.0f || a.turn != 0.0f || a.cell != a.target))
                return true;
        }
        return false;
    }
    // Frames until every spider stands still (or the puzzle ends); their count.
    int Settle(int most = 1000) {
        int n = 0;
        while (S().active && Busy() && n < most) {
            Frame();
            ++n;
        }
        return n;
    }
    // Moves and lets the spiders settle after each; false at the first refused move.
    bool Walk(const std::vector<std::int32_t>& views) {
        for (std::int32_t view : views) {
            if (!Go(view))
                return false;
            Settle();
        }
        return true;
    }
    // The spiders' cells and targets, "cell>target" in table order.
    std::string Spiders() {
        std::string out;
        for (int i = 0; i < S().nb_acteurs; ++i) {
            const Acteur& a = S().acteurs[i];
            if (a.kind != kAraigLargeSpider && a.kind != kAraigSmallSpider)
                continue;
            out += (out.empty() ? "" : " ") + std::to_string(a.cell) + ">" + std::to_string(a.target);
        }
        return out;
    }
    // The script commands logged, in order.
    std::vector<std::string> Commands() {
        std::vector<std::string> lines;
        for (const std::string& line : fake.log)
            if (line.rfind("cmd ", 0) == 0 || line.rfind("after ", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    AraigRulesFake fake;

private:
    PzHost* previous_ = nullptr;
};

} // namespace pz_testing
