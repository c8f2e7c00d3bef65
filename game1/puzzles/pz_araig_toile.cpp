// The spider web's file of cell positions, the actors placed around the player's cell and drawn over the
// panorama with the view's own camera, and the spiders' two click zones.
#include "engine/3d/float_math.h"
#include "engine/3d/frame.h"
#include "engine/3d/matrix.h"
#include "engine/3d/surface.h"
#include "engine/scene/z3d.h"
#include "game1/puzzles/pz_araig.h"
#include "game1/puzzles/pz_depth.h"
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_text_number.h"
#include "platform/file_bounds.h"

#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

using Velkgen::Vec3;

namespace {

// The rotation every block writes out on its line before the position's line.
constexpr std::string_view kIdentity = "1 0 0 0 1 0 0 0 1";
constexpr std::string_view kBlockWord = "frame";
// How far below an actor's position its zone is centred.
constexpr float kZoneDrop = 20.0f;

bool TwoZoneStage(std::int32_t stage) {
    return stage == 2 || stage == 4;
}

// Reads the blocks of the web file's text into the table; false after a fatal report, which names the file
// and where the block starts.
bool ReadBlocks(PzAraig& s, const std::string& path, const char* begin, const char* end, int* count) {
    PzHost& host = pz_Host();
    const std::string_view all(begin, static_cast<std::size_t>(end - begin));
    std::size_t at = all.find(kBlockWord);
    int n = 0;
    while (at != std::string_view::npos && n < MAX_COORD_WARPS) {
        // The word, one more character, then the cell's number.
        const char* cursor = begin + at + kBlockWord.size();
        cursor = cursor < end ? cursor + 1 : end;
        float number = 0.0f;
        cursor = pz_text::ReadNumber(cursor, end, &number);
        if (!(number >= kAraigFirstCell && number <= kAraigCentre)) {
            host.Fatal("fill_coord_warps() err num_warp(%f) (%s, offset %zu)", static_cast<double>(number),
                       path.c_str(), at);
            return false;
        }
        const std::size_t identityAt = static_cast<std::size_t>(cursor - begin);
        if (all.substr(identityAt, kIdentity.size()) != kIdentity) {
            host.Fatal("fill_coord_warps() err '[' Point %d (%s, offset %zu)", n, path.c_str(), at);
            return false;
        }
        // The position starts after the rotation's line end, whether it is LF or CR-LF; a block cut there
        // has lost its position.
        cursor += kIdentity.size();
        if (cursor < end && *cursor == '\r')
            ++cursor;
        cursor = cursor < end ? cursor + 1 : end;
        float position[3] = {};
        for (float& value : position) {
            cursor = pz_text::ReadNumber(cursor, end, &value);
            if (cursor == nullptr) {
                host.Fatal("fill_coord_warps() err decode 1 Point %d (%s, offset %zu)", n, path.c_str(), at);
                return false;
            }
        }
        s.coord_warps[n] = Vec3{position[0], position[1], position[2]};
        ++n;
        at = all.find(kBlockWord, static_cast<std::size_t>(cursor - begin));
    }
    *count = n;
    return true;
}

// The zone's four points back at the origin, hitting nothing.
void ZoneAtOrigin(PzAraig& s, int which) {
    for (point_zclic& point : s.zone_points[which]) {
        point.x = point.y = point.z = 0.0f;
    }
    s.zone_hits[which] = false;
}

// The quadrilateral around the actor's picture as seen from the player.
void ZoneAround(PzAraig& s, int which, const Acteur& actor, std::int32_t stage) {
    Vec3 c = pz_araig_actor_position(actor);
    c.y -= kZoneDrop;
    const Vec3 h{-c.z, 0.0f, c.x};
    const Vec3 f = Velkgen::Cross(c, h);
    // Straight above or below the player's cell there is no horizontal across the actor to turn about
    // (nor one of any length that a float holds).
    if (h.LengthSquared() == 0.0f || f.LengthSquared() == 0.0f) {
        ZoneAtOrigin(s, which);
        return;
    }
    const Vec3 minusH = h * -1.0f;
    const Vec3 minusF = f * -1.0f;
    const float turns = stage == 3 ? 8.0f : 6.0f;
    const float t = -turns * std::numbers::pi_v<float> / std::sqrt(c.LengthSquared());
    const auto turned = [t, &c](const Vec3& outer, const Vec3& inner) {
        const Vec3 first = Velkgen::Matrix33::MulVec3(Velkgen::Matrix33::FromAxisAngle(inner, t), c);
        return Velkgen::Matrix33::MulVec3(Velkgen::Matrix33::FromAxisAngle(outer, t), first);
    };
    const Vec3 corners[4] = {turned(h, minusF), turned(h, f), turned(minusH, f), turned(minusH, minusF)};
    for (int k = 0; k < 4; ++k) {
        point_zclic& point = s.zone_points[which][k];
        point.x = corners[k].x;
        point.y = corners[k].y;
        point.z = corners[k].z;
    }
    s.zone_hits[which] = true;
}

// The second small spider's actor while it takes part in the zones; null otherwise.
const Acteur* SecondSpider(const PzAraig& s) {
    if (!TwoZoneStage(s.num_puz_araig) || s.second != 1 || s.second_index < 0 ||
        s.second_index >= kAraigActeurSlots)
        return nullptr;
    return &s.acteurs[s.second_index];
}

} // namespace

const Vec3& pz_araig_coord(std::int32_t view) {
    static const Vec3 kOutside{};
    if (view < kAraigFirstCell || view > kAraigCentre)
        return kOutside;
    return pz_araig_state().coord_warps[view - kAraigFirstCell];
}

