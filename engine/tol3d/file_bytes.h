// Whole data files read through the file layer into memory, and an input stream over such bytes for the
// readers that take one.
#pragma once

#include <cstdint>
#include <istream>
#include <span>
#include <streambuf>
#include <string_view>
#include <vector>

namespace Velkgen {

// The file's bytes; false when it does not open. A read that fails gives the bytes that came.
bool Tol3D_ReadFile(std::string_view path, std::vector<std::uint8_t>& bytes);

class MemoryInputStream : public std::istream {
public:
    explicit MemoryInputStream(std::span<const std::uint8_t> bytes);

private:
    struct Buffer : std::streambuf {
        explicit Buffer(std::span<const std::uint8_t> bytes);
        std::streamsize xsgetn(char* to, std::streamsize count) override;
    };
    Buffer buffer_;
};

} // namespace Velkgen
