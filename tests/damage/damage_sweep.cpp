// The damage sweep's program. "damage_sweep --sample" plays the fixed sample that make test runs;
// "damage_sweep [--seed N] [--jobs N] [--only TEXT]" the whole sweep (make damage), each file of each kind
// of both worlds with each damage; "--page FILE" checks that docs/damage.md's list of what is not told is
// the table's, and "--untold" prints that list.
#include "tests/damage/run.h"
#include "tests/damage/sweep.h"
#include "tests/platform/temp_folder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace damage_sweep {

namespace {

const char* GameName(Game game) {
    return game == Game::First ? "tolvaren2" : "nelom";
}

// A hash of a text that is the same on every machine, for the cases' seeds.
std::uint64_t StableHash(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    return hash;
}

struct Case {
    Game game;
    const Walk* walk;
    std::string path;
    Damage damage;
    std::uint64_t seed;
    std::string swapWith; // the file put in its place (swapped)
    std::string detail;   // what of the file the damage changed, for the report

    std::string Name() const {
        return std::string(DamageName(damage)) + (detail.empty() ? "" : " (" + detail + ")");
    }
};

enum class Verdict { Same, Told, AllowedSilent, Failing };

struct Judged {
    Verdict verdict;
    std::string why; // for a failing case
};

// Two undamaged runs of a walk: what they share is what a case is held against.
struct Baseline {
    Outcome run;
    std::map<std::string, std::size_t> stableFrames;
    bool soundStable = true;
    bool logStable = true;
    std::set<std::string> errorLines; // of both runs
    double seconds = 0;               // the shorter of the two runs: what a case over the walk costs
};

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The log without what differs from run to run: addresses of memory, the head's date, the machine's
// memory figures, the numbers of the files' descriptors, and the sizes of the allocations (a file cut at a
// line end that the run needs no more of changes only those).
std::string Steady(const std::string& log) {
    std::string steady;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        // The descriptor a file was opened as, too: it follows what else is open.
        const bool machine = line.find(".Log - ") != std::string::npos ||
                             line.find("memory") != std::string::npos ||
                             line.find("paging file") != std::string::npos || line.starts_with("TOL OPEN ") ||
                             line.starts_with("TOL ALLOC ") || line.starts_with("Taille maxi des allocs");
        std::string kept;
        for (std::size_t i = 0; i < line.size();) {
            std::size_t end = i;
            while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end])))
                ++end;
            const bool digits = end > i && std::all_of(line.begin() + static_cast<long>(i),
                                                       line.begin() + static_cast<long>(end),
                                                       [](char c) { return c >= '0' && c <= '9'; });
            if (end - i >= 7 || (machine && digits)) {
                kept += '#';
                i = end;
            } else if (machine && line[i] == ' ') {
                if (kept.empty() || kept.back() != ' ')
                    kept += ' ';
                ++i;
            } else {
                kept.append(line, i, std::max<std::size_t>(end - i, 1));
                i = std::max(end, i + 1);
            }
        }
        steady += kept + "\n";
    }
    return steady;
}

Baseline MakeBaseline(const Outcome& a, const Outcome& b) {
    Baseline base;
    base.run = a;
    for (const auto& [name, hash] : a.frames)
        if (const auto other = b.frames.find(name); other != b.frames.end() && other->second == hash)
            base.stableFrames[name] = hash;
    base.soundStable = a.sound == b.sound;
    base.logStable = Steady(a.log) == Steady(b.log);
    for (const Outcome* run : {&a, &b})
        for (const std::string& line : LinesOf(run->standardError))
            base.errorLines.insert(line);
    base.seconds = std::min(a.seconds, b.seconds);
    return base;
}

bool Reported(const std::string& error, const Baseline& base, const char* text) {
    for (const std::string& line : LinesOf(error))
        if (line.find(text) != std::string::npos && !base.errorLines.contains(line))
            return true;
    return false;
}

enum class SizeWords { None, GoesOn, CannotGoOn };

