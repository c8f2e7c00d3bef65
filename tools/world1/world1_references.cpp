/*
 * Checks that what one description of a world names exists in the others, and words each failure
 * with its consequence in the game. The readers first turn scene descriptions, chapters, name
 * definitions, messages and dialogue texts into records that keep their line numbers, and
 * ReferenceIndex gathers these once. Each row of ReferenceTable then has a check that walks the
 * index and appends its faults to one shared list. The index must be complete before a row runs,
 * because the rows hold indices and pointers into its vectors. What the rows share beyond it is
 * the cache of judged conditions and the game's own table of names, which one row loads and
 * resets.
 */
#include "tools/world1/world1_references.h"

#include "game1/scene/defname.h"
#include "game1/scene/interp.h"
#include "platform/code_page.h"
#include "tools/description_lines.h"
#include "tools/dialogue/dialogue_writer.h"
#include "tools/spw/spw_writer.h"
#include "tools/world1/world1.h"
#include "tools/world1/world1_conditions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace Velkgen::World1 {

namespace fs = std::filesystem;

// What the descriptions hold, read for the rows.
namespace described {

std::string ReadDescription(const fs::path& path) {
    return description_text::ReadDescriptionFile(path);
}

// A description's lines, without their line ends, numbered from 1.
std::vector<std::string> LinesOf(const std::string& text) {
    // getline splits at the line feed alone, so a file with CR LF ends would keep its CR at the
    // end of each last word. A final line end adds no empty line, and an empty text gives no
    // lines, so the size of the result is also the number of the last line.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Splits at runs of white space, so an empty field cannot be written as two blanks: a description
// writes "-" for it, which Text turns back into nothing. A blank line gives an empty list, so
// callers must test for that before they look at the first word.
std::vector<std::string> WordsOf(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The number of word i, 0 when the word is missing, does not start as a number or is too large for
// an int. stoi stops at the first character that is no digit, so "12b" counts as 12; the stricter
// reading of chapter values is IsNumber's.
int Number(const std::vector<std::string>& words, std::size_t i) {
    if (i >= words.size())
        return 0;
    try {
        return std::stoi(words[i]);
    } catch (const std::exception&) {
        return 0;
    }
}

// The text of word i, empty when the line is too short or the word is "-". Both cases look the
// same to the rows, which take an empty name for none given.
std::string Text(const std::vector<std::string>& words, std::size_t i) {
    return i < words.size() && words[i] != "-" ? words[i] : std::string();
}

// Names are compared without regard to case by passing both sides through this. The cast to
// unsigned char is needed because toupper is undefined for a negative char, which a byte above 127
// is where char is signed.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The characters a name is made of in the definitions and the messages. The readers take the
// leading run of these, so the first blank, '=' or comma ends the name.
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// A description written by code has no line to name.
std::string Where(const std::string& file, int line) {
    return line == 0 ? file : file + ":" + std::to_string(line);
}

// How a description written by code is named.
std::string WrittenBy(const WrittenDescription& written) {
    return written.file + " (written by " + written.writer + ")";
}

// The records of a scene description that name something, with their lines.
struct SceneIndex {
    struct View {
        std::string name;
        int id = 0, line = 0;
    };
    struct Zone {
        int type = 0, id = 0, line = 0;
        std::string name;
        // The view is an index into SceneIndex::views and not the view's number, so it stays right
        // when two views share a number. The same holds for the view of Heard and of Exit below.
        std::size_t view = 0;
        std::vector<std::array<double, 3>> points;
        std::string intended; // why a door that leads nowhere does so on purpose
    };
    // A way from one view of this scene to a view of the named scene file: "from" is a view number
    // here, "to" a view number over there.
    struct Link {
        int from = 0, to = 0, line = 0;
        std::string scene;
    };
    struct Sound {
        int id = 0, line = 0;
        std::vector<std::string> recordings;
    };
    struct Heard {
        int son = 0, line = 0;
        std::size_t view = 0;
    };
    struct Exit {
        std::string video;
        int target = 0, line = 0;
        std::size_t view = 0;
        std::vector<std::pair<std::string, int>> figures; // id_spf names and lines
    };
    // The kind chooses the section of the definitions that must hold the name: 1 the characters, 2
    // the objects, 3 the click zones. An objet28 record carries no name, and its name stays empty.
    struct Object {
        std::string prefix, name;
        int kind = 0, line = 0;
    };
    struct Animation {
        std::string state;
        // Unlike the view of a zone, this one is the number as written in the record. It goes into
        // the name of the animation's file, together with the number and the previous view.
        int number = 0, view = 0, previous = 0, line = 0;
        // An index into objects, whose prefix begins the file's name.
        std::size_t object = 0;
        std::string next; // the animation that follows, "" for none
    };

    std::string file;      // the description
    std::string sceneFile; // the scene file it describes
    bool numbered = true;  // false when written by code
    std::vector<View> views;
    std::vector<Zone> zones;
    std::vector<Link> links;
    std::vector<Sound> sounds;
    std::vector<Heard> heard;
    std::vector<Exit> exits;
    std::vector<Object> objects;
    std::vector<Animation> animations;

    // Gives the first view with the number, or null. The first matters: ViewNumbers recognises a
    // repeated number by getting back another view than the one it asked about. The pointer
    // reaches into the vector and holds only while no view is added.
    const View* FindView(int id) const {
        const auto v = std::find_if(views.begin(), views.end(), [&](const View& w) { return w.id == id; });
        return v == views.end() ? nullptr : &*v;
    }
};

// A description written by code has its records at line 0.
SceneIndex ReadScene(const std::string& file, const std::string& sceneFile, const std::string& text,
                     bool numbered = true) {
    // The values follow the order of the fields: the two names, the flag, then one empty list for
    // each of the eight vectors. A field added to SceneIndex before the lists would shift them.
    SceneIndex scene{file, sceneFile, numbered, {}, {}, {}, {}, {}, {}, {}, {}};
    const std::vector<std::string> lines = LinesOf(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::vector<std::string> w = WordsOf(lines[n]);
        // The test for an empty line has to come first, since the second half reads the first
        // character of the first word.
        if (w.empty() || w[0][0] == '#')
            continue;
        const int line = numbered ? static_cast<int>(n + 1) : 0;
        const std::string& record = w[0];
        // Records after a vue belong to it, so this is the index of the latest view. Before the
        // first vue it is 0 without a view behind it, which is why the records that store it also
        // ask that views is not empty.
        const std::size_t view = scene.views.empty() ? 0 : scene.views.size() - 1;
        if (record == "vue" || record == "vue28") {
            scene.views.push_back({Text(w, 1), Number(w, 2), line});
        } else if ((record == "zclic" || record == "zclic8") && !scene.views.empty()) {
            // A zclic8 record stores no name, even if its line has a further word. The points and
            // the reason for an intended door come on lines of their own and are added to this
            // entry later.
            scene.zones.push_back(
                {Number(w, 1), Number(w, 2), line, record == "zclic" ? Text(w, 3) : "", view, {}, ""});
        } else if (record == "point" && !scene.zones.empty()) {
            // Belongs to the zone read last. The three coordinates are required: at and stod throw
            // on a missing or unreadable one, where Number would have given 0.
            scene.zones.back().points.push_back({std::stod(w.at(1)), std::stod(w.at(2)), std::stod(w.at(3))});
        } else if (record == "intended" && !scene.zones.empty()) {
            // The reason is put together again with single blanks between its words. A bare
            // "intended" still has to leave a text, because the door row knows an intended zone
            // only by this field not being empty.
            std::string why;
            for (std::size_t i = 1; i < w.size(); ++i)
                why += (why.empty() ? "" : " ") + w[i];
            scene.zones.back().intended = why.empty() ? "intended" : why;
        } else if (record == "lien") {
            // Word 1 is not kept. Words 2 and 3 are the two view numbers and word 4 the scene
            // file; no vue has to come before it, as the link names its own starting view.
            scene.links.push_back({Number(w, 2), Number(w, 3), line, Text(w, 4)});
        } else if (record == "son" || record == "son132") {
            SceneIndex::Sound sound{Number(w, 1), line, {}};
            // Up to four recordings stand in words 16 to 19. A shorter line gives empty words
            // there, which ends the list in the same way as "-".
            for (std::size_t i = 16; i < 20; ++i) {
                const std::string recording = Text(w, i);
                if (recording.empty())
                    break; // an empty name ends the list
                sound.recordings.push_back(recording);
            }
            scene.sounds.push_back(sound);
        } else if (record == "bruitage" && !scene.views.empty()) {
            scene.heard.push_back({Number(w, 1), line, view});
        } else if (record == "destination" && !scene.views.empty()) {
            // Opens a new exit of the latest view. The id_spf lines that follow add their figures
            // to it until the next destination.
            scene.exits.push_back({Text(w, 1), Number(w, 2), line, view, {}});
        } else if (record == "id_spf" && !scene.exits.empty()) {
            scene.exits.back().figures.emplace_back(Text(w, 1), line);
        } else if (record == "objet28") {
            // Word 2 is the prefix of its files. The name is left empty, so the row for sprite
            // object names passes over this object while its animations are still checked.
            scene.objects.push_back({Text(w, 2), "", Number(w, 4), line});
        } else if (record == "objet44" || record == "objet60") {
            scene.objects.push_back({Text(w, 2), Text(w, 4), Number(w, 5), line});
        } else if (record.starts_with("animation") && !scene.objects.empty()) {
            // Every record whose word begins with "animation" comes here and belongs to the object
            // read last. The name of the next animation is word 8; words 5 to 7 are not kept.
            scene.animations.push_back({Text(w, 1), Number(w, 2), Number(w, 3), Number(w, 4), line,
                                        scene.objects.size() - 1, Text(w, 8)});
        }
    }
    return scene;
}

// The sections of the name definitions as the game indexes them: each name in upper case and its line.
struct Definitions {
    // A marker's position here is its section's number everywhere: in names, in Name::section and
    // in the constants below. Reordering the list would silently send names to the wrong section;
    // the last entry, 5, is the end and holds no names.
    static constexpr std::array<const char*, 6> kMarkers = {"#PERSONNAGES#", "#OBJETS#",     "#SUJETS#",
                                                            "#VARIABLES#",   "#ZONES_CLIC#", "#END_OF_FILE#"};
    static constexpr int kZones = 4;
    static constexpr int kObjects = 1;
    static constexpr int kCharacters = 0;
    static constexpr int kSubjects = 2;

    std::string file;
    // Indexed by section, the keys in upper case. A name may stand in several sections without
    // clashing, since each section has its own map.
    std::array<std::map<std::string, int>, 6> names; // the first line of each name
    struct Name {
        int section = 0, line = 0;
        std::string name;
    };
    std::vector<Name> all; // in the file's order, twice when given twice
    bool ended = false;

    // Only the name asked for is put in upper case here, as ReadDefinitions has already done so
    // with the keys.
    bool Has(int section, const std::string& name) const { return names[section].contains(Upper(name)); }
};

// Goes through the lines with the current section in hand: a marker changes it, any other line
// gives its leading name to it. Lines before the first marker and after the end marker define
// nothing.
Definitions ReadDefinitions(const std::string& file, const std::string& text) {
    Definitions defs;
    defs.file = file;
    int current = -1;
    const std::vector<std::string> lines = LinesOf(text);
    for (std::size_t n = 0; n < lines.size() && !defs.ended; ++n) {
        const std::string& raw = lines[n];
        // Blanks and tabs before a marker or a name are skipped, so an indented definition counts
        // like one at the start of its line.
        const std::size_t start = raw.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        const std::string line = raw.substr(start);
        // A marker needs only to begin the line; what follows it on the same line is ignored.
        const auto marker = std::find_if(Definitions::kMarkers.begin(), Definitions::kMarkers.end(),
                                         [&](const char* m) { return line.starts_with(m); });
        if (marker != Definitions::kMarkers.end()) {
            current = static_cast<int>(marker - Definitions::kMarkers.begin());
            // Section 5 is #END_OF_FILE#. Setting the flag ends the loop, and a text that runs out
            // without it leaves the flag false, which the definitions' row reports.
            defs.ended = current == 5;
            continue;
        }
        if (line.starts_with("//") || current < 0)
            continue;
        // The name is the run of letters, digits and underscores at the start; the rest of the
        // line is not read. "Door_2 = 5" gives DOOR_2.
        std::size_t end = 0;
        while (end < line.size() && IsNameChar(line[end]))
            ++end;
        const std::string name = Upper(line.substr(0, end));
        defs.all.push_back({current, static_cast<int>(n + 1), name});
        // emplace leaves an entry that is already there, so the map keeps the first line of a name
        // given twice. The list above takes both, and comparing the two is how the repeat is
        // found.
        defs.names[static_cast<std::size_t>(current)].emplace(name, static_cast<int>(n + 1));
    }
    return defs;
}

// A chapter's lines, raw.
struct Chapter {
    std::string file;
    std::string text;
    std::vector<std::string> lines;
    bool numbered = true; // false when written by code

    // Turns an index into lines, counted from 0, into the line number shown, counted from 1, or
    // into 0 for a chapter written by code.
    int Line(std::size_t index) const { return numbered ? static_cast<int>(index + 1) : 0; }
};

// The message identifiers and the object names listed in the messages' text.
struct Messages {
    std::string file;
    // The identifiers keep their case, unlike the names of the definitions: a message is found
    // only when it is written the same way.
    std::map<std::string, int> ids; // the first line of each identifier
    struct Use {
        std::string name;
        int line = 0;
    };
    std::vector<Use> repeated; // an identifier given again
    std::vector<Use> objectNames;
};

// Reads two kinds of line: between the object list's markers each line gives one object name, and
// outside them a line with a leading name and an '=' gives a message identifier.
Messages ReadMessages(const std::string& file, const std::string& text) {
    Messages messages;
    messages.file = file;
    bool list = false;
    const std::vector<std::string> lines = LinesOf(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        const int number = static_cast<int>(n + 1);
        if (line.empty() || line[0] == ';')
            continue;
        if (line.starts_with("[ObjectNameList]")) {
            list = true;
            continue;
        }
        if (line.starts_with("[EndObjectNameList]")) {
            list = false;
            continue;
        }
        if (list) {
            // The first word is the object's name; the words after it are passed over. It is put
            // in upper case to match the definitions.
            if (const std::vector<std::string> w = WordsOf(line); !w.empty())
                messages.objectNames.push_back({Upper(w[0]), number});
            continue;
        }
        // "HELLO_1 = Good day" gives HELLO_1. A line that starts with a blank or another character
        // has no name, and neither it nor a line without '=' counts as a message.
        std::size_t end = 0;
        while (end < line.size() && IsNameChar(line[end]))
            ++end;
        if (end == 0 || line.find('=') == std::string::npos)
            continue;
        const std::string id = line.substr(0, end);
        // emplace returns false in its second member when the identifier is already known; the
        // first line stays in the map and the later one goes to the repeats.
        if (!messages.ids.emplace(id, number).second)
            messages.repeated.push_back({id, number});
    }
    return messages;
}

// A dialogues' command text ("comYU.txt"): each reply's key, speaker and line, and the characters its
// characters' text ("infoYU.txt") declares.
struct DialogueCommands {
    std::string file, characters;
    struct Reply {
        std::string key, speaker;
        int dialogue = 0, line = 0;
    };
    std::vector<Reply> replies;
    // The names after [Perso] in the characters' text. The set stays empty when that file does not
    // exist, and then every reply's speaker counts as undeclared.
    std::set<std::string> declared;
};

// Keeps a line only when its first word is a reply's key and a second word names the speaker;
// other lines of the command text are passed over without a word.
DialogueCommands ReadCommands(const fs::path& folder, const std::string& file) {
    DialogueCommands commands;
    commands.file = file;
    const std::vector<std::string> lines = LinesOf(ReadDescription(folder / file));
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::vector<std::string> w = WordsOf(lines[n]);
        // A key is at least six characters, all digits. That makes the first three safe to hand to
        // stoi.
        if (w.size() < 2 || w[0].size() < 6 ||
            !std::all_of(w[0].begin(), w[0].end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
            continue;
        // The first three digits of the key are the dialogue: "012003" is a reply of dialogue 12.
        commands.replies.push_back({w[0], w[1], std::stoi(w[0].substr(0, 3)), static_cast<int>(n + 1)});
    }
    // The characters' text of the same language: "com" becomes "info".
    if (Upper(file).starts_with("COM")) {
        // Only the first three letters change, so "comYU.txt" leads to "infoYU.txt". For a file
        // that does not begin with "com" the name stays empty and the constructor of the index
        // looks for no figures.
        commands.characters = "info" + file.substr(3);
        if (fs::is_regular_file(folder / commands.characters))
            for (const std::string& line : LinesOf(ReadDescription(folder / commands.characters)))
                if (const std::vector<std::string> w = WordsOf(line); w.size() >= 2 && w[0] == "[Perso]")
                    commands.declared.insert(w[1]);
    }
    return commands;
}

// The figures a characters' text ("infoYU.txt") names for its characters ([IdText]), each with its
// character and line.
struct Figures {
    std::string file;
    struct Figure {
        std::string character, name;
        int line = 0;
    };
    std::vector<Figure> figures;
};

Figures ReadFigures(const std::string& file, const std::string& text, bool numbered) {
    Figures figures{file, {}};
    std::string character;
    const std::vector<std::string> lines = LinesOf(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::vector<std::string> w = WordsOf(lines[n]);
        if (w.size() >= 2 && w[0] == "[Perso]")
            character = w[1];
        else if (w.size() >= 2 && w[0] == "[IdText]")
            figures.figures.push_back({character, w[1], numbered ? static_cast<int>(n + 1) : 0});
    }
    return figures;
}

// The figures a dialogue description (tools/dialogue) gives its characters (idtext), at their lines.
Figures DescribedFigures(const std::string& file, const std::string& text) {
    // idTexts and idTextLines run side by side, so figure k of a character is at line k of the
    // second list. A description that does not parse gives no figures.
    Figures figures{file, {}};
    DialogueTool::Description description;
    std::string error;
    if (!DialogueTool::ParseDescription(text, &description, &error))
        return figures; // refused at its line by the item that writes it
    for (const DialogueTool::Character& c : description.characters)
        for (std::size_t k = 0; k < c.idTexts.size(); ++k)
            figures.figures.push_back({c.name, c.idTexts[k], c.idTextLines[k]});
    return figures;
}

} // namespace described

using namespace described;

// The world's descriptions read once for every row.
class ReferenceIndex {
public:
    // The order of the steps counts. The scenes and all chapters must be read before the scenes
    // written by code are sorted, because their links and CHANGEWAM lines decide what is reached.
    // The command files must be read before the installed folder, which leaves out the characters'
    // texts already read through them.
    explicit ReferenceIndex(const WorldDescriptions& world) : world_(world) {
        for (const auto& [sceneFile, description] : world.scenes)
            scenes.push_back(ReadScene(description, sceneFile, ReadDescription(world.data / description)));
        for (const std::string& file : world.chapters) {
            // The lines are made from the chapter's own copy of the text after it is stored. The
            // flag keeps its default, as a chapter read from a file has line numbers.
            Chapter chapter{file, ReadDescription(world.data / file), {}};
            chapter.lines = LinesOf(chapter.text);
            chapters.push_back(std::move(chapter));
        }
        for (const WrittenDescription& written : world.writtenByCode)
            if (Upper(written.file).ends_with(".CON"))
                chapters.push_back({WrittenBy(written), written.text, LinesOf(written.text), false});
        // Needs both scenes and chapters complete; a chapter added after this could name a scene
        // that stays among the unreached.
        ReachWrittenScenes(world.writtenByCode);
        if (!world.defnames.empty()) {
            defnamesText = ReadDescription(world.data / world.defnames);
            definitions = ReadDefinitions(world.defnames, defnamesText);
        }
        if (!world.messages.empty())
            messages = ReadMessages(world.messages, ReadDescription(world.data / world.messages));
        for (const std::string& file : world.dialogueCommands) {
            commands.push_back(ReadCommands(world.data, file));
            // A command file without a characters' text gives no figures here. The speakers' row
            // deals with the missing declarations.
            if (const std::string& info = commands.back().characters;
                !info.empty() && fs::is_regular_file(world.data / info))
                figures.push_back(ReadFigures(info, ReadDescription(world.data / info), true));
        }
        // Held apart until the installed files have been read, because they are compared with
        // these and only then join the list.
        std::vector<Figures> described;
        for (const std::string& file : world.dialogueDescriptions)
            described.push_back(DescribedFigures(file, ReadDescription(world.data / file)));
        // Every dialogue the written command files hold, whichever description they come from.
        const fs::path scenar = world.built / "install" / "scenar";
        if (fs::is_directory(scenar))
            for (const fs::directory_entry& entry : fs::directory_iterator(scenar)) {
                // Named in the game's code page there, and in UTF-8 by the descriptions.
                const std::string shown = platform::AnsiCodePageToUtf8(entry.path().filename().string());
                // The upper case name serves the comparisons only. The file is opened by the name
                // the folder gave, since the translated one may differ from what is on the disk.
                const std::string name = Upper(shown);
                if (name.starts_with("COM") && name.ends_with(".TXT"))
                    for (const DialogueCommands::Reply& reply :
                         ReadCommands(scenar, entry.path().filename().string()).replies)
                        dialogues.insert(reply.dialogue);
                // The characters' texts the item dialogue writes from its descriptions: a figure a modder's
                // description gave is named at its line there.
                if (name.starts_with("INFO") && name.ends_with(".TXT") &&
                    std::none_of(commands.begin(), commands.end(),
                                 [&](const DialogueCommands& c) { return Upper(c.characters) == name; })) {
                    // Read without line numbers: this text was made by the builder, so a line in
                    // it would mean nothing to the person who wrote the descriptions.
                    Figures written = ReadFigures(shown + " (written by the item dialogue)",
                                                  ReadDescription(entry.path()), false);
                    // Takes out each figure that a description also gives, matched by character
                    // and name, so that one mistake is not reported both here and at its line in
                    // the description.
                    std::erase_if(written.figures, [&](const Figures::Figure& f) {
                        return std::any_of(described.begin(), described.end(), [&](const Figures& d) {
                            return std::any_of(d.figures.begin(), d.figures.end(),
                                               [&](const Figures::Figure& g) {
                                                   return g.character == f.character && g.name == f.name;
                                               });
                        });
                    });
                    figures.push_back(std::move(written));
                }
            }
        // Moving empties the entries, so this has to wait until the loop above has made its last
        // comparison with them.
        for (Figures& d : described)
            figures.push_back(std::move(d));
    }

    bool Written(const std::string& name) const { return world_.written(name); }
    const WorldDescriptions& Described() const { return world_; }
    // A file of a disc's data folder ("apc", "riviere.apc") on any disc.
    bool OnADisc(const std::string& folder, const std::string& file) const {
        // The first disc that has the file settles it. Which disc a chapter actually reads from is
        // asked only by the row for voice discs.
        for (int disc = 1; disc <= kDiscCount; ++disc)
            if (Written("disc" + std::to_string(disc) + "/datas_t2/" + folder + "/" + file))
                return true;
        return false;
    }
    // The description of a scene file, reached or not.
    const SceneIndex* DescribedScene(const std::string& sceneFile) const {
        // Both lists are searched, the checked scenes first, so a link may also lead to a scene
        // written by code that is not checked itself. The names are compared without case; null
        // means no description has that scene file.
        for (const std::vector<SceneIndex>* list : {&scenes, &unreached})
            for (const SceneIndex& scene : *list)
                if (Upper(scene.sceneFile) == Upper(sceneFile))
                    return &scene;
        return nullptr;
    }
    bool HasDefinitions() const { return !world_.defnames.empty(); }
    bool HasMessages() const { return !world_.messages.empty(); }
    // Whether a chapter sends a departure from that view on: a condition on DEPARTVUE=ID (then NEXTVUE).
    bool DepartureSentOn(int view) const {
        // All white space is taken out of the chapter before the search, so "DEPARTVUE = 12 )" is
        // found as "DEPARTVUE=12)". The closing parenthesis in the search keeps view 1 from
        // matching view 12.
        static const std::regex blank(R"(\s+)");
        for (const Chapter& chapter : chapters)
            if (Upper(std::regex_replace(chapter.text, blank, ""))
                    .find("DEPARTVUE=" + std::to_string(view) + ")") != std::string::npos)
                return true;
        return false;
    }

    // The scene descriptions whose uses are checked, and the scenes written by code that no description
    // leads to (a modder's world of its own does not have the sample's), which only define.
    std::vector<SceneIndex> scenes;
    // Scenes only move from here to scenes, while the index is being built. The rows look in them
    // for views, zones and animations that others name, but do not report their own faults.
    std::vector<SceneIndex> unreached;
    std::vector<Chapter> chapters;
    // The text is kept whole beside its index because the chapter names' row gives it to the
    // game's own reader.
    std::string defnamesText;
    Definitions definitions;
    Messages messages;
    std::vector<DialogueCommands> commands;
    std::vector<Figures> figures;
    // The numbers of the dialogues found in the installed command files, whatever their language.
    std::set<int> dialogues;
    // The chapters' conditions, judged once for the rows that each take faults of one kind.
    struct JudgedFault {
        // Points into chapters, so that vector must not change once the conditions have been
        // judged.
        const Chapter* chapter;
        ConditionFault fault;
    };
    // Empty until a row first asks for it. It is mutable because the rows have a const index and
    // the first of them still has to store the result.
    mutable std::optional<std::vector<JudgedFault>> judged;

private:
    // A scene written by code is checked once a link or a chapter's CHANGEWAM of what is checked leads to it.
    void ReachWrittenScenes(const WrittenDescriptions& written) {
        // Every scene written by code starts as unreached, and the loop below takes out those that
        // something leads to.
        for (const WrittenDescription& description : written)
            if (Upper(description.file).ends_with(".WAM"))
                unreached.push_back(
                    ReadScene(WrittenBy(description), description.file, description.text, false));
        // Holds the scene files' names in upper case. It begins with those the chapters load,
        // including the chapters written by code.
        std::set<std::string> reached;
        for (const Chapter& chapter : chapters) {
            // Takes the value up to a blank or the closing parenthesis: "/set
            // (CHANGEWAM=Abimes.wam)" gives Abimes.wam.
            static const std::regex changewam(R"(^/set\s*\(\s*CHANGEWAM\s*=\s*([^)\s]*))", std::regex::icase);
            std::smatch m;
            for (const std::string& line : chapter.lines)
                if (std::regex_search(line, m, changewam))
                    reached.insert(Upper(m[1]));
        }
        // Repeats because a scene that has just been reached brings links of its own. If a checked
        // scene links to B and B to C, the first pass moves B, the second moves C, and the third
        // moves nothing and ends the loop.
        for (bool more = true; more;) {
            for (const SceneIndex& scene : scenes)
                for (const SceneIndex::Link& link : scene.links)
                    reached.insert(Upper(link.scene));
            // The predicate is true for what stays, so the reached scenes end up at the back, from
            // first on, where they can be moved and erased in one piece. The stable form keeps
            // both groups in their order and so the order of the faults.
            const auto first =
                std::stable_partition(unreached.begin(), unreached.end(), [&](const SceneIndex& s) {
                    return !reached.contains(Upper(s.sceneFile));
                });
            // Must be read before the erase below, after which first no longer tells whether
            // anything was found.
            more = first != unreached.end();
            scenes.insert(scenes.end(), std::make_move_iterator(first),
                          std::make_move_iterator(unreached.end()));
            // The entries have been moved from and are only shells; left in place they would be
            // found again as scenes without a name.
            unreached.erase(first, unreached.end());
        }
    }

    // Only a reference, so the descriptions must outlive the index. CheckReferences holds to this
    // by keeping the index as a local.
    const WorldDescriptions& world_;
};

namespace {

// Joins what is wrong with what it does in the game, as "the link leads to ...: the click stops
// the game". Whether it is an error or a warning comes from the row.
void Add(std::vector<BrokenReference>& broken, const ReferenceKind& row, const std::string& file, int line,
         const std::string& text) {
    broken.push_back({row.error, file, line, text + ": " + row.whenBroken});
}

// Walks each "/set" line of every chapter: the keyword as written and its value up to ')'.
template <typename Visit> void ForEachCommand(const ReferenceIndex& world, Visit&& visit) {
    // The line must begin with "/set" in small letters. The value runs to the closing parenthesis
    // and may contain commas and blanks, so "/set (CINEMA = 12,34 )" gives CINEMA and "12,34 "
    // before the trim.
    static const std::regex command(R"(^/set\s*\(\s*([A-Za-z_][A-Za-z0-9_]*)\s*=\s*([^)]*))");
    for (const Chapter& chapter : world.chapters)
        for (std::size_t n = 0; n < chapter.lines.size(); ++n) {
            std::smatch m;
            if (std::regex_search(chapter.lines[n], m, command)) {
                std::string value = m[2];
                // Drops the blanks before the parenthesis. For a value of blanks only,
                // find_last_not_of returns npos, and adding 1 wraps to 0, which erases the whole
                // value as wanted.
                value.erase(value.find_last_not_of(" \t") + 1);
                // The keyword goes out as written so that a fault can quote it; visitors put it in
                // upper case themselves before comparing.
                visit(chapter, chapter.Line(n), std::string(m[1]), value);
            }
        }
}

// A number too large for the game's int is none.
bool IsNumber(const std::string& text, int* value) {
    // Asking for a digit first refuses a sign or leading blanks, which stoi would accept. A
    // variable's name also ends here, so the rows treat it as a value they cannot know.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    try {
        std::size_t used = 0;
        *value = std::stoi(text, &used);
        // All of the text must have been read: "12" is a number, "12a" is not. The output may
        // already have been written when the answer is false, so callers use it only after a true
        // one.
        return used == text.size();
    } catch (const std::out_of_range&) {
        return false;
    }
}

// The number of a view block's header or of a /go, -1 when too large for one.
int BlockNumber(const std::string& digits) {
    // The callers' patterns have matched digits only, so being too large is the one way to get -1.
    // Going through an int makes "007" and "7" the same block.
    int n = 0;
    return IsNumber(digits, &n) ? n : -1;
}

// A view is at fault when the first view with its number is another one, which is told by address.
// Three views with one number therefore give two faults, both pointing at the first.
void ViewNumbers(const ReferenceIndex& world, const ReferenceKind& row,
                 std::vector<BrokenReference>& broken) {
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::View& view : scene.views)
            if (const SceneIndex::View* first = scene.FindView(view.id); first != &view)
                Add(broken, row, scene.file, view.line,
                    "view " + view.name + " is numbered " + std::to_string(view.id) + ", as view " +
                        first->name + " at " + Where(scene.file, first->line));
}

// Reports a door whose view is not in the same scene, unless its zone is marked as intended or a
// chapter catches the departure. The remainder makes type 88889 count as a door like type 1.
void Doors(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::Zone& zone : scene.zones)
            if (zone.type % 88888 == 1 && scene.FindView(zone.id) == nullptr && zone.intended.empty() &&
                !world.DepartureSentOn(zone.id))
                Add(broken, row, scene.file, zone.line,
                    "the door " + zone.name + " of view " + scene.views[zone.view].name + " leads to view " +
                        std::to_string(zone.id) + ", which " + scene.file + " does not have");
}

// Asks only whether the world writes the scene file. What is inside it is left to LinkViews.
void LinkScenes(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::Link& link : scene.links)
            if (!world.Written("install/wam/" + link.scene))
                Add(broken, row, scene.file, link.line,
                    "the link leads to the scene file " + link.scene + ", which the world does not have");
}

