// Every kind of file the world builders' items and the tools read, given as a sparse file far past its
// bound (no byte of it on the disc): the program refuses it before reading it, naming the file, its size
// and the bound at the line that names it, with exit code 1 and a small peak of memory.
#include "tests/platform/child_process.h"
#include "tests/platform/temp_folder.h"
#include "tests/support/huge_files.h"
#include "tests/support/peak_memory.h"
#include "tools/input_bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace bounds = Velkgen::Tools::input_bounds;
using Velkgen::Tools::InputBound;
using Velkgen::Tools::SizeFault;

// Where a row runs: a folder of its own, or a first or second world's descriptions in data/.
enum class Setup { Tool, World1, World2 };

// One run of one program on one huge file. Prepare reads setup, program, huge and world to lay out
// the folder; the test then runs program with words and builds the expected report from before and
// bound. The rows are aggregates, so their values must keep the order of the fields.
struct Row {
    // Becomes the last part of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    Setup setup;
    // A file name in the tools' folder. For a Tool row Prepare also compares it as text: "world2"
    // and "velk_db_render" get the extra folders they need before they come to the huge file.
    const char* program;
    // Passed to the program as they are. Relative names among them start from the run's folder, so
    // "big.txt" here and "big.txt" in huge are the same file.
    std::vector<std::string> words;
    // A builder's row mostly has it under data/, beside the description that names it; the font's
    // row has plain "big.ttf", in the folder the builder is run from.
    const char* huge;  // the file made huge, in the run's folder (a copy of a small one when it is there)
    // The line that names the huge file must come last and end with a newline, because Prepare
    // takes the number of newlines as that line's number. Empty when no line of the list needs to
    // be added.
    const char* world; // the world's lines, appended to the second world's own
    // A reference, so it must name an object that outlives the rows, as the constants of
    // input_bounds do. It also leaves Row copyable but not assignable.
    const InputBound& bound;
    // The words before the fault: the report's place and the file's name ("velk_lz: big.bin: it", "LINE:
    // error: the sound big.wav"); LINE stands for the line of the world's description that names the file.
    const char* before;
};

// A first world's scene and view, for the items that need one before them.
constexpr const char* kView = "scene A.wam a.wam.txt\nview tv0002.hnm 1 a.wam.txt\n";

// GoogleTest makes a new fixture for each row, so every row has its own folder and no row sees
// another's files. The order within a row is SetUp for the small inputs, Prepare for the row's
// layout, then one Run for each size.
class HugeInput : public testing::TestWithParam<Row> {
protected:
    // A fatal failure here keeps the test's body from running, so a broken helper tool shows as
    // itself and not as a wrong report about the huge file.
    void SetUp() override {
        root_ = folder_.Path();
        // 4410 zero bytes are 2205 samples of 16 bits, a tenth of a second in mono at 22050 Hz.
        testing_files::WriteFile(root_ / "small.pcm", std::string(4410, '\0'));
        // A binary PPM: the header gives 16 x 16 pixels and a highest value of 255, then come 16 *
        // 16 * 3 = 768 bytes, three to a pixel, all 0x60, an even grey.
        testing_files::WriteFile(root_ / "small.ppm", "P6\n16 16\n255\n" + std::string(16 * 16 * 3, '\x60'));
        // A JPEG and a WAV of this build's tools, which a huge one starts with.
        ASSERT_EQ(Run("velk_jp6", {"jpg", "small.jpg", "small.ppm"}).exitCode, 0);
        ASSERT_EQ(Run("velk_apc", {"wav", "22050", "1", "small.pcm", "small.wav"}).exitCode, 0);
    }

