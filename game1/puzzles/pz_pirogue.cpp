// The canoe: its board, its river path and file, the tile moves, the canoe's run and the win.
#include "game1/puzzles/pz_pirogue.h"

#include "engine/3d/frame.h"
#include "engine/3d/matrix.h"
#include "engine/3d/quaternion.h"
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_puzzles.h"
#include "game1/puzzles/pz_text_number.h"
#include "platform/file_bounds.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

using Velkgen::DataBaseInstance;
using Velkgen::Quaternion;
using Velkgen::Vec3;
using Velkgen::WorldFrame;

// Each value is an index into the stone tables below, in the order the stones must be visited: the
// first must be stone 6, at W8A019, then stone 1, at W4A040.
const std::int32_t kPzPierreOrdre[kPzPirogueStones] = {6, 1, 0, 5, 2, 3, 4};

namespace {

constexpr float kStepLength = 1.5f;
// Joined ends this far apart or more count as not touching, and recalc_trajet marks the second one
// with a gap.
constexpr float kGapDistance = 20.0f;
// The column and row steps match the spacing of the centres in pz_PirogueCentre (150.51341 -
// 51.34665 = 99.16676), so swapped points land around the other position's centre.
constexpr float kColumnStep = 99.16676f;
constexpr float kRowStep = -99.16639f;
constexpr const char* kRiverFile = "pz_pirog\\traj_pirog.txt";
// The order must stay that of enum Canoe, whose values index the loaded canoes directly.
constexpr const char* kCanoeFiles[kPzPirogueCanoes] = {"C1.db", "g1.db", "h1.db", "a1.db", "b1.db", "e1.db"};
constexpr const char* kStoneFiles[kPzPirogueStones] = {"PRbc.db", "PRbf.db", "PRjn.db", "PRog.db",
                                                       "PRrg.db", "PRve.db", "PRvi.db"};
// Entry k goes with file k above. The digit in the name is the tile's number plus one, so a stone
// follows its tile when the tile is moved or turned.
constexpr const char* kStonePoints[kPzPirogueStones] = {"W7A062", "W4A040", "W3A131", "W2A157",
                                                        "W1A175", "W6A123", "W8A019"};
enum Canoe { kC1, kG1, kH1, kA1, kB1, kE1 };

PzHost& Host() {
    return pz_Host();
}

// The comparison is bounded because a name that fills its array has no terminating zero.
bool SameName(const char* a, const char* b) {
    return std::strncmp(a, b, kPzPirogueNameSize) == 0;
}

// strncpy pads a short name with zeros but leaves a full-length one unterminated, so names are
// read back through SameName or pz_PointName.
void CopyName(char (&target)[kPzPirogueNameSize], const char* source) {
    std::strncpy(target, source, kPzPirogueNameSize);
}

bool IsEnd(const TrajPoint& point) {
    const char kind = pz_PointKind(point);
    return kind == 'S' || kind == 'E';
}

float Distance(const TrajPoint& a, const TrajPoint& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

Vec3 At(const TrajPoint& point) {
    return {point.x, point.y, point.z};
}

// The tile (0..8) a point belongs to, or -1.
int PointTile(const TrajPoint& point) {
    // The digit is the second character, so it can still be read while recalc_trajet overwrites
    // the first one with '_'.
    const char digit = point.name[1];
    return digit >= '1' && digit <= '9' ? digit - '1' : -1;
}

// Faces the canoe along the direction, level, then turned onto its model's own axes.
void Orient(DataBaseInstance& canoe, Vec3 direction) {
    // Dropping z keeps the canoe level on sloping stretches; if nothing is left of the direction,
    // the previous heading stays.
    direction.z = 0.0f;
    if (direction.LengthSquared() == 0.0f)
        return;
    // The heading is set in world axes first, then the fixed turn of about 136 degrees is made
    // about the canoe's own Y axis. The order matters, since the second call builds on the first.
    canoe.frame.SetOrientation(WorldFrame(), Quaternion::LookAt(direction, {0.0f, 0.0f, 1.0f}));
    canoe.frame.Rotate(canoe.frame, Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f},
                                                              -(std::numbers::pi_v<float> / 2.0f + 0.8f)));
}

void pirogue_place() {
    PzPirogue& p = pz_Pirogue();
    if (p.current_anim_perso == nullptr || p.step < 0 || p.step >= p.nb_trajet)
        return;
    const TrajPoint& here = p.trajet[p.step];
    p.current_anim_perso->frame.SetPosition(WorldFrame(), At(here));
    // The last point has no next one to face, so the canoe keeps its heading there.
    if (p.step + 1 < p.nb_trajet)
        Orient(*p.current_anim_perso, At(p.trajet[p.step + 1]) - At(here));
}

void reset_pierres() {
    PzPirogue& p = pz_Pirogue();
    for (PzPierre& stone : p.pierres)
        stone.shown = 1;
    p.visits = 0;
    p.correct = 0;
    p.win = false;
}

