#include "tools/command_line/item_words.h"

namespace Velkgen::Tools {

std::string ItemWordsFault(std::size_t words, std::size_t count, const std::string& usage) {
    return ItemWordsFault(words, count, count, usage);
}

std::string ItemWordsFault(std::size_t words, std::size_t least, std::size_t count,
                           const std::string& usage) {
    if (words >= least && words <= count)
        return {};
    return "expected " + usage + (words > count ? kWordTooMany : "");
}

} // namespace Velkgen::Tools