// The view is looked for in the target's description and not in the link's own scene. When no
// description of the target is known there is nothing to compare with, so the link is passed over
// here.
void LinkViews(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::Link& link : scene.links)
            if (const SceneIndex* target = world.DescribedScene(link.scene);
                target != nullptr && target->FindView(link.to) == nullptr)
                Add(broken, row, scene.file, link.line,
                    "the link leads to view " + std::to_string(link.to) + ", which " + target->file +
                        " does not have");
}

// A view may have its panorama as one file or as separate faces; for the faces, the first face's
// file alone is looked for. The face's name is built only from a view name of at least 8
// characters.
void Panoramas(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::View& view : scene.views)
            if (!world.OnADisc("warp", view.name) &&
                (view.name.size() < 8 || !world.OnADisc("warp", TgaFaceName(view.name, kFaceCodes[0]))))
                Add(broken, row, scene.file, view.line,
                    "the panorama of view " + std::to_string(view.id) + ", " + view.name +
                        ", is on no disc (nor its faces)");
}

// Works in two passes. The first finds links that repeat a pair of view numbers, each compared by
// address with the first such link; the second asks for a link behind every link zone.
void LinkZones(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::Link& link : scene.links)
            if (const auto first = std::find_if(
                    scene.links.begin(), scene.links.end(),
                    [&](const SceneIndex::Link& l) { return l.from == link.from && l.to == link.to; });
                &*first != &link)
                Add(broken, row, scene.file, link.line,
                    "the link from view " + std::to_string(link.from) + " to view " +
                        std::to_string(link.to) + " is given again, first at " +
                        Where(scene.file, first->line));
    // A link zone has only its target's number. The link must start at the view that holds the
    // zone, so both ends are compared, and a link to the same target from another view does not
    // help.
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::Zone& zone : scene.zones) {
            // Goes from the stored index to the view itself, whose number is what a lien record
            // names.
            const SceneIndex::View& view = scene.views[zone.view];
            if (zone.type % 88888 == 2 &&
                std::none_of(scene.links.begin(), scene.links.end(),
                             [&](const SceneIndex::Link& l) { return l.from == view.id && l.to == zone.id; }))
                Add(broken, row, scene.file, zone.line,
                    "the link zone " + zone.name + " of view " + view.name + " has no lien from view " +
                        std::to_string(view.id) + " to view " + std::to_string(zone.id));
        }
}

