// velk_jp6: writes a ".jp6" panorama from six PPM faces, one JPEG face from a PPM picture, or a
// damaged copy of a ".jp6" file.
#include "engine/framework/program.h"
#include "tools/jp6/jp6_writer.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

// The second game's panoramas.
const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Nelom;

namespace {

using namespace Velkgen::Jp6Tool;

int Usage() {
    std::fprintf(stderr, "usage: velk_jp6 jp6 OUT.jp6 [options] FT.ppm BK.ppm UP.ppm DN.ppm LF.ppm RT.ppm\n"
                         "       velk_jp6 jpg OUT.jpg [options] IN.ppm\n"
                         "       velk_jp6 damage KIND FACE IN.jp6 OUT.jp6\n"
                         "options: --quality N (1-100), --444, --progressive, --restart ROWS\n"
                         "kinds: magic, size, cut, corrupt, notjpeg, empty; FACE 0-5\n");
    return 2;
}

// Reads the options from position i on; the rest are file names.
bool ReadOptions(const std::vector<std::string>& args, std::size_t& i, JpegOptions& options) {
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        const std::string& a = args[i];
        if (a == "--444") {
            options.subsampled = false;
        } else if (a == "--progressive") {
            options.progressive = true;
        } else if ((a == "--quality" || a == "--restart") && i + 1 < args.size()) {
            char* end = nullptr;
            const long n = std::strtol(args[++i].c_str(), &end, 10);
            if (*end != '\0' || (a == "--quality" ? n < 1 || n > 100 : n < 0 || n > 65535))
                return false;
            (a == "--quality" ? options.quality : options.restartRows) = static_cast<int>(n);
        } else {
            return false;
        }
    }
    return true;
}

int Run(const std::vector<std::string>& args) {
    if (args.size() < 2)
        return Usage();
    const std::string& command = args[0];
    if (command == "damage") {
        Damage damage;
        if (args.size() != 5 || !DamageByName(args[1], damage) || args[2].size() != 1 || args[2][0] < '0' ||
            args[2][0] > '5')
            return Usage();
        WriteFile(args[4], Damaged(ReadFile(args[3]), damage, args[2][0] - '0'));
        return 0;
    }
    std::size_t i = 2;
    JpegOptions options;
    if (!ReadOptions(args, i, options))
        return Usage();
    if (command == "jpg" && args.size() == i + 1) {
        WriteFile(args[1], EncodeJpeg(Velkgen::HnmTool::ReadPpm(args[i]), options));
        return 0;
    }
    if (command == "jp6" && args.size() == i + kFaces) {
        std::array<Bytes, kFaces> streams;
        for (std::size_t f = 0; f < kFaces; ++f)
            streams[f] = EncodeJpeg(Velkgen::HnmTool::ReadPpm(args[i + f]), options);
        WriteFile(args[1], EncodeJp6(streams));
        return 0;
    }
    return Usage();
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
