#include "tools/world1/world1_read_back.h"

#include "engine/3d/surface.h"
#include "engine/base/file.h"
#include "engine/media/adpcm.h"
#include "engine/media/hnm.h"
#include "engine/scene/wam.h"
#include "game1/scene/tol_warp_faces.h"
#include "tools/dialogue/game_reports.h"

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

std::vector<std::uint8_t> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

// The game reads the folders of the world by their data names from the world's folder.
class InWorld {
public:
    explicit InWorld(const fs::path& world) : before_(fs::current_path()) { fs::current_path(world); }
    ~InWorld() {
        std::error_code ignored;
        fs::current_path(before_, ignored);
    }
    InWorld(const InWorld&) = delete;
    InWorld& operator=(const InWorld&) = delete;

private:
    fs::path before_;
};

std::string SceneFault(const fs::path& world, const std::string& name) {
    const InWorld inside(world);
    bool loaded = false;
    const std::vector<std::string> reports = Tools::GameReports([&] {
        loaded = wam_load_game(name);
        wam_free_game();
    });
    return Said(reports, !loaded, "the game's scene reader cannot load it");
}

std::string SoundFault(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = Bytes(path);
    int pcm = 0, rate = 0, stereo = 0;
    if (Adpcm_GetPcmSize(bytes.data(), bytes.size(), &pcm, &rate, &stereo) != ADPCM_OK)
        return "the game's APC reader refuses its header";
    return Adpcm_DescribeDamage(bytes.data(), bytes.size());
}

// A video or a panorama: its header, then every block as the players read them.
std::string HnmFault(const fs::path& world, const std::string& name) {
    const InWorld inside(world);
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
    const InWorld inside(world);
    CSystemMemorySurface face;
    face.Create(kTolWarpFaceSize, kTolWarpFaceSize, CPixelFormat().SetNamed(kFormatR5G6B5));
    bool opened = false;
    const std::vector<std::string> reports =
        Tools::GameReports([&] { opened = TolWarp_LoadTga(name, &face); });
    return Said(reports, !opened, "it does not open");
}

} // namespace

std::string GameReadFault(const fs::path& world, const std::string& name) {
    const std::string extension = Lower(fs::path(name).extension().string());
    const fs::path path = world / name;
    if (extension == ".wam")
        return SceneFault(world, name);
    if (extension == ".apc")
        return SoundFault(path);
    if (extension == ".hnm")
        return HnmFault(world, name);
    // The views' faces; the menus' pictures are read by the menus at their own sizes.
    if (extension == ".tga" && Lower(name).find("/warp/") != std::string::npos)
        return TgaFault(world, name);
    return {};
}

} // namespace Velkgen::World1
