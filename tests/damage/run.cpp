/*
 * Plays a game on a throwaway copy of its world and records what came of it. MakeTemplates must
 * run first, as it lays down the programs and one template world per game. Play then copies a
 * template, puts one damage in place, runs the program under a time limit and gathers exit code,
 * log, frames, sound and the player's files into an Outcome. An empty path means a baseline:
 * nothing is damaged, and the files the run read are found by their access times. Frames and files
 * are kept as hashes, and sound as hashes of blocks that compare loosely at the end.
 */
#include "tests/damage/run.h"

#include "tests/platform/child_process.h"
#include "tests/platform/temp_folder.h"
#include "tools/world2/world2.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string_view>

namespace damage_sweep {

namespace {

fs::path Template(const Setup& setup, Game game) {
    return setup.scratch / (game == Game::First ? "template1" : "template2");
}

// A game's program as the sweep plays it: a copy taken when the templates are made, so that a build
// finishing while the sweep runs cannot hold some cases against another program than the undamaged runs.
fs::path ProgramCopy(const Setup& setup, Game game) {
    // Both copies share one folder, so the two programs need different file names.
    return setup.scratch / "programs" / (game == Game::First ? setup.firstGame : setup.secondGame).filename();
}

// The search goes on after the inserted text, so a replacement that contains the searched text,
// such as "/a" by "/a/b", is not replaced again. The searched text must not be empty: it would be
// found without end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The discs are only read: a case links to the template's files; the rest is copied, as the game writes
// there. A baseline copies everything, so that its reads show in its own files' access times.
bool Linked(Game game, const std::string& path) {
    return game == Game::First ? path.starts_with("disc") : path.starts_with("world/disc/");
}

// The target must be new or empty, as copying a file or making a link fails where one already
// stands.
void CopyWorld(const Setup& setup, Game game, const fs::path& to, bool linkDiscs) {
    const fs::path from = Template(setup, game);
    fs::create_directories(to);
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = it->path().lexically_relative(from).generic_string();
        const fs::path target = to / relative;
        // Asked before is_directory, which follows links: the second world's link to its install
        // folder is copied as a link and not as a tree.
        if (it->is_symlink()) {
            fs::copy_symlink(it->path(), target);
            if (it->is_directory())
                it.disable_recursion_pending();
        } else if (it->is_directory()) {
            fs::create_directories(target);
        } else if (linkDiscs && Linked(game, relative)) {
            // The link holds the template's path as it stands, so the scratch folder has to be an
            // absolute path; a relative one would be looked up from the link's own folder.
            fs::create_symlink(it->path(), target);
        } else if (relative.starts_with("config/")) {
            // The settings name the template's discs: the copy's own instead.
            testing_files::WriteFile(
                target, Replaced(testing_files::ReadFile(it->path()), from.string(), to.string()));
        } else {
            fs::copy_file(it->path(), target);
        }
    }
}

// Every file's access time set far back: one the run reads is then stamped anew.
void ClearAccessTimes(const fs::path& root) {
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && !entry.is_symlink()) {
            // The access time becomes one second after the epoch and UTIME_OMIT leaves the
            // modification time alone. An access time older than the modification time is also
            // what a relatime mount needs to stamp the next read.
            const struct timespec times[2] = {{1, 0}, {0, UTIME_OMIT}};
            utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
        }
}

// Only meaningful after ClearAccessTimes: an untouched file still has its 1 second, far below the
// limit of one day (86400), while a read one bears today's time. lstat keeps links from counting
// as their targets.
std::set<std::string> ReadFiles(const fs::path& root) {
    std::set<std::string> read;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat info {};
        if (lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_atim.tv_sec > 86400)
            read.insert(entry.path().lexically_relative(root).generic_string());
    }
    return read;
}

std::size_t HashOf(const fs::path& file) {
    std::error_code error;
    // Returns before the file is opened, which matters for a pipe: opening one that nobody writes
    // to would block the sweep.
    if (!fs::is_regular_file(file, error))
        return 0;
    // A huge file is told by its size and its start, not read whole.
    if (const std::uintmax_t size = fs::file_size(file, error); !error && size >= kHugeSize) {
        std::ifstream in(file, std::ios::binary);
        std::string start(65536, '\0');
        in.read(start.data(), static_cast<std::streamsize>(start.size()));
        // The lowest bit is set so that no real file hashes to 0, the value for something that is
        // no regular file.
        return (std::hash<std::string>{}(start) ^ std::hash<std::uintmax_t>{}(size)) | 1;
    }
    return std::hash<std::string>{}(testing_files::ReadFile(file)) | 1;
}

