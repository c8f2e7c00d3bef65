// The generated web: its scene reads back with the real reader, its links run both ways except the way
// out, ring 2 is open where the way in runs, and the cells lie on their rings.
#include "engine/scene/wam.h"
#include "tests/engine/base/base_fixture.h"
#include "tools/araig/araig_web.h"
#include "tools/scene/wam_description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using araig_tool::WebNeighbours;

// Looks one way only: whether to is in the list of from. A two-way link has to be asked for twice,
// with the arguments swapped.
bool Links(int from, int to) {
    const std::vector<int> n = WebNeighbours(from);
    return std::find(n.begin(), n.end(), to) != n.end();
}

TEST(AraigWeb, LinksRunBothWaysExceptTheWayOut) {
    for (int view = 198; view <= 265; ++view)
        for (int to : WebNeighbours(view)) {
            // The outer loop never visits 314, so no link back is asked of it. Only 198 may list
            // it, and the continue skips the two checks meant for links inside the web.
            if (to == 314) {
                EXPECT_EQ(view, 198);
                continue;
            }
            EXPECT_TRUE(Links(to, view)) << view << " -> " << to;
            EXPECT_NE(to, view);
        }
}

TEST(AraigWeb, RingsSpokesEntrancesAndTheBreak) {
    struct Case {
        int from, to;
        bool linked;
    };
    // View numbers do not line up from ring to ring: 201 joins 218, not 217, and 213 joins 230,
    // because position 0 is view 201 on the first ring and 218 on the second. Pairs such as
    // 201-216 and 217-232 close a ring, and 230-231, the break, is asked in both directions.
    const Case cases[] = {
        {201, 216, true}, {216, 201, true},  {201, 202, true},  {201, 218, true},  {217, 232, true},
        {217, 218, true}, {232, 217, true},  {233, 248, true},  {249, 264, true},  {252, 265, true},
        {249, 248, true}, {230, 231, false}, {231, 230, false}, {229, 230, true},  {231, 232, true},
        {213, 199, true}, {215, 200, true},  {214, 199, false}, {201, 199, false}, {198, 199, true},
        {198, 200, true}, {198, 314, true},  {199, 198, true},  {200, 198, true},  {265, 249, true},
        {265, 264, true}, {265, 248, false}, {213, 230, true},  {214, 231, true},  {247, 264, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Links(c.from, c.to), c.linked) << c.from << " -> " << c.to;
    // Sixteen is the size of the innermost ring, 249 to 264, so one entry more or less at the
    // centre fails here.
    EXPECT_EQ(WebNeighbours(265).size(), 16u);
}

TEST(AraigWeb, CellsLieOnTheirRingsAtTheirPositions) {
    const araig_tool::WebPositions cells = araig_tool::WebCellPositions();
    // ring, first view, the view at position 0
    const int rings[4][2] = {{201, 201}, {217, 218}, {233, 235}, {249, 252}};
    for (int r = 0; r < 4; ++r)
        for (int view = rings[r][0]; view < rings[r][0] + 16; ++view) {
            const Velkgen::Vec3& c = cells[static_cast<std::size_t>(view - 201)];
            // Adding 16 first keeps the remainder from going negative: view 217 gives (217 - 218 +
            // 16) % 16 = 15, the last place before 218.
            const int position = (view - rings[r][1] + 16) % 16;
            const double angle = 2.0 * M_PI * position / 16.0;
            EXPECT_NEAR(std::hypot(c.x, c.y), 100.0 * (4 - r), 1e-3) << view;
            EXPECT_NEAR(c.x, 100.0 * (4 - r) * std::cos(angle), 1e-3) << view;
            EXPECT_NEAR(c.y, 100.0 * (4 - r) * std::sin(angle), 1e-3) << view;
        }
    // Index 64 is view 265, the centre, which the ring loop stops short of.
    EXPECT_EQ(cells[64].x, 0.0f);
    EXPECT_EQ(cells[64].y, 0.0f);
    EXPECT_LT(cells[64].z, cells[0].z); // the web sags towards the centre
}

class AraigWebScene : public base_testing::BaseTest {};

TEST_F(AraigWebScene, ReadsBackWithItsDestinationsAndZones) {
    for (const std::string& exit : {std::string(), std::string("tolvaren.wam")}) {
        araig_tool::WebSceneOptions options;
        options.exitScene = exit;
        const scene_tool::DescriptionResult built =
            scene_tool::BuildFromDescription(araig_tool::WebSceneDescription(options));
        ASSERT_TRUE(built.ok) << built.error;
        testing_files::WriteFile(folder_ / "toile.wam", built.bytes);
        ASSERT_TRUE(wam_load_game("toile.wam"));
        lieu* place = wam_Root.lieux.first;
        ASSERT_NE(place, nullptr);
        for (int view = 198; view <= 265; ++view) {
            const vue* v = wam_cherche_vue_id(place, view);
            ASSERT_NE(v, nullptr) << view;
            EXPECT_EQ(std::string(v->name), araig_tool::WebViewName(view));
            std::vector<int> targets, zones;
            for (const destination* d = v->destinations.first; d != nullptr; d = d->next)
                targets.push_back(d->targetVueId);
            for (const zclic* z = v->zones.first; z != nullptr; z = z->next) {
                zones.push_back(z->id);
                // Zone 314 exists in both passes and only its type changes: 2 when an exit scene
                // is named, 1 otherwise, like the other zones.
                EXPECT_EQ(z->type, z->id == 314 && !exit.empty() ? 2 : 1);
            }
            std::vector<int> expected = WebNeighbours(view);
            EXPECT_EQ(zones, expected) << view;
            // With an exit scene, 198 keeps its zone 314 but has no destination for it, so the
            // zones are compared before the entry is dropped. pop_back takes the right one only
            // while WebNeighbours lists 314 last.
            if (view == 198 && !exit.empty())
                expected.pop_back();
            EXPECT_EQ(targets, expected) << view;
        }
        // The loaded scene hangs from the global wam_Root, so it is released before the second
        // pass loads its own.
        wam_free_game();
    }
}

} // namespace
