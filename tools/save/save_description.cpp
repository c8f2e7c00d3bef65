/*
 * Turns the text of a description into SaveValues, one line at a time. ReadSaveDescription starts
 * from the values of a new game and hands each line to Apply, which takes the key and then its
 * values from one stream and writes them straight into the values. Keys for single values
 * overwrite, so the last line wins, while object, state and subject lines fill the next free slot
 * and raise its count. Apply's errors know nothing of their place; the caller adds file and line
 * and passes them on, so half-filled values are not returned.
 */
#include "tools/command_line/command_line.h"
#include "tools/save/save_writer.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace save_tool {

namespace {

// The number after the key, from min to max; the error names the value and the range.
std::int32_t Number(std::istringstream& in, const std::string& what, long min, long max) {
    std::string word;
    in >> word;
    // The cast loses nothing as long as min and max lie within std::int32_t, as they do for the
    // callers here.
    return static_cast<std::int32_t>(Velkgen::Tools::ArgumentNumber(what, word, min, max));
}

// The whole word has to be a number: "1.5x" stops at the x and is refused, and so are "nan" and
// "1e99", which overflows to infinity. The empty word needs its own test, since there the end
// pointer also stands on the closing zero.
float Radians(std::istringstream& in, const std::string& what) {
    std::string word;
    in >> word;
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    if (word.empty() || *end != '\0' || !std::isfinite(value))
        throw Velkgen::Tools::ArgumentError(what + " \"" + word + "\" is not a number of radians");
    return value;
}

constexpr long kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr long kIntMax = std::numeric_limits<std::int32_t>::max();

// One line of the description into the values; ArgumentError naming what is wrong.
void Apply(const std::string& line, SaveValues& v) {
    std::istringstream in(line);
    std::string key;
    if (!(in >> key) || key[0] == '#')
        return;
    if (key == "scene") {
        // The payload's field is 20 bytes, so 19 characters leave room for a closing zero.
        if (!(in >> v.scene) || v.scene.size() > 19)
            throw Velkgen::Tools::ArgumentError("scene needs a name of 1 to 19 characters");
    } else if (key == "musikscript") {
        // Takes the rest of the line, inner spaces included, so the test for a surplus word at the
        // end finds nothing left. The limit of 255 leaves a zero in the 256-byte field.
        std::getline(in >> std::ws, v.musikScript);
        if (v.musikScript.size() > 255)
            throw Velkgen::Tools::ArgumentError("musikscript holds at most 255 characters");
    } else if (key == "yaw") {
        v.yaw = Radians(in, "yaw");
    } else if (key == "pitch") {
        v.pitch = Radians(in, "pitch");
    } else if (key == "variable") {
        // The range checked here is what keeps the subscript on the next line inside the array.
        const auto index = static_cast<std::size_t>(Number(in, "variable INDEX", 0, 299));
        v.variables[index] = Number(in, "variable VALUE", kIntMin, kIntMax);
    } else if (key == "flag") {
        const auto index = static_cast<std::size_t>(Number(in, "flag INDEX", 0, 1023));
        v.flags[index] = Number(in, "flag VALUE", kIntMin, kIntMax);
    } else if (key == "object") {
        if (v.objectCount >= 90)
            throw Velkgen::Tools::ArgumentError("object: a save holds at most 90 objects");
        // The slot is filled in place and counted only once its three values have been read. Each
        // value is read in a statement of its own, which fixes the order ID, SPRITE, WORLD.
        Object& object = v.objects[static_cast<std::size_t>(v.objectCount)];
        object.id = Number(in, "object ID", kIntMin, kIntMax);
        object.sprite = static_cast<std::uint8_t>(Number(in, "object SPRITE", 0, 255));
        object.world = Number(in, "object WORLD", kIntMin, kIntMax);
        ++v.objectCount;
    } else if (key == "state") {
        if (v.stateCount >= 1024)
            throw Velkgen::Tools::ArgumentError("state: a save holds at most 1024 states");
        AnimationState& state = v.states[static_cast<std::size_t>(v.stateCount)];
        state.id = Number(in, "state ID", kIntMin, kIntMax);
        state.state = Number(in, "state STATE", kIntMin, kIntMax);
        state.kind = Number(in, "state KIND", kIntMin, kIntMax);
        ++v.stateCount;
    } else if (key == "world") {
        // This is the same slot that a "variable" line with that index writes, so the later of the
        // two lines holds; only this key limits the value to 1 to 6.
        v.variables[kWorldVariable] = Number(in, "world", 1, 6);
    } else if (key == "subject") {
        const auto character = static_cast<std::size_t>(Number(in, "subject CHARACTER", 0, 255));
        SubjectList& list = v.subjects[character];
        if (list.count >= 16)
            throw Velkgen::Tools::ArgumentError("subject: a character holds at most 16 subjects");
        Subject& subject = list.subjects[static_cast<std::size_t>(list.count)];
        subject.id = Number(in, "subject ID", 0, kIntMax);
        subject.number = Number(in, "subject NUMBER", kIntMin, kIntMax);
        subject.enabled = true;
        ++list.count;
    } else if (key == "chapter") {
        v.chapter = Number(in, "chapter", kIntMin, kIntMax);
    } else if (key == "vue") {
        v.vueId = Number(in, "vue", kIntMin, kIntMax);
    } else if (key == "thumbnail") {
        v.thumbnail = Number(in, "thumbnail", kIntMin, kIntMax);
    } else if (key == "music") {
        v.music = Number(in, "music", kIntMin, kIntMax);
    } else if (key == "cursor") {
        v.cursor = Number(in, "cursor", kIntMin, kIntMax);
    } else {
        throw Velkgen::Tools::ArgumentError("\"" + key + "\" is no key (see the usage)");
    }
    std::string more;
    if (in >> more)
        throw Velkgen::Tools::ArgumentError(key + ": \"" + more + "\" is one word too many");
}

} // namespace

SaveValues ReadSaveDescription(const std::string& text, const std::string& file) {
    SaveValues values = NewGameValues();
    // A save is always in a world, whose files the load reads (its dialogues among them); a game begins
    // in the first.
    values.variables[kWorldVariable] = 1;
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Blank and comment lines count too, so the number matches the one an editor shows.
        ++number;
        // Lines ending in CR LF keep their CR after getline. Other keys would skip it as white
        // space, but musikscript would store it as part of its text.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        try {
            Apply(line, values);
        } catch (const Velkgen::Tools::ArgumentError& e) {
            throw Velkgen::Tools::ArgumentError(Velkgen::Tools::LineReport(file, number, "error", e.what()));
        }
    }
    return values;
}

} // namespace save_tool
