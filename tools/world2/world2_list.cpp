/*
 * Turns world.txt into a ListedWorld and checks that its parts fit together. ReadWorldList handles
 * one statement at a time: it checks the words, reads the files they name, and queues a writer
 * that holds all it needs. WriteListedItems later runs those writers in the list's order, so a
 * fault found while reading leaves nothing written. The scene records and the page text are kept
 * beside the writers, for PlaceViews, SectionViews, CheckWays and CheckPageLinks, which look
 * across items. A fault of the list is raised as a LineError and reported against world.txt; one
 * inside a description names that description.
 */
#include "tools/world2/world2_list.h"

#include "game2/core/tga_pixels.h"
#include "platform/code_page.h"
#include "tools/code_page/code_page.h"
#include "tools/command_line/command_line.h"
#include "tools/command_line/item_words.h"
#include "tools/description_lines.h"
#include "tools/hnm/movie_writer.h"
#include "tools/hypertext/hypertext_writer.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_animations.h"
#include "tools/world2/world2_encyclopedia.h"
#include "tools/world2/world2_files.h"
#include "tools/world2/world2_menus.h"
#include "tools/world2/world2_movies.h"
#include "tools/world2/world2_picture_files.h"
#include "tools/world2/world2_sounds.h"
#include "tools/world2/world2_views.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;
namespace st = scene_tool;

