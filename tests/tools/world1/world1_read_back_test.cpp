// A small world built by velk_world1's library, its written files damaged the ways the game's readers
// refuse before they are read back: each is refused at the line of world.txt that wrote it, the previous
// world left as it was. Then the mistakes of the face lines and of a dialogue description, each at its
// own line, and the zone line of a face's pixel.
#include "engine/base/file.h"
#include "engine/scene/wam.h"
#include "tests/platform/child_process.h"
#include "tests/platform/temp_folder.h"
#include "tests/tools/playing_game.h"
#include "tests/tools/world1/world1_docs.h"
#include "tools/spw/spw_writer.h"
#include "tools/world1/world1.h"
#include "tools/world2/world2_list.h"
#include "tools/world2/world2_read_back.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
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
const std::string kWorld = "scene A.wam a.wam.txt\n"                              // 1
                           "tgaview tv0093.hnm 1 a.wam.txt\n" +                   // 2
                           Faces() +                                              // 3-8
                           "view tv0002.hnm 1 a.wam.txt\n" +                      // 9
                           Faces() +                                              // 10-15
                           "view tv0003.hnm 1 a.wam.txt\n" +                      // 16
                           Faces() +                                              // 17-22
                           "sound 1 apc son001.apc 22050 1 1 440/200\n"           // 23
                           "sound 1 apc son002.apc 22050 1 1 440/200\n"           // 24
                           "video 1 cine001.hnm scene 2 UN DEUX\n"                // 25
                           "install scenar defnames.con\n"                        // 26
                           "dialogue 1 mydial.txt\n"                              // 27
                           "bank objets.spr 2 16\n"                               // 28
                           "spw 1 gd A 1 2 1 4 lf 300 300 0 20 200 60 40\n"       // 29
                           "sound 1 apc\\music muzik01.apc 11025 1 1 440/24000\n" // 30
                           "marks 1 apc\\music muzik01.spp muzik01.apc 0 2205\n"  // 31
                           "install loc messages.txt\n"                           // 32
                           "menus Menu.txt\n"                                     // 33
                           "sound 1 apc\\music muzik02.apc 11025 1 1 440/24000\n" // 34
                           "marks 1 apc\\music muzik02.spp muzik02.apc 0 2205\n"; // 35

const char* const kNames = "#PERSONNAGES#\nMARA\n#OBJETS#\n#SUJETS#\n#VARIABLES#\nMONDE\nEXIT\n#ZONES_CLIC#\n"
                           "#END_OF_FILE#\n\n";

void Damage(const fs::path& file, const std::function<void(std::string&)>& change) {
    std::string bytes = testing_files::ReadFile(file);
    change(bytes);
    testing_files::WriteFile(file, bytes);
}

// The view animation the line 29 writes.
const std::string kAnimation = "disc1/datas_t2/spw/" + SpwTool::SpwFileName("gd", 'A', 1, 2, 1);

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
        // The views the builder's own code writes, written once for every build here (and, under ctest,
        // once for every test that builds a world: world1_fixture.cmake.in).
        const char* kept = std::getenv("VELKGEN_WORLD1_CODE_VIEWS_DIR");
        World1::KeepCodeViewsIn(kept != nullptr ? fs::path(kept) : Folder() / "code-views");
        const fs::path data = Folder() / "data";
        fs::create_directories(data);
        testing_files::WriteFile(data / "world.txt", kWorld);
        testing_files::WriteFile(data / "a.wam.txt",
                                 "lieu COUR 1\nvue tv0002.hnm 2 0 0 0\nvue tv0003.hnm 3 0 0 0\n"
                                 "vue tv0093.hnm 93 0 0 0\nend\n");
        testing_files::WriteFile(data / "defnames.con", kNames);
        testing_files::WriteFile(data / "messages.txt", "BONJOUR=Bonjour\n");
        testing_files::WriteFile(data / "Menu.txt", world1_docs::MenuText());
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
        {"sprite bank of no bank's mark", "install/spr/objets.spr", [](std::string& b) { b[0] = 'X'; }, 28,
         "Spr_Load err"},
        {"view animation of no animation's mark", kAnimation.c_str(), [](std::string& b) { b[0] = 'X'; }, 29,
         "Fichier .SPW incorrect"},
        {"marks cut in a mark", "disc1/datas_t2/apc/music/muzik01.spp", [](std::string& b) { b.resize(60); },
         31, "no multiple of the 56 bytes of a mark"},
        {"mark elsewhere than its state", "disc1/datas_t2/apc/music/muzik02.spp",
         [](std::string& b) { b[56] ^= 1; }, 35, "its mark 2 (at byte 56) is not a place in muzik02.apc"},
        {"messages emptied", "install/loc/messages.txt", [](std::string& b) { b.clear(); }, 32, "empty"},
        {"menu texts lacking the main menu", "install/loc/Menu.txt",
         [](std::string& b) { b.replace(b.find("[MainMenu]"), 10, "[MainMenX]"); }, 33,
         "il manque des lignes de texte pour le menu principal"},
        {"menu picture of an unknown kind", "install/spr/menu/f_main.tga", [](std::string& b) { b[2] = 99; },
         33, "f_main.tga"},
        {"menu picture of another size", "install/spr/menu/f_son.tga", [](std::string& b) { b[12] = 1; }, 33,
         "les menus sont de 640 x 480"},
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

