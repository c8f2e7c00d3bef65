// The octopus shooter of views AT 1 to 19: a crosshair at the screen centre stands for the cursor, and in
// view 16 the large octopus strikes with one tentacle at a time while the player looks its way. Each
// tentacle takes six hits from a player holding the crystal; every strike that lands costs a point of
// energy, and one that lands with none left loses. Dead tentacles stay dead across visits.
#include "engine/scene/wam.h"
#include "game1/puzzles/pz_dispatch.h"
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/puzzles/pz_saved.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <strings.h>

namespace {

// The value of pz_mode while this puzzle runs. pz_poulpe_quit and pz_poulpe_viseur do nothing
// under any other mode.
constexpr std::int32_t kModePoulpe = 6;
constexpr int kMaxPlp = kPzMaxPoulpes;
constexpr int kLargeView = 16;
constexpr int kPrefixSize = 4;
// The length of the body prefixes PTP_CORPS_V and GDP_CORPS_V without the number that follows;
// both must stay 11 characters long.
constexpr int kBodyNameSize = 11;
constexpr int kLives = 6;
constexpr int kBlinks = 6;
// The frame where a tentacle's animation divides: Step sends it back to 0 here to keep it idling,
// or lets it run on into the strike, which lands at kLandingFrame.
constexpr int kStrikeFrame = 44;
constexpr int kLandingFrame = 62;
constexpr int kStrikeClickValue = 5;
constexpr std::int32_t kCrystalWorld = 123;
// The digits of an octopus number read at most.
constexpr int kNumberDigits = 6;

// Everything the puzzle keeps between frames. pz_poulpe_entree_warp chooses large, prefix and body
// and then fills the table; pz_poulpe_continue advances the records; pz_poulpe_viseur reads armed
// and large for the crosshair. The table has one record beyond kMaxPlp, which pz_poulpe_record
// returns for an index out of range.
struct State {
    Poulpe table[kMaxPlp + 1];
    int count = 0;
    bool large = false;
    const char* prefix = "PTP_";
    const char* body = "PTP_CORPS_V";
    std::int32_t enabled[kMaxPlp] = {};
    Velkgen::SprBankData* viseur = nullptr;
    std::int32_t armed = 0;
};
State g;

void Clear(Poulpe& p) {
    p = Poulpe{};
    // Slots are emptied with -1 because 0 is a valid entry index.
    for (int& t : p.tentacles)
        t = -1;
    p.body = -1;
}

bool Valid(int index) {
    // This checks the capacity of the entry table, not how many entries are in use, so callers
    // that read an existing slot also compare it with SpwCount.
    return index >= 0 && index < Velkgen::kTolSpwMaxVisibles;
}

// The number after the set's 4-character prefix: its first run of digits, bounded; 0 without one.
std::int32_t SetNumber(const char* name) {
    if (std::strlen(name) < kPrefixSize)
        return 0;
    const char* p = name + kPrefixSize;
    // Letters after the prefix are skipped, so PTP_CORPS_V12 gives 12. Six digits at most are
    // read, which keeps the number within 999999 and clear of overflow.
    while (*p != '\0' && (*p < '0' || *p > '9'))
        ++p;
    std::int32_t number = 0;
    for (int n = 0; n < kNumberDigits && *p >= '0' && *p <= '9'; ++n, ++p)
        number = number * 10 + (*p - '0');
    return number;
}

bool Enabled(std::int32_t number) {
    // Octopus numbers start at 1 and the flags at 0. load_poulpes raises only the first flag, and
    // only in the large view, so number 1 is the one that passes there and none passes in the
    // other views.
    return number >= 1 && number <= kMaxPlp && g.enabled[number - 1] != 0;
}

int Rand(PzHost& host, int n) {
    // Scales a draw to n in whole numbers: 16383 with n = 51 gives 25. A draw of 32767 gives n
    // itself, so n belongs to the range.
    return host.Rand() * n / 32767;
}

// The entry a tentacle slot holds, or null for an empty one.
Velkgen::TolSpw_Entry* Tentacle(PzHost& host, const Poulpe& p, int t) {
    return Valid(p.tentacles[t]) && p.tentacles[t] < host.SpwCount() ? &host.SpwEntry(p.tentacles[t])
                                                                     : nullptr;
}

void Hide(Velkgen::TolSpw_Entry* entry) {
    // Null is accepted so that the result of Tentacle can be passed straight in, empty slots
    // included.
    if (entry != nullptr) {
        entry->state = 0;
        entry->visible = 0;
    }
}

// A tentacle's animation taken into the current record.
void TakeTentacle(PzHost& host, Poulpe& p, int& slots, int index) {
    if (!Valid(index))
        return; // a load that failed leaves no entry to take
    if (slots == kPzTentacles) {
        host.Warning("load_poulpes(): plus de %d tentacules, spw %d ignore%s", kPzTentacles, index,
                     host.SceneShown().c_str());
        return;
    }
    // A dead tentacle still takes its slot, since the slot number names its variable: slot 0 is
    // BigTenta1Died. Skipping it would shift the names of those after it. It is hidden and left
    // out of count, which holds only the living.
    const int t = slots++;
    Velkgen::TolSpw_Entry& entry = host.SpwEntry(index);
    char name[32];
    std::snprintf(name, sizeof name, "BigTenta%dDied", t + 1);
    if (g.large && host.ReadVar(name) == 1)
        Hide(&entry);
    else
        ++p.count;
    p.IsLoaded = 1;
    // A random start keeps the tentacles out of step with one another, and at most 40 it stays
    // short of the strike frame, 44.
    entry.currentFrame = Rand(host, 40);
    p.lives[t] = kLives;
    p.tentacles[t] = index;
}

void Quit(PzHost& host, const char* chapter) {
    // The puzzle is closed before the chapter command runs. Callers must then stop working on the
    // octopus, which is why Step returns false after it.
    pz_poulpe_quit();
    host.RunOneCommand(chapter);
    host.CtrlScenarIN();
}

// A click on the striking tentacle by a player with the crystal. True when the octopus is beaten.
bool Hit(PzHost& host, Poulpe& p) {
    // The strike ends here whatever follows; a hit that does not kill then moves to the blinking
    // state, 3.
    p.state = 0;
    host.RunOneCommand("(NewSound=301)");
    if (p.current < 0 || p.current >= kPzTentacles)
        return false;
    // With 6 lives, the first five hits leave 5 down to 1 and make the tentacle blink; the sixth
    // reaches 0 and kills it.
    if (--p.lives[p.current] > 0) {
        p.blink = kBlinks;
        p.state = 3;
        return false;
    }
    char name[32];
    std::snprintf(name, sizeof name, "BigTenta%dDied", p.current + 1);
    // This variable is what TakeTentacle reads on the next visit to the large view to keep the
    // tentacle hidden.
    host.WriteVar(name, 1);
    if (Velkgen::TolSpw_Entry* entry = Tentacle(host, p, p.current)) {
        entry->state = 0;
        entry->clickValue = 0;
    }
    // Other tentacles still live, so the octopus goes on from state 0 and its timer starts the
    // next strike.
    if (--p.count != 0) {
        host.RunOneCommand("(NewSound=304)");
        return false;
    }
    if (Valid(p.body) && p.body < host.SpwCount() && host.SpwEntry(p.body).state == 1) {
        Hide(&host.SpwEntry(p.body));
        for (int t = 0; t < kPzTentacles; ++t)
            Hide(Tentacle(host, p, t));
    }
    Quit(host, "(chapter=200)");
    return true;
}

// One frame of one octopus; false when the puzzle has ended.
bool Step(PzHost& host, Poulpe& p, bool striking) {
    // The states: 0 waits on the timer, 1 lets the next tentacle that reaches frame 44 strike, 2
    // is the strike, 3 the blinking after a hit, and 4 the rest of the animation once the blinking
    // is over. States 2 and 4 return to 0 when the animation starts over.
    Velkgen::TolSpw_Entry* strike =
        p.current >= 0 && p.current < kPzTentacles ? Tentacle(host, p, p.current) : nullptr;
    if (p.state == 3) {
        --p.blink;
        // From 6 the counter runs 5, 4, 3, 2, 1, 0: odd values hide the tentacle and even ones
        // show it, so it ends visible.
        if (strike != nullptr)
            strike->state = p.blink % 2 != 0 ? 0 : 1;
        if (p.blink <= 0)
            p.state = 4;
    }
    // The decrement stands last so that the timer runs only while the octopus waits, is faced and
    // has a living tentacle; otherwise it holds its value. It is drawn again at once for the
    // strike after this one.
    if (p.timer != 0 && p.state == 0 && p.facing != 0 && p.count > 0 && --p.timer == 0) {
        p.state = 1;
        p.timer = Rand(host, 51) + 10;
    }
    // Clicks are handled before the landing, so a hit in the landing frame still saves the point
    // of energy. State 4 also takes clicks, which allows several hits on one strike.
    if (host.ClickedEntry() != -1 && (p.state == 2 || p.state == 4) &&
        host.Inventaire_HasObj("CRISTAL_ENGLOUTI") && Hit(host, p))
        return false;
    // The click value doubles as a mark that the strike has not landed yet. It is cleared on
    // landing, so frame 62 seen twice costs one point only.
    if (p.state == 2 && strike != nullptr && strike->currentFrame == kLandingFrame &&
        strike->clickValue != 0) {
        host.ShakeStart(2);
        host.RunOneCommand("(NewSound=303)");
        strike->clickValue = 0;
        // Energy is tested before it is taken: with 1 left the strike lands and leaves 0, and the
        // next one to land loses.
        if (host.ReadVar("EnergieJoueur") <= 0) {
            Quit(host, "(chapter=201)");
            return false;
        }
        host.AddVar("EnergieJoueur", -1);
    }
    // A frame below 44 means the animation has gone round to its start, so the strike is over. A
    // strike that has just begun stands at 44 exactly and is not caught.
    if ((p.state == 2 || p.state == 4) && strike != nullptr && strike->currentFrame < kStrikeFrame) {
        p.state = 0;
        strike->clickValue = 0;
    }
    for (int t = 0; t < kPzTentacles; ++t) {
        Velkgen::TolSpw_Entry* entry = Tentacle(host, p, t);
        if (entry == nullptr || entry->state != 1 || entry->currentFrame != kStrikeFrame)
            continue;
        // Tentacles that are not striking loop back at frame 44. The current one is exempt in
        // state 2, or it would be stopped while still on its first strike frame.
        if (p.state == 0 || p.state == 4 || (p.state == 2 && t != p.current)) {
            entry->currentFrame = 0;
        } else if (p.state == 1) {
            // The flag covers all the octopuses, so an armed one whose tentacle comes up during
            // another's strike loops back and keeps state 1 for a later try.
            if (!striking && p.facing != 0) {
                p.state = 2;
                p.current = t;
                entry->clickValue = kStrikeClickValue;
            } else {
                entry->currentFrame = 0;
            }
        }
    }
    return true;
}

} // namespace

