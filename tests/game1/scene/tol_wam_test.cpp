/*
 * Runs the scene module on small scene files written to disk and checks what it changes and what
 * it asks of the rest of the game. Town() builds the main scene, the fixture writes it as
 * ville.wam and swaps the module's hooks for recorders, and the tests then load, move or switch
 * zones. Results are read from the tree under wam_Root, the record behind Called(), the module's
 * globals and the reports. Record and module state are global, so order matters: a test that
 * prepares with a move clears the record before the step it checks, and pointers into the tree
 * must be fetched again after a load.
 */
#include "game1/scene/tol_wam.h"
#include "game1/scene/warp_state.h"
#include "tests/game1/scene/scene_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tol_wam {

using base_testing::Fatal;
using scene_testing::SceneTest;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;
namespace st = scene_tool;

// What the scene module asked of the rest of the game.
struct Calls {
    std::vector<std::pair<std::string, int>> variables;
    int soundFrees = 0;
    std::vector<std::pair<int, int>> travelSprites;
    std::vector<std::string> zoneAngles; // the zones asked about
    std::vector<std::pair<float, float>> turns;
    // The answer the startTurn hook gives. With 1 a move waits for the turn and the turning flag
    // is set; with 0 no turn is needed and the go flag is set at once.
    int turnResult = 1;
    std::vector<int> changes;
    int centres = 0;
};
// The hooks capture nothing, so they reach the record through this one static object. It outlives
// a test, which is why SetUp assigns a fresh Calls to it.
Calls& Called() {
    static Calls calls;
    return calls;
}

TolWamHooks RecordingHooks() {
    TolWamHooks hooks;
    hooks.setVariable = [](const char* name, std::int32_t value) {
        Called().variables.emplace_back(name, value);
    };
    hooks.freeViewSounds = [] { ++Called().soundFrees; };
    hooks.loadTravelSprites = [](vue* from, vue* to) {
        Called().travelSprites.emplace_back(from->id, to->id);
    };
    // The fixed answer 0.25, -0.5 matches no exit of Town(), so a turn with these numbers can only
    // have come from the zone's direction.
    hooks.zoneAngles = [](const zclic* zone, float* yaw, float* pitch) {
        Called().zoneAngles.push_back(zone->name);
        *yaw = 0.25f;
        *pitch = -0.5f;
    };
    hooks.startTurn = [](float yaw, float pitch) {
        Called().turns.emplace_back(yaw, pitch);
        return Called().turnResult;
    };
    hooks.changeVue = [](vue* view) { Called().changes.push_back(view->id); };
    hooks.centreCursor = [] { ++Called().centres; };
    return hooks;
}

// Angles are passed in pairs, first the turn made before leaving, then the direction on arrival. A
// pair of 999 means that the exit chooses no direction: exit 12 below has neither pair, 13 only a
// turn, 14 only an arrival.
st::Destination Exit(int target, int aim, float turnYaw, float turnPitch, float arrivalYaw,
                     float arrivalPitch) {
    st::Destination d;
    d.targetVueId = target;
    d.aimFlag = aim;
    d.turnYaw = turnYaw;
    d.turnPitch = turnPitch;
    d.arrivalYaw = arrivalYaw;
    d.arrivalPitch = arrivalPitch;
    return d;
}