// Bytes of another code page in a description the builder does not turn into the game's (world.txt, whose
// words are file names and texts it draws) are named at their line as every other description's are; a
// scene description is turned into the game's code page, and refused so too. A file name cut at a blank
// says so, in every item alike; a sound of no samples is refused.
TEST_F(World1ReadBack, AWordItCannotTakeIsNamedAsTheOtherReadersNameIt) {
    const fs::path data = Folder() / "data";
    const std::string w = (data / "world.txt").string();
    testing_files::WriteFile(data / "b.wam.txt", "lieu COUR 1\nvue tv0002.hnm 2 0 0 0 # caf\xE9\nend\n");
    // A WAV file of 16-bit mono samples at 22050 Hz that holds none.
    testing_files::WriteFile(
        data / "silence.wav",
        std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xAC\0\0"
                    "\x02\0\x10\0data\0\0\0\0",
                    44));
    const struct {
        std::string world, said;
    } cases[] = {
        {"scene A.wam a.wam.txt\nvideo 1 cine001.hnm scene 2 CAF\xC9\n",
         w + ":2: error: the description is not UTF-8"},
        {"scene B.wam b.wam.txt\n",
         (data / "b.wam.txt").string() + ":2: error: the description is not UTF-8"},
        {"sound 1 apc son 001.apc 22050 1 1 440/200\n",
         w + ":1: error: \"001.apc\" is not a number (a file name holds no blank)"},
        // Every item says it alike where a blank cut a written name: a word too many, or the rest of the name
        // where a number or a kind stands.
        {"soundfile 1 apc mon son.apc art/v/v1k.wav\n",
         w + ":1: error: expected soundfile DISC FOLDER FILE WAV (a word too many: a file name holds no "
             "blank)"},
        {"scene A.wam mon a.wam.txt\n",
         w + ":1: error: expected scene NAME DESCRIPTION (a word too many: a file name holds no blank)"},
        {"dialogue 1 mon dial.txt\n",
         w + ":1: error: expected dialogue DISC [DESCRIPTION] (a word too many: a file name holds no blank)"},
        {"bank mes objets.spr 16 32\n",
         w + ":1: error: expected bank FILE COUNT SIZE (a word too many: a file name holds no blank)"},
        {"video 1 ci ne.hnm title 15\n",
         w + ":1: error: video kind ne.hnm is not title, scene or travel (a file name holds no blank)"},
        {"sound 1 apc\\music muzik01.apc 22050 1 1 440/200\nmarks 1 apc\\music mu sik.spp muzik01.apc 0\n",
         w + ":2: error: \"muzik01.apc\" is not a number (a file name holds no blank)"},
        {"tol3d 1 2\n", w + ":1: error: expected tol3d DISC (a word too many: a file name holds no blank)"},
        {"soundfile 1 apc\n", w + ":1: error: expected soundfile DISC FOLDER FILE WAV"},
        // A voice of no samples would end its reply at once: refused, as every sound of none.
        {"soundfile 1 apc\\dial 030001.apc silence.wav\n",
         w + ":1: error: the sound silence.wav cannot be taken: it holds no sample; for a reply heard in "
             "silence, leave out this line and mark the reply 030001 voiceless in its dialogue description"},
        {"soundfile 1 apc son.apc silence.wav\n",
         w + ":1: error: the sound silence.wav cannot be taken: it holds no sample"},
        {"scene A.wam a.wam.txt\nvideo 1 cine001.hnm scene 2 CAF\xC3\x89\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.world);
        const std::string said = Refusal(data, c.world);
        if (c.said.empty())
            EXPECT_EQ(said.find("UTF-8"), std::string::npos) << said;
        else
            EXPECT_EQ(said, c.said);
    }
    testing_files::WriteFile(data / "world.txt", kWorld);
}

