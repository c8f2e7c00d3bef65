// The views of the first game's puzzles driven by the game's random numbers, in the sample world. The
// scene file "Abimes.wam", reached by a passage in the tower's floor, holds an edge row of each maze of
// the souls' labyrinth (LA 1-5, the bottom row of the first maze, and LA 31-35, the top row of the
// second) and the octopus's view (AT 16), one after the other along the ways on. The souls' sets "1a" to
// "1d" offer every animation the labyrinth's rules can ask for (letter A, numbers 1-3, codes 509 and
// 510), drawn on the front face down the corridor; they play for 150 frames, so that their delays stay
// short. The octopus "GDP_1" has six tentacles of 64 frames on the back face, where the player looks
// into its sector: each waves over frames 0-43 near the body "GDP_CORPS_V1" and strikes over frames
// 44-63 at a place of its own around it. The crosshair's bank, the sounds and the two chapters of the
// fight's outcome (200 won, 201 lost: both end the game) go with them.
#include "tools/spr/spr_writer.h"
#include "tools/spw/spw_writer.h"
#include "tools/world1/world1.h"
#include "tools/world1/world1_pictures.h"
#include "tools/world1/world1_views.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Velkgen::World1 {

namespace {

namespace fs = std::filesystem;
using SprTool::RgbaPicture;

constexpr int kBackFace = 1;
constexpr int kSoulFrames = 150;
constexpr int kTentacleFrames = 64;
constexpr int kStrikeFrame = 44;

// The labyrinth's views along the ways on, then the octopus's.
constexpr int kLabyrinth[] = {1, 2, 3, 4, 5, 31, 32, 33, 34, 35};
constexpr int kOctopusView = 16;

std::string ViewName(const char* world, int id) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%04d.hnm", world, id);
    return name;
}

// The souls' animations: set letter, number and code.
struct SoulAnimation {
    int number;
    int code;
};
constexpr SoulAnimation kSoulAnimations[] = {{1, 509}, {2, 509}, {1, 510}, {2, 510}, {3, 510}};
constexpr char kSoulLetters[] = {'a', 'b', 'c', 'd'};

// Where a soul floats on the front face: the set's letter picks the side of the corridor, the number
// how far down it (3 the farthest, drawn highest and smallest), the code a little to one side.
void SoulPlace(int letter, const SoulAnimation& a, int* x, int* y, int* radius) {
    *x = 112 + 96 * letter + (a.code == 509 ? -20 : 20);
    *y = 300 - 30 * a.number;
    *radius = 22 - 4 * a.number;
}

// A direction of the view by its angles in degrees (yaw 90 the front face, -90 the back face; pitch
// positive downward) and its pixel on the back face.
void BackFacePixel(double yaw, double pitch, int* x, int* y) {
    const double a = yaw * M_PI / 180, p = pitch * M_PI / 180;
    const Direction d = {std::cos(p) * std::cos(a), std::sin(p), std::cos(p) * std::sin(a)};
    double u = 0, v = 0;
    FacePoint(d, &u, &v);
    *x = static_cast<int>(std::lround(u * kFaceSize));
    *y = static_cast<int>(std::lround(v * kFaceSize));
}

// Where each tentacle strikes, as view angles: the walk turns onto the first two, 20 degrees either side
// of the octopus; the others strike above and below it.
struct Angles {
    double yaw, pitch;
};
constexpr Angles kStrikes[6] = {{-70, 0}, {-110, 0}, {-90, -20}, {-90, 20}, {-72, 16}, {-108, 16}};

// The scene description ----------------------------------------------------------------------------------