// The order of the Add calls is the structure: exits and zones belong to the view added last, and
// views to the place added last. The tests address views by position, so a view inserted here
// shifts their indices. The first place holds views 10, 11, 12 and a second 10 at positions 0 to
// 3; the second place holds view 30 at position 0.
st::WamWriter Town() {
    st::WamWriter w;
    w.Add(st::Lieu{"ville", 1});
    w.Add(st::Vue{"IR010", 10, {}});
    w.Add(Exit(11, 1, 0.5f, 0.25f, 1.0f, 2.0f));
    w.Add(Exit(12, 0, 999.0f, 999.0f, 999.0f, 999.0f));
    w.Add(Exit(13, 0, 0.1f, 0.2f, 999.0f, 999.0f));
    w.Add(Exit(14, 0, 999.0f, 999.0f, 3.0f, 4.0f));
    w.Add(st::Zclic{1, 11, "to11"});
    // A zone of type 3 gets its id on loading, from its name, so the 0 written here is replaced:
    // fenetre becomes 1. Porte and PORTE both become 0, which shows that the lookup ignores case
    // and gives one view two zones with the same id.
    w.Add(st::Zclic{3, 0, "fenetre"});
    w.Add(st::Zclic{3, 0, "Porte"});
    w.Add(st::Zclic{3, 0, "PORTE"});
    w.Add(st::Vue{"IR011", 11, {}});
    w.Add(st::Zclic{5, 7, "kind five"});
    w.Add(st::Vue{"IR012", 12, {}});
    // A repeated view id, for the zone switching: zone 1 is in both views 10, zone 5 only in this
    // one.
    w.Add(st::Vue{"IR010b", 10, {}});
    w.Add(st::Zclic{3, 0, "Fenetre"});
    w.Add(st::Zclic{1, 5, "to5"});
    w.Add(st::Lien{0, 11, 20, "foret.wam"});
    w.Add(st::Lieu{"autre", 2});
    w.Add(st::Vue{"IR030", 30, {}});
    // Not in the first place: its name is never looked up.
    w.Add(st::Zclic{3, 9, "Inconnue"});
    // The stored id 99 is a marker that loading must overwrite for the kinds 1 to 3, the last
    // field. Kind 4 has no name lookup, so its 42 has to survive.
    w.Add(st::ObjetSpw{"ash", "AS", 99, "Ash", 1});
    w.Add(st::ObjetSpw{"brume", "BR", 99, "brume", 1});
    w.Add(st::ObjetSpw{"lampe", "LA", 99, "Lampe", 2});
    w.Add(st::ObjetSpw{"fen", "FE", 99, "Fenetre", 3});
    w.Add(st::ObjetSpw{"other", "OT", 42, "whatever", 4});
    return w;
}

class TolWamTest : public SceneTest {
protected:
    // The hooks go in before any scene is loaded, and the definition names before the first load
    // because loading resolves names through them. The four TolWarp globals are reset by hand,
    // since a move in an earlier test may have left them set.
    void SetUp() override {
        SceneTest::SetUp();
        Called() = Calls();
        previousHooks_ = TolWam_SetHooks(RecordingHooks());
        ASSERT_TRUE(InitDefNames(scene_testing::kDefNames));
        WriteScene("ville.wam", Town());
        TolWarp_GoFlag = 0;
        TolWarp_TurningFlag = 0;
        TolWarp_NextYaw = 0;
        TolWarp_NextPitch = 0;
    }
    // The former hooks return before the base fixture is torn down, so nothing that runs later
    // writes into this file's record.
    void TearDown() override {
        TolWam_SetHooks(previousHooks_);
        SceneTest::TearDown();
    }

    // Takes positions in the lists, not ids, because two views of the first place share id 10.
    // Both positions must exist, as the walk follows next without a test for the end. The pointers
    // it returns hold only until the next load or reset.
    std::vector<zclic*> Zones(int place, int view) {
        lieu* l = wam_Root.lieux.first;
        for (int i = 0; i < place; ++i)
            l = l->next;
        vue* v = l->vues.first;
        for (int i = 0; i < view; ++i)
            v = v->next;
        std::vector<zclic*> zones;
        for (zclic* z = v->zones.first; z != nullptr; z = z->next)
            zones.push_back(z);
        return zones;
    }
    std::vector<int> Types(int place, int view) {
        std::vector<int> types;
        for (const zclic* z : Zones(place, view))
            types.push_back(z->type);
        return types;
    }

private:
    TolWamHooks previousHooks_;
};

