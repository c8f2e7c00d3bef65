// nelom_save <out> <chunk>... [--cut <n>]
//   a chunk is TAG (empty), TAG=<hex bytes>, TAG:<int32>,<int32>,... or any of these followed by
//   @<length> for the length written in its head. Tags are four characters; '_' stands for a blank.
#include "tools/nelom_save/nelom_save.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
    return bytes;
}

NelomSave::Chunk Parse(std::string word) {
    std::optional<std::int32_t> length;
    if (const auto at = word.find('@'); at != std::string::npos) {
        length = static_cast<std::int32_t>(std::strtoll(word.c_str() + at + 1, nullptr, 0));
        word.resize(at);
    }
    std::string tag = word.substr(0, 4);
    for (char& c : tag)
        c = c == '_' ? ' ' : c;
    NelomSave::Chunk chunk{tag, {}, length};
    if (word.size() > 5 && word[4] == '=')
        chunk.data = Hex(word.substr(5));
    else if (word.size() > 5 && word[4] == ':') {
        std::vector<std::int32_t> values;
        for (std::size_t p = 5; p < word.size();) {
            char* end = nullptr;
            values.push_back(static_cast<std::int32_t>(std::strtoll(word.c_str() + p, &end, 0)));
            p = static_cast<std::size_t>(end - word.c_str()) + 1;
        }
        chunk.data = NelomSave::Ints(tag, values).data;
    }
    return chunk;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: nelom_save <out> <chunk>... [--cut <n>]\n");
        return 2;
    }
    std::vector<NelomSave::Chunk> chunks;
    long cut = -1;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--cut" && i + 1 < argc)
            cut = std::strtol(argv[++i], nullptr, 10);
        else
            chunks.push_back(Parse(word));
    }
    std::vector<std::uint8_t> bytes = NelomSave::Assemble(chunks);
    if (cut >= 0)
        bytes = NelomSave::Cut(bytes, static_cast<std::size_t>(cut));
    if (!NelomSave::WriteBytes(argv[1], bytes)) {
        std::fprintf(stderr, "nelom_save: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