// What the last new size warning that names the file says the game does without it.
SizeWords SizeWarningWords(const std::string& error, const Baseline& base, const std::string& name) {
    SizeWords words = SizeWords::None;
    for (const std::string& line : LinesOf(error)) {
        const std::string lowered = Lowered(line);
        if (base.errorLines.contains(line) || lowered.find(name) == std::string::npos ||
            lowered.find("more than the ") == std::string::npos ||
            lowered.find(" can use: ") == std::string::npos)
            continue;
        if (lowered.find("the game cannot go on without it") != std::string::npos)
            words = SizeWords::CannotGoOn;
        else if (lowered.find("the game goes on without it") != std::string::npos)
            words = SizeWords::GoesOn;
    }
    return words;
}

Judged Judge(const Case& c, const Outcome& run, const Baseline& base, const FileKind& kind) {
    if (run.timedOut)
        return {Verdict::Failing, "hangs (no end within the time given)"};
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:", "DEADLYSIGNAL"})
        if (Reported(run.standardError, base, report))
            return {Verdict::Failing, std::string("a sanitizer report (") + report + ")"};
    if (run.exitCode < 0)
        return {Verdict::Failing, "crashes"};
    if (c.damage == Damage::Huge && run.peakBytes > kHugeMostMemory)
        return {Verdict::Failing, "held " + std::to_string(run.peakBytes >> 20) + " MB at once"};
    // A file of the player's that was there before stays as it was, or becomes what the undamaged run
    // makes of it.
    std::string changed;
    for (const auto& [path, before] : run.userFilesBefore) {
        if (Lowered(path) == Lowered(c.path))
            continue;
        const auto now = run.userFiles.find(path);
        const auto undamaged = base.run.userFiles.find(path);
        // One the undamaged walk writes too (the automatic save at the end, the settings) is the game's to
        // write.
        if (const auto was = base.run.userFilesBefore.find(path);
            was != base.run.userFilesBefore.end() &&
            (undamaged == base.run.userFiles.end() || undamaged->second != was->second))
            continue;
        if (now == run.userFiles.end() || (now->second != before && (undamaged == base.run.userFiles.end() ||
                                                                     now->second != undamaged->second)))
            changed += (changed.empty() ? "" : ", ") + path;
    }
    if (!changed.empty())
        return {Verdict::Failing, "the player's files changed: " + changed};
    std::string differs;
    if (run.exitCode != base.run.exitCode)
        differs +=
            "exit " + std::to_string(run.exitCode) + " for " + std::to_string(base.run.exitCode) + ", ";
    int frames = 0;
    for (const auto& [name, hash] : base.stableFrames)
        if (const auto now = run.frames.find(name); now == run.frames.end() || now->second != hash)
            ++frames;
    if (frames > 0 || run.frames.size() != base.run.frames.size())
        differs += std::to_string(frames) + " of " + std::to_string(base.stableFrames.size()) + " frames (" +
                   std::to_string(run.frames.size()) + " written for " +
                   std::to_string(base.run.frames.size()) + "), ";
    if (base.soundStable && run.sound != base.run.sound)
        differs += "the sound, ";
    if (base.logStable && Steady(run.log) != Steady(base.run.log))
        differs += "the log, ";
    // A folder's path ends with a separator: its name is its last part.
    const std::string name = Lowered(
        (c.path.ends_with('/') ? fs::path(c.path).parent_path() : fs::path(c.path)).filename().string());
    // A folder in a player's file's place (or a file in a player's folder's) is named once, with the game
    // leaving it as it is, and is there as it was after the run.
    if (c.damage == Damage::Folder) {
        if (!run.placeKept)
            return {Verdict::Failing, "what the player put in its place was not left as it was"};
        // Its warnings (another report may name the file as the place to mend, the settings a disc's):
        // one, which says the game leaves it, or goes on without the lock.
        int told = 0;
        bool left = false;
        for (const std::string& line : LinesOf(run.standardError))
            if (const std::string lowered = Lowered(line); !base.errorLines.contains(line) &&
                                                           lowered.starts_with("warning") &&
                                                           lowered.find(name) != std::string::npos) {
                ++told;
                left = lowered.find("as it is") != std::string::npos ||
                       lowered.find("the game runs without it") != std::string::npos;
            }
        if (told != 1 || !left)
            return {Verdict::Failing, "what lies in its place is named " + std::to_string(told) +
                                          " times where once is due, saying the game leaves it"};
    }
    bool named = false;
    for (const std::string& line : LinesOf(run.standardError))
        named = named || (Lowered(line).find(name) != std::string::npos && !base.errorLines.contains(line));
    // A file past every kind is named whatever the game does without it.
    if (c.damage == Damage::Huge && !named)
        return {Verdict::Failing, "past every kind and not named"};
    // A size warning says what the game then does: the walk played to its end after "goes on without it",
    // the program stopped with a failure before it after "cannot go on without it".
    const SizeWords words = SizeWarningWords(run.standardError, base, name);
    if (c.damage == Damage::Huge && words == SizeWords::None)
        return {Verdict::Failing, "past every kind and not told by its size"};
    // The walk's end: its exit, at the time of its last event, with the play shown. The sound mixed to the
    // end tells the time, as the mixer runs on the virtual clock whatever plays (within a tenth of a second
    // from run to run); the game draws a frame only when the picture changes, so one without an animation
    // writes a few fewer, and one left with nothing to show (no scene) writes hardly any. A walk the game
    // ends itself has reached its end when its log shows that end, however long it played.
    const bool endShown = c.walk->endsWith != nullptr && run.log.find(c.walk->endsWith) != std::string::npos;
    const bool walkEnded = run.exitCode == base.run.exitCode &&
                           ((run.sound.bytes + 2 * SoundPrint::kLooseEnd >= base.run.sound.bytes &&
                             2 * run.frames.size() > base.run.frames.size()) ||
                            endShown);
    const auto seconds = [](const SoundPrint& sound) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(sound.bytes) / (4 * 44100));
        return std::string(text);
    };
    const std::string outcome = "exit " + std::to_string(run.exitCode) + " after " + seconds(run.sound) +
                                " of sound and " + std::to_string(run.frames.size()) + " frames, for exit " +
                                std::to_string(base.run.exitCode) + " after " + seconds(base.run.sound) +
                                " and " + std::to_string(base.run.frames.size());
    if (words == SizeWords::GoesOn && !walkEnded)
        return {Verdict::Failing,
                "its size warning says the game goes on without it, and the walk ends early (" + outcome +
                    ")"};
    if (words == SizeWords::CannotGoOn && (walkEnded || run.exitCode == 0))
        return {Verdict::Failing,
                "its size warning says the game cannot go on without it, and " +
                    std::string(walkEnded ? "the walk plays to its end" : "the program ends as a success") +
                    " (" + outcome + ")"};
    if (differs.empty())
        return {Verdict::Same, {}};
    if (named)
        return {Verdict::Told, {}};
    // Allowed only when the program said nothing new at all: a reader that saw the damage names the file.
    bool saidNothing = true;
    for (const std::string& line : LinesOf(run.standardError))
        saidNothing = saidNothing && base.errorLines.contains(line);
    // A cut of text that falls at a line end is a cut at a line end.
    const bool atLineEnd = c.damage == Damage::Cut && !run.damaged.empty() &&
                           (run.damaged.back() == '\n' || run.damaged.back() == '\r') && IsText(run.damaged);
    if (saidNothing && SilenceFor(kind, atLineEnd ? Damage::CutAtLineEnd : c.damage) != nullptr)
        return {Verdict::AllowedSilent, {}};
    differs.resize(differs.size() - 2);
    return {Verdict::Failing, "differs from the undamaged run (" + differs + ") and stderr does not name " +
                                  fs::path(c.path).filename().string()};
}

