// Files too large to be what they stand for, as sparse files: each refusal names the file, its size and
// the largest the game takes, and a file past 4 GB is measured whole, never by the low 32 bits of its size.
#include "engine/3d/exception.h"
#include "engine/base/memory.h"
#include "engine/base/tol_font.h"
#include "engine/media/tol_spr.h"
#include "engine/media/tol_spw.h"
#include "engine/scene/wam.h"
#include "engine/tol3d/file_stream.h"
#include "engine/tol3d/zbuffer.h"
#include "game1/menus/tol_menu.h"
#include "platform/file_bounds.h"
#include "tests/game1/menus/savegame_fixture.h"
#include "tests/support/peak_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace too_large {

namespace fs = std::filesystem;

// What the last read threw.
std::string& Thrown() {
    static std::string thrown;
    return thrown;
}

// A depth picture's header of that size (its width and height in the last eight of its 36 bytes).
std::string DepthHeader(std::uint32_t width, std::uint32_t height) {
    std::string header(36, '\0');
    for (int i = 0; i < 4; ++i) {
        header[28 + i] = static_cast<char>(width >> 8 * i);
        header[32 + i] = static_cast<char>(height >> 8 * i);
    }
    return header;
}

class TooLargeTest : public savegame_testing::SaveGameTest {
protected:
    // An empty file grown to the size: no byte of it is written.
    void Sparse(const fs::path& file, std::uintmax_t size, const std::string& start = "") {
        testing_files::WriteFile(file, start);
        fs::resize_file(file, size);
    }
};

