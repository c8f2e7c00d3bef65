// velk_db_render DISC DATABASE FRAMES PATTERN
//
// Draws a 3D database of a data disc headless as the first game draws it, frame after frame with its
// animation, and writes each frame as a PNG picture. DISC is the folder holding "Datas_T2" (for example
// build/world1/disc1); DATABASE is named inside the disc's 3D folder, with its sub-folder (prop\prop.db
// or prop/prop.db); PATTERN names the pictures, %d standing for the frame number.
#include "engine/base/disc.h"
#include "engine/base/paths.h"
#include "engine/base/report.h"
#include "engine/framework/program.h"
#include "engine/tol3d/tol3d.h"
#include "engine/tol3d/tol3d_draw.h"
#include "platform/disc_drives.h"
#include "platform/paths.h"
#include "tools/command_line/command_line.h"
#include "tools/db_render/db_render.h"
#include "tools/input_bounds.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: velk_db_render DISC DATABASE FRAMES PATTERN\n"
                 "  DISC holds Datas_T2 (such as build/world1/disc1); DATABASE is named in its 3D folder\n"
                 "  with its sub-folder (prop/prop.db); FRAMES is 1 to 100000; %%d in PATTERN stands for\n"
                 "  the frame number.\n");
    return 2;
}

// Draws the frames; the exit code.
int Render(const std::string& disc, const std::string& databaseName, long frames,
           const std::string& pattern) {
    using namespace Velkgen;
    // The database's sub-folder of the 3D folder is where its textures are found too.
    std::string database = databaseName;
    for (char& c : database)
        if (c == '/')
            c = '\\';
    const std::size_t slash = database.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? "" : database.substr(0, slash + 1);
    const std::string name = database.substr(folder.size());
    Tools::DbRenderer renderer;
    TolFile_Set_DB_secondary_path(folder.empty() ? nullptr : folder.c_str());
    DataBaseInstance instance;
    const std::string path = TolFile_GetPathDB(name);
    // Refused here, in the tool's words, where the game would go on without it.
    if (const auto file = platform::ResolveDataPath(path)) {
        try {
            Tools::CheckBoundedFile(*file, Tools::input_bounds::kDatabase);
        } catch (const Tools::InputTooLarge& e) {
            std::fprintf(stderr, "velk_db_render: %s\n", e.what());
            return 1;
        } catch (const std::runtime_error&) {
            // The game's reader names what stands there.
        }
    }
    if (!Tol3D_LoadDatabase(path.c_str(), instance, 1)) {
        std::fprintf(stderr, "velk_db_render: %s does not load from %s\n", path.c_str(), disc.c_str());
        return 1;
    }
    // Seen through its own first camera when it has one, as the puzzles that load a database with its
    // camera show it; else through the default camera.
    Tools::UseDatabaseCamera();
    for (long frame = 0; frame < frames; ++frame) {
        renderer.DrawFrame(instance);
        const std::string file = Tools::FrameFileName(pattern, static_cast<int>(frame));
        if (!renderer.WritePng(file)) {
            std::fprintf(stderr, "velk_db_render: cannot write %s\n", file.c_str());
            return 1;
        }
        Tol3D_next_frame(&instance);
    }
    Tol3D_clear(&instance);
    TolFile_Set_DB_secondary_path(nullptr);
    std::printf("velk_db_render: wrote %ld frame%s of %s as %s\n", frames, frames == 1 ? "" : "s",
                databaseName.c_str(), pattern.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    using namespace Velkgen;
    long frames = 0;
    try {
        const std::vector<std::string> words = Tools::CommandLine(argc, argv).Words("");
        if (words.size() < 4)
            return Usage();
        Tools::AtMost(words, 4, "DISC DATABASE FRAMES PATTERN");
        frames = Tools::ArgumentNumber("FRAMES", words[2], 1, 100000);
        // Each frame is a picture of its own: without its number in the name, each would replace the last.
        if (frames > 1 && words[3].find("%d") == std::string::npos)
            throw Tools::ArgumentError("PATTERN " + words[3] + " has no %d for the frame number (" +
                                       std::to_string(frames) + " frames would be written over one file)");
    } catch (const Tools::ArgumentError& e) {
        std::fprintf(stderr, "velk_db_render: %s\n", e.what());
        return 2;
    }
    if (!std::filesystem::is_directory(argv[1])) {
        std::fprintf(stderr, "velk_db_render: DISC %s is not a folder (such as build/world1/disc1)\n",
                     argv[1]);
        return 1;
    }
    setenv("VELKGEN_BACKEND", "headless", 1);
    setenv(platform::kDiscDrivesVariable, argv[1], 1);
    TolFatalHooks fatal;
    fatal.quit = [](int code) { std::exit(code); };
    TolDebug_SetFatalHooks(fatal);
    const bool found = TolCD_ScanDrives() && TolCD_IdentifyDiscs();
    int code = 1;
    if (!found) {
        std::fprintf(
            stderr,
            "velk_db_render: %s is no data disc of the first game (a folder holding Datas_T2 and its "
            "disc's marker, such as build/world1/disc1)\n",
            argv[1]);
    } else {
        TolCD_SelectAnyDisc();
        try {
            code = Render(argv[1], argv[2], frames, argv[4]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velk_db_render: %s\n", e.what());
        }
    }
    TolCD_RestoreAutoRun();
    return code;
}
