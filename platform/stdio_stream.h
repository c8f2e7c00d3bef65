// A buffered stream shaped like the C library's FILE, over the file layer (file.h), with the text mode
// of the original run-time: a CR-LF pair reads as one LF, every LF written becomes CR-LF, a lone CR
// stays, and no byte ends the file early. Positions are offsets in the file in both modes.
//
// Reads and writes go through a buffer that also keeps a few kilobytes already read, so that reading
// ahead and seeking back a little, as line readers do, costs a copy and no call to the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/file.h"

namespace platform {

// Reads the streams of the process have asked of the system so far.
std::uint64_t StreamSystemReads();

class StdioStream {
public:
    // Opens the named file (a data name, see paths.h) with a mode of the C library: "r" (an existing
    // file, for reading), "w" (created or emptied, for writing), "a" (created when missing, every write
    // at its end), "r+" (an existing file, for both), "a+" (created when missing, for reading, and every
    // write at its end); then "t" for text (the default) or "b" for binary. Null when the mode is none
    // of these or the file does not open (the last system error tells why).
    static std::unique_ptr<StdioStream> Open(std::string_view dataName, std::string_view mode,
                                             FileNames names = FileNames::Data);

    ~StdioStream();
    StdioStream(const StdioStream&) = delete;
    StdioStream& operator=(const StdioStream&) = delete;

    bool IsText() const { return text_; }

    // Reads up to count bytes (after the text mode's translation); fewer at the end of the file or on
    // a failure. 0 when the stream is not open for reading.
    std::size_t Read(void* buffer, std::size_t count);
    // Writes count bytes of the caller's (before the translation); fewer only on a failure. 0 when the
    // stream is not open for writing.
    std::size_t Write(const void* buffer, std::size_t count);
    // Moves to offset from the start (origin 0), the position (1) or the end (2); false for a position
    // before the start or another origin, the position then unchanged.
    bool Seek(std::int64_t offset, int origin);
    // The position, an offset in the file.
    std::int64_t Tell();
    // The file's size in bytes, what waits in the buffer included; -1 on failure.
    std::int64_t Size();
    // Writes what waits in the buffer.
    bool Flush();
    // Writes what waits, then what the system holds of the file to its disk; false when either failed.
    bool Sync();
    // Writes what waits and closes the file; false when either failed. The stream is closed either way.
    bool Close();

private:
    StdioStream() = default;
    std::int64_t Position() const { return start_ + static_cast<std::int64_t>(next_); }
    std::size_t ReadBinary(unsigned char* out, std::size_t count);
    std::size_t ReadText(unsigned char* out, std::size_t count);
    std::size_t Refill();
    bool BeginReading();
    void BeginWriting();

    File file_;             // one descriptor, so reads see what was written ("r+", "a+")
    bool readable_ = false; // "r", "r+" and "a+"
    bool writable_ = false; // "w", "a", "r+" and "a+"
    bool text_ = true;
    bool append_ = false;
    unsigned char* buffer_ = nullptr;
    std::int64_t start_ = 0; // offset in the file of the buffer's first byte
    std::size_t length_ = 0; // bytes read into the buffer
    std::size_t next_ = 0;   // the next byte to read, or the bytes waiting to be written
    bool writing_ = false;
    std::int64_t fileAt_ = 0; // where the descriptor stands, -1 when not known
};

} // namespace platform
