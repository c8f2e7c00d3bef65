// The views of the first game's puzzles in the sample world: the scene file "Enigmes.wam", reached by a
// link from the tower, holds the chest and the statuettes (SS 5-7), the axle with its five discs and the
// drawbridge (SS 12-13), the three Maya counting boards (YU 55, 64, 75) and the statue of Tezcatl (YU 122),
// the skull and its relics (IR 40, 42, and 41, where it is seen again) and the wall of the cross (IR 2).
// Every puzzle's zones lie on the front face, the way on to the next view in a band above them; the view
// animations draw on the front face where the zones lie. The marbles' bank, the puzzles' sounds and the
// drawbridge's two videos go with them.
#include "tools/apc/apc_writer.h"
#include "tools/scene/wam_description.h"
#include "tools/spr/spr_writer.h"
#include "tools/spw/spw_writer.h"
#include "tools/world1/world1.h"
#include "tools/world1/world1_pictures.h"
#include "tools/world1/world1_views.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Velkgen::World1 {

namespace {

namespace fs = std::filesystem;
using HnmTool::RgbPicture;
using SprTool::RgbaPicture;

// Where the puzzles' zones and pictures lie.
Box ChestBox() {
    return {-0.3, -0.1, 0.3, 0.5};
}
Box StatuePlace(int place) { // 1-6
    return Around(-0.75 + 0.3 * (place - 1), 0.35, 0.13, 0.15);
}
Box AxlePosition(int position) { // 1-5
    return Around(-0.6 + 0.3 * (position - 1), 0.3, 0.13, 0.2);
}
Box MayaCell(int cell) { // 0-15: column cell / 4 from the left, row cell % 4 from the bottom
    return Around(-0.45 + 0.3 * (cell / 4), 0.6 - 0.28 * (cell % 4), 0.12, 0.12);
}
Box MayaPlace(int zone) { // 17 the marbles, 18 the bars, 19 and 20 the return places
    const double x = zone % 2 == 1 ? -0.82 : 0.82;
    return Around(x, zone <= 18 ? 0.6 : -0.1, 0.12, 0.12);
}
Box TezBox() {
    return {-0.2, -0.3, 0.2, 0.5};
}
Box SkullBox() {
    return {-0.3, -0.3, 0.3, 0.4};
}
Box CrossPlace(int zone) { // 1-4
    return Around(-0.75 + 0.5 * (zone - 1), 0.1, 0.15, 0.3);
}
constexpr int kCrossZones[] = {1, 3, 4};

// The scene description ----------------------------------------------------------------------------------

std::string EnigmesDescription() {
    SceneText d;
    d.Line("# Enigmes.wam: the puzzles' views, written by the world's builder.");
    d.Line("version 2.08");
    d.Line("lieu enigmes 3");

    d.View("ss0005.hnm", 5);
    d.Onward(6);
    d.Zone(3, 0, "PRENDRE_BAGUETTE", ChestBox());
    d.View("ss0006.hnm", 6);
    d.Onward(7);
    for (int place = 1; place <= 6; ++place)
        d.Zone(4, 60 + place, "SOL_FIGUR" + std::to_string(place), StatuePlace(place));
    d.View("ss0007.hnm", 7);
    d.Onward(12);
    d.View("ss0012.hnm", 12);
    d.Onward(13);
    d.View("ss0013.hnm", 13);
    d.Onward(55);
    for (int position = 1; position <= 5; ++position)
        d.Zone(4, 130 + position, "AXE_5ROUES" + std::to_string(position), AxlePosition(position));
    // The three boards, one after the other, each with the same cells and piles.
    for (const auto& [view, onward] : {std::pair{55, 64}, std::pair{64, 75}, std::pair{75, 122}}) {
        d.View("yu00" + std::to_string(view) + ".hnm", view);
        d.Onward(onward);
        for (int cell = 0; cell < 16; ++cell)
            d.Zone(50, cell + 1, "CASE" + std::to_string(cell), MayaCell(cell));
        d.Zone(50, 17, "BILLES", MayaPlace(17));
        d.Zone(50, 18, "BARRES", MayaPlace(18));
        d.Zone(50, 19, "RETOUR", MayaPlace(19));
        d.Zone(50, 20, "RETOUR", MayaPlace(20));
    }
    d.View("yu0122.hnm", 122);
    d.Onward(40);
    d.Zone(3, 0, "ClicTezStatue", TezBox());
    d.View("ir0040.hnm", 40);
    d.Onward(42);
    d.View("ir0042.hnm", 42);
    d.Onward(41);
    d.Zone(3, 0, "CRANE_ZONE", SkullBox());
    d.View("ir0041.hnm", 41);
    d.Onward(2);
    d.View("ir0002.hnm", 2);
    d.Onward(40);
    for (int zone : kCrossZones)
        d.Zone(4, zone, "CROIX" + std::to_string(zone), CrossPlace(zone));

    // The chest in the views of the statuettes too, whose entries ask for it there.
    d.Object("cf", "COFFRE_CHINE", 2);
    for (int view : {5, 6, 7})
        d.Animation(1, view, true, true);
    d.Object("bg", "BAGUETTE", 2);
    d.Animation(1, 5, false, true);
    for (int n = 1; n <= 6; ++n) {
        d.Object("f" + std::to_string(n), n < 6 ? "FIGURINE" + std::to_string(n) : "OB_FIG6HERBE",
                 n < 6 ? 1 : 2);
        for (int view : {5, 6, 7})
            d.Animation(1, view, false, true);
        d.Animation(2, 7, false, true);
    }
    for (int s = 1; s <= 5; ++s) {
        d.Object("r" + std::to_string(s), "RoueK" + std::to_string(s), 2);
        d.Animation(1, 12, false, true);
        d.Animation(1, 13, false, true);
    }
    d.Object("pl", "Pont_Leve", 2);
    d.Animation(1, 13, true, true);
    d.Object("pm", "Pont_Moitie", 2);
    d.Animation(1, 13, false, true);
    d.Object("pb", "Pont_Baisse", 2);
    d.Animation(1, 13, false, true);
    d.Object("ba", "SPW_BASE5A", 2);
    d.Animation(1, 55, true, false);
    d.Object("bb", "SPW_BASE5B", 2);
    d.Animation(1, 64, true, false);
    d.Object("bc", "SPW_BASE5C", 2);
    d.Animation(1, 75, true, false);
    d.Object("tz", "TEZ_STATUE", 1);
    d.Animation(1, 122, true, true);
    d.Object("cr", "CRANE_SPRITE", 2);
    for (int view : {40, 41, 42})
        d.Animation(1, view, true, false);
    d.Object("cx", "CROIXBRIGIT_SPRITE", 2);
    d.Animation(1, 2, true, false);
    d.Line("end");
    return d.Text();
}

// The panoramas ------------------------------------------------------------------------------------------

const std::vector<ViewLook> kPuzzleLooks = {
    {"ss0005.hnm", {150, 120, 90}, "COFFRE"},  {"ss0006.hnm", {140, 125, 95}, "FIGURINES"},
    {"ss0007.hnm", {130, 115, 100}, "AUTEL"},  {"ss0012.hnm", {120, 110, 120}, "DOUVES"},
    {"ss0013.hnm", {110, 110, 130}, "AXE"},    {"yu0055.hnm", {70, 130, 80}, "MAYA 1"},
    {"yu0064.hnm", {80, 130, 70}, "MAYA 2"},   {"yu0075.hnm", {90, 130, 60}, "MAYA 3"},
    {"yu0122.hnm", {80, 120, 70}, "TEZCATL"},  {"ir0040.hnm", {90, 100, 130}, "CRANE"},
    {"ir0042.hnm", {80, 95, 140}, "RELIQUES"}, {"ir0041.hnm", {85, 100, 135}, "CRANE REVU"},
    {"ir0002.hnm", {100, 90, 120}, "CROIX"},
};

// Pictures of the view animations -------------------------------------------------------------------------

void Disc(RgbaPicture& p, double cx, double cy, double r, Rgb c) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r)
                Fill(p, x, y, x + 1, y + 1, c);
}

