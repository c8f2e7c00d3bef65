// velk_save: writes a save file of the first game from a few block values given as text.
#include "engine/framework/program.h"
#include "tools/save/save_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

const Velkgen::Program Velkgen::kThisProgram = Velkgen::Program::Tolvaren2;

namespace {

int Usage() {
    std::fputs("usage: velk_save [--raw] OUTPUT DESCRIPTION\n"
               "  DESCRIPTION holds one value a line ('#' starts a comment):\n"
               "    scene NAME | chapter N | vue N | thumbnail N | music N | cursor N | yaw RADIANS |\n"
               "    pitch RADIANS | variable INDEX VALUE | flag INDEX VALUE | object ID SPRITE WORLD |\n"
               "    state ID STATE KIND | musikscript TEXT\n"
               "  Objects and states are added in order and counted. With --raw the payload is stored\n"
               "  unpacked, as the older save files are.\n",
               stderr);
    return 2;
}

bool Apply(const std::string& line, save_tool::SaveValues& v) {
    std::istringstream in(line);
    std::string key;
    if (!(in >> key) || key[0] == '#')
        return true;
    long a = 0, b = 0, c = 0;
    if (key == "scene")
        return static_cast<bool>(in >> v.scene);
    if (key == "musikscript") {
        std::getline(in >> std::ws, v.musikScript);
        return true;
    }
    if (key == "yaw")
        return static_cast<bool>(in >> v.yaw);
    if (key == "pitch")
        return static_cast<bool>(in >> v.pitch);
    if (key == "variable" || key == "flag") {
        if (!(in >> a >> b) || a < 0 || a >= (key == "flag" ? 1024 : 300))
            return false;
        (key == "flag" ? v.flags[static_cast<std::size_t>(a)] : v.variables[static_cast<std::size_t>(a)]) =
            static_cast<std::int32_t>(b);
        return true;
    }
    if (key == "object") {
        if (!(in >> a >> b >> c) || v.objectCount >= 90)
            return false;
        v.objects[static_cast<std::size_t>(v.objectCount++)] = {
            static_cast<std::uint8_t>(b), static_cast<std::int32_t>(a), static_cast<std::int32_t>(c)};
        return true;
    }
    if (key == "state") {
        if (!(in >> a >> b >> c) || v.stateCount >= 1024)
            return false;
        v.states[static_cast<std::size_t>(v.stateCount++)] = {
            static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), static_cast<std::int32_t>(c)};
        return true;
    }
    if (!(in >> a))
        return false;
    const auto n = static_cast<std::int32_t>(a);
    if (key == "chapter")
        v.chapter = n;
    else if (key == "vue")
        v.vueId = n;
    else if (key == "thumbnail")
        v.thumbnail = n;
    else if (key == "music")
        v.music = n;
    else if (key == "cursor")
        v.cursor = n;
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bool raw = false;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--raw") == 0) {
        raw = true;
        ++arg;
    }
    if (argc - arg != 2)
        return Usage();
    std::ifstream description(argv[arg + 1]);
    if (!description) {
        std::fprintf(stderr, "velk_save: cannot read %s\n", argv[arg + 1]);
        return 1;
    }
    save_tool::SaveValues values;
    int number = 0;
    for (std::string line; std::getline(description, line);) {
        ++number;
        if (!Apply(line, values)) {
            std::fprintf(stderr, "velk_save: %s:%d: cannot read \"%s\"\n", argv[arg + 1], number,
                         line.c_str());
            return 1;
        }
    }
    const std::vector<std::uint8_t> payload = save_tool::BuildPayload(values);
    if (!save_tool::WriteFile(argv[arg], raw ? payload : save_tool::Pack(payload))) {
        std::fprintf(stderr, "velk_save: cannot write %s\n", argv[arg]);
        return 1;
    }
    return 0;
}
