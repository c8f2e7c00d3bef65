// The spider web's stages, actors and chase: arming at the approach, the stage's actors, the spiders' step
// towards the player at every move, their walk and turn frame by frame, the pickups, the blocked moves, the
// sword and the feather, the catch, and the return after a load.
#include "game1/puzzles/pz_araig.h"

#include "engine/3d/frame.h"
#include "game1/puzzles/pz_dispatch.h"
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/puzzles/pz_saved.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTurnStep = 0.07f;
constexpr float kWalkStep = 0.02f;
constexpr float kThreatProgress = 0.3f;
constexpr float kLargeSpiderHeading = -1.42f;
constexpr float kSpiderHeadingOffset = kPi / 2.0f;
// The frame the struck large spider's animation starts from.
constexpr std::int32_t kSwordFrame = 30;
// The sword holds the spiders while its state, counted up at each step, is below this.
constexpr std::int32_t kSwordPauseEnd = 6;
// The world of the web (MONDE).
constexpr std::int32_t kWebWorld = 6;
// The cell at position 0 of each ring. Each start lies one cell further along its ring than the
// one before, so that cells on one spoke share a position: 213, 230, 247 and 264 are all at 12.
constexpr std::int32_t kRingZero[4] = {201, 218, 235, 252};

PzAraig* g_state = nullptr;

bool IsSpider(const Acteur& a) {
    return a.kind == kAraigLargeSpider || a.kind == kAraigSmallSpider;
}

bool TwoSpiderStage(std::int32_t stage) {
    return stage == 2 || stage == 4;
}

bool InWeb(std::int32_t view) {
    return view >= kAraigFirstCell && view <= kAraigCentre;
}

// Brings an angle between -pi and pi, so that the difference of two headings gives the shorter way
// round. From 3.0 to -3.0 the difference is -6.0, which becomes about 0.28.
float Wrap(float angle) {
    while (angle > kPi)
        angle -= 2.0f * kPi;
    while (angle < -kPi)
        angle += 2.0f * kPi;
    return angle;
}

