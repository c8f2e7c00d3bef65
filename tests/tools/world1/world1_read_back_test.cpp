// A small world built by velk_world1's library, its written files damaged the ways the game's readers
// refuse before they are read back: each is refused at the line of world.txt that wrote it, the previous
// world left as it was. Then the mistakes of the face lines and of a dialogue description, each at its
// own line, and the zone line of a face's pixel.
#include "tests/platform/child_process.h"
#include "tests/platform/temp_folder.h"
#include "tools/world1/world1.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Velkgen;

std::string Faces(const char* codes = "ft bk up dn lf rt") {
    std::string lines;
    std::string code;
    for (const char* c = codes;; ++c) {
        if (*c == ' ' || *c == '\0') {
            lines += "face " + code + " 90 80 70 A\n";
            code.clear();
            if (*c == '\0')
                break;
        } else {
            code += *c;
        }
    }
    return lines;
}

// The world's description: each item's line as the cases name it.
const std::string kWorld = "scene A.wam a.wam.txt\n"                    // 1
                           "tgaview tv0093.hnm 1 a.wam.txt\n" +         // 2
                           Faces() +                                    // 3-8
                           "view tv0002.hnm 1 a.wam.txt\n" +            // 9
                           Faces() +                                    // 10-15
                           "view tv0003.hnm 1 a.wam.txt\n" +            // 16
                           Faces() +                                    // 17-22
                           "sound 1 apc son001.apc 22050 1 1 440/200\n" // 23
                           "sound 1 apc son002.apc 22050 1 1 440/200\n" // 24
                           "video 1 cine001.hnm scene 2 UN DEUX\n"      // 25
                           "install scenar defnames.con\n"              // 26
                           "dialogue 1 mydial.txt\n";                   // 27

const char* const kNames = "#PERSONNAGES#\nMARA\n#OBJETS#\n#SUJETS#\n#VARIABLES#\nMONDE\nEXIT\n#ZONES_CLIC#\n"
                           "#END_OF_FILE#\n\n";

void Damage(const fs::path& file, const std::function<void(std::string&)>& change) {
    std::string bytes = testing_files::ReadFile(file);
    change(bytes);
    testing_files::WriteFile(file, bytes);
}

struct DamagedFile {
    const char* kind;
    const char* file; // relative to the world
    std::function<void(std::string&)> change;
    int line;           // of world.txt
    const char* reason; // in the report
};

class World1ReadBack : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path data = Folder() / "data";
        fs::create_directories(data);
        testing_files::WriteFile(data / "world.txt", kWorld);
        testing_files::WriteFile(data / "a.wam.txt",
                                 "lieu COUR 1\nvue tv0002.hnm 2 0 0 0\nvue tv0003.hnm 3 0 0 0\n"
                                 "vue tv0093.hnm 93 0 0 0\nend\n");
        testing_files::WriteFile(data / "defnames.con", kNames);
    }
    static const fs::path& Folder() {
        static testing_files::TempFolder folder;
        return folder.Path();
    }
};

