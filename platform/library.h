// Run-time libraries by name, shaped like LoadLibrary, GetProcAddress and FreeLibrary.
//
// The plug-ins the games load by file name are built into the program: each registers its exports
// under the file names it answers to, and a load looks the name up without regard to case, as the
// original system's file names were. Tests register stand-ins that lack an export or fail to start.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// An exported function, to be cast to its real type by the caller (like FARPROC).
using LibraryProc = void (*)();

struct LibraryExport {
    std::string name;
    LibraryProc proc;
};

// A loaded library; null when a load failed.
struct Library;
using LibraryHandle = Library*;

// Makes a library loadable under the name, replacing one of the same name; false (and nothing
// changed) while that one is loaded, so handles into it stay valid.
bool RegisterLibrary(std::string_view name, std::vector<LibraryExport> exports);

// Removes a registered library; false when no such name is registered or it is still loaded.
bool UnregisterLibrary(std::string_view name);

// Loads the library of that name (case-insensitive): its handle, or null when none is registered.
// Each load counts once; the library stays loaded until as many frees.
LibraryHandle LoadLibrary(std::string_view name);

// The export of that name (case-sensitive, as exports are), or null.
LibraryProc GetProcAddress(LibraryHandle library, std::string_view name);

// Gives back one load; false for a null handle or a library that is not loaded.
bool FreeLibrary(LibraryHandle library);

// How many loads of the named library have not been freed (0 when not registered).
int LibraryLoadCount(std::string_view name);

// Casts an export to its function type.
template <typename Function> Function ProcAs(LibraryProc proc) {
    return reinterpret_cast<Function>(proc);
}

// Makes a LibraryExport from a function of any type.
template <typename Function> LibraryExport ExportOf(std::string name, Function* function) {
    return {std::move(name), reinterpret_cast<LibraryProc>(function)};
}

} // namespace platform