float Distance(const Velkgen::Vec3& a, const Velkgen::Vec3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Whether the object is in the player's hand (OBJETENMAIN holds its index).
bool InHand(const char* name) {
    PzHost& host = pz_Host();
    return host.ReadVar("OBJETENMAIN") == host.DefName_GetIdName(kPzDefObjet, name);
}

void Run(const char* line) {
    pz_Host().RunOneCommand(line);
}

Velkgen::DataBaseInstance* Db(AraigDb which) {
    return &pz_araig_state().db[which];
}

// What a spider shows standing and walking.
Velkgen::DataBaseInstance* Standing(const Acteur& a) {
    return Db(a.kind == kAraigLargeSpider ? kDbARstby : kDbPARstby);
}
Velkgen::DataBaseInstance* Walking(const Acteur& a) {
    return Db(a.kind == kAraigLargeSpider ? kDbARmar : kDbPARmar);
}

// The table emptied, the second spider with it.
void ClearActors() {
    PzAraig& s = pz_araig_state();
    for (Acteur& a : s.acteurs)
        a = Acteur();
    s.nb_acteurs = 0;
    s.second = 0;
    s.second_index = -1;
}

void RemoveKind(std::int32_t kind) {
    PzAraig& s = pz_araig_state();
    // The record stays in the table under a dead kind, so the indices of the other actors,
    // second_index among them, remain right. All records of the kind go: taking the skull at the
    // centre also removes the one on 257.
    for (int i = 0; i < s.nb_acteurs; ++i)
        if (s.acteurs[i].kind == kind)
            s.acteurs[i].kind = kAraigRemoved;
}

// The object goes into the hand one frame later.
void ToHand(const char* name) {
    PzAraig& s = pz_araig_state();
    std::snprintf(s.objet_en_main, sizeof s.objet_en_main, "%s", name);
    s.objet_delai = false;
}

// The cells next along the ring, with the ways round the break of ring 2.
std::int32_t PreviousCell(std::int32_t cell, int playerRing) {
    switch (cell) {
    case 201:
        return 216;
    case 217:
        return 232;
    // Backwards from 231 would lead to 230 across the break, so the walk changes ring instead: to
    // 214 when the player is in ring 1, else to 248. Both are at position 13, like 231.
    case 231:
        return playerRing == 1 ? 214 : 248;
    case 233:
        return 248;
    case 249:
        return 264;
    default:
        return cell - 1;
    }
}

std::int32_t NextCell(std::int32_t cell, int playerRing) {
    switch (cell) {
    case 216:
        return 201;
    // The same break from its other side: 230 leads to 213 or 247, all at position 12.
    case 230:
        return playerRing == 1 ? 213 : 247;
    case 232:
        return 217;
    case 248:
        return 233;
    case 264:
        return 249;
    default:
        return cell + 1;
    }
}

// Where the second spider comes from the centre: towards the player's spoke by the way in.
std::int32_t SecondSpiderTarget(std::int32_t player) {
    // Each target has the position in ring 4 that the player's cell has in ring 1; 212 and 263 are
    // both at 11. For another cell the target is the centre, where the new spider already is, so
    // it has no way to walk yet.
    switch (player) {
    case 212:
        return 263;
    case 213:
        return 264;
    case 214:
        return 249;
    case 215:
        return 250;
    default:
        return kAraigCentre;
    }
}

// A stage is closed when its prize was taken. The end variable is set before pz_araig_stage reads
// the variables again, and the tests further down then go by the new number. Freeing the databases
// makes the next entry load those of the new stage.
void LeaveByEntrance() {
    PzAraig& s = pz_araig_state();
    if (s.num_puz_araig == 1 && s.chenille_prise != 0) {
        Run("(finaraign1=1)");
        pz_araig_free();
        ClearActors();
        pz_araig_stage();
    }
    if (s.num_puz_araig == 2 && s.sauterelle_prise != 0) {
        Run("(finaraign2=1)");
        pz_araig_free();
        ClearActors();
        pz_araig_stage();
    }
    // Stage 4 has no end variable. Its databases are dropped all the same, because pz_araig_load
    // chooses them by whether the grasshopper is in the inventory.
    if (s.num_puz_araig == 4 && s.sauterelle_prise != 0) {
        pz_araig_free();
        ClearActors();
    }
    if (s.num_puz_araig == 3) {
        Run("(sacados=NOT_EPEE)");
        if (s.crane_pris != 0) {
            Run("(finaraign3=1)");
            pz_araig_free();
            ClearActors();
            pz_araig_stage();
        } else if (s.leurre_case != 0) {
            // The feather was laid in the web as a lure, so it is given back when the player
            // leaves without the skull.
            Run("(sacados=PLUME)");
        }
    }
    // When nothing was won the databases stay loaded, and the next cell entered only runs
    // pz_araig_setup.
    s.active = false;
}

void Pickups(std::int32_t view) {
    PzAraig& s = pz_araig_state();
    const std::int32_t stage = s.num_puz_araig;
    // The cells tested here must match those where acteurs_init puts the objects. The flag of each
    // object keeps a second visit from giving it again.
    if (view == kAraigCentre && stage == 1 && s.chenille_prise == 0) {
        s.chenille_prise = 1;
        RemoveKind(kAraigCaterpillar);
        Run("(sacados=CHENILLE)");
        ToHand("CHENILLE");
        Run("(NewSound=104)");
    }
    if (view == kAraigCentre && stage == 3 && s.crane_pris == 0) {
        s.crane_pris = 1;
        RemoveKind(kAraigSkull);
        Run("(sacados=CRANE_ARAIG2)");
        ToHand("CRANE_ARAIG2");
    }
    if (view == 251 && TwoSpiderStage(stage) && s.sauterelle_prise == 0) {
        s.sauterelle_prise = 1;
        RemoveKind(kAraigGrasshopper);
        Run("(sacados=SAUTERELLE)");
        ToHand("SAUTERELLE");
        Run("(NewSound=105)");
    }
    // A value of 1 only records that the sword was taken; the pause in araignee_avance needs a
    // value above 1.
    if (view == 247 && stage == 3 && s.epee == 0) {
        s.epee = 1;
        RemoveKind(kAraigSword);
        Run("(sacados=EPEE)");
        ToHand("EPEE");
    }
}

// One spider's walk and turn in a frame.
void AnimateSpider(int index, std::int32_t player) {
    PzAraig& s = pz_araig_state();
    Acteur& a = s.acteurs[index];
    a.frame += 1;
    const float frames = a.database != nullptr ? a.database->frameCount : 0.0f;
    // Without a database the length is 0, so the frame goes back to 0 at each call.
    if (static_cast<float>(a.frame) >= frames) {
        a.frame = 0;
        // The threat has played to its end.
        if (s.attaque >= 2 && (a.database == Db(kDbARmen) || a.database == Db(kDbPARmar))) {
            // The large spider threatens with kDbARmen, the small one with its walk. When that has
            // run through, the catch is flagged, and clearing attaque keeps it from being flagged
            // again at the next round.
            s.attrape = 1;
            s.attaque = 0;
            pz_Host().ReloadView();
        }
    }
    // Turning comes before walking: progress stands still until the heading is reached.
    if (a.turn != 0.0f) {
        a.heading = Wrap(a.heading + a.turn);
        const float rest = Wrap(a.target_heading - a.heading);
        // A rest whose sign differs from the turn means the step went past the target. From 0
        // towards 0.1 the heading becomes 0.07, then 0.14; the rest is now -0.04, so the heading
        // is set to exactly 0.1. pz_araig_gere_depart compares the two headings for equality and
        // depends on this.
        if (rest == 0.0f || (rest > 0.0f) != (a.turn > 0.0f)) {
            a.heading = a.target_heading;
            a.turn = 0.0f;
            if (a.cell == a.target)
                a.database = Standing(a);
        }
    } else if (a.cell != a.target) {
        // pz_araig_gere_depart aims a spider that bars the way at the player. If a spider has gone
        // for the feather, its own cell becomes its target again and the attack is called off;
        // leurre 2 then makes araignee_avance hold it for one step.
        if (s.leurre == 1 && a.target == player && player != s.leurre_case) {
            // The feather drew it away: it turns back.
            a.target = a.cell;
            s.leurre = 2;
            if (a.kind == kAraigLargeSpider)
                a.database = Db(kDbARstby);
            a.steps = 0;
            s.attaque = 0;
        } else if (s.attaque < 2 && s.attrape == 0) {
            // A cell takes about 50 calls. Once attaque is 2 this branch is closed, so an
            // attacking spider stops about a third of the way and plays its threat there.
            a.progress += kWalkStep;
            if (s.attaque == 1 && a.progress >= kThreatProgress) {
                s.attaque = 2;
                if (a.kind == kAraigLargeSpider)
                    a.database = Db(kDbARmen);
            }
            if (a.progress >= 1.0f) {
                a.cell = a.target;
                // The -1 marks an arrival for acteurs_anime, which sets it back to 0 in the same
                // call. A large spider with steps left does not turn to the player, as it is about
                // to walk on.
                a.progress = -1.0f;
                if (a.kind != kAraigLargeSpider || a.steps == 0)
                    acteur_vise(index, player);
            }
        }
    }
    acteurs_place(index);
}

} // namespace