// The face a point of the cube's surface lies on (kFaceCodes' numbers), or -1.
int FaceOf(const std::array<double, 3>& p) {
    // How far the largest coordinate may be from 1 and still count as on the cube, which leaves
    // room for coordinates written with few decimals.
    constexpr double kOff = 1e-4;
    const double x = std::fabs(p[0]), y = std::fabs(p[1]), z = std::fabs(p[2]);
    const double most = std::max({x, y, z});
    // On the surface of the cube the largest coordinate is 1 in size. A point such as 0.5 0.5 0.5
    // lies inside and belongs to no face.
    if (std::fabs(most - 1) > kOff)
        return -1;
    // The axis of the largest coordinate picks the face and its sign the side: 0.3 -0.2 1 is face
    // 0, and 0.3 -1 0.2 is face 2. On an edge two are equal, and the order z, y, x decides, so 1 0
    // 1 is face 0.
    if (z == most)
        return p[2] > 0 ? 0 : 1;
    if (y == most)
        return p[1] < 0 ? 2 : 3;
    return p[0] < 0 ? 4 : 5;
}

// Each zone gets at most one fault, the first of three: too few points, points off one face,
// points in the wrong order. Each test relies on the one before it.
void ZonePlaces(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::Zone& zone : scene.zones) {
            const std::string named = "zone " + zone.name + " of view " + scene.views[zone.view].name;
            if (zone.points.size() < 3) {
                Add(broken, row, scene.file, zone.line, named + " has fewer than three points");
                // Without this the code below would read the first point of a zone that may have
                // none.
                continue;
            }
            // The game takes the points as directions; a description puts them on one face, where the
            // builder paints the zone, but a writer of views may place them as it likes (the web's
            // passages round the player).
            const int face = FaceOf(zone.points[0]);
            // The first point sets the face for all. If it lies on none, the test is true at once
            // and the first point itself is the one reported.
            const auto off = std::find_if(zone.points.begin(), zone.points.end(),
                                          [&](const auto& p) { return face < 0 || FaceOf(p) != face; });
            // The face is asked for only in descriptions read from files. A scene written by code
            // goes on to the test of its middle whatever faces its points are on.
            if (scene.numbered && off != zone.points.end()) {
                char point[96];
                // %g leaves out trailing zeros, so the point reads much as it was written; three
                // such numbers fit well within the 96 bytes.
                std::snprintf(point, sizeof point, "%g %g %g", (*off)[0], (*off)[1], (*off)[2]);
                Add(broken, row, scene.file, zone.line,
                    named + " has its point " + point +
                        (face < 0 ? " off the faces of the view's cube"
                                  : " off its face " + std::string(kFaceCodes[face])));
                continue;
            }
            // The points are copied into the builder's own zone type so that its functions can
            // judge them. With the points in the right order the middle is inside; in the reverse
            // order it counts as outside.
            Zone shape;
            for (const auto& p : zone.points)
                shape.points.push_back({p[0], p[1], p[2]});
            if (!InsideZone(shape, ZoneCentre(shape)))
                Add(broken, row, scene.file, zone.line,
                    named + " does not hold its own middle (its points go the wrong way round)");
        }
}

