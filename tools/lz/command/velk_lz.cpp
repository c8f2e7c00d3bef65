// velk_lz: packs a file into the second game's packed form (a 4-byte unpacked size, then the stream).
#include "tools/command_line/command_line.h"
#include "tools/input_bounds.h"
#include "tools/lz/lz_writer.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fputs("usage: velk_lz [--literals] INPUT OUTPUT\n"
               "  Packs INPUT with greedy matches (or literals only) into OUTPUT.\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace Velkgen::LzTool;
    // Every wrong use of the command line, whether thrown as an ArgumentError or found by the word
    // count below, ends with exit code 2. A file that cannot be read or written gives 1.
    std::vector<std::string> words;
    LzMode mode = LzMode::Greedy;
    try {
        Velkgen::Tools::CommandLine line(argc, argv);
        mode = line.Flag("--literals") ? LzMode::Literals : LzMode::Greedy;
        words = line.Words("--literals");
        Velkgen::Tools::AtMost(words, 2, "INPUT OUTPUT");
    } catch (const Velkgen::Tools::ArgumentError& e) {
        std::fprintf(stderr, "velk_lz: %s\n", e.what());
        return 2;
    }
    if (words.size() != 2)
        return Usage();
    std::vector<std::uint8_t> bytes;
    try {
        // The input is read whole before the output is opened, so a failed read leaves an existing
        // OUTPUT as it was, and INPUT and OUTPUT may name the same file.
        bytes = Velkgen::Tools::ReadBoundedFile<std::vector<std::uint8_t>>(
            words[0], Velkgen::Tools::input_bounds::kFileToPack);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "velk_lz: %s\n", e.what());
        return 1;
    }
    const std::vector<std::uint8_t> file = PackLzFile(bytes, mode);
    // Opening empties a file that is already there. Binary mode keeps bytes of value 10 from being
    // widened to line ends on Windows.
    std::ofstream out(words[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::fprintf(stderr, "velk_lz: cannot write %s\n", words[1].c_str());
        return 1;
    }
    return 0;
}
