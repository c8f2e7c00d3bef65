// hypertext <description> <out.dem> [--lf] [--index <out.dei>]: writes the encyclopaedia's page file from a
// plain description of its pages (see hypertext_writer.h), with CR-LF line ends unless --lf is given, and
// with --index its alphabetical index of the titled pages too.
#include "tools/hypertext/hypertext_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

int main(int argc, char** argv) {
    bool crlf = true;
    const char* index = nullptr;
    bool usage = argc < 3;
    for (int i = 3; i < argc && !usage; ++i) {
        if (std::strcmp(argv[i], "--lf") == 0)
            crlf = false;
        else if (std::strcmp(argv[i], "--index") == 0 && i + 1 < argc)
            index = argv[++i];
        else
            usage = true;
    }
    if (usage) {
        std::fprintf(stderr, "usage: hypertext <description> <out.dem> [--lf] [--index <out.dei>]\n");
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
        if (!Velkgen::Tools::WriteHyperTextFile(argv[2], pages, crlf)) {
            std::fprintf(stderr, "hypertext: cannot write %s\n", argv[2]);
            return 1;
        }
        if (index != nullptr &&
            !Velkgen::Tools::WriteHyperTextIndex(index, Velkgen::Tools::HyperTextIndexEntries(pages), crlf)) {
            std::fprintf(stderr, "hypertext: cannot write %s\n", index);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hypertext: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
