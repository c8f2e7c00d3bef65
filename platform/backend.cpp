/*
 * Reads environment variables and settles the run's back end at the first call, held in a
 * function-local static, so a later change of the setting has no effect.
 */
#include "platform/backend.h"

#include "platform/clock.h"
#include "platform/date_setting.h"
#include "platform/settings.h"

#include <cstdlib>

namespace platform {

std::optional<std::string> GetEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

Backend SelectedBackend() {
    static const Backend backend = [] {
        InstallDateSetting();
        const auto value = ReadSetting("VELKGEN_BACKEND");
        if (value && *value == "headless") {
            VirtualClock::Activate();
            return Backend::Headless;
        }
        // Reached when the setting is absent or is not exactly "headless".
        return Backend::Sdl;
    }();
    return backend;
}

} // namespace platform
