/*
 * Keeps a table of named export lists inside the process and hands out pointers to its entries as
 * library handles. RegisterLibrary fills the table, LoadLibrary finds an entry and counts a load,
 * GetProcAddress searches the entry's exports and FreeLibrary takes a load back. While the count
 * is above zero the entry can be neither replaced nor removed, so a loaded handle keeps pointing
 * at a live object.
 */
#include "platform/library.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

namespace platform {

struct Library {
    std::string name;
    std::vector<LibraryExport> exports;
    int loads = 0;
};

namespace {

// Keys are lower case: the system's library names are not case-sensitive.
std::string Key(std::string_view name) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

std::map<std::string, std::unique_ptr<Library>>& Registry() {
    static auto* registry = new std::map<std::string, std::unique_ptr<Library>>; // outlives static users
    return *registry;
}

// Compares addresses without reading through the handle, so one whose library was unregistered can
// still be tested. Callers must do this before they look at loads.
bool IsRegistered(LibraryHandle library) {
    for (const auto& [key, entry] : Registry())
        if (entry.get() == library)
            return true;
    return false;
}

} // namespace

bool RegisterLibrary(std::string_view name, std::vector<LibraryExport> exports) {
    // For a new name operator[] inserts an empty slot, hence the null test before loads is read.
    auto& slot = Registry()[Key(name)];
    if (slot && slot->loads > 0)
        return false;
    slot = std::make_unique<Library>(Library{std::string(name), std::move(exports), 0});
    return true;
}

bool UnregisterLibrary(std::string_view name) {
    auto it = Registry().find(Key(name));
    if (it == Registry().end() || it->second->loads > 0)
        return false;
    Registry().erase(it);
    return true;
}

LibraryHandle LoadLibrary(std::string_view name) {
    auto it = Registry().find(Key(name));
    if (it == Registry().end())
        return nullptr;
    ++it->second->loads;
    return it->second.get();
}

LibraryProc GetProcAddress(LibraryHandle library, std::string_view name) {
    if (library == nullptr || !IsRegistered(library) || library->loads == 0)
        return nullptr;
    for (const auto& e : library->exports)
        if (e.name == name)
            return e.proc;
    return nullptr;
}

bool FreeLibrary(LibraryHandle library) {
    if (library == nullptr || !IsRegistered(library) || library->loads == 0)
        return false;
    // At zero the entry stays registered and can be loaded again; only then can it be replaced or
    // removed.
    --library->loads;
    return true;
}

int LibraryLoadCount(std::string_view name) {
    auto it = Registry().find(Key(name));
    return it == Registry().end() ? 0 : it->second->loads;
}

} // namespace platform