// One build serves every case: each damages a file of its own, and the build names them all at once, with
// the dialogue description's figure that the name definitions lack, at its own line.
TEST_F(World1ReadBack, AFileTheGameRefusesIsNamedAtTheLineThatWroteIt) {
    const fs::path data = Folder() / "data", out = Folder() / "out";
    testing_files::WriteFile(data / "mydial.txt",
                             "perso Garde\n  idtext GARDE\nend\nreply 30 1 Garde voixoff | Halte.\n");
    // A world built before, which the refused build leaves as it was.
    testing_files::WriteFile(out / "install/before.txt", "before");
    const DamagedFile cases[] = {
        {"scene file cut", "install/wam/A.wam", [](std::string& b) { b.resize(12); }, 1, ""},
        {"TGA face of an unknown kind", "disc1/datas_t2/warp/tvft0093.tga", [](std::string& b) { b[2] = 99; },
         2, ""},
        {"panorama that is no HNM6", "disc1/datas_t2/warp/tv0002.hnm", [](std::string& b) { b[0] = 'X'; }, 9,
         "it is not an HNM6 file"},
        {"panorama whose header's size lies", "disc1/datas_t2/warp/tv0003.hnm",
         [](std::string& b) { b += std::string(100, '\0'); }, 16, "octets"},
        {"sound cut", "disc1/datas_t2/apc/son001.apc", [](std::string& b) { b.resize(b.size() / 2); }, 23,
         ""},
        {"sound of no APC header", "disc1/datas_t2/apc/son002.apc", [](std::string& b) { b[0] = 'Z'; }, 24,
         "the game's APC reader refuses its header"},
        {"video cut", "disc1/datas_t2/hnm/cine001.hnm", [](std::string& b) { b.resize(b.size() - 40); }, 25,
         ""},
        {"dialogue voice cut", "disc1/datas_t2/apc/dial/030001.apc", [](std::string& b) { b.resize(40); }, 27,
         ""},
    };
    std::string said;
    try {
        World1::BuildWorld(data, out, nullptr, [&](const fs::path& world) {
            for (const DamagedFile& c : cases)
                Damage(world / c.file, c.change);
        });
        ADD_FAILURE() << "built";
    } catch (const World1::DescriptionFaults& e) {
        said = e.what();
    }
    for (const DamagedFile& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string at = (data / "world.txt").string() + ":" + std::to_string(c.line) +
                               ": error: the game cannot take " + c.file + " that it writes: ";
        const std::size_t found = said.find(at);
        ASSERT_NE(found, std::string::npos) << said;
        const std::string report = said.substr(found, said.find('\n', found) - found);
        EXPECT_NE(report.find(c.reason), std::string::npos) << report;
        EXPECT_GT(report.size(), at.size()) << "says why";
    }
    // The dialogue description's figure is named at its line, not in the file written from it.
    EXPECT_NE(said.find((data / "mydial.txt").string() +
                        ":2: error: the figure GARDE of Garde is not in #PERSONNAGES# of defnames.con"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("written by the item dialogue"), std::string::npos) << said;
    EXPECT_EQ(testing_files::ReadFile(out / "install/before.txt"), "before");
}

std::string Refusal(const fs::path& data, const std::string& world) {
    testing_files::WriteFile(data / "world.txt", world);
    try {
        World1::BuildWorld(data, data.parent_path() / "refused");
    } catch (const World1::DescriptionFaults& e) {
        return e.what();
    }
    return "built";
}

TEST_F(World1ReadBack, AFaceGivenTwiceNamesItsFirstLineAndTheFaceMissing) {
    const fs::path data = Folder() / "data";
    const std::string w = (data / "world.txt").string();
    const std::string head = "scene A.wam a.wam.txt\nview tv0002.hnm 1 a.wam.txt\n";
    EXPECT_EQ(Refusal(data, head + Faces("ft bk up ft lf rt")),
              w + ":6: error: face ft of view tv0002.hnm is given at world.txt:3 already; no line gives the "
                  "face dn");
    EXPECT_EQ(Refusal(data, head + Faces("ft bk up dn lf")),
              w + ":2: error: view tv0002.hnm needs six face lines, one of each face: rt is missing");
    EXPECT_EQ(Refusal(data, head + Faces("ft bk up")),
              w + ":2: error: view tv0002.hnm needs six face lines, one of each face: dn lf rt are missing");
    // A view written twice: the second names the first.
    EXPECT_EQ(Refusal(data, head + Faces() + "view tv0002.hnm 1 a.wam.txt\n" + Faces()),
              w + ":9: error: disc1/datas_t2/warp/tv0002.hnm is written by world.txt:2 and by world.txt:9");
    testing_files::WriteFile(data / "world.txt", kWorld);
}

// A reply whose speaker no perso block declares is refused at the description's line, before a file of the
// dialogue is written.
TEST_F(World1ReadBack, ADialogueSpeakerNoPersoDeclaresIsNamedAtItsLine) {
    const fs::path data = Folder() / "data";
    testing_files::WriteFile(data / "mydial.txt",
                             "perso Garde\n  idtext GARDE\nend\nreply 30 1 GARDEX voixoff | Halte.\n");
    EXPECT_EQ(
        Refusal(data, "install scenar defnames.con\ndialogue 1 mydial.txt\n"),
        (data / "mydial.txt").string() +
            ":4: error: the reply 030001 is spoken by GARDEX, whom no perso block declares (the game stops "
            "when dialogue 30 starts: \"DIALOG SCRIPT ERROR: (dial:30,repl:1) nom de personnage inconnu: "
            "GARDEX\")");
    testing_files::WriteFile(data / "world.txt", kWorld);
}

TEST(World1Point, IsTheZoneLineOfAFacesPixel) {
    const testing_files::TempFolder folder;
    const struct {
        std::vector<std::string> words;
        int exitCode;
        const char* printed;
    } cases[] = {
        {{"--point", "ft", "205", "102"}, 0, "point -0.199 -0.602 1\n"},
        {{"--point", "rt", "192", "371"}, 0, "point 1 0.449 0.25\n"},
        {{"--point", "up", "0", "512"}, 0, "point -1 -1 1\n"},
        {{"--point", "xx", "1", "1"}, 2, ""},
        {{"--point", "ft", "513", "1"}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[1] + " " + c.words[2]);
        const fs::path printed = folder.Path() / "printed.txt";
        const testing_files::ChildResult result =
            testing_files::RunChild(VELK_WORLD1_PROGRAM, folder.Path().string(),
                                    {{"VELKGEN_BACKEND", "headless"}}, c.words, printed.string());
        EXPECT_EQ(result.exitCode, c.exitCode) << result.standardError;
        EXPECT_EQ(testing_files::ReadFile(printed), c.printed);
    }
}

} // namespace
