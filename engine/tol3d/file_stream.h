// Data files read through the file layer: whole into memory, or as an input stream for the readers that
// take one.
#pragma once

#include "engine/base/file.h"

#include <cstdint>
#include <istream>
#include <streambuf>
#include <string_view>
#include <vector>

namespace Velkgen {

// The file's bytes; false when it does not open, or holds more than its kind's bound (named then). A read
// that fails gives the bytes that came.
bool Tol3D_ReadFile(std::string_view path, std::vector<std::uint8_t>& bytes,
                    const platform::FileBound& bound = platform::bounds::kDatabase);

// An open file as an input stream, closed with the stream. Small reads come from a buffer; large ones go
// straight to the file.
class TolFileInputStream : public std::istream {
public:
    // Opens the file; Opened() tells whether it did. A file past its kind's bound is named and not opened.
    TolFileInputStream(std::string_view path, const platform::FileBound& bound);
    ~TolFileInputStream() override;
    TolFileInputStream(const TolFileInputStream&) = delete;
    TolFileInputStream& operator=(const TolFileInputStream&) = delete;

    bool Opened() const { return buffer_.file != nullptr; }
    // It opened but was past its kind's bound: named, and left out.
    bool TooLarge() const { return tooLarge_; }
    // The file's size in bytes; 0 when it did not open.
    std::uint32_t Size() const { return Opened() ? TolFile_GetSize(buffer_.file) : 0; }

private:
    bool tooLarge_ = false;
    struct Buffer : std::streambuf {
        TolFileHandle file = nullptr;
        char bytes[4096];

        int_type underflow() override;
        std::streamsize xsgetn(char* to, std::streamsize count) override;
        // Positions, so that a reader can tell how many bytes the file still holds.
        pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override;
        pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
    };
    Buffer buffer_;
};

} // namespace Velkgen