// Starts with a current view and zone pointers set, because only then does their clearing by the
// load show.
TEST_F(TolWamTest, LoadTiesTheNamesAndForgetsTheCurrentView) {
    TolWam_GotoVue("ville.wam", 10);
    ASSERT_NE(TolWam_GetCurrentVue(), nullptr);
    zclic zone{};
    // The address of a local stands in for a zone of the old scene. The load must drop both
    // pointers, as the zones they would point to go with that scene.
    TolWarp_ZoneUnderCursor = &zone;
    TolWarp_ZoneList = &zone;
    // The move above has already loaded once and used the hooks; from here the record counts the
    // second load alone.
    Called() = Calls();

    // The file was written in lower case: it is found all the same, and the name is kept in the
    // spelling of the caller.
    TolWam_Load("VILLE.WAM");
    EXPECT_THAT(TakeReports(), IsEmpty());
    EXPECT_STREQ(TolWam_GetCurrentName(), "VILLE.WAM");
    EXPECT_STREQ(TolWam_SavedName, "VILLE.WAM");
    EXPECT_EQ(TolWam_GetCurrentVue(), nullptr);
    EXPECT_EQ(TolWam_GetCurrentLieu(), nullptr);
    EXPECT_EQ(TolWarp_ZoneUnderCursor, nullptr);
    EXPECT_EQ(TolWarp_ZoneList, nullptr);
    EXPECT_EQ(Called().soundFrees, 1);
    EXPECT_THAT(Called().changes, IsEmpty());

    // Objects by their kind's section; other kinds keep the stored id.
    std::vector<int> objectIds;
    for (const objet_spw* o = wam_Root.objets.first; o != nullptr; o = o->next)
        objectIds.push_back(o->defNameId);
    EXPECT_THAT(objectIds, ElementsAre(0, 1, 1, 1, 42));
    // Script zones of the first place by their names; other types keep theirs.
    std::vector<int> zoneIds;
    for (const zclic* z : Zones(0, 0))
        zoneIds.push_back(z->id);
    EXPECT_THAT(zoneIds, ElementsAre(11, 1, 0, 0));
    EXPECT_EQ(Zones(0, 1)[0]->id, 7);
    EXPECT_EQ(Zones(0, 3)[0]->id, 1);
    // A type 3 zone with an unknown name, yet no report: names are resolved in the first place
    // only, so the stored 9 stays.
    EXPECT_EQ(Zones(1, 0)[0]->id, 9);
    EXPECT_EQ(Fatal().quits, 0);
}

