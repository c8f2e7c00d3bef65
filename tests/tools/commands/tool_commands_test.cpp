// Each tool command the README and docs/tools.md name, run as they write it from a folder laid out as the
// project's root, with this build's tool programs on the PATH: what it writes, and for bad words a non-zero
// exit and a line that names the word. Pictures are read with ImageMagick.
#include "tests/platform/child_process.h"
#include "tests/platform/temp_folder.h"
#include "tools/world1/world1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Row {
    const char* command;
    int exitCode;
    const char* stderrHolds; // a line of stderr holds it; "" when stderr must be empty
};

class ToolCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        root_ = folder_.Path();
        const char* world = std::getenv("VELKGEN_WORLD1_TEST_DIR");
        ASSERT_NE(world, nullptr);
        fs::create_directories(root_ / "build");
        fs::create_directory_symlink(world, root_ / "build/world1");
        fs::create_directory_symlink(fs::path(VELKGEN_SOURCE_ROOT) / "tools", root_ / "tools");
        fs::create_directory_symlink(fs::path(VELKGEN_SOURCE_ROOT) / "docs", root_ / "docs");
        fs::copy_file(fs::path(VELKGEN_SOURCE_ROOT) / "README.md", root_ / "README.md");
    }

    // The command through the shell, in the folder; its stdout goes to stdout.txt there. The leak check at
    // each tool's end is left out: it cost this test 40% of its time, and the tools' own tests have it.
    testing_files::ChildResult Run(const std::string& command) {
        const char* path = std::getenv("PATH");
        const char* asan = std::getenv("ASAN_OPTIONS");
        return testing_files::RunChild(
            "/bin/sh", root_.string(),
            {{"PATH", std::string(VELKGEN_TOOLS_BIN) + ":" + (path != nullptr ? path : "/usr/bin:/bin")},
             {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0"},
             {"XDG_CONFIG_HOME", (root_ / "config").string()},
             {"XDG_CACHE_HOME", (root_ / "cache").string()}},
            {"-c", command}, (root_ / "stdout.txt").string());
    }

    void Check(const Row& row) {
        SCOPED_TRACE(row.command);
        const testing_files::ChildResult result = Run(row.command);
        EXPECT_EQ(result.exitCode, row.exitCode) << result.standardError;
        if (*row.stderrHolds == '\0')
            EXPECT_EQ(result.standardError, "");
        else
            EXPECT_NE(result.standardError.find(row.stderrHolds), std::string::npos) << result.standardError;
    }

    // What an ImageMagick command prints.
    std::string Magick(const std::string& command) {
        const std::string out = (root_ / "magick.txt").string();
        if (std::system(("cd '" + root_.string() + "' && " + command + " > '" + out + "' 2>&1").c_str()) < 0)
            return "";
        return testing_files::ReadFile(out);
    }

    std::string Read(const std::string& name) const { return testing_files::ReadFile(root_ / name); }

    testing_files::TempFolder folder_;
    fs::path root_;
};