PzAraig& pz_araig_state() {
    if (g_state == nullptr)
        g_state = new PzAraig;
    return *g_state;
}

void pz_araig_Reset() {
    // References taken from pz_araig_state before this call are dead after it and must be fetched
    // again.
    delete g_state;
    g_state = new PzAraig;
}

// The first end variable still at 0 decides, whatever the later ones hold. Loading, actors and
// pickups go by the number stored here, so call this again after changing one of the variables.
int pz_araig_stage() {
    PzHost& host = pz_Host();
    PzAraig& s = pz_araig_state();
    if (host.ReadVar("finaraign1") == 0)
        s.num_puz_araig = 1;
    else if (host.ReadVar("finaraign2") == 0)
        s.num_puz_araig = 2;
    else if (host.ReadVar("finaraign3") == 0)
        s.num_puz_araig = 3;
    else
        s.num_puz_araig = 4;
    return s.num_puz_araig;
}

std::int32_t pz_araig_player_cell() {
    const vue* view = pz_Host().CurrentVue();
    return view != nullptr ? view->id : 0;
}

int pz_araig_ring(int view) {
    // Views below ring 1 also answer 1, and those above 264 answer 5, the centre's ring. The
    // result means something only for cells of the web.
    return view <= 216 ? 1 : view <= 232 ? 2 : view <= 248 ? 3 : view <= 264 ? 4 : 5;
}

int pz_araig_position(int view) {
    const int ring = pz_araig_ring(view);
    if (ring > 4)
        return 0;
    const int position = view - kRingZero[ring - 1];
    // The first cells of rings 2 to 4 lie before position 0: 217 gives -1 and so 15, 249 gives -3
    // and so 13.
    return position < 0 ? position + 16 : position;
}

// Returns how many neighbours were written. An unknown view gives 0, which araignee_next_case
// answers by leaving the spider where it is.
int find_connected_cases(std::int32_t view, std::int32_t (&neighbours)[kAraigMaxNeighbours]) {
    PzHost& host = pz_Host();
    const vue* record = host.FindVue(view);
    if (record == nullptr) {
        host.Fatal("pz_araig : find_connected_cases() : case %d non trouvée%s", view,
                   host.SceneShown().c_str());
        return 0;
    }
    int count = 0;
    for (const destination* d = record->destinations.first; d != nullptr; d = d->next) {
        if (count == kAraigMaxNeighbours) {
            host.Warning(
                "pz_araig : find_connected_cases() : case %d (%s) : plus de %d voisines, les suivantes "
                "sont ignorées%s",
                view, record->name, kAraigMaxNeighbours, host.SceneShown().c_str());
            break;
        }
        neighbours[count++] = d->targetVueId;
    }
    return count;
}