TEST_F(TooLargeTest, EachRefusalNamesTheFileItsSizeAndTheLargestTaken) {
    const struct {
        const char* what;
        fs::path file;
        std::uintmax_t size;
        std::string start;
        std::function<bool()> read;
        bool taken;
        std::vector<std::string> told;
        int fatals;
        std::string thrown;
    } rows[] = {
        {"a chapter over 64,000 bytes",
         "scenar/chapi002.con",
         3'000'000'000,
         "",
         [] { return LoadCurrentChap(2); },
         false,
         {"warning: scenar\\chapi002.con holds 3000000000 bytes, more than the 64000 bytes a chapter can "
          "use: the game cannot go on without it",
          "ERREUR: LoadCurrentChap(): Buffer scenario insuffisant!!!!! pour : scenar\\chapi002.con"},
         1,
         ""},
        {"a save past 2 GB, its size told whole",
         "save/TOL02_05.SAV",
         3'000'000'000,
         "",
         [] { return TolSaveGame_Load(5); },
         false,
         {"warning: " +
          platform::TooLargeWarning("save\\TOL02_05.SAV", 3'000'000'000, platform::bounds::kSave)},
         0,
         ""},
        // The whole size is compared, not its low 32 bits, which would pass for a chapter of 100 bytes.
        {"a chapter past 4 GB",
         "scenar/chapi003.con",
         (std::uintmax_t{1} << 32) + 100,
         "",
         [] { return LoadCurrentChap(3); },
         false,
         {"warning: scenar\\chapi003.con holds 4294967396 bytes, more than the 64000 bytes a chapter can "
          "use: the game cannot go on without it",
          "ERREUR: LoadCurrentChap(): Buffer scenario insuffisant!!!!! pour : scenar\\chapi003.con"},
         1,
         ""},
        {"a save past 4 GB, whose low 32 bits are those of a save",
         "save/TOL02_06.SAV",
         (std::uintmax_t{1} << 32) + 69288,
         "",
         [] { return TolSaveGame_Load(6); },
         false,
         {"warning: " + platform::TooLargeWarning("save\\TOL02_06.SAV", (std::uint64_t{1} << 32) + 69288,
                                                  platform::bounds::kSave)},
         0,
         ""},
        // Every depth value is there, but the file is past any depth image: named before it is read.
        {"a depth picture past the largest depth image",
         "deep.zbf",
         36 + std::uintmax_t{23171} * 23171 * 4,
         DepthHeader(23171, 23171),
         [] {
             Velkgen::CSystemMemorySurface depth;
             try {
                 Velkgen::Load_zbuffer("deep.zbf", depth);
             } catch (const Velkgen::CException& e) {
                 Thrown() = e.what();
             }
             return false;
         },
         false,
         {"warning: " + platform::TooLargeWarning("deep.zbf", 36 + std::uint64_t{23171} * 23171 * 4,
                                                  platform::bounds::kDepthImage)},
         0,
         ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Sparse(folder_.Path() / row.file, row.size, row.start);
        const int fatals = Fatals();
        Thrown().clear();
        EXPECT_EQ(row.read(), row.taken);
        EXPECT_EQ(Thrown(), row.thrown);
        std::vector<std::string> told = Reports();
        EXPECT_EQ(told, row.told);
        EXPECT_EQ(Fatals() - fatals, row.fatals);
        // Named once: a second read says nothing of the size.
        if (row.taken) {
            row.read();
            told = Reports();
            EXPECT_TRUE(std::none_of(told.begin(), told.end(), [](const std::string& line) {
                return line.find("4294967295") != std::string::npos;
            })) << testing::PrintToString(told);
        }
        fs::remove(folder_.Path() / row.file);
    }
}

// A file of each kind the game reads whole, past the most its kind takes, at 1.5 GB, 2 GB, 4 GB (whose low
// 32 bits are 0) and 4 GB + 1 (whose low 32 bits are 1): named once with its whole size and its kind's
// bound, the game goes on without it, and nothing is sized by it.
TEST_F(TooLargeTest, EachKindReadWholeIsMeasuredWholeAndNamedOnce) {
    namespace bounds = platform::bounds;
    const struct {
        const platform::FileBound& bound;
        const char* folder; // where the game looks for it
        const char* extension;
        std::function<bool(const std::string&)> read; // by the file's name
    } kinds[] = {
        {bounds::kSpriteBank, "spr/", ".spr",
         [](const std::string& name) {
             Velkgen::SprBankData* bank = nullptr;
             return Velkgen::TolSpr_LoadBank(name.c_str(), &bank, false);
         }},
        {bounds::kAnimationBank, "", ".spw",
         [](const std::string& name) {
             Velkgen::SpwBankData* bank = nullptr;
             return Velkgen::TolSpw_LoadFile(name.c_str(), &bank) != 0;
         }},
        {bounds::kDatabase, "", ".db",
         [](const std::string& name) {
             std::vector<std::uint8_t> bytes;
             return Velkgen::Tol3D_ReadFile(name, bytes);
         }},
        {bounds::kDialogueTexts, "", ".txt",
         [](const std::string& name) {
             std::vector<std::uint8_t> bytes;
             return Velkgen::Tol3D_ReadFile(name, bytes, bounds::kDialogueTexts);
         }},
        {bounds::kTexture, "", ".tga",
         [](const std::string& name) {
             return Velkgen::TolFileInputStream(name, bounds::kTexture).Opened();
         }},
        {bounds::kSceneFile, "", ".wam", [](const std::string& name) { return wam_load_game(name); }},
    };
    fs::create_directories(folder_.Path() / "spr");
    peak_memory::ResetPeak();
    for (const std::uint64_t size : peak_memory::kHugeSizes) {
        for (const auto& kind : kinds) {
            const std::string name = "big" + std::to_string(size) + kind.extension;
            SCOPED_TRACE(std::string(kind.bound.what) + " " + name);
            Sparse(folder_.Path() / (std::string(kind.folder) + name), size);
            const std::string shown = std::string(kind.folder).empty() ? name : "spr\\" + name;
            EXPECT_FALSE(kind.read(name));
            EXPECT_FALSE(kind.read(name));
            EXPECT_EQ(Reports(), std::vector<std::string>{
                                     "warning: " + platform::TooLargeWarning(shown, size, kind.bound)});
            fs::remove(folder_.Path() / (std::string(kind.folder) + name));
        }
    }
    EXPECT_LT(mem_GetCounters().peak, 256 * peak_memory::kMegabyte);
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

} // namespace too_large

namespace too_large {

// The menu texts and the font list at every huge size, sparse: named once with their size and their kind's
// bound before anything is read; the menus and the fonts then go without them, as the warning says.
TEST_F(TooLargeTest, TheMenuTextsAndTheFontListAreNamedOnceAtEverySize) {
    namespace bounds = platform::bounds;
    const struct {
        const char* file;
        const char* shown;
        const platform::FileBound& bound;
        void (*read)();
    } rows[] = {
        {"loc/Menu.txt", "loc\\Menu.txt", bounds::kMenuTexts, &TolMenu_ReadAndLoad},
        {"loc/Font.txt", "loc\\Font.txt", bounds::kFontList, &TolFont_MainInit},
    };
    peak_memory::ResetPeak();
    for (const std::uint64_t size : peak_memory::kHugeSizes) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.file) + " of " + std::to_string(size) + " bytes");
            Sparse(folder_.Path() / row.file, size);
            TolDebug_ForgetDamage();
            Reports();
            const int fatals = Fatals();
            row.read();
            const std::vector<std::string> told = Reports();
            EXPECT_EQ(std::count(told.begin(), told.end(),
                                 "warning: " + platform::TooLargeWarning(row.shown, size, row.bound)),
                      1)
                << testing::PrintToString(told);
            EXPECT_EQ(Fatals(), fatals);
            fs::remove(folder_.Path() / row.file);
        }
    }
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

} // namespace too_large