int pz_poulpe_sector(float yaw) {
    // The bounds in the view's own radians, so that a view turned to exactly 40 degrees lies on the bound.
    const auto radians = [](double degrees) {
        return static_cast<float>(degrees * std::numbers::pi / 180.0);
    };
    // An infinite or undefined angle would come out of fmod as NaN; it is answered with 0, no
    // sector.
    if (!std::isfinite(yaw))
        return 0;
    constexpr float kTurn = static_cast<float>(2.0 * std::numbers::pi);
    const float half = radians(180.0);
    // The angle is brought within half a turn either side of zero: 350 degrees becomes -10 and
    // falls in sector 4. The sectors leave gaps of 10 degrees with their bounds included, so 45
    // degrees, and 40 exactly, give 0.
    float a = std::fmod(yaw, kTurn);
    if (a > half)
        a -= kTurn;
    else if (a < -half)
        a += kTurn;
    if (a > radians(-40.0) && a < radians(40.0))
        return 4;
    if (a > radians(50.0) && a < radians(130.0))
        return 2;
    if (a > radians(140.0) || a < radians(-140.0))
        return 3;
    if (a > radians(-130.0) && a < radians(-50.0))
        return 1;
    return 0;
}

void load_poulpes() {
    PzHost& host = pz_Host();
    for (std::int32_t& flag : g.enabled)
        flag = 0;
    if (g.large)
        g.enabled[0] = 1;
    g.count = 0;
    int record = 0;
    for (objet_spw* set = wam_Root.objets.first; set != nullptr; set = set->next) {
        if (strncasecmp(set->name, g.prefix, kPrefixSize) != 0)
            continue;
        const std::int32_t number = SetNumber(set->name);
        if (!Enabled(number))
            continue;
        // A body set has its animations loaded and shown like the others, but takes no record; the
        // last loop ties it to its octopus by name.
        const bool body = strncasecmp(set->name, g.body, kBodyNameSize) == 0;
        if (!body && record == kMaxPlp) {
            // The fifth record ends the table: it is never written.
            host.Fatal("load_poulpes(): tbl_poulpe[MAX_PLP].IsLoaded ");
            return;
        }
        Poulpe& p = g.table[record];
        int slots = 0;
        for (animation* anim = set->animations.first; anim != nullptr; anim = anim->next) {
            int index = host.SpwFindByAnimation(anim);
            // A successful load puts the new entry at the end of the table, hence the count less
            // one; a failure leaves -1, which both Valid and TakeTentacle turn away.
            if (index < 0)
                index = host.SpwLoad(set, anim) == 1 ? host.SpwCount() - 1 : -1;
            else
                host.Warning("load_poulpes() ! spw_deja_loaded");
            // The entry is shown before TakeTentacle sees it, because that call may hide it again
            // as dead. The other order would bring dead tentacles back.
            if (Valid(index)) {
                host.SpwEntry(index).state = 1;
                host.SpwEntry(index).visible = 1;
            }
            if (!body)
                TakeTentacle(host, p, slots, index);
        }
        if (!body) {
            p.bodyHits = 5;
            p.timer = Rand(host, 51) + 10;
            p.number = number;
            ++g.count;
            ++record;
        }
    }
    // Bodies are looked up once all the sets are loaded, since a body may come after its tentacles
    // in the list. Octopus 1 of the large view looks for GDP_CORPS_V1.
    for (int i = 0; i < kMaxPlp && g.table[i].IsLoaded != 0; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%d", g.body, g.table[i].number);
        g.table[i].body = host.SpwFindIndexAnum(host.DefName_GetIdName(kPzDefPerso, name), 1);
    }
}