TEST_F(ToolCommandsTest, TheReadmesCommandsWriteWhatItSays) {
    // The prop from its own camera: a box, a ball and a cube in many colours, the ball moving. The one
    // texture the sample leaves out is named.
    Check({"velk_db_render build/world1/disc1 prop/prop.db 20 prop%d.png", 0, "missing.tga"});
    // A frame of the default camera, looking past the prop, is of one colour.
    for (const char* frame : {"prop0.png", "prop19.png"})
        EXPECT_GE(std::stoi("0" + Magick(std::string("identify -format %k ") + frame)), 5) << frame;
    EXPECT_GT(std::stoi("0" + Magick("compare -metric AE prop0.png prop10.png null:")), 100);

    // The page file and its index in the game's code page: "Encyclopédie" with 0xE9.
    Check({"hypertext tools/hypertext/sample.txt encyclo.dem --index encyclo.dei", 0, ""});
    const std::string title = std::string("Encyclop") + '\xE9' + "die";
    EXPECT_NE(Read("encyclo.dem").find("#name=" + title + "\r\n"), std::string::npos);
    EXPECT_NE(Read("encyclo.dei").find("\r\n" + title + "\r\n"), std::string::npos);

    Check({"velk_save TOL00_00.SAV tools/save/sample.txt", 0, ""});
    EXPECT_EQ(Read("TOL00_00.SAV").substr(0, 11), "ZAPFILE 1.0");

    Check({"nelom_save test.sav KUVO:65537 VARS:1,2,3 END_ --cut 30", 0, ""});
    EXPECT_EQ(Read("test.sav").size(), 30u);
    EXPECT_EQ(Read("test.sav").substr(0, 12), std::string("KUVO\x04\0\0\0\x01\0\x01\0", 12));

    Check({"velk_lz README.md readme.lz", 0, ""});
    const std::string packed = Read("readme.lz");
    ASSERT_GE(packed.size(), 4u);
    EXPECT_EQ(static_cast<std::size_t>(static_cast<unsigned char>(packed[0]) |
                                       static_cast<unsigned char>(packed[1]) << 8 |
                                       static_cast<unsigned char>(packed[2]) << 16),
              Read("README.md").size());

    Check({"convert -size 32x32 xc:red -depth 8 red.ppm && velk_spw flame.spz 0=red.ppm@10,10 --packed", 0,
           ""});
    EXPECT_TRUE(fs::exists(root_ / "flame.spz"));

    Check({"sox -n -r 22050 -c 1 -b 16 tone.wav synth 2 sine 440 && convert -size 64x48 xc:navy -depth 8 "
           "navy.ppm && "
           "hnm movie --fps 15 movie.hnm tone.wav navy.ppm navy.ppm navy.ppm",
           0, ""});
    EXPECT_EQ(Read("movie.hnm").substr(0, 4), "HNM6");
    // The options in another order.
    Check({"hnm movie --fps 15 --quality 50 movie2.hnm tone.wav navy.ppm", 0, ""});
}

