// The second game's sample world: built from the text descriptions in tools/world2/world and from
// pictures, fonts and sprite banks made here, into <out>/install (what an installer puts beside the
// program) and <out>/disc (the data disc); and the installer that makes a folder the program's folder.
#pragma once

#include "tools/staged_world/running_game.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Velkgen::World2 {

// A fault of a description, told as "FILE:LINE: error: TEXT".
struct DescriptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The folder of the descriptions in the source tree.
std::string DescriptionFolder(const std::string& sourceRoot);

// A description's text as the game reads it: Windows-1252 with CR-LF line ends. Throws
// std::runtime_error naming the line and the character that Windows-1252 does not have.
std::string ToGameText(const std::string& utf8);

// A JPEG file of the RGB picture (8 bits a component, rows top to bottom), made with libjpeg.
std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint8_t>& rgb, int width, int height,
                                     int quality = 90);

// The TrueType face the world's fonts are drawn from.
inline constexpr const char* kFontFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The face and em (in pixels) of the icon bar's words: bold, its capitals 10 pixels high.
inline constexpr const char* kButtonFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr std::int32_t kButtonWordSize = 14;
// The condensed face of the first font, the menus' and lists': large enough that its words fill the menus'
// rows, narrow enough that the longest option still fits the page.
inline constexpr const char* kMenuFontFace = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";
// The faces and ems (in pixels) of the six fonts "font01.vkf" to "font06.vkf".
inline constexpr const char* kFontFaces[6] = {kMenuFontFace, kFontFace, kFontFace,
                                              kFontFace,     kFontFace, kFontFace};
inline constexpr std::int16_t kFontSizes[6] = {22, 12, 14, 20, 16, 24};

// Takes a warning about a description, "FILE:LINE: warning: TEXT".
using Warn = std::function<void(const std::string&)>;

// Writes <out>/install and <out>/disc: beside them first, put in their place once the build succeeds, so
// that a failed build leaves the previous world whole. Every name one description uses that another must
// define is resolved over the whole world (world2_references.h). Throws DescriptionError naming the
// description's file and line of a fault, std::runtime_error naming what could not be written. Warnings
// go to warn once the world is built (standard error without one). Refused before anything is done while
// the game plays from or reads its disc from inside out (naming it).
void BuildWorld(const std::string& descriptions, const std::string& out, const Warn& warn = {});

// The game that plays the world, as a build or an install finds it playing (tools/staged_world/
// running_game.h).
const Tools::GameOnDisk& PlayingGame();

// For tests of what the build refuses: the descriptions checked and resolved as BuildWorld does, against
// the files of WORLD, a world built before from descriptions that write the same files; nothing is written.
void CheckAgainstWorld(const std::string& descriptions, const std::string& world, const Warn& warn = {});

// The game's registry key and the values an installer writes when the key is absent.
inline constexpr const char* kRegistryKey = "Software\\Velk\\Nelom\\1.0";
inline constexpr const char* kDiscDrive = "d:\\";

// Makes the target folder the program's folder: the install's folders under Data written beside their
// places and put in them once whole (the player's saves stay), the program linked in as "nelom", and the
// registry key written when it is absent (the five settings' defaults and "CDRom", the first disc drive). The
// user's settings are left alone: the one who starts the game names the disc
// (VELKGEN_DISC_DRIVES=<world>/disc), so that two folders never point each other at their discs. Throws
// std::runtime_error on what could not be done, and before anything is done when the program is not an
// executable file, when a build of the world runs, or when the game plays from the target (naming either).
// The target is kept for OlderInstalls.
void InstallWorld(const std::string& world, const std::string& target, const std::string& program);

// What a build of the world says once written of each folder it was installed in that still holds an
// install (kept in WORLD.installs, beside it) other than this build's: the install plays the previous build
// until installed again.
std::vector<std::string> OlderInstalls(const std::string& world);

} // namespace Velkgen::World2
