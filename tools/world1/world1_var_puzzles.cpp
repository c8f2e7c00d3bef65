// The views of the first game's puzzles whose state lives in script variables, in the sample world. The
// scene file "Mysteres.wam", reached by a passage on the tower's right wall, holds the engraved ring and
// its two turtles (CH 40, with the ring seen again from CH 41, where the dowsing rod is found), the clouds,
// pearl and dragon (SS 31), the sky of stars (YU 121), the six mandalas' places (TI 10), the ogham stone
// (IR 6) and the poet of the blackbird songs (IR 73), from whom a passage leads into "Voiles.wam": the
// six fireflies (SH 1), alone in their scene so that no firefly's number names a view to go to. Every
// puzzle's zones and pictures lie on the front face, the way on in a band above them. The rod's bank, the
// puzzles' sounds, the blackbird's songs and the poet's dialogues 90-99 (one a song) go with them.
#include "tools/spr/spr_writer.h"
#include "tools/spw/spw_writer.h"
#include "tools/world1/world1.h"
#include "tools/world1/world1_pictures.h"
#include "tools/world1/world1_views.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velkgen::World1 {

namespace {

namespace fs = std::filesystem;
using SprTool::RgbaPicture;

// Where the zones and pictures lie.
constexpr Box kRing = {-0.3, -0.3, 0.3, 0.3};
Box Turtle(int side) { // -1 left, +1 right
    return Around(0.6 * side, 0.45, 0.2, 0.15);
}
Box CloudZone(int side) { // -1 left, +1 right
    return Around(0.45 * side, 0.0, 0.2, 0.15);
}
constexpr Box kDragonZone = {-0.2, -0.38, 0.2, -0.15};
Box LowCloud(int i) { // 0-4
    return Around(-0.6 + 0.3 * i, 0.6, 0.12, 0.08);
}
constexpr Box kPearlHole = {-0.08, 0.3, 0.08, 0.42};
Box StarPlace(int n) { // 0-16: six to a row
    return Around(-0.75 + 0.3 * (n % 6), -0.2 + 0.35 * (n / 6), 0.12, 0.12);
}
Box MandalaPlace(int k) { // 1-6
    return Around(-0.5 + 0.5 * ((k - 1) % 3), 0.0 + 0.45 * ((k - 1) / 3), 0.18, 0.18);
}
Box OghamPlace(int row, int place) { // row 0-2, place 0-4
    return Around(-0.7 + 0.25 * place, -0.2 + 0.35 * row, 0.1, 0.12);
}
Box OghamGroup(int row) {
    return Around(0.55, -0.2 + 0.35 * row, 0.1, 0.12);
}
constexpr Box kOghamCheck = {0.75, 0.03, 0.95, 0.27};
constexpr Box kPoet = {-0.25, -0.3, 0.25, 0.5};
Box Firefly(int n) { // 1-6
    return Around(-0.75 + 0.3 * (n - 1), 0.2, 0.12, 0.15);
}

// The mandalas, as the puzzle names them: object and zone.
struct Mandala {
    const char* object;
    const char* zone;
};
constexpr Mandala kMandalas[] = {
    {"MANDALA_BATEAU_IR", "ZONE_IRB"}, {"MANDALA_BATEAU_CH", "ZONE_CHB"}, {"MANDALA_BATEAU_YU", "ZONE_YUB"},
    {"MANDALA_IRLANDE", "ZONE_IRA"},   {"MANDALA_CHINE", "ZONE_CHA"},     {"MANDALA_YUCATAN", "ZONE_YUA"},
};

// The scene descriptions --------------------------------------------------------------------------------

std::string MysteresDescription() {
    SceneText d;
    d.Line(
        "# Mysteres.wam: the views of the puzzles kept in script variables, written by the world's builder.");
    d.Line("version 2.08");
    d.Line("lieu mysteres 4");
    d.Line("lien 0 73 1 Voiles.wam");

    d.View("ch0040.hnm", 40);
    d.Onward(41);
    d.Zone(3, 0, "TORTUE_GAUCHE", Turtle(-1));
    d.Zone(3, 0, "TORTUE_DROITE", Turtle(1));
    d.View("ch0041.hnm", 41);
    d.Onward(31);
    d.View("ss0031.hnm", 31);
    d.Onward(121);
    d.Zone(3, 0, "CLIC_NUAGE_GAUCHE", CloudZone(-1));
    d.Zone(3, 0, "CLIC_NUAGE_DROITE", CloudZone(1));
    d.Zone(3, 0, "CLIC_DRAGON", kDragonZone);
    d.View("yu0121.hnm", 121);
    d.Onward(10);
    for (int n = 0; n <= 16; ++n)
        d.Zone(50, n, "ETOILE" + std::to_string(n), StarPlace(n));
    d.View("ti0010.hnm", 10);
    d.Onward(6);
    for (int k = 1; k <= 6; ++k)
        d.Zone(3, 0, kMandalas[k - 1].zone, MandalaPlace(k));
    d.View("ir0006.hnm", 6);
    d.Onward(73);
    for (int row = 0; row < 3; ++row) {
        for (int place = 0; place < 5; ++place)
            d.Zone(4, 5 * row + place + 1, "TRAIT" + std::to_string(5 * row + place + 1),
                   OghamPlace(row, place));
        d.Zone(4, 16 + row, "GROUPE" + std::to_string(row), OghamGroup(row));
    }
    d.Zone(4, 99, "VERIFIER", kOghamCheck);
    d.View("ir0073.hnm", 73);
    d.Zone(2, 1, "passage_voiles", SceneText::kOnward);

    d.Object("an", "ANNEAU_GRAVE", 2);
    d.Animation(1, 40, true, true);
    d.Animation(1, 41, true, true);
    for (int i = 1; i <= 5; ++i) {
        d.Object("nb" + std::to_string(i), "NUAGE_BAS" + std::to_string(i), 2);
        d.Animation(1, 31, true, true);
    }
    d.Object("dr", "DRAGON_NUAGE", 2);
    d.Animation(1, 31, true, true);
    d.Object("ng", "NUAGE_GAUCHE", 2);
    d.Animation(1, 31, true, true);
    d.Object("nd", "NUAGE_DROITE", 2);
    d.Animation(1, 31, true, true);
    d.Object("pg", "PERLE_NUAGE_GAUCHE", 2);
    d.Animation(1, 31, false, true);
    d.Object("pd", "PERLE_NUAGE_DROITE", 2);
    d.Animation(1, 31, false, true);
    d.Object("pt", "PERLE_TROU", 2);
    d.Animation(1, 31, false, true);
    d.Object("et", "Etoiles_Puz", 2);
    d.Animation(1, 121, true, false);
    d.Object("og", "OGHAM_SPRITE", 2);
    d.Animation(1, 6, true, false);
    d.Object("po", "POETE_ASSIS", 1);
    d.Animation(1, 73, true, true, 2);
    d.Line("end");
    return d.Text();
}

std::string VoilesDescription() {
    SceneText d;
    d.Line("# Voiles.wam: the fireflies' view, written by the world's builder.");
    d.Line("version 2.08");
    d.Line("lieu voiles 4");
    d.View("sh0001.hnm", 1);
    for (int n = 1; n <= 6; ++n) {
        d.Zone(1, n, "LUCIOLE" + std::to_string(n), Firefly(n));
        d.Line("intended the fireflies' puzzle takes the click: no view is gone to");
    }
    d.Line("end");
    return d.Text();
}

// The panoramas ------------------------------------------------------------------------------------------

const std::vector<ViewLook> kVariablePuzzleLooks = {
    {"ch0040.hnm", {150, 90, 70}, "TORTUES"},   {"ch0041.hnm", {140, 95, 80}, "ANNEAU"},
    {"ss0031.hnm", {90, 130, 180}, "DRAGON"},   {"yu0121.hnm", {30, 30, 80}, "ETOILES"},
    {"ti0010.hnm", {130, 100, 60}, "MANDALAS"}, {"ir0006.hnm", {100, 110, 100}, "OGHAM"},
    {"ir0073.hnm", {70, 120, 70}, "POETE"},     {"sh0001.hnm", {30, 50, 40}, "LUCIOLES"},
};

// Pictures of the view animations -------------------------------------------------------------------------

// A line of that thickness from (x0, y0) to (x1, y1).
void Stroke(RgbaPicture& p, double x0, double y0, double x1, double y1, double thickness, Rgb c) {
    const double length = std::max(1.0, std::hypot(x1 - x0, y1 - y0));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double px = x + 0.5 - x0, py = y + 0.5 - y0;
            const double t = std::clamp((px * (x1 - x0) + py * (y1 - y0)) / (length * length), 0.0, 1.0);
            if (std::hypot(px - t * (x1 - x0), py - t * (y1 - y0)) <= thickness / 2)
                Fill(p, x, y, x + 1, y + 1, c);
        }
}