TEST_F(ToolCommandsTest, BadWordsAreNamedWithWhatIsAccepted) {
    ASSERT_EQ(Run("convert -size 8x8 xc:red -depth 8 red.ppm && sox -n -r 22050 -c 1 -b 16 tone.wav synth 1 "
                  "sine 440 && "
                  "mkdir empty && sox -n -r 22050 -c 1 -b 8 tone8.wav synth 1 sine 440")
                  .exitCode,
              0);
    const Row rows[] = {
        {"velk_world1", 2, "usage: velk_world1 DATA OUT"},
        {"velk_world1 --bogus tools/world1/data out", 2, "unknown option --bogus (it takes --point)"},
        {"velk_db_render empty prop/prop.db 20 prop%d.png", 1, "empty is no data disc of the first game"},
        {"velk_db_render nowhere prop/prop.db 20 prop%d.png", 1, "DISC nowhere is not a folder"},
        {"velk_db_render build/world1/disc1 prop/prop.db 2 prop.png", 2,
         "PATTERN prop.png has no %d for the frame number (2 frames would be written over one file)"},
        {"velk_db_render build/world1/disc1 prop/prop.db 20 p%d.png more", 2,
         "\"more\" is one word too many (it takes DISC DATABASE FRAMES PATTERN)"},
        {"velk_world1 a b c", 2, "\"c\" is one word too many (it takes DATA OUT)"},
        {"velk_world1 nosuch out", 1, "DATA nosuch is not a folder"},
        {"hnm frob", 2, "unknown mode \"frob\" (it takes panorama, video, body, movie)"},
        {"hnm panorama", 2, "faces of 512 x 512"},
        {"hnm panorama p.hnm red.ppm red.ppm red.ppm red.ppm red.ppm red.ppm red.ppm", 2,
         "\"red.ppm\" is one word too many (it takes OUT and six faces of 512 x 512)"},
        {"hnm movie m.hnm tone8.wav red.ppm", 1, "tone8.wav holds 8-bit sound: a movie takes 16-bit sound"},
        {"nelom_save x.sav KUVO --cut 9999", 2, "--cut 9999 is past the end of the file (8 bytes)"},
        {"velk_wam a b c", 2, "\"c\" is one word too many (it takes DESCRIPTION OUTPUT.wam)"},
        {"velk_wam nosuch.txt x.wam", 1, "velk_wam: cannot read nosuch.txt"},
        {"velk_db nosuch.txt x.db", 1, "velk_db: cannot read nosuch.txt"},
        {"velk_apc tone.wav x.apc more", 2, "\"more\" is one word too many (it takes input.wav output.apc)"},
        {"velk_apc --raw 22050 3 x.pcm x.apc", 2, "CHANNELS 3 is outside 1 to 2"},
        {"velk_apc nosuch.wav x.apc", 1, "nosuch.wav"},
        {"velk_zbf frob", 2, "unknown mode \"frob\" (it takes floor, raw)"},
        {"velk_zbf floor f.zbf 0 48 20 1.0", 2, "WIDTH 0 is outside 1 to 65535"},
        {"tga_write --type 3 red.ppm x.tga", 2, "unknown --type \"3\" (it takes 1, 2, 9, 10)"},
        {"tga_write nosuch.ppm x.tga", 1, "nosuch.ppm: cannot be read"},
        {"vkf_write --synthetic 0 --size 8 a.vkf b.vkf", 2, "\"b.vkf\" is one word too many"},
        {"velk_spr x.spr red.ppm@1", 2, "\"red.ppm@1\" is not PICTURE@X,Y or PICTURE@X,Y,HX,HY"},
        {"velk_jp6 frob x", 2, "unknown mode \"frob\" (it takes jp6, jpg, damage)"},
        {"velk_jp6 jpg x.jpg --quality 0 red.ppm", 2, "--quality 0 is outside 1 to 100"},
        {"velk_jp6 jpg x.jpg nosuch.ppm", 1, "nosuch.ppm"},
        {"velk_jp6 damage frob 0 a.jp6 b.jp6", 2, "unknown KIND \"frob\""},
        {"velk_lz README.md x.lz more", 2, "\"more\" is one word too many (it takes INPUT OUTPUT)"},
        {"hypertext tools/hypertext/sample.txt x.dem more", 2, "\"more\" is one word too many"},
        {"velk_save x.sav tools/save/sample.txt more", 2, "\"more\" is one word too many"},
        {"velk_dialogue a b c d e", 2, "\"e\" is one word too many"},
        {"velk_script1 build/world1/install x init", 2, "CHAPTER \"x\" is not a whole number"},
        {"velk_script1 nowhere 1 init", 1, "cannot enter nowhere"},
        {"velk_script1 build/world1/install 1 init frob", 2,
         "unknown step \"frob\" (it takes init, scene, view, out, timers, frame, second, command, resume, "
         "set, "
         "flag)"},
        {"velk_apc marks nosuch.apc x.spp", 1, "velk_apc marks: nosuch.apc: cannot be opened"},
        {"nelom_script --line x a.scp", 2, "--line \"x\" is not a whole number"},
        {"velk_db_render build/world1/disc1 prop/prop.db many p%d.png", 2,
         "FRAMES \"many\" is not a whole number (1 to 100000)"},
        {"hypertext tools/hypertext/sample.txt x.dem --bogus", 2,
         "unknown option --bogus (it takes --lf, --index OUT.dei)"},
        {"velk_save --bogus x.sav tools/save/sample.txt", 2, "unknown option --bogus"},
        {"nelom_save x.sav KUVO --bogus", 2, "unknown option --bogus (it takes --cut N)"},
        {"nelom_save x.sav DATA=zz", 2, "chunk DATA=zz: \"zz\" is not bytes in hex"},
        {"nelom_save x.sav VERS:x,y", 2, "chunk VERS:x,y: value \"x\" is not a whole number"},
        {"nelom_save x.sav KUVO --cut abc", 2, "--cut \"abc\" is not a whole number (0 to 2147483647)"},
        {"nelom_save x.sav", 2, "usage: nelom_save OUTPUT CHUNK..."},
        {"nelom_save x.sav LONGTAG", 2, "chunk \"LONGTAG\" is not TAG"},
        {"velk_lz --bogus README.md x.lz", 2, "unknown option --bogus (it takes --literals)"},
        {"velk_spw --variant 5 x.spw 0=red.ppm", 2,
         "--variant 5 is not one of 3, 4, 14, 15, 27, 28, 38, 39, 40"},
        {"velk_spw x.spw 9=red.ppm", 2, "frame \"9=red.ppm\" is not FACE=PICTURE"},
        {"velk_spw flame.spw 0=red.ppm --packed", 0, "flame.spw is packed but ends in 'w'"},
        {"hnm movie --fps 10 --quality 50 m.hnm tone.wav red.ppm", 2,
         "the frame rates that work with this sound: 1, 3, 5, 7, 9, 15, 21, 25, 35, 45, 49"},
        {"hnm movie --quality abc m.hnm tone.wav red.ppm", 2,
         "--quality \"abc\" is not a whole number (1 to 100)"},
        {"hnm movie --fps 61 m.hnm tone.wav red.ppm", 2, "--fps 61 is outside 1 to 60"},
        {"hnm video --fps 15 v.hnm red.ppm", 2, "--fps is for a movie only"},
        {"world2 install build/world2 here /nonexistent/nelom", 1,
         "PROGRAM /nonexistent/nelom is not an executable file"},
        {"world2 build", 2, "usage: world2 build DESCRIPTIONS OUT"},
        {"world2 build --fast tools/world2/world out", 2, "unknown option --fast (it takes none)"},
        {"world2 build empty out", 1, "empty/world.txt: error: cannot read empty/world.txt"},
    };
    for (const Row& row : rows)
        Check(row);
    EXPECT_FALSE(fs::exists(root_ / "here"));
}