// A build into a folder that holds what the game plays from, or a disc it reads, is refused naming the game:
// the game reads its files while it plays. Elsewhere the build goes on.
TEST_F(World1ReadBack, NotIntoWhatTheGamePlaysFrom) {
    const testing_files::TempFolder folder;
    const fs::path root = fs::canonical(folder.Path());
    const testing_files::ScopedEnvironment config("XDG_CONFIG_HOME", (root / "config").string());
    const fs::path data = root / "data", world = root / "world", run = root / "run";
    testing_files::WriteFile(data / "world.txt", "sound 1 apc a.apc 22050 1 1 440/200\n");
    fs::create_directories(world / "install");
    fs::create_directories(run);
    for (const Tools::RunningGame& other : Tools::FindRunningGames(World1::PlayingGame()))
        EXPECT_NE(other.folder, run); // copies of the game elsewhere (other tests') may play meanwhile
    const auto refusal = [&] {
        try {
            World1::BuildWorld(data, world);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("built");
    };
    {
        // As scripts/run plays it: from a folder of its own, the discs in the world.
        const testing_files::PlayingGame playing(
            World1::PlayingGame().lock, run, (world / "disc1").string() + ":" + (world / "disc2").string());
        EXPECT_EQ(refusal(), "the game tolvaren2 (process " + std::to_string(playing.Pid()) +
                                 ") reads its disc from " + (world / "disc1").string() + ", inside " +
                                 world.string() +
                                 ": quit it before building, as it reads the disc while it plays");
        World1::BuildWorld(data, root / "other");
    }
    {
        // Its discs named in its settings, as a player writes the line (blanks, CR LF), relative to the
        // folder it was started in.
        testing_files::WriteFile(root / "config/velkgen/tolvaren2/settings.conf",
                                 "disc-drives = ../world/disc3 \r\n");
        const testing_files::PlayingGame playing(World1::PlayingGame().lock, run, "");
        EXPECT_EQ(refusal(), "the game tolvaren2 (process " + std::to_string(playing.Pid()) +
                                 ") reads its disc from " + (world / "disc3").string() + ", inside " +
                                 world.string() +
                                 ": quit it before building, as it reads the disc while it plays");
        fs::remove(root / "config/velkgen/tolvaren2/settings.conf");
    }
    {
        // A game started with a configuration folder of its own, its lock there: found by its program, its
        // discs from its environment, then from the settings of its own configuration folder.
        const fs::path config = root / "its-config";
        for (const std::string& discs : {(world / "disc4").string(), std::string()}) {
            SCOPED_TRACE(discs);
            if (discs.empty())
                testing_files::WriteFile(config / "velkgen/tolvaren2/settings.conf",
                                         "disc-drives=../world/disc4\n");
            const testing_files::PlayingGame playing(root / "bin", "tolvaren2", run, discs, config);
            EXPECT_EQ(refusal(), "the game tolvaren2 (process " + std::to_string(playing.Pid()) +
                                     ") reads its disc from " + (world / "disc4").string() + ", inside " +
                                     world.string() +
                                     ": quit it before building, as it reads the disc while it plays");
        }
        {
            // Its own folder in the world.
            const testing_files::PlayingGame playing(root / "bin", "tolvaren2", world / "install", "",
                                                     root / "none");
            EXPECT_EQ(refusal(), "the game tolvaren2 (process " + std::to_string(playing.Pid()) +
                                     ") is playing from " + (world / "install").string() + ", inside " +
                                     world.string() +
                                     ": quit it before building, as it reads its files while it plays");
        }
        {
            // A file of the world it holds open, from a folder and discs elsewhere.
            testing_files::WriteFile(world / "install" / "held.txt", "held");
            const testing_files::PlayingGame playing(root / "bin", "tolvaren2", run, "", root / "none",
                                                     world / "install" / "held.txt");
            EXPECT_EQ(refusal(), "the game tolvaren2 (process " + std::to_string(playing.Pid()) + ") has " +
                                     (world / "install" / "held.txt").string() + " open, inside " +
                                     world.string() +
                                     ": quit it before building, as it reads its files while it plays");
            fs::remove(world / "install" / "held.txt");
        }
        // A game started while the world is written, whatever its configuration folder.
        try {
            std::optional<testing_files::PlayingGame> late;
            World1::BuildWorld(data, world, nullptr, [&](const fs::path&) {
                late.emplace(root / "bin", "tolvaren2", run, (world / "disc1").string(), config);
            });
            ADD_FAILURE() << "built under a game started meanwhile";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("reads its disc from " + (world / "disc1").string()),
                      std::string::npos)
                << e.what();
        }
    }
    {
        // A game started while the world is written: the build is refused before the world is put in place.
        std::optional<testing_files::PlayingGame> late;
        try {
            World1::BuildWorld(data, world, nullptr, [&](const fs::path&) {
                late.emplace(World1::PlayingGame().lock, run, (world / "disc1").string());
            });
            ADD_FAILURE() << "built under a game started meanwhile";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("reads its disc from " + (world / "disc1").string()),
                      std::string::npos)
                << e.what();
        }
    }
    {
        const testing_files::PlayingGame playing(World1::PlayingGame().lock, world / "install", "");
        EXPECT_EQ(refusal(), "the game tolvaren2 (process " + std::to_string(playing.Pid()) +
                                 ") is playing from " + (world / "install").string() + ", inside " +
                                 world.string() +
                                 ": quit it before building, as it reads its files while it plays");
    }
    EXPECT_FALSE(fs::exists(world / "disc1"));
    EXPECT_EQ(refusal(), "built");
}

