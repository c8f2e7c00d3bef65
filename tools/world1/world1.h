// The first game's sample world, built from the text descriptions of tools/world1/data.
//
// world.txt lists what is written (see its head for the lines): the scene files (velk_wam texts), the
// scenario and language texts, fonts, sprite banks, and on the data discs the panoramas (each face a
// colour and a label, with the view's click zones drawn where they lie), sounds and music made of
// tones, videos, travel-video overlays, view animations and the sample 3D data. Every disc gets its
// marker file, so that the game tells the four discs apart.
//
//   OUT/install   wam, scenar, loc, spr: copied into the game's working folder as an installer would
//   OUT/disc1..4  datas_t2\...: the folders that stand for the data discs
#pragma once

#include "tools/hnm/picture.h"
#include "tools/staged_world/running_game.h"

#include <array>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velkgen::World1 {

inline constexpr int kDiscCount = 4;
inline constexpr int kFaceSize = 512;

// The cube's faces as the game numbers them: 0 ft, 1 bk, 2 up, 3 dn, 4 lf, 5 rt.
inline constexpr std::array<const char*, 6> kFaceCodes = {"ft", "bk", "up", "dn", "lf", "rt"};
// The face whose left edge meets the right edge of each face on the horizon (ft, bk, lf and rt turn
// round; up and dn have none).
inline constexpr std::array<int, 6> kFaceOnTheRight = {5, 4, -1, -1, 0, 1};

struct Direction {
    double x = 0, y = 0, z = 0;
};

// The direction from the cube's centre through the point (u, v) of a face, both 0..1 from the face's
// top-left corner; x grows to the right of the front face, y downward, z ahead.
Direction FaceDirection(int face, double u, double v);
// The face a direction meets and the point (u, v) on it.
int FacePoint(const Direction& d, double* u, double* v);

struct Zone {
    int type = 0;
    int id = 0;
    std::string name;
    std::vector<Direction> points;
    int line = 0; // of its record in the description
};

// A view of a scene description: its panorama name, id and click zones in file order.
struct SceneView {
    std::string name;
    int id = 0;
    std::vector<Zone> zones;
};

// The views of a velk_wam description, with the zones and points under each.
std::vector<SceneView> ReadSceneViews(const std::string& description);

// Whether a direction lies inside a zone: on the inner side of every edge, as the game's hit test has
// it (the points go clockwise as the player sees them).
bool InsideZone(const Zone& zone, const Direction& d);
// The sum of a zone's points: the direction of its middle.
Direction ZoneCentre(const Zone& zone);

// A face cut from an equirectangular panorama, twice as wide as high: longitude -180 to 180 degrees from
// its left edge to its right, the front face's middle at the picture's middle, latitude 90 to -90 degrees
// from top to bottom. Each pixel is the panorama's at its direction, between the four nearest.
HnmTool::RgbPicture FaceOfPanorama(const HnmTool::RgbPicture& panorama, int face);

// The name of a face of a view without a panorama file: the view's name with the face's code before its
// four digits, and the extension .tga ("tv0093.hnm" gives "tvft0093.tga" for ft).
std::string TgaFaceName(const std::string& view, const char* code);

// Writers the parts of the world share: a file's bytes (its folders made), a panorama of six faces in
// the game's order (kFaceCodes), a 640 x 480 video of key frames.
void WriteBytes(const std::filesystem::path& path, const void* data, std::size_t size);
template <typename Container> void WriteBytes(const std::filesystem::path& path, const Container& bytes) {
    WriteBytes(path, bytes.data(), bytes.size());
}
void WritePanorama(const std::filesystem::path& path, const std::array<HnmTool::RgbPicture, 6>& faces);
void WriteVideo(const std::filesystem::path& path, const std::vector<HnmTool::RgbPicture>& pictures);

// A description a builder of views writes from its code rather than from a file of the descriptions' folder:
// the installed file it becomes ("Enigmes.wam", "chapi200.con"), the writer ("world1_puzzles") and its text.
// The table of what refers to what walks them beside the descriptions.
struct WrittenDescription {
    std::string file;
    std::string writer;
    std::string text;
};
using WrittenDescriptions = std::vector<WrittenDescription>;