// The report names the scene file, and for a zone its view.
TEST_F(TolWamTest, ANameMissingFromTheDefinitionsIsFatal) {
    // The two cases reach the lookup by different ways, an object of kind 1 and a type 3 zone. The
    // zone sits in the second view, so that the 11 in the report has to come from the view being
    // resolved and not from the first one.
    const struct {
        const char* name;
        st::WamWriter scene;
        std::string report;
    } cases[] = {
        {"a character", st::WamWriter().Add(st::Lieu{"p", 1}).Add(st::ObjetSpw{"o", "OB", 0, "Personne", 1}),
         "ERREUR: DefName_GetIdName: Nom de #PERSONNAGES# inconnu:Personne (wam\\bad.wam), absent de "
         "scenar\\defnames.con"},
        {"a zone",
         st::WamWriter()
             .Add(st::Lieu{"p", 1})
             .Add(st::Vue{"IR010", 10, {}})
             .Add(st::Vue{"IR011", 11, {}})
             .Add(st::Zclic{3, 0, "Nulle_Part"}),
         "ERREUR: DefName_GetIdName: Nom de #ZONES_CLIC# inconnu:Nulle_Part (wam\\bad.wam, vue 11), absent "
         "de scenar\\defnames.con"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The quit count adds up over the cases, so it starts anew for each.
        Fatal() = base_testing::FatalRecord();
        WriteScene("bad.wam", c.scene);
        TolWam_Load("bad.wam");
        EXPECT_THAT(TakeReports(), ElementsAre(c.report));
        EXPECT_EQ(Fatal().quits, 1);
    }
    // Outside the load, the names are the script's again.
    DefName_GetIdName(kDefNameObjets, "Rien");
    EXPECT_THAT(
        TakeReports(),
        ElementsAre(
            "ERREUR: DefName_GetIdName: Nom de #OBJETS# inconnu:Rien, absent de scenar\\defnames.con"));
}

// The current name changes before the file is read, the saved name only after a load that worked.
// Hence absent.wam is current here while ville.wam stays saved, and the view of the old scene is
// gone.
TEST_F(TolWamTest, AFileThatDoesNotLoadIsFatal) {
    TolWam_Load("ville.wam");
    TolWam_Load("absent.wam");
    EXPECT_THAT(TakeReports(), ElementsAre("ERREUR: TolWam_Load(): Can't load WAM : wam\\absent.wam"));
    EXPECT_EQ(Fatal().quits, 1);
    EXPECT_STREQ(TolWam_GetCurrentName(), "absent.wam");
    EXPECT_STREQ(TolWam_SavedName, "ville.wam");
    EXPECT_EQ(TolWam_GetCurrentVue(), nullptr);
}

// Scene names come from scripts, links and saved games: only a plain name of the scene folder loads,
// and nothing is opened for any other.
TEST_F(TolWamTest, NamesThatAreNoPlainFileNameAreRefused) {
    // A scene is loaded first so that the current name has a value to keep: a refused name leaves
    // it at ville.wam, unlike a plain name whose file is absent.
    TolWam_Load("ville.wam");
    // Takes the lines of the good load out of the log, so that the check for TOL OPEN below sees
    // only what the refused names caused.
    NewLogLines();
    const char* cases[] = {
        "",
        "sixteen_chars.wa",
        "..\\ville.wam",
        "x/../ville.wam",
        "wam\\ville.wam",
        "d:\\ville.wam",
        "c:ville.wam",
        "..",
    };
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        Fatal() = base_testing::FatalRecord();
        TolWam_Load(name);
        EXPECT_THAT(TakeReports(),
                    ElementsAre(std::string("ERREUR: TolWam_Load(): Can't load WAM : ") + name));
        EXPECT_EQ(Fatal().quits, 1);
        EXPECT_STREQ(TolWam_GetCurrentName(), "ville.wam");

        Fatal() = base_testing::FatalRecord();
        // The move reports the refused load and stops there: the single expected line leaves no
        // room for a second one about view 10, and no move is left pending.
        TolWam_GotoVue(name, 10);
        EXPECT_THAT(TakeReports(),
                    ElementsAre(std::string("ERREUR: TolWam_Load(): Can't load WAM : ") + name));
        EXPECT_EQ(TolWam_Pending.scene, nullptr);
    }
    TolWam_Load(nullptr);
    EXPECT_THAT(TakeReports(), ElementsAre("ERREUR: TolWam_Load(): Can't load WAM : (null)"));
    EXPECT_THAT(NewLogLines(), testing::Not(testing::Contains(testing::HasSubstr("TOL OPEN"))));

    // Fifteen characters are a name.
    WriteScene("fifteen_chars.w", Town());
    // This name has 15 characters and the refused sixteen_chars.wa has 16, so the two sit on
    // either side of the limit.
    Fatal() = base_testing::FatalRecord();
    TolWam_Load("fifteen_chars.w");
    EXPECT_EQ(Fatal().quits, 0);
    EXPECT_STREQ(TolWam_SavedName, "fifteen_chars.w");
}

// Each change first sets LASTVUE to the view being left, 0 when there is none, then VUE to the new
// one. From no view to 11 and on to 12 this gives 0, 11, 11, 12.
TEST_F(TolWamTest, SetCurrentVueSetsTheViewVariables) {
    TolWam_Load("ville.wam");
    lieu* place = wam_Root.lieux.first;
    TolWam_SetCurrentVue(wam_cherche_vue_id(place, 11));
    TolWam_SetCurrentVue(wam_cherche_vue_id(place, 12));
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 12);
    EXPECT_THAT(Called().variables,
                ElementsAre(Pair("LASTVUE", 0), Pair("VUE", 11), Pair("LASTVUE", 11), Pair("VUE", 12)));

    // A null view is fatal but changes nothing: 12 stays current and the four variable calls so
    // far remain the only ones.
    TolWam_SetCurrentVue(nullptr);
    EXPECT_THAT(TakeReports(), ElementsAre("ERREUR: TolWam_SetCurrentVue(NULL)"));
    EXPECT_EQ(Fatal().quits, 1);
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 12);
    EXPECT_EQ(Called().variables.size(), 4u);
}