std::string AbimesDescription() {
    SceneText d;
    d.Line("# Abimes.wam: the souls' labyrinth and the octopus, written by the world's builder.");
    d.Line("version 2.08");
    d.Line("lieu abimes 5");
    for (std::size_t i = 0; i < std::size(kLabyrinth); ++i) {
        d.View(ViewName("la", kLabyrinth[i]), kLabyrinth[i]);
        d.Onward(i + 1 < std::size(kLabyrinth) ? kLabyrinth[i + 1] : kOctopusView);
    }
    d.View(ViewName("at", kOctopusView), kOctopusView);

    // The souls: characters AME1 to AME4, loaded by the puzzle alone (their codes name no view).
    for (int s = 0; s < 4; ++s) {
        d.Line(std::string("objet60 1") + kSoulLetters[s] + " a" + std::to_string(s + 1) + " 0 AME" +
               std::to_string(s + 1) + " 1");
        for (const SoulAnimation& a : kSoulAnimations)
            d.Animation(a.number, a.code, false, true);
    }
    // The octopus: its tentacles and its body, loaded by the puzzle alone (view 0 is no view).
    d.Line("objet60 GDP_1 gp 0 GDP_TENTACULES 1");
    for (int t = 1; t <= 6; ++t)
        d.Animation(t, 0, true, true);
    d.Line("objet60 GDP_CORPS_V1 gc 0 GDP_CORPS_V1 1");
    d.Animation(1, 0, true, true);
    d.Line("end");
    return d.Text();
}

// The panoramas ------------------------------------------------------------------------------------------

// Each view's panorama name and label, and the looks that point into them.
struct Panoramas {
    std::vector<std::string> names, labels;
    std::vector<ViewLook> looks;

    Panoramas() {
        for (int id : kLabyrinth) {
            names.push_back(ViewName("la", id));
            labels.push_back("LABYRINTHE " + std::to_string(id));
        }
        names.push_back(ViewName("at", kOctopusView));
        labels.push_back("POULPE");
        for (std::size_t i = 0; i < names.size(); ++i) {
            const bool octopus = i + 1 == names.size();
            const Rgb colour = octopus ? Rgb{40, 70, 110} : Rgb{50 + 4 * static_cast<int>(i), 60, 55};
            looks.push_back({names[i].c_str(), colour, labels[i].c_str()});
        }
    }
    Panoramas(const Panoramas&) = delete;
    Panoramas& operator=(const Panoramas&) = delete;
};

// Pictures of the view animations -------------------------------------------------------------------------

// A soul floating a little up and down as it plays.
std::vector<SpwTool::SpwFrame> SoulFrames(int letter, const SoulAnimation& a) {
    int x = 0, y = 0, radius = 0;
    SoulPlace(letter, a, &x, &y, &radius);
    const RgbaPicture soul = SoftFigure(radius, {200, 225, 255});
    std::vector<SpwTool::SpwFrame> frames;
    for (int f = 0; f < kSoulFrames; ++f) {
        const int rise = static_cast<int>(std::lround(8 * std::sin(2 * M_PI * f / 50)));
        frames.push_back(Centred(soul, x, y - rise));
    }
    return frames;
}

// Tentacle t (0-5): waving beside the body over frames 0-43, striking at its own place over 44-63.
std::vector<SpwTool::SpwFrame> TentacleFrames(int t) {
    int cx = 0, cy = 0;
    BackFacePixel(-90, 0, &cx, &cy);
    const double base = 2 * M_PI * t / 6;
    int sx = 0, sy = 0;
    BackFacePixel(kStrikes[t].yaw, kStrikes[t].pitch, &sx, &sy);
    const Rgb colour = {180, 60 + 20 * t, 120};
    std::vector<SpwTool::SpwFrame> frames;
    for (int f = 0; f < kTentacleFrames; ++f) {
        if (f < kStrikeFrame) {
            const double sway = 0.25 * std::sin(2 * M_PI * f / kStrikeFrame);
            const int x = cx + static_cast<int>(std::lround(110 * std::cos(base + sway)));
            const int y = cy + static_cast<int>(std::lround(110 * std::sin(base + sway)));
            frames.push_back(FaceFrame(kBackFace, SoftFigure(16, colour), x - 16, y - 16));
        } else {
            const int radius = 24 + (f - kStrikeFrame);
            frames.push_back(FaceFrame(kBackFace, SoftFigure(radius, colour), sx - radius, sy - radius));
        }
    }
    return frames;
}