SpwTool::SpwFrame At(const Box& b, RgbaPicture picture) {
    return Centred(std::move(picture), b.PixelX(), b.PixelY());
}

RgbaPicture Block(int width, int height, Rgb c) {
    RgbaPicture p(width, height);
    Fill(p, 0, 0, width, height, c);
    return p;
}

// The ring: 19 frames, its mark a step further round each frame.
std::vector<SpwTool::SpwFrame> RingFrames() {
    std::vector<SpwTool::SpwFrame> frames;
    constexpr int kFrames = 19;
    for (int f = 0; f < kFrames; ++f) {
        RgbaPicture ring = SoftFigure(60, {200, 170, 60});
        const double a = 2 * M_PI * f / kFrames;
        Stroke(ring, 60, 60, 60 + 50 * std::sin(a), 60 - 50 * std::cos(a), 8, {90, 40, 20});
        frames.push_back(At(kRing, std::move(ring)));
    }
    return frames;
}

// The dragon: 51 frames across the sky and back, frame 50 resting on the left.
std::vector<SpwTool::SpwFrame> DragonFrames() {
    std::vector<SpwTool::SpwFrame> frames;
    for (int f = 0; f <= 50; ++f) {
        const double t = f / 50.0;
        const int x = static_cast<int>(std::lround(60 + 390 * std::sin(M_PI * t)));
        RgbaPicture dragon = Block(60, 24, {40, 160, 60});
        Fill(dragon, 44, 0, 60, 10, {220, 40, 40});
        frames.push_back(Centred(std::move(dragon), x, 110));
    }
    return frames;
}

