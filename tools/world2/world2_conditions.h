// The scripts' conditions judged as the game's interpreter runs them: an "if" or "elif" that can never
// hold, an "elif" that holds only when a branch before it does, an "else" after branches of which one
// always holds, and a clicked name the section's view does not hold.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace Velkgen::World2 {

// What MOUSE_CLICK and MOUSE_OVER can hold in each view, by the view's key (its code's first six
// characters, lower case): the names of its zones and of its scene file's objets, lower case; and the
// names a script's own set line puts there.
struct ClickPlaces {
    std::map<std::string, std::set<std::string>> names;
    std::set<std::string> set;
};

// Judges every branch of the script description. Throws DescriptionError "FILE:LINE: error: ..." at the
// first branch that can never run; a branch that only the game's own state could make run is warned of.
void JudgeScriptConditions(const std::filesystem::path& description, const std::string& text,
                           const ClickPlaces& places, const std::function<void(const std::string&)>& warn);

} // namespace Velkgen::World2
