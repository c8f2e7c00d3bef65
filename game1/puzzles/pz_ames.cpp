// The souls in the labyrinth of views LA 1 to 60: two maze maps of 30 cells tell which corridors a cell
// looks down; the soul animations that fit those walls are loaded hidden, some thinned out at random, and
// each shows up after its own random delay with a sound, plays once and hides again.
#include "engine/scene/wam.h"
#include "game1/puzzles/pz_dispatch.h"
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/puzzles/pz_saved.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <strings.h>

namespace {

constexpr std::int32_t kModeAmes = 3;
constexpr int kMapRows = 13;
constexpr int kMapColumns = 11;
// A view's fitting animations: a 34th is an overflow.
constexpr int kMaxFitting = Velkgen::kTolSpwMaxVisibles - 1;
constexpr int kThinTries = 100;
constexpr int kSpacing = 45;
constexpr int kWideSpacing = 105;
constexpr int kDelayDraws = 10;

// Views 1-30, then 31-60.
const char* const kMaps[2][kMapRows] = {
    {"a----------", "b. .|. . .|", "c   +-+   |", "d.|. .|.|.|", "e +-+   +-|", "f. .|. . .|", "g---+-+-  |",
     "h. .|.|. .|", "i +-+     |", "j.|. . .|.|", "k +-+  -+ |", "l. . .|. .|", "m----------"},
    {"a----------", "b. . .|. .|", "c   +-+   |", "d.|.|. .|.|", "e-+   +-+ |", "f. . .|. .|", "g  -+-+---|",
     "h. .|.|. .|", "i     +-+ |", "j.|. . .|.|", "k +-+  -+ |", "l. .|. . .|", "m----------"},
};

// One test of the map around the cell: M(dx, dy) open or a wall.
struct Side {
    // Column and row offsets from the cell, dy growing downwards. In kRules dx + dy is odd, so a
    // test lands on the gap between two cells, not on a '.' or a corner.
    int dx, dy;
    bool open;
};

// A rule: every one of `all` holds, and at least one of `any` when it has any; then the animation of set
// `set`, number `number` and code `code` fits.
struct Rule {
    Side all[5];
    int allCount;
    Side any[2];
    int anyCount;
    const char* set;
    int number;
    int code;
};

constexpr Side Open(int dx, int dy) {
    return {dx, dy, true};
}
constexpr Side Wall(int dx, int dy) {
    return {dx, dy, false};
}

// The rules come in fours, one test turned by quarter turns. Rules 4-7 repeat the tests of 0-3,
// and 12-15 those of 8-11, so a cell that fits one also fits its twin with another number.
// Example: view 3 is at row 11, column 5. Row 10 column 5 and row 9 column 6 are blank and row 11
// column 6 is '|', so rules 0 and 4 hold.
constexpr Rule kRules[20] = {
    {{Open(0, -1), Open(1, -2)}, 2, {Wall(1, 0), Wall(2, -1)}, 2, "1c", 3, 510},
    {{Open(-1, 0), Open(-2, -1)}, 2, {Wall(0, -1), Wall(-1, -2)}, 2, "1b", 3, 510},
    {{Open(0, 1), Open(-1, 2)}, 2, {Wall(-1, 0), Wall(-2, 1)}, 2, "1a", 3, 510},
    {{Open(1, 0), Open(2, 1)}, 2, {Wall(0, 1), Wall(1, 2)}, 2, "1d", 3, 510},
    {{Open(0, -1), Open(1, -2)}, 2, {Wall(1, 0), Wall(2, -1)}, 2, "1c", 2, 510},
    {{Open(-1, 0), Open(-2, -1)}, 2, {Wall(0, -1), Wall(-1, -2)}, 2, "1b", 2, 510},
    {{Open(0, 1), Open(-1, 2)}, 2, {Wall(-1, 0), Wall(-2, 1)}, 2, "1a", 2, 510},
    {{Open(1, 0), Open(2, 1)}, 2, {Wall(0, 1), Wall(1, 2)}, 2, "1d", 2, 510},
    {{Open(0, -1), Open(-1, -2)}, 2, {Wall(-2, -1), Wall(-1, 0)}, 2, "1c", 1, 509},
    {{Open(-1, 0), Open(-2, 1)}, 2, {Wall(-1, 2), Wall(0, 1)}, 2, "1b", 1, 509},
    {{Open(0, 1), Open(1, 2)}, 2, {Wall(2, 1), Wall(1, 0)}, 2, "1a", 1, 509},
    {{Open(1, 0), Open(2, -1)}, 2, {Wall(1, -2), Wall(0, -1)}, 2, "1d", 1, 509},
    {{Open(0, -1), Open(-1, -2)}, 2, {Wall(-2, -1), Wall(-1, 0)}, 2, "1c", 2, 509},
    {{Open(-1, 0), Open(-2, 1)}, 2, {Wall(-1, 2), Wall(0, 1)}, 2, "1b", 2, 509},
    {{Open(0, 1), Open(1, 2)}, 2, {Wall(2, 1), Wall(1, 0)}, 2, "1a", 2, 509},
    {{Open(1, 0), Open(2, -1)}, 2, {Wall(1, -2), Wall(0, -1)}, 2, "1d", 2, 509},
    {{Wall(-1, 0), Open(-1, -2), Open(-1, 2), Open(0, -1), Open(0, 1)}, 5, {}, 0, "1a", 1, 510},
    {{Wall(0, -1), Open(-2, -1), Open(2, -1), Open(-1, 0), Open(1, 0)}, 5, {}, 0, "1b", 1, 510},
    {{Wall(1, 0), Open(1, -2), Open(1, 2), Open(0, -1), Open(0, 1)}, 5, {}, 0, "1c", 1, 510},
    {{Wall(0, 1), Open(-2, 1), Open(2, 1), Open(-1, 0), Open(1, 0)}, 5, {}, 0, "1d", 1, 510},
};

// Only a blank is open. The row letters in column 0 therefore act as the left border, and the '#'
// of pz_ames_map is a wall as well.
bool SideHolds(int view, const Side& side) {
    return (pz_ames_map(view, side.dx, side.dy) == ' ') == side.open;
}

bool RuleHolds(int view, const Rule& rule) {
    for (int i = 0; i < rule.allCount; ++i)
        if (!SideHolds(view, rule.all[i]))
            return false;
    // Without this return, a rule with an empty `any` would reach the false at the end.
    if (rule.anyCount == 0)
        return true;
    for (int i = 0; i < rule.anyCount; ++i)
        if (SideHolds(view, rule.any[i]))
            return true;
    return false;
}

// The set's name as the rules read it: in views 1-30 the letters a-d of "1a".."1d" turn to c, d, a, b.
char SetLetter(int view, const char* name) {
    // Exactly two characters, the first a '1'. Any other name gives 0, which pz_ames_visible takes
    // as no fit.
    if (name[0] != '1' || name[1] == '\0' || name[2] != '\0')
        return 0;
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(name[1])));
    if (letter < 'a' || letter > 'd')
        return 0;
    // Half a turn: in view 3 a set named "1a" is held against the "1c" rules.
    static constexpr char kTurned[] = {'c', 'd', 'a', 'b'};
    return view <= 30 ? kTurned[letter - 'a'] : letter;
}