// Stones are found by point name because recalc_trajet changes the indices. A name not found
// leaves its stone where it was, and the visit count starts afresh in both cases.
void place_pierres() {
    PzPirogue& p = pz_Pirogue();
    for (int k = 0; k < kPzPirogueStones; ++k) {
        const std::int32_t index = find_mesh_name(p.pierres[k].point);
        if (index >= 0)
            p.DBpierre[k].frame.SetPosition(WorldFrame(), At(p.trajet[index]));
    }
    reset_pierres();
}

// Puts the canoe back on point 0 with all the stones shown and the count cleared; starting a run
// and cancelling one differ just in the running flag.
void RunStart(bool running) {
    PzPirogue& p = pz_Pirogue();
    p.running = running;
    p.step = 0;
    p.current_anim_perso = &p.canoes[kC1];
    p.canoes[kC1].currentFrame = 1.0f;
    reset_pierres();
    pirogue_place();
}

void pirogue_depart() {
    RunStart(true);
}

// Called before a click changes the board: the points are about to be reordered, so the current
// step would stand for another place on the river.
void pirogue_reinit() {
    RunStart(false);
}

// Unlike pirogue_reinit, this leaves the step and the visited stones as they are.
void pirogue_arrete() {
    PzPirogue& p = pz_Pirogue();
    p.running = false;
    p.current_anim_perso = &p.canoes[kC1];
    p.canoes[kC1].currentFrame = 1.0f;
}

void pirogue_change_anim(DataBaseInstance& db) {
    PzPirogue& p = pz_Pirogue();
    db.currentFrame = 1.0f;
    p.current_anim_perso = &db;
    // pirogue_avance counts this down first, so the new animation waits five calls before it
    // advances.
    db.holdCount = 5;
}

void pirogue_fin() {
    PzPirogue& p = pz_Pirogue();
    PzHost& host = Host();
    host.WriteVar("finpirogue", 1);
    // The second variable makes CtrlScenarIN run once, even if the river is completed again while
    // it is still set.
    if (host.ReadVar("Pirogue_JustFinished") == 0) {
        host.WriteVar("Pirogue_JustFinished", 1);
        host.CtrlScenarIN();
    }
    // pz_pirogue_continue reads this flag right after the move and leaves the puzzle in the same
    // call.
    p.finished = true;
    pirogue_arrete();
}

} // namespace

// Returns the canoe to change to, or -1 to keep the present one. From 'A', a 'G' counts only if an
// 'H' follows, and an 'H' only if a 'G' follows: the run A, G, H gives g1 at the G and C1 again at
// the H.
int pirogue_choose_anim(char last, char letter, char following) {
    if (last == 'A') {
        if (letter == 'B')
            return kG1;
        if (letter == 'C')
            return kA1;
        if (letter == 'D')
            return kH1;
        if (letter == 'G' && following == 'H')
            return kG1;
        if (letter == 'H' && following == 'G')
            return kA1;
        return -1;
    }
    if (letter == 'A' && (last == 'B' || last == 'C' || last == 'D' || last == 'G' || last == 'H'))
        return kC1;
    if ((letter == 'H' && last == 'G') || (letter == 'G' && last == 'H'))
        return kC1;
    return -1;
}

