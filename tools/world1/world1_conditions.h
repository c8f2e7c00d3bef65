// A chapter's conditions judged as the game's passes try them: a condition that can never hold, and one
// that holds only when an earlier one of the same pass does, which then runs instead.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Velkgen::World1 {

// The kind of a chapter line as the game's passes tell them apart (a line's blanks passed over first).
enum class ChapterLine { Con, Set, View, Init, FinInit, Tim1, Tim2, Other };

ChapterLine KindOf(const std::string& raw);

// What a condition's places are judged against: the views each zone that sets CLICZONE is in (names in upper
// case, views by number, of every scene file), and the zones a chapter's own commands put in CLICZONE.
struct ChapterPlaces {
    std::map<std::string, std::set<int>> zoneViews;
    std::set<std::string> zonesSet;
};

struct ConditionFault {
    enum class Kind { Never, Shadowed, AnyView };
    Kind kind;
    bool error = true;
    std::size_t line = 0; // the index of the condition's line
    std::string text;
};

// The faults of one chapter's lines; where names another line of it, by its index, as messages show it.
std::vector<ConditionFault> JudgeChapterConditions(const std::vector<std::string>& lines,
                                                   const ChapterPlaces& places,
                                                   const std::function<std::string(std::size_t)>& where);

} // namespace Velkgen::World1
