/*
 * Renders river tiles from a height field into depth files and a bank of coloured sprites. For
 * each sprite the field is sampled into a Grid, a ray for each pixel near the tile finds the
 * ground, and the result goes out as a ZBF file of the full render size and as a cut-out picture.
 * The sprite's number gives its tile, rotation, cut corner and size. PirogWriteTiles drives these
 * steps with one camera for the whole set, so depth and picture come from the same render.
 */
#include "tools/pirog/pirog_depth.h"

#include "engine/3d/frame.h"
#include "engine/3d/quaternion.h"
#include "tools/pirog/pirog_river.h"
#include "tools/spr/spr_writer.h"
#include "tools/zbf/zbf_writer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace Velkgen::Tools {

namespace {

// (dx, dy) of each sprite's window against its position's top corner.
constexpr int kOffsets[kPirogSprites][2] = {
    {182, 84},  {182, 87}, {182, 104}, {182, 94},  {182, 86},  {174, 98}, {182, 80}, {182, 75}, {182, 96},
    {182, 92},  {178, 93}, {182, 77},  {182, 100}, {182, 99},  {182, 82}, {182, 92}, {182, 73}, {182, 101},
    {182, 103}, {178, 99}, {182, 84},  {182, 90},  {182, 102}, {182, 96}, {182, 79}, {182, 68}, {182, 88},
    {182, 80},  {182, 79}, {182, 87},  {182, 79},  {182, 83},  {182, 85}};

// Heights are in world units against the water's level, the other two are distances from the
// river's middle line: the bed lies 2 below the water out to 8, and the bank stands 18 above it
// from 22 on.
constexpr float kBankHeight = 18.0f;
constexpr float kWaterDepth = 2.0f;
constexpr float kRiverHalfWidth = 8.0f;
constexpr float kBankReach = 22.0f;

// Distance from (x, y) to the segment a-b.
float SegmentDistance(float x, float y, const RiverPoint& a, const RiverPoint& b) {
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float length2 = ex * ex + ey * ey;
    // t is how far along the segment the nearest point lies, 0 at a and 1 at b; the clamp gives
    // the nearer end to points beyond it. Two equal points have no length to divide by and count
    // as the point a.
    float t = length2 > 0.0f ? ((x - a.x) * ex + (y - a.y) * ey) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(x - (a.x + t * ex), y - (a.y + t * ey));
}

// The field sampled every world unit over one sprite's square, turned as the sprite shows it.
class Grid {
public:
    // Cells a side. Both edges are sampled, so there are 101 x 101 heights.
    static constexpr int kCells = 100;

    Grid(int sprite, const PirogHeightField& field) {
        const int tile = PirogSpriteTile(sprite), rotation = PirogSpriteRotation(sprite);
        const std::array<float, 3> c = PirogCentre(tile);
        cx_ = c[0];
        cy_ = c[1];
        step_ = 2.0f * kPirogTileHalf / kCells;
        heights_.resize((kCells + 1) * (kCells + 1));
        // Beyond any expected height, so the first sample replaces both.
        low_ = 1e30f;
        high_ = -1e30f;
        for (int j = 0; j <= kCells; ++j)
            for (int i = 0; i <= kCells; ++i) {
                // The point of the unturned tile that the turned one shows here: each quarter turn moved
                // the points by -pi/2, so turn back by +pi/2 as often.
                float u = -kPirogTileHalf + step_ * static_cast<float>(i);
                float v = -kPirogTileHalf + step_ * static_cast<float>(j);
                // One pass takes (u, v) to (-v, u). With rotation 1, the shown point (10, 0) gets
                // its height from (0, 10) of the unturned tile.
                for (int r = 0; r < rotation; ++r) {
                    const float t = u;
                    u = -v;
                    v = t;
                }
                const float h = field(tile, cx_ + u, cy_ + v);
                heights_[static_cast<std::size_t>(j * (kCells + 1) + i)] = h;
                low_ = std::min(low_, h);
                high_ = std::max(high_, h);
            }
    }

    // Points on the edge count as inside.
    bool Inside(float x, float y) const {
        return std::fabs(x - cx_) <= kPirogTileHalf && std::fabs(y - cy_) <= kPirogTileHalf;
    }

    // Blends the four samples round the point, first along x and then along y; a point outside
    // takes the height at the edge. The cell index stops at 99 so that i + 1 stays in the grid: at
    // the far edge gx = 100 gives i = 99 and fx = 1, which is exactly the last sample.
    float Height(float x, float y) const {
        const float gx = std::clamp((x - cx_ + kPirogTileHalf) / step_, 0.0f, static_cast<float>(kCells));
        const float gy = std::clamp((y - cy_ + kPirogTileHalf) / step_, 0.0f, static_cast<float>(kCells));
        const int i = std::min(static_cast<int>(gx), kCells - 1),
                  j = std::min(static_cast<int>(gy), kCells - 1);
        const float fx = gx - static_cast<float>(i), fy = gy - static_cast<float>(j);
        const auto at = [this](int a, int b) {
            return heights_[static_cast<std::size_t>(b * (kCells + 1) + a)];
        };
        const float top = at(i, j) + (at(i + 1, j) - at(i, j)) * fx;
        const float bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * fx;
        return top + (bottom - top) * fy;
    }