// Chooses a single step. `excluded` is a cell to be left to another spider, or -1 for none; it
// matters only when the step would run along the ring and the player is further out.
int araignee_next_case(int spider, int excluded) {
    PzAraig& s = pz_araig_state();
    const Acteur& a = s.acteurs[spider];
    const std::int32_t player = pz_araig_player_cell();
    std::int32_t destinations[kAraigMaxNeighbours];
    const int total = find_connected_cases(a.cell, destinations);
    // Only cells have a place in the web: the approach and the entrances have none, and a spider
    // stepping there would leave the web.
    std::int32_t neighbours[kAraigMaxNeighbours];
    int count = 0;
    for (int i = 0; i < total; ++i)
        if (InWeb(destinations[i]))
            neighbours[count++] = destinations[i];
    if (count == 0)
        return a.cell;

    const Velkgen::Vec3& p = pz_araig_coord(player);
    const Velkgen::Vec3& c = pz_araig_coord(kAraigCentre);
    std::int32_t nearP = neighbours[0];
    std::int32_t nearC = neighbours[0];
    std::int32_t farC = neighbours[0];
    float bestP = Distance(pz_araig_coord(nearP), p);
    float bestC = Distance(pz_araig_coord(nearC), c);
    float worstC = bestC;
    for (int i = 1; i < count; ++i) {
        const Velkgen::Vec3& n = pz_araig_coord(neighbours[i]);
        const float toP = Distance(n, p);
        const float toC = Distance(n, c);
        // The comparisons are strict, so between equal distances the earlier destination wins and
        // the order of the view's destinations has an effect.
        if (toP < bestP) {
            bestP = toP;
            nearP = neighbours[i];
        }
        if (toC < bestC) {
            bestC = toC;
            nearC = neighbours[i];
        }
        if (toC > worstC) {
            worstC = toC;
            farC = neighbours[i];
        }
    }

    if (a.cell == kAraigCentre)
        return nearP;
    const int rA = pz_araig_ring(a.cell);
    const int rP = pz_araig_ring(player);
    const int diff = pz_araig_position(a.cell) - pz_araig_position(player);
    const int m = std::abs(diff);
    // The shorter way round the 16 positions: 13 apart one way is 3 the other way.
    const int circ = m < 9 ? m : std::abs(m - 16);
    // The right side counts the rings both have to cross to meet at the centre, ring 5. With the
    // spider in ring 4 and the player in ring 3 it is 3; two positions apart makes 1 + 2 = 3, so
    // the spider goes by the centre. With the player at the centre the test holds from any ring.
    if (std::abs(rA - rP) + circ >= 10 - rP - rA)
        return nearC;
    if (rA >= rP) {
        if (diff == 0)
            return nearP;
        // Takes the shorter side. A spider at 14 and a player at 1 differ by 13, so it goes
        // forward through 15 and 0; with the places swapped the difference is -13 and it goes
        // back.
        const std::int32_t along =
            (diff < -7 || (diff > 0 && diff <= 8)) ? PreviousCell(a.cell, rP) : NextCell(a.cell, rP);
        // The other spider takes that cell, so this one steps to the neighbour furthest from the
        // centre, which still leads outwards to the player's ring.
        if (along == excluded && rP < rA)
            return farC;
        return along;
    }
    // Towards the centre, but not across the break of ring 2 away from the player.
    if (nearC == 231 && player >= 225 && player <= 230)
        return 213;
    // The mirror of the test above. There, a spider on 214 hunting a player on 228 steps sideways
    // to 213 first, so that it enters ring 2 on the side of 230. Here the player is on the far
    // side of the break, at positions 13 to 15 or 0 to 2.
    if (nearC == 230 && ((player >= 231 && player <= 232) || (player >= 217 && player <= 220)))
        return 214;
    return nearC;
}

