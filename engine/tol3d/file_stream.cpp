/*
 * Brings files in through the file layer, either whole into a vector or through a stream with a
 * 4096-byte read-ahead buffer. Both ways check the size bound straight after opening and close a
 * file that exceeds it. In the stream, small reads and refills go through the get area, while the
 * seek functions correct the file position for bytes read ahead but not yet consumed.
 */
#include "engine/tol3d/file_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Velkgen {

bool Tol3D_ReadFile(std::string_view path, std::vector<std::uint8_t>& bytes,
                    const platform::FileBound& bound) {
    bytes.clear();
    TolFileHandle file = TolFile_Open(path, kTolFileRead);
    if (file == nullptr)
        return false;
    // Checked before the resize, so a file past its bound costs no allocation.
    if (!TolFile_WithinLimit(file, bound)) {
        TolFile_Close(file);
        return false;
    }
    bytes.resize(TolFile_GetSize(file));
    // The file layer reports a read of nothing.
    if (!bytes.empty())
        bytes.resize(TolFile_Read(file, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    TolFile_Close(file);
    return true;
}

TolFileInputStream::TolFileInputStream(std::string_view path, const platform::FileBound& bound)
    : std::istream(nullptr) {
    buffer_.file = TolFile_Open(path, kTolFileRead);
    if (buffer_.file != nullptr && !TolFile_WithinLimit(buffer_.file, bound)) {
        TolFile_Close(buffer_.file);
        // The null handle makes Opened() false and keeps the destructor from closing the file a
        // second time.
        buffer_.file = nullptr;
        tooLarge_ = true;
    }
    // Attaching the buffer clears the stream's error state even without a file, so callers test
    // Opened(); a read without a file simply meets the end.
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
        // The direct path needs an empty get area, or buffered bytes would be skipped. With 100
        // bytes buffered and 5000 asked for, the first pass copies the 100 and the next asks the
        // file for the remaining 4900.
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

TolFileInputStream::Buffer::pos_type TolFileInputStream::Buffer::seekoff(off_type offset,
                                                                         std::ios_base::seekdir direction,
                                                                         std::ios_base::openmode) {
    const pos_type failed = pos_type(off_type(-1));
    if (file == nullptr)
        return failed;
    const std::int64_t filePosition = TolFile_Tell(file);
    if (filePosition < 0)
        return failed;
    // After a first refill of 4096 bytes with 10 consumed, the file stands at 4096 and the reader
    // at 4096 - 4086 = 10.
    const std::int64_t here = filePosition - (egptr() - gptr()); // the buffer is read ahead
    std::int64_t target = offset;
    if (direction == std::ios_base::cur)
        target += here;
    else if (direction == std::ios_base::end)
        target += TolFile_GetSize(file);
    // A plain position query (offset 0 from the current place) ends here and keeps the buffer.
    if (target == here)
        return pos_type(off_type(here));
    if (target < 0 || target > std::numeric_limits<std::int32_t>::max() ||
        TolFile_Seek(file, static_cast<std::int32_t>(target), 0))
        return failed;
    // Drops the bytes of the old position, so the next read refills from the new one.
    setg(bytes, bytes, bytes);
    return pos_type(off_type(target));
}

TolFileInputStream::Buffer::pos_type TolFileInputStream::Buffer::seekpos(pos_type position,
                                                                         std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

} // namespace Velkgen
