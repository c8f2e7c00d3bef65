// hypertext <description> <out.dem> [--lf]: writes the encyclopaedia's page file from a plain description
// of its pages (see hypertext_writer.h), with CR-LF line ends unless --lf is given.
#include "tools/hypertext/hypertext_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--lf") != 0)) {
        std::fprintf(stderr, "usage: hypertext <description> <out.dem> [--lf]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "hypertext: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        const auto pages = Velkgen::Tools::ParseHyperTextDescription(text.str());
        if (!Velkgen::Tools::WriteHyperTextFile(argv[2], pages, argc != 4)) {
            std::fprintf(stderr, "hypertext: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hypertext: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
