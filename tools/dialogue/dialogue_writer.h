// Writes a world's three dialogue files from a description: the character file ("infoIR.txt"), the
// subtitle file ("dialIR.txt") and the command file ("comIR.txt"), in Windows-1252 with CR LF line ends.
//
// Description, one statement a line ('#' starts a comment line), written in UTF-8:
//   perso NAME                  opens a character block, closed by "end"
//     mesh PREFIX               the prefix of its data files
//     idtext NAME               a panorama animation that shows it (repeatable)
//     smooth X / offset X       lip-sync smoothing and time offset
//     focal STAND F...          the focal of each camera of the stand (1..4)
//     matrix ROW W0 .. W6       one row (0..9) of the mouth-shape weights
//   end
//   reply DIALOGUE REPLY SPEAKER TOKEN... | SUBTITLE
//                               a reply: its command tokens (stand1, camera2, humeur3, voixoff, cinema,
//                               from10, to50...) and its subtitle, whose words are joined by one blank;
//                               the token "voiceless", kept out of the command file, gives it a silent voice
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace DialogueTool {

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Character {
    std::string name;
    std::optional<std::string> mesh;
    std::vector<std::string> idTexts;
    std::optional<float> smooth, offset;
    std::array<std::vector<float>, 4> focal;
    std::vector<std::pair<int, std::array<float, 7>>> matrixRows;
    int line = 0;                 // of its perso statement in the description
    std::vector<int> idTextLines; // of each idtext
};

struct Reply {
    int dialogue = 1;
    int reply = 1;
    std::string speaker;
    std::vector<std::string> tokens; // command tokens
    std::string text;                // the subtitle, UTF-8
    int line = 0;                    // in the description
    bool voiceless = false;          // the token "voiceless": a silent voice, no words heard
};

struct Description {
    std::vector<Character> characters;
    std::vector<Reply> replies;
};

// Parses a description; false with "line N: ..." in error.
bool ParseDescription(std::string_view text, Description* description, std::string* error);
// Every line of a description the parser refuses, each "line N: ..." in the order of the lines: each line
// refused is passed over and the rest read again. Empty when it parses.
std::vector<std::string> DescriptionFaults(std::string_view text);

// The key of a reply: the dialogue in three digits, a 0, the reply in two or more digits ("001002"). It
// is also the stem of the reply's voice file.
std::string ReplyKey(int dialogue, int reply);

// UTF-8 text in Windows-1252; throws Error for a character the code page does not hold.
std::string ToWindows1252(std::string_view utf8);

std::string PersoFileText(const Description& description);
std::string TextFileText(const Description& description);
std::string CommandFileText(const Description& description);

// What the game's reader of the dialogue files refuses in the files written from a description, as it reads
// the character file and starts each dialogue: the line of the reply or character statement that made it
// (0 when none is known) and why, the game's report quoted.
struct GameFault {
    int line = 0;
    std::string what;
};
// Every such fault, in the order of the characters, then of the dialogues and their replies: each fault the
// game would stop at is taken as mended once named, and the reading goes on. None when the game takes every
// dialogue.
std::vector<GameFault> FindGameFaults(const Description& description, const std::string& language = "IR");
// The first of them, or none.
std::optional<GameFault> FindGameFault(const Description& description, const std::string& language = "IR");

// The three files, named for the language code ("IR"): the subtitle file in languageFolder, the command
// and character files in scriptFolder. Throws Error when a file cannot be written.
void WriteDialogueFiles(const Description& description, const std::string& languageFolder,
                        const std::string& scriptFolder, const std::string& language = "IR");

} // namespace DialogueTool