namespace {

// Runs before the step is advanced, so the point reached is step + 1 and the one looked ahead to
// is step + 2. Past the end of the river the look-ahead is a zero, which matches no letter.
void pirogue_arrivee() {
    PzPirogue& p = pz_Pirogue();
    const TrajPoint& point = p.trajet[p.step + 1];
    const char letter = pz_PointKind(point);
    const char following = p.step + 2 < p.nb_trajet ? pz_PointKind(p.trajet[p.step + 2]) : '\0';
    if (letter != 'E' && letter != 'S' && letter != p.last_anim) {
        const int chosen = pirogue_choose_anim(p.last_anim, letter, following);
        if (chosen >= 0 && &p.canoes[chosen] != p.current_anim_perso)
            pirogue_change_anim(p.canoes[chosen]);
    }
    // The ends 'S' and 'E' are stored too. No pair in pirogue_choose_anim starts from them, so the
    // first letter after an end keeps the present canoe.
    p.last_anim = letter;

    const std::int32_t stone = find_pierre(point.name);
    if (stone >= 0) {
        p.pierres[stone].shown = 0;
        // A stone counts when its place in the visits matches the order table. One wrong stone
        // therefore makes seven impossible until the count is reset, and the bound keeps the table
        // index in range.
        if (p.visits < kPzPirogueStones && kPzPierreOrdre[p.visits] == stone)
            ++p.correct;
        ++p.visits;
        // The sound numbers cycle through four values: visits 1 to 3 give 107 to 109, visit 4
        // gives 110 - 4 = 106, and visits 5 to 7 give 107 to 109 again.
        int sound = p.visits + 106;
        if (sound > 109)
            sound -= 4;
        Host().RunOneCommand_Format("(NewSound=%d)", sound);
        if (p.correct == kPzPirogueStones)
            p.win = true;
    }
    // This point is the barrier before the finish: clearing the running flag here makes
    // pirogue_avance return before it can reach pirogue_fin.
    if (SameName(point.name, "W9A279") && !p.win)
        pirogue_arrete();
}

// Puts the tile in hand back where it came from. The river needs no change, because picking a tile
// up leaves its points in place and turning it in hand has already turned them there.
void repose_case() {
    PzPirogue& p = pz_Pirogue();
    if (p.held_sprite == -1)
        return;
    if (p.pick_case >= 0)
        p.plateau[p.pick_case].sprite = p.held_sprite;
    p.held_sprite = -1;
    create_zbuffer_sol();
}

// Each tile has four pictures in a row, starting at a multiple of four: 5 becomes 6, and 7 goes
// back to 4.
std::int32_t QuarterTurn(std::int32_t sprite) {
    return sprite % 4 == 3 ? sprite - 3 : sprite + 1;
}

void SetCursor() {
    PzPirogue& p = pz_Pirogue();
    PzHost& host = Host();
    if (p.held_sprite != -1)
        host.SetCurseur(p.sol, p.held_sprite);
    else
        host.SetCurseur(host.InterfaceBank(), kPzPirogueCursor);
}

void Anchor(std::int32_t position) {
    PzPirogue& p = pz_Pirogue();
    p.anchor_x = p.plateau[position].x + 16;
    p.anchor_y = p.plateau[position].y + 54;
}

// Turns the tile at the position without stopping the run (the shuffle's step).
void TurnCase(std::int32_t position) {
    PzPirogue& p = pz_Pirogue();
    // The picture and the points must turn together, or the river shown would differ from the one
    // the canoe follows.
    p.plateau[position].sprite = QuarterTurn(p.plateau[position].sprite);
    tourne_case_trajet(position, std::numbers::pi_v<float> * 0.5f);
}

// Exchanges the tiles of two positions with their points.
void SwapCases(std::int32_t a, std::int32_t b) {
    PzPirogue& p = pz_Pirogue();
    // This must come before the tile numbers are exchanged, since it reads them to tell which
    // points belong to which position.
    swap_cases_trajet(a, b);
    std::swap(p.plateau[a].sprite, p.plateau[b].sprite);
    std::swap(p.plateau[a].tile, p.plateau[b].tile);
}

// Also serves a start that failed halfway, so banks and databases are released only if they were
// loaded.
void FreeAll() {
    PzPirogue& p = pz_Pirogue();
    PzHost& host = Host();
    // The cursor may be showing a tile from the board's bank, so it is dropped before that bank is
    // released.
    host.SetCurseur(nullptr, 0);
    if (p.sol != nullptr)
        host.LibereBank(&p.sol);
    if (p.pon != nullptr)
        host.LibereBank(&p.pon);
    p.sol = p.pon = nullptr;
    p.adr_trajet.clear();
    // clear() alone keeps the string's memory; this asks for it to be given back.
    p.adr_trajet.shrink_to_fit();
    for (pz_depth::Window& window : p.zbuf_sol)
        window = {};
    p.canoeDepth.Release();
    p.background.Release();
    for (DataBaseInstance& db : p.canoes)
        if (db.valid != 0)
            host.ClearDatabase(db);
    for (DataBaseInstance& db : p.DBpierre)
        if (db.valid != 0)
            host.ClearDatabase(db);
    p.current_anim_perso = nullptr;
    p.loaded = false;
}

bool LoadCanoes() {
    PzPirogue& p = pz_Pirogue();
    PzHost& host = Host();
    for (int i = 0; i < kPzPirogueCanoes; ++i) {
        host.MusicContinue();
        const std::string path = host.Path3d((std::string("pz_pirog\\") + kCanoeFiles[i]).c_str());
        if (!host.LoadDatabase(path.c_str(), p.canoes[i], i == kC1))
            return false;
    }
    p.current_anim_perso = &p.canoes[kC1];
    return true;
}

// Must run before the first recalc_trajet, because place_pierres looks up the point names filled
// in here. On failure the stones already loaded are left to pz_pirogue_quit.
bool load_pierres() {
    PzPirogue& p = pz_Pirogue();
    PzHost& host = Host();
    for (int k = 0; k < kPzPirogueStones; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "pz_pirog\\%s", kStoneFiles[k]);
        host.MusicContinue();
        if (!host.LoadDatabase(host.Path3d(name).c_str(), p.DBpierre[k], false))
            return false;
        // The stone and its first node are both put at the world origin, so no offset from the
        // file is left between them.
        p.DBpierre[k].frame.SetPosition(WorldFrame(), {});
        if (!p.DBpierre[k].nodes.empty())
            p.DBpierre[k].nodes.front().frame.SetPosition(WorldFrame(), {});
        CopyName(p.pierres[k].point, kStonePoints[k]);
    }
    reset_pierres();
    return true;
}

} // namespace

// The state is created at the first call and never deleted, so no destructor runs on it at program
// exit.
PzPirogue& pz_Pirogue() {
    static PzPirogue* state = new PzPirogue;
    return *state;
}

