// The user's configuration folder, where the programs keep what stands for the system's per-user state:
// the registry file, the settings, the lock files of the single-instance guard.
#pragma once

#include <string>

namespace platform {

// $XDG_CONFIG_HOME/velkgen, else $HOME/.config/velkgen; empty when neither variable is set. No trailing
// '/'. It is made by whoever first writes in it.
std::string UserConfigFolder();

} // namespace platform
