// Data names as the games write them, turned into paths of this system.
//
// The games name their files as on a case-insensitive system with backslashes: "DATAS_T2\Warp\X.HNM",
// "d:\datas_t2\spf\sphex.spr", "save\TOL09_08.SAV". A name that starts with a drive ("d:\") is looked
// up in the folder that stands for that drive (see disc_drives.h); any other name in the current folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The path of the named file or folder on this system. Both '\' and '/' separate components, and each
// component is found without regard to ASCII case; when no entry matches, the rest of the name is kept
// as written (so a new file is created under the name given). "." components are skipped and ".."
// steps back one component. What was found is cached, and a cached path is checked before it is used.
//
// Refused, with nothing returned and the last system error set (so that an open reports it):
// - a ".." that would leave the drive's folder or the current folder (EACCES);
// - a name that starts with a separator but names no drive, that is one outside the data folders
//   (EACCES);
// - a drive that does not stand for a folder, such as "?:\" (ENODEV);
// - a name holding a NUL character (EINVAL).
std::optional<std::string> ResolveDataPath(std::string_view name);

// As ResolveDataPath, except that a name starting with '/' is a path of this system from its root (a
// folder the player named, such as "/media/cdrom"), its components found in the same way.
std::optional<std::string> ResolveDataOrAbsolutePath(std::string_view name);

// Forgets every cached path.
void ClearResolvedPaths();

} // namespace platform