struct Options {
    bool sample = false;
    bool withWaiting = false; // the sample's cases that wait for a mend too
    std::optional<std::uint64_t> seed;
    int jobs = 0;
    std::string only;
    std::optional<Damage> damage;   // the cases of that damage alone, when given
    std::vector<std::string> walks; // the walks played, when given
    std::string page;
    bool untold = false;
    bool list = false;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: damage_sweep [--sample [--with-waiting]] [--seed N] [--jobs N] [--only TEXT] "
                 "[--damage NAME] [--walk NAME]... [--list] | --untold | --page FILE\n");
    std::exit(2);
}

Options ReadOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Usage();
            return argv[++i];
        };
        if (word == "--sample")
            options.sample = true;
        else if (word == "--with-waiting")
            options.withWaiting = true;
        else if (word == "--seed")
            options.seed = std::strtoull(value().c_str(), nullptr, 0);
        else if (word == "--jobs")
            options.jobs = std::atoi(value().c_str());
        else if (word == "--only")
            options.only = value();
        else if (Damage damage; word == "--damage") {
            if (!DamageFromName(value(), damage))
                Usage();
            options.damage = damage;
        } else if (word == "--walk")
            options.walks.push_back(value());
        else if (word == "--page")
            options.page = value();
        else if (word == "--untold")
            options.untold = true;
        else if (word == "--list")
            options.list = true;
        else
            Usage();
    }
    return options;
}

