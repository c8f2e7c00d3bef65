#include "tools/world1/world1_read_back.h"

#include "engine/3d/surface.h"
#include "engine/base/file.h"
#include "engine/base/report.h"
#include "engine/media/adpcm.h"
#include "engine/media/hnm.h"
#include "engine/media/tol_muzik.h"
#include "engine/media/tol_spr.h"
#include "engine/media/tol_spw.h"
#include "engine/scene/wam.h"
#include "game1/menus/mn_menu.h"
#include "game1/menus/tol_menu.h"
#include "game1/scene/tol_message.h"
#include "game1/scene/tol_warp_faces.h"
#include "platform/code_page.h"
#include "platform/working_folder.h"
#include "tools/dialogue/game_reports.h"
#include "tools/input_bounds.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace Velkgen::World1 {

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A written file, read as the game would: within the game's bound for its kind.
std::vector<std::uint8_t> Bytes(const fs::path& path, const platform::FileBound& bound) {
    return Tools::ReadBoundedFile<std::vector<std::uint8_t>>(path, Tools::GameInput(bound));
}

// The game's reports joined, or the fallback when it refused without one.
std::string Said(const std::vector<std::string>& reports, bool refused, const std::string& fallback) {
    std::string said;
    for (const std::string& report : reports)
        said += (said.empty() ? "" : "; ") + report;
    if (said.empty() && refused)
        said = fallback;
    return said;
}

// A file's name, in the game's code page on the disc, as the builder's words show it: UTF-8.
std::string Shown(const fs::path& file) {
    return platform::AnsiCodePageToUtf8(file.filename().string());
}

// What the game says of a file, its words as written and the file's name (in the game's code page, a
// folder or the file's own) shown in UTF-8.
std::string ShownFault(std::string fault, const std::string& name) {
    for (const fs::path& part : fs::path(name)) {
        const std::string from = part.string(), to = platform::AnsiCodePageToUtf8(from);
        if (from == to)
            continue;
        for (std::size_t at = fault.find(from); at != std::string::npos;
             at = fault.find(from, at + to.size()))
            fault.replace(at, from.size(), to);
    }
    return fault;
}

std::string SceneFault(const fs::path& world, const std::string& name) {
    const platform::WorkingFolder inside(world);
    bool loaded = false;
    const std::vector<std::string> reports = Tools::GameReports([&] {
        loaded = wam_load_game(name);
        wam_free_game();
    });
    return Said(reports, !loaded, "the game's scene reader cannot load it");
}

std::string SoundFault(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = Bytes(path, platform::bounds::kStreamedSound);
    int pcm = 0, rate = 0, stereo = 0;
    if (Adpcm_GetPcmSize(bytes.data(), bytes.size(), &pcm, &rate, &stereo) != ADPCM_OK)
        return "the game's APC reader refuses its header";
    return Adpcm_DescribeDamage(bytes.data(), bytes.size());
}

// A video or a panorama: its header, then every block as the players read them.
std::string HnmFault(const fs::path& world, const std::string& name) {
    const platform::WorkingFolder inside(world);
    std::string fault;
    const std::vector<std::string> reports = Tools::GameReports([&] {
        TolFileHandle file = TolFile_Open(name, kTolFileRead);
        if (file == nullptr) {
            fault = "it does not open";
            return;
        }
        TolHnm_Header header;
        const std::uint32_t size = static_cast<std::uint32_t>(fs::file_size(name));
        if (TolFile_Read(file, header.bytes.data(), TolHnm_Header::kSize) != TolHnm_Header::kSize ||
            !header.HasSignature())
            fault = "it is not an HNM6 file";
        else
            fault = TolHnm_HeaderDenied(header, size);
        for (int blocks = 0; fault.empty() && Ubb_load_one_block(file) > 0; ++blocks)
            if (blocks > static_cast<int>(header.FrameCount()) + 1)
                fault = "it holds more blocks than its header's frames";
        TolFile_Close(file);
    });
    return Said(reports, !fault.empty(), fault);
}

// A view's face, as the game loads it onto a face of its cube.
std::string TgaFault(const fs::path& world, const std::string& name) {
    const platform::WorkingFolder inside(world);
    CSystemMemorySurface face;
    face.Create(kTolWarpFaceSize, kTolWarpFaceSize, CPixelFormat().SetNamed(kFormatR5G6B5));
    bool opened = false;
    const std::vector<std::string> reports =
        Tools::GameReports([&] { opened = TolWarp_LoadTga(name, &face); });
    return Said(reports, !opened, "it does not open");
}

// A sprite bank, as the game loads it for the menus, the bar, the cursor or a video's overlay.
std::string SprFault(const fs::path& world, const std::string& name) {
    const platform::WorkingFolder inside(world);
    TolDebug_ForgetDamage();
    SprBankData* bank = nullptr;
    bool loaded = false;
    const std::vector<std::string> reports = Tools::GameReports([&] {
        loaded = TolSpr_LoadBank(name.c_str(), &bank, true);
        if (bank != nullptr)
            TolSpr_LibereBank(&bank);
    });
    return Said(reports, !loaded, "the game's sprite reader cannot load it");
}

