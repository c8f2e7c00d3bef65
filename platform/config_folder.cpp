#include "platform/config_folder.h"

#include "platform/backend.h"

namespace platform {

std::string UserConfigFolder() {
    if (const auto xdg = GetEnvironment("XDG_CONFIG_HOME"); xdg && !xdg->empty())
        return *xdg + "/velkgen";
    if (const auto home = GetEnvironment("HOME"); home && !home->empty())
        return *home + "/.config/velkgen";
    return {};
}

} // namespace platform
