// velk_lz: packs a file into the second game's packed form (a 4-byte unpacked size, then the stream).
#include "tools/lz/lz_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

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
    LzMode mode = LzMode::Greedy;
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "--literals") == 0) {
        mode = LzMode::Literals;
        ++i;
    }
    if (argc - i != 2)
        return Usage();
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "velk_lz: cannot read %s\n", argv[i]);
        return 1;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    const std::vector<std::uint8_t> file = PackLzFile(bytes, mode);
    std::ofstream out(argv[i + 1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::fprintf(stderr, "velk_lz: cannot write %s\n", argv[i + 1]);
        return 1;
    }
    return 0;
}