// Text in the built-in font on a picture with alpha.
void Label(RgbaPicture& p, int x, int y, const std::string& text, Rgb c) {
    RgbPicture ink(p.width, p.height);
    DrawText(ink, x, y, 1, text, {255, 255, 255});
    for (int yy = 0; yy < p.height; ++yy)
        for (int xx = 0; xx < p.width; ++xx)
            if (ink.rgb[static_cast<std::size_t>((yy * p.width + xx) * 3)] != 0)
                Fill(p, xx, yy, xx + 1, yy + 1, c);
}

// A soft figure with its number, in the colour.
RgbaPicture NumberedFigure(int radius, Rgb colour, int number) {
    RgbaPicture figure = SoftFigure(radius, colour);
    Label(figure, radius - 4, radius - 8, std::to_string(number), {255, 255, 255});
    return figure;
}

constexpr Rgb kStatueColours[] = {{200, 60, 60},  {60, 170, 60},  {60, 90, 210},
                                  {210, 190, 40}, {170, 60, 190}, {40, 180, 180}};
constexpr Rgb kDiscColours[] = {
    {230, 120, 40}, {120, 200, 60}, {60, 140, 230}, {220, 60, 140}, {230, 230, 90}};

// The chest, frame 4 closed to frame 0 open: its lid rises a step a frame.
std::vector<SpwTool::SpwFrame> ChestFrames() {
    std::vector<SpwTool::SpwFrame> frames;
    const Box b = ChestBox();
    for (int f = 0; f < 5; ++f) {
        RgbaPicture chest(130, 110);
        const int lift = (4 - f) * 8;
        Fill(chest, 5, 60, 125, 110, {120, 60, 30});
        Fill(chest, 5, 60, 125, 64, {200, 160, 60});
        Fill(chest, 5, 40 - lift, 125, 52 - lift, {150, 80, 40});
        frames.push_back(Centred(std::move(chest), b.PixelX(), b.PixelY() + 10));
    }
    return frames;
}

