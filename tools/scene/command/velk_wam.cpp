// velk_wam DESCRIPTION OUTPUT: writes the scene file that a text description gives (see
// tools/scene/wam_description.h for the records and their words).
#include "tools/scene/wam_description.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: velk_wam DESCRIPTION OUTPUT.wam\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "velk_wam: cannot read " << argv[1] << '\n';
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const scene_tool::DescriptionResult result = scene_tool::BuildFromDescription(text);
    if (!result.ok) {
        std::cerr << "velk_wam: " << argv[1] << ", " << result.error << '\n';
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(result.bytes.data(), static_cast<std::streamsize>(result.bytes.size()));
    if (!out) {
        std::cerr << "velk_wam: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
