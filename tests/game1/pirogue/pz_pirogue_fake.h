// The recording host with the 3D layer, the display and the 3D folder's files of the canoe: files held in
// memory, banks told apart by name (and missing ones refused), databases loaded by name with their draws
// logged with the depth surface and the camera centre in force, a camera list of one, the main and second
// depth surfaces, and a draw surface.
#pragma once

#include "game1/puzzles/pz_depth.h"
#include "game1/puzzles/pz_pirogue.h"
#include "tests/game1/puzzles/pz_fake_host.h"

#include <cstdio>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pz_testing {

// Tests fill the maps, sets and flags before a call and read log, draws and faults after it. The
// overrides work through shared state: LoadDatabase records the name that Name later finds, and
// DepthTest sets the surface that DrawDatabase reports. The fields not declared here, such as log,
// faults and bankNames, come from PzFake.
class PirogFake : public PzFake {
public:
    // The key is the exact path string with its backslashes. Plain files, depth renders and the
    // cache share this map, so a file written by FileSave is at once visible to FileSize and
    // FileLoad.
    std::map<std::string, std::vector<std::uint8_t>> files; // by path
    // The keys differ: missingBanks holds the name as passed to LoadBank, missingDatabases the
    // file name without its folders, unreadable the full path. An unreadable file still has a
    // size; only its loading fails.
    std::set<std::string> missingBanks, missingDatabases, unreadable;
    // An entry outlives ClearDatabase, so a draw after the clear is still reported by name.
    std::map<const Velkgen::DataBaseInstance*, std::string> databases; // loaded, by instance
    std::map<std::string, std::pair<int, int>> spriteSizes;            // "bank:sprite" -> width, height
    int defaultWidth = 12, defaultHeight = 8;
    std::vector<std::string> draws; // "name zbuf=main|second|none centre=x,y"
    bool right = false;
    std::int32_t key = 0;
    int configWidth = 640;
    Velkgen::Camera camera;
    bool hasCamera = true;
    Velkgen::CSystemMemorySurface depth[2];
    Velkgen::CSystemMemorySurface screen;
    Velkgen::CSystemMemorySurface* depthTest = nullptr;
    Velkgen::SprBankData* cursorBank = nullptr;
    // Copied into an instance when it is loaded; a later change does not reach instances already
    // loaded.
    float frameCount = 12.0f;

    PirogFake() {
        for (auto& surface : depth)
            surface.Create(640, 480, pz_depth::Format());
        Velkgen::CPixelFormat format;
        format.SetNamed(Velkgen::kFormatR5G6B5);
        screen.Create(640, 480, format);
        camera.SetCenter({320.0f, 240.0f});
    }

    std::string Name(const Velkgen::DataBaseInstance& instance) const {
        const auto found = databases.find(&instance);
        return found != databases.end() ? found->second : "?";
    }
    // Surfaces are told apart by address, not by content; a surface the test made itself reads as
    // "other".
    std::string DepthName(const Velkgen::CSystemMemorySurface* surface) const {
        return surface == nullptr     ? "none"
               : surface == &depth[0] ? "main"
               : surface == &depth[1] ? "second"
                                      : "other";
    }