std::vector<SpwTool::SpwFrame> ChopstickFrames() {
    const Box b = ChestBox();
    RgbaPicture stick(100, 8);
    Fill(stick, 0, 0, 100, 8, {240, 220, 120});
    return {Centred(std::move(stick), b.PixelX(), b.PixelY())};
}

// Statuette n at each place (frame p - 1), or its second animation on its own place: rising and falling.
std::vector<SpwTool::SpwFrame> StatueFrames(int n, bool second) {
    constexpr int kOwnPlace[] = {0, 4, 3, 5, 1, 2, 6};
    std::vector<SpwTool::SpwFrame> frames;
    const Rgb colour = kStatueColours[n - 1];
    if (second) {
        const Box b = StatuePlace(kOwnPlace[n]);
        for (int f = 0; f < 8; ++f) {
            const int rise = static_cast<int>(std::lround(10 * std::sin(f * 2 * M_PI / 8)));
            frames.push_back(
                Centred(NumberedFigure(26, {255, 230, 120}, n), b.PixelX(), b.PixelY() - 20 - rise));
        }
        return frames;
    }
    for (int place = 1; place <= 6; ++place) {
        const Box b = StatuePlace(place);
        frames.push_back(Centred(NumberedFigure(26, colour, n), b.PixelX(), b.PixelY() - 20));
    }
    return frames;
}

// "RoueK" s + 1 shows one disc at each axle position (frame p - 1).
std::vector<SpwTool::SpwFrame> WheelFrames(int slot) {
    constexpr int kSlotDisc[] = {3, 4, 0, 1, 2};
    const int disc = kSlotDisc[slot];
    std::vector<SpwTool::SpwFrame> frames;
    for (int position = 1; position <= 5; ++position) {
        const Box b = AxlePosition(position);
        frames.push_back(Centred(NumberedFigure(30, kDiscColours[disc], disc + 1), b.PixelX(), b.PixelY()));
    }
    return frames;
}