void pz_poulpe_entree_warp() {
    PzHost& host = pz_Host();
    const vue* view = host.CurrentVue();
    if (view == nullptr)
        return;
    if (pz_mode != kModePoulpe)
        pz_mode = kModePoulpe;
    // The crosshair bank is kept from one view to the next and loaded only when absent;
    // pz_poulpe_quit releases it.
    if (g.viseur == nullptr && !host.LoadBank("viseur.spr", &g.viseur))
        g.viseur = nullptr;
    host.ShakeStop();
    // The records hold entry indices from the previous view and a count that TakeTentacle adds to,
    // so they are emptied before loading.
    for (Poulpe& p : g.table)
        Clear(p);
    // These three must be set before load_poulpes, which uses them to choose the sets and the
    // enabled octopus.
    g.large = view->id == kLargeView;
    g.prefix = g.large ? "GDP_" : "PTP_";
    g.body = g.large ? "GDP_CORPS_V" : "PTP_CORPS_V";
    load_poulpes();
}

void pz_poulpe_continue() {
    if (!pz_IsVue("AT", 1, 19)) {
        pz_poulpe_quit();
        return;
    }
    PzHost& host = pz_Host();
    float yaw = 0.0f, pitch = 0.0f;
    host.ViewAngles(&yaw, &pitch);
    const int sector = pz_poulpe_sector(yaw);
    bool striking = false;
    for (int i = 0; i < kMaxPlp && g.table[i].IsLoaded != 0; ++i)
        striking = striking || g.table[i].state == 2;
    // Who is faced is decided anew only between strikes, so turning away does not call off one
    // under way. In the gaps between sectors the last answer stands. Octopus 1 is faced in sector
    // 1, between -130 and -50 degrees.
    if (!striking && sector != 0 && g.table[0].IsLoaded != 0)
        for (int i = 0; i < kMaxPlp && g.table[i].IsLoaded != 0; ++i)
            g.table[i].facing = g.table[i].number == sector ? 1 : 0;
    // A false from Step means that Quit has already closed the puzzle and changed chapter, so the
    // rest of the frame is dropped.
    for (int i = 0; i < kMaxPlp && g.table[i].IsLoaded != 0; ++i)
        if (!Step(host, g.table[i], striking))
            return;
    host.ShakeContinue();
    if (host.Inventaire_HasObj("CRISTAL_ENGLOUTI")) {
        host.SetMondeObjet(host.DefName_GetIdName(kPzDefObjet, "CRISTAL_ENGLOUTI"), kCrystalWorld);
        g.armed = 1;
    } else {
        g.armed = 0;
    }
}