void acteurs_init() {
    PzAraig& s = pz_araig_state();
    PzHost& host = pz_Host();
    const std::int32_t view = pz_araig_player_cell();
    ClearActors();
    switch (s.num_puz_araig) {
    case 1:
        // The first target depends on where the player came in: 250 shares position 14 with view
        // 215, and 264 shares 12 with 213.
        acteur_add(kAraigSmallSpider, Db(kDbPARstby), kAraigCentre, view == 215 ? 250 : 264, 0.0f,
                   kSpiderHeadingOffset);
        acteur_add(kAraigCaterpillar, Db(kDbChenille), kAraigCentre, kAraigCentre, 0.0f, 0.0f);
        s.chenille_prise = 0;
        break;
    case 2:
        acteur_add(kAraigSmallSpider, Db(kDbPARstby), kAraigCentre, view == 213 ? 264 : 250, 0.0f,
                   kSpiderHeadingOffset);
        acteur_add(kAraigGrasshopper, Db(kDbSauterelle), 251, 251, 0.0f, 0.0f);
        s.sauterelle_prise = 0;
        break;
    case 3: {
        const int spider = acteur_add(kAraigLargeSpider, Db(kDbARstby), kAraigCentre, view == 215 ? 250 : 264,
                                      kLargeSpiderHeading, kSpiderHeadingOffset);
        // One step is kept in hand: when the large spider reaches its first cell, acteurs_anime
        // calls araignee_avance once more, which brings steps to 0.
        s.acteurs[spider].steps = 1;
        s.acteurs[spider].database = Db(kDbARmar);
        acteur_add(kAraigSkull, Db(kDbCrane), kAraigCentre, kAraigCentre, 0.0f, 0.0f);
        acteur_add(kAraigSkull, Db(kDbCrane), 257, 257, 0.0f, 0.0f);
        acteur_add(kAraigSword, Db(kDbMacahuitl), 247, 247, 0.0f, 0.0f);
        s.crane_pris = 0;
        s.epee = 0;
        s.leurre = 0;
        s.leurre_case = 0;
        break;
    }
    case 4:
        acteur_add(kAraigSmallSpider, Db(kDbPARstby), kAraigCentre, view == 213 ? 264 : 250, 0.0f,
                   kSpiderHeadingOffset);
        // Must agree with pz_araig_load, which leaves out the grasshopper's database in the same
        // case.
        if (host.Inventaire_HasObj("SAUTERELLE")) {
            s.sauterelle_prise = 1;
        } else {
            acteur_add(kAraigGrasshopper, Db(kDbSauterelle), 251, 251, 0.0f, 0.0f);
            s.sauterelle_prise = 0;
        }
        break;
    default:
        break;
    }
    acteurs_place(-1);
}

int acteur_add(std::int32_t kind, Velkgen::DataBaseInstance* database, std::int32_t cell, std::int32_t target,
               float heading, float heading_offset) {
    PzAraig& s = pz_araig_state();
    // A tenth actor takes the last record without being counted.
    const int index = s.nb_acteurs < kAraigMaxActeurs ? s.nb_acteurs++ : kAraigActeurSlots - 1;
    Acteur& a = s.acteurs[index];
    a.kind = kind;
    a.database = database;
    a.cell = cell;
    a.target = target;
    a.progress = 0.0f;
    a.heading = heading;
    a.heading_offset = heading_offset;
    // Comes last because acteur_vise reads the cell and the heading just stored. The frame and the
    // steps are not set here and keep what the slot holds.
    acteur_vise(index, target);
    return index;
}

void acteur_vise(int index, std::int32_t cell) {
    Acteur& a = pz_araig_state().acteurs[index];
    const Velkgen::Vec3& from = pz_araig_coord(a.cell);
    const Velkgen::Vec3& to = pz_araig_coord(cell);
    // Two equal positions give no direction; the heading is then kept and the turn comes out as 0.
    // Height plays no part.
    if (from.x != to.x || from.y != to.y)
        a.target_heading = std::atan2(to.y - from.y, to.x - from.x);
    else
        a.target_heading = a.heading;
    const float difference = Wrap(a.target_heading - a.heading);
    a.turn = difference == 0.0f ? 0.0f : difference > 0.0f ? kTurnStep : -kTurnStep;
}