// With no current view there is no exit to follow, so the move is done within the call: load,
// current place and view, view variables, view change, cursor centred. Nothing is left pending.
TEST_F(TolWamTest, AMoveThatIsNoExitLoadsTheSceneAndEntersTheViewAtOnce) {
    TolWam_GotoVue("ville.wam", 11);
    EXPECT_THAT(TakeReports(), IsEmpty());
    EXPECT_EQ(Called().soundFrees, 1);
    EXPECT_EQ(TolWam_GetCurrentLieu(), wam_Root.lieux.first);
    ASSERT_NE(TolWam_GetCurrentVue(), nullptr);
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 11);
    EXPECT_THAT(Called().variables, ElementsAre(Pair("LASTVUE", 0), Pair("VUE", 11)));
    EXPECT_THAT(Called().changes, ElementsAre(11));
    EXPECT_EQ(Called().centres, 1);
    EXPECT_THAT(Called().turns, IsEmpty());
    EXPECT_EQ(TolWam_Pending.scene, nullptr);

    // 12 is no exit of 11: the file is read again, which empties the current view first.
    Called() = Calls();
    TolWam_GotoVue("ville.wam", 12);
    EXPECT_EQ(Called().soundFrees, 1);
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 12);
    // LASTVUE is 0 and not 11, because the load has cleared the current view before the new one is
    // set.
    EXPECT_THAT(Called().variables, ElementsAre(Pair("LASTVUE", 0), Pair("VUE", 12)));
    EXPECT_THAT(Called().changes, ElementsAre(12));
    EXPECT_EQ(Called().centres, 1);
    EXPECT_EQ(TolWarp_GoFlag, 0);
}

// A link's scene name lies in the loaded file, which the load frees: the name is kept before it.
TEST_F(TolWamTest, AMoveAlongALinkKeepsTheNameThatTheLoadFrees) {
    // The same content under the other name, so foret.wam has a link to itself and a view 12, and
    // the second half can move along it.
    WriteScene("foret.wam", Town());
    TolWam_Load("ville.wam");
    const lien* link = wam_Root.lieux.first->liens.first;
    ASSERT_NE(link, nullptr);
    ASSERT_STREQ(link->scene, "foret.wam");
    TolWam_Load(link->scene);
    EXPECT_STREQ(TolWam_GetCurrentName(), "foret.wam");
    EXPECT_STREQ(TolWam_SavedName, "foret.wam");

    // The old link went with the scene that was freed, so it is fetched again from the new tree
    // before its name is used.
    link = wam_Root.lieux.first->liens.first;
    TolWam_GotoVue(link->scene, 12);
    EXPECT_THAT(TakeReports(), IsEmpty());
    EXPECT_STREQ(TolWam_GetCurrentName(), "foret.wam");
    ASSERT_NE(TolWam_GetCurrentVue(), nullptr);
    EXPECT_EQ(TolWam_GetCurrentVue()->id, 12);
}

// The file itself loads, so the place is set and the cursor centred, but no view becomes current
// and no variable is touched. The report is an erreur, not an ERREUR, and does not quit.
TEST_F(TolWamTest, AnImmediateMoveToAViewTheFileLacksOnlyWarns) {
    TolWam_GotoVue("ville.wam", 10);
    Called() = Calls();
    TolWam_GotoVue("ville.wam", 99);
    EXPECT_THAT(TakeReports(), ElementsAre("erreur: TolWam_GotoVue(ville.wam, 99) : vue introuvable"));
    EXPECT_EQ(Fatal().quits, 0);
    EXPECT_EQ(TolWam_GetCurrentVue(), nullptr);
    EXPECT_EQ(TolWam_GetCurrentLieu(), wam_Root.lieux.first);
    EXPECT_THAT(Called().variables, IsEmpty());
    EXPECT_THAT(Called().changes, IsEmpty());
    EXPECT_EQ(Called().centres, 1);
}

