// The headless window calls around a box: each is recorded in order, with the boxes shown and the
// system cursor's showing and hiding, so that a test sees what came before and after a box.
#pragma once

#include <string>
#include <vector>

namespace platform {

class HeadlessWindowCalls {
public:
    // "minimise", "restore", "raise", "cursor arrow", "cursor window", "cursor shown", "cursor hidden",
    // and "box <caption>" for each message box, since the last reset.
    static std::vector<std::string> Calls();
    static void Reset();
    // Inside the headless back end.
    static void Record(std::string call);
};

} // namespace platform