// Sets targets only; the walking is done by AnimateSpider. It runs at a move of the player and
// again when the large spider has a further cell to go.
void araignee_avance() {
    PzAraig& s = pz_araig_state();
    const std::int32_t player = pz_araig_player_cell();
    std::int32_t previous = -1;
    for (int i = 0; i < s.nb_acteurs; ++i) {
        Acteur& a = s.acteurs[i];
        if (!IsSpider(a))
            continue;
        bool held = false;
        // Holds for one step: 2 becomes 3, and from then on the value only counts up.
        if (s.leurre == 2) {
            s.leurre = 3;
            held = true;
        } else if (s.leurre > 2) {
            s.leurre += 1;
        }
        // The sword sets the value to 2. While it is 2 to 5 the spider is held, which makes four
        // steps, and at 6 it moves again.
        if (s.epee > 1) {
            if (s.epee < kSwordPauseEnd)
                held = true;
            s.epee += 1;
        }
        if (held)
            continue;

        std::int32_t h = araignee_next_case(i, -1);
        if (s.leurre_case != 0 && h == s.leurre_case)
            s.leurre = 1;
        // The first spider leaves the second's cell to it.
        if (TwoSpiderStage(s.num_puz_araig) && i == 0 && s.second == 1 && s.second_index >= 0 &&
            h == araignee_next_case(s.second_index, -1))
            h = araignee_next_case(0, h);
        // Two spiders handled one after the other must not head for the same cell; the later one
        // keeps its old target.
        if (h != previous) {
            a.target = h;
            acteur_vise(i, h);
        }
        // Brings in the second spider once, as second never returns to 0 here. It is only flagged:
        // adding it inside the loop would raise nb_acteurs and give it a step in this same pass.
        if (pz_araig_ring(h) == 1 && pz_araig_ring(player) == 1 && s.second == 0 &&
            TwoSpiderStage(s.num_puz_araig))
            s.second = 2;
        if (h == player)
            s.attaque = 1;
        if (a.kind == kAraigLargeSpider) {
            a.steps -= 1;
            a.database = Walking(a);
        } else if (a.target != a.cell) {
            a.database = Walking(a);
        }
        previous = h;
    }
    if (s.second == 2) {
        s.second = 1;
        s.second_index = acteur_add(kAraigSmallSpider, Db(kDbPARstby), kAraigCentre,
                                    SecondSpiderTarget(player), 0.0f, kSpiderHeadingOffset);
    }
    // The attack is a single flag for the whole web. When two small spiders aim at the player, the
    // first in the table goes on and the other stays on its cell.
    if (s.attaque == 1 && s.second == 1) {
        bool first = true;
        for (int i = 0; i < s.nb_acteurs; ++i) {
            Acteur& a = s.acteurs[i];
            if (a.kind != kAraigSmallSpider || a.target != player)
                continue;
            if (first) {
                first = false;
                continue;
            }
            a.target = a.cell;
            a.database = Standing(a);
        }
    }
}

void acteurs_anime() {
    PzAraig& s = pz_araig_state();
    const std::int32_t player = pz_araig_player_cell();
    for (int i = 0; i < s.nb_acteurs; ++i)
        if (IsSpider(s.acteurs[i]))
            AnimateSpider(i, player);
    bool stepAgain = false;
    for (int i = 0; i < s.nb_acteurs; ++i) {
        Acteur& a = s.acteurs[i];
        // Arrivals are gathered in a second pass, after all the spiders have moved, because
        // araignee_avance gives new targets to the whole table. It runs once however many have
        // arrived.
        if (a.progress != -1.0f)
            continue;
        a.progress = 0.0f;
        if (a.kind == kAraigLargeSpider && a.steps > 0)
            stepAgain = true;
    }
    if (stepAgain)
        araignee_avance();
}

void pz_araig_load() {
    PzAraig& s = pz_araig_state();
    PzHost& host = pz_Host();
    host.SetDbSecondaryPath("pz_araig\\");
    AraigDb wanted[kAraigDatabases];
    int count = 0;
    const std::int32_t stage = s.num_puz_araig;
    if (stage == 3) {
        for (AraigDb db : {kDbARmar, kDbARstby, kDbARmen, kDbARtoil, kDbCrane, kDbBouclier, kDbMacahuitl})
            wanted[count++] = db;
    } else {
        wanted[count++] = kDbPARmar;
        wanted[count++] = kDbPARstby;
        if (stage == 1)
            wanted[count++] = kDbChenille;
        if (stage == 2 || (stage == 4 && !host.Inventaire_HasObj("SAUTERELLE")))
            wanted[count++] = kDbSauterelle;
    }
    for (int i = 0; i < count; ++i) {
        const AraigDb which = wanted[i];
        const std::string path = host.Path3d((std::string("pz_araig\\") + kAraigDbFiles[which]).c_str());
        Velkgen::DataBaseInstance& instance = s.db[which];
        if (!host.LoadDatabase(path.c_str(), instance, false)) {
            pz_araig_quit();
            return;
        }
        instance.frame.SetScale(Velkgen::WorldFrame(), kAraigDbScales[which]);
    }
    // Set only after the last database is in; while it is false, pz_araig_change_vue loads at the
    // next entry.
    s.loaded = true;
    host.SetDbSecondaryPath(nullptr);
}

void pz_araig_free() {
    PzAraig& s = pz_araig_state();
    PzHost& host = pz_Host();
    for (Velkgen::DataBaseInstance& instance : s.db)
        host.ClearDatabase(instance);
    host.ClearAllDatabases();
    // The actors point into s.db, so they must go together with the databases.
    ClearActors();
    s.loaded = false;
}

