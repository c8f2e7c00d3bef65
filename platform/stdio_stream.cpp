/*
 * A byte stream over one File, with a single buffer that serves either reading or writing at a
 * time. While writing_ is false the buffer holds a copy of the file from start_, with next_ at
 * most length_; while it is true, length_ is 0 and the first next_ bytes wait for Flush.
 * BeginReading and BeginWriting switch between the two, and start_ + next_ is the position in
 * both. fileAt_ tracks the descriptor apart from that position, so PlaceAt can put off a move
 * until the next transfer.
 */
#include "platform/stdio_stream.h"

#include "platform/memory.h"
#include "platform/system_info.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace platform {

namespace {

// Bytes kept before the position when the buffer is refilled, so that a line reader's seek back lands in
// it; and the bytes read at a time behind them.
constexpr std::size_t kHistory = 4096;
constexpr std::size_t kBlock = 16384;
constexpr std::size_t kCapacity = kHistory + kBlock;

std::atomic<std::uint64_t> systemReads{0};

IoResult CountedRead(File& file, void* buffer, std::size_t count) {
    systemReads.fetch_add(1, std::memory_order_relaxed);
    return file.Read(buffer, count);
}

// Moves the descriptor to offset unless it stands there.
bool PlaceAt(File& file, std::int64_t& at, std::int64_t offset) {
    if (at == offset)
        return true;
    at = file.Seek(offset, 0);
    return at == offset;
}

} // namespace

std::uint64_t StreamSystemReads() {
    return systemReads.load(std::memory_order_relaxed);
}

std::unique_ptr<StdioStream> StdioStream::Open(std::string_view dataName, std::string_view mode,
                                               FileNames names) {
    if (mode.empty() || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) {
        SetLastSystemError(EINVAL);
        return nullptr;
    }
    const char kind = mode[0];
    bool update = false, text = true;
    // The letters may come in either order, "r+b" or "rb+"; of several t and b the last holds.
    for (const char c : mode.substr(1)) {
        if (c == '+') {
            update = true;
        } else if (c == 't' || c == 'b') {
            text = c == 't';
        } else {
            SetLastSystemError(EINVAL);
            return nullptr;
        }
    }
    if (kind == 'w' && update) {
        SetLastSystemError(EINVAL);
        return nullptr;
    }

    std::unique_ptr<StdioStream> stream(new (std::nothrow) StdioStream);
    if (stream == nullptr)
        return nullptr;
    stream->text_ = text;
    stream->append_ = kind == 'a';
    stream->readable_ = kind == 'r' || update;
    stream->writable_ = kind != 'r' || update;
    FileMode fileMode = FileMode::Read;
    if (kind == 'r')
        fileMode = update ? FileMode::ReadUpdate : FileMode::Read;
    else if (kind == 'w')
        fileMode = FileMode::Write;
    else
        fileMode = update ? FileMode::ReadAppend : FileMode::Append;
    stream->file_ = File::Open(dataName, fileMode, names);
    if (!stream->file_.IsOpen())
        return nullptr;
    stream->buffer_ = static_cast<unsigned char*>(AllocateBlock(kCapacity, false));
    if (stream->buffer_ == nullptr) {
        SetLastSystemError(ENOMEM);
        return nullptr;
    }
    return stream;
}

// A failed last flush goes unreported here; a caller that must know calls Close first.
StdioStream::~StdioStream() {
    Close();
}

