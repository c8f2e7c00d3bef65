#include "engine/tol3d/file_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Velkgen {

bool Tol3D_ReadFile(std::string_view path, std::vector<std::uint8_t>& bytes) {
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

TolFileInputStream::TolFileInputStream(std::string_view path) : std::istream(nullptr) {
    buffer_.file = TolFile_Open(path, kTolFileRead);
    rdbuf(&buffer_);
}

TolFileInputStream::~TolFileInputStream() {
    if (buffer_.file != nullptr)
        TolFile_Close(buffer_.file);
}

TolFileInputStream::Buffer::int_type TolFileInputStream::Buffer::underflow() {
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    const std::uint32_t got = file == nullptr ? 0 : TolFile_Read(file, bytes, sizeof bytes);
    if (got == 0)
        return traits_type::eof();
    setg(bytes, bytes, bytes + got);
    return traits_type::to_int_type(*gptr());
}

std::streamsize TolFileInputStream::Buffer::xsgetn(char* to, std::streamsize count) {
    std::streamsize done = 0;
    while (done < count) {
        if (gptr() == egptr() && count - done >= static_cast<std::streamsize>(sizeof bytes)) {
            // Past the buffer: straight into the caller's memory.
            const auto want = static_cast<std::uint32_t>(
                std::min<std::streamsize>(count - done, std::numeric_limits<std::int32_t>::max()));
            const std::uint32_t got = file == nullptr ? 0 : TolFile_Read(file, to + done, want);
            if (got == 0)
                break;
            done += got;
            continue;
        }
        if (underflow() == traits_type::eof())
            break;
        const std::streamsize n = std::min<std::streamsize>(count - done, egptr() - gptr());
        std::memcpy(to + done, gptr(), static_cast<std::size_t>(n));
        setg(eback(), gptr() + n, egptr());
        done += n;
    }
    return done;
}

} // namespace Velkgen
