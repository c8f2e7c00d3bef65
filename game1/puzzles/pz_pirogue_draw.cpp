// The canoe's drawing: the tiles' depth windows and their cache, the distance factors, the puzzle's
// camera, and one whole frame drawn over the background with the stones and the canoe tested against
// the composed depth of the board.
#include "game1/puzzles/pz_host.h"
#include "game1/puzzles/pz_pirogue.h"

#include "engine/3d/frame.h"
#include "engine/3d/quaternion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>

using Velkgen::CSurface;
using Velkgen::CSystemMemorySurface;
using Velkgen::SurfaceLock;
using Velkgen::Vec3;
using Velkgen::WorldFrame;

namespace {

// (dx, dy) by ground sprite: tile x 4 + rotation, then tile 8.
constexpr std::int32_t kOffsets[kPzPirogueSprites][2] = {
    {182, 84},  {182, 87}, {182, 104}, {182, 94},  {182, 86},  {174, 98}, {182, 80}, {182, 75}, {182, 96},
    {182, 92},  {178, 93}, {182, 77},  {182, 100}, {182, 99},  {182, 82}, {182, 92}, {182, 73}, {182, 101},
    {182, 103}, {178, 99}, {182, 84},  {182, 90},  {182, 102}, {182, 96}, {182, 79}, {182, 68}, {182, 88},
    {182, 80},  {182, 79}, {182, 87},  {182, 79},  {182, 83},  {182, 85}};

// NaN marks a factor that has no fixed value. It compares unequal even to itself, so it has to be
// tested with std::isnan, as init_distances does.
constexpr double kCalc = std::numeric_limits<double>::quiet_NaN();
// Fixed factors by tile and position, each the single-precision value of its decimal.
constexpr float kFixed[8][8] = {
    {NAN, NAN, 1.195093f, 1.125212f, 1.236716f, 1.360679f, 1.277032f, 1.412819f},
    {NAN, NAN, 1.095611f, NAN, NAN, 1.273784f, 1.180045f, 1.308002f},
    {0.836696f, 0.915473f, NAN, 0.947123f, 1.048288f, 1.160302f, 1.081380f, 1.203559f},
    {0.890500f, 0.975317f, 1.070707f, 1.009036f, 1.110136f, 1.236150f, 1.147472f, 1.280954f},
    {NAN, NAN, 0.946339f, 0.915312f, NAN, 1.115740f, 1.026425f, 1.152718f},
    {0.711793f, 0.781930f, 0.870502f, 0.813016f, 0.902559f, NAN, 0.927336f, NAN},
    {0.766035f, 0.839836f, 0.927521f, 0.868871f, 0.965530f, 1.067633f, NAN, 1.105225f},
    {0.664610f, 0.735959f, NAN, 0.767515f, 0.842730f, NAN, 0.865000f, NAN}};

// The screen corner a sprite's picture and depth take at a position.
void SpriteCorner(std::int32_t sprite, std::int32_t x, std::int32_t y, std::int32_t* left,
                  std::int32_t* top) {
    // The corner is the position's own corner plus the sprite's offset, less the constant (271,
    // 107). Sprite 0, offset (182, 84), at (300, 200) lands at 300 + 182 - 271 = 211 and 200 + 84
    // - 107 = 177. Picture and depth both take their corner from here, which keeps them aligned on
    // the screen.
    std::int32_t dx = 0, dy = 0;
    pz_PirogueOffset(sprite, &dx, &dy);
    *left = x + dx - 271;
    *top = y + dy - 107;
}

// The board's positions back to front along the diagonals.
constexpr std::int32_t kDrawOrder[kPzPirogueCases] = {0, 3, 1, 6, 4, 2, 7, 5, 8};

// Each position's ground sprite with its screen corner, back to front; empty positions left out.
template <class Visit> void ForEachGround(Visit&& visit) {
    PzPirogue& p = pz_Pirogue();
    // The order matters for the picture, where a tile drawn later covers the edges of those behind
    // it. aff_sol and create_zbuffer_sol share this walk, so both see the same tiles at the same
    // corners.
    for (const std::int32_t position : kDrawOrder) {
        const PlateauCase& c = p.plateau[position];
        // A case whose tile is in the hand has sprite -1 and is passed over; pz_pirogue_draw_frame
        // draws that tile separately at the mouse.
        if (c.sprite == -1)
            continue;
        std::int32_t left = 0, top = 0;
        SpriteCorner(c.sprite, c.x, c.y, &left, &top);
        visit(position, c.sprite, left, top);
    }
}

// One window cut from its render; false (the window left zero, no cache) when the render is missing.
bool CutFromRender(std::int32_t sprite, const std::string& render, pz_depth::Window& window) {
    PzHost& host = pz_Host();
    // The size is asked first, and an absent file is never loaded: the surface then stays empty
    // and falls into the same warning as a render that loaded badly or does not have 4 bytes per
    // pixel.
    const std::uint32_t size = host.FileSize(render.c_str());
    CSystemMemorySurface surface;
    if (size != 0)
        host.LoadZbuffer(render.c_str(), surface);
    if (size == 0 || surface.width == 0 || surface.height == 0 || surface.BytesPerPixel() != 4) {
        host.Warning("load_zbuffers_sol(): %s introuvable", render.c_str());
        return false;
    }
    // Sprites 0 to 31 come four to a tile, one for each rotation, so sprite 13 belongs to tile 3.
    // Sprite 32 is tile 8, which has a single picture.
    const std::int32_t tile = sprite == 32 ? 8 : sprite / 4;
    const std::int32_t col = tile % 3, row = tile / 3;
    std::int32_t dx = 0, dy = 0;
    pz_PirogueOffset(sprite, &dx, &dy);
    SurfaceLock lock(surface, Velkgen::kSurfaceLockReadWrite);
    // The render shows the tile at its home place on the board, so the cut starts there: a column
    // adds (121, 46) and a row adds (-89, 63), then comes the sprite's offset. Sprite 13 is tile
    // 3, column 0, row 1, offset (182, 99), which gives -89 + 182 = 93 and 63 + 99 = 162.
    pz_depth::Cut(surface, 121 * col - 89 * row + dx, 46 * col + 63 * row + dy, window);
    return true;
}

} // namespace