// A report about a line of a description is the line "FILE:LINE: error: text" alone, FILE as the tool was
// given it, in every tool that reads one; the tool ends with 1.
TEST_F(ToolCommandsTest, ALineOfADescriptionIsReportedAsFileColonLine) {
    ASSERT_EQ(Run("mkdir d && printf '# a box\\n\\nfrob 1 2\\n' > d/bad.db.txt && "
                  "printf '# a view\\n\\nfrob 1\\n' > bad.wam.txt && "
                  "printf 'key=A\\nname=\\344\\270\\200\\n' > bad.txt && "
                  "printf 'variable 300 1\\n' > bad-save.txt && "
                  "printf 'key=A\\nname=A\\nlink=1:B\\ntext=le @1(b) et @2(c)\\n' > links.txt && "
                  "printf 'key=A\\ntext=a @ b\\n' > at.txt && "
                  "printf 'perso MARA\\nend\\nreply 1 1 MARA stand1 | \\344\\270\\200\\n' > bad-talk.txt && "
                  "printf 'perso Garde\\nend\\nreply 30 1 GARDEX voixoff | Halte.\\n' > guard-talk.txt && "
                  "mkdir w1 w1s w1t && printf 'bank a.spr many 16\\n' > w1/world.txt && "
                  "printf 'scene A.wam a.wam.txt\\n' > w1s/world.txt && "
                  "printf 'lieu COUR 1\\nvue\\nend\\n' > w1s/a.wam.txt && "
                  "printf 'install loc m.txt\\n' > w1t/world.txt && "
                  "printf 'a\\n\\344\\270\\200\\n' > w1t/m.txt && "
                  // A byte-order mark within a line, which the report shows escaped.
                  "mkdir mid && printf 'install loc m.txt\\n\\357\\273\\277# the end\\n' > mid/world.txt && "
                  "printf 'a\\n' > mid/m.txt && "
                  "printf 'lieu COUR 1\\n\\357\\273\\277vue tv0002.hnm 2 0 0 0\\nend\\n' > mid.wam.txt")
                  .exitCode,
              0);
    ASSERT_EQ(
        Run("printf 'perso Garde\\nend\\nreply 30 1 GARDEX voixoff | Halte.\\nreply 30 2 Garde stand9 | "
            "Qui va l\\303\\240 ?\\nreply 31 1 H1 | Bonjour.\\n' > many-talk.txt")
            .exitCode,
        0);
    const struct {
        const char* command;
        const char* report;
    } rows[] = {
        {"velk_db d/bad.db.txt x.db", "d/bad.db.txt:3: error: unknown statement: frob"},
        {"velk_wam bad.wam.txt x.wam", "bad.wam.txt:3: error: unknown record: frob"},
        {"velk_dialogue bad-talk.txt loc scenar",
         "bad-talk.txt:3: error: the character U+4E00 is not in Windows-1252"},
        // A speaker the game would not find when the dialogue starts.
        {"velk_dialogue guard-talk.txt loc scenar",
         "guard-talk.txt:3: error: the reply 030001 is spoken by GARDEX, whom no perso block declares (the "
         "game "
         "stops when dialogue 30 starts: \"DIALOG SCRIPT ERROR: (dial:30,repl:1) nom de personnage inconnu: "
         "GARDEX\")"},
        // Every fault of a description in one run; a character the first world's builder declares, which a
        // description for it leaves out, needs its block when the tool writes the files alone.
        {"velk_dialogue many-talk.txt loc scenar",
         "many-talk.txt:3: error: the reply 030001 is spoken by GARDEX, whom no perso block declares (the "
         "game "
         "stops when dialogue 30 starts: \"DIALOG SCRIPT ERROR: (dial:30,repl:1) nom de personnage inconnu: "
         "GARDEX\")\n"
         "many-talk.txt:4: error: the game stops when dialogue 30 starts: \"DIALOG SCRIPT ERROR: "
         "(dial:30,repl:2) param\u00e8tre STAND incorrect: stand9\"\n"
         "many-talk.txt:5: error: the reply 031001 is spoken by H1, whom no perso block declares (the game "
         "stops when dialogue 31 starts: \"DIALOG SCRIPT ERROR: (dial:31,repl:1) nom de personnage inconnu: "
         "H1\"); velk_dialogue writes the characters' file alone, so H1 needs its perso block here too (the "
         "first world's builder adds those of its own dialogues, H1 and Mara among them, to a description of "
         "its item dialogue)"},
        {"hypertext bad.txt bad.dem", "bad.txt:2: error: the character U+4E00 is not in Windows-1252"},
        {"hypertext links.txt x.dem",
         "links.txt:4: error: link @2 is not among the page's links (link= gives 1)"},
        {"hypertext at.txt x.dem",
         "at.txt:2: error: '@' is not followed by a link number and '(', as in @1(word)"},
        {"velk_save x.sav bad-save.txt", "bad-save.txt:1: error: variable INDEX 300 is outside 0 to 299"},
        // The first world's builder: a line of world.txt, of a scene description it names, of a text.
        {"velk_world1 w1 out", "w1/world.txt:1: error: \"many\" is not a number"},
        {"velk_world1 w1s out", "w1s/a.wam.txt:2: error: missing words"},
        {"velk_world1 w1t out", "w1t/m.txt:2: error: the character U+4E00 is not in Windows-1252"},
        {"velk_world1 mid out", "mid/world.txt:2: error: unknown item \\uFEFF#"},
        {"velk_wam mid.wam.txt x.wam", "mid.wam.txt:2: error: unknown record: \\uFEFFvue"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        const testing_files::ChildResult result = Run(row.command);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError, std::string(row.report) + "\n");
    }
}

