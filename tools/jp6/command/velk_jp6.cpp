// velk_jp6: writes a ".jp6" panorama from six PPM faces, one JPEG face from a PPM picture, or a
// damaged copy of a ".jp6" file.
#include "engine/framework/program.h"
#include "tools/command_line/command_line.h"
#include "tools/input_bounds.h"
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
    // Options end at the first argument without a leading "--", and i is left there: Run counts
    // the pictures from that position, so the options have to stand before them.
    for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
        const std::string& a = args[i];
        if (a == "--444") {
            options.subsampled = false;
        } else if (a == "--progressive") {
            options.progressive = true;
        } else if ((a == "--quality" || a == "--restart") && i + 1 < args.size()) {
            // The ++i here takes the value and the loop's own ++i steps past it, so "--quality 90"
            // moves i by two. An option that ends the list has no value to take and drops to the
            // error below.
            const long n = a == "--quality" ? Velkgen::Tools::ArgumentNumber(a, args[++i], 1, 100)
                                            : Velkgen::Tools::ArgumentNumber(a, args[++i], 0, 65535);
            (a == "--quality" ? options.quality : options.restartRows) = static_cast<int>(n);
        } else {
            throw Velkgen::Tools::ArgumentError(
                "unknown option " + a + " (it takes --quality N, --444, --progressive, --restart ROWS)");
        }
    }
    return true;
}

int Run(const std::vector<std::string>& args) {
    if (args.empty())
        return Usage();
    const std::string command = Velkgen::Tools::Choice("mode", args[0], {"jp6", "jpg", "damage"});
    if (args.size() < 2)
        return Usage();
    if (command == "damage") {
        Damage damage;
        if (args.size() < 5)
            return Usage();
        Velkgen::Tools::AtMost(args, 5, "damage KIND FACE IN.jp6 OUT.jp6");
        if (!DamageByName(args[1], damage))
            Velkgen::Tools::Choice("KIND", args[1], {"magic", "size", "cut", "corrupt", "notjpeg", "empty"});
        Velkgen::Tools::ArgumentNumber("FACE", args[2], 0, 5);
        // IN is read whole and damaged before WriteFile opens OUT, so both may be the same path.
        // FACE "3" becomes 3 by its digit, and Damaged tests the range again.
        WriteFile(args[4], Damaged(ReadFile(args[3]), damage, args[2][0] - '0'));
        return 0;
    }
    std::size_t i = 2;
    JpegOptions options;
    ReadOptions(args, i, options);
    // One past the last picture: "jp6 OUT.jp6 --quality 90" leaves i at 4, so six faces make count
    // 10, and fewer arguments print the usage.
    const std::size_t count = i + (command == "jpg" ? 1 : kFaces);
    if (args.size() < count)
        return Usage();
    Velkgen::Tools::AtMost(args, count, command == "jpg" ? "one IN.ppm" : "six faces");
    if (command == "jpg") {
        WriteFile(args[1], EncodeJpeg(Velkgen::HnmTool::ReadPpm(args[i]), options));
        return 0;
    }
    {
        // The six faces are encoded before OUT is opened, so an exception on the last one leaves
        // an earlier OUT as it was. Their order on the command line is their order in the file.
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
    } catch (const Velkgen::Tools::ArgumentError& e) {
        std::fprintf(stderr, "velk_jp6: %s\n", e.what());
        return 2;
    } catch (const Velkgen::Tools::InputTooLarge& e) {
        // The message of InputTooLarge starts with the path, so the tool's name is added here; the
        // writer's own errors already carry it and are printed as they are below. This handler has
        // to stand before the std::exception one, which would take the error too.
        std::fprintf(stderr, "velk_jp6: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