// A name of a file or folder that leads out of where the item reads it (the descriptions' folder) or writes
// it (a disc's or the install's folder), or that starts from the root, is refused at its line before a
// byte is written anywhere: the builder reads and writes within its two folders alone.
TEST_F(World1ReadBack, ANameLeadingOutOfItsFolderIsRefusedAtItsLine) {
    const fs::path data = Folder() / "data";
    const std::string w = (data / "world.txt").string();
    const std::string read =
        " leads out of the descriptions' folder (\"..\"): put it in that folder or a folder of it";
    const std::string written =
        " leads out of its disc's or the install's folder (\"..\"): put it in that folder or a folder of it";
    const struct {
        std::string world, said;
    } cases[] = {
        // Read from the descriptions' folder.
        {"soundfile 1 apc a.apc ../a.wav\n", w + ":1: error: the file ../a.wav" + read},
        {"soundfile 1 apc a.apc art\\..\\..\\a.wav\n", w + ":1: error: the file art\\..\\..\\a.wav" + read},
        {"scene A.wam ../a.wam.txt\n", w + ":1: error: the file ../a.wam.txt" + read},
        {"install scenar ../../defnames.con\n", w + ":1: error: the file ../../defnames.con" + read},
        {"dialogue 1 ../mydial.txt\n", w + ":1: error: the file ../mydial.txt" + read},
        {"videofile 1 cine012.hnm ../frames\n", w + ":1: error: the folder ../frames" + read},
        {"menus /etc/Menu.txt\n", w + ":1: error: the file /etc/Menu.txt is named from the root: name it "
                                      "from the descriptions' folder"},
        // Written in a disc's or the install's folder.
        {"sound 1 ../../../escaped a.apc 22050 1 1 440/200\n",
         w + ":1: error: the folder ../../../escaped" + written},
        {"sound 1 apc ../../a.apc 22050 1 1 440/200\n", w + ":1: error: the file ../../a.apc" + written},
        {"install ..\\..\\escaped defnames.con\n", w + ":1: error: the folder ..\\..\\escaped" + written},
        {"scene ../A.wam a.wam.txt\n", w + ":1: error: the file ../A.wam" + written},
        {"video 1 ../cine001.hnm title 2\n", w + ":1: error: the file ../cine001.hnm" + written},
        {"bank ../../objets.spr 16 32\n", w + ":1: error: the file ../../objets.spr" + written},
        {"font ../Arial.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n",
         w + ":1: error: the file ../Arial.ttf" + written},
        {"head 1 /tmp/head\n",
         w + ":1: error: the file /tmp/head is named from the root: name it from its disc's or the install's "
             "folder"},
        {"sound 1 c:\\apc a.apc 22050 1 1 440/200\n",
         w + ":1: error: the folder c:\\apc is named from the root: name it from its disc's or the install's "
             "folder"},
        // A name the game reads is its file's own: the item names the folder.
        {"sound 1 apc sons/a.apc 22050 1 1 440/200\n",
         w + ":1: error: the file the game reads is named without folders: sons/a.apc is written into the "
             "folder its item names (the files an item reads may be in folders)"},
        {"bank sprites\\objets.spr 16 32\n",
         w + ":1: error: the file the game reads is named without folders: sprites\\objets.spr is written "
             "into "
             "the folder its item names (the files an item reads may be in folders)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.world);
        EXPECT_EQ(Refusal(data, c.world), c.said);
    }
    // Where the folder leading out would have put its file: beside the world.
    EXPECT_FALSE(fs::exists(Folder() / "escaped"));
    // A file the item both reads and writes may lie in a folder of the descriptions': it is written under its
    // own name.
    testing_files::WriteFile(data / "art" / "notes.txt", "notes\n");
    EXPECT_EQ(Refusal(data, "install loc art/notes.txt\n"), "built");
    EXPECT_EQ(testing_files::ReadFile(Folder() / "refused" / "install" / "loc" / "notes.txt"), "notes\r\n");
    testing_files::WriteFile(data / "world.txt", kWorld);
}

// A short tone as a WAV file: 16-bit mono at 22050 Hz.
void WriteTone(const fs::path& file) {
    const auto le = [](std::uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
        return out;
    };
    std::string samples;
    for (int i = 0; i < 4410; ++i)
        samples += le(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.125))), 2);
    testing_files::WriteFile(file, "RIFF" + le(36 + static_cast<std::uint32_t>(samples.size()), 4) +
                                       "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(22050, 4) +
                                       le(44100, 4) + le(2, 2) + le(16, 2) + "data" +
                                       le(static_cast<std::uint32_t>(samples.size()), 4) + samples);
}