// What each builder of views below writes from, and all of them.
WrittenDescriptions PuzzleDescriptions();
WrittenDescriptions VariablePuzzleDescriptions();
WrittenDescriptions RandomPuzzleDescriptions();
WrittenDescriptions SpiderDescriptions();
WrittenDescriptions DescriptionsWrittenByCode();

// The views of the first game's puzzles (tools/world1/world1_puzzles.cpp): the scene file "Enigmes.wam"
// reached from the tower, its panoramas, view animations, sprite bank, sounds and videos.
void WritePuzzleViews(const std::filesystem::path& outFolder);

// The views of the puzzles kept in script variables (tools/world1/world1_var_puzzles.cpp): the scene
// files "Mysteres.wam", reached from the tower, and "Voiles.wam", their panoramas, view animations, the
// rod's sprite bank and the sounds.
void WriteVariablePuzzleViews(const std::filesystem::path& outFolder);
// The description (tools/dialogue) of the poet's dialogues in the puzzles kept in variables: dialogue 89 + n
// describes the blackbird's song n, in one reply spoken over the panorama.
std::string PoetDialogues();

// The views of the puzzles driven by the game's random numbers (tools/world1/world1_random_puzzles.cpp):
// the scene file "Abimes.wam", reached from the tower's floor, with an edge row of each maze of the
// souls' labyrinth and the octopus's view, their panoramas, view animations, the crosshair's bank, the
// sounds, and the two chapters of the fight's outcome.
void WriteRandomPuzzleViews(const std::filesystem::path& outFolder);
// The spider web (tools/world1/world1_spider.cpp): the scene file "Toile.wam" reached from the tower, its
// shared panoramas, the web file and the actors' databases of the 3D folder "pz_araig", the catch's and the
// sword's videos and the pickups' sounds.
void WriteSpiderViews(const std::filesystem::path& outFolder);
// The canoe's data (tools/world1/world1_canoe.cpp) for its view, which pirogue.wam.txt describes: the
// canoe's river, tiles, depth renders, sprite banks, databases and sounds.
void WriteCanoeViews(const std::filesystem::path& outFolder);

// The description (tools/dialogue) of the greenhouse's dialogues, 20 over its video and 21 with DS on
// screen (tools/world1/world1_greenhouse.cpp). Both join the sample dialogue in the world's dialogue
// files, which the item "dialogue" of world.txt writes.
std::string GreenhouseDialogues();

// Faults of the descriptions, one a line, each "FILE:LINE: error: ..." naming the description's file (under
// the descriptions' folder as given) and line.
struct DescriptionFaults : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The game that plays the world, as a build finds it playing (tools/staged_world/running_game.h).
const Tools::GameOnDisk& PlayingGame();

// Builds the world beside OUT's install and discs and puts it in their place once whole, so that a build
// that fails leaves the previous world as it was. Every name, number and file one description uses is
// resolved over the whole world (tools/world1/world1_references.h): what is broken throws
// DescriptionFaults; what the game would take but a modder likely did not mean (a door to a view its scene
// file does not have, not marked intended) is given in warnings, "FILE:LINE: warning: ...". A line a
// description item cannot take throws DescriptionFaults with that one report; other faults throw
// std::runtime_error naming the file, or the two sources that would write one file; refused before anything
// is done while the game plays from or reads a disc from inside OUT (naming it).
void BuildWorld(const std::filesystem::path& dataFolder, const std::filesystem::path& outFolder,
                std::vector<std::string>* warnings = nullptr);
// The same, with a call on the written world before the game's readers read it back (tools/world1/
// world1_read_back.h): a test damages a file there to see it refused at the line that wrote it.
void BuildWorld(const std::filesystem::path& dataFolder, const std::filesystem::path& outFolder,
                std::vector<std::string>* warnings,
                const std::function<void(const std::filesystem::path& world)>& beforeReadBack);

// For tests that build many worlds: the views the builder's own code writes (the puzzles', the spider
// web's, the canoe's), the same in every world, are written into FOLDER by the first build that finds them
// missing there and copied from it by every build after, in this process or another given the same folder.
void KeepCodeViewsIn(const std::filesystem::path& folder);

} // namespace Velkgen::World1