// Only zones of type 3 need a name from the definitions. A world without definitions has nothing
// to compare with, and the row then stays silent, as do the others that need that file.
void ZoneNames(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    if (!world.HasDefinitions())
        return;
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::Zone& zone : scene.zones)
            if (zone.type == 3 && !world.definitions.Has(Definitions::kZones, zone.name))
                Add(broken, row, scene.file, zone.line,
                    "the zone " + zone.name + " is not in #ZONES_CLIC# of " + world.definitions.file);
}

void ObjectNames(const ReferenceIndex& world, const ReferenceKind& row,
                 std::vector<BrokenReference>& broken) {
    if (!world.HasDefinitions())
        return;
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::Object& object : scene.objects) {
            // Turns the object's kind into the section that must hold its name. A kind other than
            // 1, 2 or 3 gives -1, and the object is not checked.
            const int section = object.kind == 1   ? Definitions::kCharacters
                                : object.kind == 2 ? Definitions::kObjects
                                : object.kind == 3 ? Definitions::kZones
                                                   : -1;
            if (section >= 0 && !object.name.empty() && !world.definitions.Has(section, object.name))
                Add(broken, row, scene.file, object.line,
                    "the sprite object " + object.name + " is not in " + Definitions::kMarkers[section] +
                        " of " + world.definitions.file);
        }
}

void Animations(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::Animation& animation : scene.animations) {
            // The name is put together by the same function that the writer of animations offers,
            // from the object's prefix, the first letter of the state (a blank when there is none)
            // and the three numbers.
            const std::string name = SpwTool::SpwFileName(
                scene.objects[animation.object].prefix, animation.state.empty() ? ' ' : animation.state[0],
                animation.number, animation.view, animation.previous);
            if (!world.OnADisc("spw", name))
                Add(broken, row, scene.file, animation.line,
                    "the animation's file " + name + " is on no disc");
        }
}

// The first pass finds sound numbers described more than once, the second the views that hear a
// number nobody describes. Both look only within one scene, as the sounds are numbered scene by
// scene.
void AmbientSounds(const ReferenceIndex& world, const ReferenceKind& row,
                   std::vector<BrokenReference>& broken) {
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::Sound& sound : scene.sounds)
            if (const auto first = std::find_if(scene.sounds.begin(), scene.sounds.end(),
                                                [&](const SceneIndex::Sound& s) { return s.id == sound.id; });
                &*first != &sound)
                Add(broken, row, scene.file, sound.line,
                    "the sound " + std::to_string(sound.id) + " is described again, first at " +
                        Where(scene.file, first->line));
    // The sound may be described anywhere in the scene, also after the view that hears it, because
    // the whole scene has been read by now.
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::Heard& heard : scene.heard)
            if (std::none_of(scene.sounds.begin(), scene.sounds.end(),
                             [&](const SceneIndex::Sound& s) { return s.id == heard.son; }))
                Add(broken, row, scene.file, heard.line,
                    "view " + scene.views[heard.view].name + " hears the sound " + std::to_string(heard.son) +
                        ", which " + scene.file + " does not describe (son)");
}

void Recordings(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    // Each recording is tested on its own, so a sound with three missing files gives three faults,
    // all at the line of the sound.
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::Sound& sound : scene.sounds)
            for (const std::string& recording : sound.recordings)
                if (!world.OnADisc("apc", recording))
                    Add(broken, row, scene.file, sound.line,
                        "the sound " + std::to_string(sound.id) + " plays " + recording +
                            ", which is on no disc");
}

void TravelVideos(const ReferenceIndex& world, const ReferenceKind& row,
                  std::vector<BrokenReference>& broken) {
    // An exit without a video is a plain move and needs no file.
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::Exit& exit : scene.exits)
            if (!exit.video.empty() && !world.OnADisc("hnm", exit.video))
                Add(broken, row, scene.file, exit.line,
                    "the way to view " + std::to_string(exit.target) + " plays " + exit.video +
                        ", which is on no disc");
}

void Overlays(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::Exit& exit : scene.exits)
            for (const auto& [name, line] : exit.figures) {
                // The name must match exactly, case included, and the first object with it is
                // taken. Its prefix is needed for the bank's name.
                const auto object = std::find_if(scene.objects.begin(), scene.objects.end(),
                                                 [&](const SceneIndex::Object& o) { return o.name == name; });
                if (object == scene.objects.end()) {
                    Add(broken, row, scene.file, line,
                        "no sprite object of " + scene.file + " is named " + name);
                    // Without the object there is no prefix, so the bank's name cannot be built
                    // and only the missing object is reported.
                    continue;
                }
                // The bank is named by the prefix's first two characters and the two view numbers
                // in three digits each: prefix "gp" from view 4 to view 12 gives "gp004012.spr".
                char bank[64];
                std::snprintf(bank, sizeof bank, "%.2s%03d%03d.spr", object->prefix.c_str(),
                              scene.views[exit.view].id, exit.target);
                if (!world.OnADisc("spf", bank))
                    Add(broken, row, scene.file, line,
                        "the figure " + name + " of the way to view " + std::to_string(exit.target) +
                            " is drawn from " + bank + ", which is on no disc");
            }
}

