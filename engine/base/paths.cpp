/*
 * Builds data paths by plain joining: a root, a fixed folder and the name. The install root and
 * the disc root are asked for at each call, so a path built before a disc change keeps the old
 * root. The DB folder is the one part that callers can switch, through state kept here. Nothing
 * checks that a file exists; that shows when the path is opened.
 */
#include "engine/base/paths.h"

#include "engine/base/disc.h"

#include <cstdio>
#include <optional>

namespace {

// Unset and empty differ: unset means the dial folder, an empty text means the 3d folder itself.
std::optional<std::string> g_dbSubFolder;

// Adds no separator, so root and folder must each end with their own backslash or be empty.
std::string Join(std::string_view root, std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(root.size() + folder.size() + name.size());
    path += root;
    path += folder;
    path += name;
    return path;
}

std::string Install(std::string_view folder, std::string_view name) {
    return Join(TolCD_GetInstallPath(), folder, name);
}

std::string DiscRoot() {
    const char* root = TolCD_GetDiscPath();
    return root != nullptr ? root : kTolNoDiscRoot;
}

std::string Disc(std::string_view folder, std::string_view name) {
    return Join(DiscRoot(), folder, name);
}

} // namespace

std::string TolFile_GetPath(std::string_view name) {
    return Join("", "", name);
}
std::string TolFile_GetPathWam(std::string_view name) {
    return Install("wam\\", name);
}
// The leading space lets a report append the result directly, and an empty result leaves no trace
// in the sentence.
std::string TolFile_ShownWam(const char* name) {
    return name != nullptr && *name != '\0' ? " (" + TolFile_GetPathWam(name) + ")" : std::string();
}
std::string TolFile_GetPathMusic(std::string_view name) {
    return Install("music\\", name);
}
std::string TolFile_GetPathSpr(std::string_view name) {
    return Install("spr\\", name);
}
std::string TolFile_GetPathScenar(std::string_view name) {
    return Install("scenar\\", name);
}
std::string TolFile_GetPathSprMenu(std::string_view name) {
    return Install("spr\\menu\\", name);
}
std::string TolFile_GetPathLoc(std::string_view name) {
    return Install("loc\\", name);
}
std::string TolFile_GetPathWarp(std::string_view name) {
    return Disc("datas_t2\\warp\\", name);
}
std::string TolFile_GetPathApc(std::string_view name) {
    return Disc("datas_t2\\apc\\", name);
}
std::string TolFile_GetPathApcMusic(std::string_view name) {
    return Disc("datas_t2\\apc\\music\\", name);
}
std::string TolFile_GetPathApcDial(std::string_view name) {
    return Disc("datas_t2\\apc\\dial\\", name);
}
std::string TolFile_GetPathSpw(std::string_view name) {
    return Disc("datas_t2\\spw\\", name);
}
std::string TolFile_GetPathHnm(std::string_view name) {
    return Disc("datas_t2\\hnm\\", name);
}
std::string TolFile_GetPath3d(std::string_view name) {
    return Disc("datas_t2\\3d\\", name);
}
std::string TolFile_GetPathSpf(std::string_view name) {
    return Disc("datas_t2\\spf\\", name);
}

// With "pz_pirog\" set, the name "a" gives datas_t2\3d\pz_pirog\a behind the disc root; without
// the closing backslash, folder and name would run together.
std::string TolFile_GetPathDB(std::string_view name) {
    if (g_dbSubFolder)
        return Disc("datas_t2\\3d\\" + *g_dbSubFolder, name);
    return Disc("datas_t2\\3d\\dial\\", name);
}

std::string TolFile_GetPathSave(int player, int slot) {
    // Two digits is a minimum width, so player 123 gives TOL123_08.SAV. Even two ints of 11
    // characters each make only 30 characters, well within the buffer.
    char file[64];
    std::snprintf(file, sizeof file, "TOL%02d_%02d.SAV", player, slot);
    return Join("save\\", "", file);
}

const char* TolFile_Set_DB_secondary_path(const char* folder) {
    if (folder == nullptr)
        g_dbSubFolder.reset();
    else
        g_dbSubFolder = folder;
    // The pointer belongs to the stored string and holds only until the sub-folder is next set or
    // cleared.
    return g_dbSubFolder ? g_dbSubFolder->c_str() : nullptr;
}