void fill_coord_warps() {
    PzAraig& s = pz_araig_state();
    PzHost& host = pz_Host();
    // A short file leaves no position of an earlier read behind.
    for (Vec3& position : s.coord_warps)
        position = Vec3{};
    const std::string path = host.Path3d(kAraigWebFile);
    // The puzzle's own web: without it the puzzle cannot be played.
    const platform::NeededFiles needed;
    const std::uint32_t size = host.FileSize(path.c_str());
    if (size == 0) {
        host.Fatal("Fichier introuvable:%s", path.c_str());
        return;
    }
    std::string adr_coord;
    try {
        adr_coord.assign(size, '\0');
    } catch (const std::bad_alloc&) {
        host.Fatal("Memory Full");
        return;
    }
    if (!host.FileLoad(path.c_str(), adr_coord.data(), size)) {
        host.Fatal("Fichier introuvable:%s", path.c_str());
        return;
    }
    int count = 0;
    if (!ReadBlocks(s, path, adr_coord.data(), adr_coord.data() + adr_coord.size(), &count))
        return;
    if (count < MAX_COORD_WARPS)
        host.Warning("fill_coord_warps() : %s : %d cases sur %d", path.c_str(), count, MAX_COORD_WARPS);
}

Vec3 pz_araig_actor_position(const Acteur& actor) {
    const Vec3& v = pz_araig_coord(pz_araig_player_cell());
    const Vec3& a = pz_araig_coord(actor.cell);
    const Vec3& b = pz_araig_coord(actor.target);
    const float p = actor.progress;
    const float ax = a.x - v.x;
    const float bx = b.x - v.x;
    const float ay = v.z - a.z + kAraigEyeHeight;
    const float by = v.z - b.z + kAraigEyeHeight;
    const float az = a.y - v.y;
    const float bz = b.y - v.y;
    return Vec3{ax + (bx - ax) * p, ay + (by - ay) * p, az + (bz - az) * p};
}

void acteurs_place(int index) {
    PzAraig& s = pz_araig_state();
    const int first = index < 0 ? 0 : index;
    const int last = index < 0 ? s.nb_acteurs - 1 : index;
    for (int i = first; i <= last && i < kAraigActeurSlots; ++i) {
        const Acteur& actor = s.acteurs[i];
        Velkgen::DataBaseInstance* db = actor.database;
        if (db == nullptr)
            continue;
        db->frame.SetPosition(Velkgen::WorldFrame(), pz_araig_actor_position(actor));
        db->frame.SetOrientation(Velkgen::WorldFrame(),
                                 Velkgen::Quaternion::FromAxisAngle(Vec3{0.0f, 1.0f, 0.0f},
                                                                    -(actor.heading_offset + actor.heading)));
        db->currentFrame = static_cast<float>(actor.frame);
    }
}

void pz_araig_dessine() {
    PzAraig& s = pz_araig_state();
    if (!s.active)
        return;
    PzHost& host = pz_Host();
    Velkgen::CSystemMemorySurface* depth = host.DepthSurface(0);
    {
        std::optional<Velkgen::SurfaceLock> lock;
        if (depth != nullptr) {
            lock.emplace(Velkgen::SurfaceLock::IfUnlocked(*depth, Velkgen::kSurfaceLockReadWrite));
            pz_depth::Clear(*depth);
        }
        host.DepthTest(depth);
        for (int i = 0; i < s.nb_acteurs && i < kAraigActeurSlots; ++i) {
            acteurs_place(i);
            const Acteur& actor = s.acteurs[i];
            if (actor.kind == kAraigRemoved || actor.database == nullptr)
                continue;
            host.SetOpacityMode(actor.kind >= kAraigGrasshopper);
            host.DrawDatabase(*actor.database);
        }
        pz_araig_zones_calc();
    }
    if (s.attrape != 0)
        pz_araig_attrape();
}

void pz_araig_zones_init() {
    PzAraig& s = pz_araig_state();
    for (int which = 0; which < 2; ++which) {
        zclic& zone = s.zones[which];
        zone.type = 2;
        zone.id = 0;
        zone.points = {};
        zone.next = nullptr;
        for (point_zclic& point : s.zone_points[which]) {
            point = point_zclic{0.0f, 0.0f, 0.0f, nullptr};
            z3d_add_point(&zone, &point);
        }
        s.zone_hits[which] = false;
    }
}

void pz_araig_zones_calc() {
    PzAraig& s = pz_araig_state();
    ZoneAround(s, 0, s.acteurs[0], s.num_puz_araig);
    if (const Acteur* second = SecondSpider(s))
        ZoneAround(s, 1, *second, s.num_puz_araig);
}

zclic* pz_araig_zone_centre() {
    PzAraig& s = pz_araig_state();
    if (!s.active)
        return nullptr;
    PzHost& host = pz_Host();
    const Velkgen::Camera* camera = host.UseWarpCamera();
    if (camera == nullptr)
        return nullptr;
    int width = 0;
    int height = 0;
    host.ScreenSize(&width, &height);
    const bool second = SecondSpider(s) != nullptr;
    for (int which = 0; which < (second ? 2 : 1); ++which) {
        if (!s.zone_hits[which])
            continue;
        s.zones[which].next = nullptr;
        if (zclic* zone = z3d_find_zone_at(*camera, &s.zones[which], width / 2, height / 2))
            return zone;
    }
    return nullptr;
}