void ChapterNames(const ReferenceIndex& world, const ReferenceKind& row,
                  std::vector<BrokenReference>& broken) {
    if (!world.HasDefinitions())
        return;
    // Runs the game's own check over each chapter, which needs the definitions loaded in the
    // game's table. The steps are load, check every chapter, reset.
    const Definitions& defs = world.definitions;
    // The game's own check reads the definitions as the game indexes them; a name too long for it, or a
    // file without its end, is a fault of the definitions' row.
    if (!defs.ended || std::any_of(defs.all.begin(), defs.all.end(), [](const Definitions::Name& n) {
            return n.name.size() >= static_cast<std::size_t>(kDefNameMaxSize);
        }))
        return;
    // A copy, because DefName_Init takes a buffer it may write to and the index is const. It lives
    // until the function returns, and so past the reset.
    std::vector<char> text(world.defnamesText.begin(), world.defnamesText.end());
    if (!DefName_Init(text.data(), text.size()))
        return;
    // The line found by the game's check is dropped for a chapter written by code, which has no
    // lines to show.
    for (const Chapter& chapter : world.chapters)
        for (const Interp_UnknownName& unknown : Interp_FindUnknownNames(chapter.text))
            Add(broken, row, chapter.file, chapter.numbered ? unknown.line : 0,
                unknown.name + " is not in " + unknown.section + " of " + defs.file);
    // The table belongs to the game's code and outlives this function, so it is emptied again
    // before other rows run.
    DefName_Reset();
}

void Definitions_(const ReferenceIndex& world, const ReferenceKind& row,
                  std::vector<BrokenReference>& broken) {
    if (!world.HasDefinitions())
        return;
    const Definitions& defs = world.definitions;
    for (const Definitions::Name& name : defs.all) {
        const int first = defs.names[static_cast<std::size_t>(name.section)].at(name.name);
        // The length is tested first, so a long name that is also repeated is reported for its
        // length alone. The text spells the limit out as 32 and has to follow if kDefNameMaxSize
        // changes.
        if (name.name.size() >= static_cast<std::size_t>(kDefNameMaxSize))
            Add(broken, row, defs.file, name.line, "the name " + name.name + " has 32 characters or more");
        else if (first != name.line)
            Add(broken, row, defs.file, name.line,
                name.name + " is given again in " + Definitions::kMarkers[name.section] + ", first at " +
                    Where(defs.file, first));
    }
    // There is no line to blame for a missing marker, so the fault is put at the last line of the
    // file, where the marker would stand.
    if (!defs.ended)
        Add(broken, row, defs.file, static_cast<int>(LinesOf(world.defnamesText).size()),
            "the definitions end without #END_OF_FILE#");
}

void MessageIds(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    if (!world.HasMessages())
        return;
    // ReadMessages has already set the repeats aside; the map gives the line of the first one.
    for (const Messages::Use& use : world.messages.repeated)
        Add(broken, row, world.messages.file, use.line,
            "the message " + use.name + " is given again, first at " +
                Where(world.messages.file, world.messages.ids.at(use.name)));
    ForEachCommand(
        world, [&](const Chapter& chapter, int line, const std::string& keyword, const std::string& value) {
            if (Upper(keyword) != "MESSAGE_CLIC")
                return;
            // Only the leading name of the value is looked up, so anything after it, such as a
            // comma and a number, does not count. The identifier must match in case, though the
            // keyword need not.
            std::size_t end = 0;
            while (end < value.size() && IsNameChar(value[end]))
                ++end;
            if (!world.messages.ids.contains(value.substr(0, end)))
                Add(broken, row, chapter.file, line,
                    "the message " + value.substr(0, end) + " is not in " + world.messages.file);
        });
}

void ObjectDisplayNames(const ReferenceIndex& world, const ReferenceKind& row,
                        std::vector<BrokenReference>& broken) {
    if (!world.HasMessages() || !world.HasDefinitions())
        return;
    // The names were put in upper case when read, and Has does the same, so case plays no part.
    // Both files must exist for the row to say anything.
    for (const Messages::Use& use : world.messages.objectNames)
        if (!world.definitions.Has(Definitions::kObjects, use.name))
            Add(broken, row, world.messages.file, use.line,
                "the object " + use.name + " is not in #OBJETS# of " + world.definitions.file);
}

// A sound or video a chapter's command plays.
void ChapterMedia(const ReferenceIndex& world, const ReferenceKind& row,
                  std::vector<BrokenReference>& broken) {
    ForEachCommand(
        world, [&](const Chapter& chapter, int line, const std::string& written, const std::string& value) {
            // The keyword in upper case serves the comparisons; the written one is kept for the
            // text of the fault.
            const std::string keyword = Upper(written);
            // Takes the part before the first comma or blank: CINEMA=12,34 gives 12, the video.
            // The dialogue after the comma belongs to the row for dialogues.
            const std::string word = value.substr(0, value.find_first_of(", \t"));
            int n = 0;
            const bool number = IsNumber(word, &n);
            // The names follow fixed patterns: NEWSOUND=7 plays "sound007.apc" and CINEMA=12 plays
            // "cine012.hnm". The limit of 20 characters on a TrajSound name keeps it and its
            // extension within the buffer.
            char name[32];
            if (keyword == "TRAJSOUND")
                std::snprintf(name, sizeof name, "%.20s.apc", word.c_str());
            else if (keyword == "NEWSOUND" && number)
                std::snprintf(name, sizeof name, "sound%03d.apc", n);
            else if (keyword == "CINEMA" && number)
                std::snprintf(name, sizeof name, "cine%03d.hnm", n);
            else
                return; // a variable's value, known only as the game runs
            if (!world.OnADisc(keyword == "CINEMA" ? "hnm" : "apc", name))
                Add(broken, row, chapter.file, line,
                    written + "=" + word + " plays " + name + ", which no item writes");
        });
}

// A chapter or scene file a chapter's command loads.
void ChapterLoads(const ReferenceIndex& world, const ReferenceKind& row,
                  std::vector<BrokenReference>& broken) {
    ForEachCommand(
        world, [&](const Chapter& chapter, int line, const std::string& written, const std::string& value) {
            const std::string keyword = Upper(written);
            int n = 0;
            char name[32];
            // CHAPTER=12 stands for "chapi012.con". A value that is no number goes on to the
            // second branch, which is for another keyword, and so is passed over.
            if (keyword == "CHAPTER" && IsNumber(value, &n)) {
                std::snprintf(name, sizeof name, "chapi%03d.con", n);
                if (!world.Written(std::string("install/scenar/") + name))
                    Add(broken, row, chapter.file, line,
                        written + "=" + value + " loads " + name + ", which the world does not have");
            } else if (keyword == "CHANGEWAM" && !world.Written("install/wam/" + value)) {
                // The value is the scene file's name itself and is asked for as written.
                Add(broken, row, chapter.file, line,
                    written + "=" + value + " loads " + value + ", which the world does not have");
            }
        });
}

void ViewBlocks(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    // The first pattern finds a jump, the second the header of a view block. The header's needs a
    // digit right after the slash, so it does not match a /go line.
    static const std::regex go(R"(^/go\s*(\d+))"), block(R"(^/(\d+))");
    for (const Chapter& chapter : world.chapters) {
        // All blocks of the chapter are gathered before any jump is judged, since a /go may lead
        // to a block further down. They are kept as the text of their number, so "/go 7" finds a
        // block written "/007".
        std::vector<std::string> blocks;
        std::smatch m;
        for (const std::string& line : chapter.lines)
            if (std::regex_search(line, m, block))
                blocks.push_back(std::to_string(BlockNumber(m[1])));
        for (std::size_t n = 0; n < chapter.lines.size(); ++n)
            if (std::regex_search(chapter.lines[n], m, go) &&
                std::find(blocks.begin(), blocks.end(), std::to_string(BlockNumber(m[1]))) == blocks.end())
                Add(broken, row, chapter.file, chapter.Line(n),
                    "/go " + std::string(m[1]) + " names no view block /" + std::string(m[1]));
    }
}

void Subjects(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    if (!world.HasDefinitions())
        return;
    ForEachCommand(world, [&](const Chapter& chapter, int line, const std::string& written,
                              const std::string& value) {
        const std::string keyword = Upper(written);
        if (keyword != "ENABLESUJ" && keyword != "DISABLESUJ" && keyword != "KILLSUJ")
            return;
        // The value is a list separated by commas: the first entry is a character, each later one
        // a subject. For NAME,A,B the row asks for NAME in #PERSONNAGES# and for A and B in
        // #SUJETS#.
        std::istringstream names(value);
        std::string name;
        for (int i = 0; std::getline(names, name, ','); ++i) {
            // Removes the blanks around the name. An entry of blanks only becomes empty in this
            // step, and the next one leaves it so; it is not looked up but still counts as a place
            // in the list.
            name.erase(0, name.find_first_not_of(" \t"));
            name.erase(name.find_last_not_of(" \t") + 1);
            const int section = i == 0 ? Definitions::kCharacters : Definitions::kSubjects;
            if (!name.empty() && !world.definitions.Has(section, name))
                Add(broken, row, chapter.file, line,
                    name + " is not in " + Definitions::kMarkers[section] + " of " + world.definitions.file);
        }
    });
}

void Dialogues(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    ForEachCommand(
        world, [&](const Chapter& chapter, int line, const std::string& written, const std::string& value) {
            const std::string keyword = Upper(written);
            int n = 0;
            // Stays empty for any other keyword and for a CINEMA without a comma, and IsNumber
            // refuses an empty text. That one test thus also filters the commands that start no
            // dialogue.
            std::string number;
            if (keyword == "DIAL")
                number = value;
            else if (keyword == "CINEMA" && value.find(',') != std::string::npos)
                number = value.substr(value.find(',') + 1);
            if (IsNumber(number, &n) && !world.dialogues.contains(n))
                Add(broken, row, chapter.file, line,
                    "dialogue " + std::to_string(n) + " is in none of the world's dialogue files");
        });
}

void Speakers(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    // Covers the command files the world's descriptions list, at their own lines. The speaker's
    // name must be spelled as in the [Perso] line, case included.
    for (const DialogueCommands& commands : world.commands)
        for (const DialogueCommands::Reply& reply : commands.replies)
            if (!commands.declared.contains(reply.speaker))
                Add(broken, row, commands.file, reply.line,
                    "the reply " + reply.key + " is spoken by " + reply.speaker + ", whom " +
                        commands.characters + " does not declare ([Perso])");
}

void Voices(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    // A voice is named by the whole key of its reply, so reply 012003 needs "012003.apc". Being on
    // any one disc is enough for this row.
    for (const DialogueCommands& commands : world.commands)
        for (const DialogueCommands::Reply& reply : commands.replies)
            if (!world.OnADisc("apc/dial", reply.key + ".apc"))
                Add(broken, row, commands.file, reply.line,
                    "the reply " + reply.key + " of " + reply.speaker + " has no voice " + reply.key +
                        ".apc on any disc (apc\\dial)");
}