    // Read by PirogRenderSprite, which builds the tile's box from the centre and the range of
    // heights.
    float cx_ = 0, cy_ = 0, step_ = 1, low_ = 0, high_ = 0;

private:
    std::vector<float> heights_;
};

// The part [enter, leave] of the line a + t d inside the box; false when it misses.
bool Slab(float a, float d, float low, float high, double& enter, double& leave) {
    // A line parallel to the box's two faces has no crossing to compute: it is between them along
    // its whole length or nowhere, and enter and leave stay as they are.
    if (std::fabs(d) < 1e-9f)
        return a >= low && a <= high;
    double t0 = (low - a) / static_cast<double>(d), t1 = (high - a) / static_cast<double>(d);
    if (t0 > t1)
        std::swap(t0, t1);
    // Narrows what earlier calls left, so one call for each axis ends with the part inside the
    // whole box. With a = 10, d = 2 and faces at 0 and 30, t0 is -5 and t1 is 10: an enter of 0
    // stays and a larger leave drops to 10.
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    return enter <= leave;
}

} // namespace

// The returned function holds the segments through a shared pointer, so they outlive this call.
PirogHeightField PirogSampleField() {
    // Each tile's pieces as segments between points of one piece.
    auto pieces = std::make_shared<std::array<std::vector<std::array<RiverPoint, 2>>, 9>>();
    const std::vector<RiverPoint> river = PirogSampleRiver();
    for (std::size_t i = 0; i + 1 < river.size(); ++i) {
        const RiverPoint& a = river[i];
        const RiverPoint& b = river[i + 1];
        // The second character of a name is the tile's digit. Neighbours in the list join only
        // within one tile, and short names are skipped before their characters are read.
        if (a.name.size() < 3 || b.name.size() < 3 || a.name[1] != b.name[1])
            continue;
        if (b.name[2] == 'E') // the start of the next piece
            continue;
        const int tile = a.name[1] - '1';
        if (tile >= 0 && tile < 9)
            (*pieces)[static_cast<std::size_t>(tile)].push_back({a, b});
    }
    return [pieces](int tile, float x, float y) {
        const auto& segments = (*pieces)[static_cast<std::size_t>(std::clamp(tile, 0, 8))];
        // A tile without segments keeps this distance and comes out flat at the bank's full
        // height.
        float d = 1e30f;
        for (const auto& s : segments)
            d = std::min(d, SegmentDistance(x, y, s[0], s[1]));
        // 0 on the bed and 1 on the flat bank. The curve between has no slope at either end, so
        // neither edge makes a crease. At d = 15, t = 7 / 14 = 0.5 and rise = 0.25 x 2 = 0.5,
        // which is -2 + 20 x 0.5 = 8 above the water.
        const float t = std::clamp((d - kRiverHalfWidth) / (kBankReach - kRiverHalfWidth), 0.0f, 1.0f);
        const float rise = t * t * (3.0f - 2.0f * t);
        return kPirogWaterZ - kWaterDepth + (kBankHeight + kWaterDepth) * rise;
    };
}

void PirogPuzzleCamera(Camera& camera) {
    // A fresh camera, so no earlier setting of the caller's stays.
    camera = Camera();
    camera.SetCenter({320.0f, 240.0f});
    camera.SetViewport(ClipRect(0, 0, kPirogRenderWidth - 1, kPirogRenderHeight - 1));
    camera.SetProjection(1.3264502f, kPirogRenderWidth, kPirogRenderHeight, kPirogRenderWidth,
                         kPirogRenderHeight);
    camera.SetNear(1.5f);
    camera.SetFar(20000.0f);
    camera.SetProjectionKind(Camera::kParallel);
    camera.SetFocal({1.52f, 1.52f});
    const Vec3 position{396.495f, -487.656f, 250.764f};
    camera.frame.SetPosition(WorldFrame(), position);
    camera.frame.SetOrientation(
        WorldFrame(),
        Quaternion::LookAt(Vec3{116.047f, -106.573f, -37.3446f} - position, {0.0f, -1.0f, 0.0f}));
    // Both turns are about the same axis of the camera's own frame, so they add up: 135 degrees
    // less about 9.72 gives about 125.28. The shift after them is given in that frame too, so it
    // has to follow the turns.
    camera.frame.Rotate(camera.frame,
                        Quaternion::FromAxisAngle({0.0f, 0.0f, 1.0f}, 0.75f * std::numbers::pi_v<float>));
    camera.frame.Rotate(camera.frame, Quaternion::FromAxisAngle({0.0f, 0.0f, 1.0f}, -0.169646f));
    camera.frame.Translate(camera.frame, {0.0f, 15.0f, 0.0f});
}

