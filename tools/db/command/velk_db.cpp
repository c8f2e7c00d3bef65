// velk_db DESCRIPTION OUTPUT: writes the scene database (.db) that a text description gives (see
// tools/db/db_description.h for the statements).
#include "tools/command_line/command_line.h"
#include "tools/db/db_description.h"

#include <stdexcept>
#include <string>

int main(int argc, char** argv) {
    return Velkgen::Tools::DescriptionCommand(
        "velk_db", "OUTPUT.db", argc, argv, [](const std::string& text) {
            const Velkgen::Tools::DbDescriptionResult result = Velkgen::Tools::BuildDbFromDescription(text);
            if (!result.ok)
                throw std::runtime_error(result.error);
            return std::string(result.bytes.begin(), result.bytes.end());
        });
}
