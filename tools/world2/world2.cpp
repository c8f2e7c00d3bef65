#include "tools/world2/world2.h"

#include "game2/core/game.h"
#include "platform/config_folder.h"
#include "platform/disc_drives.h"
#include "platform/font.h"
#include "platform/registry.h"
#include "tools/code_page/code_page.h"
#include "tools/command_line/command_line.h"
#include "tools/description_lines.h"
#include "tools/jp6/jp6_writer.h"
#include "tools/spr/spr_writer.h"
#include "tools/staged_world/staged_world.h"
#include "tools/vkf/vkf_writer.h"
#include "tools/world2/world2_animations.h"
#include "tools/world2/world2_dialogue.h"
#include "tools/world2/world2_effects.h"
#include "tools/world2/world2_encyclopedia.h"
#include "tools/world2/world2_files.h"
#include "tools/world2/world2_list.h"
#include "tools/world2/world2_map.h"
#include "tools/world2/world2_menus.h"
#include "tools/world2/world2_message_box.h"
#include "tools/world2/world2_movies.h"
#include "tools/world2/world2_objects.h"
#include "tools/world2/world2_puzzles_a.h"
#include "tools/world2/world2_puzzles_b.h"
#include "tools/world2/world2_read_back.h"
#include "tools/world2/world2_references.h"
#include "tools/world2/world2_scripts.h"
#include "tools/world2/world2_views.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace fs = std::filesystem;

namespace Velkgen::World2 {

namespace {

// The descriptions copied into "Data\Game".
constexpr const char* kGameFiles[] = {"Nelom.msg", "Nelom.var",    "Nelom.def", "Nelom.min",
                                      "Nelom.Leg", "NelomDlg.scp", "Nelom.amb", "Nelom.mus",
                                      "Nelom.dlg", "Visit.scp",    "Visit.var"};

// The folders of the data disc that later parts of the world fill.
constexpr const char* kDiscFolders[] = {"Warp",   "Spw",   "FMV",     "Music",
                                        "Dialog", "Sound", "Doczone", "Special"};

std::string ReadText(const fs::path& path) {
    return description_text::ReadDescriptionFile(path);
}

void WriteBytes(const fs::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void WriteText(const fs::path& path, const std::string& text) {
    WriteBytes(path, text.data(), text.size());
}

// Every description is converted once before the build, so that a fault names its file and line (the
// builder's parts convert them again, some after joining them to other texts).
void CheckDescriptions(const fs::path& descriptions) {
    for (const fs::directory_entry& entry : fs::directory_iterator(descriptions)) {
        // Pictures and sounds given by file are not texts.
        static const std::set<std::string> kBinary = {".jpg", ".jpeg", ".png", ".tga", ".wav"};
        if (!entry.is_regular_file() || kBinary.count(Lower(entry.path().extension().string())) != 0)
            continue;
        try {
            ToGameText(ReadText(entry.path()));
        } catch (const description_text::DescriptionFileError&) {
            throw;
        } catch (const Tools::InputTooLarge& e) {
            throw LineFault(entry.path(), 0, "it " + e.fault());
        } catch (const std::runtime_error& e) {
            throw LineFault(entry.path(), e.what());
        }
    }
}

// The six fonts, drawn from the world's face: small ones served from memory, the largest padded to be
// read glyph by glyph; some with their table; both pixel codings.
void WriteFonts(const fs::path& folder) {
    struct FontKind {
        std::uint8_t subtype;
        std::uint8_t depth;
        bool table;
        std::int32_t padTo;
    };
    constexpr FontKind kFonts[6] = {{2, 0, true, 0},  {2, 0, false, 0}, {0, 1, true, 0},
                                    {0, 1, false, 0}, {2, 1, true, 0},  {0, 1, true, 64000}};
    for (int n = 0; n < 6; ++n) {
        const FontKind& kind = kFonts[n];
        const Tools::VkfFace file(kFontFaces[n]);
        if (!file.TooLarge().empty())
            throw std::runtime_error(file.TooLarge());
        if (!file.Installed())
            throw std::runtime_error(std::string("cannot read the font face ") + kFontFaces[n]);
        const std::unique_ptr<platform::Font> face = file.Create(kFontSizes[n]);
        if (!face)
            throw std::runtime_error(std::string("no face of ") + std::to_string(kFontSizes[n]) +
                                     " pixels in " + kFontFaces[n]);
        const Tools::VkfFont font = Tools::VkfFromTrueType(*face, kind.subtype, kind.depth);
        const std::string name = "font0" + std::to_string(n + 1) + ".vkf";
        Tools::VkfDamage padding;
        padding.padTo = kind.padTo;
        if (!Tools::WriteVkf((folder / name).string(), font, kind.table, padding))
            throw std::runtime_error("cannot write " + (folder / name).string());
    }
}

// A picture of a shape: an arrow for the cursors, a disc for the objects.
SprTool::RgbaPicture Shape(int size, int n, bool arrow, int shade) {
    SprTool::RgbaPicture picture(size, size);
    const int red = (n * 53) % 256, green = (n * 97 + 80) % 256, blue = (n * 31 + 160) % 256;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int cx = x - size / 2, cy = y - size / 2;
            const bool inside =
                arrow ? x <= y && x + y / 2 < size : cx * cx + cy * cy <= (size / 2) * (size / 2);
            if (!inside)
                continue;
            std::uint8_t* p = picture.At(x, y);
            const bool edge = arrow ? x == 0 || x == y : cx * cx + cy * cy >= (size / 2 - 1) * (size / 2 - 1);
            p[0] = edge ? 0 : static_cast<std::uint8_t>(red * shade / 4);
            p[1] = edge ? 0 : static_cast<std::uint8_t>(green * shade / 4);
            p[2] = edge ? 0 : static_cast<std::uint8_t>(blue * shade / 4);
            p[3] = 255;
        }
    }
    return picture;
}

void WriteSprites(const fs::path& folder) {
    std::vector<SprTool::BankSprite> cursors;
    for (int n = 0; n < 19; ++n)
        cursors.push_back({Shape(16, n, true, 4), 0, 0, 0, 0});
    SprTool::WriteBank((folder / "CURSOR.SPR").string(), cursors, {});
    std::vector<SprTool::BankSprite> objects, dark;
    for (int n = 0; n < 4; ++n) {
        objects.push_back({Shape(24, n + 40, false, 4), 0, 0, 0, 0});
        dark.push_back({Shape(24, n + 40, false, 2), 0, 0, 0, 0});
    }
    SprTool::WriteBank((folder / "OBJECT.SPR").string(), objects, {});
    SprTool::WriteBank((folder / "OBJDARK.SPR").string(), dark, {});
    WriteMessageBox((folder / "Message.spr").string());
}

// The wait picture: a dusk sky over a dark ground.
void WriteWaitPicture(const fs::path& path) {
    constexpr int w = 640, h = 480;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            if (y < 320) {
                p[0] = static_cast<std::uint8_t>(40 + y * 180 / 320);
                p[1] = static_cast<std::uint8_t>(20 + y * 60 / 320);
                p[2] = static_cast<std::uint8_t>(90 - y * 50 / 320);
            } else {
                const bool step = ((x / 40) + (y - 320) / 20) % 2 == 0;
                p[0] = step ? 30 : 24;
                p[1] = step ? 26 : 20;
                p[2] = step ? 20 : 16;
            }
        }
    }
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(rgb, w, h);
    WriteBytes(path, jpeg.data(), jpeg.size());
}