const char* const kSouls[] = {"AME1", "AME2", "AME3", "AME4"};

bool IsSoul(PzHost& host, std::int32_t id) {
    for (const char* name : kSouls)
        if (host.DefName_GetIdName(kPzDefPerso, name) == id)
            return true;
    return false;
}

// One draw of a delay with the spread `spread` (45, or 105 when drawn again).
std::int32_t DrawDelay(PzHost& host, std::int64_t base, int spread) {
    // A long animation makes base negative, and then the spread alone counts. With endFrame 100
    // base is 250 and the range 295, so the delay is 10 to 305; with endFrame 200 base is -250 and
    // the delay 10 to 55. The added 10 keeps the result above 0, which pz_ames_continue needs to
    // tell waiting from playing.
    const std::int64_t range = base < 0 ? spread : base + spread;
    return static_cast<std::int32_t>(std::int64_t{host.Rand()} * range / 32767 + 10);
}

bool TooClose(PzHost& host, int index, std::int32_t delay) {
    for (int i = 0; i < host.SpwCount(); ++i) {
        if (i == index)
            continue;
        const Velkgen::TolSpw_Entry& other = host.SpwEntry(i);
        // A startFrame of 0 belongs to a soul that is playing, so there is no pending delay to
        // keep clear of. A soul waiting at 100 rules out delays from 56 to 144.
        if (other.startFrame != 0 && std::abs(std::int64_t{other.startFrame} - delay) < kSpacing &&
            IsSoul(host, other.id))
            return true;
    }
    return false;
}

} // namespace