// Keeps at most kHistory bytes before next_ and reads behind what is left. With next_ and length_
// both 20480, 4096 bytes slide to the front, start_ grows by 16384 and 16384 bytes are free.
// Callers have at most one unread byte, so there is room even when nothing is dropped. Gives 0 at
// the end of the file and on failure alike; pointers into buffer_ are stale afterwards.
std::size_t StdioStream::Refill() {
    const std::size_t keepFrom = next_ > kHistory ? next_ - kHistory : 0;
    std::memmove(buffer_, buffer_ + keepFrom, length_ - keepFrom);
    start_ += static_cast<std::int64_t>(keepFrom);
    length_ -= keepFrom;
    next_ -= keepFrom;
    const std::int64_t end = start_ + static_cast<std::int64_t>(length_);
    if (!PlaceAt(file_, fileAt_, end))
        return 0;
    const IoResult got = CountedRead(file_, buffer_ + length_, kCapacity - length_);
    // After a failed read -1 matches no offset, so the next PlaceAt seeks.
    fileAt_ = got.ok ? end + static_cast<std::int64_t>(got.bytes) : -1;
    length_ += got.bytes;
    return got.bytes;
}

bool StdioStream::BeginReading() {
    if (!readable_)
        return false;
    if (writing_) {
        // Flush moves start_ past the bytes written, so reading goes on right behind them. If it
        // fails, this read gives 0, but the stream has left writing all the same.
        const bool flushed = Flush();
        writing_ = false;
        length_ = next_ = 0;
        return flushed;
    }
    return true;
}

void StdioStream::BeginWriting() {
    if (writing_)
        return;
    // Taken before next_ is cleared: with start_ 0, next_ 100 and 16384 bytes read, writing starts
    // at 100 and the read-ahead is dropped.
    start_ = Position();
    length_ = next_ = 0;
    writing_ = true;
}

std::size_t StdioStream::Read(void* buffer, std::size_t count) {
    if (buffer_ == nullptr || !BeginReading())
        return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    return text_ ? ReadText(out, count) : ReadBinary(out, count);
}

std::size_t StdioStream::ReadBinary(unsigned char* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        if (next_ == length_) {
            if (count - done >= kBlock) {
                // Large reads go straight to the caller.
                const std::int64_t at = Position();
                if (!PlaceAt(file_, fileAt_, at))
                    break;
                const IoResult got = CountedRead(file_, out + done, count - done);
                done += got.bytes;
                // These bytes bypass the buffer, so it is left empty with start_ behind them.
                start_ = at + static_cast<std::int64_t>(got.bytes);
                length_ = next_ = 0;
                fileAt_ = got.ok ? start_ : -1;
                break;
            }
            if (Refill() == 0)
                break;
        }
        const std::size_t n = std::min(length_ - next_, count - done);
        std::memcpy(out + done, buffer_ + next_, n);
        next_ += n;
        done += n;
    }
    return done;
}

// Copies up to the next CR, then settles that CR. For "a\r\nb" and count 2 it gives "a" and LF and
// leaves the position at 3. The CR is sought within the bytes still wanted, so out has room for
// what it becomes.
std::size_t StdioStream::ReadText(unsigned char* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        if (next_ == length_ && Refill() == 0)
            break;
        const unsigned char* from = buffer_ + next_;
        const std::size_t span = std::min(length_ - next_, count - done);
        const auto* cr = static_cast<const unsigned char*>(std::memchr(from, '\r', span));
        const std::size_t run = cr != nullptr ? std::size_t(cr - from) : span;
        std::memcpy(out + done, from, run);
        next_ += run;
        done += run;
        if (cr == nullptr)
            continue;
        // The pair may straddle the buffer's end: look at the byte after the CR first.
        if (next_ + 1 == length_)
            Refill();
        // With no byte to be had after it, the CR is given as it stands.
        const bool pair = next_ + 1 < length_ && buffer_[next_ + 1] == '\n';
        out[done++] = pair ? '\n' : '\r';
        next_ += pair ? 2 : 1;
    }
    return done;
}

