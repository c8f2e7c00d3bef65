#include "tools/world2/world2_references.h"

#include "engine/3d/float_math.h"
#include "engine/media/spr_format.h"
#include "engine/scene/w512.h"
#include "engine/scene/z3d.h"
#include "engine/scene/zone_points.h"
#include "game2/core/dialog_file.h"
#include "game2/core/game.h"
#include "tools/code_page/code_page.h"
#include "tools/input_bounds.h"
#include "tools/spw/spw_writer.h"
#include "tools/world2/world2_conditions.h"
#include "tools/world2/world2_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
namespace st = scene_tool;

namespace Velkgen::World2 {

namespace {

std::string Trim(const std::string& text) {
    const std::size_t from = text.find_first_not_of(" \t\r");
    return from == std::string::npos ? std::string()
                                     : text.substr(from, text.find_last_not_of(" \t\r") - from + 1);
}

// A line of a description, numbered from 1 and trimmed.
struct Line {
    int number;
    std::string text;
};

std::vector<Line> Lines(const fs::path& path) {
    std::istringstream in(ReadFile(path));
    std::vector<Line> lines;
    int number = 0;
    for (std::string text; std::getline(in, text);)
        lines.push_back({++number, Trim(text)});
    return lines;
}

// The descriptions of the folder whose extension is one of these (compared without regard to case).
std::vector<fs::path> Descriptions(const fs::path& folder, std::initializer_list<const char*> extensions) {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        for (const char* extension : extensions)
            if (entry.is_regular_file() && Lower(entry.path().extension().string()) == extension)
                found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// A name the sound player finds in a folder: as written, or with ".apc" or ".wav".
bool HasSound(const std::set<std::string>& files, const std::string& name) {
    const std::string file = Lower(name);
    return files.count(file) != 0 || files.count(file + ".apc") != 0 || files.count(file + ".wav") != 0;
}

// Names that must be unique: the first definition of each; a second is an error naming both.
class FirstDefinitions {
public:
    // what: "the page"; broken: what the game does with the second.
    FirstDefinitions(std::string what, std::string broken)
        : what_(std::move(what)), broken_(std::move(broken)) {}
    // key: the name as the game compares it; shown: as the description writes it.
    void Add(const std::string& key, const std::string& shown, const fs::path& file, int line) {
        const auto [at, added] = first_.emplace(key, std::make_pair(file, line));
        if (!added)
            throw LineFault(file, line,
                            what_ + " " + shown + " is defined twice (first at " + at->second.first.string() +
                                ":" + std::to_string(at->second.second) + "): " + broken_);
    }

private:
    std::string what_, broken_;
    std::map<std::string, std::pair<fs::path, int>> first_;
};

// The sections of a script as the game indexes them, with their lines: any line with a "[" and a "]" after
// it.
std::vector<std::pair<int, std::string>> SectionHeaders(const fs::path& script) {
    std::vector<std::pair<int, std::string>> headers;
    for (const Line& line : Lines(script)) {
        const std::size_t open = line.text.find('[');
        const std::size_t close = open == std::string::npos ? open : line.text.find(']', open + 1);
        if (close != std::string::npos)
            headers.emplace_back(line.number, line.text.substr(open + 1, close - open - 1));
    }
    return headers;
}

// The codes of the views of every scene description, lower case, cut to length characters (a view's key is
// its first six).
std::set<std::string> ViewCodes(const ReferenceWorld& world, std::size_t length) {
    std::set<std::string> codes;
    for (const ListedScene& scene : world.listed.scenes)
        for (const st::DescribedRecord& r : scene.records)
            if (const auto* vue = std::get_if<st::Vue>(&r.record))
                codes.insert(Lower(vue->name.substr(0, length)));
    return codes;
}

// ---- the scene files

void ResolveViewNumbers(const ReferenceWorld& world) {
    for (const ListedScene& scene : world.listed.scenes) {
        std::map<std::int32_t, int> first; // the views of the place, by number: the line of the first
        for (const st::DescribedRecord& r : scene.records) {
            if (std::holds_alternative<st::Lieu>(r.record))
                first.clear();
            const auto* vue = std::get_if<st::Vue>(&r.record);
            if (vue == nullptr)
                continue;
            const auto [at, added] = first.emplace(vue->id, r.line);
            if (!added)
                throw LineFault(scene.description, r.line,
                                "view " + std::to_string(vue->id) + " is defined twice in " + scene.file +
                                    " (first at " + scene.description.string() + ":" +
                                    std::to_string(at->second) + ")");
        }
    }
}

// The game finds a view's script section, ambience and music group by the view's key, the first six
// characters of its code (without regard to case), whatever its scene file: two views of one key share them.
void ResolveViewKeys(const ReferenceWorld& world) {
    struct First {
        const ListedScene* scene;
        int line;
        std::string code;
    };
    std::map<std::string, First> first;
    for (const ListedScene& scene : world.listed.scenes)
        for (const st::DescribedRecord& r : scene.records)
            if (const auto* vue = std::get_if<st::Vue>(&r.record)) {
                const auto [at, added] =
                    first.emplace(Lower(vue->name.substr(0, 6)), First{&scene, r.line, vue->name});
                if (!added)
                    throw LineFault(scene.description, r.line,
                                    "the view " + vue->name + " has the key " + vue->name.substr(0, 6) +
                                        " (its first six characters) of the view " + at->second.code +
                                        " of " + at->second.scene->file + " at " +
                                        at->second.scene->description.string() + ":" +
                                        std::to_string(at->second.line) +
                                        ": the two share one script section, ambience and music group");
            }
}

// A zone answers where the cursor's direction lies inside every side of it, the sides taken around its
// points in order: points in the other turn, or on no convex outline, make a zone that holds nothing. A
// point is a direction, so one off the face of the others still bounds the zone; but where the outline
// turns inward the game's test cuts the corner off, and a point with no direction (0 0 0) is never hit.
void ResolveZonePoints(const ReferenceWorld& world) {
    for (const ListedScene& scene : world.listed.scenes) {
        std::vector<Line> lines = Lines(scene.description);
        lines.push_back({0, "end"});
        int zoneLine = 0;
        std::vector<std::pair<point_zclic, Line>> points;
        for (const Line& line : lines) {
            std::istringstream words(line.text);
            std::string keyword;
            words >> keyword;
            if (keyword == "point" && zoneLine != 0) {
                point_zclic p{};
                words >> p.x >> p.y >> p.z;
                points.emplace_back(p, line);
                continue;
            }
            if (keyword.empty() || keyword[0] == '#')
                continue;
            if (zoneLine != 0) {
                zclic zone{};
                for (auto& [p, at] : points)
                    z3d_add_point(&zone, &p);
                const Velkgen::Vec3 centre = z3d_zone_sum(&zone);
                if (z3d_point_count(&zone) < 3 || !z3d_inside(centre.x, centre.y, centre.z, &zone))
                    throw LineFault(
                        scene.description, zoneLine,
                        "the zone never answers: its points are not the corners of a convex outline "
                        "going clockwise as the player sees them");
                // Points all on one line (as the player sees them) hold only the line: the centre lies on
                // every side.
                const auto length = [](const Velkgen::Vec3& v) { return std::sqrt(Velkgen::DotVec3(v, v)); };
                bool width = false;
                for (std::size_t n = 0; n < points.size(); ++n) {
                    const point_zclic& a = points[n].first;
                    const point_zclic& b = points[(n + 1) % points.size()].first;
                    const Velkgen::Vec3 side = Velkgen::Cross({a.x, a.y, a.z}, {b.x, b.y, b.z});
                    width = width || Velkgen::DotVec3(centre, side) > 1e-4f * length(centre) * length(side);
                }
                if (!width)
                    throw LineFault(scene.description, zoneLine,
                                    "the zone never answers: its points lie on one line as the player sees "
                                    "them");
                for (std::size_t n = 0; n < points.size(); ++n) {
                    // The game's own convexity turn, at each corner between its neighbours.
                    const point_zclic& a = points[(n + points.size() - 1) % points.size()].first;
                    const point_zclic& b = points[n].first;
                    const point_zclic& c = points[(n + 1) % points.size()].first;
                    if (Velkgen::DotVec3({b.x, b.y, b.z}, Velkgen::Cross({a.x, a.y, a.z}, {c.x, c.y, c.z})) >
                        0.0f)
                        throw LineFault(scene.description, points[n].second.number,
                                        "the zone's outline turns inward at its point " +
                                            points[n].second.text.substr(6) +
                                            ": the game's test cuts its corners off, and they never answer");
                }
                const float centreLength = length(centre);
                for (const auto& [p, at] : points) {
                    const Velkgen::Vec3 corner{p.x, p.y, p.z};
                    const float cornerLength = length(corner);
                    if (cornerLength == 0.0f)
                        throw LineFault(scene.description, at.number,
                                        "the point " + at.text.substr(6) +
                                            " is no direction: the zone never answers there");
                    // A hair from the corner toward the zone's middle.
                    const Velkgen::Vec3 near =
                        corner * (0.99f / cornerLength) + centre * (0.01f / centreLength);
                    if (!z3d_inside(near.x, near.y, near.z, &zone))
                        throw LineFault(scene.description, at.number,
                                        "the zone never answers at its corner " + at.text.substr(6) +
                                            ": its outline has no width there");
                }
            }
            zoneLine = keyword == "zclic" ? line.number : 0;
            points.clear();
        }
    }
}

void ResolveDoors(const ReferenceWorld& world) {
    CheckWays(world.listed, Way::Door);
}
void ResolveLinkZones(const ReferenceWorld& world) {
    CheckWays(world.listed, Way::LinkZone);
}
void ResolveLinks(const ReferenceWorld& world) {
    CheckWays(world.listed, Way::Link);
}
void ResolveDestinations(const ReferenceWorld& world) {
    CheckWays(world.listed, Way::Destination);
}

// ---- the scripts

void ResolveJumps(const ReferenceWorld& world) {
    CheckJumps(world.scripts, world.listed);
}
void ResolveMovies(const ReferenceWorld& world) {
    CheckMovies(world.scripts, world.listed);
}
void ResolveSounds(const ReferenceWorld& world) {
    CheckFileReferences(world.scripts, world.data, "Sound");
}
void ResolveMusic(const ReferenceWorld& world) {
    CheckFileReferences(world.scripts, world.data, "Music");
}

// The variables' files each script reads, as the builder joins them: the visit's script its own, every
// other script the main one's.
std::vector<fs::path> VariableFiles(const fs::path& descriptions, const fs::path& script) {
    const bool visit = Lower(script.filename().string()) == "visit.scp";
    std::vector<fs::path> files;
    for (const char* file : {visit ? "Visit.var" : "Nelom.var", visit ? "" : "Effects.var", "Map.var",
                             "PuzzlesA.var", "PuzzlesB.var"})
        if (*file != '\0' && fs::exists(descriptions / file))
            files.push_back(descriptions / file);
    return files;
}

std::set<std::string> DeclaredVariables(const fs::path& descriptions, const fs::path& script) {
    std::set<std::string> names;
    for (const fs::path& file : VariableFiles(descriptions, script))
        for (const Line& line : Lines(file))
            if (!line.text.empty() && line.text[0] != ';')
                names.insert(Lower(line.text.substr(0, line.text.find_first_of(" \t"))));
    return names;
}

// The scripts the builder joins into Nelom.scp, whose sections share one index; the visit's and the
// dialogue's scripts have their own.
bool JoinedScript(const fs::path& script) {
    const std::string name = Lower(script.filename().string());
    return name != "visit.scp" && name != "nelomdlg.scp";
}

void ResolveSectionNames(const ReferenceWorld& world) {
    const auto scripts = Descriptions(world.descriptions, {".scp"});
    FirstDefinitions joined("the script section", "the game runs the one joined first into Nelom.scp");
    for (const fs::path& script : scripts) {
        FirstDefinitions own("the script section", "the game runs the first");
        FirstDefinitions& sections = JoinedScript(script) ? joined : own;
        // The main script compares the first six characters of a name, the dialogue's the whole name.
        const bool dialogue = Lower(script.filename().string()) == "nelomdlg.scp";
        for (const auto& [line, name] : SectionHeaders(script))
            sections.Add(Lower(dialogue ? name : name.substr(0, 6)), "[" + name + "]", script, line);
    }
}

void ResolveVariableNames(const ReferenceWorld& world) {
    for (const char* script : {"Nelom.scp", "Visit.scp"}) {
        FirstDefinitions names("the variable", "the game keeps the first");
        for (const fs::path& file : VariableFiles(world.descriptions, script))
            for (const Line& line : Lines(file))
                if (!line.text.empty() && line.text[0] != ';') {
                    const std::string name = line.text.substr(0, line.text.find_first_of(" \t"));
                    names.Add(Lower(name), name, file, line.number);
                }
    }
}

void ResolveVariables(const ReferenceWorld& world) {
    std::map<fs::path, std::set<std::string>> declared;
    for (const ScriptReference& r : world.scripts) {
        if (r.variable.empty())
            continue;
        auto names = declared.find(r.description);
        if (names == declared.end())
            names =
                declared.emplace(r.description, DeclaredVariables(world.descriptions, r.description)).first;
        if (names->second.count(Lower(r.variable)) == 0)
            throw LineFault(
                r.description, r.line,
                "the variable " + r.variable + " is declared by no variables' file (" +
                    (Lower(r.description.filename().string()) == "visit.scp" ? "Visit.var" : "Nelom.var") +
                    " and the files joined to it)");
    }
}

// The names a script may turn to or switch: the definitions' characters, objects and zones (.def
// descriptions, "NAME, NUMBER" under their headers) and the zones of every scene file.
void ResolveNames(const ReferenceWorld& world) {
    std::set<std::string> names;
    for (const fs::path& path : Descriptions(world.descriptions, {".def"}))
        for (const Line& line : Lines(path))
            if (!line.text.empty() && line.text[0] != '#' && line.text[0] != ';')
                names.insert(Lower(Trim(line.text.substr(0, line.text.find(',')))));
    for (const ListedScene& scene : world.listed.scenes)
        for (const st::DescribedRecord& r : scene.records)
            if (const auto* zone = std::get_if<st::Zclic>(&r.record))
                names.insert(Lower(zone->name));
    for (const ScriptReference& r : world.scripts)
        if (r.folder == "Name" && names.count(Lower(r.file)) == 0)
            throw LineFault(r.description, r.line,
                            "the name " + r.file +
                                " is no character, object or zone of Nelom.def and no zone "
                                "of a scene file");
}

// A scene description's views and its animations, as the game finds them: a definition (objet record)
// by its name, and its entry (animation record) by number for the view it is in.
struct SceneAnimations {
    std::vector<std::pair<std::string, std::int32_t>> views; // name, number
    struct Entry {
        std::int32_t number, view;
        char state = 'A';
        std::int32_t previous = 0;
        int line = 0;
    };
    std::map<std::string, std::vector<Entry>> entries; // by the definition's name, lower case
    struct Object {
        std::string name, prefix;       // lower case
        std::string shown, shownPrefix; // as written
        int line;
    };
    std::vector<Object> objects;
};

SceneAnimations ReadSceneAnimations(const fs::path& description) {
    SceneAnimations scene;
    std::string definition;
    for (const Line& line : Lines(description)) {
        std::istringstream words(line.text);
        std::string keyword, name;
        words >> keyword;
        if (keyword == "vue" || keyword == "vue28") {
            std::int32_t id = 0;
            words >> name >> id;
            scene.views.emplace_back(name, id);
        } else if (keyword.rfind("objet", 0) == 0) {
            std::string prefix;
            words >> name >> prefix;
            definition = Lower(name);
            scene.entries[definition];
            scene.objects.push_back({definition, Lower(prefix), name, prefix, line.number});
        } else if (keyword.rfind("animation", 0) == 0 && !definition.empty()) {
            std::string state;
            SceneAnimations::Entry entry{};
            words >> state >> entry.number >> entry.view >> entry.previous;
            entry.state = state.empty() ? 'A' : state[0];
            entry.line = line.number;
            scene.entries[definition].push_back(entry);
        }
    }
    return scene;
}

// Each scene description's animations, read once while the rows are resolved, for every row that asks.
class AnimationsRead {
public:
    AnimationsRead() : previous_(current_) { current_ = this; }
    ~AnimationsRead() { current_ = previous_; }
    AnimationsRead(const AnimationsRead&) = delete;
    AnimationsRead& operator=(const AnimationsRead&) = delete;

    static const SceneAnimations& Of(const fs::path& description) {
        static thread_local SceneAnimations alone;
        if (current_ == nullptr)
            return alone = ReadSceneAnimations(description);
        auto found = current_->read_.find(description);
        if (found == current_->read_.end())
            found = current_->read_.emplace(description, ReadSceneAnimations(description)).first;
        return found->second;
    }

private:
    static inline thread_local AnimationsRead* current_ = nullptr;
    AnimationsRead* previous_;
    std::map<fs::path, SceneAnimations> read_;
};

const SceneAnimations& ReadAnimations(const fs::path& description) {
    return AnimationsRead::Of(description);
}

// A section runs in the views whose names share its first six characters; its animation must have an
// entry of that number (any, for none) for one of them in their scene description. A section of no view
// asks only for a definition of that name.
void ResolveAnimations(const ReferenceWorld& world) {
    std::vector<SceneAnimations> scenes;
    for (const ListedScene& scene : world.listed.scenes)
        scenes.push_back(ReadAnimations(scene.description));
    for (const ScriptReference& r : world.scripts) {
        if (r.folder != "Spw")
            continue;
        const std::string section = Lower(r.section.substr(0, 6));
        bool inView = false, found = false;
        for (const SceneAnimations& scene : scenes) {
            const auto definition = scene.entries.find(Lower(r.file));
            for (const auto& [name, id] : scene.views) {
                if (Lower(name.substr(0, 6)) != section)
                    continue;
                inView = true;
                if (definition != scene.entries.end())
                    for (const SceneAnimations::Entry& entry : definition->second)
                        found = found || (entry.view == id && (r.number <= 0 || entry.number == r.number));
            }
        }
        for (const SceneAnimations& scene : scenes)
            if (!inView && scene.entries.count(Lower(r.file)) != 0)
                found = true;
        if (!found)
            throw LineFault(r.description, r.line,
                            "the animation " + r.file + (r.number > 0 ? " " + std::to_string(r.number) : "") +
                                " has no animation record in an objet " + r.file +
                                " of a scene description for a view of [" + r.section + "]");
    }
}

// "automove N" turns to the click zone numbered N of the view the section runs in.
void ResolveZoneNumbers(const ReferenceWorld& world) {
    for (const ScriptReference& r : world.scripts) {
        if (r.folder != "Zone")
            continue;
        // A section of no view is told by its own row.
        const std::vector<SectionView> views = SectionViews(world.listed, r.section);
        if (!views.empty() && std::none_of(views.begin(), views.end(), [&](const SectionView& view) {
                return view.zones.count(r.number) != 0;
            }))
            throw LineFault(r.description, r.line,
                            "the view turns to zone " + std::to_string(r.number) + ", which no zclic of " +
                                views.front().name + ", the view of [" + r.section +
                                "], has: the view does not turn");
    }
}

// What a view holds under the cursor, by name, lower case: its zones (zclic records) and its animations
// (objet records), of every scene description.
std::set<std::string> ZoneNames(const ReferenceWorld& world) {
    std::set<std::string> names;
    for (const ListedScene& scene : world.listed.scenes)
        for (const st::DescribedRecord& r : scene.records)
            if (const auto* zone = std::get_if<st::Zclic>(&r.record); zone != nullptr && !zone->name.empty())
                names.insert(Lower(zone->name));
    return names;
}

std::set<std::string> AnimationNames(const ReferenceWorld& world) {
    std::set<std::string> names;
    for (const ListedScene& scene : world.listed.scenes)
        for (const auto& [name, entries] : ReadAnimations(scene.description).entries)
            names.insert(name);
    return names;
}

// MOUSE_CLICK and MOUSE_OVER hold the name of a zone or an animation, or an unnamed zone's number.
void ResolveClickedNames(const ReferenceWorld& world) {
    std::set<std::string> names = ZoneNames(world);
    for (const std::string& name : AnimationNames(world))
        names.insert(name);
    for (const ScriptReference& r : world.scripts)
        if (r.folder == "Clicked" && std::atoi(r.file.c_str()) <= 0 && names.count(Lower(r.file)) == 0)
            throw LineFault(r.description, r.line,
                            "the name " + r.file +
                                " is no zclic's or objet's of a scene description: MOUSE_CLICK and "
                                "MOUSE_OVER never hold it");
}

// A sprite bank is read from "Data\Spr", installed or on the disc.
void ResolveSpriteBanks(const ReferenceWorld& world) {
    std::set<std::string> banks = FolderFiles(world.data / "Spr");
    for (const std::string& file : FolderFiles(world.game.parent_path() / "Spr"))
        banks.insert(file);
    for (const ScriptReference& r : world.scripts)
        if (r.folder == "Spr" && banks.count(Lower(r.file + ".spr")) == 0)
            throw LineFault(r.description, r.line,
                            "the sprite bank " + r.file + " (Data\\Spr\\" + r.file + ".spr) is not written");
}

// ---- the dialogue lines

struct DialogueLine {
    std::string name;
    int line = 0;
    bool silent = false; // marked "; no voice" in its entry
};

// The entries of Nelom.dlg by their names (lower case, cut to the 15 characters the game keeps).
std::map<std::string, DialogueLine> DialogueLines(const fs::path& descriptions) {
    std::map<std::string, DialogueLine> lines;
    std::string current;
    for (const Line& line : Lines(descriptions / "Nelom.dlg")) {
        if (line.text.size() >= 2 && line.text.front() == '[' && line.text.back() == ']') {
            current = Lower(Trim(line.text.substr(1, line.text.size() - 2)).substr(0, 15));
            lines.emplace(current,
                          DialogueLine{line.text.substr(1, line.text.size() - 2), line.number, false});
        } else if (!current.empty() && line.text.rfind(DialogFile::kVoicelessMark, 0) == 0) {
            lines[current].silent = true;
        }
    }
    return lines;
}

void ResolveDialogueNames(const ReferenceWorld& world) {
    FirstDefinitions names("the dialogue line", "the game finds the first");
    for (const Line& line : Lines(world.descriptions / "Nelom.dlg"))
        if (line.text.size() >= 2 && line.text.front() == '[' && line.text.back() == ']') {
            const std::string name = Trim(line.text.substr(1, line.text.size() - 2));
            names.Add(Lower(name.substr(0, 15)), name, world.descriptions / "Nelom.dlg", line.number);
        }
}

void ResolveDialogueLines(const ReferenceWorld& world) {
    const auto lines = DialogueLines(world.descriptions);
    for (const ScriptReference& r : world.scripts)
        if (r.folder == "Dialog" && lines.count(Lower(r.file.substr(0, 15))) == 0)
            throw LineFault(r.description, r.line,
                            "the dialogue line " + r.file + " is not an entry of Nelom.dlg");
}

bool InDialogueScript(const ScriptReference& r) {
    return Lower(r.description.filename().string()) == "nelomdlg.scp";
}

// The sections of the dialogue script as the game indexes them (a trimmed line in brackets, the name
// trimmed and cut to 12 characters, lower case), each with the lines its choice and goto lines name.
std::map<std::string, std::vector<const ScriptReference*>> DialogueSections(const ReferenceWorld& world) {
    std::map<std::string, std::vector<const ScriptReference*>> sections;
    const fs::path script = world.descriptions / "NelomDlg.scp";
    if (!fs::exists(script))
        return sections;
    for (const Line& line : Lines(script))
        if (line.text.size() >= 2 && line.text.front() == '[' && line.text.back() == ']')
            sections[Lower(Trim(line.text.substr(1, line.text.size() - 2)).substr(0, 12))];
    for (const ScriptReference& r : world.scripts)
        if (const auto section = sections.find(Lower(Trim(r.section).substr(0, 12)));
            r.folder == "Dialog" && InDialogueScript(r) && section != sections.end())
            section->second.push_back(&r);
    return sections;
}

// The conversations the scripts start ("dialog" without "off").
bool StartsConversation(const ScriptReference& r) {
    return r.folder == "Dialog" && !r.overView && !InDialogueScript(r);
}

// A line a conversation reaches, with the script line that names it: the conversation's "dialog" line for
// its first, a "choice" or "goto" line of NelomDlg.scp for the others.
struct ReachedLine {
    std::string id;
    const ScriptReference* naming;
};

using DialogueSectionMap = std::map<std::string, std::vector<const ScriptReference*>>;

// The lines the conversation that start opens reaches, each once, nearest first: its first, then the
// replies and next lines of the sections reached.
std::vector<ReachedLine> ConversationLines(const DialogueSectionMap& sections, const ScriptReference& start) {
    std::vector<ReachedLine> reached;
    std::set<std::string> seen;
    std::vector<const ScriptReference*> pending{&start};
    for (std::size_t next = 0; next < pending.size(); ++next) {
        const ScriptReference& r = *pending[next];
        const std::string id = Lower(r.file.substr(0, 12));
        if (!seen.insert(id).second)
            continue;
        reached.push_back({r.file, &r});
        if (const auto section = sections.find(id); section != sections.end())
            pending.insert(pending.end(), section->second.begin(), section->second.end());
    }
    return reached;
}

// The player's own lines begin with his prefix.
bool PlayersLine(const std::string& id) {
    return Lower(id).rfind("hr", 0) == 0;
}

// Each line a conversation reaches, from its first through the replies and next lines of the dialogue
// script, has its section: the game runs it when the line has been said, to learn what follows.
void ResolveDialogueSections(const ReferenceWorld& world) {
    const auto sections = DialogueSections(world);
    for (const ScriptReference& r : world.scripts) {
        if (!StartsConversation(r))
            continue;
        for (const ReachedLine& line : ConversationLines(sections, r))
            if (sections.count(Lower(line.id.substr(0, 12))) == 0)
                throw LineFault(line.naming->description, line.naming->line,
                                "the line " + line.id + " has no section [" + line.id +
                                    "] in NelomDlg.scp: the conversation ends once it is said");
    }
}

// The objects of the scene files of a section's views.
std::vector<SceneAnimations::Object> ViewObjects(const std::vector<SectionView>& views) {
    std::vector<SceneAnimations::Object> objects;
    for (const SectionView& view : views)
        for (const SceneAnimations::Object& object : ReadAnimations(view.scene->description).objects)
            objects.push_back(object);
    return objects;
}

// The lines a conversation reaches when it starts with a player's line: those its section goes to or
// offers; else its first line alone.
std::vector<std::string> FirstSpoken(const DialogueSectionMap& sections, const ScriptReference& r) {
    std::vector<std::string> looked{r.file};
    if (PlayersLine(r.file))
        if (const auto section = sections.find(Lower(r.file.substr(0, 12)));
            section != sections.end() && !section->second.empty()) {
            looked.clear();
            for (const ScriptReference* next : section->second)
                looked.push_back(next->file);
        }
    return looked;
}

std::string ConversationScene(const std::vector<SectionView>& views, const ScriptReference& r) {
    return views.front().scene->file + " (the scene file of [" + r.section + "])";
}

// A conversation's speaker is the objet of the scene file it is held in named as its target, or without
// one the objet whose prefix is the first two letters of its first line (of a player's line, of the line
// its section goes to or first offers). Every later line of another than the player is said by an objet
// of that scene file too: the game shows the conversation's speaker talking whoever says a line.
void ResolveSpeakers(const ReferenceWorld& world) {
    const auto sections = DialogueSections(world);
    for (const ScriptReference& r : world.scripts) {
        if (!StartsConversation(r))
            continue;
        const std::vector<SectionView> views = SectionViews(world.listed, r.section);
        if (views.empty())
            continue;
        const std::vector<SceneAnimations::Object> objects = ViewObjects(views);
        const std::vector<std::string> looked = FirstSpoken(sections, r);
        bool found = false;
        for (const SceneAnimations::Object& object : objects)
            for (const std::string& id : looked)
                found = found || (r.target.empty() ? object.prefix == Lower(id.substr(0, 2))
                                                   : object.name == Lower(r.target));
        const std::string scene = ConversationScene(views, r);
        if (!found)
            throw LineFault(r.description, r.line,
                            r.target.empty() ? "the line " + looked.front() + " is said by no objet of " +
                                                   scene + " with the prefix " + looked.front().substr(0, 2) +
                                                   ": no one is seen talking, and the view does not turn"
                                             : "the speaker " + r.target + " is no objet of " + scene +
                                                   ": the view does not turn to the speaker");
        for (const ReachedLine& line : ConversationLines(sections, r)) {
            if (line.naming == &r || PlayersLine(line.id))
                continue;
            const std::string prefix = Lower(line.id.substr(0, 2));
            if (std::none_of(objects.begin(), objects.end(),
                             [&](const SceneAnimations::Object& object) { return object.prefix == prefix; }))
                throw LineFault(line.naming->description, line.naming->line,
                                "the line " + line.id + " is said by no objet of " + scene +
                                    " with the prefix " + line.id.substr(0, 2) + " (the conversation of " +
                                    r.description.filename().string() + ":" + std::to_string(r.line) +
                                    " reaches it): the game shows the conversation's speaker saying it");
        }
    }
}

// The speaker of a conversation is shown in its view at rest and talking, by the animation records of
// the numbers its "dialog" line gives (1 and 2 when it gives none) for that view.
void ResolveSpeakerFigures(const ReferenceWorld& world) {
    const auto sections = DialogueSections(world);
    for (const ScriptReference& r : world.scripts) {
        if (!StartsConversation(r))
            continue;
        const std::vector<std::string> looked = FirstSpoken(sections, r);
        for (const SectionView& view : SectionViews(world.listed, r.section)) {
            const SceneAnimations scene = ReadAnimations(view.scene->description);
            // The game's speaker: the first objet named as the target, or with the line's prefix.
            const auto speaker = std::find_if(
                scene.objects.begin(), scene.objects.end(), [&](const SceneAnimations::Object& o) {
                    return r.target.empty() ? o.prefix == Lower(looked.front().substr(0, 2))
                                            : o.name == Lower(r.target);
                });
            if (speaker == scene.objects.end())
                continue; // told by the speakers' row
            const std::vector<SceneAnimations::Entry>& entries = scene.entries.at(speaker->name);
            const std::pair<std::int32_t, const char*> figures[] = {{r.idle, "at rest"},
                                                                    {r.talking, "talking"}};
            for (const auto& [number, what] : figures)
                if (std::none_of(entries.begin(), entries.end(), [&](const SceneAnimations::Entry& e) {
                        return e.view == view.id && e.number == number;
                    }))
                    throw LineFault(
                        view.scene->description, speaker->line,
                        "the objet " + speaker->shown + " has no animation record " + std::to_string(number) +
                            " for view " + std::to_string(view.id) + ", its figure " + what +
                            " in the conversation of " + r.description.filename().string() + ":" +
                            std::to_string(r.line) + ": the game shows no figure (add \"animation48 STATE " +
                            std::to_string(number) + " " + std::to_string(view.id) + " ...\" after it)");
        }
    }
}

// Each animation record's bank, in "Data\Spw" under one of the names the game looks for: the objet's
// prefix, the state, the number, the view and the view it comes from, of two digits each or three, ".spw"
// or packed ".spz".
void ResolveAnimationBanks(const ReferenceWorld& world) {
    const std::set<std::string> banks = FolderFiles(world.data / "Spw");
    for (const ListedScene& listed : world.listed.scenes) {
        std::map<std::string, std::string> prefixes;
        const SceneAnimations scene = ReadAnimations(listed.description);
        for (const SceneAnimations::Object& object : scene.objects)
            prefixes.emplace(object.name, object.shownPrefix);
        for (const auto& [name, entries] : scene.entries)
            for (const SceneAnimations::Entry& entry : entries) {
                std::vector<std::string> names;
                for (const bool three : {false, true})
                    for (const bool packed : {false, true})
                        names.push_back(SpwTool::SpwFileName2(prefixes[name], entry.state, entry.number,
                                                              entry.view, entry.previous, three, packed));
                if (std::none_of(names.begin(), names.end(),
                                 [&](const std::string& file) { return banks.count(Lower(file)) != 0; }))
                    throw LineFault(listed.description, entry.line,
                                    "the animation's bank " + names.front() + " (Data\\Spw\\" +
                                        names.front() +
                                        ", or .spz, or with three-digit views) is not written: an "
                                        "animationfile item of world.txt writes it from the modder's frames");
            }
    }
}

// The lines a conversation says aloud: every line it reaches of another than the player; and every line
// said over the view, whoever says it. Each has its voice, or is marked voiceless in its entry.
void ResolveVoices(const ReferenceWorld& world) {
    const std::set<std::string> voices = FolderFiles(world.data / "Dialog");
    const auto lines = DialogueLines(world.descriptions);
    const auto sections = DialogueSections(world);
    const auto check = [&](const std::string& id, const ScriptReference& naming) {
        const auto entry = lines.find(Lower(id.substr(0, 15)));
        if (HasSound(voices, id) || (entry != lines.end() && entry->second.silent))
            return;
        throw LineFault(naming.description, naming.line,
                        "the line " + id + " is spoken and has no voice (Data\\Dialog\\" + id +
                            ".apc or .wav, a sound or soundfile Dialog item of world.txt): give it one, or "
                            "mark it voiceless with a line \"; no voice\" under its [" +
                            id + "] in Nelom.dlg, and its subtitle shows five seconds in silence");
    };
    for (const ScriptReference& r : world.scripts) {
        // A line said over the view, from a script or the dialogue script alike.
        if (r.folder == "Dialog" && r.overView)
            check(r.file, r);
        if (StartsConversation(r))
            for (const ReachedLine& line : ConversationLines(sections, r))
                if (!PlayersLine(line.id))
                    check(line.id, *line.naming);
    }
}

// ---- the legends, messages and pages

// Each legend of a zone, an animation or an object (groups "{Z", "{S" and "{O" of the legends'
// descriptions; PuzzlesA.leg is joined into the objects' group): line 0 the page a click opens ("***"
// none), for an object its action; line 1 its hover message's or label's number; for an object line 2 its
// image in the cursor's object bank.
struct Legend {
    fs::path description;
    char group = 0;
    std::string name; // the header, brackets included
    int line = 0, pageLine = 0, messageLine = 0, imageLine = 0;
    std::string page, message, image;
};

std::vector<Legend> Legends(const fs::path& descriptions) {
    std::vector<Legend> legends;
    const auto kept = [](char group) { return group == 'Z' || group == 'S' || group == 'O'; };
    for (const fs::path& path : Descriptions(descriptions, {".leg"})) {
        char group = Lower(path.filename().string()) == "puzzlesa.leg" ? 'O' : 0;
        int numbered = 0;
        for (const Line& line : Lines(path)) {
            if (line.text.empty() || line.text[0] == ';' || line.text[0] == '/')
                continue;
            if (line.text[0] == '{') {
                group = line.text.size() > 1 ? static_cast<char>(std::toupper(line.text[1])) : 0;
            } else if (line.text[0] == '[') {
                numbered = 0;
                if (kept(group))
                    legends.push_back({path, group, line.text, line.number, 0, 0, 0, {}, {}, {}});
            } else if (kept(group) && !legends.empty() && legends.back().description == path) {
                Legend& legend = legends.back();
                if (numbered == 0) {
                    legend.pageLine = line.number;
                    legend.page = line.text;
                } else if (numbered == 1) {
                    legend.messageLine = line.number;
                    legend.message = line.text;
                } else if (numbered == 2) {
                    legend.imageLine = line.number;
                    legend.image = line.text;
                }
                ++numbered;
            }
        }
    }
    return legends;
}

void ResolveLegendPages(const ReferenceWorld& world) {
    std::set<std::string> keys;
    for (const Tools::HyperTextPage& page : world.listed.pages)
        keys.insert(page.key);
    for (const Legend& legend : Legends(world.descriptions))
        if (legend.group != 'O' && legend.pageLine != 0 && legend.page != "***" &&
            keys.count(legend.page) == 0)
            throw LineFault(legend.description, legend.pageLine,
                            "the legend " + legend.name + " opens the page " + legend.page +
                                ", which no page of the encyclopaedia has");
}

// A legend of the zones' group ({Z) names a zone, one of the animations' group ({S) an animation. One of
// the objects' group ({O) without an image line that names a zone is a zone's legend in the wrong group.
void ResolveLegendTargets(const ReferenceWorld& world) {
    const std::set<std::string> zones = ZoneNames(world), animations = AnimationNames(world);
    for (const Legend& legend : Legends(world.descriptions)) {
        const std::string name = Lower(legend.name.substr(1, legend.name.size() - 2));
        if (legend.group == 'O' && legend.imageLine == 0 && zones.count(name) != 0)
            throw LineFault(legend.description, legend.line,
                            "the legend " + legend.name +
                                " in the objects' group {O has no image and names a zone: a zone's legend "
                                "belongs in the group {Z");
        if (legend.group != 'O' && (legend.group == 'Z' ? zones : animations).count(name) == 0)
            throw LineFault(legend.description, legend.line,
                            "the legend " + legend.name + " names no " +
                                (legend.group == 'Z' ? "zclic" : "objet") + " of a scene description");
    }
}

// The comment that marks a legend shared, as a modder writes it: ';', blanks or none, "shared" in any case,
// and after it nothing, or a blank or a full stop and anything ("; Shared.", ";shared by both doors").
bool SharedMark(const std::string& text) {
    if (!text.starts_with(';'))
        return false;
    const std::size_t word = text.find_first_not_of(" \t", 1);
    if (word == std::string::npos || Lower(text.substr(word, 6)) != "shared")
        return false;
    const std::size_t after = word + 6;
    return after == text.size() || text[after] == ' ' || text[after] == '\t' || text[after] == '.';
}

// A legend is found by its name alone (without regard to case): every zone ({Z) or objet ({S) of that
// name, in whatever scene file, shows its text and opens its page. Two scene files share one only when its
// section says so with a comment line "; shared".
void ResolveSharedLegends(const ReferenceWorld& world) {
    std::set<std::pair<char, std::string>> shared;
    for (const fs::path& path : Descriptions(world.descriptions, {".leg"})) {
        char group = 0;
        std::string section;
        for (const Line& line : Lines(path)) {
            if (!line.text.empty() && line.text[0] == '{')
                group = line.text.size() > 1 ? static_cast<char>(std::toupper(line.text[1])) : 0;
            else if (!line.text.empty() && line.text[0] == '[')
                section = Lower(line.text.substr(1, line.text.size() - 2));
            else if (SharedMark(line.text))
                shared.insert({group, section});
        }
    }
    // The first of each name in each scene file: its description and line.
    struct Use {
        const ListedScene* scene;
        int line;
    };
    std::map<char, std::map<std::string, std::vector<Use>>> uses;
    for (const ListedScene& scene : world.listed.scenes) {
        const auto add = [&](char group, const std::string& name, int line) {
            std::vector<Use>& list = uses[group][Lower(name)];
            if (std::none_of(list.begin(), list.end(), [&](const Use& u) { return u.scene == &scene; }))
                list.push_back({&scene, line});
        };
        for (const st::DescribedRecord& r : scene.records)
            if (const auto* zone = std::get_if<st::Zclic>(&r.record); zone != nullptr && !zone->name.empty())
                add('Z', zone->name, r.line);
        for (const SceneAnimations::Object& objet : ReadAnimations(scene.description).objects)
            add('S', objet.name, objet.line);
    }
    for (const Legend& legend : Legends(world.descriptions)) {
        const std::string name = Lower(legend.name.substr(1, legend.name.size() - 2));
        if (legend.group == 'O')
            continue;
        const std::vector<Use>& list = uses[legend.group][name];
        if (list.size() < 2)
            continue;
        const char* what = legend.group == 'Z' ? "zone" : "objet";
        const std::string both = std::string("the ") + what + " " + legend.name + " of " +
                                 list[1].scene->file + " takes the legend " + legend.name + " at " +
                                 legend.description.string() + ":" + std::to_string(legend.line) +
                                 " that the " + what + " of " + list[0].scene->file + " at " +
                                 list[0].scene->description.string() + ":" + std::to_string(list[0].line) +
                                 " has: both show its text" +
                                 (legend.page != "***" ? " and open the page " + legend.page : std::string());
        // Marked as meant, it is still said, so that no name is shared in silence.
        if (shared.contains({legend.group, name})) {
            if (world.warn)
                world.warn(LineReport(list[1].scene->description, list[1].line,
                                      both + ", as its section's \"; shared\" line says", true));
            continue;
        }
        throw LineFault(list[1].scene->description, list[1].line,
                        both +
                            "; give it a name of its own, or mark the legend shared with a line \"; shared\" "
                            "under " +
                            legend.name);
    }
}

void ResolveLegendNames(const ReferenceWorld& world) {
    std::map<char, FirstDefinitions> groups;
    for (const fs::path& path : Descriptions(world.descriptions, {".leg"})) {
        char group = 0;
        for (const Line& line : Lines(path)) {
            if (!line.text.empty() && line.text[0] == '{')
                group = line.text.size() > 1 ? line.text[1] : 0;
            else if (!line.text.empty() && line.text[0] == '[')
                groups.try_emplace(group, "the legend", "the game finds the first")
                    .first->second.Add(line.text, line.text, path, line.number);
        }
    }
}

// The messages (joined into Nelom.msg) and the collected texts (into Nelom.min).
void ResolveTextNumbers(const ReferenceWorld& world) {
    const std::pair<const char*, const char*> kTables[] = {{".msg", "Nelom.msg"}, {".min", "Nelom.min"}};
    for (const auto& [extension, joined] : kTables) {
        FirstDefinitions numbers("the entry",
                                 std::string("the game does not start: ") + joined + " does not load");
        for (const fs::path& path : Descriptions(world.descriptions, {extension}))
            for (const Line& line : Lines(path))
                if (line.text.size() > 2 && line.text.front() == '[' && line.text.back() == ']')
                    numbers.Add(std::to_string(std::atoi(line.text.c_str() + 1)), line.text, path,
                                line.number);
    }
}

void ResolvePageKeys(const ReferenceWorld& world) {
    if (world.listed.pagesFile.empty())
        return;
    FirstDefinitions keys("the page", "the game opens the first");
    std::istringstream in(world.listed.pagesText);
    int number = 0;
    for (std::string text; std::getline(in, text);) {
        ++number;
        text = Trim(text);
        if (text.rfind("key=", 0) == 0)
            keys.Add(text.substr(4), text.substr(4), world.listed.pagesFile, number);
    }
}

// The entries' numbers of the text tables of that extension (".msg", ".min").
std::set<int> TextNumbers(const fs::path& descriptions, const char* extension) {
    std::set<int> numbers;
    for (const fs::path& path : Descriptions(descriptions, {extension}))
        for (const Line& line : Lines(path))
            if (line.text.size() > 2 && line.text.front() == '[' && line.text.back() == ']')
                numbers.insert(std::atoi(line.text.c_str() + 1));
    return numbers;
}

void ResolveCollectedTexts(const ReferenceWorld& world) {
    const std::set<int> numbers = TextNumbers(world.descriptions, ".min");
    for (const ScriptReference& r : world.scripts)
        if (r.folder == "Minute" && numbers.count(std::atoi(r.file.c_str())) == 0)
            throw LineFault(r.description, r.line,
                            "the collected text " + r.file + " is an entry of no .min description");
}

void ResolveLegendMessages(const ReferenceWorld& world) {
    const std::set<int> numbers = TextNumbers(world.descriptions, ".msg");
    for (const Legend& legend : Legends(world.descriptions)) {
        const int number = std::atoi(legend.message.c_str());
        if (number > 0 && numbers.count(number) == 0)
            throw LineFault(legend.description, legend.messageLine,
                            "the legend " + legend.name + " shows message " + std::to_string(number) +
                                ", which no messages' file has");
    }
}

void ResolvePages(const ReferenceWorld& world) {
    if (!world.listed.pagesFile.empty())
        CheckPageLinks(world.listed.pagesFile, world.listed.pagesText, world.listed.pictures);
}

// The sections of a group of the written legend file, lower case, as the game indexes them: a "{" line
// opens the group of its second letter, a "[" line is a section's header.
std::set<std::string> LegendSections(const fs::path& file, char group) {
    std::set<std::string> names;
    char open = 0;
    for (const Line& line : Lines(file)) {
        if (line.text.size() >= 2 && line.text[0] == '{')
            open = static_cast<char>(std::toupper(static_cast<unsigned char>(line.text[1])));
        else if (open == group && line.text.size() >= 2 && line.text[0] == '[')
            names.insert(Lower(line.text.substr(1, line.text.size() - 2)));
    }
    return names;
}

// Objects are the sections of the legends' object group: Nelom.Leg's, PuzzlesA.leg's joined into it,
// and the poem's halves the courtyard puzzles' writer adds.
void ResolveObjects(const ReferenceWorld& world) {
    const std::set<std::string> objects = LegendSections(world.game / "Nelom.Leg", 'O');
    for (const ScriptReference& r : world.scripts)
        if (r.folder == "Object" && objects.count(Lower(r.file)) == 0)
            throw LineFault(r.description, r.line,
                            "the object " + r.file +
                                " is no section of the legends' object group: its cell would show "
                                "nothing, with no label and no use");
}

// A number of one of the game's puzzles or view effects, counted from 1 outside it: outside 1 to count the
// game does nothing with it (broken says what).
DescriptionError CountFault(const fs::path& file, int line, const char* what, std::int32_t number,
                            std::int32_t count, const char* broken) {
    return LineFault(file, line,
                     std::string("the ") + what + " " + std::to_string(number) + " is none of the game's " +
                         std::to_string(count) + " (1 to " + std::to_string(count) + "): " + broken);
}

void ResolveEffects(const ReferenceWorld& world) {
    for (const ScriptReference& r : world.scripts)
        if (r.folder == "Effect" && (r.number < 1 || r.number > Game::kEffects))
            throw CountFault(r.description, r.line, "view effect", r.number, Game::kEffects,
                             "nothing starts or stops");
}

// The script's "puzzle" and an object's "puzzleN".
void ResolvePuzzles(const ReferenceWorld& world) {
    const auto fault = [](const fs::path& file, int line, std::int32_t number) {
        return CountFault(file, line, "puzzle", number, Game::kPuzzles, "nothing starts");
    };
    for (const ScriptReference& r : world.scripts)
        if (r.folder == "Puzzle" && (r.number < 1 || r.number > Game::kPuzzles))
            throw fault(r.description, r.line, r.number);
    for (const Legend& object : Legends(world.descriptions)) {
        if (object.group != 'O' || object.page.size() < 6 || Lower(object.page.substr(0, 6)) != "puzzle")
            continue;
        const std::int32_t number = std::atoi(object.page.c_str() + 6);
        if (number < 1 || number > Game::kPuzzles)
            throw fault(object.description, object.pageLine, number);
    }
}

// An object's "@NAME" action shows the user variable NAME after its label.
void ResolveObjectCounters(const ReferenceWorld& world) {
    const std::set<std::string> variables = DeclaredVariables(world.descriptions, "Nelom.scp");
    for (const Legend& object : Legends(world.descriptions))
        if (object.group == 'O' && object.page.size() > 1 && object.page[0] == '@' &&
            variables.count(Lower(object.page.substr(1))) == 0)
            throw LineFault(object.description, object.pageLine,
                            "the object's counter " + object.page.substr(1) +
                                " is declared by no variables' file (Nelom.var and the files joined to it)");
}

// ---- the movies the game plays at start

// Each name of the logos' list is a movie of "Data\FMV"; the game stops the list at the first it lacks.
void ResolveLogoList(const ReferenceWorld& world) {
    const fs::path list = world.descriptions / "Logo.lst";
    if (!fs::exists(list))
        return;
    std::set<std::string> movies = FolderFiles(world.data / "FMV");
    for (const std::string& file : FolderFiles(world.game.parent_path() / "FMV"))
        movies.insert(file);
    for (const Line& line : Lines(list))
        if (!line.text.empty() && line.text[0] != ';' && line.text.rfind("//", 0) != 0 &&
            movies.count(Lower(line.text)) == 0)
            throw LineFault(list, line.number,
                            "the movie " + line.text + " (Data\\FMV\\" + line.text + ") is not written");
}

// ---- the ambience table and the music list

void ResolveSoundLists(const ReferenceWorld& world) {
    const std::set<std::string> music = FolderFiles(world.data / "Music");
    for (const char* list : {"Nelom.amb", "Nelom.mus"}) {
        const bool ambience = list[6] == 'a';
        const fs::path path = world.descriptions / list;
        if (!fs::exists(path))
            continue;
        for (const Line& line : Lines(path)) {
            if (line.text.empty() || line.text[0] == ';' || line.text[0] == '/')
                continue;
            const bool header = line.text.front() == '[' && line.text.back() == ']';
            // The ambience table's headers are its files; the music list's names below its headers.
            if (header != ambience)
                continue;
            const std::string file = header ? line.text.substr(1, line.text.size() - 2) : line.text;
            if (!HasSound(music, file))
                throw LineFault(path, line.number,
                                "the music " + file + " (Data\\Music\\" + file +
                                    ".apc or .wav) is not written");
        }
    }
}

// The game looks an ambience up by the key of the view it enters, the first six characters of the view's
// name: a name under a header of Nelom.amb is the key of a view, and the first of a name is the one played.
void ResolveAmbienceNames(const ReferenceWorld& world) {
    const fs::path path = world.descriptions / "Nelom.amb";
    if (!fs::exists(path))
        return;
    const std::set<std::string> keys = ViewCodes(world, 6);
    FirstDefinitions names("the ambience name", "the game plays the first header's file");
    bool headed = false;
    for (const Line& line : Lines(path)) {
        if (line.text.empty() || line.text[0] == ';' || line.text.rfind("//", 0) == 0)
            continue;
        if (line.text[0] == '[') {
            headed = true;
            continue;
        }
        if (!headed)
            continue;
        if (keys.count(Lower(line.text)) == 0)
            throw LineFault(path, line.number,
                            "the ambience name " + line.text +
                                " is the key of no view (the first six characters of its name): no view "
                                "plays it");
        names.Add(Lower(line.text), line.text, path, line.number);
    }
}

// The game looks a music group up by "main" (the menus), "credits" (the credits' screen) and the key of the
// view it is in, comparing the whole line without regard to case: any other header is never played.
void ResolveMusicGroups(const ReferenceWorld& world) {
    const fs::path path = world.descriptions / "Nelom.mus";
    if (!fs::exists(path))
        return;
    std::set<std::string> looked = ViewCodes(world, 6);
    looked.insert({"main", "credits"});
    std::istringstream in(ReadFile(path));
    int number = 0;
    bool group = false; // the lines below a header, up to an empty line
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        group = group && !line.empty();
        if (group && (line[0] == ';' || line.rfind("//", 0) == 0))
            throw LineFault(path, number,
                            "the comment stands among the names of a group: the game takes it for a music's "
                            "name, and plays nothing when it draws it");
        if (line.empty() || line[0] != '[')
            continue;
        group = true;
        const std::string name =
            line.size() >= 2 && line.back() == ']' ? line.substr(1, line.size() - 2) : "";
        if (looked.count(Lower(name)) == 0)
            throw LineFault(path, number,
                            "the music group " + line +
                                " is looked up by nothing: the game plays [main], [credits] and the key of "
                                "the view it is in (the first six characters of its name), the whole line "
                                "compared");
    }
}

// ---- the panoramas, the view items, the sections' targets and the objects' images

// The game looks for a view's panorama as a panorama file named as its code, then CODE.jp6 (its first two
// letters and four digits), then six faces of which any one will do, .jpg and then .tga (TPft0001.jpg).
bool HasPanorama(const std::set<std::string>& warp, const std::string& view) {
    const std::string code = Lower(view);
    const std::string head = code.substr(0, 2),
                      number = code.substr(std::min<std::size_t>(2, code.size()), 4);
    if (warp.count(code) != 0 || warp.count(head + number + ".jp6") != 0)
        return true;
    for (const char* face : kTolWarpFaceCodes)
        for (const char* extension : {".jpg", ".tga"})
            if (warp.count(head + face + number + extension) != 0)
                return true;
    return false;
}

void ResolvePanoramas(const ReferenceWorld& world) {
    const std::set<std::string> warp = FolderFiles(world.data / "Warp");
    for (const ListedScene& scene : world.listed.scenes)
        for (const st::DescribedRecord& r : scene.records)
            if (const auto* vue = std::get_if<st::Vue>(&r.record);
                vue != nullptr && !HasPanorama(warp, vue->name))
                throw LineFault(scene.description, r.line,
                                "the panorama of view " + std::to_string(vue->id) + ", " + vue->name +
                                    ", is not written (a view or viewfiles item of world.txt)");
}

void ResolveViewItems(const ReferenceWorld& world) {
    const std::set<std::string> codes = ViewCodes(world, std::string::npos);
    for (const auto& [code, line] : world.listed.views)
        if (codes.count(Lower(code)) == 0)
            throw LineFault(world.descriptions / "world.txt", line,
                            "the faces of " + code +
                                " are for no view: no vue record of a scene description has the code " +
                                code);
}

// Every branch of the scripts judged as the game runs it, the clicked names by the views of each section.
void ResolveConditions(const ReferenceWorld& world) {
    ClickPlaces places;
    for (const ListedScene& scene : world.listed.scenes) {
        std::set<std::string> objets;
        for (const SceneAnimations::Object& objet : ReadAnimations(scene.description).objects)
            objets.insert(objet.name);
        std::string view;
        for (const st::DescribedRecord& r : scene.records) {
            if (const auto* vue = std::get_if<st::Vue>(&r.record)) {
                view = Lower(vue->name.substr(0, 6));
                places.names[view].insert(objets.begin(), objets.end());
            } else if (const auto* zone = std::get_if<st::Zclic>(&r.record);
                       zone != nullptr && !view.empty() && !zone->name.empty()) {
                places.names[view].insert(Lower(zone->name));
            }
        }
    }
    static const std::regex given(R"re(^\s*set\s+MOUSE_(CLICK|OVER)\s*=\s*"([^"]*)")re", std::regex::icase);
    const std::vector<fs::path> scripts = Descriptions(world.descriptions, {".scp"});
    for (const fs::path& script : scripts)
        for (const Line& line : Lines(script))
            if (std::smatch m; std::regex_search(line.text, m, given))
                places.set.insert(Lower(m[2]));
    for (const fs::path& script : scripts)
        JudgeScriptConditions(script, ReadFile(script), places, world.warn);
}

// The sections are found by what the game looks them up by: a main script's by the code of the view
// entered (its first six characters), the dialogue script's by the line reached (12 characters).
void ResolveSectionTargets(const ReferenceWorld& world) {
    const std::set<std::string> views = ViewCodes(world, 6);
    std::set<std::string> lines;
    for (const auto& [id, line] : DialogueLines(world.descriptions))
        lines.insert(id.substr(0, 12));
    for (const fs::path& script : Descriptions(world.descriptions, {".scp"})) {
        const bool dialogue = Lower(script.filename().string()) == "nelomdlg.scp";
        for (const auto& [line, name] : SectionHeaders(script)) {
            if (dialogue && lines.count(Lower(Trim(name)).substr(0, 12)) == 0)
                throw LineFault(script, line,
                                "the section [" + name +
                                    "] names no entry of Nelom.dlg: the dialogue never reaches it");
            if (!dialogue && views.count(Lower(name.substr(0, 6))) == 0)
                throw LineFault(
                    script, line,
                    "the section [" + name +
                        "] names no view: no vue record of a scene description has a code starting " +
                        name.substr(0, 6));
        }
    }
}

// The sprites of a bank: after its magic and flags word, the palettes the flags give, then the count.
std::uint32_t SpriteCount(const fs::path& bank) {
    const std::string bytes =
        Tools::ReadBoundedFile(bank, Tools::GameInput(platform::bounds::kGameSpriteBank));
    const auto word = [&](std::size_t at) {
        return at + 4 > bytes.size() ? 0u
                                     : static_cast<std::uint32_t>(SprReadInt32(
                                           reinterpret_cast<const std::uint8_t*>(bytes.data() + at)));
    };
    return word(kSprBankHeaderSize + 4 + SprPaletteBytes(word(kSprBankHeaderSize)));
}

// An object's image is a sprite of the cursor's object bank, installed in "Data\Spr".
void ResolveObjectImages(const ReferenceWorld& world) {
    const std::uint32_t count = SpriteCount(world.game.parent_path() / "Spr" / "OBJECT.SPR");
    for (const Legend& legend : Legends(world.descriptions)) {
        const long image = std::strtol(legend.image.c_str(), nullptr, 10);
        if (legend.group == 'O' && legend.imageLine != 0 && image >= static_cast<long>(count))
            throw LineFault(legend.description, legend.imageLine,
                            "the object " + legend.name + " shows image " + legend.image +
                                ", and the cursor's object bank holds " +
                                (count == 0 ? std::string("none") : "images 0-" + std::to_string(count - 1)));
    }
}

// docs/world2.md ("What refers to what") has these rows in this order.
constexpr ReferenceKind kKinds[] = {
    {"a view's script section",
     "[NAME] lines of the scripts joined into Nelom.scp (six characters compared), of Visit.scp, of "
     "NelomDlg.scp",
     "unique in its script", "runs the section joined first", false, false, ResolveSectionNames},
    {"a user variable's name", "lines of the .var descriptions joined into Nelom.var or Visit.var",
     "unique in the joined file", "keeps the first", false, false, ResolveVariableNames},
    {"a dialogue line's name", "[NAME] lines of Nelom.dlg (15 characters compared)", "unique",
     "finds the first", false, false, ResolveDialogueNames},
    {"a legend's name", "[NAME] lines of a group of Nelom.Leg and PuzzlesA.leg", "unique in its group",
     "finds the first", false, false, ResolveLegendNames},
    {"a text's number", "[N] lines of the .msg descriptions and of the .min ones",
     "unique in the joined Nelom.msg or Nelom.min", "does not start: the file does not load", false, false,
     ResolveTextNumbers},
    {"a page's key", "key= lines of Encyclopedia.txt", "unique", "opens the first", false, false,
     ResolvePageKeys},
    {"a view's number", "vue records of a scene description", "unique among the views of its place",
     "takes a door to the number into the first view of that number: the second is never reached", false,
     false, ResolveViewNumbers},
    {"a view's key", "vue records of a scene description",
     "the first six characters of its code, once among the views of every scene file",
     "runs the first section of that key, and plays its ambience and music, in both views", false, false,
     ResolveViewKeys},
    {"a zone's points", "point records of a zclic",
     "three or more corners of a convex outline, clockwise as the player sees them",
     "never answers: the zone holds no direction", false, false, ResolveZonePoints},
    {"a door's view", "zclic 1 and zclic 10", "a vue of the same scene description",
     "cross-fades and stays in the view", false, false, ResolveDoors},
    {"a link's scene file and view", "lien records", "a scene item of world.txt and a vue of its description",
     "cannot enter the view", false, false, ResolveLinks},
    {"a link zone's way", "zclic 2", "a lien of the place from the zone's view to its number",
     "does nothing on the click", false, false, ResolveLinkZones},
    {"a destination's view", "destination records", "a vue of the same scene description",
     "never uses the destination's angles", false, false, ResolveDestinations},
    {"a jump's scene file and view", "jump \"SCENE\" VIEW and jump VIEW lines of the scripts",
     "a scene item and a vue of its description; without a scene, a vue of the scene file of the line's "
     "section's view",
     "cannot enter the view (a warning in its log)", false, false, ResolveJumps},
    {"a movie", "fmv \"NAME\" lines", "a logo, counter or moviefile item of world.txt (NAME.hnm)",
     "passes over the movie", false, false, ResolveMovies},
    {"a user variable", "every word of a set, if or elif line that is no word of the game",
     "a .var description joined to the script's variables (Visit.var for Visit.scp, Nelom.var for the "
     "others)",
     "raises \"Command error\" or \"Invalid expression\" in the \"Script RunTime Error\" box", false, false,
     ResolveVariables},
    {"a character's, object's or zone's name",
     "enableclick, disableclick, enableinfo, disableinfo, automove and a dialog line's target",
     "Nelom.def, or a zclic of a scene description",
     "raises \"Can't enable/disable ...\" in the box, or turns "
     "to nothing",
     false, false, ResolveNames},
    {"a zone's number", "automove N lines of the scripts", "a zclic numbered N of the line's section's view",
     "does not turn", false, false, ResolveZoneNumbers},
    {"a dialogue line", "dialog \"LINE\" lines, and choice and goto lines of NelomDlg.scp",
     "an entry of Nelom.dlg", "shows no text: the line ends, or in a conversation advances, at once", false,
     false, ResolveDialogueLines},
    {"a conversation line's section",
     "each line a conversation reaches: its dialog \"LINE\" line without off, then the choice and goto "
     "lines of the sections reached",
     "a [LINE] section of NelomDlg.scp (12 characters compared)",
     "ends the conversation once the line is said", false, false, ResolveDialogueSections},
    {"a conversation's speaker",
     "dialog \"LINE\" \"TARGET\" lines without off; without a target, the "
     "first two letters of LINE (of a player's line, of the lines its section goes to or offers); the first "
     "two letters of every later line the conversation reaches that is not the player's (HR)",
     "an objet named TARGET, or with that prefix, of the scene file of the line's section's view; for a "
     "later "
     "line, an objet with its prefix there",
     "turns to no one and plays no talking animation (with a target, still the prefix's); says a later line "
     "as the conversation's speaker's",
     false, false, ResolveSpeakers},
    {"a speaker's figure", "the speaker of a dialog \"LINE\" [\"TARGET\"] [IDLE] [TALKING] line without off",
     "animation records IDLE and TALKING (1 and 2 when not given) of the speaker's objet for the view of the "
     "line's section (refused at the objet's line)",
     "warns \"animation ... is not given for view ...\" and shows no figure", false, false,
     ResolveSpeakerFigures},
    {"a collected text", "minute N lines of the scripts",
     "an entry of a .min description (joined into Nelom.min)", "marks nothing", false, false,
     ResolveCollectedTexts},
    {"a clicked name", "a string beside MOUSE_CLICK or MOUSE_OVER in a set, if or elif line of the scripts",
     "a zclic's or an objet's name of a scene description (or a zone's number)",
     "never holds it: the branch never runs", false, false, ResolveClickedNames},
    {"a branch that never runs", "if, elif and else lines of the scripts",
     "a condition that can hold: one value of a variable (MOUSE_CLICK = \"Bell\" and MOUSE_CLICK = "
     "\"Altar\" cannot), a clicked name of the section's view (a zclic of it, an objet of its scene file); "
     "an elif that holds when no branch before it does; an else after branches of which none always holds",
     "never runs the branch's lines (a warning for a name a script's own set line gives MOUSE_CLICK)", false,
     false, ResolveConditions},
    {"a legend's zone or animation",
     "[NAME] lines of the {Z and {S groups of Nelom.Leg, and of the {O group without an image line",
     "a zclic's name ({Z) or an objet's name ({S) of a scene description; in {O, no zclic's name (a zone's "
     "legend in the wrong group)",
     "never shows the legend", false, false, ResolveLegendTargets},
    {"a legend's scene file", "[NAME] lines of the {Z and {S groups of Nelom.Leg",
     "the zclics ({Z) or objets ({S) of that name in one scene file, or a line \"; shared\" in the section",
     "shows the legend over each, and a click on any opens its page", false, false, ResolveSharedLegends},
    {"a legend's page", "line 0 of a zone's or animation's legend", "a key of Encyclopedia.txt",
     "opens the encyclopaedia at its root list", false, false, ResolveLegendPages},
    {"a legend's message", "line 1 of a zone's, animation's or object's legend",
     "an entry of a .msg description", "draws no legend under the cursor, or no label under the object",
     false, false, ResolveLegendMessages},
    {"a page's links, pages and pictures", "link=, goto=, from=, @N(...) and image= of Encyclopedia.txt",
     "a page key, the page's own link=, a picture or picturefile item", "drops the link or the picture",
     false, false, ResolvePages},
    {"a sound", "sound \"NAME\" lines",
     "Data\\Sound\\NAME.apc or .wav on the disc (a sound Sound item, or the puzzles' code), else "
     "Data\\Dialog",
     "warns in its log, and nothing is heard", false, true, ResolveSounds},
    {"a music", "music \"NAME\" lines", "Data\\Music\\NAME.apc or .wav (a sound Music item)",
     "warns in its log, and plays nothing", false, true, ResolveMusic},
    {"an ambience's name", "the lines under the headers of Nelom.amb",
     "the key of a view (the first six characters of its name), once in the table",
     "plays no ambience in the view; of a name twice, the first header's file", false, false,
     ResolveAmbienceNames},
    {"an ambience's or music list's file", "the headers of Nelom.amb, the names of Nelom.mus", "Data\\Music",
     "plays nothing", false, true, ResolveSoundLists},
    {"a music list's group", "the header lines of Nelom.mus",
     "[main], [credits] or a view's key (the first six characters of its name) in brackets, the whole line "
     "compared without regard to case",
     "never plays the group", false, false, ResolveMusicGroups},
    {"a view animation", "showspw \"NAME\" N and hidespw \"NAME\" lines of the scripts",
     "an objet NAME of a scene description with an animation record of number N (any, without one) for a "
     "view of the line's section",
     "raises \"Spw \"NAME(N)\" not found (VIEW)\" in the box", false, false, ResolveAnimations},
    {"a sprite bank", "showspr \"NAME\" lines", "Data\\Spr\\NAME.spr, installed or on the disc",
     "raises \"Spr \"NAME\" not found (VIEW)\" in the box", false, true, ResolveSpriteBanks},
    {"a puzzle's number", "puzzle N lines of the scripts, and an object's puzzleN action in the legends",
     "1 to 8, the game's eight puzzles", "starts nothing", false, false, ResolvePuzzles},
    {"a view effect's number", "sfx N lines of the scripts", "1 to 4, the game's four view effects",
     "starts or stops nothing", false, false, ResolveEffects},
    {"an object's counter", "an object's @NAME action in the legends",
     "a .var description joined into Nelom.var", "shows 0 after the label", false, false,
     ResolveObjectCounters},
    {"a logo movie", "the lines of Logo.lst",
     "a movie of Data\\FMV (a logo, counter or moviefile item of world.txt)",
     "warns in its log and ends the list there: the logos after it are not played", false, true,
     ResolveLogoList},
    {"an inventory object", "a string beside HAND or INVENT in a set, if or elif line of the scripts",
     "a section of the {O group of Nelom.Leg, of PuzzlesA.leg (joined into that group), or one of the poem's "
     "objects POEME1, POEME2, POEME3_1, POEME3_2 and POEME3_3 that the courtyard puzzles' writer adds",
     "holds it in a cell that shows nothing, with no label and no use", false, true, ResolveObjects},
    {"a spoken line's voice",
     "each line a conversation reaches that is not the player's (HR), at its dialog, choice or goto line; "
     "each dialog \"LINE\" off line",
     "Data\\Dialog\\NAME.apc or .wav (a sound or soundfile Dialog item), or a line \"; no voice\" in its "
     "entry of Nelom.dlg",
     "warns \"sound ... cannot be read\" and shows the subtitle five seconds in silence", false, true,
     ResolveVoices},
    {"an animation's bank", "animation records of a scene description",
     "Data\\Spw\\PREFIX STATE NUMBER VIEW PREVIOUS.spw (or .spz, or with three-digit views): an "
     "animationfile item of world.txt, or drawn by the builder",
     "warns \"... cannot be shown: none of its banks ... is there\" and shows nothing", false, true,
     ResolveAnimationBanks},
    {"a view's panorama", "vue records of a scene description",
     "Data\\Warp\\CODE, CODE.jp6, or any of six faces CODEft.jpg or .tga (a view or viewfiles item, or drawn "
     "by the builder)",
     "warns \"panorama ... cannot be read: missing\" and shows the view black", false, true,
     ResolvePanoramas},
    {"a view item's code", "view and viewfiles items of world.txt", "a vue of a scene description",
     "never shows the faces", false, false, ResolveViewItems},
    {"a script section's view or line", "[NAME] lines of the main scripts and Visit.scp; of NelomDlg.scp",
     "a vue whose code starts with the six characters; an entry of Nelom.dlg (12 characters compared)",
     "never runs the section", false, false, ResolveSectionTargets},
    {"an object's image", "line 2 of an object's legend ({O)",
     "a sprite of Data\\Spr\\OBJECT.SPR (0-15 in the sample world)", "shows image 0 in the cursor", false,
     true, ResolveObjectImages},
};

} // namespace

std::span<const ReferenceKind> ReferenceKinds() {
    return kKinds;
}

void ResolveReferences(const ReferenceWorld& world, bool written) {
    const AnimationsRead animations;
    for (const ReferenceKind& kind : kKinds)
        if (kind.written == written)
            kind.resolve(world);
}

} // namespace Velkgen::World2