// The views wind through the grid, changing direction at each row. Views 1-30 climb from row 11 to
// row 1, views 31-60 go down from row 1 to row 11. View 5 is at row 11, column 9, and view 6 at
// row 9, column 9, the next cell above it.
PzAmesCell pz_ames_cell(int view) {
    int row = 0;
    if (view <= 30)
        row = 11 - 2 * ((view - 1) / 5);
    else
        row = 2 * ((view - 31) / 5) + 1;
    int c = (view - 1) % 5;
    if (row % 4 != 3)
        c = 4 - c;
    return {row, 1 + 2 * c};
}

char pz_ames_map(int view, int dx, int dy) {
    // Outside 1-60 everything is wall. Each rule asks for at least two open sides, so none holds
    // there.
    if (view < 1 || view > 60)
        return '#';
    const PzAmesCell cell = pz_ames_cell(view);
    const int row = cell.row + dy, column = cell.column + dx;
    if (row < 0 || row >= kMapRows || column < 0 || column >= kMapColumns)
        return '#'; // outside the map: a wall
    return kMaps[view <= 30 ? 0 : 1][row][column];
}

// Bit r stands for rule r in the order of kRules, so a rule inserted in the middle would shift the
// bits after it.
unsigned pz_ames_rules(int view) {
    unsigned rules = 0;
    for (int r = 0; r < 20; ++r)
        if (RuleHolds(view, kRules[r]))
            rules |= 1u << r;
    return rules;
}

// The animation's vueId is compared with the rule's code, not with the view the player is in.
bool pz_ames_visible(int view, const objet_spw& set, const animation& anim) {
    const char letter = SetLetter(view, set.name);
    if (letter == 0 || (anim.state & 0xFF) != 'A')
        return false;
    for (const Rule& rule : kRules)
        if (letter == rule.set[1] && anim.number == rule.number && anim.vueId == rule.code &&
            RuleHolds(view, rule))
            return true;
    return false;
}

int pz_ames_thin(bool* marks, int k) {
    // Up to 2 marks stay as they are, 3 or 4 lose one, 5 to 7 lose two, and from 8 on three go. k
    // must be the number of entries in marks.
    const int wanted = k <= 2 ? 0 : k <= 4 ? 1 : k <= 7 ? 2 : 3;
    PzHost& host = pz_Host();
    int removed = 0;
    // Only misses use up tries, so the loop ends after 100 of them even when fewer marks than
    // wanted were cleared.
    for (int tries = kThinTries; removed < wanted && tries > 0;) {
        const int pick = host.Rand() * k / 32767;
        // rand() of 32767 picks k itself: a miss like an unmarked pick.
        if (pick < k && marks[pick]) {
            marks[pick] = false;
            ++removed;
        } else {
            --tries;
        }
    }
    return removed;
}

