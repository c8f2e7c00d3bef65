// The user's configuration folder, where the programs keep what stands for the system's per-user state:
// the registry file, the settings, the lock files of the single-instance guard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// $XDG_CONFIG_HOME/velkgen, else $HOME/.config/velkgen; empty when neither variable is set. A relative
// XDG value counts as unset. No trailing '/'. It is made by whoever first writes in it.
std::string UserConfigFolder();
// Names once on stderr a configuration folder the game cannot keep its files in (the user's, or the
// game's own in it): a file in its place, a symbolic link's loop, a folder this user cannot write, or
// neither variable set; the game then runs without its lock file, registry and settings there. True when
// there was one to name (now or before).
bool TellUnusableConfigFolder();
// That line ("warning: ..." and its line end), empty when the folder can be used.
const std::string& UnusableConfigFolderLine();

// $XDG_CACHE_HOME/velkgen, else $HOME/.cache/velkgen, as above. For files the programs can make again
// from their data.
std::string UserCacheFolder();

// Files under the cache folder, named as data names are ('\\' or '/' between folders). The size of one
// (0 when it is missing or there is no cache folder); all of its first count bytes; and a file written
// whole or not at all: its folders made, written beside it under ".tmp" and renamed over it.
std::uint64_t CacheFileSize(std::string_view name);
bool ReadCacheFile(std::string_view name, void* buffer, std::size_t count);
bool WriteCacheFile(std::string_view name, const void* buffer, std::size_t count);
// True when the cache file was last written before the data file it was made from (a data name, as the
// file layer resolves it): the data changed since. False when either cannot be found.
bool CacheFileIsOlderThan(std::string_view name, std::string_view dataName);

} // namespace platform