void PirogRenderCamera(Camera& camera) {
    PirogPuzzleCamera(camera);
    // Only the centre moves; direction and scale stay the puzzle camera's, so the picture slides
    // over the screen unchanged.
    camera.SetCenter({camera.CenterX() + kPirogShiftX, camera.CenterY() + kPirogShiftY});
}

// Tiles 0 to 7 have four sprites each, one for each quarter turn, and tile 8 has only sprite 32.
// Sprite 13 is tile 3 turned once.
int PirogSpriteTile(int sprite) {
    return sprite == 32 ? 8 : sprite / 4;
}

int PirogSpriteRotation(int sprite) {
    return sprite == 32 ? 0 : sprite % 4;
}

// A column moves the position by (121, 46) pixels and a row by (-89, 63). Sprite 13, in column 0
// and row 1, is cut from (-89 + 182, 63 + 99) = (93, 162).
std::array<int, 2> PirogCutCorner(int sprite) {
    const int tile = PirogSpriteTile(sprite), col = tile % 3, row = tile / 3;
    return {121 * col - 89 * row + kOffsets[sprite][0], 46 * col + 63 * row + kOffsets[sprite][1]};
}

// The window's right and bottom edges lie 394 and 220 pixels from the position's top corner for
// each sprite, so a smaller offset gives a larger picture: sprite 13 is 212 x 121, and sprite 5,
// with a dx of 174, is 220 x 122.
std::array<int, 2> PirogSpriteSize(int sprite) {
    // From the window's corner past the position's footprint (210 x 109 pixels below its top corner).
    return {212 + 182 - kOffsets[sprite][0], 220 - kOffsets[sprite][1]};
}

// Fills w with 1 / depth and ground with the height met; both stay 0 where no ray meets the tile.
PirogRender PirogRenderSprite(const Camera& renderCamera, int sprite, const PirogHeightField& field) {
    const Grid grid(sprite, field);
    PirogRender render;
    const std::size_t count = std::size_t{kPirogRenderWidth} * kPirogRenderHeight;
    render.w.assign(count, 0.0f);
    render.ground.assign(count, 0.0f);
    renderCamera.frame.UpdateWorld();
    // Only the pixels of the screen box round the tile's block can meet it.
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    // The eight corners of the tile's box give its bounds on the screen. The floor lies 1 under
    // the lowest ground, so even a flat tile has a box with some height.
    for (const float x : {grid.cx_ - kPirogTileHalf, grid.cx_ + kPirogTileHalf})
        for (const float y : {grid.cy_ - kPirogTileHalf, grid.cy_ + kPirogTileHalf})
            for (const float z : {grid.low_ - 1.0f, grid.high_}) {
                const Vec3 s = renderCamera.Project(renderCamera.frame.FromWorld({x, y, z}));
                left = std::min(left, s.x);
                right = std::max(right, s.x);
                top = std::min(top, s.y);
                bottom = std::max(bottom, s.y);
            }
    const auto clampTo = [](float v, int high) {
        return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(high)));
    };
    // Two pixels of margin take up rounding, and the clamp keeps the loops inside the render.
    const int x0 = clampTo(left - 2.0f, kPirogRenderWidth - 1),
              x1 = clampTo(right + 2.0f, kPirogRenderWidth - 1);
    const int y0 = clampTo(top - 2.0f, kPirogRenderHeight - 1),
              y1 = clampTo(bottom + 2.0f, kPirogRenderHeight - 1);
    for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px) {
            // The camera is parallel, so a pixel keeps the same x and y at each depth. a lies at
            // depth 0 and b at depth 1, which makes t along d the depth itself.
            const Vec3 s = renderCamera.Unproject({static_cast<float>(px), static_cast<float>(py), 1.0f});
            const Vec3 a = renderCamera.frame.ToWorld({s.x, s.y, 0.0f});
            const Vec3 b = renderCamera.frame.ToWorld({s.x, s.y, 1.0f});
            const Vec3 d = b - a;
            // The search starts at the camera's plane; each Slab call then shortens the range.
            double enter = 0.0, leave = 1e9;
            if (!Slab(a.x, d.x, grid.cx_ - kPirogTileHalf, grid.cx_ + kPirogTileHalf, enter, leave) ||
                !Slab(a.y, d.y, grid.cy_ - kPirogTileHalf, grid.cy_ + kPirogTileHalf, enter, leave) ||
                !Slab(a.z, d.z, grid.low_ - 1.0f, grid.high_, enter, leave))
                continue;
            // Entering the square under the tile's lowest ground: the ray passes beneath it.
            if (a.z + d.z * enter < grid.low_ - 1e-3f)
                continue;
            // Without the Inside test, the heights clamped at the edge would carry the tile on
            // past its square.
            const auto below = [&](double t) {
                const float x = static_cast<float>(a.x + d.x * t), y = static_cast<float>(a.y + d.y * t);
                return grid.Inside(x, y) && static_cast<float>(a.z + d.z * t) <= grid.Height(x, y);
            };
            // Walks in steps of half a unit until the ray is under the ground, the last step cut
            // to end at leave. before keeps the last place found above it.
            double before = enter, t = enter;
            bool hit = below(t);
            while (!hit && t < leave) {
                before = t;
                t = std::min(t + 0.5, leave);
                hit = below(t);
            }
            if (!hit)
                continue;
            // A ray that enters through a side already under the ground hits there at once, which
            // draws the tile's cut face, and there is nothing to halve. For the others, 24
            // halvings shrink a gap of 0.5 to about 0.00000003, with t kept on the side under the
            // ground.
            if (t > enter) {
                for (int k = 0; k < 24; ++k) {
                    const double mid = 0.5 * (before + t);
                    (below(mid) ? t : before) = mid;
                }
            }
            const std::size_t at =
                static_cast<std::size_t>(py) * kPirogRenderWidth + static_cast<std::size_t>(px);
            render.w[at] = static_cast<float>(1.0 / t);
            render.ground[at] = static_cast<float>(a.z + d.z * t);
        }
    return render;
}