    // Runs a tool of this build with the fixture's folder as its working folder, which is why rows
    // and helper runs can use short relative names. SetUp and Prepare make their inputs through
    // it, and the test makes its real run.
    testing_files::ChildResult Run(const std::string& program, const std::vector<std::string>& words) {
        // The leak check is off because a leak found at a helper's exit would turn its expected
        // code 0 into a failure. The configuration folder lies inside the run's own, so the user's
        // settings play no part.
        return testing_files::RunChild(std::string(VELKGEN_TOOLS_BIN) + "/" + program, root_.string(),
                                       {{"ASAN_OPTIONS", "detect_leaks=0"},
                                        {"VELKGEN_BACKEND", "headless"},
                                        {"XDG_CONFIG_HOME", (root_ / "config").string()}},
                                       words);
    }

    // The folder the row's program reads, and the line of its description that names the huge file.
    int Prepare(const Row& row) {
        // Stays 0 for a Tool row, which has no world.txt; such a row must not use LINE in its
        // expected words.
        int line = 0;
        if (row.setup == Setup::World1) {
            // Written for every first world row, though only those with a scene line name it. It
            // is a small valid scene with one view, so the builder gets past the scene and view
            // lines to the item under test.
            testing_files::WriteFile(root_ / "data/a.wam.txt", "lieu COUR 1\nvue tv0002.hnm 2 0 0 0\nend\n");
            const std::string world = row.world;
            testing_files::WriteFile(root_ / "data/world.txt", world);
            // The row's lines are the whole list here, so the count is the last line's number: the
            // facefile row has a scene, a view and the facefile line, which gives 3.
            line = static_cast<int>(std::count(world.begin(), world.end(), '\n'));
        } else if (row.setup == Setup::World2) {
            // Works on a copy, since some rows blow up a file of the world itself, such as
            // Nelom.msg, and the source tree must stay as it is. Without options fs::copy takes
            // the files directly in the folder but not what its subfolders hold.
            fs::copy(fs::path(VELKGEN_SOURCE_ROOT) / "tools/world2/world", root_ / "data");
            std::string world = testing_files::ReadFile(root_ / "data/world.txt");
            world += row.world;
            testing_files::WriteFile(root_ / "data/world.txt", world);
            line = static_cast<int>(std::count(world.begin(), world.end(), '\n'));
        }
        // The movie with a huge sound names small.jpg as its frame, for example, so that the sound
        // is the only thing wrong with the line. data/ exists by now, which copy_file needs.
        if (row.setup != Setup::Tool) {
            // A picture of the descriptions' folder, for the items that read one before the huge file.
            fs::copy_file(root_ / "small.jpg", root_ / "data/small.jpg");
        } else if (std::string(row.program) == "world2") {
            // A world built, as far as its install looks.
            fs::create_directories(root_ / "world/install/Data/Game");
            // The huge file of this row is world.installs, which lies beside the world folder and
            // not in it.
            fs::create_directories(root_ / "world/disc");
        } else if (std::string(row.program) == "velk_db_render") {
            // A disc holds its marker, a sprite bank.
            fs::create_directories(root_ / "disc/Datas_T2/spf");
            // Checked with EXPECT because the ASSERT macros return without a value and so cannot
            // stand in a function that returns int. The bank's folder is made first, and both
            // names are relative to the run's folder.
            EXPECT_EQ(Run("velk_spr", {"disc/Datas_T2/spf/sphex.spr", "small.ppm"}).exitCode, 0);
        }
        for (const char* small : {"small.jpg", "small.wav"})
            if (fs::path(row.huge).extension() == fs::path(small).extension() &&
                !fs::exists(root_ / row.huge)) {
                fs::create_directories((root_ / row.huge).parent_path());
                fs::copy_file(root_ / small, root_ / row.huge);
            }
        return line;
    }

    // Holds the folder for as long as the fixture lives; the other members reach it through root_.
    testing_files::TempFolder folder_;
    // Empty until SetUp sets it, so Run and Prepare must not be called earlier.
    fs::path root_;
};