fs::path FromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? fs::path(value) : fs::path(fallback);
}

const Walk* FindWalk(Game game, const std::string& name) {
    for (const Walk& walk : Walks())
        if (walk.game == game && name == walk.name)
            return &walk;
    return nullptr;
}

// Runs the jobs on the given number of threads, in the order given (all of them in turn by default).
void RunAll(std::size_t count, int jobs, const std::function<void(std::size_t, int)>& job,
            const std::vector<std::size_t>& order = {}) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int worker = 0; worker < jobs; ++worker)
        threads.emplace_back([&, worker] {
            for (std::size_t i = next++; i < count; i = next++)
                job(order.empty() ? i : order[i], worker);
        });
    for (std::thread& thread : threads)
        thread.join();
}

struct Sweep {
    Setup setup;
    Options options;
    std::uint64_t seed = 0;
    std::map<const Walk*, Baseline> baselines;
    std::set<const FileKind*> readKinds; // the kinds a walk reads a file of
    std::mutex mutex;

    fs::path Folder(int worker) const { return setup.scratch / ("worker" + std::to_string(worker)); }

    void PlayBaselines(const std::vector<const Walk*>& walks, int jobs) {
        std::vector<Outcome> runs(walks.size() * 2);
        RunAll(runs.size(), jobs, [&](std::size_t i, int worker) {
            runs[i] = Play(setup, *walks[i / 2], Folder(worker), {}, Damage::Cut, 0, 600);
        });
        for (std::size_t w = 0; w < walks.size(); ++w) {
            const Outcome& a = runs[2 * w];
            // Kept beside the cases, to see what a case is held against.
            for (int k = 0; k < 2; ++k) {
                const std::string name =
                    std::string(GameName(walks[w]->game)) + "-" + walks[w]->name + "-" + "ab"[k];
                testing_files::WriteFile(setup.scratch / "undamaged" / (name + ".log"), runs[2 * w + k].log);
                testing_files::WriteFile(setup.scratch / "undamaged" / (name + ".stderr"),
                                         runs[2 * w + k].standardError);
            }
            if (a.timedOut || a.exitCode < 0)
                std::printf("warning: the undamaged walk %s %s did not end well (exit %d):\n%s\n",
                            GameName(walks[w]->game), walks[w]->name, a.exitCode, a.standardError.c_str());
            for (std::size_t k = 2 * w; k < 2 * w + 2; ++k)
                if (walks[w]->endsWith != nullptr &&
                    runs[k].log.find(walks[w]->endsWith) == std::string::npos)
                    std::printf("warning: the undamaged walk %s %s does not reach its end \"%s\"\n",
                                GameName(walks[w]->game), walks[w]->name, walks[w]->endsWith);
            baselines[walks[w]] = MakeBaseline(a, runs[2 * w + 1]);
            // The first game draws its random numbers anew each run, and its sounds with them: two runs
            // that mixed the same sound do not make the third do so.
            if (walks[w]->game == Game::First)
                baselines[walks[w]].soundStable = false;
            const Baseline& base = baselines[walks[w]];
            std::printf("undamaged %s %s: %.1f s, %zu frames (%zu the same in two runs), sound %s, log %s\n",
                        GameName(walks[w]->game), walks[w]->name, a.seconds, a.frames.size(),
                        base.stableFrames.size(), base.soundStable ? "the same" : "not the same",
                        base.logStable ? "the same" : "not the same");
            std::fflush(stdout);
        }
    }