std::map<std::string, std::size_t> UserFiles(Game game, const fs::path& root) {
    std::map<std::string, std::size_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = entry.path().lexically_relative(root).generic_string();
        // Keyed by the path within the world, so that maps taken from different case folders can
        // be compared. Links and folders are left out; a pipe stays in with the value 0.
        if (!entry.is_symlink() && !entry.is_directory() && IsUserFile(game, relative))
            files[relative] = HashOf(entry.path());
    }
    return files;
}

} // namespace

bool IsUserFile(Game game, const std::string& path) {
    // Lowered first, so that "install/SAVE/A.SAV" counts as the player's just as
    // "install/save/a.sav" does.
    const std::string p = Lowered(path);
    if (p.starts_with("config/"))
        return true;
    return game == Game::First ? p.starts_with("install/save/") || p == "install/tolvar2.cfg"
                               : p.starts_with("game/data/savegame/") || p == "game/cdrom.ini";
}

void MakeTemplates(const Setup& setup) {
    fs::remove_all(setup.scratch / "programs");
    fs::create_directories(setup.scratch / "programs");
    // The programs come before the worlds, because the installer call below is given the second
    // one's copy. The folder is emptied first since copy_file refuses to overwrite.
    fs::copy_file(setup.firstGame, ProgramCopy(setup, Game::First));
    fs::copy_file(setup.secondGame, ProgramCopy(setup, Game::Second));
    const fs::path first = Template(setup, Game::First);
    fs::remove_all(first);
    fs::create_directories(first / "config");
    fs::copy(setup.firstWorld / "install", first / "install", fs::copy_options::recursive);
    for (int disc = 1; disc <= 4; ++disc) {
        const std::string name = "disc" + std::to_string(disc);
        fs::copy(setup.firstWorld / name, first / name, fs::copy_options::recursive);
    }
    // The installer's part of the second game: its registry key and settings in the template's own folder.
    const fs::path second = Template(setup, Game::Second);
    fs::remove_all(second);
    fs::create_directories(second / "config");
    fs::create_directories(second / "world");
    // The link's target is made absolute because a relative one would be resolved from the
    // template's folder.
    fs::create_directory_symlink(fs::absolute(setup.secondWorld / "install"), second / "world/install");
    fs::copy(setup.secondWorld / "disc", second / "world/disc", fs::copy_options::recursive);
    // A named object, so that it lives until the function ends and the setting holds during the
    // install below.
    const testing_files::ScopedEnvironment config("XDG_CONFIG_HOME", (second / "config").string());
    Velkgen::World2::InstallWorld((second / "world").string(), (second / "game").string(),
                                  ProgramCopy(setup, Game::Second).string());
    // The player's drive setting, which the installer leaves alone, names the world's disc.
    testing_files::WriteFile(second / "config/velkgen/nelom/settings.conf",
                             "disc-drives = " + fs::absolute(second / "world/disc").string() + "\n");
}

std::vector<std::string> TemplateFiles(const Setup& setup, Game game) {
    const fs::path root = Template(setup, game);
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_symlink()) {
            if (it->is_directory())
                it.disable_recursion_pending();
            // Links are no files to damage: what lies behind world/install is outside the
            // template.
            continue;
        }
        if (it->is_regular_file())
            files.push_back(it->path().lexically_relative(root).generic_string());
    }
    // Directory order is not specified; sorting gives the same list on every run.
    std::sort(files.begin(), files.end());
    return files;
}