std::vector<SpwTool::SpwFrame> LowCloudFrames(int i) {
    const Box b = LowCloud(i);
    return {Centred(Block(60, 20, {200, 200, 210}), b.PixelX(), b.PixelY()),
            Centred(Block(60, 20, {250, 250, 255}), b.PixelX(), b.PixelY() - 40)};
}

// A frame for each star place, each ogham stroke.
std::vector<SpwTool::SpwFrame> StarFrames() {
    std::vector<SpwTool::SpwFrame> frames;
    for (int n = 0; n <= 16; ++n)
        frames.push_back(At(StarPlace(n), SoftFigure(14, {255, 240, 150})));
    return frames;
}

// Stroke frame 20r + g + 4j: place j of row r, slanted after its group g.
std::vector<SpwTool::SpwFrame> OghamFrames() {
    std::vector<SpwTool::SpwFrame> frames;
    for (int frame = 0; frame < 60; ++frame) {
        const int row = frame / 20, group = frame % 4, place = (frame % 20) / 4;
        RgbaPicture stroke(40, 50);
        const double slant = 12.0 * (group - 1.5);
        Stroke(stroke, 20 - slant, 4, 20 + slant, 46, 6, {240, 240, 230});
        frames.push_back(At(OghamPlace(row, place), std::move(stroke)));
    }
    return frames;
}

void WriteVariablePuzzleAnimations(const fs::path& spw) {
    for (int view : {40, 41})
        WriteAnimation(spw, "an", 1, view, RingFrames());
    for (int i = 0; i < 5; ++i)
        WriteAnimation(spw, "nb" + std::to_string(i + 1), 1, 31, LowCloudFrames(i));
    WriteAnimation(spw, "dr", 1, 31, DragonFrames());
    WriteAnimation(spw, "ng", 1, 31, {At(CloudZone(-1), Block(150, 60, {235, 235, 245}))});
    WriteAnimation(spw, "nd", 1, 31, {At(CloudZone(1), Block(150, 60, {235, 235, 245}))});
    WriteAnimation(spw, "pg", 1, 31, {At(CloudZone(-1), SoftFigure(16, {250, 250, 255}))});
    WriteAnimation(spw, "pd", 1, 31, {At(CloudZone(1), SoftFigure(16, {250, 250, 255}))});
    WriteAnimation(spw, "pt", 1, 31, {At(kPearlHole, SoftFigure(16, {250, 250, 255}))});
    WriteAnimation(spw, "et", 1, 121, StarFrames());
    WriteAnimation(spw, "og", 1, 6, OghamFrames());
    RgbaPicture poet = Block(80, 180, {90, 60, 120});
    Fill(poet, 20, 0, 60, 40, {230, 200, 170});
    WriteAnimation(spw, "po", 1, 73, {At(kPoet, std::move(poet))});
}