void pz_PirogueOffset(std::int32_t sprite, std::int32_t* dx, std::int32_t* dy) {
    // A sprite outside the table, including the -1 of an empty case, gets the offset (0, 0)
    // instead of a read past the array.
    const bool known = sprite >= 0 && sprite < kPzPirogueSprites;
    *dx = known ? kOffsets[sprite][0] : 0;
    *dy = known ? kOffsets[sprite][1] : 0;
}

std::string pz_PirogueRenderName(std::int32_t sprite, bool cache) {
    // The letter is the rotation from A to D and the digit is the tile counted from 1. Sprite 13
    // gives pzB40001, and sprite 32 gives pzA90001; the extension alone tells the cache from the
    // render.
    const int tile = sprite == 32 ? 8 : sprite / 4;
    const char rotation = static_cast<char>('A' + (sprite == 32 ? 0 : sprite % 4));
    char name[64];
    std::snprintf(name, sizeof name, "pz_pirog\\zbf\\pz%c%d0001.%s", rotation, tile + 1,
                  cache ? "zb" : "zbf");
    return name;
}

double pz_PirogueFixedRatio(std::int32_t tile, std::int32_t position) {
    // The table covers tiles and positions 0 to 7 only. Anything else answers NaN, the same answer
    // as a pair whose factor is computed.
    if (tile < 0 || tile >= 8 || position < 0 || position >= 8)
        return kCalc;
    return static_cast<double>(kFixed[tile][position]);
}

