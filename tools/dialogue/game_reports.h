// A reader of the first game run by a builder on what it wrote: the warnings and fatal reports the game
// would print, taken as text instead of shown, and a fatal report ending nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Velkgen::Tools {

// The game's report lines ("erreur: ...", "ERREUR: ...") that the call gives, without their line ends.
std::vector<std::string> GameReports(const std::function<void()>& read);

} // namespace Velkgen::Tools