    // The cases of the whole sweep: each kind's files that a walk reads (a seeded choice of three of a
    // kind with more), each with every damage its contents take, and every other file of the kind grown
    // huge; the files no walk reads and those of no kind are listed.
    std::vector<Case> AllCases(std::vector<std::pair<Game, std::string>>& unread,
                               std::vector<std::string>& kindless) {
        std::vector<Case> cases;
        for (const Game game : {Game::First, Game::Second}) {
            std::vector<std::string> files = TemplateFiles(setup, game);
            for (const Walk& walk : Walks())
                for (const ExtraFile& extra : walk.extras)
                    if (walk.game == game && extra.bytes != nullptr &&
                        std::find(files.begin(), files.end(), extra.path) == files.end())
                        files.push_back(extra.path);
            std::map<const FileKind*, std::vector<std::pair<std::string, const Walk*>>> byKind;
            for (const std::string& file : files) {
                const FileKind* kind = KindOf(game, file);
                if (kind == nullptr) {
                    kindless.push_back(std::string(GameName(game)) + " " + file);
                    continue;
                }
                const Walk* reader = CheapestWalk(game, file);
                if (reader == nullptr && kind->unread != nullptr && kind->pipe &&
                    CheapestWalk(game, {}) != nullptr) {
                    // Only looked for: what the game makes of a pipe in its place.
                    cases.push_back(MakeCase(game, CheapestWalk(game, {}), file, Damage::Pipe, files));
                    unread.push_back({game, file});
                } else if (reader == nullptr)
                    unread.push_back({game, file});
                else
                    byKind[kind].push_back({file, reader});
            }
            for (auto& [kind, chosen] : byKind) {
                if (chosen.size() > 3) {
                    std::mt19937_64 shuffle(seed ^ StableHash(kind->pattern));
                    for (std::size_t i = chosen.size() - 1; i > 0; --i)
                        std::swap(chosen[i], chosen[shuffle() % (i + 1)]);
                }
                // Whether the game can go on without a file depends on which file of its kind it is and
                // where the walk reads it: every file is played huge, three of a kind with every damage.
                for (std::size_t i = 0; i < chosen.size(); ++i) {
                    const auto& [file, walk] = chosen[i];
                    if (i >= 3) {
                        cases.push_back(MakeCase(game, walk, file, Damage::Huge, files));
                        continue;
                    }
                    for (const Damage damage : DamagesOf(*kind, game, file, *walk))
                        if (Case c = MakeCase(game, walk, file, damage, files);
                            damage != Damage::Swapped || !c.swapWith.empty())
                            cases.push_back(std::move(c));
                }
            }
        }
        return cases;
    }

    // The damages a file takes: those of its contents, cut at a line end for text, a pipe for the kinds
    // that take one, removed and emptied, another file of its kind in its place, and the header damages
    // for a binary kind with a header.
    std::vector<Damage> DamagesOf(const FileKind& kind, Game game, const std::string& file,
                                  const Walk& walk) const {
        const std::string bytes = ReadTemplateOrExtra(game, file, walk);
        std::vector<Damage> damages(std::begin(kContentDamages), std::end(kContentDamages));
        if (!IsText(bytes))
            damages.erase(std::find(damages.begin(), damages.end(), Damage::CutAtLineEnd));
        if (kind.pipe)
            damages.push_back(Damage::Pipe);
        if (IsUserFile(game, file))
            damages.push_back(Damage::Folder);
        for (const Damage damage : {Damage::Missing, Damage::Empty, Damage::Swapped, Damage::Huge})
            damages.push_back(damage);
        if (!HeaderFields(file, bytes).empty())
            for (const Damage damage : {Damage::HeaderZero, Damage::HeaderLargest, Damage::HeaderPlusOne})
                damages.push_back(damage);
        return damages;
    }