// The figure over the panorama that a character's speech hides: a character of the name definitions. The
// heroes' are never looked for.
void DialogueFigures(const ReferenceIndex& world, const ReferenceKind& row,
                     std::vector<BrokenReference>& broken) {
    if (!world.HasDefinitions())
        return;
    // The list mixes the characters' texts installed as they are, those written from descriptions,
    // and the descriptions themselves. Each carries its own file name and line, so one loop serves
    // all.
    for (const Figures& figures : world.figures)
        for (const Figures::Figure& figure : figures.figures)
            if (figure.character != "H1" && figure.character != "Heros" &&
                !world.definitions.Has(Definitions::kCharacters, figure.name))
                Add(broken, row, figures.file, figure.line,
                    "the figure " + figure.name + " of " + figure.character + " is not in #PERSONNAGES# of " +
                        world.definitions.file);
}

// A view a chapter's VUE=N or NEXTVUE=N goes to, in the scene file loaded when the line runs: the one its
// block's CHANGEWAM loaded, else one that has the view its view block is for.
void ChapterViews(const ReferenceIndex& world, const ReferenceKind& row,
                  std::vector<BrokenReference>& broken) {
    // The command pattern ignores case and takes the value up to a blank or the parenthesis. As
    // the keyword must follow the opening parenthesis, VUE does not match the end of NEXTVUE.
    static const std::regex block(R"(^/(\d+))"),
        command(R"(^/set\s*\(\s*(VUE|NEXTVUE|CHANGEWAM)\s*=\s*([^)\s]*))", std::regex::icase);
    for (const Chapter& chapter : world.chapters) {
        // Goes down the chapter with two things in hand: the view of the current block and the
        // scene file loaded since its header. They decide in which scenes the target is looked
        // for.
        int view = 0; // the view block's, 0 before the first
        std::string loaded;
        for (std::size_t n = 0; n < chapter.lines.size(); ++n) {
            std::smatch m;
            if (std::regex_search(chapter.lines[n], m, block)) {
                view = BlockNumber(m[1]);
                // A CHANGEWAM counts for its own block only: another block runs on another
                // occasion, so nothing is known of the scene file there.
                loaded.clear();
                continue;
            }
            int target = 0;
            if (!std::regex_search(chapter.lines[n], m, command))
                continue;
            if (Upper(m[1]) == "CHANGEWAM") {
                loaded = m[2];
                continue;
            }
            if (!IsNumber(m[2], &target))
                continue; // a variable's value, known only as the game runs
            // The scene files that may be loaded when the line runs. With a CHANGEWAM above it in
            // the block it is that file alone; otherwise each scene that has the block's view;
            // before the first block, all of them.
            std::vector<const SceneIndex*> candidates, all;
            for (const std::vector<SceneIndex>* list : {&world.scenes, &world.unreached})
                for (const SceneIndex& scene : *list)
                    all.push_back(&scene);
            for (const SceneIndex* scene : all)
                if (loaded.empty() ? view == 0 || scene->FindView(view) != nullptr
                                   : Upper(scene->sceneFile) == Upper(loaded))
                    candidates.push_back(scene);
            // No scene has the block's view, so the block says nothing about where the line runs,
            // and the target is looked for everywhere.
            if (candidates.empty() && loaded.empty())
                candidates = all;
            // One candidate with the target is enough, as the check cannot tell which of them is
            // loaded. If block /12 goes to view 30 and two scenes have a view 12, the line passes
            // when either has a view 30. No candidate at all means that the file CHANGEWAM named
            // has no description, which is not this row's fault to tell.
            if (candidates.empty() ||
                std::any_of(candidates.begin(), candidates.end(),
                            [&](const SceneIndex* scene) { return scene->FindView(target) != nullptr; }))
                continue;
            const std::string where = !loaded.empty() ? loaded
                                      : view == 0     ? "any scene file"
                                                      : "a scene file with view " + std::to_string(view);
            Add(broken, row, chapter.file, chapter.Line(n),
                std::string(m[1]) + "=" + std::string(m[2]) + " goes to view " + std::to_string(target) +
                    ", which " + where + " does not have");
        }
    }
}

// The animation a chapter's PLAYANIMP, PLAYANIMO or STOPANIM (NAME,NUMBER) starts or stops: an animation of
// that number of a sprite object of that name and kind (1 a character, 2 an object) in any scene file.
void ChapterAnimations(const ReferenceIndex& world, const ReferenceKind& row,
                       std::vector<BrokenReference>& broken) {
    ForEachCommand(
        world, [&](const Chapter& chapter, int line, const std::string& written, const std::string& value) {
            const std::string keyword = Upper(written);
            if (keyword != "PLAYANIMP" && keyword != "PLAYANIMO" && keyword != "STOPANIM")
                return;
            // The value must be a name, a comma and a plain number. Without the comma, or with a
            // variable for the number, the command is passed over.
            const std::size_t comma = value.find(',');
            int number = 0;
            if (comma == std::string::npos || !IsNumber(value.substr(comma + 1), &number))
                return;
            const std::string name = Upper(value.substr(0, comma));
            // PLAYANIMO looks among objects of kind 2; PLAYANIMP and STOPANIM look among
            // characters, kind 1.
            const int kind = keyword == "PLAYANIMO" ? 2 : 1;
            // Scenes that are not reached are searched too, since the command does not tell which
            // scene file is loaded. The first match leaves the visitor for this command, and the
            // walk goes on to the next one.
            for (const std::vector<SceneIndex>* list : {&world.scenes, &world.unreached})
                for (const SceneIndex& scene : *list)
                    for (const SceneIndex::Animation& animation : scene.animations) {
                        const SceneIndex::Object& object = scene.objects[animation.object];
                        if (Upper(object.name) == name && object.kind == kind && animation.number == number)
                            return;
                    }
            Add(broken, row, chapter.file, line,
                written + "=" + value + " names animation " + std::to_string(number) + " of " + name +
                    ", which no sprite object of a scene file has");
        });
}

// The animation an animation names to follow it: same sprite object, state letter and number (1 when the
// text has no digits).
void NextAnimations(const ReferenceIndex& world, const ReferenceKind& row,
                    std::vector<BrokenReference>& broken) {
    for (const SceneIndex& scene : world.scenes)
        for (const SceneIndex::Animation& animation : scene.animations) {
            if (animation.next.empty())
                continue;
            // The first character of the text is the state and the rest the number: "b3" asks for
            // state b, number 3, and "b" for state b, number 1.
            int number = 1;
            const std::string digits = animation.next.substr(1);
            // What follows the letter is not a number, so it is set to one that IsNumber never
            // gives, and the animation is reported as missing its follower.
            if (!digits.empty() && !IsNumber(digits, &number))
                number = -1;
            // The object is compared by its index, so an animation of another object record with
            // the same name does not count.
            const bool found = std::any_of(scene.animations.begin(), scene.animations.end(),
                                           [&](const SceneIndex::Animation& a) {
                                               return a.object == animation.object && !a.state.empty() &&
                                                      a.state[0] == animation.next[0] && a.number == number;
                                           });
            if (!found)
                Add(broken, row, scene.file, animation.line,
                    "the animation " + animation.state + std::to_string(animation.number) + " of " +
                        scene.objects[animation.object].name + " is followed by " + animation.next +
                        ", which " + scene.objects[animation.object].name + " does not have");
        }
}

// Where a chapter's command runs: the world (MONDE, 0 when not known) and the disc the game reads (0: any).
struct WorldPlace {
    int world = 0;
    int disc = 0;
};

// The place after a command: MONDE asks for its world's disc, CHANGECD=N for disc N - 1.
void Move(WorldPlace& place, const std::string& keyword, const std::string& value) {
    // Changes the place only for MONDE and CHANGECD with a plain number. With a variable as the
    // value the earlier place stays in force.
    int n = 0;
    if (!IsNumber(value, &n))
        return;
    if (keyword == "MONDE") {
        // A MONDE sets both parts anew and so undoes an earlier CHANGECD. A world the game does
        // not know keeps its number but has disc 0, any.
        const Interp_World* found = Interp_FindWorld(n);
        place = {n, found != nullptr ? found->disc : 0};
    } else if (keyword == "CHANGECD") {
        // CHANGECD=3 asks for disc 2. The world stays as it was.
        place.disc = n - 1;
    }
}

// Walks each "/set" line of every chapter with the world and disc in force there. A chapter is in the world
// its init section leaves (else in that of the line that loads it: CHAPTER=N); a MONDE or CHANGECD changes
// them for the later commands of the same run, up to the next line of script that is not a command.
template <typename Visit> void ForEachCommandInWorld(const ReferenceIndex& world, Visit&& visit) {
    static const std::regex command(R"(^/set\s*\(\s*([A-Za-z_][A-Za-z0-9_]*)\s*=\s*([^)]*))");
    // One command with what the walks need to know of its surroundings, so that the chapters' text
    // is parsed once and then walked many times.
    struct Walked {
        std::string keyword, value;
        int line = 0;
        bool runEnds = false; // a line of script before it ended the run
        bool init = false;
    };
    // This list, own and numbers have one entry for each chapter, in the order of world.chapters,
    // and the same index k serves them all.
    std::vector<std::vector<Walked>> walked;
    std::vector<WorldPlace> own;        // the place each chapter's init section leaves
    std::map<int, WorldPlace> loadedIn; // the place of the line that loads a chapter, by its number
    std::vector<int> numbers;
    for (const Chapter& chapter : world.chapters) {
        std::vector<Walked> commands;
        // Finds the commands first and only marks where runs end and which commands are in the
        // init section. The places cannot be worked out yet, because they may depend on chapters
        // further on.
        bool init = false, runEnds = false;
        for (std::size_t n = 0; n < chapter.lines.size(); ++n) {
            const std::string& line = chapter.lines[n];
            std::smatch m;
            if (std::regex_search(line, m, command)) {
                std::string value = m[2];
                value.erase(value.find_last_not_of(" \t") + 1);
                commands.push_back({Upper(m[1]), value, static_cast<int>(n + 1), runEnds, init});
                // The mark belongs to the first command after the break; the commands after it go
                // on in the same run.
                runEnds = false;
            } else if (line.starts_with("/")) {
                // Any other line that begins with a slash ends the run, a condition or a block
                // header for instance. Blank lines and remarks do not.
                runEnds = true;
                if (Upper(line).starts_with("/INIT"))
                    init = true;
                else if (Upper(line).starts_with("/FININIT"))
                    init = false;
            }
        }
        // The chapter's number comes from its file name, so "chapi012.con" is 12. sscanf is
        // content once the number is read, so the words that follow the name of a chapter written
        // by code do no harm. Other names get -1, which no CHAPTER command asks for.
        int number = -1;
        if (std::sscanf(Upper(fs::path(chapter.file).filename().string()).c_str(), "CHAPI%d.CON", &number) !=
            1)
            number = -1;
        // Applies the init section's commands in their order, so the last MONDE or CHANGECD there
        // decides.
        WorldPlace place;
        for (const Walked& c : commands)
            if (c.init)
                Move(place, c.keyword, c.value);
        own.push_back(place);
        walked.push_back(std::move(commands));
        numbers.push_back(number);
    }
    // A chapter without a world of its own takes that of the line that loads it, which may be known only
    // once the loading chapter's is.
    const auto walk = [&](std::size_t k, auto&& each) {
        // Walks chapter k with the best knowledge so far: its own world if the init section sets
        // one, else the place of the line that loads it, else an unknown place.
        const auto loaded = loadedIn.find(numbers[k]);
        WorldPlace chapterPlace = own[k].world != 0 || loaded == loadedIn.end() ? own[k] : loaded->second;
        WorldPlace place = chapterPlace;
        for (const Walked& c : walked[k]) {
            // A new run begins from the chapter's place again, so a MONDE under one condition does
            // not carry over to the commands under the next.
            if (c.runEnds)
                place = chapterPlace;
            // The visitor sees the place before the command itself has changed it; the move comes
            // after.
            each(c, place);
            Move(place, c.keyword, c.value);
            // What the init section sets lasts for the whole chapter, so here it also becomes the
            // place that later runs begin from.
            if (c.init)
                chapterPlace = place;
        }
    };
    // Each pass can carry a world one chapter further along a chain of loads, and a chain is no
    // longer than the number of chapters, so this many passes settle every one. If 3 gets its
    // world from 2 and 2 from 1, a list in the order 3, 2, 1 needs a pass for each step.
    for (std::size_t pass = 0; pass <= walked.size(); ++pass)
        for (std::size_t k = 0; k < walked.size(); ++k)
            walk(k, [&](const Walked& c, const WorldPlace& place) {
                int loaded = 0;
                // An unknown world is not stored: emplace keeps the first entry, so a 0 put in
                // early would bar the real world found in a later pass. Keeping the first also
                // stops chapters that load each other from changing places without end.
                if (c.keyword == "CHAPTER" && place.world != 0 && IsNumber(c.value, &loaded))
                    loadedIn.emplace(loaded, place);
            });
    // The visitors are called only now, when the places no longer change, and so once for each
    // command.
    for (std::size_t k = 0; k < walked.size(); ++k)
        walk(k, [&](const Walked& c, const WorldPlace& place) {
            visit(world.chapters[k], c.line, c.keyword, c.value, place);
        });
}

