// velk_dialogue: writes a world's dialogue files from a description.
//
//   velk_dialogue DESCRIPTION LANGUAGE_FOLDER SCRIPT_FOLDER [LANGUAGE]
//       dial<LANGUAGE>.txt into the language folder, com<LANGUAGE>.txt and info<LANGUAGE>.txt into the
//       script folder (LANGUAGE "IR" when not given)
//   velk_dialogue --sample INSTALL_ROOT DISC_ROOT
//       the first world's dialogue with its voices and body videos
#include "tools/command_line/command_line.h"
#include "tools/description_lines.h"
#include "tools/dialogue/dialogue_sample.h"
#include "tools/dialogue/dialogue_writer.h"

#include "engine/framework/program.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

namespace {

// A speaker the first world's builder declares with its own dialogues (the sample's H1 and Mara) is
// undeclared in a description written alone: said, since a description written for the builder leaves
// them out.
std::string BuilderCharacterHint(const std::string& fault) {
    DialogueTool::Description sample;
    std::string error;
    if (!DialogueTool::ParseDescription(DialogueTool::SampleDescriptionText(), &sample, &error))
        return {};
    for (const DialogueTool::Character& character : sample.characters)
        if (fault.find(" is spoken by " + character.name + ", whom no perso block declares") !=
            std::string::npos)
            return "; velk_dialogue writes the characters' file alone, so " + character.name +
                   " needs its perso block here too (the first world's builder adds those of its own "
                   "dialogues, H1 and Mara among them, to a description of its item dialogue)";
    return {};
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 4 && std::string(argv[1]) == "--sample") {
            DialogueTool::WriteFirstWorldDialogue(argv[2], argv[3]);
            std::printf("velk_dialogue: wrote the sample dialogue\n");
            return 0;
        }
        if (argc > 5) {
            std::fprintf(stderr,
                         "velk_dialogue: \"%s\" is one word too many (it takes DESCRIPTION LANGUAGE_FOLDER "
                         "SCRIPT_FOLDER [LANGUAGE], or --sample INSTALL_ROOT DISC_ROOT)\n",
                         argv[5]);
            return 2;
        }
        if (argc >= 2 && argv[1][0] == '-' && argv[1][1] == '-' && std::string(argv[1]) != "--sample") {
            std::fprintf(stderr, "velk_dialogue: unknown option %s (it takes --sample)\n", argv[1]);
            return 2;
        }
        if (argc != 4 && argc != 5) {
            std::fprintf(stderr, "usage: velk_dialogue DESCRIPTION LANGUAGE_FOLDER SCRIPT_FOLDER [LANGUAGE]\n"
                                 "       velk_dialogue --sample INSTALL_ROOT DISC_ROOT\n");
            return 2;
        }
        std::string text;
        try {
            text = description_text::ReadDescriptionFile(argv[1]);
        } catch (const description_text::DescriptionFileError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        } catch (const Velkgen::Tools::InputTooLarge& e) {
            std::fprintf(stderr, "velk_dialogue: %s\n", e.what());
            return 1;
        } catch (const std::runtime_error&) {
            std::fprintf(stderr, "velk_dialogue: %s: cannot open\n", argv[1]);
            return 1;
        }
        // Every line the parser refuses is named at once.
        if (const std::vector<std::string> faults = DialogueTool::DescriptionFaults(text); !faults.empty()) {
            for (const std::string& fault : faults)
                std::fprintf(stderr, "%s\n",
                             Velkgen::Tools::DescriptionErrorReport("velk_dialogue", argv[1], fault).c_str());
            return 1;
        }
        DialogueTool::Description description;
        std::string error;
        DialogueTool::ParseDescription(text, &description, &error);
        const std::string language = argc == 5 ? argv[4] : "IR";
        // What the game would refuse when a dialogue starts is refused here, at its line: every fault at
        // once.
        const std::vector<DialogueTool::GameFault> faults =
            DialogueTool::FindGameFaults(description, language);
        for (const DialogueTool::GameFault& fault : faults) {
            const std::string what = fault.what + BuilderCharacterHint(fault.what);
            std::fprintf(stderr, "%s\n",
                         fault.line > 0
                             ? Velkgen::Tools::LineReport(argv[1], fault.line, "error", what).c_str()
                             : ("velk_dialogue: " + std::string(argv[1]) + ": " + what).c_str());
        }
        if (!faults.empty())
            return 1;
        DialogueTool::WriteDialogueFiles(description, argv[2], argv[3], language);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velk_dialogue: %s\n", e.what());
        return 1;
    }
}
