// Where the scene module's reports go: the rules of the load under way, else the first game's.
#pragma once

#include "engine/scene/wam.h"

[[gnu::format(printf, 1, 2)]] void wam_warning(const char* format, ...);
// A chunk the reader skips (an unknown tag, bytes after the end chunk): to the rules' warnStray when they
// have one, else as wam_warning.
[[gnu::format(printf, 1, 2)]] void wam_stray_warning(const char* format, ...);

// Sends the module's reports to the rules' reporter for its lifetime.
class WamRulesScope {
public:
    explicit WamRulesScope(const WamReaderRules& rules);
    ~WamRulesScope();
    WamRulesScope(const WamRulesScope&) = delete;
    WamRulesScope& operator=(const WamRulesScope&) = delete;

private:
    const WamReaderRules* previous_;
};