namespace Velkgen::World2 {

namespace {

// Carries a message without a place. ForEachStatement is given this type, and ReadWorldList turns
// the error text it hands back into a report on world.txt, so code that knows only a word of the
// list can throw it.
struct LineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int Number(const std::string& word, int low, int high, const char* what) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    const long value = std::strtol(word.c_str(), &end, 10);
    // The whole word must be used up: "12a" stops at the a and is refused, not taken as 12.
    if (word.empty() || *end != '\0' || errno != 0)
        throw LineError(std::string(what) + " is not a number: " + word + Tools::CutFileNameHint(word));
    if (value < low || value > high)
        throw LineError(std::string(what) + " " + word + " is outside " + std::to_string(low) + "-" +
                        std::to_string(high));
    return static_cast<int>(value);
}

double Decimal(const std::string& word, double low, double high, const char* what) {
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0')
        throw LineError(std::string(what) + " is not a number: " + word);
    // Written as a negated test so that "nan", which strtod accepts, is refused: it fails both
    // comparisons. An overflow gives infinity and falls outside the range too.
    if (!(value >= low && value <= high)) {
        std::ostringstream range;
        range << what << " " << word << " is outside " << low << "-" << high;
        throw LineError(range.str());
    }
    return value;
}

// A name an item writes, as the game reads it from its folder (where): a plain file name.
std::string FileName(const std::string& word, const std::string& where) {
    // Both separators are refused, and the two dot names as well, so the word can be joined to an
    // output folder without leaving it.
    if (word.find_first_of("/\\") != std::string::npos || word == "." || word == "..")
        throw LineError(
            "the file the game reads is named without folders: " + platform::AnsiCodePageToUtf8(word) +
            " is written into " + where + " (the files an item reads may be in folders)");
    return word;
}

// A modder's file an item reads, named by a word of the list in the game's code page: its name on the disk
// is UTF-8, as the list was, from the descriptions' folder, in folders of it or not ('/' or '\\' between
// them). A name that leads out of that folder is refused, and one that a link leads out of is warned of:
// either would make the world depend on what lies outside it.
fs::path InputFile(const fs::path& descriptions, const std::string& word, std::string& warning) {
    // The word is turned back into UTF-8 first, because the list was converted to the game's code
    // page before it was split into words.
    const Tools::NameWithin name = Tools::ReadNameWithin(
        descriptions, "the file", platform::AnsiCodePageToUtf8(word), "the descriptions' folder");
    if (!name.fault.empty())
        throw LineError(name.fault);
    // Set on each successful call, to an empty string when there is nothing to warn of; the caller
    // tests for that.
    warning = name.warning;
    return descriptions / name.path;
}

// The face an animation's pictures lie on, by its letters.
int FaceNumber(const std::string& word) {
    // The order is the numbering: ft is 0, up is 2 and rt is 5. Moving an entry would put
    // animations on another face.
    constexpr const char* kFaces[] = {"ft", "bk", "up", "dn", "lf", "rt"};
    for (int face = 0; face < 6; ++face)
        if (word == kFaces[face])
            return face;
    throw LineError("a face is ft, bk, up, dn, lf or rt, not " + word);
}

// Hands back the word it was given, by reference, so the result lives only as long as the word;
// callers that keep it copy it. The comparison is exact, and "music" is refused.
const std::string& SoundFolder(const std::string& word) {
    if (word != "Music" && word != "Sound" && word != "Dialog")
        throw LineError("a sound's folder is Music, Sound or Dialog, not " + word);
    return word;
}

// Maps the list's word to the format that the face writers take. The words are matched exactly, in
// lower case.
PanoramaKind Kind(const std::string& word) {
    if (word == "jpg")
        return PanoramaKind::SixJpg;
    if (word == "jp6")
        return PanoramaKind::Jp6;
    if (word == "tga")
        return PanoramaKind::SixTga;
    if (word == "pano")
        return PanoramaKind::PanoramaFile;
    throw LineError("a view's panorama is jpg, jp6, tga or pano, not " + word);
}

// A description the list names: one past its bound is refused at the list's line.
std::string ListedFile(const fs::path& path) {
    // Only the size fault changes its type here; other read errors pass through and are placed by
    // the caller.
    try {
        return ReadFile(path);
    } catch (const Tools::InputTooLarge& e) {
        throw LineError(e.what());
    }
}

// The description's text in Windows-1252, naming its file and line when it cannot be.
std::string GameText(const fs::path& path) {
    try {
        return Tools::Utf8ToWindows1252(ListedFile(path));
    } catch (const LineError&) {
        // LineError is a runtime_error as well, so it needs its own handler ahead of the general
        // one. Without it, an oversized file would be reported against the description instead of
        // the list.
        throw;
    } catch (const std::runtime_error& e) {
        throw LineFault(path, e.what());
    }
}

ListedScene ReadScene(const std::string& file, const fs::path& description) {
    ListedScene scene;
    scene.file = file;
    scene.description = description;
    // The scene is compiled while the list is being read, so a bad description stops the build
    // before any output. Bytes and records come from the same result: the bytes are written, the
    // records serve the later checks.
    const st::DescriptionResult result = st::BuildFromDescription(GameText(scene.description));
    if (!result.ok)
        throw LineFault(scene.description, result.error);
    scene.bytes = result.bytes;
    scene.records = result.records;
    return scene;
}

// Nelom.dem and nelom.dei; the pages of three letters or fewer (the root, its tabs and its subjects) are
// left out of the alphabetical index.
void WritePages(const std::vector<Tools::HyperTextPage>& pages, const fs::path& game) {
    WriteFile(game / "Nelom.dem", ToGameText(Tools::HyperTextFileText(pages, false)));
    std::vector<std::string> upper;
    // The test is on the key's length alone: "IDX" is left out, and a key of four letters is
    // indexed.
    for (const Tools::HyperTextPage& page : pages)
        if (page.key.size() <= 3)
            upper.push_back(page.key);
    WriteFile(game / "nelom.dei",
              ToGameText(Tools::HyperTextIndexText(Tools::HyperTextIndexEntries(pages, upper), false)));
}

} // namespace