// The replies of each dialogue command file the built world installs, by the file's name in upper case.
std::map<std::string, DialogueCommands> InstalledCommands(const ReferenceIndex& world) {
    // Keyed in upper case because the game's table of worlds may write a file's name in another
    // case than the folder does. The files are opened by the folder's spelling.
    std::map<std::string, DialogueCommands> files;
    const fs::path scenar = world.Described().built / "install" / "scenar";
    if (fs::is_directory(scenar))
        for (const fs::directory_entry& entry : fs::directory_iterator(scenar))
            if (const std::string name = Upper(entry.path().filename().string());
                name.starts_with("COM") && name.ends_with(".TXT"))
                files[name] = ReadCommands(scenar, entry.path().filename().string());
    return files;
}

// The dialogue a chapter's DIAL=N or CINEMA=N,D starts, with the world's command file the game reads it
// from; a dialogue in none of the files is the row "dialogue"'s.
template <typename Visit> void ForEachDialogueStarted(const ReferenceIndex& world, Visit&& visit) {
    const std::map<std::string, DialogueCommands> files = InstalledCommands(world);
    ForEachCommandInWorld(world, [&](const Chapter& chapter, int line, const std::string& keyword,
                                     const std::string& value, const WorldPlace& place) {
        // The keywords arrive in upper case from the walk, unlike those of ForEachCommand. The
        // number stays empty for a command that starts no dialogue.
        std::string number;
        if (keyword == "DIAL")
            number = value;
        else if (keyword == "CINEMA" && value.find(',') != std::string::npos)
            number = value.substr(value.find(',') + 1);
        int n = 0;
        const Interp_World* found = Interp_FindWorld(place.world);
        // Passes over what cannot be judged: a number held in a variable, a world that is not
        // known at this line, or a dialogue that no installed file has.
        if (!IsNumber(number, &n) || found == nullptr || !world.dialogues.contains(n))
            return;
        const auto file = files.find(Upper(found->comments));
        // Stands for a command file that is not installed. It has no replies, so the dialogue
        // counts as missing from it, and being static it can be passed by reference like the
        // others.
        static const DialogueCommands none;
        visit(chapter, line, n, place, found->comments, file != files.end() ? file->second : none, files);
    });
}

void WorldDialogues(const ReferenceIndex& world, const ReferenceKind& row,
                    std::vector<BrokenReference>& broken) {
    ForEachDialogueStarted(world, [&](const Chapter& chapter, int line, int n, const WorldPlace& place,
                                      const std::string& read, const DialogueCommands& commands,
                                      const std::map<std::string, DialogueCommands>& files) {
        // The test is used twice: on the file the game reads in this world and, when that fails,
        // on all files to name those that do have the dialogue.
        const auto holds = [n](const DialogueCommands& c) {
            return std::any_of(c.replies.begin(), c.replies.end(),
                               [n](const DialogueCommands::Reply& r) { return r.dialogue == n; });
        };
        if (holds(commands))
            return;
        // Lists the other files with the dialogue, separated by commas. It does not stay empty,
        // because the walk lets through only dialogues found in the same installed files.
        std::string where;
        for (const auto& [name, other] : files)
            if (holds(other))
                where += (where.empty() ? "" : ", ") + other.file;
        Add(broken, row, chapter.file, line,
            "dialogue " + std::to_string(n) + " is in " + where + ", and in world " +
                std::to_string(place.world) + " the game reads " + read);
    });
}

void VoiceDiscs(const ReferenceIndex& world, const ReferenceKind& row, std::vector<BrokenReference>& broken) {
    ForEachDialogueStarted(world, [&](const Chapter& chapter, int line, int n, const WorldPlace& place,
                                      const std::string&, const DialogueCommands& commands,
                                      const std::map<std::string, DialogueCommands>&) {
        // With disc 0 the disc is not known, and a number above the last disc names none, so there
        // is no folder to look in.
        if (place.disc < 1 || place.disc > kDiscCount)
            return;
        const std::string disc = std::to_string(place.disc);
        // The file holds many dialogues; only the replies of the one started here are tested, each
        // with a fault of its own at the chapter's line.
        for (const DialogueCommands::Reply& reply : commands.replies) {
            const std::string voice = reply.key + ".apc";
            // A voice on no disc is the row "voice"'s.
            if (reply.dialogue != n || world.Written("disc" + disc + "/datas_t2/apc/dial/" + voice) ||
                !world.OnADisc("apc/dial", voice))
                continue;
            Add(broken, row, chapter.file, line,
                "the reply " + reply.key + " of dialogue " + std::to_string(n) + " speaks " + voice +
                    ", and in world " + std::to_string(place.world) + " the game reads disc " + disc +
                    ", which does not have it (apc\\dial)");
        }
    });
}

// What the game's load of a chapter warns of in its layout, through the game's own check.
void ChapterLines(const ReferenceIndex& world, const ReferenceKind& row,
                  std::vector<BrokenReference>& broken) {
    // The wording of the fault is the game's own and is quoted, so it matches what the game would
    // print when it loads the chapter.
    for (const Chapter& chapter : world.chapters)
        for (const Interp_ChapterLineFault& fault : Interp_FindChapterLineFaults(chapter.text))
            Add(broken, row, chapter.file, fault.line,
                "the game's load of the chapter says \"" + fault.what + "\"");
}

// A condition the game's passes never try. A group's first /con is its guard: directly followed by its
// /set lines, it runs them when it holds, and when it does not the pass leaves the group (the view block,
// after the init section; the run of /con and /set lines, in it), so a later /con of the same group is
// never evaluated. A guard followed by other /con lines makes them its group's conditions, each tried.
void UntriedConditions(const ReferenceIndex& world, const ReferenceKind& row,
                       std::vector<BrokenReference>& broken) {
    // Follows the groups line by line. For "/con A", "/set X", "/con B", "/set Y" in one group, A
    // is a guard with a /set directly below it, so B is reported. With B directly below A neither
    // line is.
    for (const Chapter& chapter : world.chapters) {
        const std::vector<std::string>& lines = chapter.lines;
        bool init = false;
        std::string block;     // the header of the view block, "" before the first
        std::size_t guard = 0; // the guard's line while it closes its group, else 0
        bool inGroup = false;  // a guard was met in the group
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const ChapterLine kind = KindOf(lines[n]);
            // Clears both marks of the group. The init flag and the block's header stay, as they
            // outlive a group.
            const auto groupEnds = [&] {
                guard = 0;
                inGroup = false;
            };
            if (kind == ChapterLine::Init || kind == ChapterLine::FinInit) {
                init = kind == ChapterLine::Init;
                groupEnds();
                continue;
            }
            if (kind == ChapterLine::View) {
                // Cuts the header out of the line for the advice in the fault: a slash and its
                // digits, so "/12" followed by other text gives "/12".
                const std::string& raw = lines[n];
                const std::size_t slash = raw.find('/');
                std::size_t end = slash + 1;
                while (end < raw.size() && std::isdigit(static_cast<unsigned char>(raw[end])) != 0)
                    ++end;
                block = raw.substr(slash, end - slash);
                groupEnds();
                continue;
            }
            // In the init section a group is a run of /con and /set lines.
            if (init && kind != ChapterLine::Con && kind != ChapterLine::Set) {
                // Outside the init section a blank line or a remark leaves the group open; there
                // only a view block or an init marker ends it.
                groupEnds();
                continue;
            }
            if (kind != ChapterLine::Con)
                continue;
            // The guard is kept after a report, so each further /con of the group is reported as
            // well and names the same guard.
            if (guard != 0) {
                const std::string& first = lines[guard - 1];
                const std::string shown = first.substr(first.find_first_not_of(" \t"));
                Add(broken, row, chapter.file, chapter.Line(n),
                    "this condition is never tried: the guard of its group, " + shown + " at " +
                        Where(chapter.file, chapter.Line(guard - 1)) +
                        ", is followed by its own /set lines, so it runs them when it holds and passes over "
                        "the rest of its group when it does not; start a new group before this line with " +
                        (init ? std::string("a blank line")
                              : "a view block line " + (block.empty() ? std::string("/N") : block)));
                continue;
            }
            // The group's guard was followed by something other than a /set, so it closes nothing
            // and this condition is tried.
            if (inGroup)
                continue;
            inGroup = true;
            // The index n counts from 0, so n + 1 is both the index of the next line and the
            // guard's line counted from 1. The second reading is stored, which leaves 0 free to
            // mean no guard. The /set must be the very next line.
            if (n + 1 < lines.size() && KindOf(lines[n + 1]) == ChapterLine::Set)
                guard = n + 1;
        }
    }
}

