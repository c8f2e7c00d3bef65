// Files of the first game far past what their kind holds, with the program tolvaren2 itself run as a
// child, headless: each is named with its size and its kind's bound, the program ends with the code its
// warning gives (0 when it goes on without the file, 1 when it cannot), a player's file is left as it is
// (the configuration file too, which the game writes at its end), and the program holds far less memory
// than the file.
#include "tests/game1/startup/startup_fixture.h"
#include "tests/support/huge_files.h"

#include <string>

namespace startup_testing {
namespace {

namespace bounds = platform::bounds;

TEST_F(StartupTest, HugeFilesAreNamedAndTheGameDoesWhatItSays) {
    const huge_files::Row rows[] = {
        {"the configuration file", false, "tolvar2.cfg", "tolvar2.cfg", bounds::kConfiguration, 0},
        {"the font list", false, "loc/Font.txt", "loc\\Font.txt", bounds::kFontList, 0},
        {"a font", false, "loc/Arial.ttf", "loc/Arial.ttf", bounds::kTrueTypeFont, 1},
        {"the registry", true, "velkgen/registry.txt", "velkgen/registry.txt", bounds::kRegistry, 0},
        {"the settings file", true, "velkgen/tolvaren2/settings.conf", "velkgen/tolvaren2/settings.conf",
         bounds::kSettings, 0},
    };
    for (const std::uint64_t size : huge_files::kProgramSizes) {
        for (const huge_files::Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " of " + std::to_string(size) + " bytes");
            // The font list names the font of its row, so that the game reads it; else it names none.
            testing_files::WriteFile(
                work_ / "loc/Font.txt",
                &row.bound == &bounds::kTrueTypeFont
                    ? "[Font]\r\nNameID TolFT_Default\r\nName Arial.ttf\r\nHeight 16\r\n[EndFont]\r\n"
                    : "; no font\r\n");
            const std::filesystem::path folder = row.players ? config_ : work_;
            huge_files::Sparse(folder / row.file, size);
            huge_files::ExpectToldAndDone(row, folder, size, Run());
            std::filesystem::remove(folder / row.file);
        }
    }
}

} // namespace
} // namespace startup_testing