void load_zbuffers_sol() {
    PzPirogue& p = pz_Pirogue();
    PzHost& host = pz_Host();
    // The cache of sprite 0 decides for the whole set, and it is looked up once before the loop.
    // If it is absent, every sprite is cut again, even though the loop writes sprite 0's cache on
    // its first turn.
    const bool useCache = host.CacheSize(pz_PirogueRenderName(0, true).c_str()) != 0;
    for (std::int32_t s = 0; s < kPzPirogueSprites; ++s) {
        host.MusicContinue();
        int width = 0, height = 0;
        // The window takes the size of the ground picture, so each depth value matches one pixel
        // of the sprite. Sizes below zero become an empty window.
        host.SprSize(p.sol, s, &width, &height);
        pz_depth::Window& window = p.zbuf_sol[s];
        window = {};
        window.columns = std::max(width, 0);
        window.rows = std::max(height, 0);
        window.pixels.assign(static_cast<std::size_t>(window.columns) * static_cast<std::size_t>(window.rows),
                             0u);
        const std::string cache = pz_PirogueRenderName(s, true);
        // Four bytes for each pixel: a window of 100 by 50 needs a cache of exactly 20000 bytes. A
        // cache of any other size is ignored, which also catches a sprite whose picture has
        // changed size.
        const std::uint32_t bytes = static_cast<std::uint32_t>(window.pixels.size() * 4);
        const std::string render = host.Path3d(pz_PirogueRenderName(s, false).c_str());
        if (useCache && host.CacheSize(cache.c_str()) == bytes &&
            !host.CacheIsOlderThan(cache.c_str(), render.c_str())) {
            std::vector<std::uint8_t> data(bytes);
            // An empty window has nothing to read and counts as loaded. When the load or the
            // decoding fails, control falls through to the cut below instead of keeping the cache.
            if (bytes == 0 ||
                (host.CacheLoad(cache.c_str(), data.data(), bytes) && pz_depth::Decode(data, window)))
                continue;
        }
        // No cache, or this sprite's cache is missing, of the wrong size or older than its render (the
        // world was built again): cut it and write it again.
        // A cache that cannot be written costs the next start the same cut, nothing more.
        if (CutFromRender(s, render, window)) {
            // Only a successful cut is written. A missing render therefore leaves no cache of
            // zeros that a later start would accept as good.
            const std::vector<std::uint8_t> data = pz_depth::Encode(window);
            if (!host.CacheSave(cache.c_str(), data.data(), static_cast<std::uint32_t>(data.size())))
                host.Warning("load_zbuffers_sol(): cache %s non ecrit", cache.c_str());
        }
    }
    // Until this surface exists its width is 0, and create_zbuffer_sol returns without composing
    // anything.
    p.canoeDepth.Create(640, 480, pz_depth::Format());
    host.DepthTest(host.DepthSurface(0));
}

void init_distances() {
    PzPirogue& p = pz_Pirogue();
    Velkgen::Camera* camera = pz_Host().UseCamera(0);
    // The eye is read once, here, so the camera must already be in place: moving it later does not
    // change dist_ratio. Without a camera the distances are measured from the world's origin.
    const Vec3 eye = camera != nullptr ? camera->frame.GetPosition(WorldFrame()) : Vec3{};
    double d[kPzPirogueCases];
    for (int k = 0; k < kPzPirogueCases; ++k) {
        const Vec3 to = pz_PirogueCentre(k) - eye;
        d[k] = std::sqrt(static_cast<double>(to.x) * to.x + static_cast<double>(to.y) * to.y +
                         static_cast<double>(to.z) * to.z);
    }
    for (int tile = 0; tile < 8; ++tile)
        for (int position = 0; position < 8; ++position) {
            // A computed factor is the distance of the tile's home position over that of the
            // position it now lies on. With distances of 600 at home and 500 at the new place it
            // is 1.2; tile 4 on position 4 has no fixed value and gets 1.
            const double fixed = pz_PirogueFixedRatio(tile, position);
            p.dist_ratio[tile][position] = std::isnan(fixed) ? d[tile] / d[position] : fixed;
        }
}

void aff_zbuf_case(std::int32_t sprite, std::int32_t x, std::int32_t y, std::int32_t position,
                   CSurface& destination) {
    PzPirogue& p = pz_Pirogue();
    if (sprite < 0 || sprite >= kPzPirogueSprites)
        return;
    double factor = 1.0;
    // Tile 8 and position 8 have no entry in the 8 by 8 table, so they keep the factor 1, as does
    // a position of -1. The test on sprite 32 is also a bounds check, because 32 / 4 would be row
    // 8. Sprite 13 on position 6 uses row 3, column 6, which is 1.147472.
    if (sprite != 32 && position >= 0 && position < 8)
        factor = p.dist_ratio[sprite / 4][position];
    pz_depth::Write(p.zbuf_sol[sprite], factor, x, y, destination);
}

void create_zbuffer_sol() {
    PzPirogue& p = pz_Pirogue();
    // The board's depth is composed here and kept between frames, since pz_pirogue_draw_frame only
    // copies it. After a tile is lifted, put down, swapped or turned, this has to run again, or
    // the stones and the canoe are tested against the old board.
    if (p.canoeDepth.width == 0)
        return;
    SurfaceLock lock = SurfaceLock::IfUnlocked(p.canoeDepth, Velkgen::kSurfaceLockReadWrite);
    // Clearing comes first, because an empty case writes nothing and would otherwise keep the
    // depth of the tile that was there.
    pz_depth::Clear(p.canoeDepth);
    ForEachGround([&p](std::int32_t position, std::int32_t sprite, std::int32_t left, std::int32_t top) {
        aff_zbuf_case(sprite, left, top, position, p.canoeDepth);
    });
}