std::vector<std::uint8_t> PirogSpritePicture(const PirogRender& render, int sprite) {
    const auto [left, top] = PirogCutCorner(sprite);
    const auto [width, height] = PirogSpriteSize(sprite);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int rx = left + x, ry = top + y;
            // Window pixels outside the render stay transparent, as the buffer starts at 0.
            if (rx < 0 || ry < 0 || rx >= kPirogRenderWidth || ry >= kPirogRenderHeight)
                continue;
            const std::size_t at =
                static_cast<std::size_t>(ry) * kPirogRenderWidth + static_cast<std::size_t>(rx);
            // 0 marks a pixel no ray filled, since a hit stores 1 / t.
            if (render.w[at] == 0.0f)
                continue;
            // Ground 8 above the water gives 8 / 18 = 0.44 and the colour (104, 121, 54); the bed,
            // at -2 / 18, falls under 0 and is painted as water.
            const float level = std::clamp((render.ground[at] - kPirogWaterZ) / kBankHeight, -1.0f, 1.0f);
            std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                             static_cast<std::size_t>(x)) *
                                                4;
            if (level < 0.0f) { // water
                p[0] = 40;
                p[1] = 90;
                p[2] = 170;
            } else { // banks: green up to brown
                p[0] = static_cast<std::uint8_t>(60 + 100 * level);
                p[1] = static_cast<std::uint8_t>(130 - 20 * level);
                p[2] = static_cast<std::uint8_t>(50 + 10 * level);
            }
            p[3] = 255;
        }
    return rgba;
}

void PirogWriteTiles(const std::filesystem::path& zbfFolder, const std::filesystem::path& sprPath,
                     const PirogHeightField& field) {
    std::filesystem::create_directories(zbfFolder);
    Camera camera;
    PirogRenderCamera(camera);
    std::vector<SprTool::BankSprite> sprites;
    for (int s = 0; s < kPirogSprites; ++s) {
        const PirogRender render = PirogRenderSprite(camera, s, field);
        char name[32];
        // Sprite 13 gives 'A' + 1 and 3 + 1, so its name is pzB40001.
        std::snprintf(name, sizeof name, "pz%c%d0001", 'A' + PirogSpriteRotation(s), PirogSpriteTile(s) + 1);
        WriteZbfFile((zbfFolder / (std::string(name) + ".zbf")).string(),
                     EncodeZbf(kPirogRenderWidth, kPirogRenderHeight, render.w));
        // A cache cut from an older render would hide the new one.
        std::filesystem::remove(zbfFolder / (std::string(name) + ".zb"));
        const auto [width, height] = PirogSpriteSize(s);
        SprTool::BankSprite sprite;
        sprite.picture = SprTool::RgbaPicture(width, height);
        sprite.picture.rgba = PirogSpritePicture(render, s);
        // Added in the loop's order, so a sprite's place in the bank is its number.
        sprites.push_back(std::move(sprite));
    }
    std::filesystem::create_directories(sprPath.parent_path());
    // Written once, after the last sprite: an exception in the loop leaves depth files behind but
    // no new bank.
    SprTool::WriteBank(sprPath.string(), sprites, SprTool::BankOptions{});
}

} // namespace Velkgen::Tools