// Reads and checks the whole list and returns what is to be written, without writing anything
// itself. The first fault ends the reading with an exception, so a returned world had every item
// accepted. Links between items are not looked at here, since an item may refer to one further
// down the list; the Check functions do that on the finished world.
ListedWorld ReadWorldList(const fs::path& descriptions) {
    const fs::path list = descriptions / "world.txt";
    const std::string text = GameText(list);
    ListedWorld world;
    // These four are references into the returned world, so filling them fills it.
    std::map<std::string, int>& written = world.itemLines;
    std::set<std::string>& pictures = world.pictures;
    fs::path& pagesFile = world.pagesFile;
    std::string& pagesText = world.pagesText;
    std::string error;
    const bool taken = description_text::ForEachStatement<LineError>(
        text, error, [&](const std::string& keyword, const std::vector<std::string>& words, int line) {
            // The count leaves out the keyword: "scene FILE DESCRIPTION" is two words. It has to
            // run before any words[n] is read, as it is what proves the index valid.
            auto expect = [&](std::size_t count, const char* usage) {
                if (words.size() != count)
                    throw LineError(
                        std::string("expected ") + usage +
                        (words.size() > count ? " (a word too many: a file name holds no blank)" : ""));
            };
            // Each file is written once, names compared as the game finds them.
            auto once = [&](const std::string& file) {
                // emplace leaves an existing entry alone, so on a clash first->second is still the
                // line of the earlier item. Names are lowered first: "Court.wa2" and "COURT.WA2"
                // are one file.
                const auto [first, added] = written.emplace(Lower(file), line);
                if (!added)
                    throw LineError(file + (file.rfind("the faces of ", 0) == 0 ? " are" : " is") +
                                    " written twice (first at " + list.string() + ":" +
                                    std::to_string(first->second) + "): the later would replace the first");
            };
            // A modder's file the item reads.
            auto input = [&](const std::string& word) {
                std::string warning;
                fs::path path = InputFile(descriptions, word, warning);
                // A warning is kept with the list's line and reading goes on; only a refused name
                // throws.
                if (!warning.empty())
                    world.warnings.push_back(LineReport(list, line, warning, true));
                return path;
            };
            if (keyword == "scene") {
                expect(2, "scene FILE DESCRIPTION");
                once("Data\\Game\\" + FileName(words[0], "the install's Data\\Game"));
                // The name is claimed before the description is read, so a repeated item is
                // reported as such even when its description is bad too.
                const ListedScene scene = ReadScene(words[0], input(words[1]));
                world.scenes.push_back(scene);
                // The scene is captured by value: this local ends with the statement, while the
                // writer runs after the whole list has been read.
                world.writers.push_back([scene](const fs::path& game, const fs::path&) {
                    WriteFile(game / scene.file, scene.bytes);
                });
            } else if (keyword == "view") {
                expect(5, "view CODE KIND R G B");
                const std::array<int, 3> tint = {Number(words[2], 0, 255, "red"),
                                                 Number(words[3], 0, 255, "green"),
                                                 Number(words[4], 0, 255, "blue")};
                const std::string code = FileName(words[0], "the disc's Data\\Warp");
                const PanoramaKind kind = Kind(words[1]);
                // One key stands for all the faces of a code, and viewfiles uses the same key, so
                // the two kinds of item cannot both supply a view.
                once("the faces of " + code);
                // The code is kept with its line, so that a later report on the view can point
                // into the list.
                world.views.emplace_back(code, line);
                world.writers.push_back([code, kind, tint](const fs::path&, const fs::path& disc) {
                    WriteFaces(disc / "Data" / "Warp", code, tint, kind);
                });
            } else if (keyword == "viewfiles") {
                expect(8, "viewfiles CODE KIND FRONT BACK UP DOWN LEFT RIGHT");
                const std::string code = FileName(words[0], "the disc's Data\\Warp");
                const PanoramaKind kind = Kind(words[1]);
                once("the faces of " + code);
                world.views.emplace_back(code, line);
                std::array<fs::path, 6> files;
                // The faces follow two leading words, so face 0 is words[2] and face 5 is
                // words[7], in the order of the usage text.
                for (std::size_t face = 0; face < 6; ++face)
                    files[face] = input(words[face + 2]);
                // Read now, so that a face it cannot take is told at this line.
                std::array<HnmTool::RgbPicture, 6> faces;
                try {
                    faces = ReadFaceFiles(files);
                } catch (const std::runtime_error& e) {
                    throw LineError(e.what());
                }
                // A panorama file has a fixed face size, so pictures of another width are refused
                // here, at the item's line, instead of when the world is written.
                const int side = FaceSize(PanoramaKind::PanoramaFile);
                if (kind == PanoramaKind::PanoramaFile && faces[0].width != side)
                    throw LineError("the faces are " + std::to_string(faces[0].width) + " x " +
                                    std::to_string(faces[0].height) + ", and a panorama file's are " +
                                    std::to_string(side) + " x " + std::to_string(side));
                // The decoded pictures travel in the writer, so the modder's files are not opened
                // a second time.
                world.writers.push_back([code, kind, faces](const fs::path&, const fs::path& disc) {
                    WritePanorama(disc / "Data" / "Warp", code, faces, kind);
                });
            } else if (keyword == "pages") {
                expect(1, "pages DESCRIPTION");
                // The key is fixed, which limits a list to one pages item.
                once("Data\\Game\\Nelom.dem");
                pagesFile = input(words[0]);
                // The text is kept as read, next to its path, because CheckPageLinks searches it
                // for the line of a faulty page.
                pagesText = ListedFile(pagesFile);
                try {
                    world.pages = Tools::ParseHyperTextDescription(pagesText);
                } catch (const std::runtime_error& e) {
                    throw LineFault(pagesFile, e.what());
                }
                // The pages are copied into the writer; world.pages stays available to the caller.
                world.writers.push_back([pages = world.pages](const fs::path& game, const fs::path&) {
                    WritePages(pages, game);
                });
            } else if (keyword == "sound") {
                expect(7, "sound FOLDER FILE SECONDS LEFT RIGHT LEVEL CHANNELS");
                // Called for its check alone, and before words[0] becomes part of a path.
                SoundFolder(words[0]);
                const std::string file = FileName(words[1], "the disc's Data\\" + words[0]);
                once("Data\\" + words[0] + "\\" + file);
                SoundTones tones;
                // Bounds are checked word by word, so the message names the first value that is
                // out of range; a length of 0 is refused, while a level of 0 is allowed.
                tones.seconds = Decimal(words[2], 0.01, 60, "the length");
                tones.left = Decimal(words[3], 1, 11025, "the left tone");
                tones.right = Decimal(words[4], 1, 11025, "the right tone");
                tones.level = Number(words[5], 0, 32767, "the level");
                tones.channels = Number(words[6], 1, 2, "the channels");
                const std::string folder = words[0];
                world.writers.push_back([folder, file, tones](const fs::path&, const fs::path& disc) {
                    WriteSound(disc / "Data" / folder / file, tones);
                });
            } else if (keyword == "soundfile") {
                expect(3, "soundfile FOLDER FILE WAV");
                const std::string folder = SoundFolder(words[0]);
                const std::string file = FileName(words[1], "the disc's Data\\" + folder);
                // The extension is compared in lower case, so "Voice.APC" passes and is written
                // with the name as given.
                if (Lower(fs::path(file).extension().string()) != ".apc")
                    throw LineError("a sound given by file is written as APC: " + file +
                                    " does not end in .apc");
                once("Data\\" + folder + "\\" + file);
                std::vector<std::uint8_t> apc;
                // Resolved outside the try, so that a refused name keeps its own message and is
                // not wrapped as a sound that cannot be taken.
                const fs::path wav = input(words[2]);
                try {
                    // Converted now and only written later, so a bad WAV file is told at its line
                    // before any output.
                    apc = ApcFromWav(wav);
                } catch (const EmptySound& e) {
                    // A voice of no length would show its line five seconds in silence: the description
                    // says so itself.
                    const std::string id = fs::path(file).stem().string();
                    throw LineError(
                        "the sound " + platform::AnsiCodePageToUtf8(words[2]) +
                        " cannot be taken: " + e.what() +
                        (folder == "Dialog"
                             ? ": leave the voice out and mark its line voiceless instead, a line \"; no "
                               "voice\" under [" +
                                   id + "] in Nelom.dlg"
                             : ": a sound of no length plays nothing; leave the item out"));
                } catch (const std::runtime_error& e) {
                    throw LineError("the sound " + platform::AnsiCodePageToUtf8(words[2]) +
                                    " cannot be taken: " + e.what());
                }
                world.writers.push_back([folder, file, apc](const fs::path&, const fs::path& disc) {
                    WriteFile(disc / "Data" / folder / file, apc);
                });
            } else if (keyword == "logo" || keyword == "counter") {
                // The two items differ in their numbers and writer, but share the name check, the
                // folder and the entry in world.movies.
                const bool logo = keyword == "logo";
                expect(logo ? 6 : 3, logo ? "logo FILE WIDTH HEIGHT R G B" : "counter FILE FRAMES BLUE");
                const std::string file = FileName(words[0], "the disc's Data\\FMV");
                once("Data\\FMV\\" + file);
                world.movies.insert(Lower(file));
                if (logo) {
                    // With the test below, the sizes that pass are multiples of 8: a width of 24
                    // is taken, 20 leaves 4 over and is refused.
                    const int w = Number(words[1], 16, 640, "the width"),
                              h = Number(words[2], 16, 480, "the height");
                    // The movie's pictures are coded in blocks of 8 x 8.
                    if (w % 8 != 0 || h % 8 != 0)
                        throw LineError("the logo is " + std::to_string(w) + " x " + std::to_string(h) +
                                        ", and a movie's pictures are made of 8 x 8 blocks");
                    const std::array<int, 3> colour = {Number(words[3], 0, 255, "red"),
                                                       Number(words[4], 0, 255, "green"),
                                                       Number(words[5], 0, 255, "blue")};
                    world.writers.push_back([file, w, h, colour](const fs::path&, const fs::path& disc) {
                        WriteLogoMovie(disc / "Data" / "FMV" / file, w, h, colour);
                    });
                } else {
                    const int frames = Number(words[1], 1, 20, "the frames"),
                              blue = Number(words[2], 0, 255, "blue");
                    world.writers.push_back([file, frames, blue](const fs::path&, const fs::path& disc) {
                        WriteCounterMovie(disc / "Data" / "FMV" / file, frames, blue);
                    });
                }
            } else if (keyword == "moviefile") {
                // Three fixed words and at least one frame; there is no upper count, so expect
                // cannot be used.
                if (words.size() < 4)
                    throw LineError("expected moviefile FILE FPS SOUND FRAME...");
                const std::string file = FileName(words[0], "the disc's Data\\FMV");
                once("Data\\FMV\\" + file);
                world.movies.insert(Lower(file));
                const int fps = Number(words[1], 1, HnmTool::kMovieMaxFrameRate, "the frames a second");
                // A lone dash means a silent movie and becomes an empty path, so a sound file
                // cannot be named just "-".
                const fs::path sound = words[2] == "-" ? fs::path() : input(words[2]);
                std::vector<fs::path> frames;
                // Frames keep the order of the list, and a file may be named more than once.
                for (std::size_t n = 3; n < words.size(); ++n)
                    frames.push_back(input(words[n]));
                std::vector<std::uint8_t> movie;
                try {
                    movie = MovieFromFiles(frames, fps, sound);
                } catch (const std::runtime_error& e) {
                    throw LineError(e.what());
                }
                world.writers.push_back([file, movie](const fs::path&, const fs::path& disc) {
                    WriteFile(disc / "Data" / "FMV" / file, movie);
                });
            } else if (keyword == "animationfile") {
                // Four fixed words and at least one frame picture.
                if (words.size() < 5)
                    throw LineError("expected animationfile FILE FACE LEFT TOP FRAME...");
                const std::string file = FileName(words[0], "the disc's Data\\Spw");
                if (Lower(fs::path(file).extension().string()) != ".spw")
                    throw LineError("an animation given by files is written as a bank: " + file +
                                    " does not end in .spw");
                once("Data\\Spw\\" + file);
                const int face = FaceNumber(words[1]);
                // Both are checked against 0-511 here; whether a frame fits from that corner is
                // left to AnimationFromFiles, whose fault is reported at the same line.
                const int left = Number(words[2], 0, 511, "the left"),
                          top = Number(words[3], 0, 511, "the top");
                std::vector<fs::path> frames;
                for (std::size_t n = 4; n < words.size(); ++n)
                    frames.push_back(input(words[n]));
                std::vector<std::uint8_t> bank;
                try {
                    bank = AnimationFromFiles(frames, face, left, top);
                } catch (const std::runtime_error& e) {
                    throw LineError(e.what());
                }
                // The finished bank is held by the writer, so writing it is a plain copy of bytes.
                world.writers.push_back([file, bank](const fs::path&, const fs::path& disc) {
                    WriteFile(disc / "Data" / "Spw" / file, bank);
                });
            } else if (keyword == "picture") {
                if (words.size() < 7)
                    throw LineError("expected picture FILE WIDTH HEIGHT R G B LABEL");
                std::string label = words[6];
                // The label is the rest of the statement, its words joined by single blanks: the
                // words Old and Map give "Old Map".
                for (std::size_t n = 7; n < words.size(); ++n)
                    label += " " + words[n];
                const std::string file = FileName(words[0], "the disc's Data\\Doczone");
                once("Data\\Doczone\\" + file);
                // Stored in lower case with its extension, the form in which CheckPageLinks looks
                // up a page's picture.
                pictures.insert(Lower(file));
                // The lower bound of 1 matters: WriteDocPicture divides by both sizes.
                const int w = Number(words[1], 1, 640, "the width"),
                          h = Number(words[2], 1, 480, "the height");
                const std::array<int, 3> tint = {Number(words[3], 0, 255, "red"),
                                                 Number(words[4], 0, 255, "green"),
                                                 Number(words[5], 0, 255, "blue")};
                world.writers.push_back([file, w, h, tint, label](const fs::path&, const fs::path& disc) {
                    WriteDocPicture(disc / "Data" / "Doczone" / file, w, h, tint, label);
                });
            } else if (keyword == "picturefile") {
                expect(2, "picturefile FILE DESCRIPTION");
                const std::string file = FileName(words[0], "the disc's Data\\Doczone");
                once("Data\\Doczone\\" + file);
                pictures.insert(Lower(file));
                std::vector<std::uint8_t> bytes;
                try {
                    // Here the name is resolved inside the try, so a refused name also gets the
                    // prefix about the picture, since LineError is a runtime_error.
                    bytes = PictureJpeg(input(words[1]), kPictureSizeLimit);
                } catch (const std::runtime_error& e) {
                    throw LineError("the picture " + platform::AnsiCodePageToUtf8(words[1]) +
                                    " cannot be taken: " + e.what());
                }
                world.writers.push_back([file, bytes](const fs::path&, const fs::path& disc) {
                    WriteFile(disc / "Data" / "Doczone" / file, bytes);
                });
            } else if (keyword == "menufile") {
                expect(2, "menufile PICTURE DESCRIPTION");
                // Written as the game's code names it, so that no second file differing in case stays.
                const std::string file = MenuPictureName(words[0]);
                if (file.empty())
                    throw LineError("a menu's picture is " + MenuPictureNames() + ", not " + words[0]);
                once("Data\\Spr\\" + file);
                const fs::path picture = input(words[1]);
                std::vector<std::uint8_t> bytes;
                try {
                    bytes = PictureJpeg(picture, kMenuPictureWidth, kMenuPictureHeight, "a menu's picture");
                } catch (const std::runtime_error& e) {
                    throw LineError("the picture " + platform::AnsiCodePageToUtf8(words[1]) +
                                    " cannot be taken: " + e.what());
                }
                world.writers.push_back([file, bytes](const fs::path& game, const fs::path&) {
                    // The menu pictures go to the Spr folder beside the game folder, not to the
                    // disc. The path of the game folder must not end in a separator, or
                    // parent_path would only strip that and give a folder inside it.
                    WriteFile(game.parent_path() / "Spr" / file, bytes);
                });
            } else {
                throw LineError("unknown item: " + keyword);
            }
        });
    // The error text holds the line number as "line N: TEXT", and this form of LineFault turns it
    // into a report on world.txt.
    if (!taken)
        throw LineFault(list, error);
    return world;
}