void pz_ames_delay(int index) {
    PzHost& host = pz_Host();
    Velkgen::TolSpw_Entry& entry = host.SpwEntry(index);
    const std::int64_t base = 750 - 5 * std::int64_t{entry.endFrame};
    std::int32_t delay = DrawDelay(host, base, kSpacing);
    // Ten draws at the most. The tenth is kept without a test, so a crowded view cannot keep the
    // loop going.
    for (int draws = 1; draws < kDelayDraws && TooClose(host, index, delay); ++draws)
        delay = DrawDelay(host, base, kWideSpacing);
    entry.startFrame = delay;
}

void pz_ames_entree_warp() {
    PzHost& host = pz_Host();
    const vue* view = host.CurrentVue();
    if (view == nullptr)
        return;
    if (pz_mode != kModeAmes)
        pz_mode = kModeAmes;
    const int id = view->id;
    objet_spw* sets[kMaxFitting];
    animation* anims[kMaxFitting];
    bool marks[kMaxFitting];
    int k = 0;
    for (objet_spw* set = wam_Root.objets.first; set != nullptr; set = set->next)
        for (animation* anim = set->animations.first; anim != nullptr; anim = anim->next) {
            if (!pz_ames_visible(id, *set, *anim))
                continue;
            // Tested before the write, because the arrays hold kMaxFitting items. The return comes
            // before anything is loaded.
            if (k == kMaxFitting) {
                host.Fatal("pz_ames_entree_warp spw overflow%s", host.SceneShown().c_str());
                return;
            }
            sets[k] = set;
            anims[k] = anim;
            marks[k] = true;
            ++k;
        }
    pz_ames_thin(marks, k);
    for (int i = 0; i < k; ++i) {
        if (!marks[i])
            continue;
        int index = host.SpwFindByAnimation(anims[i]);
        if (index < 0) {
            // After a successful load the new entry is taken to be the last one.
            index = host.SpwLoad(sets[i], anims[i]) == 1 ? host.SpwCount() - 1 : -1;
        } else {
            host.Warning("pz_ames_entree_warp() ! spw_deja_loaded");
        }
        if (index < 0 || index >= Velkgen::kTolSpwMaxVisibles)
            continue;
        Velkgen::TolSpw_Entry& entry = host.SpwEntry(index);
        entry.state = 0;
        entry.visible = 0;
        pz_ames_delay(index);
    }
}

void pz_ames_continue() {
    if (!pz_IsVue("LA", 1, 60)) {
        pz_ames_quit();
        return;
    }
    PzHost& host = pz_Host();
    for (int i = 0; i < host.SpwCount(); ++i) {
        Velkgen::TolSpw_Entry& entry = host.SpwEntry(i);
        if (!IsSoul(host, entry.id))
            continue;
        // Above 0, startFrame is the wait and loses one per call; at 0 the soul plays. After the
        // last frame pz_ames_delay lifts it above 0 again, so the soul keeps coming back while the
        // player stays in these views.
        if (entry.startFrame > 0) {
            if (--entry.startFrame == 0) {
                entry.state = 1;
                entry.visible = 1;
                entry.currentFrame = 0;
                host.RunOneCommand("(NewSound=220)");
            }
        } else if (entry.startFrame == 0 && entry.currentFrame == std::int64_t{entry.endFrame} - 1) {
            entry.state = 0;
            entry.visible = 0;
            pz_ames_delay(i);
            host.RunOneCommand("(NewSound=221)");
        } else {
            const auto* anim = static_cast<const animation*>(entry.record.identity);
            if (entry.hasRecord && anim != nullptr && (anim->state & 0xFF) == 'A' && entry.record.number == 3)
                entry.clickValue = 0;
        }
    }
}

void pz_ames_quit() {
    // The mode is cleared only when it is this puzzle's, so the mode of another puzzle survives
    // the call.
    if (pz_mode == kModeAmes)
        pz_mode = 0;
}
