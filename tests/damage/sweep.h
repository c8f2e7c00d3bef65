// The damage sweep: every kind of file of both sample worlds and the player's own files, damaged in each
// way a disc, a download or a careless hand damages them, each played headless over a walk that reads it
// and held against the undamaged run of that walk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace damage_sweep {

namespace fs = std::filesystem;

enum class Game { First, Second };

enum class Damage {
    FlippedBits,   // a few bits flipped at seeded places
    Cut,           // cut at a seeded place
    CutAtLineEnd,  // text only: cut after a seeded line end
    Random,        // random bytes of the same size
    ZeroFilled,    // zero bytes of the same size
    Pipe,          // a named pipe in the file's place
    Missing,       // removed
    Empty,         // 0 bytes
    Swapped,       // another file of its kind in its place (of another picture size where it has one)
    HeaderZero,    // one field of the header (a size, a count, an offset) set to 0
    HeaderLargest, // the same field set to its largest value
    HeaderPlusOne, // the same field set to one more than it holds
    Huge,          // its bytes followed by zeros to 4 GB + 1 (sparse: nothing on the disc), past every kind
    // A player's file: an empty folder in its place; a player's folder (a path that ends with '/'): a file.
    Folder,
};
// The size of a huge file: its low 32 bits say 1 byte.
inline constexpr std::uint64_t kHugeSize = (std::uint64_t{1} << 32) + 1;
// The most a program may hold at once while it reads one.
inline constexpr std::uint64_t kHugeMostMemory = std::uint64_t{256} << 20;
inline constexpr Damage kContentDamages[] = {Damage::FlippedBits, Damage::Cut, Damage::CutAtLineEnd,
                                             Damage::Random, Damage::ZeroFilled};
const char* DamageName(Damage damage);
bool DamageFromName(const std::string& name, Damage& damage);

// The damaged bytes of a file; the seed picks the places.
std::string Damaged(const std::string& path, const std::string& bytes, Damage damage, std::uint64_t seed);

// A field of a binary format's header: where it is and how wide (1, 2 or 4 bytes).
struct HeaderField {
    std::size_t offset;
    int width;
    bool bigEndian;
    std::string name; // for the report
};
// The fields of the file's header that the header damages change, found from its bytes; empty for a
// format without them (text, or one whose header holds no size, count or offset).
std::vector<HeaderField> HeaderFields(const std::string& path, const std::string& bytes);
// The field a file's header damages change, picked by the seed (the same for the three of a file).
std::optional<HeaderField> PickedHeaderField(const std::string& path, const std::string& bytes,
                                             std::uint64_t seed);
// The bytes with the field set as the header damage says.
std::string WithHeaderField(const std::string& bytes, const HeaderField& field, Damage damage);
// A picture's width and height, from a TGA's or a JPEG's header; 0 x 0 for other files.
std::pair<int, int> PictureSize(const std::string& bytes);

// A file holds text when it has line ends and nothing but text and Windows-1252 letters.
bool IsText(const std::string& bytes);

// A kind of file: those of the game whose path under its world copy (see Where in walks.h) matches the
// pattern, without regard to case ('*' stands for any run of characters but '/', "**" for any run, "[4-9]"
// for a character of the range).
struct FileKind {
    Game game;
    const char* pattern;
    const char* reader; // what reads it, for the report
    bool pipe = false;  // a pipe in its place is a case too
    // Why no walk can read its files, for a kind the game only looks for or never opens; a pipe in the
    // place of such a file is still a case, played over the game's first walk. A kind that takes a pipe
    // takes a folder in its place too.
    const char* unread = nullptr;
};
const std::vector<FileKind>& FileKinds();
// The kind of the file, or nullptr.
const FileKind* KindOf(Game game, const std::string& path);

// A walk: how the program is started and what it is fed, on a world copy with the extra files written.
struct ExtraFile {
    const char* path;       // under the world copy
    std::string (*bytes)(); // nullptr: a folder in the file's place
};
struct Walk {
    Game game;
    const char* name;
    std::vector<std::string> words;
    std::string input; // the input file's lines, or "@" and a file of the source tree
    int framesEvery;
    std::vector<ExtraFile> extras;
    // For a walk the game ends itself, at a time its random draws move: the line of its log that shows
    // the end reached, which then stands for the walk's length.
    const char* endsWith = nullptr;
};
const std::vector<Walk>& Walks();
// Each game's walks; a case plays the cheapest of those that read its file.
std::vector<Walk> FirstGameWalks();
std::vector<Walk> SecondGameWalks();

// What a format cannot see: the damage of a kind of file that reads as data all the same.
struct Silence {
    const char* pattern; // a kind's pattern
    Damage damage;
    const char* reason;
};
const std::vector<Silence>& AllowedSilence();
const Silence* SilenceFor(const FileKind& kind, Damage damage);
// The list of what is not told in docs/damage.md, made from the table.
std::string UntoldList();

// A case of the fixed sample make test runs: a file of the world copy and a damage (a pipe included).
// waitsForMend marks the cases that pass only once the mend the reason names is in.
struct SampleCase {
    Game game;
    const char* walk;
    const char* path;
    Damage damage;
    const char* waitsForMend; // nullptr when the case passes today
};
const std::vector<SampleCase>& Sample();

// Path helpers for the patterns.
bool Matches(const std::string& pattern, const std::string& path);
std::string Lowered(std::string text);

} // namespace damage_sweep