void pz_araig_setup() {
    PzAraig& s = pz_araig_state();
    pz_Host().UseWarpCamera();
    // The order matters: acteurs_init aims each actor through pz_araig_coord, so the coordinates
    // must be ready first. It also chooses the actors by the stage number, which pz_araig_stage
    // must have set earlier.
    fill_coord_warps();
    acteurs_init();
    s.attaque = 0;
    pz_araig_zones_init();
    if (s.num_puz_araig == 3) {
        Run("(flag92=1)");
        Run("(enablesuj=CHAUVE_SOURIS,DEESSE_ARAIGNEE)");
        Run("(enablesuj=PRETRESSE,DEESSE_ARAIGNEE)");
    }
}

void pz_araig_attrape() {
    PzAraig& s = pz_araig_state();
    PzHost& host = pz_Host();
    s.attrape = 0;
    host.RunOneCommand_AfterDisplay("(cinema=46)");
    const std::int32_t stage = s.num_puz_araig;
    // The player loses the stage's prize, but gets back a feather that was laid down.
    if (stage == 3) {
        if (s.leurre_case != 0)
            Run("(sacados=PLUME)");
        Run("(sacados=NOT_EPEE)");
        if (s.crane_pris != 0)
            Run("(sacados=NOT_CRANE_ARAIG2)");
    } else if (TwoSpiderStage(stage)) {
        Run("(sacados=NOT_SAUTERELLE)");
    } else if (stage == 1) {
        Run("(sacados=NOT_CHENILLE)");
    }
    host.SetCurrentVue(host.FindVue(TwoSpiderStage(stage) ? kAraigEntrance1 : kAraigEntrance2));
    // The next web cell now runs the setup again and puts the actors back; the databases stay
    // loaded.
    s.active = false;
    ClearActors();
}

bool pz_araig_clic() {
    PzAraig& s = pz_araig_state();
    PzHost& host = pz_Host();
    if (!s.active || !host.ClicFlag() || pz_araig_zone_centre() == nullptr)
        return false;
    // Cleared only once the tests above have passed, so a click that is not handled here stays
    // pending.
    host.ClearClicFlag();
    switch (s.num_puz_araig) {
    case 1:
        Run("(dial=187)");
        break;
    case 2:
    case 4:
        Run("(dial=188)");
        break;
    case 3:
        // The value 2 starts the pause counted in araignee_avance and also makes
        // pz_araig_gere_depart refuse the way to 248.
        if (InHand("EPEE"))
            s.epee = 2;
        else
            Run("(dial=189)");
        break;
    default:
        break;
    }
    return true;
}

void pz_araig_entree_warp() {
    PzAraig& s = pz_araig_state();
    Run("(sacados=NOT_EPEE)");
    if (s.leurre_case != 0)
        Run("(sacados=PLUME)");
    // The stage is worked out anew and the old databases go, so the first cell entered loads those
    // that fit it.
    pz_araig_stage();
    pz_araig_free();
    ClearActors();
    // pz_araig_quit does nothing in another mode, so its cleanup depends on this.
    if (pz_mode != 1)
        pz_mode = 1;
}

void pz_araig_change_vue() {
    PzAraig& s = pz_araig_state();
    const std::int32_t view = pz_araig_player_cell();
    if (!s.active) {
        // The first cell only sets up the web. The return below skips araignee_avance, so the
        // spiders start with the targets from acteurs_init.
        if (pz_IsVue("YU", kAraigFirstCell, kAraigCentre)) {
            s.active = true;
            pz_araig_stage();
            if (!s.loaded)
                pz_araig_load();
            pz_araig_setup();
        } else if (!pz_IsVue("YU", kAraigApproach, kAraigEntrance2)) {
            pz_araig_quit();
        }
        return;
    }
    if (view == kAraigEntrance1 || view == kAraigEntrance2) {
        LeaveByEntrance();
        return;
    }
    // The large spider goes two cells for one move of the player, a small one goes one. The call
    // below takes steps from 2 to 1; at the arrival acteurs_anime sees the 1 and calls again,
    // which makes it 0, and the next arrival ends the walk.
    for (int i = 0; i < s.nb_acteurs; ++i)
        s.acteurs[i].steps = s.acteurs[i].kind == kAraigLargeSpider ? 2 : 0;
    araignee_avance();
    acteurs_place(-1);
    Pickups(view);
}