// The third character is 'E' or 'S' at the two ends of a river piece; elsewhere it is the letter
// that chooses the canoe's animation.
char pz_PointKind(const TrajPoint& point) {
    return point.name[2];
}

std::string pz_PointName(const char* name) {
    return std::string(name, strnlen(name, kPzPirogueNameSize));
}

// The point about which the tile at a position turns. Position 7 has its own x, slightly off its
// column's 150.51341.
Vec3 pz_PirogueCentre(std::int32_t position) {
    static constexpr float kX[3] = {51.34665f, 150.51341f, 249.68018f};
    static constexpr float kY[3] = {-54.819263f, -153.98566f, -253.15204f};
    if (position < 0 || position >= kPzPirogueCases)
        return {};
    const float x = position == 7 ? 151.39505f : kX[position % 3];
    return {x, kY[position / 3], -26.409489f};
}

// Lays tile k unturned on position k, before the shuffle. Position 5 is column 2, row 1, so x =
// 242 - 89 + 270 = 423 and y = 92 + 63 + 86 = 241, with sprite 20. These steps must agree with the
// edges tested in find_case_at.
void init_plateau() {
    PzPirogue& p = pz_Pirogue();
    for (int k = 0; k < kPzPirogueCases; ++k) {
        PlateauCase& c = p.plateau[k];
        c.col = k % 3;
        c.row = k / 3;
        c.x = 121 * c.col - 89 * c.row + 270;
        c.y = 46 * c.col + 63 * c.row + 86;
        c.sprite = 4 * k;
        c.tile = k;
    }
}

// Reads the points in file order: after each marker comes a name, then a bracket and three
// numbers. A failure reports a fatal error and leaves counted just the points read in full so far.
void read_coord_traj() {
    PzPirogue& p = pz_Pirogue();
    PzHost& host = Host();
    const std::string path = host.Path3d(kRiverFile);
    // The puzzle's own river: without it the puzzle cannot be played.
    const platform::NeededFiles needed;
    const std::uint32_t size = host.FileSize(path.c_str());
    p.nb_trajet = 0;
    for (TrajPoint& point : p.trajet)
        point = {};
    if (size == 0) {
        host.Fatal("Fichier introuvable:%s", path.c_str());
        return;
    }
    std::string text(static_cast<std::size_t>(size) + 4, '\0');
    if (!host.FileLoad(path.c_str(), text.data(), size)) {
        host.Fatal("Fichier introuvable:%s", path.c_str());
        return;
    }
    // The text is moved into the state before pointers into it are taken, since a move may change
    // the address of the characters.
    p.adr_trajet = std::move(text);
    const char* begin = p.adr_trajet.data();
    const char* end = begin + size;
    static constexpr char kMarker[] = "$Mesh:";
    static constexpr std::size_t kMarkerSize = sizeof kMarker - 1;
    const std::string_view all(begin, size);

    std::size_t at = all.find(kMarker);
    if (at == std::string_view::npos) {
        host.Fatal("read_coord_traj() err thirst Mesh (%s)", path.c_str());
        return;
    }
    while (at != std::string_view::npos) {
        TrajPoint& point = p.trajet[p.nb_trajet];
        point = {};
        const char* name = begin + at + kMarkerSize;
        std::size_t length = 0;
        // The name ends at a blank, a line end, the end of the file or the full array size; the
        // cleared point supplies the zeros after a shorter name.
        while (name + length < end && length < kPzPirogueNameSize && name[length] != ' ' &&
               name[length] != '\t' && name[length] != '\r' && name[length] != '\n')
            ++length;
        std::memcpy(point.name, name, length);
        const std::size_t bracket = all.find('[', at + kMarkerSize);
        if (bracket == std::string_view::npos) {
            host.Fatal("read_coord_traj() err '[' Point %d :%s (%s, offset %zu)", p.nb_trajet,
                       pz_PointName(point.name).c_str(), path.c_str(), at);
            return;
        }
        const char* cursor = pz_text::SkipSeparators(begin + bracket + 1, end);
        float* fields[3] = {&point.x, &point.y, &point.z};
        const char* after = cursor;
        for (float* field : fields) {
            cursor = pz_text::ReadNumber(cursor, end, field, &after);
            if (cursor == nullptr) {
                host.Fatal("read_coord_traj() err decode 1 Point %d :%s (%s, offset %zu)", p.nb_trajet,
                           pz_PointName(point.name).c_str(), path.c_str(), at);
                return;
            }
        }
        // Counted after its three numbers are read, so a broken point stays out. A full table ends
        // the reading with a warning before another point could be written.
        ++p.nb_trajet;
        if (p.nb_trajet == MAX_COORD_TRAJET) {
            host.Warning("read_coord_traj(): MAX_COORD_TRAJET overflow");
            return;
        }
        // The search goes on from the end of the last number, not from the previous marker.
        at = all.find(kMarker, static_cast<std::size_t>(after - begin));
    }
}

