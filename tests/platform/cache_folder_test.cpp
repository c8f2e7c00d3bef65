// The user's cache and configuration folders: where they lie, and the cache's files written whole
// through a temporary file.
#include "platform/config_folder.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using testing_files::ScopedEnvironment;
using testing_files::TempFolder;
using testing_files::WorkingFolder;

// A relative XDG value is ignored, as desktops do: the folder then does
// not depend on where the program was started.
TEST(CacheFolder, FollowsAnAbsoluteXdgHomeElseHome) {
    using Value = std::optional<std::string>;
    const struct {
        Value xdgCache, xdgConfig, home;
        const char* cache;
        const char* config;
    } cases[] = {
        {"/x/cache", "/x/config", "/home/p", "/x/cache/velkgen", "/x/config/velkgen"},
        {std::nullopt, std::nullopt, "/home/p", "/home/p/.cache/velkgen", "/home/p/.config/velkgen"},
        {"", "", "/home/p", "/home/p/.cache/velkgen", "/home/p/.config/velkgen"},
        {"cache", "config", "/home/p", "/home/p/.cache/velkgen", "/home/p/.config/velkgen"},
        {"./cache", "../config", std::nullopt, "", ""},
        {std::nullopt, std::nullopt, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdgCache.value_or("(unset)") + " " + c.home.value_or("(unset)"));
        ScopedEnvironment cache("XDG_CACHE_HOME", c.xdgCache);
        ScopedEnvironment config("XDG_CONFIG_HOME", c.xdgConfig);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(platform::UserCacheFolder(), c.cache);
        EXPECT_EQ(platform::UserConfigFolder(), c.config);
    }
    ScopedEnvironment cache("XDG_CACHE_HOME", std::nullopt);
    ScopedEnvironment home("HOME", std::nullopt);
    EXPECT_EQ(platform::CacheFileSize("a.zb"), 0u);
    EXPECT_FALSE(platform::WriteCacheFile("a.zb", "x", 1));
}

TEST(CacheFolder, FilesAreWrittenWholeInTheirFolders) {
    TempFolder folder;
    ScopedEnvironment xdg("XDG_CACHE_HOME", folder.Path().string());
    const std::string bytes = "depth";
    ASSERT_TRUE(platform::WriteCacheFile("pz_pirog\\zbf\\pzA10001.zb", bytes.data(), bytes.size()));
    const std::filesystem::path written = folder.Path() / "velkgen/pz_pirog/zbf/pzA10001.zb";
    EXPECT_TRUE(std::filesystem::exists(written));
    EXPECT_FALSE(std::filesystem::exists(written.string() + ".tmp"));
    EXPECT_EQ(platform::CacheFileSize("pz_pirog/zbf/pzA10001.zb"), bytes.size());
    std::string read(bytes.size(), '?');
    EXPECT_TRUE(platform::ReadCacheFile("pz_pirog\\zbf\\pzA10001.zb", read.data(), read.size()));
    EXPECT_EQ(read, bytes);
    std::string longer(9, '?');
    EXPECT_FALSE(platform::ReadCacheFile("pz_pirog\\zbf\\pzA10001.zb", longer.data(), longer.size()));
    // A name that would leave the folder is no cache file.
    EXPECT_FALSE(platform::WriteCacheFile("..\\out.zb", "x", 1));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "out.zb"));
    // A folder that cannot be made: false, nothing left behind.
    std::filesystem::create_directories(folder.Path() / "velkgen");
    { std::ofstream(folder.Path() / "velkgen/blocked") << "file"; }
    EXPECT_FALSE(platform::WriteCacheFile("blocked\\x.zb", "x", 1));
}

// A cache made from a data file stands only while the data file is not newer.
TEST(CacheFolder, ACacheIsOlderThanADataFileWrittenAfterIt) {
    TempFolder folder;
    ScopedEnvironment xdg("XDG_CACHE_HOME", (folder.Path() / "cache").string());
    std::filesystem::create_directories(folder.Path() / "data/Zbf");
    const WorkingFolder working(folder.Path() / "data");
    { std::ofstream("Zbf/render.zbf") << "render"; }
    ASSERT_TRUE(platform::WriteCacheFile("zbf\\render.zb", "c", 1));
    const std::filesystem::path cache = folder.Path() / "cache/velkgen/zbf/render.zb";
    const auto then = std::filesystem::last_write_time(cache);
    std::filesystem::last_write_time("Zbf/render.zbf", then - std::chrono::seconds(5));
    EXPECT_FALSE(platform::CacheFileIsOlderThan("zbf\\render.zb", "zbf\\RENDER.zbf"));
    std::filesystem::last_write_time("Zbf/render.zbf", then + std::chrono::milliseconds(10));
    EXPECT_TRUE(platform::CacheFileIsOlderThan("zbf\\render.zb", "zbf\\RENDER.zbf"));
    // Either file missing: nothing to compare, the caller's size check decides.
    EXPECT_FALSE(platform::CacheFileIsOlderThan("zbf\\other.zb", "zbf\\render.zbf"));
    EXPECT_FALSE(platform::CacheFileIsOlderThan("zbf\\render.zb", "zbf\\other.zbf"));
}

} // namespace