void WriteListedItems(const ListedWorld& world, const fs::path& game, const fs::path& disc) {
    // Writers run in the order of the list. One that throws ends the loop, and files written
    // before it stay on the disk.
    for (const auto& write : world.writers)
        write(game, disc);
}

std::set<std::int32_t> PlaceViews(const ListedScene& scene) {
    std::set<std::int32_t> ids;
    int places = 0;
    // Records are in the scene's order, so the number of lieu records seen tells which place a vue
    // belongs to. A lieu, views 70 and 71, a second lieu and view 5 give 70 and 71; a view ahead
    // of the first lieu is left out as well.
    for (const st::DescribedRecord& r : scene.records) {
        if (std::holds_alternative<st::Lieu>(r.record))
            ++places;
        else if (const auto* vue = std::get_if<st::Vue>(&r.record); vue != nullptr && places == 1)
            ids.insert(vue->id);
    }
    return ids;
}

// Finds the views in all scenes whose names share their first six letters with the section, in any
// case, and gathers the zones of each. Names that differ from the seventh letter on therefore
// count as the same section, while one shorter than six matches only an equally short name. The
// results point into world.scenes, so the world must outlive them and its scenes must stay in
// place.
std::vector<SectionView> SectionViews(const ListedWorld& world, const std::string& section) {
    std::vector<SectionView> views;
    for (const ListedScene& scene : world.scenes) {
        // Points into the vector being filled. Growing it may move the elements, but the pointer
        // is replaced by the new element's address in the same step, so an old one is never used.
        // It starts as null for each scene, so zones do not carry over from the file before.
        SectionView* in = nullptr; // the view the records are of, when it is one of the section's
        for (const st::DescribedRecord& r : scene.records) {
            if (const auto* vue = std::get_if<st::Vue>(&r.record)) {
                in = Lower(vue->name.substr(0, 6)) == Lower(section.substr(0, 6))
                         ? &views.emplace_back(SectionView{&scene, vue->id, vue->name, {}})
                         : nullptr;
            } else if (std::holds_alternative<st::Lieu>(r.record)) {
                in = nullptr;
            } else if (const auto* zone = std::get_if<st::Zclic>(&r.record);
                       zone != nullptr && in != nullptr) {
                // Zones follow their view in the records, so this one belongs to the latest vue;
                // it is a set, and a repeated id counts once.
                in->zones.insert(zone->id);
            }
        }
    }
    return views;
}