// True means the move must not take place, either because it is barred or because the click was
// used for something else.
bool pz_araig_gere_depart(zclic* zone) {
    PzAraig& s = pz_araig_state();
    const std::int32_t to = zone->id;
    const std::int32_t player = pz_araig_player_cell();
    if (s.active) {
        for (int i = 0; i < s.nb_acteurs; ++i) {
            const Acteur& a = s.acteurs[i];
            // As long as a spider is on its way or still turning, the player is kept on the cell,
            // so a new step does not cut into a running one.
            if (IsSpider(a) && (a.progress != 0.0f || a.heading != a.target_heading))
                return true;
        }
        int blocker = -1;
        for (int i = 0; i < s.nb_acteurs; ++i) {
            Acteur& a = s.acteurs[i];
            if (!IsSpider(a) || a.target != to)
                continue;
            if (s.num_puz_araig == 3 && player == 247 && to == 248) {
                // The sword's way: the large spider does not bar it.
                if (InHand("EPEE")) {
                    s.epee = 2;
                    a.database = Db(kDbARtoil);
                    a.frame = kSwordFrame;
                    Run("(cinema=48)");
                }
                continue;
            }
            blocker = i;
        }
        if (blocker >= 0) {
            // The barring spider gets the player's cell as target without a new heading;
            // AnimateSpider walks it to 0.3 of the way and then lets the threat play.
            s.attaque = 1;
            Acteur& a = s.acteurs[blocker];
            a.database = Walking(a);
            a.target = player;
            return true;
        }
    }
    // Remains refused until araignee_avance has counted the value past 2, which takes a move to
    // some other cell.
    if (s.epee == 2 && to == 248)
        return true;
    if (to == kAraigExit) {
        pz_araig_quit();
    } else if ((to == kAraigEntrance1 || to == kAraigEntrance2) && player != kAraigApproach) {
        Run("(FuiteToileAraig=1)");
        Run("(NextWarpInvalide=1)");
    }
    // The lure's database is on the list of stage 3 alone, so the feather can be laid only there.
    // The click is spent on laying it and the player stays.
    if (InWeb(to) && s.db[kDbBouclier].valid != 0 && InHand("PLUME")) {
        acteur_add(kAraigLure, Db(kDbBouclier), to, to, 0.0f, 0.0f);
        // Besides steering the spider, a value other than 0 tells the leaving, catching and
        // entering code that the feather has to be given back.
        s.leurre_case = to;
        Run("(sacados=NOT_plume)");
        Run("(objetenmain=0)");
        return true;
    }
    return false;
}

void pz_araig_continue() {
    PzAraig& s = pz_araig_state();
    PzHost& host = pz_Host();
    if (!s.active)
        return;
    // Takes two calls: the first sets objet_delai, the second fills the hand and empties the name,
    // and an empty name means nothing is pending.
    if (s.objet_en_main[0] != '\0') {
        if (!s.objet_delai) {
            s.objet_delai = true;
        } else {
            host.Inventaire_SetObjEnMain_id(host.DefName_GetIdName(kPzDefObjet, s.objet_en_main));
            s.objet_en_main[0] = '\0';
            s.objet_delai = false;
        }
    }
    acteurs_anime();
    if (zclic* zone = pz_araig_zone_centre())
        host.SetZoneUnderCursor(zone);
}

void pz_araig_quit() {
    // Keeps the mode and state untouched when another puzzle is running, so the call is harmless
    // from there.
    if (pz_mode != 1)
        return;
    PzAraig& s = pz_araig_state();
    pz_araig_free();
    pz_mode = 0;
    s.active = false;
    pz_Host().SetDbSecondaryPath(nullptr);
}

// The chapter is not used: the web is known by its world and its views.
void pz_araig_after_load(std::int32_t* vueId, std::int32_t) {
    PzHost& host = pz_Host();
    PzAraig& s = pz_araig_state();
    // A game loaded anywhere from the approach to the centre goes on at the approach; the actors
    // are placed afresh when the web is entered.
    if (host.ReadVar("MONDE") != kWebWorld || *vueId < kAraigApproach || *vueId > kAraigCentre)
        return;
    *vueId = kAraigApproach;
    host.ForgetCurrentVue();
    const std::int32_t stage = s.num_puz_araig;
    // An object in the inventory counts as its stage won, even though the player has not walked
    // out with it. The variables must be set before pz_araig_entree_warp reads them: a caterpillar
    // at stage 1, with finaraign2 still 0, leads to stage 2.
    if (stage == 1 && host.Inventaire_HasObj("CHENILLE"))
        Run("(finaraign1=1)");
    if (stage == 2 && host.Inventaire_HasObj("SAUTERELLE"))
        Run("(finaraign2=1)");
    if (stage != 4 && host.Inventaire_HasObj("CRANE_ARAIG2")) {
        s.crane_pris = 1;
        Run("(sacados=NOT_plume)");
        Run("(finaraign3=1)");
    }
    pz_araig_entree_warp();
}