    Case MakeCase(Game game, const Walk* walk, const std::string& file, Damage damage,
                  const std::vector<std::string>& files) const {
        Case c{game, walk, file, damage, CaseSeed(file, damage), {}, {}};
        if (damage == Damage::Swapped) {
            c.swapWith = SwapPartner(game, file, files);
            c.detail = c.swapWith.empty() ? "no other file of its kind" : "by " + c.swapWith;
        } else if (damage == Damage::HeaderZero || damage == Damage::HeaderLargest ||
                   damage == Damage::HeaderPlusOne) {
            if (const auto field = PickedHeaderField(file, ReadTemplateOrExtra(game, file, *walk), c.seed))
                c.detail = field->name;
        }
        return c;
    }

    // The file put in the place of another of its kind: of another picture size where it has one (one of
    // the same format of another kind when its own kind has no other size), else of another byte size
    // when there is one; a seeded choice. Empty when the kind has no other file.
    std::string SwapPartner(Game game, const std::string& file, const std::vector<std::string>& files) const {
        const FileKind* kind = KindOf(game, file);
        const fs::path root = setup.scratch / (game == Game::First ? "template1" : "template2");
        const auto bytesOf = [&](const std::string& path) {
            std::error_code error;
            return fs::is_regular_file(root / path, error) ? testing_files::ReadFile(root / path)
                                                           : std::string();
        };
        const std::string own = bytesOf(file);
        const std::pair<int, int> size = PictureSize(own);
        const std::string extension = Lowered(fs::path(file).extension().string());
        std::vector<std::string> sameKind, otherSize, otherBytes, otherPicture;
        for (const std::string& other : files) {
            if (other == file || Lowered(fs::path(other).extension().string()) != extension)
                continue;
            const bool same = KindOf(game, other) == kind;
            if (!same && size.first == 0)
                continue;
            const std::string bytes = bytesOf(other);
            if (bytes.empty() || bytes == own)
                continue;
            const std::pair<int, int> otherPictureSize = PictureSize(bytes);
            if (size.first != 0 && otherPictureSize.first != 0 && otherPictureSize != size)
                (same ? otherSize : otherPicture).push_back(other);
            if (same) {
                sameKind.push_back(other);
                if (bytes.size() != own.size())
                    otherBytes.push_back(other);
            }
        }
        const std::vector<std::string>& pool = size.first != 0 && !otherSize.empty()      ? otherSize
                                               : size.first != 0 && !otherPicture.empty() ? otherPicture
                                               : !otherBytes.empty()                      ? otherBytes
                                                                                          : sameKind;
        if (pool.empty())
            return {};
        std::mt19937_64 pick(seed ^ StableHash(file + "\nswapped"));
        return pool[pick() % pool.size()];
    }

    // The game's walk that reads the file (any walk of the game for an empty path) in the least time of
    // its undamaged runs; nullptr when none reads it.
    const Walk* CheapestWalk(Game game, const std::string& file) const {
        const Walk* cheapest = nullptr;
        for (const auto& [walk, base] : baselines)
            if (walk->game == game && (file.empty() || base.run.read.contains(file)) &&
                (cheapest == nullptr || base.seconds < baselines.at(cheapest).seconds))
                cheapest = walk;
        return cheapest;
    }

    std::string ReadTemplateOrExtra(Game game, const std::string& file, const Walk& walk) const {
        for (const ExtraFile& extra : walk.extras)
            if (file == extra.path)
                return extra.bytes();
        return testing_files::ReadFile(setup.scratch / (game == Game::First ? "template1" : "template2") /
                                       file);
    }

    // The three header damages of a file change the same field: their seed leaves the damage out.
    std::uint64_t CaseSeed(const std::string& file, Damage damage) const {
        const bool header = damage == Damage::HeaderZero || damage == Damage::HeaderLargest ||
                            damage == Damage::HeaderPlusOne;
        return seed ^ StableHash(file + "\n" + (header ? "header" : DamageName(damage)));
    }

