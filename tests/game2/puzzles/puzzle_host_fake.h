// A recording host for the puzzles: every call the puzzle makes on the game is kept as a line, the user
// variables are a small map with the spare record for missing names, and the screen, fonts and shading
// table are those a test gives (none by default).
#pragma once

#include "game2/core/bitmap_font.h"
#include "game2/puzzles/puzzle_host.h"
#include "game2/script/color_table.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace puzzle_testing {

// Removals, sounds, music and scene changes become lines in calls. Cursor and variable writes only
// change fields, so a test reads those directly; the queries answer from fields the test sets.
class RecordingHost : public PuzzleHost {
public:
    Velkgen::CSurface* Screen() override { return screen; }
    void SetCursor(std::int32_t kind, std::int32_t n) override {
        cursorKind = kind;
        cursor = n;
    }
    // The pointer is into selected and lasts only until that string changes. An empty string means
    // nothing is selected, whatever selectedId holds.
    const char* SelectedObject() override { return selected.empty() ? nullptr : selected.c_str(); }
    std::int32_t SelectedObjectId() override { return selected.empty() ? -1 : selectedId; }
    void RemoveSelectedObject() override {
        if (selected.empty())
            return;
        // Recorded before the clear, while the name is still there.
        Record("removeObject " + selected);
        selected.clear();
        selectedId = -1;
    }
    // Looks up without inserting, so reading a missing name does not create it.
    std::int32_t GetVariable(const char* name) override {
        const auto found = variables.find(name);
        return found != variables.end() ? found->second : spare;
    }
    // A test must put a name into variables before the puzzle writes it. Otherwise the value lands
    // in spare, and every missing name then reads it.
    void SetVariable(const char* name, std::int32_t value) override {
        const auto found = variables.find(name);
        if (found != variables.end())
            found->second = value;
        else
            spare = value;
    }
    // On a missing number text is left as it was.
    bool MessageText(std::int32_t n, MbString& text) override {
        const auto found = messages.find(n);
        if (found == messages.end())
            return false;
        text = found->second.c_str();
        return true;
    }
    // Fonts are numbered from 1, so Font(1) is fonts[0]. The range is not checked; without an
    // array every number gives the same own font.
    BitmapFont& Font(std::int32_t n) override { return fonts != nullptr ? fonts[n - 1] : ownFont; }
    ColorTable& Shading() override { return shading != nullptr ? *shading : ownShading; }
    void PlaySound(const char* path) override { Record(std::string("sound ") + path); }
    // PlaySound does not add to playing; a test inserts and removes the full path itself.
    bool IsSoundPlaying(const char* path) override { return playing.count(path) != 0; }
    // The three flags are written without spaces: "music bouclier 111 -1" is loop, crossFade and
    // remember all set, at volume -1.
    void PlayMusic(const char* name, bool loop, bool crossFade, bool remember, std::int32_t volume) override {
        Record(std::string("music ") + name + " " + Flag(loop) + Flag(crossFade) + Flag(remember) + " " +
               std::to_string(volume));
    }
    void PlayAmbient(const char* name, bool lookup, std::int32_t volume) override {
        Record(std::string("ambient ") + name + " " + Flag(lookup) + " " + std::to_string(volume));
    }
    void ClearMusic(bool fade) override { Record(std::string("clearMusic ") + Flag(fade)); }
    std::uint32_t GameTime() override { return time; }
    // Counts 0, 1, 2 and so on from the value a test sets, so draws are predictable.
    std::uint32_t NextRandom() override { return random++; }
    bool GotoScene(const char* path, std::int32_t view, float alpha, float beta) override {
        char line[400];
        // Nine significant digits are enough to tell any two floats apart. A line longer than the
        // buffer is cut off.
        std::snprintf(line, sizeof(line), "gotoScene %s %d %.9g %.9g", path, view, static_cast<double>(alpha),
                      static_cast<double>(beta));
        Record(line);
        return true;
    }

    void Record(const std::string& line) { calls.push_back(line); }
    static const char* Flag(bool b) { return b ? "1" : "0"; }

    // This pointer and the next two are borrowed: the test keeps the objects alive.
    Velkgen::CSurface* screen = nullptr;
    BitmapFont* fonts = nullptr;
    ColorTable* shading = nullptr;
    std::map<std::string, std::int32_t> variables;
    std::map<std::int32_t, std::string> messages;
    std::string selected;
    std::int32_t selectedId = -1;
    std::int32_t spare = 0;
    std::int32_t cursorKind = -1;
    std::int32_t cursor = -1;
    std::uint32_t time = 0;
    std::uint32_t random = 0;
    std::vector<std::string> calls;
    std::set<std::string> playing; // the sounds that still play

private:
    BitmapFont ownFont;
    ColorTable ownShading;
};

} // namespace puzzle_testing