// A full count may still be waiting in the buffer. When a flush fails, the result is written, the
// bytes passed on by earlier flushes, and not done, which counts those merely buffered.
std::size_t StdioStream::Write(const void* buffer, std::size_t count) {
    if (buffer_ == nullptr || !writable_)
        return 0;
    BeginWriting();
    const auto* in = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    std::size_t written = 0; // of the caller's bytes, known to be in the file
    while (done < count) {
        if (kCapacity - next_ < 2) {
            if (!Flush())
                return written;
            written = done;
        }
        // In text mode one byte of room stays for the CR of a line end.
        std::size_t run = std::min(count - done, kCapacity - next_ - (text_ ? 1 : 0));
        const auto* lf =
            text_ ? static_cast<const unsigned char*>(std::memchr(in + done, '\n', run)) : nullptr;
        if (lf != nullptr)
            run = std::size_t(lf - (in + done));
        std::memcpy(buffer_ + next_, in + done, run);
        next_ += run;
        done += run;
        if (lf != nullptr) {
            // Both bytes fit: with 2 free, run is at most 1, so an LF found there is at 0 and the
            // pair fills the buffer exactly.
            buffer_[next_++] = '\r';
            buffer_[next_++] = '\n';
            ++done;
        }
    }
    return done;
}

bool StdioStream::Flush() {
    if (!writing_ || next_ == 0)
        return true;
    bool ok = append_ || PlaceAt(file_, fileAt_, start_);
    if (ok) {
        const IoResult put = file_.Write(buffer_, next_);
        ok = put.ok;
        // An append does not go to start_, so the place it ended at is asked of the file.
        fileAt_ = append_ ? file_.Seek(0, 1) : (ok ? start_ + std::int64_t(put.bytes) : -1);
        start_ = append_ ? fileAt_ : start_ + std::int64_t(put.bytes);
    }
    // Dropped on failure too, so that Close does not write the same bytes again.
    next_ = 0;
    return ok;
}

bool StdioStream::Sync() {
    if (!writable_)
        return false;
    const bool flushed = Flush();
    // Sync comes first in the expression so that it runs even after a failed flush.
    return file_.Sync() && flushed;
}

std::int64_t StdioStream::Tell() {
    // Until the flush, start_ is where writing began, which need not be where appended bytes land.
    if (writing_ && append_)
        Flush();
    return Position();
}

std::int64_t StdioStream::Size() {
    if (buffer_ == nullptr)
        return -1;
    Flush();
    return file_.Size();
}

bool StdioStream::Seek(std::int64_t offset, int origin) {
    if (buffer_ == nullptr)
        return false;
    std::int64_t base;
    switch (origin) {
    case 0:
        base = 0;
        break;
    case 1:
        base = Tell();
        break;
    case 2:
        base = Size();
        break;
    default:
        base = -1;
        break;
    }
    // A negative base is an unknown origin or a failed Size. With base 100, offset -100 gives 0
    // and -101 is refused; the upper bound is tested before the sum can overflow.
    if (base < 0 || (offset < 0 && -offset > base) || (offset > 0 && offset > INT64_MAX - base)) {
        SetLastSystemError(EINVAL);
        return false;
    }
    const std::int64_t target = base + offset;
    if (writing_) {
        // The waiting bytes belong at the old position, so they go out before start_ changes.
        const bool flushed = Flush();
        writing_ = false;
        start_ = target;
        length_ = next_ = 0;
        return flushed;
    }
    // The end counts as inside: with start_ 1000 and length_ 500, target 1500 sets next_ to 500,
    // and the next refill keeps the history.
    if (target >= start_ && target <= start_ + static_cast<std::int64_t>(length_)) {
        next_ = static_cast<std::size_t>(target - start_);
    } else {
        start_ = target;
        length_ = next_ = 0;
    }
    return true;
}

// A null buffer_ marks the stream closed: a second Close gives true, and Read, Write, Size and
// Seek refuse.
bool StdioStream::Close() {
    if (buffer_ == nullptr)
        return true;
    bool ok = Flush();
    FreeBlock(buffer_);
    buffer_ = nullptr;
    if (file_.IsOpen())
        ok = file_.Close() && ok;
    return ok;
}

} // namespace platform
