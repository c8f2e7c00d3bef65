// The path builders of the first game: each puts a data file's folder in front of its name.
//
// Two roots exist. Install paths are relative to the current folder (the install prefix is empty);
// disc paths start with the root of the drive that holds the current data disc ("d:\"). While no disc
// is current, disc paths start with kTolNoDiscRoot, a drive that cannot exist, so that opening them
// fails and the failure is logged. Names are the games' data names: backslashes, any case.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* kTolNoDiscRoot = "?:\\";

std::string TolFile_GetPath(std::string_view name);         // name
std::string TolFile_GetPathWam(std::string_view name);      // wam\name
std::string TolFile_GetPathMusic(std::string_view name);    // music\name
std::string TolFile_GetPathSpr(std::string_view name);      // spr\name
std::string TolFile_GetPathScenar(std::string_view name);   // scenar\name
std::string TolFile_GetPathSprMenu(std::string_view name);  // spr\menu\name
std::string TolFile_GetPathLoc(std::string_view name);      // loc\name
std::string TolFile_GetPathWarp(std::string_view name);     // disc root, datas_t2\warp\name
std::string TolFile_GetPathApc(std::string_view name);      // disc root, datas_t2\apc\name
std::string TolFile_GetPathApcMusic(std::string_view name); // disc root, datas_t2\apc\music\name
std::string TolFile_GetPathApcDial(std::string_view name);  // disc root, datas_t2\apc\dial\name
std::string TolFile_GetPathSpw(std::string_view name);      // disc root, datas_t2\spw\name
std::string TolFile_GetPathHnm(std::string_view name);      // disc root, datas_t2\hnm\name
std::string TolFile_GetPath3d(std::string_view name);       // disc root, datas_t2\3d\name
std::string TolFile_GetPathSpf(std::string_view name);      // disc root, datas_t2\spf\name

// " (wam\name)", for a report about what a scene file holds; empty for a null or empty name (none loaded).
std::string TolFile_ShownWam(const char* name);

// disc root, datas_t2\3d\ and the DB sub-folder when one is set, else datas_t2\3d\dial\; then the name.
std::string TolFile_GetPathDB(std::string_view name);

// save\TOL<player>_<slot>.SAV, two digits each: save\TOL09_08.SAV.
std::string TolFile_GetPathSave(int player, int slot);

// Sets the DB sub-folder (such as "pz_pirog\"), copied; null clears it. Returns the sub-folder now set,
// or null.
const char* TolFile_Set_DB_secondary_path(const char* folder);