// A description saved with a UTF-8 byte-order mark at its start, as Windows editors save it, is read as
// without it by every tool and both world builders: what they write is the same, byte for byte. (A mark
// within a line is refused where it stands: ALineOfADescriptionIsReportedAsFileColonLine.)
TEST_F(ToolCommandsTest, ADescriptionStartingWithAByteOrderMarkIsReadAsWithout) {
    const std::string source = VELKGEN_SOURCE_ROOT;
    const struct {
        const char* kind;
        // The description files: a name and its text, or a name and "@" and a file or folder of the source
        // tree to copy.
        std::vector<std::pair<std::string, std::string>> files;
        const char* command; // {in}: the descriptions' folder, {out}: a folder for what the tool writes
        // The environment variable naming the world a test fixture built from these very descriptions,
        // unmarked, as the command writes it in {out}/world; nullptr when the plain run builds its own.
        const char* built = nullptr;
        // The command's own builder, called here rather than through its program: the first world's, which
        // then copies the parts its code writes the same in every world (World1::KeepCodeViewsIn) rather
        // than writing them again for each run. It gives the warnings the program would print.
        std::vector<std::string> (*build)(const fs::path& in, const fs::path& out) = nullptr;
    } kinds[] = {
        {"3D database",
         {{"cube.txt", "material red\ncolours ff0000 ff0000 ff0000 ff0000\nmesh cube\nbox 10 10 10 red\n"
                       "node cube\nuses cube\n"}},
         "velk_db {in}/cube.txt {out}/cube.db"},
        {"scene file",
         {{"a.wam.txt", "@tools/world1/data/tolvaren.wam.txt"}},
         "velk_wam {in}/a.wam.txt {out}/a.wam"},
        {"dialogue",
         {{"talk.txt", "perso MARA\nend\nreply 1 1 MARA stand1 | Bonjour.\n"}},
         "mkdir {out}/loc {out}/scenar && velk_dialogue {in}/talk.txt {out}/loc {out}/scenar YU"},
        {"hypertext",
         {{"sample.txt", "@tools/hypertext/sample.txt"}},
         "hypertext {in}/sample.txt {out}/e.dem --index {out}/e.dei"},
        {"save", {{"sample.txt", "@tools/save/sample.txt"}}, "velk_save {out}/s.sav {in}/sample.txt"},
        {"first world",
         {{"world.txt", "# the texts\ninstall loc messages.txt\ninstall scenar chapi001.con\n"},
          {"messages.txt", "La cloche a sonn\xC3\xA9\n"},
          {"chapi001.con", "/INIT\n/FININIT\n"}},
         "velk_world1 {in} {out}/world",
         nullptr,
         [](const fs::path& in, const fs::path& out) {
             std::vector<std::string> warnings;
             Velkgen::World1::BuildWorld(in, out / "world", &warnings);
             return warnings;
         }},
        {"second world",
         {{"", "@tools/world2/world"}},
         "world2 build {in} {out}/world",
         "VELKGEN_WORLD2_TEST_DIR"},
    };
    // The views the first world's code writes: world1.code_views's folder, or one of this test's own.
    const char* keptViews = std::getenv("VELKGEN_WORLD1_CODE_VIEWS_DIR");
    Velkgen::World1::KeepCodeViewsIn(keptViews != nullptr ? fs::path(keptViews) : root_ / "code-views");
    const auto expand = [](std::string command, const fs::path& in, const fs::path& out) {
        for (const auto& [word, path] : {std::pair{"{in}", in}, {"{out}", out}})
            for (std::size_t at; (at = command.find(word)) != std::string::npos;)
                command.replace(at, std::string(word).size(), path.string());
        return command;
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        std::string folder = kind.kind;
        std::replace(folder.begin(), folder.end(), ' ', '-');
        std::map<fs::path, std::string> written; // by path within the output folder
        if (kind.built != nullptr) {
            const char* world = std::getenv(kind.built);
            ASSERT_NE(world, nullptr) << kind.built;
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(world))
                if (entry.is_regular_file())
                    written[fs::path("world") / fs::relative(entry.path(), world)] =
                        testing_files::ReadFile(entry.path());
        }
        for (const bool marked : {false, true}) {
            if (!marked && kind.built != nullptr)
                continue;
            const fs::path in = root_ / folder / (marked ? "marked" : "plain");
            const fs::path out = root_ / folder / (marked ? "marked-out" : "plain-out");
            fs::create_directories(in);
            fs::create_directories(out);
            for (const auto& [name, text] : kind.files) {
                const fs::path from = source + "/" + (text.starts_with('@') ? text.substr(1) : "");
                std::vector<std::pair<fs::path, std::string>> files;
                if (!text.starts_with('@'))
                    files.emplace_back(name, text);
                else if (fs::is_directory(from))
                    for (const fs::directory_entry& entry : fs::directory_iterator(from))
                        files.emplace_back(entry.path().filename(), testing_files::ReadFile(entry.path()));
                else
                    files.emplace_back(name, testing_files::ReadFile(from));
                for (const auto& [file, bytes] : files)
                    testing_files::WriteFile(in / file, (marked ? "\xEF\xBB\xBF" : "") + bytes);
            }
            if (kind.build != nullptr) {
                std::vector<std::string> warnings;
                EXPECT_NO_THROW(warnings = kind.build(in, out));
                EXPECT_EQ(warnings, std::vector<std::string>());
            } else {
                const testing_files::ChildResult result = Run(expand(kind.command, in, out));
                EXPECT_EQ(result.exitCode, 0) << result.standardError;
                EXPECT_EQ(result.standardError, "");
            }
            std::map<fs::path, std::string> files;
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out))
                if (entry.is_regular_file())
                    files[fs::relative(entry.path(), out)] = testing_files::ReadFile(entry.path());
            EXPECT_FALSE(files.empty());
            if (!marked) {
                written = std::move(files);
                continue;
            }
            EXPECT_EQ(files.size(), written.size());
            for (const auto& [file, bytes] : files)
                EXPECT_TRUE(written.contains(file) && written[file] == bytes) << file << " differs";
        }
    }
}

