// hypertext DESCRIPTION OUT.dem [--lf] [--index OUT.dei]: writes the encyclopaedia's page file from a
// plain description of its pages (see hypertext_writer.h), in the game's code page, with CR-LF line ends
// unless --lf is given, and with --index its alphabetical index of the titled pages too.
#include "tools/code_page/code_page.h"
#include "tools/command_line/command_line.h"
#include "tools/description_lines.h"
#include "tools/hypertext/hypertext_writer.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Returns the exit code for a wrong command line, so main can return the call itself. Failures to
// read, parse or write give 1 instead.
int Usage() {
    std::fprintf(
        stderr,
        "usage: hypertext DESCRIPTION OUT.dem [--lf] [--index OUT.dei]\n"
        "  The description is UTF-8; the page file is written in Windows-1252, as the game reads it.\n");
    return 2;
}

} // namespace

// Works in three stages: arguments, reading the description, then parsing and writing. Each has
// its own handlers, so the message and the exit code tell which stage failed.
int main(int argc, char** argv) {
    bool crlf = true;
    std::optional<std::string> index;
    std::vector<std::string> words;
    try {
        Velkgen::Tools::CommandLine line(argc, argv);
        crlf = !line.Flag("--lf");
        index = line.Value("--index");
        words = line.Words("--lf, --index OUT.dei");
        Velkgen::Tools::AtMost(words, 2, "DESCRIPTION OUT.dem");
    } catch (const Velkgen::Tools::ArgumentError& e) {
        std::fprintf(stderr, "hypertext: %s\n", e.what());
        return 2;
    }
    // Both words must be present from here on, because they are taken by index below.
    if (words.size() != 2)
        return Usage();
    const std::string& description = words[0];
    const std::string& out = words[1];
    std::string text;
    try {
        text = description_text::ReadDescriptionFile(description);
    } catch (const description_text::DescriptionFileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const Velkgen::Tools::InputTooLarge& e) {
        std::fprintf(stderr, "hypertext: %s\n", e.what());
        return 1;
    } catch (const std::runtime_error&) {
        // Other runtime errors are reported by the file's name alone; the handlers above come
        // first so that their more precise messages are kept.
        std::fprintf(stderr, "hypertext: cannot read %s\n", description.c_str());
        return 1;
    }
    try {
        // The conversion comes before the parsing, so keys, titles and texts are already in the
        // game's code page when they are written and sorted. Both finish before the output is
        // opened, so a faulty description leaves an existing page file untouched.
        const auto pages = Velkgen::Tools::ParseHyperTextDescription(Velkgen::Tools::Utf8ToWindows1252(text));
        if (!Velkgen::Tools::WriteHyperTextFile(out, pages, crlf)) {
            std::fprintf(stderr, "hypertext: cannot write %s\n", out.c_str());
            return 1;
        }
        // The index is written second: if it fails, the new page file stays on disk although the
        // exit code is 1.
        if (index && !Velkgen::Tools::WriteHyperTextIndex(
                         *index, Velkgen::Tools::HyperTextIndexEntries(pages), crlf)) {
            std::fprintf(stderr, "hypertext: cannot write %s\n", index->c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n",
                     Velkgen::Tools::DescriptionErrorReport("hypertext", description, e.what()).c_str());
        return 1;
    }
    return 0;
}
