// The largest file of each kind the games read: what its format can hold and the game can use. A reader
// asks before it reads or allocates anything by a file's size; a file past its kind's bound is named once,
// with its size and the bound, and the reader leaves it out. docs/damage.md lists this table.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct FileBound {
    std::uint64_t bytes;
    const char* what; // the kind as the warning names it: "a sound", "the registry"
    // A file the game cannot go on without: the warning says so, and its reader's caller stops.
    bool needed = false;
    // A player's file the game would write: it is left as it is, and the warning says so.
    bool kept = false;
};

inline constexpr std::uint64_t kKilobyte = 1024;
inline constexpr std::uint64_t kMegabyte = 1024 * kKilobyte;

namespace bounds {

// A player's own files of a few lines, and the game's small lists.
inline constexpr std::uint64_t kSmallText = 1 * kMegabyte;
// A text the game reads whole or line by line: many times the longest any world holds.
inline constexpr std::uint64_t kText = 16 * kMegabyte;
// A picture read whole: a face or a screen of 2048 x 2048 at 32 bits is 16 MB; the coded kinds are smaller.
inline constexpr std::uint64_t kPicture = 64 * kMegabyte;
// A bank of sprites or of animation frames read whole.
inline constexpr std::uint64_t kBank = 128 * kMegabyte;
// A streamed file (a music, a video, a movie): its reader seeks and counts with signed 32-bit offsets.
inline constexpr std::uint64_t kStreamed = 0x7fffffff;

// Both games.
inline constexpr FileBound kSettings{kSmallText, "the settings file", false, true};
inline constexpr FileBound kRegistry{kSmallText, "the registry", false, true};
// A TrueType face: the largest of whole writing systems are some tens of MB.
inline constexpr FileBound kTrueTypeFont{64 * kMegabyte, "a font", true};

// The headless back end's input events.
inline constexpr FileBound kInputScript{kText, "the input file"};

// The first game.
inline constexpr FileBound kConfiguration{kSmallText, "the configuration file", false, true};
inline constexpr FileBound kFontList{kSmallText, "the font list"};
inline constexpr FileBound kNameDefinitions{kText, "the name definitions", true};
inline constexpr FileBound kMessages{kText, "the messages"};
inline constexpr FileBound kMenuTexts{kText, "the menu texts"};
inline constexpr FileBound kCreditsPage{kText, "a credits page"};
inline constexpr FileBound kDialogueTexts{kText, "the dialogue texts", true};
inline constexpr FileBound kDialogueScript{kText, "the dialogues' commands", true};
inline constexpr FileBound kDialogueInfo{kText, "the dialogues' informations"};
inline constexpr FileBound kPuzzleFile{kPicture, "a puzzle's file"};
inline constexpr FileBound kSceneFile{kPicture, "a scene file"};
inline constexpr FileBound kDatabase{kPicture, "a 3D file"};
inline constexpr FileBound kTexture{kPicture, "a texture"};
inline constexpr FileBound kDepthImage{kPicture, "a depth image"};
inline constexpr FileBound kMenuPicture{kPicture, "a menu picture"};
inline constexpr FileBound kPanoramaFace{kPicture, "a panorama face"};
inline constexpr FileBound kSpriteBank{kBank, "a sprite bank"};
inline constexpr FileBound kAnimationBank{kBank, "an animation bank"};
inline constexpr FileBound kPanoramaFile{kPicture, "a panorama"};
inline constexpr FileBound kVideo{kStreamed, "a video"};

// The second game.
inline constexpr FileBound kVariables{kText, "the script's variables"};
inline constexpr FileBound kDefinitions{kText, "the definitions", true};
inline constexpr FileBound kMessageTable{kText, "the message texts", true};
inline constexpr FileBound kCollectedTexts{kText, "the collected texts", true};
inline constexpr FileBound kLegends{kText, "the legends", true};
inline constexpr FileBound kDialogueFile{kText, "the dialogue texts", true};
inline constexpr FileBound kAmbienceTable{kText, "the ambience table", true};
inline constexpr FileBound kMusicList{kText, "the music list", true};
inline constexpr FileBound kMovieList{kSmallText, "a movie list"};
inline constexpr FileBound kScript{kText, "a script", true};
inline constexpr FileBound kGameText{kText, "a text"};
inline constexpr FileBound kCreditsText{kText, "the credits text"};
inline constexpr FileBound kEncyclopaediaIndex{kText, "the encyclopaedia index"};
inline constexpr FileBound kEncyclopaediaPages{kText, "the encyclopaedia pages", true};
inline constexpr FileBound kDemoText{kText, "the demo screen's text"};
inline constexpr FileBound kBitmapFont{16 * kMegabyte, "a font", true};
inline constexpr FileBound kGamePicture{kPicture, "a picture"};
inline constexpr FileBound kPanorama{kPicture, "a panorama"};
inline constexpr FileBound kGameSpriteBank{kBank, "a sprite bank"};
// An animation bank, and what a packed one unpacks to: 64 MB, as its unpacker takes.
inline constexpr FileBound kGameAnimationBank{64 * kMegabyte, "an animation bank"};
inline constexpr FileBound kPackedAnimationBank{64 * kMegabyte + 4, "a packed animation bank"};
inline constexpr FileBound kStreamedSound{kStreamed, "a streamed sound"};
// A WAV sound: its chunks' sizes are 32-bit, and the game counts them as int32.
inline constexpr FileBound kWavSound{kStreamed, "a sound"};
// A font's glyph-offset table: four bytes for each of at most 65536 glyphs.
inline constexpr FileBound kFontTable{256 * kKilobyte, "a font's table"};
inline constexpr FileBound kMovie{kStreamed, "a movie"};
inline constexpr FileBound kSave{kText, "a save"};

// The table docs/damage.md shows: which files each bound stands for.
struct BoundRow {
    const char* game; // "both", "first" or "second"
    const char* files;
    const FileBound* bound;
    // Where the game cannot go on without one of a kind it goes on without elsewhere (NeededFiles).
    const char* stopsFor = nullptr;
};
inline constexpr BoundRow kTable[] = {
    {"both", "settings.conf", &kSettings},
    {"both", "registry.txt", &kRegistry},
    {"both", "the headless back end's input file", &kInputScript},
    {"first", "loc/*.ttf", &kTrueTypeFont},
    {"first", "tolvar2.cfg", &kConfiguration},
    {"first", "loc/Font.txt", &kFontList},
    {"first", "scenar/defnames.con", &kNameDefinitions},
    {"first", "loc/messages.txt", &kMessages},
    {"first", "loc/menu.txt", &kMenuTexts},
    {"first", "loc/credits.txt", &kCreditsPage},
    {"first", "loc/dial*.txt", &kDialogueTexts},
    {"first", "scenar/com*.txt", &kDialogueScript},
    {"first", "scenar/info*.txt", &kDialogueInfo, "a dialogue's line"},
    {"first", "a puzzle's river, web and depth renders", &kPuzzleFile, "the river and the web"},
    {"first", "wam/*.wam (and the records it asks for)", &kSceneFile, "the scene the player enters"},
    {"first", "3d/**.db, 3d/dial/*", &kDatabase},
    {"first", "a 3D database's TGA maps", &kTexture},
    {"first", "a puzzle's depth images (.zbf)", &kDepthImage},
    {"first", "spr/menu/*.tga", &kMenuPicture},
    {"first", "warp/*.tga", &kPanoramaFace},
    {"first", "spr/**.spr", &kSpriteBank},
    {"first", "spw/**", &kAnimationBank, "a puzzle or a script that looks for its animations"},
    {"first", "warp/*.hnm", &kPanoramaFile},
    {"first", "hnm/**", &kVideo},
    {"second", "Nelom.var", &kVariables},
    {"second", "Nelom.def", &kDefinitions},
    {"second", "Nelom.msg", &kMessageTable},
    {"second", "Nelom.min", &kCollectedTexts},
    {"second", "Nelom.Leg", &kLegends},
    {"second", "Nelom.dlg", &kDialogueFile},
    {"second", "Nelom.amb", &kAmbienceTable},
    {"second", "Nelom.mus", &kMusicList},
    {"second", "FMV/*.lst", &kMovieList},
    {"second", "*.scp", &kScript},
    {"second", "Nelom.crd and other text tables", &kGameText},
    {"second", "Nelom.cr0", &kCreditsText},
    {"second", "nelom.dei", &kEncyclopaediaIndex},
    {"second", "Nelom.dem", &kEncyclopaediaPages},
    {"second", "Demo.txt", &kDemoText},
    {"second", "Font/*.vkf", &kBitmapFont},
    {"second", "Game/*.wa2", &kSceneFile, "the new game's first scene, and the one -wa2 names"},
    {"second", "*.jpg, *.tga", &kGamePicture, "the main menu's picture with no game beneath it"},
    {"second", "warp/*.jp6 and panorama files", &kPanorama},
    {"second", "*.spr", &kGameSpriteBank, "the main menu's banks with no game beneath it"},
    {"second", "*.spw", &kGameAnimationBank},
    {"second", "*.spz", &kPackedAnimationBank},
    {"second", "a streamed sound (.apc)", &kStreamedSound},
    {"second", "*.wav", &kWavSound},
    {"second", "Font/*.vki", &kFontTable},
    {"second", "FMV/*.hnm, *.hns", &kMovie},
    {"both", "save/*.SAV, Savegame/*", &kSave},
};

} // namespace bounds

// While one lives, the files this thread reads are ones its caller cannot go on without (the scene the
// player enters, a puzzle's own file, the main menu's picture): whether the game can go on depends on which
// file of a kind it is and where the player is, which the caller knows and the kind does not. One made with
// false marks a caller's reads that it goes on without, within a wider one; a needed kind stays needed.
class NeededFiles {
public:
    explicit NeededFiles(bool needed = true);
    ~NeededFiles();
    NeededFiles(const NeededFiles&) = delete;
    NeededFiles& operator=(const NeededFiles&) = delete;

private:
    bool was_;
};
// Whether the game cannot go on without a file of the kind read here: a needed kind, or within NeededFiles.
bool NeededHere(const FileBound& bound);
// What the game does without a file of the kind read here: "the game goes on without it", "the game cannot
// go on without it", or "the game goes on without it and leaves it as it is".
std::string WithoutIt(const FileBound& bound);

// The warning for a file of that size past the bound: "name holds N bytes, more than the L bytes what can
// use: " and what the game does without it (WithoutIt).
std::string TooLargeWarning(const std::string& name, std::uint64_t size, const FileBound& bound);

} // namespace platform