// Ends get a line of their own and the points between them are joined on one line, so a piece
// reads as end, path, end.
void print_trajet() {
    PzPirogue& p = pz_Pirogue();
    PzHost& host = Host();
    std::string line;
    for (int i = 0; i < p.nb_trajet; ++i) {
        const TrajPoint& point = p.trajet[i];
        char entry[64];
        std::snprintf(entry, sizeof entry, "%d : %s", i, pz_PointName(point.name).c_str());
        if (IsEnd(point)) {
            if (!line.empty())
                host.Log(line.c_str());
            line.clear();
            host.Log(entry);
            if (pz_PointKind(point) == 'S')
                host.Log("");
        } else {
            line += line.empty() ? entry : std::string(" - ") + entry;
        }
    }
    if (!line.empty())
        host.Log(line.c_str());
}

// Rebuilds the river in travel order after a tile has moved or turned. It copies a piece from one
// end to the other, jumps to the nearest end not yet used, and repeats until all points are
// copied. pirogue_avance can then simply walk the table by index.
void recalc_trajet() {
    PzPirogue& p = pz_Pirogue();
    PzHost& host = Host();
    const int count = p.nb_trajet;
    if (count <= 0)
        return;
    std::vector<TrajPoint> work(MAX_COORD_TRAJET);
    // The old gap marks describe the previous board, so they are cleared before the pieces are
    // joined again.
    for (int i = 0; i < count; ++i)
        p.trajet[i].gap = 0;
    // Its reports name the river's file: a break in its sequences comes from the file.
    const std::string river = host.Path3d(kRiverFile);
    int copied = 0;
    int current = 0;
    while (true) {
        TrajPoint& start = p.trajet[current];
        const std::string startName = pz_PointName(start.name);
        if (!IsEnd(start)) {
            host.Fatal("recalc_trajet() err Debut de sequence %s (%s)", startName.c_str(), river.c_str());
            return;
        }
        // A piece may be entered from either end, so its points are walked up or down the table.
        // With ends at 0, 9, 10 and 19, starting at 10 goes up because 9 is an end, and starting
        // at 19 goes down because nothing follows.
        int direction;
        if (current == 0)
            direction = 1;
        else if (current + 1 >= count || IsEnd(p.trajet[current + 1]))
            direction = -1;
        else if (IsEnd(p.trajet[current - 1]))
            direction = 1;
        else {
            host.Fatal("recalc_trajet() err Direction Debut de sequence %s case %c (%s)", startName.c_str(),
                       start.name[1], river.c_str());
            return;
        }
        // A piece entered by its 'E' is left by its 'S', and the other way round.
        const char closing = pz_PointKind(start) == 'E' ? 'S' : 'E';
        // One piece, from this end to the other; never past the table nor more than the table holds.
        int index = current;
        while (true) {
            if (index < 0 || index >= count || copied >= MAX_COORD_TRAJET) {
                host.Fatal("recalc_trajet() err Fin de sequence %s (%s)", startName.c_str(), river.c_str());
                return;
            }
            TrajPoint& point = p.trajet[index];
            // The copy is taken before the mark, so the work table keeps the real name while '_'
            // shows that the point is used up.
            work[static_cast<std::size_t>(copied++)] = point;
            point.name[0] = '_';
            if (pz_PointKind(point) == closing)
                break;
            index += direction;
        }
        const TrajPoint& last = work[static_cast<std::size_t>(copied - 1)];
        int found = -1;
        // An end 10000 or more away is not taken as a neighbour, so the search can fail even with
        // ends left.
        float nearest = 10000.0f;
        for (int i = 0; i < count; ++i) {
            const TrajPoint& candidate = p.trajet[i];
            if (candidate.name[0] == '_' || !IsEnd(candidate))
                continue;
            const float distance = Distance(last, candidate);
            if (distance < nearest) {
                nearest = distance;
                found = i;
            }
        }
        // With no end left the river is complete if all points were copied. Otherwise the table is
        // logged before and after the partial copy, so the break can be found.
        if (found < 0) {
            if (copied >= count)
                break;
            host.Warning("----err-----");
            print_trajet();
            for (int i = 0; i < copied; ++i)
                p.trajet[i] = work[static_cast<std::size_t>(i)];
            print_trajet();
            host.Fatal("recalc_trajet(): p_trajet = NULL pour last_trajet=%s n=%d (%s)",
                       pz_PointName(last.name).c_str(), copied, river.c_str());
            return;
        }
        if (copied >= count)
            break;
        // The mark is set before the piece is copied, so it travels with its first point. An end 3
        // units away gets 0; one 99 units away gets 1, and the canoe will stop in front of it.
        p.trajet[found].gap = nearest >= kGapDistance ? 1 : 0;
        current = found;
    }
    // Copying back also restores the names that were marked with '_'.
    for (int i = 0; i < copied; ++i)
        p.trajet[i] = work[static_cast<std::size_t>(i)];
    // Runs start at index 0, so this point must stay first. It belongs to tile 8, which neither
    // the clicks nor the shuffle move.
    if (!SameName(p.trajet[0].name, "X9E1")) {
        host.Fatal("recalc_trajet() : premier point déplacé!!");
        return;
    }
    place_pierres();
}

