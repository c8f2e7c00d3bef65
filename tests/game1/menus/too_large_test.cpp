// Files too large to be what they stand for, as sparse files: each refusal names the file, its size and
// the largest the game takes, and a file past what a size of 32 bits holds is named once by the file layer.
#include "engine/3d/exception.h"
#include "engine/tol3d/zbuffer.h"
#include "tests/game1/menus/savegame_fixture.h"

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
         {"warning: scenar\\chapi002.con holds 3000000000 bytes, more than the 64000 a chapter takes",
          "ERREUR: LoadCurrentChap(): Buffer scenario insuffisant!!!!! pour : scenar\\chapi002.con"},
         1,
         ""},
        {"a save past 2 GB, its size told whole",
         "save/TOL02_05.SAV",
         3'000'000'000,
         "",
         [] { return TolSaveGame_Load(5); },
         false,
         {"erreur: ZapFile::OpenAndReadHeader(save\\TOL02_05.SAV) : != ZAPFILE 1.0",
          "erreur: TolSaveGame_Load(5, save\\TOL02_05.SAV) fichier invalide(3000000000 != 69288)"},
         0,
         ""},
        // The size's low 32 bits are all a reader is told: the chapter is read as its first 100 bytes,
        // zeros.
        {"a file past 4 GB",
         "scenar/chapi003.con",
         (std::uintmax_t{1} << 32) + 100,
         "",
         [] { return LoadCurrentChap(3); },
         true,
         {"warning: scenar\\chapi003.con holds 4294967396 bytes, more than the 4294967295 the game reads of "
          "a file: it is taken for 100 bytes",
          "erreur: LoadCurrentChap(): derniere ligne sans fin de ligne (scenar\\chapi003.con, ligne 1)",
          "erreur: LoadCurrentChap(): caractere de controle 0x00 (scenar\\chapi003.con, ligne 1, octet 0)",
          "erreur: LoadCurrentChap(): aucune ligne de script (scenar\\chapi003.con, ligne 1)"},
         0,
         ""},
        // Every depth value is there, but the picture does not fit in memory: the refusal names the file.
        {"a depth picture too large for memory",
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
         {},
         0,
         "deep.zbf: CSystemMemorySurface::Create, 23171 x 23171 pixels do not fit in memory"},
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

} // namespace too_large