    int Run() {
        seed = options.seed ? *options.seed : (options.sample ? 97 : std::random_device{}());
        const int jobs = options.jobs > 0 ? options.jobs
                         : options.sample
                             ? 2
                             : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        std::printf("damage sweep, seed %llu, %d at a time\n", static_cast<unsigned long long>(seed), jobs);
        std::fflush(stdout);
        MakeTemplates(setup);
        std::vector<Case> cases;
        std::vector<std::pair<Game, std::string>> unread;
        std::vector<std::string> kindless, waiting;
        if (options.sample) {
            std::vector<const Walk*> walks;
            for (const SampleCase& s : Sample()) {
                if (s.waitsForMend != nullptr && !options.withWaiting) {
                    waiting.push_back(std::string(GameName(s.game)) + " " + s.path + " " +
                                      DamageName(s.damage) + ": " + s.waitsForMend);
                    continue;
                }
                const Walk* walk = FindWalk(s.game, s.walk);
                if (std::find(walks.begin(), walks.end(), walk) == walks.end())
                    walks.push_back(walk);
                cases.push_back(MakeCase(s.game, walk, s.path, s.damage, TemplateFiles(setup, s.game)));
            }
            PlayBaselines(walks, jobs);
        } else {
            std::vector<const Walk*> walks;
            for (const Walk& walk : Walks())
                if (options.walks.empty() ||
                    std::find(options.walks.begin(), options.walks.end(), walk.name) != options.walks.end())
                    walks.push_back(&walk);
            PlayBaselines(walks, jobs);
            cases = AllCases(unread, kindless);
            for (const Case& c : cases)
                readKinds.insert(KindOf(c.game, c.path));
        }
        // Several texts, split at '|', keep the cases whose path holds any of them.
        if (!options.only.empty()) {
            std::vector<std::string> texts;
            for (std::size_t at = 0; at <= options.only.size();) {
                const std::size_t end = std::min(options.only.find('|', at), options.only.size());
                if (end > at)
                    texts.push_back(options.only.substr(at, end - at));
                at = end + 1;
            }
            std::erase_if(cases, [&](const Case& c) {
                return std::none_of(texts.begin(), texts.end(), [&](const std::string& text) {
                    return c.path.find(text) != std::string::npos;
                });
            });
        }
        if (options.damage)
            std::erase_if(cases, [&](const Case& c) { return c.damage != *options.damage; });
        if (options.list) {
            for (const Case& c : cases)
                std::printf("%s %s %s (walk %s)\n", GameName(c.game), c.path.c_str(), c.Name().c_str(),
                            c.walk->name);
            for (const std::string& file : kindless)
                std::printf("of no kind in the table: %s\n", file.c_str());
            PrintUnread(unread);
            return 0;
        }
        // The longest first, so that the last to end are short and the jobs end together.
        std::vector<std::size_t> order(cases.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return baselines[cases[a].walk].seconds > baselines[cases[b].walk].seconds;
        });
        std::vector<Judged> judged(cases.size());
        const auto play = [&](std::size_t i, int worker) {
            const Case& c = cases[i];
            const Outcome run =
                Play(setup, *c.walk, Folder(worker), c.path, c.damage, c.seed,
                     std::max(120, static_cast<int>(baselines[c.walk].run.seconds * 6)), c.swapWith);
            judged[i] = Judge(c, run, baselines[c.walk], *KindOf(c.game, c.path));
            if (judged[i].verdict == Verdict::Failing) {
                // Its stderr and log kept, to see what it said, and the damaged file, to play it again.
                std::string name = std::string(GameName(c.game)) + "-" + c.path + "-" + DamageName(c.damage);
                std::replace(name.begin(), name.end(), '/', '_');
                testing_files::WriteFile(setup.scratch / "failing" / (name + ".stderr"), run.standardError);
                testing_files::WriteFile(setup.scratch / "failing" / (name + ".log"), run.log);
                if (c.damage != Damage::Missing && c.damage != Damage::Pipe)
                    testing_files::WriteFile(setup.scratch / "failing" / (name + ".damaged"), run.damaged);
                const std::lock_guard<std::mutex> lock(mutex);
                std::printf("FAIL %s %s %s seed=%llu: %s\n", GameName(c.game), c.path.c_str(),
                            c.Name().c_str(), static_cast<unsigned long long>(seed), judged[i].why.c_str());
                std::fflush(stdout);
            }
        };
        RunAll(cases.size(), jobs, play, order);
        return Summary(cases, judged, unread, kindless, waiting);
    }

    // Every file no walk reads, each with why: the table's reason, or that no walk reads it (and whether
    // any file of its kind is read: a kind none of whose files is read wants a walk).
    void PrintUnread(const std::vector<std::pair<Game, std::string>>& unread) const {
        for (const auto& [game, file] : unread) {
            const FileKind* kind = KindOf(game, file);
            if (kind->unread != nullptr)
                std::printf("not read, as the table says: %s %s (%s): %s\n", GameName(game), file.c_str(),
                            kind->pattern, kind->unread);
            else
                std::printf("read by no walk: %s %s (%s)%s\n", GameName(game), file.c_str(), kind->pattern,
                            readKinds.contains(kind) ? "" : ": no file of the kind is read");
        }
    }

    int Summary(const std::vector<Case>& cases, const std::vector<Judged>& judged,
                const std::vector<std::pair<Game, std::string>>& unread,
                const std::vector<std::string>& kindless, const std::vector<std::string>& waiting) const {
        int counts[4] = {};
        std::map<Game, std::array<int, 4>> byGame;
        std::map<std::string, std::vector<std::string>> failing;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            ++counts[static_cast<int>(judged[i].verdict)];
            ++byGame[cases[i].game][static_cast<std::size_t>(judged[i].verdict)];
            if (judged[i].verdict == Verdict::Failing)
                failing[std::string(GameName(cases[i].game)) + " " +
                        KindOf(cases[i].game, cases[i].path)->pattern]
                    .push_back(cases[i].path + " " + cases[i].Name() + ": " + judged[i].why);
        }
        std::printf("\n%zu cases: %d passed as the undamaged run, %d told, %d allowed silent by the table, "
                    "%d failing\n",
                    cases.size(), counts[0], counts[1], counts[2], counts[3]);
        for (const auto& [game, c] : byGame)
            std::printf(
                "  %s: %d cases: %d passed as the undamaged run, %d told, %d allowed silent, %d failing\n",
                GameName(game), c[0] + c[1] + c[2] + c[3], c[0], c[1], c[2], c[3]);
        for (const auto& [kind, lines] : failing) {
            std::printf("failing, %s:\n", kind.c_str());
            for (const std::string& line : lines)
                std::printf("  %s\n", line.c_str());
        }
        for (const std::string& file : kindless)
            std::printf("of no kind in the table: %s\n", file.c_str());
        PrintUnread(unread);
        for (const std::string& line : waiting)
            std::printf("waiting for a mend, not played: %s\n", line.c_str());
        return counts[3] == 0 && kindless.empty() ? 0 : 1;
    }
};

} // namespace

} // namespace damage_sweep