// For names that must exist: a miss is fatal as well as -1. It cannot find points while
// recalc_trajet has them marked, so it is called after the copy back.
std::int32_t find_mesh_name(const char* name) {
    PzPirogue& p = pz_Pirogue();
    for (int i = 0; i < p.nb_trajet; ++i)
        if (SameName(p.trajet[i].name, name))
            return i;
    Host().Fatal("find_mesh_name(): %s non trouvé", pz_PointName(name).c_str());
    return -1;
}

// Here -1 is an ordinary answer, as few points on the river carry a stone.
std::int32_t find_pierre(const char* name) {
    PzPirogue& p = pz_Pirogue();
    for (int k = 0; k < kPzPirogueStones; ++k)
        if (SameName(p.pierres[k].point, name))
            return k;
    return -1;
}

// The shuffle is the same each time. Turns come first, while tile k is still on position k: tile 0
// is turned three times, tile 3 not at all. After the swaps, positions 0 to 7 hold tiles 3, 2, 1,
// 5, 6, 0, 7 and 4.
void melange_plateau() {
    static constexpr std::int32_t kTurns[] = {0, 0, 0, 1, 1, 2, 4, 4, 4, 5, 5, 6};
    static constexpr std::int32_t kSwaps[][2] = {{1, 2}, {0, 3}, {7, 4}, {5, 3}, {6, 4}};
    for (const std::int32_t position : kTurns)
        TurnCase(position);
    for (const auto& pair : kSwaps) {
        // Position 8 must stay out of the swaps, since the river's first point lies on its tile.
        if (pair[0] < 0 || pair[0] > 7 || pair[1] < 0 || pair[1] > 7) {
            Host().Fatal("melange_plateau(): swap(%d,%d)", pair[0], pair[1]);
            return;
        }
        SwapCases(pair[0], pair[1]);
    }
}

// Finds the board position under a screen point, or -1. The board is a slanted grid, so the point
// is tested against its edge lines: first the rows from the top, then the columns from the left.
// Point (286, 140) is below the top edge but above the next line, and left of the first column
// line, so it gives position 0.
std::int32_t find_case_at(std::int32_t x, std::int32_t y) {
    const auto side = [x, y](int x1, int y1, int x2, int y2) {
        // The sign tells on which side of the line the point lies, with a point on the line
        // counted as -1. The products are formed in 64 bits so that they cannot overflow.
        const std::int64_t value = std::int64_t{x1 - x} * (y2 - y) - std::int64_t{x2 - x} * (y1 - y);
        return value <= 0 ? -1 : 1;
    };
    int row;
    if (side(270, 86, 633, 224) <= 0)
        return -1;
    if (side(181, 149, 544, 287) <= 0)
        row = 0;
    else if (side(92, 212, 455, 350) <= 0)
        row = 1;
    else if (side(3, 275, 366, 413) <= 0)
        row = 2;
    else
        return -1;
    int col;
    if (side(270, 86, 3, 275) >= 0)
        return -1; // left of the board: no column means no position
    if (side(391, 132, 124, 321) >= 0)
        col = 0;
    else if (side(512, 178, 245, 367) >= 0)
        col = 1;
    else if (side(633, 224, 366, 413) >= 0)
        col = 2;
    else
        return -1;
    return col + 3 * row;
}

void pz_pirogue_gere_clic() {
    PzPirogue& p = pz_Pirogue();
    Host().ClearClicFlag();
    const std::int32_t hover = p.hover_case;
    // The last position holds no movable tile: a click there puts back any tile in hand and starts
    // the run.
    if (hover == 8) {
        repose_case();
        pirogue_depart();
    } else if (hover == -1) {
        repose_case();
    } else if (p.held_sprite == -1) {
        // Picking up empties the position's picture but not its tile number, because the points
        // stay there until the tile is put down elsewhere.
        if (p.plateau[hover].sprite != -1) {
            pirogue_reinit();
            p.pick_case = hover;
            p.held_sprite = p.plateau[hover].sprite;
            p.plateau[hover].sprite = -1;
            Anchor(hover);
            // The board's depth without the tile taken, so that nothing hides behind an empty position.
            create_zbuffer_sol();
        }
    } else if (p.plateau[hover].sprite != -1) {
        // Dropping on an occupied position exchanges the two tiles: sprite 12 taken from position
        // 3 and dropped on sprite 21 at position 5 leaves 21 at 3 and 12 at 5. The points move
        // before the tile numbers, which swap_cases_trajet reads.
        pirogue_reinit();
        const std::int32_t taken = p.plateau[hover].sprite;
        p.plateau[hover].sprite = p.held_sprite;
        swap_cases_trajet(hover, p.pick_case);
        std::swap(p.plateau[hover].tile, p.plateau[p.pick_case].tile);
        Anchor(p.pick_case);
        p.plateau[p.pick_case].sprite = taken;
        p.held_sprite = -1;
        create_zbuffer_sol();
    } else {
        // The one empty position is where the tile was picked up, so the river stays as it is and
        // just the picture comes back.
        pirogue_reinit();
        p.plateau[hover].sprite = p.held_sprite;
        p.held_sprite = -1;
        create_zbuffer_sol();
    }
    SetCursor();
}