// Each row is tried at 2147483648 and at 4294967297 bytes. A size kept in 32 bits would turn the
// first negative and the second into 1, and either could slip under a bound that the full size
// exceeds.
TEST_P(HugeInput, IsRefusedBeforeItIsRead) {
    const Row& row = GetParam();
    // Must come before the file is made huge: in the rows where world.txt itself is the huge file,
    // Prepare writes the small one at the same path and would undo it. Once is enough for both
    // sizes, as only the huge file changes between them.
    const int line = Prepare(row);
    for (const std::uint64_t size : huge_files::kProgramSizes) {
        SCOPED_TRACE(size);
        // Sets the file anew on each pass, so the second size does not depend on what the first
        // run left.
        huge_files::Sparse(root_ / row.huge, size);
        const testing_files::ChildResult result = Run(row.program, row.words);
        // Built for each size, because the fault is worded from the size and the bound. For
        // velk_lz it is "velk_lz: big.bin: it", a blank, and then SizeFault's words.
        std::string told = std::string(row.before) + " " + SizeFault(size, row.bound);
        // Rows without LINE keep their words as they are. Otherwise the four letters give way to
        // the list's name and line, so "LINE: error: the sound big.wav" becomes "data/world.txt:1:
        // error: the sound big.wav" for the first world's sound.
        if (const std::size_t at = told.find("LINE"); at != std::string::npos)
            told.replace(at, 4, "data/world.txt:" + std::to_string(line));
        // Code 1 is a fault of the input. The tools end with 2 for bad words, so a row whose
        // command line is wrong fails here instead of passing for a refusal.
        EXPECT_EQ(result.exitCode, 1) << result.standardError;
        // The newline pins the end of the report, so nothing may follow the fault on its line. The
        // start is left open: rows such as "/world.installs: it" begin with a slash because the
        // program shows a longer path, whose front is the temporary folder.
        EXPECT_NE(result.standardError.find(told + "\n"), std::string::npos) << "expected: " << told << "\n"
                                                                             << result.standardError;
        // A tool says what it does with the file, never what the game would.
        EXPECT_EQ(result.standardError.find("goes on"), std::string::npos) << result.standardError;
        // The undefined behaviour sanitizer prints these words and by default lets the program go
        // on, so the exit code alone would not show an overflow in the size arithmetic.
        EXPECT_EQ(result.standardError.find("runtime error"), std::string::npos) << result.standardError;
        EXPECT_EQ(fs::file_size(root_ / row.huge), size) << "left as it is";
        // out is where the builders' rows write and target is where the install row does. A new
        // builder row must keep one of these names for its output to be looked for.
        EXPECT_FALSE(fs::exists(root_ / "out") || fs::exists(root_ / "target")) << "nothing written";
        // 256 MB is an eighth of the smaller size, 2 GB, so a program that took the whole file
        // into memory before refusing it would go over.
        EXPECT_LT(result.peakBytes, 256 * peak_memory::kMegabyte);
    }
}

