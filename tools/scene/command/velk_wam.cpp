// velk_wam DESCRIPTION OUTPUT: writes the scene file that a text description gives (see
// tools/scene/wam_description.h for the records and their words).
#include "tools/command_line/command_line.h"
#include "tools/scene/wam_description.h"

#include <stdexcept>
#include <string>

int main(int argc, char** argv) {
    return Velkgen::Tools::DescriptionCommand(
        "velk_wam", "OUTPUT.wam", argc, argv, [](const std::string& text) {
            scene_tool::DescriptionResult result = scene_tool::BuildFromDescription(text);
            if (!result.ok)
                throw std::runtime_error(result.error);
            return std::move(result.bytes);
        });
}