void aff_sol() {
    PzPirogue& p = pz_Pirogue();
    PzHost& host = pz_Host();
    ForEachGround(
        [&p, &host](std::int32_t position, std::int32_t sprite, std::int32_t left, std::int32_t top) {
            // The last argument is 1 only for the case under the mouse, hover_case; a hover_case
            // of -1 matches no position.
            host.SprAff(p.sol, sprite, left, top, position == p.hover_case ? 1 : 0);
        });
    // The count of correct stones chooses one picture, not several: 3 draws sprite 2 of the bank,
    // and 0 draws nothing.
    if (p.correct >= 1)
        host.SprAff(p.pon, p.correct - 1, static_cast<int>(0x80000000u), 0, 0);
}

void pierres_aff(std::int32_t position, std::int32_t mode) {
    PzPirogue& p = pz_Pirogue();
    PzHost& host = pz_Host();
    // Mode 1 draws the stones of every tile but the given one; mode 2 draws the stones of that
    // tile alone. Together the two calls of a frame draw each shown stone once while a tile is
    // held.
    if (mode != 1 && mode != 2) {
        host.Fatal("pierres_aff(): flag incorrect");
        return;
    }
    // With 999 or a position off the board the tile is -1, which no stone on tiles 1 to 9 matches,
    // so mode 1 draws them all. For a held tile this relies on the case keeping its tile number
    // while its sprite is -1.
    const std::int32_t board =
        position == 999 || position < 0 || position >= kPzPirogueCases ? -1 : p.plateau[position].tile;
    for (int k = 0; k < kPzPirogueStones; ++k) {
        if (p.pierres[k].shown == 0)
            continue;
        // The second character of the point's name is the tile counted from 1, so a 4 there means
        // tile 3.
        const std::int32_t tile = p.pierres[k].point[1] - '1';
        if (mode == 1) {
            if (tile != board)
                host.DrawDatabase(p.DBpierre[k]);
        } else {
            // Surface 1 holds the depth of the held tile alone, so its stones are hidden by that
            // tile and not by the board beneath it.
            host.DepthTest(host.DepthSurface(1));
            if (tile == board)
                host.DrawDatabase(p.DBpierre[k]);
        }
        // The main depth is put back after each stone, so that whatever is drawn next in 3D is
        // tested against the board again.
        host.DepthTest(host.DepthSurface(0));
    }
}

void pz_pirogue_camera() {
    PzPirogue& p = pz_Pirogue();
    Velkgen::Camera* camera = pz_Host().UseCamera(0);
    if (camera == nullptr)
        return;
    camera->SetProjectionKind(Velkgen::Camera::kParallel);
    camera->SetFocal({p.focal_x, p.focal_y});
    const Vec3 position{396.495f, -487.656f, 250.764f};
    camera->frame.SetPosition(WorldFrame(), position);
    // LookAt receives a direction, not a point, hence the subtraction of the camera's own
    // position.
    camera->frame.SetOrientation(
        WorldFrame(),
        Velkgen::Quaternion::LookAt(Vec3{116.047f, -106.573f, -37.3446f} - position, {0.0f, -1.0f, 0.0f}));
    // The frame is its own reference here, so the turn is a roll about its own z axis: 135
    // degrees, then about 9.72 degrees back. The shift of 15 follows the rolled y axis and must
    // stay after both turns.
    camera->frame.Rotate(camera->frame, Velkgen::Quaternion::FromAxisAngle(
                                            {0.0f, 0.0f, 1.0f}, 0.75f * std::numbers::pi_v<float>));
    camera->frame.Rotate(camera->frame, Velkgen::Quaternion::FromAxisAngle({0.0f, 0.0f, 1.0f}, -0.169646f));
    camera->frame.Translate(camera->frame, {0.0f, 15.0f, 0.0f});
}

