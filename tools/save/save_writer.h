// Writes the first game's save files from block values: the 69,288-byte payload assembled field by field,
// stored raw or packed in the run-length container, and the damaged containers tests read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace save_tool {

inline constexpr std::size_t kPayloadSize = 69288;
inline constexpr std::size_t kHeaderTextSize = 16;

struct Subject {
    std::int32_t number = 0;
    std::int32_t id = 0;
    bool enabled = false;
};
struct SubjectList {
    std::int32_t count = 0;
    std::array<Subject, 16> subjects{};
};
struct Object {
    std::uint8_t sprite = 99;
    std::int32_t id = 0x63636363;
    std::int32_t world = 0x63636363;
};
struct AnimationState {
    std::int32_t id = 0, state = 0, kind = 0;
};

// Every block's value, in payload order.
struct SaveValues {
    std::string scene;                         // block 0 (20 bytes, the rest 0)
    std::int32_t chapter = 0;                  // 1
    std::int32_t vueId = 0;                    // 2
    std::array<std::uint16_t, 8> saveTime{};   // 3: year, month, day of week, day, hour, minute, second, ms
    std::int32_t thumbnail = 0;                // 4
    std::array<std::int32_t, 300> variables{}; // 5
    std::array<std::int32_t, 1024> flags{};    // 6
    std::array<Object, 90> objects{};          // 7
    std::int32_t objectCount = 0;              // 8
    float yaw = 0.0f;                          // 9
    float pitch = 0.0f;                        // 10
    std::int32_t music = 0;                    // 11
    std::string musikScript;                   // 12 (256 bytes, the rest 0)
    bool batonUp = false;                      // 13
    std::int32_t batonFrame = 0;               // 14
    std::int32_t batonHeight = 0;              // 15
    std::int32_t batonStep = 0;                // 16
    std::array<AnimationState, 1024> states{}; // 17
    std::int32_t stateCount = 0;               // 18
    std::int32_t cursor = 0;                   // 19
    std::array<std::int32_t, 3> mayaState{};   // 20, 22, 24
    std::array<std::string, 3> mayaCells;      // 21, 23, 25 (17 bytes each, the rest 0)
    std::int32_t puzzleMode = 0;               // 26
    std::int32_t araig = 0;                    // 27
    std::int32_t tortueA = 0;                  // 28
    std::int32_t tortueB = 0;                  // 29
    std::array<std::uint8_t, 8> crane{};       // 30
    std::array<std::uint8_t, 15> ogham{};      // 31
    std::int32_t croix = 0;                    // 32
    bool dialogueRunning = false;              // 33
    std::array<SubjectList, 256> subjects{};   // 34
};

// A new game's values: zero but for the puzzles' starting states (the boards' digits, the skull's relics,
// the inscription's strokes, the rod's step), so that a save giving only a few values loads as a game
// started and played to there, with nothing for the game to mend.
SaveValues NewGameValues();

// The variable MONDE, the world the game is in, where the first world's name definitions put it (the ninth
// of #VARIABLES#).
inline constexpr std::size_t kWorldVariable = 8;

// The values of a description, one a line ('#' starts a comment): scene NAME, chapter N, vue N,
// thumbnail N, music N, cursor N, yaw RADIANS, pitch RADIANS, world N (1-6, MONDE; 1 when not given),
// variable INDEX VALUE (INDEX 0-299), flag INDEX VALUE (INDEX 0-1023), object ID SPRITE WORLD, state ID
// STATE KIND and subject CHARACTER ID NUMBER (an enabled subject of that character; added in order and
// counted), musikscript TEXT; the blocks it leaves out are a new game's. Throws
// Velkgen::Tools::ArgumentError "<file>:<line>: error: ..." naming what a line holds that cannot be taken
// and what is accepted.
SaveValues ReadSaveDescription(const std::string& text, const std::string& file);

// The payload, field by field.
std::vector<std::uint8_t> BuildPayload(const SaveValues& values);

// The container of a payload as the game writes it: literal blocks of at least 10 bytes that end where a
// run of 10 or more equal bytes begins, run blocks that take the whole run.
std::vector<std::uint8_t> Pack(const std::vector<std::uint8_t>& payload);

// A container spelled out: its header text, its size field and its pairs, counts as given (damaged ones
// included). A pair's literal count may differ from its bytes: only the bytes are written after it.
struct Pair {
    std::int32_t literalCount = 0;
    std::vector<std::uint8_t> literal;
    std::int32_t runCount = 0;
    std::uint8_t runValue = 0;
    bool withRun = true; // false ends the file after the literal
};
std::vector<std::uint8_t> Container(std::int32_t size, const std::vector<Pair>& pairs,
                                    const std::string& headerText = "ZAPFILE 1.0");
// A pair of a literal whose count is its size.
Pair Literal(std::vector<std::uint8_t> bytes, std::int32_t runCount = 0, std::uint8_t runValue = 0);

// Writes bytes to a file; false when it cannot.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace save_tool
