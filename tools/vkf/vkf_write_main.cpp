// vkf_write [options] output.vkf
//   --ttf FILE --size PIXELS    glyphs of codes 32-255 from a TrueType face (character-set type 0)
//   --synthetic TYPE --size N   patterned glyphs of N x N pixels for every glyph of type 0, 1 or 2
//   --subtype 0|2 --depth D     pixel coding (subtype 0 takes depth 1, subtype 2 depth 0, 1 or 2)
//   --table                     also write the glyph-offset table (.vki) beside it
//   --pad BYTES                 pad the file with zeros to that size
//   --cut BYTES                 cut the file to that size
//   --max-width N, --line-height N   write these header sizes instead of the true ones
//   --table-offset GLYPH:OFFSET write that offset for the glyph in the table
//   --glyph-rows GLYPH:ROWS     write that row count in the glyph's header
#include "tools/vkf/vkf_writer.h"

#include "platform/font.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: vkf_write (--ttf FILE | --synthetic TYPE) --size N [--subtype 0|2] [--depth D] "
                 "[--table] [--pad N] [--cut N] [--max-width N] [--line-height N] "
                 "[--table-offset G:O] [--glyph-rows G:R] output.vkf\n");
    return 2;
}

constexpr const char* kOptions =
    "--ttf FILE, --synthetic TYPE, --size N, --subtype 0|2, --depth D, --table, --pad N, "
    "--cut N, --max-width N, --line-height N, --table-offset G:O, --glyph-rows G:R";

int Unknown(const std::string& word) {
    std::fprintf(stderr, "vkf_write: unknown option %s (it takes %s)\n", word.c_str(), kOptions);
    return 2;
}

std::pair<std::int32_t, std::int32_t> Pair(const char* text) {
    const char* colon = std::strchr(text, ':');
    return {std::atoi(text), colon != nullptr ? std::atoi(colon + 1) : 0};
}

} // namespace

int main(int argc, char** argv) {
    std::string ttf;
    std::string output;
    int synthetic = -1;
    int size = 0;
    int subtype = 0;
    int depth = -1;
    bool table = false;
    Velkgen::Tools::VkfDamage damage;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--table")
            table = true;
        else if (arg.rfind("--", 0) == 0 && !hasValue)
            return std::string(kOptions).find(arg + " ") == std::string::npos ? Unknown(arg) : Usage();
        else if (arg == "--ttf")
            ttf = argv[++i];
        else if (arg == "--synthetic")
            synthetic = std::atoi(argv[++i]);
        else if (arg == "--size")
            size = std::atoi(argv[++i]);
        else if (arg == "--subtype")
            subtype = std::atoi(argv[++i]);
        else if (arg == "--depth")
            depth = std::atoi(argv[++i]);
        else if (arg == "--pad")
            damage.padTo = std::atoi(argv[++i]);
        else if (arg == "--cut")
            damage.cutAt = std::atoi(argv[++i]);
        else if (arg == "--max-width")
            damage.maxWidth = static_cast<std::int16_t>(std::atoi(argv[++i]));
        else if (arg == "--line-height")
            damage.lineHeight = static_cast<std::int16_t>(std::atoi(argv[++i]));
        else if (arg == "--table-offset")
            damage.tableOffsets.push_back(Pair(argv[++i]));
        else if (arg == "--glyph-rows") {
            const auto [glyph, rows] = Pair(argv[++i]);
            damage.glyphRows.emplace_back(glyph, static_cast<std::int16_t>(rows));
        } else if (arg.rfind("--", 0) == 0) {
            return Unknown(arg);
        } else if (!output.empty()) {
            std::fprintf(stderr, "vkf_write: \"%s\" is one word too many (it takes one output.vkf)\n",
                         arg.c_str());
            return 2;
        } else
            output = arg;
    }
    if (output.empty() || size <= 0 || size > 1000 || (subtype != 0 && subtype != 2) ||
        (ttf.empty() == (synthetic < 0)))
        return Usage();
    if (depth < 0)
        depth = subtype == 0 ? 1 : 0;
    Velkgen::Tools::VkfFont font;
    if (!ttf.empty()) {
        const Velkgen::Tools::VkfFace file(ttf);
        if (!file.TooLarge().empty()) {
            std::fprintf(stderr, "vkf_write: %s\n", file.TooLarge().c_str());
            return 1;
        }
        if (!file.Installed()) {
            std::fprintf(stderr, "vkf_write: %s is no TrueType font\n", ttf.c_str());
            return 1;
        }
        std::unique_ptr<platform::Font> face = file.Create(size);
        if (!face) {
            std::fprintf(stderr, "vkf_write: no face of %d pixels in %s\n", size, ttf.c_str());
            return 1;
        }
        font = Velkgen::Tools::VkfFromTrueType(*face, static_cast<std::uint8_t>(subtype),
                                               static_cast<std::uint8_t>(depth));
    } else {
        font = Velkgen::Tools::VkfSynthetic(
            Velkgen::Tools::VkfGlyphCount(synthetic), static_cast<std::int16_t>(size),
            static_cast<std::uint8_t>(subtype), static_cast<std::uint8_t>(depth));
    }
    if (!Velkgen::Tools::WriteVkf(output, font, table, damage)) {
        std::fprintf(stderr, "vkf_write: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
