// The movie window's reading of a list file: any text gives names without blanks around them, none empty
// and none a comment.
#include "game2/movie/movie_list.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& name : ParseMovieList(text)) {
        if (name.empty() || name.size() > 256 || name.starts_with("//") || name.starts_with(";") ||
            name.front() == ' ' || name.back() == ' ')
            std::abort();
    }
    return 0;
}