int main(int argc, char** argv) {
    using namespace damage_sweep;
    const Options options = ReadOptions(argc, argv);
    if (options.untold) {
        std::fputs(UntoldList().c_str(), stdout);
        return 0;
    }
    if (!options.page.empty()) {
        const std::string page = testing_files::ReadFile(options.page);
        if (page.find(UntoldList()) != std::string::npos)
            return 0;
        std::fprintf(stderr, "%s does not hold the list of what is not told as the sweep's table has it:\n%s",
                     options.page.c_str(), UntoldList().c_str());
        return 1;
    }
    Sweep sweep;
    sweep.options = options;
    sweep.setup.source = FromEnvironment("VELKGEN_SOURCE_DIR", VELKGEN_SOURCE_FOLDER);
    sweep.setup.scratch = FromEnvironment("VELKGEN_DAMAGE_DIR", "");
    std::optional<testing_files::TempFolder> temporary;
    if (sweep.setup.scratch.empty()) {
        temporary.emplace();
        sweep.setup.scratch = temporary->Path();
    }
    sweep.setup.firstGame = TOLVAREN2_PROGRAM;
    sweep.setup.secondGame = NELOM_PROGRAM;
    sweep.setup.firstWorld = FromEnvironment("VELKGEN_WORLD1_TEST_DIR", "");
    sweep.setup.secondWorld = FromEnvironment("VELKGEN_WORLD2_TEST_DIR", "");
    return sweep.Run();
}