// velk_apc takes a WAV of the extensible format whose samples are PCM of 8 or 16 bits, its own among
// them; what it refuses is named with what it takes. sox writes the extensible format for more than two
// channels and for more than 16 bits.
TEST_F(ToolCommandsTest, VelkApcTakesExtensibleWavsOfPcmSamples) {
    ASSERT_EQ(Run("sox -n -r 22050 -c 2 -b 16 -t raw tone.pcm synth 1 sine 440").exitCode, 0);
    const Row rows[] = {
        {"velk_apc wav --extensible 22050 2 tone.pcm ext16.wav && velk_apc ext16.wav ext16.apc", 0, ""},
        {"velk_apc wav --extensible --bits 8 22050 2 tone.pcm ext8.wav && velk_apc ext8.wav ext8.apc", 0, ""},
        {"sox -n -r 22050 -c 3 -b 16 three.wav synth 1 sine 440 && velk_apc three.wav x.apc", 1,
         "three.wav: \"fmt \" chunk at byte 12: 3 channels of 16 bits: only mono or stereo of 8 or 16 bits"},
        {"sox -n -r 22050 -c 1 -b 24 deep.wav synth 1 sine 440 && velk_apc deep.wav x.apc", 1,
         "1 channel of 24 bits: only mono or stereo of 8 or 16 bits"},
        {"velk_apc wav --format 3 22050 2 tone.pcm float.wav && velk_apc float.wav x.apc", 1,
         "format 3 is not PCM (it takes PCM: format 1, or format 65534 of sub-format 1)"},
    };
    for (const Row& row : rows)
        Check(row);
    // The extensible files give the APC that the plain file of the same samples gives.
    ASSERT_EQ(Run("velk_apc wav 22050 2 tone.pcm plain.wav && velk_apc plain.wav plain.apc").exitCode, 0);
    EXPECT_EQ(Read("ext16.apc"), Read("plain.apc"));
}

