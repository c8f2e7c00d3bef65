// velk_db DESCRIPTION OUTPUT: writes the scene database (.db) that a text description gives (see
// tools/db/db_description.h for the statements).
#include "tools/db/db_description.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: velk_db DESCRIPTION OUTPUT.db\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "velk_db: cannot read " << argv[1] << '\n';
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const Velkgen::Tools::DbDescriptionResult result = Velkgen::Tools::BuildDbFromDescription(text);
    if (!result.ok) {
        std::cerr << "velk_db: " << argv[1] << ", " << result.error << '\n';
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(result.bytes.data()),
              static_cast<std::streamsize>(result.bytes.size()));
    if (!out) {
        std::cerr << "velk_db: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
