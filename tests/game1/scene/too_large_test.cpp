// The first game's messages, name definitions and videos at 1.5 GB, 2 GB, 4 GB and 4 GB + 1, sparse: each
// named once with its size and its kind's bound before anything is read, and left out as its warning says.
#include "engine/media/tol_hnm.h"
#include "game1/scene/defname.h"
#include "game1/scene/tol_message.h"
#include "platform/file_bounds.h"
#include "tests/engine/base/base_fixture.h"
#include "tests/support/peak_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace bounds = platform::bounds;

class TooLargeTest : public base_testing::BaseTest {};

TEST_F(TooLargeTest, EachFileIsNamedOnceAndLeftOut) {
    const struct {
        const char* file;
        const char* shown;
        const platform::FileBound& bound;
        std::function<bool()> read;       // true when it was left out as the warning says
        const char* before = "warning: "; // what comes before the warning's words: a fatal report's head
    } rows[] = {
        {"loc/messages.txt", "loc\\messages.txt", bounds::kMessages,
         [] {
             std::vector<char> text;
             return !TolMessage_ReadFile(&text);
         }},
        {"scenar/defnames.con", "scenar\\defnames.con", bounds::kNameDefinitions,
         [] { return LoadDefNames() == nullptr; }, "ERREUR: LoadDefNames(): "},
        {"video.hnm", "video.hnm", bounds::kVideo, [] { return !TolHnm_Open("video.hnm"); }},
    };
    peak_memory::ResetPeak();
    for (const std::uint64_t size : peak_memory::kHugeSizes) {
        for (const auto& row : rows) {
            if (size <= row.bound.bytes)
                continue;
            SCOPED_TRACE(std::string(row.file) + " of " + std::to_string(size) + " bytes");
            fs::create_directories(fs::path(folder_ / row.file).parent_path());
            testing_files::WriteFile(folder_ / row.file, "");
            fs::resize_file(folder_ / row.file, size);
            TolDebug_ForgetDamage();
            TakeStream();
            const int fatals = Fatal().quits;
            EXPECT_TRUE(row.read());
            // A fatal report ends the game: the second read is for those that go on.
            if (Fatal().quits == fatals) {
                EXPECT_TRUE(row.read());
            }
            EXPECT_EQ(TakeStream(),
                      row.before + platform::TooLargeWarning(row.shown, size, row.bound) + "\n");
            EXPECT_EQ(Fatal().quits - fatals, row.bound.needed ? 1 : 0);
            fs::remove(folder_ / row.file);
        }
    }
    EXPECT_LT(peak_memory::PeakBytes(), 256 * peak_memory::kMegabyte);
}

} // namespace