// The drawbridge above the axle: raised, half-lowered, lowered.
std::vector<SpwTool::SpwFrame> BridgeFrames(int stage) {
    const int cx = kFaceSize / 2, cy = 150;
    RgbaPicture bridge(200, 120);
    const Rgb wood = {150, 100, 50};
    if (stage == 0)
        Fill(bridge, 90, 0, 110, 120, wood);
    else if (stage == 1)
        for (int x = 0; x < 100; ++x)
            Fill(bridge, 100 + x, 110 - x, 101 + x, 120 - x, wood);
    else
        Fill(bridge, 0, 100, 200, 120, wood);
    return {Centred(std::move(bridge), cx, cy)};
}

// A board: frame 5 x cell + g - 1 shows g marbles (1-4) or a bar (5) in the cell.
std::vector<SpwTool::SpwFrame> BoardFrames() {
    std::vector<SpwTool::SpwFrame> frames;
    for (int cell = 0; cell < 16; ++cell)
        for (int g = 1; g <= 5; ++g) {
            RgbaPicture content(60, 24);
            if (g == 5)
                Fill(content, 2, 8, 58, 16, {230, 200, 60});
            else
                for (int k = 0; k < g; ++k)
                    Disc(content, 8 + 14.5 * k, 12, 6, {240, 240, 250});
            const Box b = MayaCell(cell);
            frames.push_back(Centred(std::move(content), b.PixelX(), b.PixelY()));
        }
    return frames;
}

std::vector<SpwTool::SpwFrame> TezFrames() {
    const Box b = TezBox();
    RgbaPicture statue(70, 150);
    Fill(statue, 10, 40, 60, 150, {60, 60, 70});
    Disc(statue, 35, 25, 22, {80, 80, 90});
    Disc(statue, 27, 22, 4, {220, 40, 40});
    Disc(statue, 43, 22, 4, {220, 40, 40});
    return {Centred(std::move(statue), b.PixelX(), b.PixelY())};
}

// The skull (frame 0), its eyes (frame 1) and the five relics around it (frames 2-6).
std::vector<SpwTool::SpwFrame> SkullFrames() {
    const Box b = SkullBox();
    const int cx = b.PixelX(), cy = b.PixelY();
    std::vector<SpwTool::SpwFrame> frames;
    frames.push_back(Centred(SoftFigure(50, {235, 230, 210}), cx, cy));
    RgbaPicture eyes(60, 20);
    Disc(eyes, 12, 10, 8, {20, 20, 20});
    Disc(eyes, 48, 10, 8, {20, 20, 20});
    frames.push_back(Centred(std::move(eyes), cx, cy - 10));
    for (int relic = 2; relic <= 6; ++relic) {
        const double angle = M_PI * (relic - 2) / 4;
        frames.push_back(Centred(NumberedFigure(12, kDiscColours[relic - 2], relic),
                                 cx - static_cast<int>(std::lround(75 * std::cos(angle))),
                                 cy - static_cast<int>(std::lround(75 * std::sin(angle)))));
    }
    return frames;
}

// The cross hanging on zone n is frame n - 1.
std::vector<SpwTool::SpwFrame> CrossFrames() {
    std::vector<SpwTool::SpwFrame> frames;
    for (int zone = 1; zone <= 4; ++zone) {
        RgbaPicture cross(60, 90);
        Fill(cross, 24, 0, 36, 90, {230, 210, 150});
        Fill(cross, 0, 20, 60, 32, {230, 210, 150});
        const Box b = CrossPlace(zone);
        frames.push_back(Centred(std::move(cross), b.PixelX(), b.PixelY()));
    }
    return frames;
}