void pz_pirogue_draw_frame() {
    PzPirogue& p = pz_Pirogue();
    PzHost& host = pz_Host();
    int mouseX = 0, mouseY = 0;
    host.MousePosition(&mouseX, &mouseY);
    const bool held = p.held_sprite != -1;

    CSurface* draw = host.DrawSurface();
    if (draw != nullptr && p.loaded && p.background.width != 0) {
        SurfaceLock target = SurfaceLock::IfUnlocked(*draw, Velkgen::kSurfaceLockWrite);
        SurfaceLock source = SurfaceLock::IfUnlocked(p.background, Velkgen::kSurfaceLockRead);
        // The rows are copied as raw bytes, so the two formats must be equal. The copy goes row by
        // row over the smaller width and height, which allows surfaces of different sizes and row
        // lengths.
        if (draw->format == p.background.format) {
            const std::uint32_t rows = std::min(draw->height, p.background.height);
            const std::size_t bytes =
                static_cast<std::size_t>(std::min(draw->width, p.background.width)) * draw->BytesPerPixel();
            for (std::uint32_t y = 0; y < rows; ++y)
                std::memcpy(draw->Row(y), p.background.Row(y), bytes);
        }
    }
    host.LockDrawSurface();
    host.SetSprDrawSurface(draw);

    CSystemMemorySurface* main = host.DepthSurface(0);
    CSystemMemorySurface* second = host.DepthSurface(1);
    // Either depth surface may be absent, so each lock is optional. They stay held through all the
    // drawing and are released before the blit and the flip.
    std::optional<SurfaceLock> mainLock, secondLock;
    if (main != nullptr)
        mainLock.emplace(SurfaceLock::IfUnlocked(*main, Velkgen::kSurfaceLockReadWrite));
    if (second != nullptr)
        secondLock.emplace(SurfaceLock::IfUnlocked(*second, Velkgen::kSurfaceLockReadWrite));
    {
        SurfaceLock canoeLock = SurfaceLock::IfUnlocked(p.canoeDepth, Velkgen::kSurfaceLockReadWrite);
        if (held && second != nullptr) {
            pz_depth::Clear(*second);
            std::int32_t left = 0, top = 0;
            SpriteCorner(p.held_sprite, mouseX, mouseY, &left, &top);
            // The shift of (-16, -54) must equal the one given to AffCurseur below, or the held
            // tile's depth would slide away from its picture. With sprite 0 and the mouse at (400,
            // 300) both start at (295, 223). The factor is that of the case the tile was taken
            // from.
            aff_zbuf_case(p.held_sprite, left - 16, top - 54, p.pick_case, *second);
        }
        // The copy replaces the whole main depth, wiping what the stones and the canoe left there
        // in the previous frame.
        if (main != nullptr)
            pz_depth::Copy(p.canoeDepth, *main);
    }
    // The ground is painted first, then the stones on the board and the canoe against its depth,
    // and the held tile with its stones last, so that it lies over everything else.
    aff_sol();
    pierres_aff(held ? p.pick_case : 999, 1);
    if (p.current_anim_perso != nullptr)
        host.DrawDatabase(*p.current_anim_perso);
    if (held && host.CursorBank() == p.sol && p.sol != nullptr) {
        std::int32_t left = 0, top = 0;
        SpriteCorner(p.held_sprite, mouseX, mouseY, &left, &top);
        host.AffCurseur(left - 16, top - 54);
    }
    if (held) {
        Velkgen::Camera* camera = host.UseCamera(0);
        if (camera != nullptr) {
            // The held tile's stones follow the mouse by moving the projection's centre, not the
            // stones. With the anchor at (200, 150) and the mouse at (260, 140) they shift by (60,
            // -10).
            const float centreX = camera->CenterX(), centreY = camera->CenterY();
            camera->SetCenter({centreX + static_cast<float>(mouseX - p.anchor_x),
                               centreY + static_cast<float>(mouseY - p.anchor_y)});
            camera->SetFocal({p.focal_x, p.focal_y});
            pierres_aff(p.pick_case, 2);
            // The centre goes back at once; otherwise the shift would add up frame after frame and
            // displace the board's stones and the canoe.
            camera->SetCenter({centreX, centreY});
            camera->SetFocal({p.focal_x, p.focal_y});
        }
    }
    int width = 0, height = 0;
    host.SprSize(host.InterfaceBank(), kPzPirogueCursor, &width, &height);
    // Empty-handed, the puzzle's pointer is the game's arrow: gone with the pointer off the window or the
    // focus, as every arrow. In hand, the tile is, and the pointer is drawn over it.
    if (!held && host.CursorBank() == host.InterfaceBank())
        host.AffCurseur(mouseX + width / 2, mouseY + height / 2);
    else
        host.SprAff(host.InterfaceBank(), kPzPirogueCursor, mouseX + width / 2, mouseY + height / 2, 0);
    mainLock.reset();
    secondLock.reset();
    host.AutoBlit();
    host.UnlockDrawSurface();
    host.Flip();
}
