// The change-disc screen in play: the walks tools/world1/data/walk-disc-load.txt (a save of the second
// world loaded while its disc is missing; with no save, a new game whose first world's disc is missing)
// and walk-disc-change.txt (the chapter script changing to the second world while its disc is missing).
// That disc's drive holds no disc when the program starts; a watcher puts the disc in (writes its marker)
// once the log shows the screen, as a player would, and the screen finds it at its next look at the drives.
// Checked: the exit code, the screens and the disc change in the log, the load finished or the script gone on
// after the disc came, and the screen against its golden picture (VELKGEN_UPDATE_GOLDEN=1 rewrites it).
#include "engine/base/disc.h"
#include "engine/base/log.h"
#include "platform/disc_drives.h"
#include "tests/game1/walk/walk_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using walk_testing::Lines;
using walk_testing::Starting;

constexpr int kDiscFramesEvery = 30;
constexpr const char* kScreenShown = "TolMenu_start_CD()";

// Puts a disc in a drive once a line of the program's log is there: reads what the log gained since its
// last look, every few milliseconds, until the line is found or it is stopped.
class DiscWatcher {
public:
    DiscWatcher(fs::path log, std::string line, fs::path marker, fs::path drive)
        : thread_([this, log = std::move(log), line = std::move(line), marker = std::move(marker),
                   drive = std::move(drive)] { Watch(log, line, marker, drive); }) {}
    ~DiscWatcher() {
        stop_ = true;
        thread_.join();
    }
    bool Inserted() const { return inserted_; }

private:
    void Watch(const fs::path& log, const std::string& line, const fs::path& marker, const fs::path& drive) {
        std::string seen;
        std::streamoff read = 0;
        while (!stop_) {
            std::ifstream in(log, std::ios::binary);
            if (in && in.seekg(read)) {
                std::string more((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                read += static_cast<std::streamoff>(more.size());
                seen += more;
                if (seen.find(line + "\n") != std::string::npos) {
                    fs::copy_file(marker, drive / "datas_t2" / "spf" / marker.filename());
                    inserted_ = true;
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<bool> inserted_{false};
    std::thread thread_;
};

class DiscWalkTest : public walk_testing::WalkFixture {
protected:
    // The drives: the world's discs, the given disc's drive empty. With contents, the empty drive holds
    // the first disc's folders (links to them) without its marker, for a world whose views are there.
    std::map<std::string, std::string> Drives(int emptyDisc, bool withContents) {
        emptyDisc_ = emptyDisc;
        emptyDrive_ = folder_.Path() / ("drive" + std::to_string(emptyDisc));
        fs::create_directories(emptyDrive_ / "datas_t2" / "spf");
        if (withContents) {
            const fs::path first = walk_testing::World() / "disc1" / "datas_t2";
            for (const fs::directory_entry& entry : fs::directory_iterator(first))
                if (entry.path().filename() != "spf")
                    fs::create_directory_symlink(entry.path(),
                                                 emptyDrive_ / "datas_t2" / entry.path().filename());
            for (const fs::directory_entry& entry : fs::directory_iterator(first / "spf"))
                if (entry.path().filename() != kTolDiscMarkers[0])
                    fs::create_symlink(entry.path(),
                                       emptyDrive_ / "datas_t2" / "spf" / entry.path().filename());
        }
        std::string drives;
        for (int disc = 1; disc <= kTolDiscCount; ++disc)
            drives +=
                (disc == 1 ? "" : ":") +
                (disc == emptyDisc ? emptyDrive_ : walk_testing::World() / ("disc" + std::to_string(disc)))
                    .string();
        return {{"VELKGEN_DISC_DRIVES", drives}};
    }

    // Plays the walk with the disc's drive empty until the log shows the change-disc screen, when the
    // watcher puts the disc in; the program must have ended, the disc put in, and its log is read.
    std::vector<std::string> PlayWithTheDiscComing(const std::string& walk, bool withContents, int disc = 2) {
        const std::map<std::string, std::string> drives = Drives(disc, withContents);
        testing_files::ChildResult result;
        bool inserted = false;
        {
            DiscWatcher watcher(work_ / kTolLogFile, kScreenShown, Marker(), emptyDrive_);
            result = walk_testing::PlayWalk(Folders(), walk, kDiscFramesEvery, drives);
            inserted = watcher.Inserted();
        }
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        EXPECT_TRUE(inserted);
        return Lines(testing_files::ReadFile(work_ / kTolLogFile));
    }

    // The marker of the empty drive's disc, which makes the drive hold it.
    fs::path Marker() const {
        return walk_testing::World() / ("disc" + std::to_string(emptyDisc_)) / "datas_t2" / "spf" /
               kTolDiscMarkers[emptyDisc_ - 1];
    }

    int emptyDisc_ = 0;
    fs::path emptyDrive_;
};

// The lines of the screens, the disc change, the views entered, the variable dumps and the script's
// settings and end, in order.
std::vector<std::string> Steps(const std::vector<std::string>& log) {
    std::vector<std::string> steps;
    for (const std::string& line : log)
        for (const char* prefix : {"TolMenu_", "Changement de CD", "------- Warp", "---- Variables ----",
                                   "interp: SET", "Interp: EXIT"})
            if (line.rfind(prefix, 0) == 0) {
                steps.push_back(line);
                break;
            }
    return steps;
}

class DiscLoadWalkTest : public DiscWalkTest {};

TEST_F(DiscLoadWalkTest, ASaveWhoseDiscIsMissingIsLoadedOnceTheDiscIsIn) {
    walk_testing::WriteSave(work_, {"Enigmes.wam", 55, {{"MONDE", 2}}, {"BAGUETTE"}});
    const std::vector<std::string> log = PlayWithTheDiscComing("walk-disc-load.txt", true);

    // The player page's load asks for the second disc; once it is in, the load goes on: the board's view,
    // and the dump of the load's end; the close button's end.
    EXPECT_EQ(Steps(log),
              (std::vector<std::string>{"TolMenu_start_Player()", "TolMenu_stop()", "TolMenu_start_CD()",
                                        "Changement de CD => insertion CD N°2", "TolMenu_stop()",
                                        "------- Warp yu0055.hnm ------- chapter 1 --",
                                        "---- Variables ----<init_after_load_End()>",
                                        "---- Variables ----<OnTerminate()>", "TolMenu_stop()"}));
    // The disc put in holds the first disc's folders, without the second world's hero's face.
    EXPECT_EQ(
        Starting(log, "<<< erreur"),
        (std::vector<std::string>{
            walk_testing::FirstWorldWarnings()[0],
            "<<< erreur : bool dlg_Perso::AddAnime(const long p_lStand) ERREUR: impossible de trouver le "
            "fichier d:\\datas_t2\\3d\\dial\\Hes1.db. >>>"}));
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
    const std::vector<std::string> variables = walk_testing::VariableDump(log);
    EXPECT_NE(std::find(variables.begin(), variables.end(), "MONDE=2"), variables.end());
    EXPECT_NE(std::find(variables.begin(), variables.end(), "VUE=55"), variables.end());

    // The screen shows before it first looks at the drives, whenever the disc comes.
    ExpectGolden({{241, "the change-disc screen over the dimmed player page, its button asking for disc 2"}},
                 kDiscFramesEvery, "disc-walk-");
}

class DiscChangeWalkTest : public DiscWalkTest {};

TEST_F(DiscChangeWalkTest, TheScriptChangesToAWorldWhoseDiscIsMissingAndGoesOnOnceItIsIn) {
    walk_testing::WriteSave(work_, {"Tolvaren.wam", 3, {}, {}});
    const std::vector<std::string> log = PlayWithTheDiscComing("walk-disc-change.txt", false);

    // The way out's script stops at the change of world until the disc is in, then sets EXIT, which ends
    // the game.
    EXPECT_EQ(Steps(log),
              (std::vector<std::string>{
                  "TolMenu_start_Player()", "TolMenu_stop()", "------- Warp tv0003.hnm ------- chapter 1 --",
                  "---- Variables ----<init_after_load_End()>", "interp: SET (MONDE=2)", "TolMenu_start_CD()",
                  "Changement de CD => insertion CD N°2", "TolMenu_stop()", "interp: SET (EXIT=1)",
                  "Interp: EXIT demande (1)", "Interp: EXIT demande (1)",
                  "---- Variables ----<OnTerminate()>", "TolMenu_stop()"}));
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
}

// A new game whose first world's disc is missing: the chapter's start asks for it, and its scene loads once
// it is in.
TEST_F(DiscLoadWalkTest, ANewGameWhoseDiscIsMissingStartsOnceTheDiscIsIn) {
    const std::vector<std::string> log = PlayWithTheDiscComing("walk-disc-load.txt", true, 1);

    // The first chapter's start stops at the change of world until the disc is in, then loads the hall.
    EXPECT_EQ(
        Steps(log),
        (std::vector<std::string>{
            "TolMenu_start_Player()", "TolMenu_stop()", "interp: SET (CHAPTER=1)", "interp: SET (MONDE=1)",
            "TolMenu_start_CD()", "Changement de CD => insertion CD N°1", "TolMenu_stop()",
            "interp: SET (TrajSound=traj01)", "interp: SET (CHANGEWAM=Tolvaren.wam)", "interp: SET (VUE=1)",
            "------- Warp tv0001.hnm ------- chapter 1 --", "interp: SET (STARTMUSIK=1)",
            "TolMenu_start_PleaseWait()", "TolMenu_stop()", "interp: SET (ENABLESUJ=MARA,BONJOUR)",
            "---- Variables ----<OnTerminate()>", "TolMenu_stop()"}));
    EXPECT_EQ(Starting(log, "<<< ERREUR"), std::vector<std::string>{});
}

class LaunchBoxWalkTest : public walk_testing::WalkFixture {};

TEST_F(LaunchBoxWalkTest, NoDiscInAnyDriveShowsTheLaunchBoxAndEnds) {
    const fs::path empty = folder_.Path() / "empty-drive";
    fs::create_directories(empty);
    const testing_files::ChildResult result = walk_testing::PlayWalk(
        Folders(), "walk-launch.txt", kDiscFramesEvery, {{"VELKGEN_DISC_DRIVES", empty.string()}});
    ASSERT_EQ(result.exitCode, platform::kDiscsNotFoundExitCode) << result.standardError;
    const std::vector<std::string> log = Lines(testing_files::ReadFile(work_ / kTolLogFile));

    // The box with the menu texts' first two messages, then the end hook's closing, before any view.
    EXPECT_NE(
        result.standardError.find("MessageBox caption=\"Tolvaren II\" text=\"Aucun CD du jeu n'est dans un "
                                  "lecteur.\" buttons=OK icon=none\n"),
        std::string::npos)
        << result.standardError;
    EXPECT_EQ(Steps(log), (std::vector<std::string>{"TolMenu_start_LaunchBox()", "TolMenu_stop()"}));
    // The warning says where the discs were looked for.
    EXPECT_EQ(
        Starting(log, "<<< erreur"),
        std::vector<std::string>{"<<< erreur : Aucun CDROM d'TOLVAREN II dans le Lecteur. The disc folders "
                                 "looked in: " +
                                 empty.string() + ", from VELKGEN_DISC_DRIVES >>>"});
}

} // namespace