void WritePuzzleAnimations(const fs::path& spw) {
    for (int view : {5, 6, 7})
        WriteAnimation(spw, "cf", 1, view, ChestFrames());
    WriteAnimation(spw, "bg", 1, 5, ChopstickFrames());
    for (int n = 1; n <= 6; ++n) {
        for (int view : {5, 6, 7})
            WriteAnimation(spw, "f" + std::to_string(n), 1, view, StatueFrames(n, false));
        WriteAnimation(spw, "f" + std::to_string(n), 2, 7, StatueFrames(n, true));
    }
    for (int s = 0; s < 5; ++s)
        for (int view : {12, 13})
            WriteAnimation(spw, "r" + std::to_string(s + 1), 1, view, WheelFrames(s));
    WriteAnimation(spw, "pl", 1, 13, BridgeFrames(0));
    WriteAnimation(spw, "pm", 1, 13, BridgeFrames(1));
    WriteAnimation(spw, "pb", 1, 13, BridgeFrames(2));
    WriteAnimation(spw, "ba", 1, 55, BoardFrames());
    WriteAnimation(spw, "bb", 1, 64, BoardFrames());
    WriteAnimation(spw, "bc", 1, 75, BoardFrames());
    WriteAnimation(spw, "tz", 1, 122, TezFrames());
    for (int view : {40, 41, 42})
        WriteAnimation(spw, "cr", 1, view, SkullFrames());
    WriteAnimation(spw, "cx", 1, 2, CrossFrames());
}

// "sprboul.spr": sprites 0-3 one to four marbles in hand, sprite 4 a bar.
void WriteMarblesBank(const fs::path& path) {
    std::vector<SprTool::BankSprite> sprites;
    for (int g = 1; g <= 5; ++g) {
        SprTool::BankSprite sprite;
        sprite.picture = RgbaPicture(64, 24);
        if (g == 5)
            Fill(sprite.picture, 2, 8, 62, 16, {230, 200, 60});
        else
            for (int k = 0; k < g; ++k)
                Disc(sprite.picture, 8 + 15.5 * k, 12, 6, {240, 240, 250});
        sprite.hotX = 32;
        sprite.hotY = 12;
        sprites.push_back(std::move(sprite));
    }
    SprTool::BankOptions options;
    options.hotSpots = true;
    SprTool::WriteBank(path.string(), sprites, options);
}

void WritePuzzleSounds(const fs::path& apc) {
    // The marbles: taken or put, refused, a board solved.
    WriteTones(apc / "sound100.apc", {880, 990});
    WriteTones(apc / "sound101.apc", {523, 1046});
    WriteTones(apc / "sound102.apc", {220, 180});
    // The skull's relic, the cross hung and any click on the wall, a statuette put down, the chest's steps.
    WriteTones(apc / "sound007.apc", {330, 440});
    WriteTones(apc / "sound008.apc", {660, 880});
    WriteTones(apc / "sound009.apc", {440, 440});
    WriteTones(apc / "sound202.apc", {392, 494});
    for (int step = 1; step <= 4; ++step)
        WriteTones(apc / ("sound21" + std::to_string(step) + ".apc"), {300.0 + 50 * step, 350.0 + 50 * step});
    WriteTones(apc / "cine024.apc", {196, 262});
    WriteTones(apc / "cine025.apc", {262, 196});
}

} // namespace

WrittenDescriptions PuzzleDescriptions() {
    return {{"Enigmes.wam", "world1_puzzles", EnigmesDescription()}};
}

void WritePuzzleViews(const fs::path& outFolder) {
    const std::vector<SceneView> views = WriteSceneFile(outFolder, PuzzleDescriptions()[0]);
    WriteMarblesBank(outFolder / "install" / "spr" / "sprboul.spr");
    const fs::path data = outFolder / "disc1" / "datas_t2";
    WriteViewPanoramas(views, kPuzzleLooks, data / "warp");
    WritePuzzleAnimations(data / "spw");
    WritePuzzleSounds(data / "apc");
    WriteVideo(data / "hnm" / "cine024.hnm", VideoFrames("title", 8, "PONT"));
    WriteVideo(data / "hnm" / "cine025.hnm", VideoFrames("title", 8, "PONT BAISSE"));
}

} // namespace Velkgen::World1