// The text's start, as long as the prefix.
std::string Start(const std::string& text, const std::string& prefix) {
    return text.substr(0, prefix.size());
}

// Both builders take the name of a file they read by one rule: '/' and '\\' alike between folders, the
// name judged once its ".." parts are resolved (inside the descriptions' folder taken, outside refused),
// and a symbolic link that leads out of the folder warned of at the item's line.
TEST_F(World1ReadBack, BothBuildersTakeANameByOneRule) {
    const testing_files::TempFolder folder;
    const fs::path root = fs::canonical(folder.Path());
    const fs::path data = root / "data", outside = root / "outside";
    for (const fs::path& descriptions : {Folder() / "data", data})
        WriteTone(descriptions / "art2" / "x.wav");
    WriteTone(outside / "y.wav");
    fs::create_directory_symlink(outside, data / "link");
    fs::create_symlink(outside / "y.wav", data / "linked.wav");
    fs::create_directory_symlink(outside, Folder() / "data" / "link");
    const std::string out = " leads out of the descriptions' folder";
    const struct {
        std::string name;
        std::string refused; // the error's text from "the file NAME", else taken
        bool warned;         // a link leads out
    } cases[] = {
        {"art2/x.wav", "", false},
        {"art2\\x.wav", "", false},
        {"art/../art2/x.wav", "", false},
        {"art2\\..\\art2\\x.wav", "", false},
        {"./art2//x.wav", "", false},
        {"art2/../../outside/y.wav", "the file art2/../../outside/y.wav" + out + " (\"..\")", false},
        {"art\\..\\..\\outside\\y.wav", "the file art\\..\\..\\outside\\y.wav" + out + " (\"..\")", false},
        {"link/y.wav", "", true},
        {"linked.wav", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string warning = "warning: the file " + c.name + out + " by a symbolic link (to " +
                                    (outside / "y.wav").string() + ")";
        // The first world's builder.
        if (c.name != "linked.wav") { // a link of the fixture's own folder
            const fs::path first = Folder() / "data";
            const std::string w = (first / "world.txt").string();
            testing_files::WriteFile(first / "world.txt", "soundfile 1 apc a.apc " + c.name + "\n");
            std::vector<std::string> warnings;
            std::string said = "built";
            try {
                World1::BuildWorld(first, Folder() / "names", &warnings);
            } catch (const World1::DescriptionFaults& e) {
                said = e.what();
            }
            EXPECT_EQ(said, c.refused.empty() ? "built"
                                              : w + ":1: error: " + c.refused +
                                                    ": put it in that folder or a folder of it");
            std::string warned;
            for (const std::string& text : warnings)
                if (text.rfind(w + ":1: warning: the file", 0) == 0)
                    warned = text;
            if (c.warned)
                EXPECT_EQ(Start(warned, w + ":1: " + warning), w + ":1: " + warning);
            else
                EXPECT_EQ(warned, "");
        }
        // The second world's.
        testing_files::WriteFile(data / "world.txt", "soundfile Sound a.apc " + c.name + "\n");
        const std::string w = (data / "world.txt").string();
        try {
            const World2::ListedWorld listed = World2::ReadWorldList(data);
            EXPECT_EQ(c.refused, "");
            if (c.warned) {
                ASSERT_EQ(listed.warnings.size(), 1u);
                EXPECT_EQ(Start(listed.warnings[0], w + ":1: " + warning), w + ":1: " + warning);
            } else {
                EXPECT_EQ(listed.warnings, std::vector<std::string>{});
            }
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(Start(e.what(), w + ":1: error: " + c.refused), w + ":1: error: " + c.refused);
        }
    }
    fs::remove(Folder() / "data" / "link");
    testing_files::WriteFile(Folder() / "data" / "world.txt", kWorld);
}

// A file the game reads from a fixed place, found elsewhere, is named as out of its place: in the first
// world, a file the game reads by its name from scenar or loc installed into another folder; in the
// second, a description the builder takes by its name from the descriptions' folder found in a folder of
// it, or there in another case.
TEST_F(World1ReadBack, AFileOutOfItsPlaceIsNamedSo) {
    const fs::path data = Folder() / "data";
    const std::string w = (data / "world.txt").string();
    const struct {
        std::string world, said;
    } cases[] = {
        {"install loc defnames.con\n",
         w + ":1: error: defnames.con is installed into loc, where the game does not read it: the game reads "
             "defnames.con from scenar (install scenar defnames.con)"},
        {"install scenar messages.txt\n",
         w + ":1: error: messages.txt is installed into scenar, where the game does not read it: the game "
             "reads messages.txt from loc (install loc messages.txt)"},
        {"install Scenar\\ defnames.con\n", "built"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.world);
        EXPECT_EQ(Refusal(data, c.world), c.said);
    }
    testing_files::WriteFile(data / "world.txt", kWorld);

    const testing_files::TempFolder folder;
    const fs::path descriptions = folder.Path();
    const auto fault = [&] {
        try {
            World2::CheckFixedPlaces(descriptions);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("taken");
    };
    testing_files::WriteFile(descriptions / "texts" / "Nelom.msg", "1=Bonjour\n");
    testing_files::WriteFile(descriptions / "world.txt", "");
    EXPECT_EQ(fault(),
              (descriptions / "Nelom.msg").string() +
                  ": error: the builder reads Nelom.msg from the descriptions' folder itself, and it "
                  "is not there: texts/Nelom.msg is not read; move the world's there");
    fs::rename(descriptions / "texts" / "Nelom.msg", descriptions / "nelom.msg");
    EXPECT_EQ(fault(),
              (descriptions / "nelom.msg").string() +
                  ": error: the builder reads Nelom.msg by that name, in that case: nelom.msg is not "
                  "read; rename it Nelom.msg");
    fs::rename(descriptions / "nelom.msg", descriptions / "Nelom.msg");
    testing_files::WriteFile(descriptions / "notes" / "Nelom.msg", "a copy\n"); // beside the one read
    EXPECT_EQ(fault(), "taken");
    fs::rename(descriptions / "world.txt", descriptions / "notes" / "World.txt");
    EXPECT_EQ(fault(),
              (descriptions / "world.txt").string() +
                  ": error: the builder reads world.txt from the descriptions' folder itself, and it "
                  "is not there: notes/World.txt is not read; move the world's there");
    // A modder's notes beside the world's own file are not read, and nothing is said of them.
    fs::rename(descriptions / "notes" / "World.txt", descriptions / "world.txt");
    testing_files::WriteFile(descriptions / "notes" / "Demo.txt", "a draft\n");
    testing_files::WriteFile(descriptions / "Demo.txt", "La démonstration s'arrête ici.\n");
    EXPECT_EQ(fault(), "taken");
    fs::remove(descriptions / "Demo.txt");
    EXPECT_EQ(fault(), (descriptions / "Demo.txt").string() +
                           ": error: the builder reads Demo.txt from the descriptions' folder itself, and it "
                           "is not there: notes/Demo.txt is not read; move the world's there");
}

// The files world.txt names in UTF-8 are written under their names in the game's code page, as the scene
// file that names them holds them: the game's scene loader and file layer find the scene, the view, the
// TGA faces and the sound. The builder's words show them in UTF-8; a name the code page cannot hold is
// refused at its line.
TEST_F(World1ReadBack, TheNamesItWritesAreInTheGamesCodePage) {
    const testing_files::TempFolder folder;
    const fs::path data = folder.Path() / "data", out = folder.Path() / "out";
    const std::string w = (data / "world.txt").string();
    // "Clé.wam", "vué.hnm", "vé0094.hnm" and "clé.apc" in UTF-8, as a modder types them.
    const std::string world = "scene Cl\xC3\xA9.wam cl\xC3\xA9.wam.txt\n"
                              "view vu\xC3\xA9.hnm 1 cl\xC3\xA9.wam.txt\n" +
                              Faces() +
                              "tgaview v\xC3\xA9"
                              "0094.hnm 1 cl\xC3\xA9.wam.txt\n" +
                              Faces() + "sound 1 apc cl\xC3\xA9.apc 22050 1 1 440/200\n";
    testing_files::WriteFile(data / "world.txt", world);
    testing_files::WriteFile(data / "cl\xC3\xA9.wam.txt",
                             "son 1 cloche 0 0 0 60000 0 0 0 0 0 100 0 0 0 cl\xC3\xA9.apc - - -\n"
                             "lieu COUR 1\nvue vu\xC3\xA9.hnm 2 0 0 0\nbruitage 1 0 0 0\n"
                             "vue v\xC3\xA9"
                             "0094.hnm 94 0 0 0\nend\n");
    std::vector<std::string> warnings;
    World1::BuildWorld(data, out, &warnings); // the references check finds every name
    for (const std::string& warning : warnings)
        EXPECT_EQ(warning.find("no disc"), std::string::npos) << warning;

    // The game opens its data names from the world's folder.
    struct InWorld {
        fs::path before = fs::current_path();
        explicit InWorld(const fs::path& world) { fs::current_path(world); }
        ~InWorld() { fs::current_path(before); }
    };
    std::optional<InWorld> inside(std::in_place, out);
    ASSERT_TRUE(wam_load_game("install/wam/Cl\xE9.wam"));
    const lieu* place = wam_Root.lieux.first;
    ASSERT_NE(place, nullptr);
    ASSERT_NE(place->vues.first, nullptr);
    ASSERT_NE(place->vues.first->next, nullptr);
    ASSERT_NE(wam_Root.sons.first, nullptr);
    const std::string view = place->vues.first->name, tgaView = place->vues.first->next->name,
                      sound = wam_Root.sons.first->wav[0];
    wam_free_game();
    EXPECT_EQ(view, "vu\xE9.hnm");
    EXPECT_EQ(sound, "cl\xE9.apc");
    std::vector<std::string> opened = {"disc1\\datas_t2\\warp\\" + view, "disc1\\datas_t2\\apc\\" + sound};
    for (const char* code : World1::kFaceCodes)
        opened.push_back("disc1\\datas_t2\\warp\\" + World1::TgaFaceName(tgaView, code));
    for (const std::string& name : opened) {
        SCOPED_TRACE(name);
        const TolFileHandle file = TolFile_Open(name, kTolFileRead);
        EXPECT_NE(file, nullptr);
        if (file != nullptr)
            TolFile_Close(file);
    }
    inside.reset();

    // What the build says of such a name is in UTF-8.
    const fs::path refused = folder.Path() / "refused";
    const auto said = [&](const std::string& text, const std::function<void(const fs::path&)>& damage) {
        testing_files::WriteFile(data / "world.txt", text);
        try {
            World1::BuildWorld(data, refused, nullptr, damage);
        } catch (const World1::DescriptionFaults& e) {
            return std::string(e.what());
        }
        return std::string("built");
    };
    EXPECT_EQ(
        said(world,
             [](const fs::path& built) {
                 Damage(built / "disc1/datas_t2/apc/cl\xE9.apc", [](std::string& b) { b[0] = 'Z'; });
             }),
        w + ":16: error: the game cannot take disc1/datas_t2/apc/cl\xC3\xA9.apc that it writes: the game's "
            "APC reader refuses its header");
    EXPECT_EQ(
        said(world + "sound 1 apc cl\xC3\xA9.apc 22050 1 1 440/200\n", {}),
        w + ":17: error: disc1/datas_t2/apc/cl\xC3\xA9.apc is written by world.txt:16 and by world.txt:17");
    EXPECT_EQ(
        said("sound 1 apc son\xE2\x86\x92.apc 22050 1 1 440/200\n", {}),
        w + ":1: error: the name disc1/datas_t2/apc/son\xE2\x86\x92.apc it writes cannot be in the game's "
            "code page: the character U+2192 is not in Windows-1252");
}

// The second world's items of a variable number of words: a file name cut at a blank is said to be so, as
// the items of a fixed number say it.
TEST(World2List, AFileNameCutAtABlankIsSaidToBe) {
    const testing_files::TempFolder folder;
    testing_files::WriteFile(folder.Path() / "my frame.png", "");
    const std::string w = (folder.Path() / "world.txt").string();
    const struct {
        const char* item;
        std::string said;
    } cases[] = {
        {"picture my pic.jpg 100 100 1 2 3 A label",
         "the width is not a number: pic.jpg (a file name holds no blank)"},
        {"moviefile my movie.hnm 15 - f.png",
         "the frames a second is not a number: movie.hnm (a file name holds no blank)"},
        {"moviefile movie.hnm 15 - my frame.png",
         "the frame my cannot be taken: there is no such file (\"my frame.png\" has a blank in its name, and "
         "a line's words end at a blank: rename it without one)"},
        {"picture pic.jpg 1.5 100 1 2 3 A label", "the width is not a number: 1.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        testing_files::WriteFile(folder.Path() / "world.txt", std::string(c.item) + "\n");
        std::string said = "taken";
        try {
            World2::ReadWorldList(folder.Path());
        } catch (const std::runtime_error& e) {
            said = e.what();
        }
        EXPECT_EQ(said, w + ":1: error: " + c.said);
    }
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
