// What the second world's builder wrote, read back with the game's own readers: a copy of the sample world
// damaged one file at a time in the ways the readers refuse, each refused at the description's line that
// made the file; and the lines the game reads in pieces, refused before anything is written.
#include "game2/script/script_vars.h"
#include "tests/platform/temp_folder.h"
#include "tools/world2/world2.h"
#include "tools/world2/world2_files.h"
#include "tools/world2/world2_list.h"
#include "tools/world2/world2_read_back.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>

namespace fs = std::filesystem;
namespace World2 = Velkgen::World2;

namespace {

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The error a read-back gives, "no error" when it takes the world.
std::string ReadBackError(const fs::path& descriptions, const World2::ListedWorld& listed,
                          const fs::path& built) {
    try {
        World2::ReadBackWorld(descriptions, listed, built);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

class World2ReadBack : public testing::Test {
protected:
    // One copy of the world the test world2.build wrote, and its list read once.
    static void SetUpTestSuite() {
        folder_ = new testing_files::TempFolder;
        const char* built = std::getenv("VELKGEN_WORLD2_TEST_DIR");
        ASSERT_NE(built, nullptr);
        fs::create_directories(World());
        for (const char* part : {"install", "disc"})
            fs::copy(fs::path(built) / part, World() / part, fs::copy_options::recursive);
        listed_ = new World2::ListedWorld(World2::ReadWorldList(Descriptions()));
    }
    static void TearDownTestSuite() {
        delete listed_;
        delete folder_;
    }
    static fs::path World() { return folder_->Path() / "world"; }
    static fs::path Descriptions() { return World2::DescriptionFolder(VELKGEN_SOURCE_ROOT); }

    static inline testing_files::TempFolder* folder_ = nullptr;
    static inline World2::ListedWorld* listed_ = nullptr;
};

TEST_F(World2ReadBack, TheSampleWorldIsTakenWhole) {
    EXPECT_EQ(ReadBackError(Descriptions(), *listed_, World()), "no error");
}

// Each written file damaged as the game's readers refuse it: named at the line of world.txt that wrote it,
// at the copied description, or as the builder's own fault for what no description made.
TEST_F(World2ReadBack, EachDamagedFileIsRefusedAtItsDescriptionsLine) {
    using Damage = std::function<std::string(std::string)>;
    const auto cut = [](std::size_t size) {
        return Damage([size](std::string b) { return b.substr(0, size); });
    };
    const auto put = [](std::size_t at, std::string bytes) {
        return Damage([at, bytes](std::string b) { return b.replace(at, bytes.size(), bytes); });
    };
    const auto swap = [](std::string from, std::string to) {
        return Damage([from, to](std::string b) { return b.replace(b.find(from), from.size(), to); });
    };
    const Damage zeroes = [](std::string b) { return std::string(b.size(), '\0'); };
    const Damage half = [](std::string b) { return b.substr(0, b.size() / 2); };
    // The text's first entry given again: the game's text table takes a number once.
    const Damage again = [](std::string b) {
        std::smatch first;
        std::regex_search(b, first, std::regex("\\[[0-9]+\\]\r\n"));
        return b + first.str() + "again\r\n";
    };
    const auto many = [](const char* entry, int count) {
        return Damage([entry, count](std::string b) {
            for (int n = 0; n < count; ++n)
                b += "[" + std::string(entry) + std::to_string(n) + "]\r\nx\r\n";
            return b;
        });
    };
    const std::string list = (Descriptions() / "world.txt").string();
    const struct {
        const char* file; // of the world's folder
        Damage damage;
        std::string error; // the start of the error
        const char* why;   // a part of the game's reason
    } kCases[] = {
        {"install/Data/Game/Temple.wa2", cut(40),
         list + ":67: error: the game does not take Data\\Game\\Temple.wa2 written from it: ", ""},
        {"disc/Data/FMV/Studio.hnm", put(8, std::string("\xF4\x01", 2)),
         list + ":61: error: the game does not take Data\\FMV\\Studio.hnm written from it: ",
         "its frames are 500 pixels wide, and the player takes 512 or 640"},
        {"disc/Data/FMV/Velk.hnm", put(7, "\x18"),
         list + ":60: error: the game does not take Data\\FMV\\Velk.hnm",
         "its pictures are of 24 bits a pixel, and the player takes 15 or 16"},
        {"disc/Data/FMV/Prologue.hnm", half,
         list + ":62: error: the game does not take Data\\FMV\\Prologue.hnm",
         "its header gives a data size of"},
        {"disc/Data/FMV/Intro.hnm", put(72, "ZZ"),
         list + ":63: error: the game does not take Data\\FMV\\Intro.hnm",
         "a chunk's tag is not AL, BB, IV or IX"},
        {"disc/Data/FMV/Shrine.hnm", put(0, "HNM5"),
         list + ":64: error: the game does not take Data\\FMV\\Shrine.hnm", "it is no HNM6 movie"},
        {"disc/Data/Sound/drop.apc", zeroes,
         list + ":56: error: the game does not take Data\\Sound\\drop.apc", ""},
        {"disc/Data/Sound/bell.wav", cut(20),
         list + ":55: error: the game does not take Data\\Sound\\bell.wav", ""},
        {"disc/Data/Music/theme.apc", cut(10),
         list + ":49: error: the game does not take Data\\Music\\theme.apc", ""},
        {"disc/Data/Doczone/soleil.jpg", zeroes,
         list + ":124: error: the game does not take Data\\Doczone\\soleil.jpg", ""},
        {"disc/Data/Warp/TPft0001.jpg", cut(100),
         list + ":68: error: the game does not take the panorama Data\\Warp\\TP0001 written from it: ",
         "TPft0001.jpg"},
        {"install/Data/Spr/CURSOR.SPR", zeroes,
         "the builder wrote Data\\Spr\\CURSOR.SPR, which the game does not take: ", "sprite bank"},
        {"disc/Data/Spw/GuA12121.spw", zeroes,
         "the builder wrote Data\\Spw\\GuA12121.spw, which the game does not take: ", ""},
        {"disc/Data/Spw/RiA12121.spz", zeroes,
         "the builder wrote Data\\Spw\\RiA12121.spz, which the game does not take: ", ""},
        {"install/Data/Font/font03.vkf", cut(30),
         "the builder wrote Data\\Font\\font03.vkf, which the game does not take", ""},
        {"install/Data/Game/Nelom.dem", swap("[T1]\r\n", "[T0]\r\n"),
         (Descriptions() / "Encyclopedia.txt").string() +
             ":5: error: the game's encyclopaedia does not open the "
             "page T1 of Data\\Game\\Nelom.dem written from it: ",
         ""},
        {"install/Data/Game/Nelom.msg", again,
         (Descriptions() / "Nelom.msg").string() +
             ": error: the game does not load Data\\Game\\Nelom.msg written "
             "from it and the descriptions joined to it: ",
         ""},
        {"install/Data/Game/Nelom.dlg", many("L", 2048),
         (Descriptions() / "Nelom.dlg").string() + ": error: the game does not load Data\\Game\\Nelom.dlg",
         ""},
        {"install/Data/Game/Nelom.Leg", many("S", 500),
         (Descriptions() / "Nelom.Leg").string() + ": error: the game does not load Data\\Game\\Nelom.Leg",
         ""},
        {"install/Data/Game/Nelom.amb", many("A", 300),
         (Descriptions() / "Nelom.amb").string() + ": error: the game does not load Data\\Game\\Nelom.amb",
         ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        const fs::path path = World() / c.file;
        const std::string original = Read(path);
        ASSERT_FALSE(original.empty());
        Write(path, c.damage(original));
        const std::string error = ReadBackError(Descriptions(), *listed_, World());
        Write(path, original);
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

// A category of the definitions past what the game's table holds: at the description's line of the first
// entry it cannot hold.
TEST_F(World2ReadBack, DefinitionsPastTheTableAreRefusedAtTheirLine) {
    testing_files::TempFolder small;
    std::string text = "#PERSONNAGES#\nGuard, 1\n#OBJETS#\n";
    for (int n = 0; n <= DefTable::kMaxEntries; ++n)
        text += "Thing" + std::to_string(n) + ", " + std::to_string(n) + "\n";
    text += "#ZONES_CLIC#\n#end\n";
    Write(small.Path() / "Nelom.def", text);
    const fs::path written = World() / "install" / "Data" / "Game" / "Nelom.def";
    const std::string original = Read(written);
    Write(written, World2::ToGameText(text));
    const std::string error = ReadBackError(small.Path(), *listed_, World());
    Write(written, original);
    EXPECT_EQ(error,
              (small.Path() / "Nelom.def").string() + ":" + std::to_string(3 + DefTable::kMaxEntries + 1) +
                  ": error: the game does not load Data\\Game\\Nelom.def written from it: its category "
                  "holds more than 256 entries");
}

// The definitions and the variables are read in lines of at most 256 bytes: a longer line would be read
// as several, so it stops the build at its line before anything is written.
TEST(World2ReadLines, ALineTheGameReadsInPiecesIsRefusedAtItsLine) {
    const struct {
        const char* file;
        std::size_t length;
        const char* error; // empty: taken
    } kCases[] = {
        {"Nelom.def", kVariableLineBytes, ""},
        {"Nelom.def", kVariableLineBytes + 1,
         ":2: error: the line is 257 bytes long, and the game reads Nelom.def in lines of at most 256 bytes: "
         "the "
         "rest would be read as more lines"},
        {"Nelom.def", 1 << 20,
         ":2: error: the line is 1048576 bytes long, and the game reads Nelom.def in lines of at most 256 "
         "bytes: "
         "the rest would be read as more lines"},
        {"Map.var", 300,
         ":2: error: the line is 300 bytes long, and the game reads Nelom.var in lines of at most 256 bytes: "
         "the "
         "rest would be read as more lines"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.length));
        testing_files::TempFolder small;
        Write(small.Path() / c.file, "; first\n" + std::string(c.length, 'A') + "\n");
        std::string error;
        try {
            World2::CheckReadLines(small.Path());
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, *c.error == '\0' ? "" : (small.Path() / c.file).string() + c.error);
    }
}

// A file an item wrote that the builder's own parts write again after it is refused at the item's line.
TEST(World2ItemsKept, AnItemsFileWrittenAgainIsRefusedAtItsLine) {
    testing_files::TempFolder built;
    const fs::path face = built.Path() / "disc" / "Data" / "Warp" / "CTft0020.jpg";
    fs::create_directories(face.parent_path());
    Write(face, "item's");
    World2::ListedWorld listed;
    listed.views.emplace_back("CT0020", 5);
    const World2::WrittenFiles before = World2::WrittenSoFar(built.Path());
    std::string error = "no error";
    try {
        World2::CheckItemsKept(built.Path(), listed, built.Path(), before);
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "no error");
    Write(face, "drawn");
    fs::last_write_time(face, before.begin()->second + std::chrono::seconds(1));
    try {
        World2::CheckItemsKept(built.Path(), listed, built.Path(), before);
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_EQ(error,
              (built.Path() / "world.txt").string() +
                  ":5: error: Data\\Warp\\CTft0020.jpg is drawn by the builder itself after this item, and "
                  "would replace what the item writes");
}

} // namespace