void pz_pirogue_gere_clic_droit() {
    PzPirogue& p = pz_Pirogue();
    Host().ClearRightClicFlag();
    if (p.held_sprite == -1) {
        if (p.hover_case != 8 && p.hover_case != -1 && p.plateau[p.hover_case].sprite != -1) {
            pirogue_reinit();
            TurnCase(p.hover_case);
            create_zbuffer_sol();
        }
    } else if (p.held_sprite != 32) {
        // A tile in hand is turned as the cursor, while its points turn about the position it was
        // taken from, where they still lie. Its picture is off the board, so the board's depth is
        // not rebuilt.
        pirogue_reinit();
        p.held_sprite = QuarterTurn(p.held_sprite);
        Host().SetCurseur(p.sol, p.held_sprite);
        tourne_case_trajet(p.pick_case, std::numbers::pi_v<float> * 0.5f);
    }
}

// Shifts the points of the two tiles by the distance between their positions, in opposite
// directions. From position 0 to 5 that is two columns and one row, so dx = 198.33352 and dy =
// -99.16639. The caller exchanges the tile numbers afterwards.
void swap_cases_trajet(std::int32_t a, std::int32_t b) {
    PzPirogue& p = pz_Pirogue();
    if (a == b || a < 0 || b < 0 || a >= kPzPirogueCases || b >= kPzPirogueCases)
        return;
    const int ta = p.plateau[a].tile, tb = p.plateau[b].tile;
    const float dx = static_cast<float>(p.plateau[b].col - p.plateau[a].col) * kColumnStep;
    const float dy = static_cast<float>(p.plateau[b].row - p.plateau[a].row) * kRowStep;
    for (int i = 0; i < p.nb_trajet; ++i) {
        TrajPoint& point = p.trajet[i];
        const int tile = PointTile(point);
        if (tile == ta) {
            point.x += dx;
            point.y += dy;
        } else if (tile == tb) {
            point.x -= dx;
            point.y -= dy;
        }
    }
    // Ends that touched may now be apart, so the travel order and the gaps have to be worked out
    // again.
    recalc_trajet();
}

void tourne_case_trajet(std::int32_t position, float angle) {
    PzPirogue& p = pz_Pirogue();
    if (position < 0 || position >= kPzPirogueCases)
        return;
    const Vec3 centre = pz_PirogueCentre(position);
    const Velkgen::Matrix33 turn = Velkgen::Matrix33::FromAxisAngle({0.0f, 0.0f, 1.0f}, angle);
    const int tile = p.plateau[position].tile;
    for (int i = 0; i < p.nb_trajet; ++i) {
        TrajPoint& point = p.trajet[i];
        if (PointTile(point) != tile)
            continue;
        // Taking the centre minus the point adds half a turn, so a quarter turn of the matrix
        // carries the points a quarter turn the opposite way. The height is left unchanged.
        const Vec3 turned = centre + Velkgen::Matrix33::MulVec3(turn, centre - At(point));
        point.x = turned.x;
        point.y = turned.y;
    }
    recalc_trajet();
}

// Moves the canoe by one step of the run. Points closer than the step are passed within the same
// call, with the distance still measured from where the canoe began: points 0.6 and 1.4 away are
// both reached, and a third 4.0 away then gets a 1.5 step towards it.
void pirogue_avance() {
    PzPirogue& p = pz_Pirogue();
    DataBaseInstance* canoe = p.current_anim_perso;
    if (canoe == nullptr)
        return;
    if (canoe->holdCount > 0) {
        --canoe->holdCount;
        return;
    }
    Host().NextFrame(*canoe);
    // When its animation wraps round, C1 resumes at frame 6, so the first frames play just once
    // after it is set to frame 1.
    if (canoe == &p.canoes[kC1] && canoe->currentFrame == 0.0f)
        canoe->currentFrame = 6.0f;
    const Vec3 current = canoe->frame.GetPosition(WorldFrame());
    while (true) {
        if (p.step + 1 >= p.nb_trajet) {
            pirogue_arrete();
            return;
        }
        const Vec3 next = At(p.trajet[p.step + 1]);
        const Vec3 toward = next - current;
        const float length = std::sqrt(toward.LengthSquared());
        // The length is at least the step here, so the division below cannot be by zero.
        if (length - kStepLength >= 0.0f) {
            canoe->frame.SetPosition(WorldFrame(), current + toward * (kStepLength / length));
            Orient(*canoe, toward);
            return;
        }
        // Reached point[step + 1]: a point after it behind a gap stops the canoe; none after is the end.
        if (p.step >= p.nb_trajet || (p.step + 2 < p.nb_trajet && p.trajet[p.step + 2].gap != 0)) {
            pirogue_arrete();
            return;
        }
        // Must come before the step is advanced, as it looks at step + 1. It may stop the run or
        // change the current canoe.
        pirogue_arrivee();
        ++p.step;
        if (!p.running)
            return; // stopped at the river's mouth without the win
        if (p.step >= p.nb_trajet - 1) {
            pirogue_fin();
            return;
        }
    }
}