TEST_F(TolWamTest, AMoveAlongAnExitWaitsForTheTurn) {
    // The turn takes the exit's own pair, else the direction of the zone under the cursor, else
    // there is none. The arrival takes the exit's pair, else the direction of the turn, else stays
    // 999: exit 13 turns to 0.1, 0.2 and arrives in it. Exits 13 and 14, with aim flag 0 and one
    // direction chosen, load no travel sprites; 11 with the flag and 12 without any direction do.
    const struct {
        const char* name;
        int target;
        bool zoneUnderCursor;
        int turnResult;
        std::vector<std::pair<float, float>> turns; // the turns started
        float arrivalYaw, arrivalPitch;
        int turning, go;
        bool travelSprites;
    } cases[] = {
        {"aimed", 11, false, 1, {{0.5f, 0.25f}}, 1.0f, 2.0f, 1, 0, true},
        {"aimed, no turn needed", 11, true, 0, {{0.5f, 0.25f}}, 1.0f, 2.0f, 0, 1, true},
        {"no direction, no zone", 12, false, 1, {}, 999.0f, 999.0f, 0, 1, true},
        {"toward the zone under the cursor", 12, true, 1, {{0.25f, -0.5f}}, 0.25f, -0.5f, 1, 0, true},
        {"a turn, arriving in its direction", 13, false, 1, {{0.1f, 0.2f}}, 0.1f, 0.2f, 1, 0, false},
        {"no turn, a chosen arrival", 14, false, 1, {}, 3.0f, 4.0f, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // View 10 is no exit of itself, so this loads the scene again at once and each case starts
        // from a fresh tree. The zone pointer has to be taken after it.
        TolWam_GotoVue("ville.wam", 10);
        zclic* zone = Zones(0, 0)[1];
        TolWarp_ZoneUnderCursor = c.zoneUnderCursor ? zone : nullptr;
        TolWarp_GoFlag = 0;
        TolWarp_TurningFlag = 0;
        Called() = Calls();
        // Must follow the reset above, which puts the result back to 1.
        Called().turnResult = c.turnResult;

        TolWam_GotoVue("ville.wam", c.target);
        EXPECT_THAT(TakeReports(), IsEmpty());
        EXPECT_EQ(Called().turns, c.turns);
        EXPECT_EQ(TolWarp_NextYaw, c.arrivalYaw);
        EXPECT_EQ(TolWarp_NextPitch, c.arrivalPitch);
        EXPECT_EQ(TolWarp_TurningFlag, c.turning);
        EXPECT_EQ(TolWarp_GoFlag, c.go);
        using Pairs = std::vector<std::pair<int, int>>;
        const Pairs sprites = c.travelSprites ? Pairs{{10, c.target}} : Pairs{};
        EXPECT_EQ(Called().travelSprites, sprites);
        // Only a move without a chosen turn asks for the zone's direction.
        EXPECT_EQ(Called().zoneAngles.size(), c.target == 12 && c.zoneUnderCursor ? 1u : 0u);

        // The move waits for the panoramic view: nothing is loaded, the view stays.
        ASSERT_NE(TolWam_Pending.scene, nullptr);
        EXPECT_STREQ(TolWam_Pending.scene, "ville.wam");
        EXPECT_EQ(TolWam_Pending.vueId, c.target);
        EXPECT_EQ(TolWam_Pending.fromVueId, 10);
        EXPECT_EQ(Called().soundFrees, 0);
        EXPECT_EQ(TolWam_GetCurrentVue()->id, 10);
        EXPECT_THAT(Called().variables, IsEmpty());
        EXPECT_THAT(Called().changes, IsEmpty());
        EXPECT_EQ(Called().centres, 0);
        // The panoramic view that would carry out the move does not run here, so the pending move
        // is dropped by hand before the next case.
        TolWam_Pending.scene = nullptr;
    }
}

// Exit 11 loads the sprites for 10 to 11 when a place is current, as the aimed case above shows.
// Without a place that step is skipped, and the move still becomes pending.
TEST_F(TolWamTest, TheTravelSpritesNeedACurrentPlace) {
    TolWam_GotoVue("ville.wam", 10);
    TolWam_SetCurrentLieu(nullptr);
    Called() = Calls();
    TolWam_GotoVue("ville.wam", 11);
    EXPECT_THAT(TakeReports(), IsEmpty());
    EXPECT_THAT(Called().travelSprites, IsEmpty());
    EXPECT_EQ(TolWam_Pending.vueId, 11);
}

TEST_F(TolWamTest, EnableAndDisableZones) {
    TolWam_Load("ville.wam");
    // View 10 of the first place: zones to11 (type 1, id 11), fenetre (3, 1), Porte (3, 0), PORTE (3, 0).
    EXPECT_TRUE(TolWam_EnableZone(10, 0, 0));
    // Disabling adds 88888 to the type, so 3 becomes 88891, and enabling takes it off again. Both
    // zones with id 0 change, and a second call must not add the number twice.
    EXPECT_THAT(Types(0, 0), ElementsAre(1, 3, 88891, 88891));
    EXPECT_TRUE(TolWam_EnableZone(10, 0, 0));
    EXPECT_THAT(Types(0, 0), ElementsAre(1, 3, 88891, 88891));
    EXPECT_FALSE(TolWam_IsZoneEnabled(Zones(0, 0)[2]));
    // A third argument of 2 changes nothing, but the call still answers true because the zone was
    // found. The zones are disabled at this point, so it would show if 2 counted as enabling.
    EXPECT_TRUE(TolWam_EnableZone(10, 0, 2));
    EXPECT_THAT(Types(0, 0), ElementsAre(1, 3, 88891, 88891));
    EXPECT_TRUE(TolWam_EnableZone(10, 0, 1));
    EXPECT_THAT(Types(0, 0), ElementsAre(1, 3, 3, 3));
    EXPECT_TRUE(TolWam_EnableZone(10, 0, 1));
    EXPECT_THAT(Types(0, 0), ElementsAre(1, 3, 3, 3));
    EXPECT_TRUE(TolWam_IsZoneEnabled(Zones(0, 0)[2]));
    EXPECT_FALSE(TolWam_IsZoneEnabled(nullptr));

    // The second view 10 also holds zone 1: only the first view that holds it changes.
    EXPECT_TRUE(TolWam_EnableZone(10, 1, 0));
    EXPECT_THAT(Types(0, 0), ElementsAre(1, 88891, 3, 3));
    EXPECT_THAT(Types(0, 3), ElementsAre(3, 1));
    // Zone 5 is only in the second view 10.
    EXPECT_TRUE(TolWam_EnableZone(10, 5, 0));
    EXPECT_THAT(Types(0, 3), ElementsAre(3, 88889));

    // Views the first place lacks, whatever place is current.
    TolWam_SetCurrentLieu(wam_Root.lieux.first->next);
    EXPECT_FALSE(TolWam_EnableZone(30, 9, 0));
    EXPECT_FALSE(TolWam_EnableZone(99, 0, 0));
    EXPECT_FALSE(TolWam_EnableZone(11, 0, 0));
    EXPECT_THAT(Types(1, 0), ElementsAre(3));
    EXPECT_THAT(Types(0, 1), ElementsAre(5));

    // After the reset the call that succeeded at the start finds no scene and answers false.
    TolWam_Reset();
    EXPECT_FALSE(TolWam_EnableZone(10, 0, 0));
}

} // namespace tol_wam