std::vector<std::uint8_t> Dword(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

} // namespace

std::string DescriptionFolder(const std::string& sourceRoot) {
    return (fs::path(sourceRoot) / "tools" / "world2" / "world").string();
}

std::string ToGameText(const std::string& utf8) {
    std::string out;
    for (const char c : Tools::Utf8ToWindows1252(utf8)) {
        if (c == '\r')
            continue;
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::vector<std::uint8_t> EncodeJpeg(const std::vector<std::uint8_t>& rgb, int width, int height,
                                     int quality) {
    HnmTool::RgbPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb = rgb;
    Jp6Tool::JpegOptions options;
    options.quality = quality;
    return Jp6Tool::EncodeJpeg(picture, options);
}

namespace {

// The world's parts, written into the folder.
void WriteWorld(const std::string& descriptions, const ListedWorld& listed, const fs::path& out) {
    const fs::path install = out / "install";
    const fs::path disc = out / "disc";
    const fs::path game = install / "Data" / "Game";
    const fs::path font = install / "Data" / "Font";
    const fs::path spr = install / "Data" / "Spr";
    for (const fs::path& folder : {game, font, spr})
        fs::create_directories(folder);
    for (const char* name : kGameFiles)
        WriteText(game / name, ToGameText(ReadText(fs::path(descriptions) / name)));
    // The main script, which the other parts' scripts join.
    AppendScript(game / "Nelom.scp", fs::path(descriptions) / "Nelom.scp");
    WriteFonts(font);
    WriteSprites(spr);
    WriteWaitPicture(spr / "Wait.jpg");
    for (const char* name : kDiscFolders)
        fs::create_directories(disc / "Data" / name);
    WriteText(disc / "Data" / "Nelom.CD", ToGameText("Nélom\n"));
    // The drawn screen pictures first: one the list gives by file replaces its own.
    WriteMenuPictures(descriptions, install);
    WriteEncyclopediaScreens(spr);
    WriteListedItems(listed, game, disc);
    const WrittenFiles items = WrittenSoFar(out);
    WriteViewOverlay(spr);
    WriteDialogueWorld(disc / "Data");
    BuildInventoryData(descriptions, install, disc);
    WriteDistrictWorld(descriptions, install, disc);
    WriteAnimations(descriptions, game, disc / "Data" / "Warp", disc / "Data" / "Spw");
    WriteEffectsViews(descriptions, game);
    WriteMovieList(descriptions, disc / "Data" / "FMV");
    WritePuzzlesWorldA(descriptions, install, disc);
    WriteCourtyardPuzzles(descriptions, install, disc);
    WriteMenuWorld(descriptions, install);
    CheckItemsKept(descriptions, listed, out, items);
}

// The folders a world was installed in, one a line, kept beside the world (not in it: a build replaces
// only its parts, and a new one after "rm -rf" forgets none): each build makes them older than itself.
fs::path InstallsFile(const fs::path& world) {
    const fs::path folder = Tools::WorldFolder(world);
    return folder.parent_path() / (folder.filename().string() + ".installs");
}

// The folders of the list that still hold an install; a line of a damaged list that names none is passed
// over.
std::vector<std::string> InstalledFolders(const fs::path& world) {
    std::vector<std::string> folders;
    std::istringstream in;
    try {
        in.str(Tools::ReadBoundedFile(InstallsFile(world), Tools::input_bounds::kInstallList));
    } catch (const Tools::InputTooLarge&) {
        throw;
    } catch (const std::runtime_error&) {
        return folders; // no list: no install yet
    }
    for (std::string line; std::getline(in, line);) {
        std::error_code error;
        if (!line.empty() && fs::is_directory(fs::path(line) / "Data" / "Game", error) &&
            std::find(folders.begin(), folders.end(), line) == folders.end())
            folders.push_back(line);
    }
    return folders;
}

} // namespace

namespace {

// The descriptions checked and their names resolved before the world is written; then write (given the
// list of what is written) gives the folder of the world written, and the names are resolved against its
// files. Warnings wait for the whole check: a refused world tells its error alone.
void Resolve(
    const std::string& descriptions, const Warn& warn,
    const std::function<void(const ListedWorld&, const std::function<void(const fs::path&)>&)>& write) {
    if (!fs::is_directory(descriptions))
        throw std::runtime_error("no descriptions folder " + descriptions);
    CheckFixedPlaces(descriptions);
    CheckDescriptions(descriptions);
    CheckReadLines(descriptions);
    const std::vector<ScriptReference> references = CheckScripts(descriptions);
    const ListedWorld listed = ReadWorldList(descriptions);
    std::vector<std::string> warnings;
    const auto keep = [&](const std::string& text) { warnings.push_back(text); };
    for (const std::string& text : listed.warnings)
        keep(text);
    ReferenceWorld world{descriptions, listed, references, {}, {}, keep};
    ResolveReferences(world, false);
    write(listed, [&](const fs::path& built) {
        world.data = built / "disc" / "Data";
        world.game = built / "install" / "Data" / "Game";
        ResolveReferences(world, true);
    });
    for (const std::string& text : warnings)
        warn ? warn(text) : (void)std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace

const Tools::GameOnDisk& PlayingGame() {
    static const Tools::GameOnDisk game{"nelom", kSingleInstanceName, "nelom"};
    return game;
}

void BuildWorld(const std::string& descriptions, const std::string& out, const Warn& warn) {
    Tools::RefuseWhileTheGamePlaysFrom(PlayingGame(), out, false);
    Resolve(descriptions, warn,
            [&](const ListedWorld& listed, const std::function<void(const fs::path&)>& written) {
                Tools::BuildBeside(out, {"install", "disc"}, [&](const fs::path& built) {
                    WriteWorld(descriptions, listed, built);
                    written(built);
                    // Last, what the game reads of it, with the game's readers.
                    ReadBackWorld(descriptions, listed, built);
                    // A game started while it was written is not given it either.
                    Tools::RefuseWhileTheGamePlaysFrom(PlayingGame(), out, false);
                });
            });
    for (const std::string& text : OlderInstalls(out))
        warn ? warn(text) : (void)std::fprintf(stderr, "%s\n", text.c_str());
}

void CheckAgainstWorld(const std::string& descriptions, const std::string& world, const Warn& warn) {
    Resolve(descriptions, warn,
            [&](const ListedWorld&, const std::function<void(const fs::path&)>& written) { written(world); });
}

namespace {

// An installed file of the size its built one has, read no further.
std::string FileBytes(const fs::path& path, std::uintmax_t size) {
    return Tools::ReadBoundedFile(path, {size, "an installed file"});
}

// Whether the install's parts of Data (its saves aside) hold other files than the world's build: an install
// of this very build, as a run that builds and installs again writes, is not older than it.
bool InstallDiffers(const fs::path& built, const fs::path& installed) {
    std::error_code error;
    for (const fs::directory_entry& part : fs::directory_iterator(built, error)) {
        std::size_t builtFiles = 0, installedFiles = 0;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(part.path(), error)) {
            if (!entry.is_regular_file())
                continue;
            ++builtFiles;
            const fs::path there = installed / fs::relative(entry.path(), built);
            if (!fs::is_regular_file(there) || fs::file_size(there, error) != entry.file_size() ||
                FileBytes(there, entry.file_size()) != FileBytes(entry.path(), entry.file_size()))
                return true;
        }
        for (const fs::directory_entry& entry :
             fs::recursive_directory_iterator(installed / part.path().filename(), error))
            installedFiles += entry.is_regular_file() ? 1 : 0;
        if (installedFiles != builtFiles)
            return true;
    }
    return static_cast<bool>(error);
}

} // namespace

std::vector<std::string> OlderInstalls(const std::string& world) {
    std::vector<std::string> warnings;
    for (const std::string& folder : InstalledFolders(world))
        if (InstallDiffers(fs::path(world) / "install" / "Data", fs::path(folder) / "Data"))
            warnings.push_back("world2: warning: the world installed in " + folder +
                               " is older than this build: world2 install it again to play this one");
    return warnings;
}

void InstallWorld(const std::string& world, const std::string& target, const std::string& program) {
    // The link would dangle or start nothing.
    std::error_code error;
    const fs::file_status status = fs::status(program, error);
    if (error || !fs::is_regular_file(status) ||
        (status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) ==
            fs::perms::none)
        throw std::runtime_error("PROGRAM " + program + " is not an executable file (the game nelom, which " +
                                 "make release builds as build/release/game2/nelom)");
    const fs::path install = fs::path(world) / "install";
    const fs::path disc = fs::absolute(fs::path(world) / "disc");
    if (!fs::is_directory(install) || !fs::is_directory(disc))
        throw std::runtime_error("no world built in " + world);
    // Read while no build writes it; the install's folders are written beside their places and put
    // in them once whole (the player's saves in Data\Savegame stay).
    const Tools::WorldLock reading(world, true);
    Tools::RefuseWhileTheGamePlaysFrom(PlayingGame(), target, true);
    // Read before anything is installed: a list that cannot be taken stops the install untouched.
    const std::vector<std::string> listed = InstalledFolders(world);
    fs::create_directories(target);
    std::vector<std::string> parts;
    for (const fs::directory_entry& entry : fs::directory_iterator(install / "Data"))
        parts.push_back(entry.path().filename().string());
    Tools::BuildBeside(fs::path(target) / "Data", parts, [&](const fs::path& staged) {
        for (const std::string& part : parts)
            fs::copy(install / "Data" / part, staged / part, fs::copy_options::recursive);
        Tools::RefuseWhileTheGamePlaysFrom(PlayingGame(), target, true);
    });
    for (const fs::directory_entry& entry : fs::directory_iterator(install))
        if (entry.path().filename() != "Data")
            fs::copy(entry.path(), fs::path(target) / entry.path().filename(),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The list is written anew, without the installs removed since (a run's temporary folders).
    const std::string installed = Tools::WorldFolder(target).string();
    std::string installs;
    for (const std::string& folder : listed)
        if (folder != installed)
            installs += folder + '\n';
    installs += installed + '\n';
    const fs::path list = InstallsFile(world);
    const fs::path written = list.string() + "." + std::to_string(::getpid());
    Tools::WriteOutput(written.string(), installs);
    fs::rename(written, list);
    const fs::path link = fs::path(target) / "nelom";
    fs::remove(link);
    fs::create_symlink(fs::absolute(program), link);

    // A player's settings stay: the key is written only when nobody made it.
    if (!platform::RegistryKey::OpenExisting(platform::RegistryRoot::LocalMachine, kRegistryKey)) {
        auto key = platform::RegistryKey::Open(platform::RegistryRoot::LocalMachine, kRegistryKey);
        if (!key)
            throw std::runtime_error("no configuration folder for the registry");
        const struct {
            const char* name;
            std::uint32_t value;
        } kDefaults[] = {{"SaveAuto", 1}, {"SubTitle", 1}, {"Music", 1}, {"Mivel3D", 2}, {"Volume", 66}};
        bool written = true;
        for (const auto& setting : kDefaults)
            written =
                key->SetValue(setting.name, platform::RegistryType::Dword, Dword(setting.value)) && written;
        std::vector<std::uint8_t> drive(kDiscDrive,
                                        kDiscDrive + std::char_traits<char>::length(kDiscDrive) + 1);
        written = key->SetValue("CDRom", platform::RegistryType::String, drive) && written;
        if (!written)
            throw std::runtime_error("cannot write the registry file " + platform::RegistryFilePath());
    }
}

} // namespace Velkgen::World2