// The chapters' conditions judged as the game's passes try them, once.
const std::vector<ReferenceIndex::JudgedFault>& Judged(const ReferenceIndex& world) {
    // Three rows ask for the same judgement and each takes its own kind of fault from it, so the
    // work is done at the first call and kept in the index.
    if (world.judged)
        return *world.judged;
    // What the conditions are held against: for each zone name the numbers of the views that have
    // it, from all scenes, and the zones that a chapter itself sets CLICZONE to. Names are in
    // upper case in both.
    ChapterPlaces places;
    for (const std::vector<SceneIndex>* list : {&world.scenes, &world.unreached})
        for (const SceneIndex& scene : *list)
            for (const SceneIndex::Zone& zone : scene.zones)
                if (zone.type > 2 && !zone.name.empty() && zone.view < scene.views.size())
                    places.zoneViews[Upper(zone.name)].insert(scene.views[zone.view].id);
    ForEachCommand(world, [&](const Chapter&, int, const std::string& keyword, const std::string& value) {
        if (Upper(keyword) == "CLICZONE")
            places.zonesSet.insert(Upper(value));
    });
    // Gathered in a local list and stored only when complete, so the cache is never found half
    // filled.
    std::vector<ReferenceIndex::JudgedFault> faults;
    for (const Chapter& chapter : world.chapters) {
        // Lets the judge name another line of the same chapter in its text without knowing how
        // lines are numbered. It takes an index from 0.
        const auto where = [&](std::size_t n) { return Where(chapter.file, chapter.Line(n)); };
        for (ConditionFault& fault : JudgeChapterConditions(chapter.lines, places, where))
            faults.push_back({&chapter, std::move(fault)});
    }
    return world.judged.emplace(std::move(faults));
}

// The judged conditions' faults of one kind.
void JudgedConditions(const ReferenceIndex& world, const ReferenceKind& row,
                      std::vector<BrokenReference>& broken, ConditionFault::Kind wanted) {
    // A fault is an error only if both it and its row say so: the judge can lower one to a
    // warning, but cannot raise one above its row. The line in the fault is an index from 0,
    // turned into a number here.
    for (const auto& [chapter, fault] : Judged(world))
        if (fault.kind == wanted)
            broken.push_back({fault.error && row.error, chapter->file, chapter->Line(fault.line),
                              fault.text + ": " + row.whenBroken});
}

void ConditionsNeverHolding(const ReferenceIndex& world, const ReferenceKind& row,
                            std::vector<BrokenReference>& broken) {
    JudgedConditions(world, row, broken, ConditionFault::Kind::Never);
}

void ShadowedConditions(const ReferenceIndex& world, const ReferenceKind& row,
                        std::vector<BrokenReference>& broken) {
    JudgedConditions(world, row, broken, ConditionFault::Kind::Shadowed);
}

void ZonesOfSeveralViews(const ReferenceIndex& world, const ReferenceKind& row,
                         std::vector<BrokenReference>& broken) {
    JudgedConditions(world, row, broken, ConditionFault::Kind::AnyView);
}

} // namespace

const std::vector<ReferenceKind>& ReferenceTable() {
    // Built at the first call and shared after that. Each row gives its name, what refers, where
    // that must be found, what the game does when it is not, whether that is an error, and the
    // check. The order of the rows is the order in which the faults are listed.
    static const std::vector<ReferenceKind> table = {
        {"view number", "a scene description's vue", "once in its scene description",
         "every door and link to that number leads to the first view of it", true, ViewNumbers},
        {"door", "a scene description's zclic of type 1", "a vue of the same scene description",
         "the game turns to the door and the player stays (mark the zone intended when that is meant)", false,
         Doors},
        {"link scene", "a scene description's lien", "a scene file the world writes",
         "the click stops the game: the scene file cannot be loaded", true, LinkScenes},
        {"link view", "a scene description's lien", "a vue of that scene file's description",
         "the click loads the scene file and enters no view", true, LinkViews},
        {"panorama", "a scene description's vue", "its panorama file, or its six TGA faces, on a disc (warp)",
         "the view cannot be shown", true, Panoramas},
        {"link zone", "a scene description's zclic of type 2", "a lien of the same description from its view",
         "the click does nothing", true, LinkZones},
        {"zone place", "a zclic's points", "one face of the view's cube, clockwise",
         "the face shows no zone and the zone never takes a click", true, ZonePlaces},
        {"zone name", "a zclic of type 3", "#ZONES_CLIC# of defnames.con",
         "the game stops when it loads the scene file", true, ZoneNames},
        {"sprite object", "an objet44 or objet60's object name", "its kind's section of defnames.con",
         "the game stops when it loads the scene file", true, ObjectNames},
        {"view animation", "an animation of a sprite object", "its SPW file on a disc (spw)",
         "the figure is not shown", true, Animations},
        {"ambient sound", "a bruitage", "a son of the same scene description", "the view is silent", true,
         AmbientSounds},
        {"recording", "a son's sound files", "a disc's apc folder", "the sound is silent", true, Recordings},
        {"travel video", "a destination's video", "a disc's hnm folder", "the move shows no video", true,
         TravelVideos},
        {"travel figure", "an id_spf", "a sprite object of the same description and its bank on a disc (spf)",
         "the travel video shows no figure", true, Overlays},
        {"chapter name", "a chapter's conditions and commands", "defnames.con, in the section the game reads",
         "the game stops when the line runs", true, ChapterNames},
        {"definition", "a name of defnames.con", "once in its section, under 32 characters",
         "every use of the name finds the first; a long name stops the game at start", true, Definitions_},
        {"message", "a MESSAGE_CLIC of a chapter", "once in messages.txt",
         "the game shows \"Unknown message ID :\" and the name", true, MessageIds},
        {"object display name", "messages.txt's [ObjectNameList]", "#OBJETS# of defnames.con",
         "the game stops at start", true, ObjectDisplayNames},
        {"chapter sound or video", "a chapter's NEWSOUND, TrajSound or CINEMA", "a file the world writes",
         "nothing plays", true, ChapterMedia},
        {"chapter or scene file", "a chapter's CHAPTER or CHANGEWAM", "a file the world writes",
         "the game stops when the line runs", true, ChapterLoads},
        {"subject", "a chapter's ENABLESUJ, DISABLESUJ or KILLSUJ",
         "#PERSONNAGES# (the character) and #SUJETS#", "the game stops when the line runs", true, Subjects},
        {"dialogue", "a chapter's DIAL=N or CINEMA=N,D", "the world's dialogue files",
         "the dialogue shows its error as a subtitle and nobody speaks", true, Dialogues},
        {"speaker", "a reply of an installed dialogue command text (comLL.txt)",
         "a [Perso] of the characters' text of its language (infoLL.txt)",
         "the game stops when the dialogue starts", true, Speakers},
        {"voice", "a reply of an installed dialogue command text (comLL.txt)",
         "its voice DDD0RR.apc on a disc (apc\\dial)", "the reply is silent and moves no lips", true, Voices},
        {"view block", "a chapter's /go", "a view block of the same chapter", "the /go is passed over", true,
         ViewBlocks},
        {"chapter view", "a chapter's VUE=N or NEXTVUE=N",
         "a vue of the scene file loaded when the line runs (its block's CHANGEWAM, else one with the "
         "block's view)",
         "VUE stops the game when the line runs; NEXTVUE is passed over", true, ChapterViews},
        {"next animation", "an animation's next animation", "an animation of the same sprite object",
         "the animation is followed by none", true, NextAnimations},
        {"chapter animation", "a chapter's PLAYANIMP, PLAYANIMO or STOPANIM (NAME,NUMBER)",
         "an animation of that number of a sprite object of that name and kind in a scene file",
         "the command starts or stops no animation", true, ChapterAnimations},
        {"dialogue figure", "a character's [IdText] in a characters' text (infoLL.txt), but the heroes'",
         "#PERSONNAGES# of defnames.con", "the game stops when the character speaks", true, DialogueFigures},
        {"world dialogue", "a chapter's DIAL=N or CINEMA=N,D",
         "the dialogue command file of the chapter's world (comIR.txt in world 1, comYU.txt in 2)",
         "the dialogue shows its error as a subtitle and nobody speaks", true, WorldDialogues},
        {"voice disc", "a reply of a dialogue a chapter starts",
         "its voice DDD0RR.apc on the disc of the chapter's world, or the one CHANGECD asked for (apc\\dial)",
         "the reply is silent and moves no lips", true, VoiceDiscs},
        {"untried condition", "a chapter's /con after the guard of its group",
         "a group of its own: after a view block line /N (a blank line in the init section), or among the "
         "conditions of a guard that has no /set lines of its own",
         "the game never tries it, and its /set lines never run", false, UntriedConditions},
        {"condition never holding", "a chapter's /con, /tim1 or /tim2",
         "comparisons that can hold together: one value for a variable, a CLICZONE zone of the view of the "
         "VUE it is compared with",
         "never runs its /set lines", true, ConditionsNeverHolding},
        {"shadowed condition", "a chapter's /con, /tim1 or /tim2",
         "no earlier condition of its pass (the view blocks after the init section, an init group, the timer "
         "lines of its kind) that holds whenever it does",
         "runs the earlier one's lines instead, and never its own", true, ShadowedConditions},
        {"zone of several views", "a chapter's /con, /tim1 or /tim2 on CLICZONE",
         "a VUE term beside it, when zones of that name are in several views",
         "runs its lines at a click on the zone in any of those views", false, ZonesOfSeveralViews},
        {"chapter line", "a line of a chapter",
         "the chapter's layout: a keyword after '/', a command or condition in parentheses, /INIT closed by "
         "/FININIT, a /set after each condition",
         "warns at load, and the line runs cut or is passed over", true, ChapterLines},
    };
    return table;
}

// Builds the index once and lets every row add to the same list. A row is passed to its own check,
// which takes the severity and the consequence from it. An empty result means that no row found a
// fault.
std::vector<BrokenReference> CheckReferences(const WorldDescriptions& world) {
    const ReferenceIndex index(world);
    std::vector<BrokenReference> broken;
    for (const ReferenceKind& row : ReferenceTable())
        row.check(index, row, broken);
    return broken;
}

std::string Shown(const BrokenReference& broken, const fs::path& data) {
    return (broken.line == 0 ? broken.file
                             : (data / broken.file).string() + ":" + std::to_string(broken.line)) +
           ": " + (broken.error ? "error: " : "warning: ") + broken.text;
}

} // namespace Velkgen::World1