// The programs of the tools' folder, each named in docs/tools.md.
std::set<std::string> Programs() {
    std::set<std::string> programs;
    for (const fs::directory_entry& entry : fs::directory_iterator(VELKGEN_TOOLS_BIN))
        programs.insert(entry.path().filename().string());
    return programs;
}

// The section of docs/tools.md that names the program, up to the next heading.
std::string Section(const std::string& docs, const std::string& program) {
    const std::size_t start = docs.find("### `" + program + "`\n");
    if (start == std::string::npos)
        return "";
    return docs.substr(start, docs.find("\n#", start + 1) - start);
}

// The text with each run of white space made one blank.
std::string Folded(const std::string& text) {
    std::string folded;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            folded += c;
        else if (!folded.empty() && folded.back() != ' ')
            folded += ' ';
    return folded;
}

// Every program has its section in docs/tools.md, whose example runs as it stands there and prints what
// the section says it prints, if it says; each prints its usage without words, holding the section's first
// usage line, and names an option it does not take, both with exit code 2.
TEST_F(ToolCommandsTest, EveryProgramIsDocumentedAndItsExampleRuns) {
    const std::string docs = Read("docs/tools.md");
    const std::set<std::string> programs = Programs();
    ASSERT_FALSE(programs.empty());
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        const std::string section = Section(docs, program);
        ASSERT_NE(section, "") << "docs/tools.md has no section on " << program;
        const std::size_t example = section.find("```sh\n");
        ASSERT_NE(example, std::string::npos) << "no example";
        const std::size_t end = section.find("\n```", example + 6);
        const std::string command = section.substr(example + 6, end - example - 6);
        SCOPED_TRACE(command);
        // Each world's build is a fixture (world1.build, world2.build) running this very command: it is not
        // run twice.
        if (command != "velk_world1 tools/world1/data my-world1" &&
            command != "world2 build tools/world2/world my-world2") {
            const testing_files::ChildResult result = Run(command);
            EXPECT_EQ(result.exitCode, 0) << result.standardError;
            // What the section says the example prints, it prints.
            const std::string prints = "\nIt prints:\n\n```text\n";
            if (const std::size_t said = section.find(prints); said != std::string::npos) {
                const std::size_t from = said + prints.size();
                EXPECT_EQ(Read("stdout.txt"), section.substr(from, section.find("```", from) - from));
            }
        }

        const testing_files::ChildResult usage = Run(program);
        EXPECT_EQ(usage.exitCode, 2);
        EXPECT_EQ(usage.standardError.substr(0, 7 + program.size()), "usage: " + program)
            << usage.standardError;
        const std::size_t said = section.find("```text\n");
        ASSERT_NE(said, std::string::npos) << "no usage";
        const std::string first = section.substr(said + 8, section.find('\n', said + 8) - said - 8);
        EXPECT_NE(Folded(usage.standardError).find(Folded(first)), std::string::npos)
            << "docs/tools.md: " << first << "\n"
            << program << ": " << usage.standardError;
        Check({(program + " --frob").c_str(), 2, "--frob"});
    }
}

