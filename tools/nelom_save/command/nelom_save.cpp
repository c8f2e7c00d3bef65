// nelom_save <out> <chunk>... [--cut <n>]
//   a chunk is TAG (empty), TAG=<hex bytes>, TAG:<int32>,<int32>,... or any of these followed by
//   @<length> for the length written in its head. Tags are four characters; '_' stands for a blank.
#include "tools/nelom_save/nelom_save.h"
#include "platform/hex.h"
#include "tools/command_line/command_line.h"

#include <cstdio>
#include <limits>
#include <string>

namespace {

using Velkgen::Tools::ArgumentError;
using Velkgen::Tools::ArgumentNumber;

constexpr long kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr long kInt32Max = std::numeric_limits<std::int32_t>::max();

int Usage() {
    std::fputs("usage: nelom_save OUTPUT CHUNK... [--cut N]\n"
               "  CHUNK is TAG (empty), TAG=HEX (its bytes, two hex digits each), or TAG:N,N,... (int32\n"
               "  values), any of them followed by @LENGTH for another length in its head. A TAG is four\n"
               "  characters, '_' standing for a blank. --cut N keeps the first N bytes.\n",
               stderr);
    return 2;
}

// Empty text is refused, so "TAG=" is an error and an empty chunk is written as the bare TAG. The
// chunk argument serves the message alone.
std::vector<std::uint8_t> Hex(const std::string& chunk, const std::string& text) {
    const auto bytes = platform::ParseHex(text);
    if (text.empty() || !bytes)
        throw ArgumentError("chunk " + chunk + ": \"" + text + "\" is not bytes in hex (two digits a byte)");
    return *bytes;
}

// Takes the argument apart from its end: first the "@" length, then the tag, then the data behind
// "=" or ":".
NelomSave::Chunk Parse(const std::string& argument) {
    std::string word = argument;
    std::optional<std::int32_t> length;
    // "ABCD=0102@70000" leaves "ABCD=0102" as the word and 70000 as the length for the head, while
    // the data stays two bytes long. The first "@" splits the argument, so a tag cannot contain
    // one.
    if (const auto at = word.find('@'); at != std::string::npos) {
        length = static_cast<std::int32_t>(
            ArgumentNumber("chunk " + argument + ": length", word.substr(at + 1), kInt32Min, kInt32Max));
        word.resize(at);
    }
    if (word.size() < 4 || (word.size() > 4 && word[4] != '=' && word[4] != ':'))
        throw ArgumentError("chunk \"" + argument +
                            "\" is not TAG, TAG=HEX or TAG:N,N,... with a four-character TAG");
    std::string tag = word.substr(0, 4);
    // The blanks are put in after the split, and in the tag alone: "END_" becomes "END ".
    for (char& c : tag)
        c = c == '_' ? ' ' : c;
    NelomSave::Chunk chunk{tag, {}, length};
    if (word.size() > 4 && word[4] == '=') {
        chunk.data = Hex(argument, word.substr(5));
    } else if (word.size() > 4) {
        std::vector<std::int32_t> values;
        std::size_t start = 5;
        while (true) {
            // With no further comma, find gives npos and the minimum turns it into the word's end.
            // For "ABCD:1,-2" the pieces are 5 to 6 and 7 to 9, and the second ends the loop.
            const std::size_t comma = std::min(word.find(',', start), word.size());
            values.push_back(static_cast<std::int32_t>(ArgumentNumber(
                "chunk " + argument + ": value", word.substr(start, comma - start), kInt32Min, kInt32Max)));
            if (comma == word.size())
                break;
            start = comma + 1;
        }
        // Ints is used for its little-endian bytes; the chunk keeps its own tag and the length
        // from "@".
        chunk.data = NelomSave::Ints(tag, values).data;
    }
    return chunk;
}

} // namespace

int main(int argc, char** argv) {
    try {
        Velkgen::Tools::CommandLine line(argc, argv);
        // The default of -1 lies below the accepted range, so it can stand for no --cut, while 0
        // asks for an empty file.
        const long cut = line.Number("--cut", 0, kInt32Max, -1);
        const std::vector<std::string> words = line.Words("--cut N");
        if (words.size() < 2)
            return Usage();
        std::vector<NelomSave::Chunk> chunks;
        for (std::size_t i = 1; i < words.size(); ++i)
            chunks.push_back(Parse(words[i]));
        std::vector<std::uint8_t> bytes = NelomSave::Assemble(chunks);
        // Cut would quietly keep the whole file here, so a count that is too large is refused
        // first. A count equal to the size is accepted and removes nothing.
        if (cut > static_cast<long>(bytes.size()))
            throw ArgumentError("--cut " + std::to_string(cut) + " is past the end of the file (" +
                                std::to_string(bytes.size()) + " bytes)");
        if (cut >= 0)
            bytes = NelomSave::Cut(bytes, static_cast<std::size_t>(cut));
        // The output is opened after all chunks are parsed and the cut is checked, so a bad
        // argument leaves an existing file alone.
        if (!NelomSave::WriteBytes(words[0], bytes)) {
            std::fprintf(stderr, "nelom_save: cannot write %s\n", words[0].c_str());
            return 1;
        }
    } catch (const ArgumentError& e) {
        std::fprintf(stderr, "nelom_save: %s\n", e.what());
        return 2;
    }
    return 0;
}