Outcome Play(const Setup& setup, const Walk& walk, const fs::path& folder, const std::string& path,
             Damage damage, std::uint64_t seed, int timeoutSeconds, const std::string& swapWith) {
    const bool baseline = path.empty();
    Outcome outcome;
    // Clears what an earlier case may have left in this folder, on which the copy would fail.
    fs::remove_all(folder);
    const fs::path world = folder / "world";
    // A case gets links to the disc files, a baseline gets real copies.
    CopyWorld(setup, walk.game, world, !baseline);
    // Extras are laid down before the damage, so a damage can hit one of them. Null bytes ask for
    // a folder; otherwise "@ROOT@" in the content becomes this case's own world path.
    for (const ExtraFile& extra : walk.extras) {
        const fs::path target = world / extra.path;
        fs::create_directories(extra.bytes == nullptr ? target : target.parent_path());
        if (extra.bytes != nullptr)
            testing_files::WriteFile(target, Replaced(extra.bytes(), "@ROOT@", world.string()));
    }
    const fs::path target = world / path;
    // The player's folder that the game would make, or the player's file it would write, with the other
    // in its place.
    const bool folderWanted = path.ends_with('/');
    const std::string placeHolds = "the player's own, where a folder should be\n";
    if (!baseline && damage == Damage::Folder) {
        fs::remove_all(target);
        // With the path "game/data/savegame/" the trailing slash makes parent_path() the savegame
        // entry itself, where the file goes, and the second parent_path() the data folder that
        // must exist.
        fs::create_directories(folderWanted ? target.parent_path().parent_path() : target.parent_path());
        if (folderWanted)
            testing_files::WriteFile(target.parent_path(), placeHolds);
        else
            fs::create_directory(target);
    } else if (!baseline) {
        // Read before the removal below, as most damages are made from the old content.
        const std::string old =
            testing_files::ReadFile(damage == Damage::Swapped ? world / swapWith : target);
        // The target may be a link to the template's disc file. Removing the link first makes the
        // write below create a separate file; writing through it would damage the template for all
        // later cases.
        fs::remove(target);
        fs::create_directories(target.parent_path());
        if (damage == Damage::Pipe)
            mkfifo(target.c_str(), 0644);
        else if (damage == Damage::Huge) {
            testing_files::WriteFile(target, old);
            // Growing the file leaves the old start in place and fills the rest with zeros.
            fs::resize_file(target, kHugeSize);
        } else if (damage == Damage::Swapped)
            testing_files::WriteFile(target, old);
        else if (damage != Damage::Missing)
            testing_files::WriteFile(target, Damaged(path, old, damage, seed));
        // A pipe would block the read, a missing file has nothing to read, and a huge one is not
        // loaded into memory.
        if (damage != Damage::Pipe && damage != Damage::Missing && damage != Damage::Huge)
            outcome.damaged = testing_files::ReadFile(target);
    }
    // Beside the world and not in it, so the run's own output stays out of the scans of the world.
    const fs::path out = folder / "out";
    fs::create_directories(out / "frames");
    std::string input = walk.input;
    // An input such as "@walk.txt" names a file under the source folder; other input is the script
    // itself.
    if (input.starts_with("@"))
        input = testing_files::ReadFile(setup.source / input.substr(1));
    testing_files::WriteFile(out / "input.txt", input);
    std::map<std::string, std::string> environment = {
        {"VELKGEN_BACKEND", "headless"},
        {"VELKGEN_VSYNC", "on"},
        {"VELKGEN_CPU_CLASS", "0"},
        {"VELKGEN_DATE", "2026-12-13 12:00:00"},
        {"VELKGEN_INPUT_FILE", (out / "input.txt").string()},
        {"VELKGEN_FRAMES_DIR", (out / "frames").string()},
        {"VELKGEN_FRAMES_EVERY", std::to_string(walk.framesEvery)},
        {"VELKGEN_SOUND_FILE", (out / "sound.wav").string()},
        {"XDG_CONFIG_HOME", (world / "config").string()},
        {"XDG_CACHE_HOME", (out / "cache").string()},
        // A sanitizer's report ends the run, as a crash does.
        {"ASAN_OPTIONS", "detect_leaks=0"},
    };
    const bool first = walk.game == Game::First;
    const fs::path work = world / (first ? "install" : "game");
    const std::string program = first ? ProgramCopy(setup, Game::First).string() : (work / "nelom").string();
    // timeout sends TERM after the given seconds and, with "-k 10", KILL ten seconds later if the
    // program still runs.
    std::vector<std::string> words = {"-k", "10", std::to_string(timeoutSeconds), program};
    words.insert(words.end(), walk.words.begin(), walk.words.end());
    // Hashing reads the player's files, so it must come before the access times are cleared, or a
    // baseline would list them all as read by the game.
    outcome.userFilesBefore = UserFiles(walk.game, world);
    if (baseline)
        ClearAccessTimes(world);
    const auto start = std::chrono::steady_clock::now();
    const testing_files::ChildResult result =
        testing_files::RunChild("/usr/bin/timeout", work.string(), environment, words);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // timeout gives 124 when its limit was reached and 137 (128 + 9) when KILL was needed.
    outcome.timedOut = result.exitCode == 124 || result.exitCode == 137;
    // Codes from 128 stand for death by a signal: 139 (128 + 11, a segmentation fault) becomes -1,
    // while a plain exit code of 3 stays 3.
    outcome.exitCode = outcome.timedOut || result.exitCode >= 128 ? -1 : result.exitCode;
    outcome.standardError = result.standardError;
    outcome.peakBytes = result.peakBytes;
    // Taken before the log and the player's files are read below, whose reads would stamp access
    // times too.
    if (baseline)
        outcome.read = ReadFiles(world);
    for (const auto& entry : fs::directory_iterator(out / "frames"))
        outcome.frames[entry.path().filename().string()] = HashOf(entry.path());
    if (fs::is_regular_file(out / "sound.wav"))
        outcome.sound = SoundPrintOf(testing_files::ReadFile(out / "sound.wav"));
    const fs::path log = work / (first ? "tolvaren2.log" : "Nelom.log");
    if (fs::is_regular_file(log))
        outcome.log = testing_files::ReadFile(log);
    outcome.userFiles = UserFiles(walk.game, world);
    if (!baseline && damage == Damage::Folder) {
        std::error_code error;
        // Holds only if the obstacle is unchanged: the file still has its exact text, or the
        // folder is still there and still empty.
        outcome.placeKept = folderWanted ? fs::is_regular_file(target.parent_path(), error) &&
                                               testing_files::ReadFile(target.parent_path()) == placeHolds
                                         : fs::is_directory(target, error) && fs::is_empty(target, error);
    }
    std::error_code ignored;
    // Comes last, as everything above reads from this folder. The error code keeps a failed
    // removal from throwing the outcome away.
    fs::remove_all(folder, ignored);
    return outcome;
}