// To add a kind of file, add a row with its bound and the exact words its program puts before the
// fault. Everything else the row names must be small and valid or come after the huge file in the
// program's order of reading, or another error would be reported first.
const Row kRows[] = {
    // The first world's builder: each item that reads a file, and world.txt itself.
    {"world1_world",
     Setup::World1,
     "velk_world1",
     {"data", "out"},
     "data/world.txt",
     "",
     bounds::kDescription,
     "data/world.txt: error: it"},
    {"world1_scene",
     Setup::World1,
     "velk_world1",
     {"data", "out"},
     "data/big.txt",
     "scene A.wam big.txt\n",
     bounds::kDescription,
     "LINE: error: data/big.txt: it"},
    {"world1_install",
     Setup::World1,
     "velk_world1",
     {"data", "out"},
     "data/big.txt",
     "install scenar big.txt\n",
     bounds::kDescription,
     "LINE: error: data/big.txt: it"},
    {"world1_menus",
     Setup::World1,
     "velk_world1",
     {"data", "out"},
     "data/Menu.txt",
     "menus Menu.txt\n",
     bounds::kDescription,
     "LINE: error: data/Menu.txt: it"},
    {"world1_dialogue",
     Setup::World1,
     "velk_world1",
     {"data", "out"},
     "data/talk.txt",
     "dialogue 1 talk.txt\n",
     bounds::kDescription,
     "LINE: error: data/talk.txt: it"},
    {"world1_soundfile",
     Setup::World1,
     "velk_world1",
     {"data", "out"},
     "data/big.wav",
     "soundfile 1 apc x.apc big.wav\n",
     bounds::kWavSound,
     "LINE: error: the sound big.wav"},
    {"world1_videofile",
     Setup::World1,
     "velk_world1",
     {"data", "out"},
     "data/frames/0.jpg",
     "videofile 1 v.hnm frames\n",
     bounds::kPicture,
     "LINE: error: the video frame frames/0.jpg"},
    {"world1_facefile",
     Setup::World1,
     "velk_world1",
     {"data", "out"},
     "data/big.jpg",
     "scene A.wam a.wam.txt\nview tv0002.hnm 1 a.wam.txt\nfacefile ft big.jpg\n",
     bounds::kPicture,
     "LINE: error: the face picture big.jpg"},
    {"world1_panoramafile",
     Setup::World1,
     "velk_world1",
     {"data", "out"},
     "data/big.jpg",
     "scene A.wam a.wam.txt\nview tv0002.hnm 1 a.wam.txt\npanoramafile big.jpg\n",
     bounds::kPicture,
     "LINE: error: the panorama big.jpg"},
    {"world1_pagefile",
     Setup::World1,
     "velk_world1",
     {"data", "out"},
     "data/big.png",
     "credits 1\npagefile f_cred01.tga big.png\n",
     bounds::kPicture,
     "LINE: error: the page picture big.png"},
    {"world1_font",
     Setup::World1,
     "velk_world1",
     {"data", "out"},
     "big.ttf",
     "font Arial.ttf big.ttf\n",
     bounds::kFont,
     "LINE: error: big.ttf: it"},
    // The second world's builder: its descriptions, read whole before its list, and each item that reads
    // a file.
    {"world2_world",
     Setup::World2,
     "world2",
     {"build", "data", "out"},
     "data/world.txt",
     "",
     bounds::kDescription,
     "data/world.txt: error: it"},
    {"world2_messages",
     Setup::World2,
     "world2",
     {"build", "data", "out"},
     "data/Nelom.msg",
     "",
     bounds::kDescription,
     "data/Nelom.msg: error: it"},
    {"world2_scene_description",
     Setup::World2,
     "world2",
     {"build", "data", "out"},
     "data/Village.wa2.txt",
     "",
     bounds::kDescription,
     "data/Village.wa2.txt: error: it"},
    {"world2_scene_in_a_folder",
     Setup::World2,
     "world2",
     {"build", "data", "out"},
     "data/more/x.wa2.txt",
     "scene X.wa2 more/x.wa2.txt\n",
     bounds::kDescription,
     "LINE: error: data/more/x.wa2.txt: it"},
    {"world2_picturefile",
     Setup::World2,
     "world2",
     {"build", "data", "out"},
     "data/big.jpg",
     "picturefile pf.jpg big.jpg\n",
     bounds::kPicture,
     "LINE: error: the picture big.jpg cannot be taken: it"},
    {"world2_viewfiles",
     Setup::World2,
     "world2",
     {"build", "data", "out"},
     "data/big.jpg",
     "viewfiles ZZ jpg big.jpg big.jpg big.jpg big.jpg big.jpg big.jpg\n",
     bounds::kPicture,
     "LINE: error: the face big.jpg cannot be taken: it"},
    {"world2_movie_frame",
     Setup::World2,
     "world2",
     {"build", "data", "out"},
     "data/big.jpg",
     "moviefile m.hnm 15 - big.jpg\n",
     bounds::kPicture,
     "LINE: error: the frame big.jpg cannot be taken: it"},
    {"world2_movie_sound",
     Setup::World2,
     "world2",
     {"build", "data", "out"},
     "data/big.wav",
     "moviefile m.hnm 15 big.wav small.jpg\n",
     bounds::kWavSound,
     "LINE: error: the sound big.wav cannot be taken: it"},
    {"world2_soundfile",
     Setup::World2,
     "world2",
     {"build", "data", "out"},
     "data/big.wav",
     "soundfile Sound s.apc big.wav\n",
     bounds::kWavSound,
     "LINE: error: the sound big.wav cannot be taken: it"},
    {"world2_animationfile",
     Setup::World2,
     "world2",
     {"build", "data", "out"},
     "data/big.jpg",
     "animationfile ZZ01011.spw ft 0 0 big.jpg\n",
     bounds::kPicture,
     "LINE: error: the frame data/big.jpg cannot be taken: it"},
    {"world2_install_list",
     Setup::Tool,
     "world2",
     {"install", "world", "target", "/bin/true"},
     "world.installs",
     "",
     bounds::kInstallList,
     "/world.installs: it"},
    // The tools.
    {"velk_wam",
     Setup::Tool,
     "velk_wam",
     {"big.txt", "o.wam"},
     "big.txt",
     "",
     bounds::kDescription,
     "velk_wam: big.txt: it"},
    {"velk_db",
     Setup::Tool,
     "velk_db",
     {"big.txt", "o.db"},
     "big.txt",
     "",
     bounds::kDescription,
     "velk_db: big.txt: it"},
    {"velk_dialogue",
     Setup::Tool,
     "velk_dialogue",
     {"big.txt", ".", "."},
     "big.txt",
     "",
     bounds::kDescription,
     "velk_dialogue: big.txt: it"},
    {"velk_save",
     Setup::Tool,
     "velk_save",
     {"o.sav", "big.txt"},
     "big.txt",
     "",
     bounds::kDescription,
     "velk_save: big.txt: it"},
    {"hypertext",
     Setup::Tool,
     "hypertext",
     {"big.txt", "o.dem"},
     "big.txt",
     "",
     bounds::kDescription,
     "hypertext: big.txt: it"},
    {"velk_spr",
     Setup::Tool,
     "velk_spr",
     {"o.spr", "big.ppm"},
     "big.ppm",
     "",
     bounds::kPicture,
     "velk_spr: big.ppm: it"},
    {"velk_spw",
     Setup::Tool,
     "velk_spw",
     {"o.spz", "0=big.ppm"},
     "big.ppm",
     "",
     bounds::kPicture,
     "velk_spw: big.ppm: it"},
    {"hnm_video",
     Setup::Tool,
     "hnm",
     {"video", "o.hnm", "big.ppm"},
     "big.ppm",
     "",
     bounds::kPicture,
     "hnm: big.ppm: it"},
    {"hnm_body_alpha",
     Setup::Tool,
     "hnm",
     {"body", "o.hnm", "small.ppm", "big.pgm"},
     "big.pgm",
     "",
     bounds::kPicture,
     "hnm: big.pgm: it"},
    {"hnm_movie_sound",
     Setup::Tool,
     "hnm",
     {"movie", "o.hnm", "big.wav", "small.ppm"},
     "big.wav",
     "",
     bounds::kWavSound,
     "hnm: big.wav: it"},
    {"velk_jp6_face",
     Setup::Tool,
     "velk_jp6",
     {"jpg", "o.jpg", "big.ppm"},
     "big.ppm",
     "",
     bounds::kPicture,
     "velk_jp6: big.ppm: it"},
    {"velk_jp6_damage",
     Setup::Tool,
     "velk_jp6",
     {"damage", "cut", "0", "big.jp6", "o.jp6"},
     "big.jp6",
     "",
     bounds::kPanorama,
     "velk_jp6: big.jp6: it"},
    {"tga_write",
     Setup::Tool,
     "tga_write",
     {"big.ppm", "o.tga"},
     "big.ppm",
     "",
     bounds::kPicture,
     "tga_write: big.ppm: it"},
    {"velk_apc_wav",
     Setup::Tool,
     "velk_apc",
     {"big.wav", "o.apc"},
     "big.wav",
     "",
     bounds::kWavSound,
     "velk_apc: big.wav: it"},
    {"velk_apc_raw",
     Setup::Tool,
     "velk_apc",
     {"--raw", "22050", "1", "big.pcm", "o.apc"},
     "big.pcm",
     "",
     bounds::kRawSamples,
     "velk_apc: big.pcm: it"},
    {"velk_apc_wav_mode",
     Setup::Tool,
     "velk_apc",
     {"wav", "22050", "1", "big.pcm", "o.wav"},
     "big.pcm",
     "",
     bounds::kRawSamples,
     "velk_apc: big.pcm: it"},
    {"velk_apc_marks",
     Setup::Tool,
     "velk_apc",
     {"marks", "big.apc", "o.spp", "0"},
     "big.apc",
     "",
     bounds::kApcSound,
     "velk_apc marks: big.apc: it"},
    {"velk_zbf",
     Setup::Tool,
     "velk_zbf",
     {"raw", "o.zbf", "4", "4", "big.f32"},
     "big.f32",
     "",
     bounds::kDepthValues,
     "velk_zbf: big.f32: it"},
    {"velk_lz",
     Setup::Tool,
     "velk_lz",
     {"big.bin", "o.lz"},
     "big.bin",
     "",
     bounds::kFileToPack,
     "velk_lz: big.bin: it"},
    {"vkf_write",
     Setup::Tool,
     "vkf_write",
     {"--ttf", "big.ttf", "--size", "12", "o.vkf"},
     "big.ttf",
     "",
     bounds::kFont,
     "vkf_write: big.ttf: it"},
    {"nelom_script",
     Setup::Tool,
     "nelom_script",
     {"big.scp"},
     "big.scp",
     "",
     bounds::kScript,
     "nelom_script: big.scp: it"},
    {"nelom_script_variables",
     Setup::Tool,
     "nelom_script",
     {"--var", "big.var", "a.scp"},
     "big.var",
     "",
     bounds::kVariables,
     "nelom_script: big.var: it"},
    {"nelom_script_definitions",
     Setup::Tool,
     "nelom_script",
     {"--def", "big.def", "a.scp"},
     "big.def",
     "",
     bounds::kDefinitions,
     "nelom_script: big.def: it"},
    {"velk_script1_names",
     Setup::Tool,
     "velk_script1",
     {"folder", "1", "init"},
     "folder/scenar/defnames.con",
     "",
     bounds::kNameDefinitions,
     "velk_script1: scenar/defnames.con: it"},
    {"velk_script1_chapter",
     Setup::Tool,
     "velk_script1",
     {"folder", "1", "init"},
     "folder/scenar/chapi001.con",
     "",
     bounds::kChapter,
     "velk_script1: scenar/chapi001.con: it"},
    {"velk_db_render",
     Setup::Tool,
     "velk_db_render",
     {"disc", "prop/prop.db", "1", "p.png"},
     "disc/Datas_T2/3d/prop/prop.db",
     "",
     bounds::kDatabase,
     "/disc/Datas_T2/3d/prop/prop.db: it"},
};

// ValuesIn copies the rows, which makes one test of each; their bounds are still the same objects,
// through the reference.
INSTANTIATE_TEST_SUITE_P(Tools, HugeInput, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) {
                             // Gives names such as
                             // Tools/HugeInput.IsRefusedBeforeItIsRead/velk_lz, so a single row
                             // can be picked with a filter; without it the tests would be
                             // numbered, and the numbers would shift when a row is put in.
                             return std::string(info.param.name);
                         });

} // namespace