std::vector<SpwTool::SpwFrame> BodyFrames() {
    int cx = 0, cy = 0;
    BackFacePixel(-90, 0, &cx, &cy);
    return {FaceFrame(kBackFace, SoftFigure(60, {110, 40, 90}), cx - 60, cy - 60)};
}

void WriteRandomPuzzleAnimations(const fs::path& spw) {
    for (int s = 0; s < 4; ++s)
        for (const SoulAnimation& a : kSoulAnimations)
            WriteAnimation(spw, "a" + std::to_string(s + 1), a.number, a.code, SoulFrames(s, a));
    for (int t = 0; t < 6; ++t)
        WriteAnimation(spw, "gp", t + 1, 0, TentacleFrames(t));
    WriteAnimation(spw, "gc", 1, 0, BodyFrames());
}

// "viseur.spr": the crosshair unarmed (grey), armed (green), and armed over the octopus (red), its hot
// spot in its middle.
void WriteCrosshairBank(const fs::path& path) {
    const Rgb colours[] = {{160, 160, 160}, {60, 220, 60}, {240, 50, 40}};
    std::vector<SprTool::BankSprite> sprites;
    for (const Rgb& c : colours) {
        SprTool::BankSprite sprite;
        sprite.picture = RgbaPicture(40, 40);
        Fill(sprite.picture, 18, 0, 22, 40, c);
        Fill(sprite.picture, 0, 18, 40, 22, c);
        Fill(sprite.picture, 8, 8, 32, 10, c);
        Fill(sprite.picture, 8, 30, 32, 32, c);
        sprite.hotX = 20;
        sprite.hotY = 20;
        sprites.push_back(std::move(sprite));
    }
    SprTool::BankOptions options;
    options.hotSpots = true;
    SprTool::WriteBank(path.string(), sprites, options);
}

void WriteRandomPuzzleSounds(const fs::path& apc) {
    // A soul showing up and fading; the octopus hit, striking home, and a tentacle dying.
    WriteTones(apc / "sound220.apc", {1320, 1760});
    WriteTones(apc / "sound221.apc", {1760, 1320});
    WriteTones(apc / "sound301.apc", {300, 600});
    WriteTones(apc / "sound303.apc", {110, 90, 70});
    WriteTones(apc / "sound304.apc", {600, 450, 300});
}

} // namespace

// The scene file, and the chapters of the fight's outcome, which end the game.
WrittenDescriptions RandomPuzzleDescriptions() {
    WrittenDescriptions descriptions = {{"Abimes.wam", "world1_random_puzzles", AbimesDescription()}};
    const struct {
        const char* number;
        const char* outcome;
    } chapters[] = {{"200", "won"}, {"201", "lost"}};
    for (const auto& chapter : chapters)
        descriptions.push_back({std::string("chapi") + chapter.number + ".con", "world1_random_puzzles",
                                std::string("# Chapter ") + chapter.number + ": the octopus's fight " +
                                    chapter.outcome +
                                    ", the game ends.\r\n/INIT\r\n/set (EXIT=1)\r\n/FININIT\r\n"});
    return descriptions;
}

void WriteRandomPuzzleViews(const fs::path& outFolder) {
    const WrittenDescriptions descriptions = RandomPuzzleDescriptions();
    const std::vector<SceneView> views = WriteSceneFile(outFolder, Described(descriptions, "Abimes.wam"));
    WriteCrosshairBank(outFolder / "install" / "spr" / "viseur.spr");
    for (const WrittenDescription& chapter : descriptions)
        if (chapter.file.ends_with(".con"))
            WriteBytes(outFolder / "install" / "scenar" / chapter.file, chapter.text);
    const fs::path data = outFolder / "disc1" / "datas_t2";
    const Panoramas panoramas;
    WriteViewPanoramas(views, panoramas.looks, data / "warp");
    WriteRandomPuzzleAnimations(data / "spw");
    WriteRandomPuzzleSounds(data / "apc");
}

} // namespace Velkgen::World1