// Checks one kind of way a call, chosen by the argument, over all scenes, and throws at the first
// one that leads nowhere. The fault names the line of the record in the scene's own description,
// not a line of the list.
void CheckWays(const ListedWorld& world, Way way) {
    // The views of each scene file's first place, by the name the game opens it by.
    std::map<std::string, std::set<std::int32_t>> views;
    // Brings a scene name from either side to one form: "Shrine" and "SHRINE.WA2" both become
    // "shrine.wa2". A name with a dot keeps the extension it has.
    auto key = [](const std::string& name) {
        std::string file = Lower(name);
        if (file.find('.') == std::string::npos)
            file += ".wa2";
        return file;
    };
    // This table is filled for all scenes before any check, because a link may lead to a scene
    // listed later.
    for (const ListedScene& scene : world.scenes)
        views[key(scene.file)] = PlaceViews(scene);
    for (const ListedScene& scene : world.scenes) {
        const std::set<std::int32_t>& here = views[key(scene.file)];
        auto fault = [&](int line, const std::string& text) {
            throw LineFault(scene.description, line, text);
        };
        // The links of the file's place: from a view to a view of another file.
        std::vector<std::pair<int, st::Lien>> links;
        // Gathered ahead of the main pass, so that a link zone finds its lien record even when
        // that comes after it in the file.
        for (const st::DescribedRecord& r : scene.records)
            if (const auto* lien = std::get_if<st::Lien>(&r.record))
                links.emplace_back(r.line, *lien);
        for (const auto& [line, lien] : links) {
            // Leaving the loop skips only the checks of the links themselves; the gathered list is
            // still needed for the link zones below.
            if (way != Way::Link)
                break;
            const auto target = views.find(key(lien.scene));
            if (target == views.end())
                fault(line,
                      "the link leads to the scene file " + lien.scene + ", which no scene item writes");
            // The target must be among the views of the other file's first place; a view that
            // exists only in a later place counts as absent.
            if (target->second.count(lien.targetVueId) == 0)
                fault(line, "the link leads to view " + std::to_string(lien.targetVueId) + ", which " +
                                lien.scene + " does not have");
        }
        // Holds the id of the latest vue, which is the view that the zones after it belong to; it
        // is 0 until the first one.
        std::int32_t view = 0;
        for (const st::DescribedRecord& r : scene.records) {
            if (const auto* vue = std::get_if<st::Vue>(&r.record)) {
                view = vue->id;
            } else if (const auto* d = std::get_if<st::Destination>(&r.record)) {
                if (way == Way::Destination && here.count(d->targetVueId) == 0)
                    fault(r.line, "the destination leads to view " + std::to_string(d->targetVueId) +
                                      ", which no view of " + scene.file + " has");
            } else if (const auto* zone = std::get_if<st::Zclic>(&r.record)) {
                // For these types the zone's id is the id of the view it opens, so it is looked up
                // in the same file's views.
                if (way == Way::Door && (zone->type == 1 || zone->type == 10) && here.count(zone->id) == 0)
                    fault(r.line, "the door leads to view " + std::to_string(zone->id) +
                                      ", which no view of " + scene.file + " has");
                // A link zone's id is the target view in another file, so no local view is looked
                // for. What must exist is a lien with the same pair: a zone 70 in view 12 needs
                // one from 12 to 70.
                if (way == Way::LinkZone && zone->type == 2 &&
                    std::none_of(links.begin(), links.end(), [&](const std::pair<int, st::Lien>& link) {
                        return link.second.fromVueId == view && link.second.targetVueId == zone->id;
                    }))
                    fault(r.line, "the link zone leads to view " + std::to_string(zone->id) +
                                      ", and no lien record goes there from view " + std::to_string(view));
            }
        }
    }
}