// Loads and sets up the whole puzzle. If a bank, canoe or stone fails to load, it undoes
// everything through pz_pirogue_quit and returns false.
bool pz_pirogue_init() {
    PzPirogue& p = pz_Pirogue();
    PzHost& host = Host();
    p.hover_case = p.held_sprite = p.pick_case = -1;
    p.step = 0;
    p.focal_x = p.focal_y = 1.52f;
    p.running = false;
    p.loaded = false;
    p.last_anim = 'A';
    p.win = false;
    p.finished = false;
    host.RunOneCommand("(flag103=1)");

    for (DataBaseInstance& db : p.canoes)
        if (db.valid != 0)
            host.ClearDatabase(db);
    for (DataBaseInstance& db : p.DBpierre)
        if (db.valid != 0)
            host.ClearDatabase(db);
    host.ClearAllDatabases();

    host.EnableRenderWarp800(false, "pz_pirogue_init()");
    host.SetNewScreenSize(640, 480);
    host.TargetDrawSurface();

    int width = 0, height = 0;
    host.ScreenSize(&width, &height);
    host.SetMousePosition(width / 2, height / 2);
    // A missing bank leaves nothing behind: the next start is not refused, the screen size comes back.
    if (host.InterfaceBank() == nullptr || !host.LoadBank("SolPirog.spr", &p.sol) ||
        !host.LoadBank("ponPirog.spr", &p.pon)) {
        pz_pirogue_quit();
        return false;
    }
    host.SetCurseur(host.InterfaceBank(), kPzPirogueCursor);
    p.held_sprite = -1;
    host.MusicContinue();
    host.SetDbSecondaryPath("pz_pirog\\");
    if (!LoadCanoes()) {
        pz_pirogue_quit();
        return false;
    }
    load_zbuffers_sol();
    init_plateau();
    read_coord_traj();
    pz_pirogue_camera();

    DataBaseInstance& c1 = p.canoes[kC1];
    c1.frame.SetOrientation(c1.frame,
                            Quaternion::FromAxisAngle({1.0f, 0.0f, 0.0f}, -std::numbers::pi_v<float> / 2));
    // The canoe is placed from the points in file order, before the first recalculation.
    pirogue_place();
    init_distances();
    if (!load_pierres()) {
        pz_pirogue_quit();
        return false;
    }
    host.SetDbSecondaryPath(nullptr);
    // Needs both the river and the stones, since it ends by placing the stones on their points.
    recalc_trajet();
    host.LoadPicture("pz_pirog\\fdpuzzle.tga", p.background);
    p.loaded = true;
    // Shuffled last, because its turns and swaps use the tiles laid by init_plateau and
    // recalculate the river each time. The board's depth is then built once for the final layout.
    melange_plateau();
    host.MusicContinue();
    create_zbuffer_sol();
    host.ClearLastKey();
    return true;
}

// One frame of the puzzle: returns 1 to go on, or 0 once it has cleaned up. Clicks are handled
// before drawing and the canoe moves after it, so a move is seen at the next call.
int pz_pirogue_continue() {
    PzPirogue& p = pz_Pirogue();
    PzHost& host = Host();
    if (!p.loaded) {
        pz_pirogue_quit();
        return 0;
    }
    int x = 0, y = 0;
    host.MousePosition(&x, &y);
    // A pointer gone off the window lights no position; the stone in hand stays where it was.
    p.hover_case = host.PointerAway() ? -1 : find_case_at(x, y);
    if (host.ClicFlag())
        pz_pirogue_gere_clic();
    if (host.RightClicFlag())
        pz_pirogue_gere_clic_droit();
    pz_pirogue_draw_frame();
    if (host.LastKey() == 1) {
        host.ClearLastKey();
        pz_pirogue_quit();
        return 0;
    }
    if (p.running)
        pirogue_avance();
    if (p.finished) {
        pz_pirogue_quit();
        return 0;
    }
    return 1;
}

// Undoes pz_pirogue_init, including a start that failed partway, and can be called when little or
// nothing was loaded.
void pz_pirogue_quit() {
    PzHost& host = Host();
    FreeAll();
    host.DepthTest(nullptr);
    host.ClearAllDatabases();
    host.EnableRenderWarp800(true, "pz_pirogue_quit()");
    // The puzzle runs at 640 by 480, so the larger size is restored if that is what the player's
    // configuration asks for.
    if (host.ConfiguredScreenWidth() == 800)
        host.SetNewScreenSize(800, 600);
    host.SetDbSecondaryPath(nullptr);
}
