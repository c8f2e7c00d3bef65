/*
 * Reads a whole file into a byte vector, and presents bytes already in memory as an input stream.
 * The stream does not copy its span, so the bytes must outlive it.
 */
#include "engine/tol3d/file_bytes.h"

#include "engine/base/file.h"

#include <algorithm>
#include <cstring>

namespace Velkgen {

bool Tol3D_ReadFile(std::string_view path, std::vector<std::uint8_t>& bytes) {
    // Cleared first, so a failed open leaves no bytes of an earlier file.
    bytes.clear();
    TolFileHandle file = TolFile_Open(path, kTolFileRead);
    if (file == nullptr)
        return false;
    bytes.resize(TolFile_GetSize(file));
    // The file layer reports a read of nothing.
    if (!bytes.empty())
        bytes.resize(TolFile_Read(file, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    TolFile_Close(file);
    return true;
}

MemoryInputStream::Buffer::Buffer(std::span<const std::uint8_t> bytes) {
    // The get area is only read from.
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    // The get area is the whole span and there is no refill, so its end is the end of the stream.
    setg(begin, begin, begin + bytes.size());
}

std::streamsize MemoryInputStream::Buffer::xsgetn(char* to, std::streamsize count) {
    const std::streamsize n = std::min<std::streamsize>(count, egptr() - gptr());
    if (n > 0) {
        std::memcpy(to, gptr(), static_cast<std::size_t>(n));
        setg(eback(), gptr() + n, egptr());
    }
    return n;
}

MemoryInputStream::MemoryInputStream(std::span<const std::uint8_t> bytes)
    : std::istream(nullptr), buffer_(bytes) {
    // buffer_ is constructed after the istream base, so it is attached here; rdbuf also clears the
    // bad state left by the null buffer.
    rdbuf(&buffer_);
}

} // namespace Velkgen