// What a builder cannot take is named as what it is, at the line that names it: a description in UTF-16, a
// pipe, a folder or a name cut at a blank given as a picture or sound; a name in UTF-8 is taken and shown
// as it is. A build of a world another holds stops naming the lock, and leaves the world as it was.
TEST_F(ToolCommandsTest, TheBuildersNameWhatTheyCannotTake) {
    ASSERT_EQ(
        Run("mkdir -p m/art w && cd m && printf 'lieu CLOCHES 1\\nvue cl0001.hnm 1 0 0 0\\nend\\n' > cl.txt "
            "&& "
            "convert -size 512x512 xc:red art/x.png && cp art/x.png 'art/mon visage.png' && mkfifo "
            "art/pipe.png "
            "&& "
            "mkdir art/dir.png && for f in one two three four five six; do "
            "printf 'scene Cl.wam cl.txt\\nview cl0001.hnm 1 cl.txt\\nfacefile ft art/x.png\\n"
            "facefile bk art/x.png\\n' > $f.txt; done && "
            "printf 'facefile up art/pipe.png\\n' >> one.txt && printf 'facefile up art/dir.png\\n' >> "
            "two.txt && "
            "printf 'facefile up art/mon visage.png\\n' >> three.txt && "
            "printf 'facefile up art/vis\\303\\251.png\\n' >> four.txt && "
            "iconv -f UTF-8 -t UTF-16 cl.txt > cl16.txt && sed 's/cl.txt/cl16.txt/' five.txt > six.txt && "
            "cd ../w && printf '\\376\\377\\0[' > Nelom.msg && cd .. && "
            "printf 'soundfile Sound a.apc cloche-\\303\\251t\\303\\251.wav\\n' > w2list.txt")
            .exitCode,
        0);
    // Each world list in turn is the first world's world.txt.
    const Row rows[] = {
        {"cp m/one.txt m/world.txt && velk_world1 m out1", 1,
         "m/world.txt:5: error: the face picture art/pipe.png cannot be taken: it is a named pipe, not a "
         "file"},
        {"cp m/two.txt m/world.txt && velk_world1 m out1", 1,
         "m/world.txt:5: error: the face picture art/dir.png cannot be taken: it is a folder, not a file"},
        {"cp m/three.txt m/world.txt && velk_world1 m out1", 1,
         "m/world.txt:5: error: expected facefile CODE FILE (a word too many: a file name holds no blank)"},
        {"cp m/four.txt m/world.txt && velk_world1 m out1", 1,
         "m/world.txt:5: error: the face picture art/vis\u00e9.png cannot be taken: there is no such file"},
        {"cp m/six.txt m/world.txt && velk_world1 m out1", 1,
         "m/cl16.txt: error: the description is UTF-16 (little-endian), not UTF-8: save it as UTF-8"},
        {"world2 build w out2", 1, "w/Nelom.msg: error: the description is UTF-16 (big-endian), not UTF-8"},
        {"velk_dialogue w/Nelom.msg d1 d2", 1, "w/Nelom.msg: error: the description is UTF-16 (big-endian)"},
        {"rm w/Nelom.msg && cp -r tools/world2/world w2 && cat w2list.txt >> w2/world.txt && world2 build w2 "
         "out2",
         1,
         "w2/world.txt:128: error: the sound cloche-\u00e9t\u00e9.wav cannot be taken: there is no such "
         "file"},
        {"mkdir -p out3/install && flock out3.lock velk_world1 m out3", 1,
         "/out3 is in use by another process (it holds "},
    };
    for (const Row& row : rows)
        Check(row);
    EXPECT_TRUE(fs::is_directory(root_ / "out3" / "install"));
}

} // namespace