// "baton.spr": the rod leaning further right sprite by sprite, its hot spot at its foot.
void WriteRodBank(const fs::path& path) {
    std::vector<SprTool::BankSprite> sprites;
    for (int n = 0; n < 8; ++n) {
        SprTool::BankSprite sprite;
        sprite.picture = RgbaPicture(160, 200);
        const double lean = (n - 3.5) * 18;
        Stroke(sprite.picture, 80, 196, 80 + lean, 10, 8, {160, 110, 50});
        sprite.hotX = 80;
        sprite.hotY = 0;
        sprites.push_back(std::move(sprite));
    }
    SprTool::BankOptions options;
    options.hotSpots = true;
    SprTool::WriteBank(path.string(), sprites, options);
}

void WriteVariablePuzzleSounds(const fs::path& apc) {
    // The ogham's knife, the stars taken and put down, the clouds raised and lowered, the turtles, the
    // fireflies and the mandalas.
    WriteTones(apc / "sound004.apc", {700, 600});
    WriteTones(apc / "sound114.apc", {900, 800});
    WriteTones(apc / "sound115.apc", {800, 900});
    for (int n = 205; n <= 210; ++n)
        WriteTones(apc / ("sound" + std::to_string(n) + ".apc"),
                   {200.0 + 40 * (n - 205), 240.0 + 40 * (n - 205)});
    WriteTones(apc / "sound218.apc", {150, 180});
    WriteTones(apc / "sound300.apc", {1200, 1500});
    WriteTones(apc / "sound400.apc", {440, 554});
    // The blackbird: right and wrong choices, and its ten songs.
    WriteTones(apc / "merleb.apc", {523, 659, 784});
    WriteTones(apc / "merlem.apc", {300, 200});
    for (int song = 1; song <= 10; ++song)
        WriteTones(apc / ("merle" + std::to_string(song) + ".apc"),
                   {1000.0 + 100 * song, 1400.0 - 50 * song, 1000.0 + 100 * song});
}

} // namespace

std::string PoetDialogues() {
    static const char* const kSongs[10] = {
        "il monte, monte toujours.",    "il siffle bas, puis se tait.",
        "il appelle deux fois.",        "il pleure au bord de l'eau.",
        "il rit dans les saules.",      "il chante la pluie.",
        "il répond à la grive.",        "il salue le soir.",
        "il trille comme un ruisseau.", "il dit adieu à l'hiver.",
    };
    // His panorama animation is not named: he stays seen while he speaks.
    std::string text = "# The poet describes one of the blackbird's ten songs.\nperso Poete\nend\n";
    for (int n = 1; n <= 10; ++n)
        text += "reply " + std::to_string(89 + n) + " 1 Poete voixoff | Écoute mon merle : " + kSongs[n - 1] +
                "\n";
    return text;
}

WrittenDescriptions VariablePuzzleDescriptions() {
    return {{"Mysteres.wam", "world1_var_puzzles", MysteresDescription()},
            {"Voiles.wam", "world1_var_puzzles", VoilesDescription()}};
}

void WriteVariablePuzzleViews(const fs::path& outFolder) {
    const WrittenDescriptions descriptions = VariablePuzzleDescriptions();
    std::vector<SceneView> views = WriteSceneFile(outFolder, Described(descriptions, "Mysteres.wam"));
    const std::vector<SceneView> voiles = WriteSceneFile(outFolder, Described(descriptions, "Voiles.wam"));
    views.insert(views.end(), voiles.begin(), voiles.end());
    WriteRodBank(outFolder / "install" / "spr" / "baton.spr");
    const fs::path data = outFolder / "disc1" / "datas_t2";
    WriteViewPanoramas(views, kVariablePuzzleLooks, data / "warp");
    WriteVariablePuzzleAnimations(data / "spw");
    WriteVariablePuzzleSounds(data / "apc");
}

} // namespace Velkgen::World1
