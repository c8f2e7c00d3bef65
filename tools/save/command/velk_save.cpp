// velk_save: writes a save file of the first game from a few block values given as text.
#include "engine/framework/program.h"
#include "tools/command_line/command_line.h"
#include "tools/description_lines.h"
#include "tools/save/save_writer.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

namespace {

// The 2 returned here is the exit status for a wrong command line, the same as for an
// ArgumentError from the arguments; a description or output file that fails ends with 1.
int Usage() {
    std::fputs(
        "usage: velk_save [--raw] OUTPUT DESCRIPTION\n"
        "  DESCRIPTION holds one value a line ('#' starts a comment):\n"
        "    scene NAME | chapter N | vue N | thumbnail N | music N | cursor N | yaw RADIANS |\n"
        "    pitch RADIANS | world N | variable INDEX VALUE | flag INDEX VALUE |\n"
        "    object ID SPRITE WORLD | state ID STATE KIND | subject CHARACTER ID NUMBER |\n"
        "    musikscript TEXT\n"
        "  world is the variable MONDE (variable 8), 1 to 6: the world whose files the load reads, its\n"
        "  dialogues among them; 1 when not given. Objects, states and subjects are added in order and\n"
        "  counted; INDEX is 0 to 299 for a variable, 0 to 1023 for a flag. What the description leaves\n"
        "  out is as a new game starts. With --raw the payload is stored unpacked, as the older save\n"
        "  files are.\n",
        stderr);
    return 2;
}

} // namespace

// The description is read and checked in full before the output is opened, so an error in it
// leaves a save already at OUTPUT as it was.
int main(int argc, char** argv) {
    std::vector<std::string> words;
    bool raw = false;
    try {
        Velkgen::Tools::CommandLine line(argc, argv);
        raw = line.Flag("--raw");
        words = line.Words("--raw");
        Velkgen::Tools::AtMost(words, 2, "OUTPUT DESCRIPTION");
    } catch (const Velkgen::Tools::ArgumentError& e) {
        std::fprintf(stderr, "velk_save: %s\n", e.what());
        return 2;
    }
    if (words.size() != 2)
        return Usage();
    std::string text;
    try {
        text = description_text::ReadDescriptionFile(words[1]);
    } catch (const description_text::DescriptionFileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const Velkgen::Tools::InputTooLarge& e) {
        std::fprintf(stderr, "velk_save: %s\n", e.what());
        return 1;
    } catch (const std::runtime_error&) {
        // Handlers are tried in order, so this general one comes last: placed first, it would take
        // any of the others that derives from std::runtime_error and lose its message.
        std::fprintf(stderr, "velk_save: cannot read %s\n", words[1].c_str());
        return 1;
    }
    save_tool::SaveValues values;
    try {
        // The file's name goes along only for the error reports, which then name file and line by
        // themselves; that is why they are printed without the program's name.
        values = save_tool::ReadSaveDescription(text, words[1]);
    } catch (const Velkgen::Tools::ArgumentError& e) {
        std::fprintf(stderr, "%s\n", e.what()); // a report about a line of the description
        return 1;
    }
    const std::vector<std::uint8_t> payload = save_tool::BuildPayload(values);
    // Raw output is the bare payload, from the scene name on. Pack puts a header text and the
    // unpacked size before its blocks, so the two forms differ from the first byte.
    if (!save_tool::WriteFile(words[0], raw ? payload : save_tool::Pack(payload))) {
        std::fprintf(stderr, "velk_save: cannot write %s\n", words[0].c_str());
        return 1;
    }
    return 0;
}