// A view animation, as the view loads it.
std::string SpwFault(const fs::path& world, const std::string& name) {
    const platform::WorkingFolder inside(world);
    SpwBankData* bank = nullptr;
    const std::vector<std::string> reports = Tools::GameReports([&] {
        TolSpw_LoadFile(name.c_str(), &bank);
        TolSpw_FreeFile(bank);
    });
    return Said(reports, bank == nullptr, "the game's animation reader cannot load it");
}

// A music's marks, checked as the player checks them against the music beside them when it opens the
// music. Marks without their music are never read.
std::string MarksFault(const fs::path& world, const std::string& name) {
    const fs::path path = world / name;
    fs::path music;
    for (const fs::directory_entry& entry : fs::directory_iterator(path.parent_path()))
        if (Lower(entry.path().filename().string()) == Lower(path.stem().string() + ".apc"))
            music = entry.path();
    if (music.empty())
        return {};
    // The music's header, and its size: the marks are checked against the music, which is not read whole.
    const std::vector<std::uint8_t> header = Tools::ReadBoundedStart<std::vector<std::uint8_t>>(
        music, Tools::GameInput(platform::bounds::kStreamedSound), kApcHeaderSize);
    const std::uint64_t musicSize = fs::file_size(music);
    const std::vector<std::uint8_t> marks = Bytes(path, platform::bounds::kStreamedSound);
    StreamDatas datas;
    if (header.size() < kApcHeaderSize || Adpcm_OpenStream(header.data(), kApcHeaderSize, &datas) != ADPCM_OK)
        return {}; // the music's own read-back names it
    if (marks.empty())
        return "it holds no mark (the game warns that it is empty)";
    if (marks.size() > TolMuzik_LargestSpp(musicSize))
        return "it holds more marks than its music " + Shown(music) + " has bytes";
    const TolMuzikFormat format{datas.stereo, datas.rate, datas.total,
                                static_cast<std::int64_t>(datas.stereo + 1) * datas.total * 2};
    const int bad = TolMuzik_CheckMarks(marks.data(), marks.size(), format);
    if (bad < 0)
        return "its size is no multiple of the " + std::to_string(kSppRecordSize) +
               " bytes of a mark (the game plays the music without marks)";
    if (bad > 0)
        return "its mark " + std::to_string(bad) + " (at byte " +
               std::to_string(static_cast<std::size_t>(bad - 1) * kSppRecordSize) + ") is not a place in " +
               Shown(music) + " (the game plays the music without marks)";
    return {};
}

// The menus' texts, read as the menus read them at start.
std::string MenuTextFault(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = Bytes(path, platform::bounds::kMenuTexts);
    const std::vector<std::string> reports =
        Tools::GameReports([&] { TolMenu_ReadTexts(std::string(bytes.begin(), bytes.end())); });
    return Said(reports, false, "");
}

// The messages, read as the game reads them at start.
std::string MessagesFault(const fs::path& world) {
    const platform::WorkingFolder inside(world / "install");
    const std::vector<std::string> reports = Tools::GameReports([] {
        TolMessage_MainInit();
        TolMessage_Free();
    });
    return Said(reports, false, "");
}

// A menu's or a credits page's background, as the menus load it when they show it.
std::string MenuPictureFault(const fs::path& world, const std::string& file) {
    const platform::WorkingFolder inside(world / "install");
    TolDebug_ForgetDamage();
    CSystemMemorySurface picture;
    picture.Create(kMnPictureWidth, kMnPictureHeight, CPixelFormat().SetNamed(kFormatR5G6B5));
    const std::vector<std::string> reports = Tools::GameReports([&] { CMnMenu::LoadTga(file, picture); });
    return Said(reports, false, "");
}

} // namespace

namespace {

std::string FaultOf(const fs::path& world, const std::string& name) {
    const std::string extension = Lower(fs::path(name).extension().string());
    const fs::path path = world / name;
    if (extension == ".wam")
        return SceneFault(world, name);
    if (extension == ".apc")
        return SoundFault(path);
    if (extension == ".hnm")
        return HnmFault(world, name);
    if (extension == ".spr")
        return SprFault(world, name);
    if (extension == ".spw")
        return SpwFault(world, name);
    if (extension == ".spp")
        return MarksFault(world, name);
    const std::string lowered = Lower(name);
    if (extension == ".tga" && lowered.find("/warp/") != std::string::npos)
        return TgaFault(world, name);
    constexpr std::string_view kMenuFolder = "install/spr/menu/";
    if (extension == ".tga" && lowered.starts_with(kMenuFolder) &&
        lowered.find('/', kMenuFolder.size()) == std::string::npos)
        return MenuPictureFault(world, name.substr(kMenuFolder.size()));
    if (lowered == "install/loc/" + Lower(kTolMenuTextFile))
        return MenuTextFault(path);
    if (lowered == "install/loc/" + Lower(kTolMessageFile))
        return MessagesFault(world);
    return {};
}

} // namespace

std::string GameReadFault(const fs::path& world, const std::string& name) {
    return ShownFault(FaultOf(world, name), name);
}

} // namespace Velkgen::World1