    bool LoadBank(const char* name, Velkgen::SprBankData** bank) override {
        log.push_back(std::string("bank ") + name);
        // Refused after the log line, so a test sees the attempt too; *bank is left as it was.
        if (missingBanks.count(name) != 0)
            return false;
        *bank = reinterpret_cast<Velkgen::SprBankData*>(&banks_[bankNames.size() % 16]);
        // The handle is only the address of a slot in banks_, a key for bankNames with no bank
        // data behind it, so it must not be read through. Within the sixteen slots, a second load
        // of the same name takes the next slot, not the earlier one.
        bankNames[*bank] = name;
        return true;
    }
    void SetCurseur(Velkgen::SprBankData* bank, int sprite) override {
        PzFake::SetCurseur(bank, sprite);
        cursorBank = bank;
    }
    bool LoadDatabase(const char* path, Velkgen::DataBaseInstance& instance, bool withCamera) override {
        log.push_back(std::string("db ") + path + (withCamera ? " camera" : ""));
        std::string name = path;
        // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
        // is kept as the name.
        name = name.substr(name.find_last_of('\\') + 1);
        if (missingDatabases.count(name) != 0)
            return false;
        // Reached only when the load is accepted: a refused one leaves the instance's earlier
        // name, valid flag and frame count alone.
        databases[&instance] = name;
        instance.valid = 1;
        instance.frameCount = frameCount;
        return true;
    }
    void ClearDatabase(Velkgen::DataBaseInstance& instance) override {
        log.push_back("clear " + Name(instance));
        instance.valid = 0;
    }
    // Recorded only; the valid flags of the instances stay as they are.
    void ClearAllDatabases() override { log.push_back("clear all"); }
    void DrawDatabase(Velkgen::DataBaseInstance& instance) override {
        // The fault does not stop the draw from being logged; the fixture's TearDown then fails
        // the test on a non-empty faults list.
        if (instance.valid == 0)
            faults.push_back("draw of " + Name(instance) + " not loaded");
        char centre[64];
        // The %g format drops trailing zeros: the starting centre prints as "centre=320,240", and
        // tests compare against that form.
        std::snprintf(centre, sizeof centre, " centre=%g,%g", static_cast<double>(camera.CenterX()),
                      static_cast<double>(camera.CenterY()));
        draws.push_back(Name(instance) + " zbuf=" + DepthName(depthTest) + centre);
    }
    void NextFrame(Velkgen::DataBaseInstance& instance) override {
        instance.currentFrame += 1.0f;
        // With the default count of 12, the frame after 11 is 0, so currentFrame stays below
        // frameCount.
        if (instance.currentFrame >= instance.frameCount)
            instance.currentFrame = 0.0f;
    }
    Velkgen::Camera* UseCamera(int index) override { return index == 0 && hasCamera ? &camera : nullptr; }
    void SetNewScreenSize(int width, int height) override {
        log.push_back("size " + std::to_string(width) + "x" + std::to_string(height));
    }
    void EnableRenderWarp800(bool on, const char* reason) override {
        log.push_back(std::string("warp800 ") + (on ? "1 " : "0 ") + reason);
    }
    Velkgen::CSystemMemorySurface* DepthSurface(int which) override { return &depth[which == 0 ? 0 : 1]; }
    void DepthTest(Velkgen::CSystemMemorySurface* surface) override { depthTest = surface; }
    // A render here: width and height as 32-bit words, then the z32 values.
    void LoadZbuffer(const char* path, Velkgen::CSystemMemorySurface& surface) override {
        log.push_back(std::string("zbf ") + path);
        const auto found = files.find(path);
        // A missing file, or one too short for its two size words, leaves the surface untouched;
        // only the log line shows the call.
        if (found == files.end() || found->second.size() < 8)
            return;
        const std::vector<std::uint8_t>& bytes = found->second;
        // Built byte by byte, lowest first, as Render writes them, so neither the alignment of the
        // data nor the machine's byte order matters.
        const auto word = [&bytes](std::size_t at) {
            return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
                   static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
                   static_cast<std::uint32_t>(bytes[at + 3]) << 24;
        };
        const std::uint32_t width = word(0), height = word(4);
        // The width is widened to size_t before multiplying. A 2 by 1 render needs 8 + 2 * 4 = 16
        // bytes; extra bytes at the end are accepted.
        if (bytes.size() < 8 + std::size_t{width} * height * 4)
            return;
        // The surface takes the size given in the file, which need not be the 640 by 480 it was
        // created with.
        surface.Create(width, height, pz_depth::Format());
        Velkgen::SurfaceLock lock(surface, Velkgen::kSurfaceLockWrite);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x)
                reinterpret_cast<std::uint32_t*>(surface.Row(y))[x] =
                    word(8 + (std::size_t{y} * width + x) * 4);
    }
    std::string Path3d(const char* name) override { return std::string("3d\\") + name; }
    void SetDbSecondaryPath(const char* folder) override {
        log.push_back(std::string("secondary ") + (folder != nullptr ? folder : "-"));
    }
    // Zero stands for a missing file and for an empty one alike.
    std::uint32_t FileSize(const char* path) override {
        const auto found = files.find(path);
        return found != files.end() ? static_cast<std::uint32_t>(found->second.size()) : 0;
    }
    bool FileLoad(const char* path, void* buffer, std::uint32_t count) override {
        log.push_back(std::string("read ") + path);
        const auto found = files.find(path);
        if (found == files.end() || unreadable.count(path) != 0)
            return false;
        // A file shorter than count fills only the start of the buffer and the load still
        // succeeds; the rest keeps its old bytes.
        std::memcpy(buffer, found->second.data(), std::min<std::size_t>(count, found->second.size()));
        return true;
    }
    bool FileSave(const char* path, const void* buffer, std::uint32_t count) override {
        log.push_back(std::string("write ") + path);
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        files[path].assign(bytes, bytes + count);
        return true;
    }
    // The cache folder is "cache\\" among the files.
    std::uint32_t CacheSize(const char* name) override {
        return FileSize(("cache\\" + std::string(name)).c_str());
    }
    bool CacheLoad(const char* name, void* buffer, std::uint32_t count) override {
        return FileLoad(("cache\\" + std::string(name)).c_str(), buffer, count);
    }
    bool CacheSave(const char* name, const void* buffer, std::uint32_t count) override {
        const std::string path = "cache\\" + std::string(name);
        // The set holds full paths, "cache" folder included. A refused write returns before
        // FileSave, so it leaves no "write" line in the log.
        if (unwritable.count(path) != 0)
            return false;
        return FileSave(path.c_str(), buffer, count);
    }
    // Consulted by CacheSave only; a direct FileSave to the same path succeeds.
    std::set<std::string> unwritable; // cache files that cannot be written
    // Data files written after their caches.
    bool CacheIsOlderThan(const char*, const char* path) override { return newer.count(path) != 0; }
    // Holds the data file's path; the cache name given to CacheIsOlderThan is ignored.
    std::set<std::string> newer;
    void LoadPicture(const char* name, Velkgen::CSystemMemorySurface& surface) override {
        log.push_back(std::string("picture ") + name);
        surface.Create(640, 480, screen.format);
    }
    Velkgen::CSurface* DrawSurface() override { return &screen; }
    void Flip() override { log.push_back("flip"); }
    Velkgen::SprBankData* CursorBank() override { return cursorBank; }
    void AffCurseur(int x, int y) override {
        log.push_back("aff curseur " + std::to_string(x) + " " + std::to_string(y));
    }
    void SprSize(const Velkgen::SprBankData* bank, int sprite, int* width, int* height) override {
        // An unknown bank and an unlisted sprite both end at spriteSizes.end(), so one test below
        // picks the default size for either.
        const auto name = bankNames.find(bank);
        const auto size = name != bankNames.end()
                              ? spriteSizes.find(name->second + ":" + std::to_string(sprite))
                              : spriteSizes.end();
        *width = size != spriteSizes.end() ? size->second.first : defaultWidth;
        *height = size != spriteSizes.end() ? size->second.second : defaultHeight;
    }
    // The flag stays up until the puzzle clears it, as does the key below.
    bool RightClicFlag() override { return right; }
    void ClearRightClicFlag() override { right = false; }
    std::int32_t LastKey() override { return key; }
    void ClearLastKey() override { key = 0; }
    int ConfiguredScreenWidth() override { return configWidth; }

    // A render file for this fake: the sizes, then the values.
    static std::vector<std::uint8_t> Render(std::uint32_t width, std::uint32_t height,
                                            const std::vector<std::uint32_t>& values) {
        std::vector<std::uint8_t> bytes;
        const auto put = [&bytes](std::uint32_t v) {
            // Lowest byte first: 0x01020304 goes out as 04 03 02 01. The number of values is not
            // checked against the sizes, and LoadZbuffer ignores a render with too few.
            for (int s = 0; s < 32; s += 8)
                bytes.push_back(static_cast<std::uint8_t>(v >> s));
        };
        put(width);
        put(height);
        for (const std::uint32_t v : values)
            put(v);
        return bytes;
    }

private:
    std::uint64_t banks_[16] = {};
};

} // namespace pz_testing