void pz_poulpe_quit() {
    // This check makes a second call harmless and keeps the function from clearing the mode of
    // another puzzle.
    if (pz_mode != kModePoulpe)
        return;
    pz_mode = 0;
    PzHost& host = pz_Host();
    if (g.viseur != nullptr)
        host.LibereBank(&g.viseur);
    g.viseur = nullptr;
    host.ShakeStop();
}

bool pz_poulpe_viseur() {
    if (pz_mode != kModePoulpe)
        return false;
    PzHost& host = pz_Host();
    // True tells the caller that the cursor has been dealt with. The cases go by priority: free
    // cursor, hover code 1, a target with the crystal, a zone of type 1, and last the plain
    // crosshair.
    if (host.FreeCursor())
        return true;
    const int hover = host.HoverCode();
    if (hover == 1) {
        host.CurseurUpdate(0, 1);
        host.AffCurseurCentre();
        return true;
    }
    int width = 0, height = 0;
    host.ScreenSize(&width, &height);
    if (hover != 0 && g.armed != 0) {
        // In the large view an armed player over a target gets sprite 2. Elsewhere it is sprite 1,
        // the same as the armed crosshair over nothing; sprite 0 is the unarmed one.
        host.SprAff(g.viseur, g.large ? 2 : 1, width / 2, height / 2, 0);
        return true;
    }
    const zclic* zone = host.ZoneUnderCursor();
    if (zone != nullptr && zone->type == 1) {
        host.SetObjetEnMain(0, nullptr);
        host.CurseurUpdate(1, 0);
        host.AffCurseurCentre();
        return true;
    }
    host.SprAff(g.viseur, g.armed != 0 ? 1 : 0, width / 2, height / 2, 0);
    return true;
}

Poulpe& pz_poulpe_record(int index) {
    // An index below 0 or too large gives the extra last record, which loading never fills, so the
    // reference returned is valid for any argument.
    return g.table[index < 0 || index > kMaxPlp ? kMaxPlp : index];
}

int pz_poulpe_count() {
    return g.count;
}

bool pz_poulpe_armed() {
    return g.armed != 0;
}

void pz_poulpe_Reset() {
    g = State();
    for (Poulpe& p : g.table)
        Clear(p);
}
