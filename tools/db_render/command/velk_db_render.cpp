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
#include "tools/db_render/db_render.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: velk_db_render DISC DATABASE FRAMES PATTERN\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace Velkgen;
    if (argc != 5)
        return Usage();
    char* end = nullptr;
    const long frames = std::strtol(argv[3], &end, 10);
    if (end == argv[3] || *end != '\0' || frames < 1 || frames > 100000)
        return Usage();
    setenv("VELKGEN_BACKEND", "headless", 1);
    setenv(platform::kDiscDrivesVariable, argv[1], 1);
    TolFatalHooks fatal;
    fatal.quit = [](int code) { std::exit(code); };
    TolDebug_SetFatalHooks(fatal);
    if (!TolCD_ScanDrives()) {
        std::fprintf(stderr, "velk_db_render: no data disc in %s\n", argv[1]);
        return 1;
    }
    TolCD_SelectAnyDisc();

    // The database's sub-folder of the 3D folder is where its textures are found too.
    std::string database = argv[2];
    for (char& c : database)
        if (c == '/')
            c = '\\';
    const std::size_t slash = database.find_last_of('\\');
    const std::string folder = slash == std::string::npos ? "" : database.substr(0, slash + 1);
    const std::string name = database.substr(folder.size());
    try {
        Tools::DbRenderer renderer;
        TolFile_Set_DB_secondary_path(folder.empty() ? nullptr : folder.c_str());
        DataBaseInstance instance;
        const std::string path = TolFile_GetPathDB(name);
        if (!Tol3D_LoadDatabase(path.c_str(), instance, 1)) {
            std::fprintf(stderr, "velk_db_render: %s does not load\n", path.c_str());
            return 1;
        }
        for (long frame = 0; frame < frames; ++frame) {
            renderer.DrawFrame(instance);
            const std::string file = Tools::FrameFileName(argv[4], static_cast<int>(frame));
            if (!renderer.WritePng(file)) {
                std::fprintf(stderr, "velk_db_render: cannot write %s\n", file.c_str());
                return 1;
            }
            Tol3D_next_frame(&instance);
        }
        Tol3D_clear(&instance);
        TolFile_Set_DB_secondary_path(nullptr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velk_db_render: %s\n", e.what());
        return 1;
    }
    return 0;
}