// Checks that links, pictures, next pages and parents named by the pages all exist, and throws at
// the first that does not. The text is parsed afresh, so it must be the one the description's path
// stands for, as messages give lines in it.
void CheckPageLinks(const fs::path& description, const std::string& text,
                    const std::set<std::string>& pictures) {
    const std::vector<Tools::HyperTextPage> pages = Tools::ParseHyperTextDescription(text);
    // All keys are gathered first, since a page may lead to one defined after it.
    std::set<std::string> keys;
    for (const Tools::HyperTextPage& page : pages)
        keys.insert(page.key);
    // The line of the page's key, which every message names.
    auto line = [&](const std::string& key) {
        // Searches the text for the page's key line, numbering from 1, and runs only when a fault
        // is being reported. Reading by line leaves a carriage return at the end in files with
        // Windows line ends, so both forms are compared. If no line matches exactly, 0 makes the
        // report name the file alone.
        std::istringstream in(text);
        int number = 0;
        for (std::string l; std::getline(in, l);) {
            ++number;
            if (l == "key=" + key || l == "key=" + key + "\r")
                return number;
        }
        return 0;
    };
    for (const Tools::HyperTextPage& page : pages) {
        auto fault = [&](const std::string& what) {
            throw LineFault(description, line(page.key), "page " + page.key + ": " + what);
        };
        // The game keeps 15 links a page, each to a page other than the first.
        if (page.links.size() > 15)
            fault(std::to_string(page.links.size()) + " links, and a page holds 15");
        // Made anew for each page: link numbers must differ within a page but may repeat on
        // others.
        std::set<int> defined;
        for (const Tools::HyperTextLink& link : page.links) {
            // insert reports false when the number is already there, which shows the duplicate
            // without a separate search.
            if (!defined.insert(link.number).second)
                fault("link " + std::to_string(link.number) + " is defined twice");
            if (keys.count(link.key) == 0)
                fault("link " + std::to_string(link.number) + " leads to " + link.key +
                      ", which no page has");
            // The order of the pages counts here: the first one in the description is the root,
            // and moving another to the front changes which links are refused.
            if (link.key == pages.front().key)
                fault("link " + std::to_string(link.number) +
                      " leads to the first page, which no link opens");
        }
        // Pages name a picture without its extension: "Map1" is looked up as "map1.jpg", so an
        // item that writes another extension does not satisfy it.
        for (const Tools::HyperTextImage& image : page.images)
            if (pictures.count(Lower(image.file + ".jpg")) == 0)
                fault("its picture " + image.file + " (" + image.file +
                      ".jpg) is not written by a picture item");
        for (const std::string& to : page.leadsTo)
            if (keys.count(to) == 0)
                fault("it leads to " + to + ", which no page has");
        // An empty parent means that the page names none, and it passes.
        if (!page.parent.empty() && keys.count(page.parent) == 0)
            fault("it comes from " + page.parent + ", which no page has");
    }
}

} // namespace Velkgen::World2