SoundPrint SoundPrintOf(const std::string& wave) {
    // The samples are the "data" chunk's; a file that is no RIFF wave is taken whole.
    std::string_view samples = wave;
    if (wave.size() >= 12 && wave.compare(0, 4, "RIFF") == 0 && wave.compare(8, 4, "WAVE") == 0)
        for (std::size_t at = 12; at + 8 <= wave.size();) {
            std::uint32_t size = 0;
            std::memcpy(&size, wave.data() + at + 4, 4);
            if (wave.compare(at, 4, "data") == 0) {
                // substr cuts a size that runs past the end down to the bytes present.
                samples = std::string_view(wave).substr(at + 8, size);
                break;
            }
            // Chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
            at += 8 + size + (size & 1);
        }
    SoundPrint print;
    print.bytes = samples.size();
    // The last block may be shorter than kBlock; its hash then covers only what is left.
    for (std::size_t at = 0; at < samples.size(); at += SoundPrint::kBlock)
        print.blocks.push_back(std::hash<std::string_view>{}(samples.substr(at, SoundPrint::kBlock)));
    return print;
}

bool SoundPrint::operator==(const SoundPrint& other) const {
    const std::size_t shorter = std::min(bytes, other.bytes);
    if (std::max(bytes, other.bytes) - shorter > kLooseEnd)
        return false;
    // Only whole blocks before the shorter sound's loose end are compared. If kBlock were 100 and
    // kLooseEnd 250, sounds of 1000 and 1100 bytes would pass the length test and agree on (1000 -
    // 250) / 100 = 7 blocks. Two sounds no longer than kLooseEnd count as equal whatever they
    // hold, and equality does not carry over from one pair to the next.
    const std::size_t agreeing = shorter > kLooseEnd ? (shorter - kLooseEnd) / kBlock : 0;
    return std::equal(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(agreeing),
                      other.blocks.begin());
}

} // namespace damage_sweep
