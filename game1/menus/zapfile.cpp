/*
 * Packs a memory buffer into a run-length coded file and unpacks it again. The buffer, its cursor
 * and its size are shared by the steps: when writing, CreateBuffer sets them, CopyData moves the
 * cursor and Save packs the whole buffer; when reading, OpenAndReadHeader takes the size from the
 * file, Unpack fills a new buffer of that size and GetData walks the cursor through it. FreeBuffer
 * resets all three, so its place relative to the header read matters. Damaged files end in a
 * warning and false, misuse of the buffer in a fatal report.
 */
#include "game1/menus/zapfile.h"

#include "engine/base/memory.h"
#include "engine/base/report.h"
#include "engine/media/spr_format.h"
#include "platform/process.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kBufferTag = "ZapFile::CreateBuffer()";
constexpr const char* kFreeTag = "ZapFile::~ZapFile()";
// The pieces in which a load reads the file: a whole load's, and a partial one's (a save's header).
constexpr std::size_t kWholePiece = 64 * 1024;
constexpr std::size_t kPartialPiece = 4 * 1024;

void PutInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
    std::uint8_t bytes[4];
    Velkgen::SprWriteInt32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// A literal block from p: at least 10 bytes (or all that remain), up to the first run of 10 or more equal
// bytes that starts 10 bytes or more after p, or the end.
const std::uint8_t* SaveUnduplicatedBytes(std::vector<std::uint8_t>& out, const std::uint8_t* p,
                                          const std::uint8_t* end) {
    // The first ten bytes go in unexamined, so a run that begins there is only seen from the
    // eleventh byte on: 20 equal bytes become 10 literal ones and a run of 10, while 15 equal
    // bytes stay 15 literal ones, since only 5 follow the tenth.
    const std::uint8_t* q = end - p > kZapFileMinRun ? p + kZapFileMinRun : end;
    while (q < end && CountDuplicatedBytes(q, end) < kZapFileMinRun)
        ++q;
    PutInt32(out, static_cast<std::int32_t>(q - p));
    out.insert(out.end(), p, q);
    return q;
}

// The run block at q: the whole run of equal bytes there, or a count of 0 at the end.
const std::uint8_t* SaveDuplicatedBytes(std::vector<std::uint8_t>& out, const std::uint8_t* q,
                                        const std::uint8_t* end) {
    std::int32_t m = 0;
    std::uint8_t v = 0;
    // At the end the pair still gets its five bytes, count 0 and value 0, because a whole load
    // reads a run block after each literal block. Elsewhere the literal block stopped at a run, so
    // the count is at least 10.
    if (q != end) {
        m = CountDuplicatedBytes(q, end);
        v = *q;
    }
    PutInt32(out, m);
    out.push_back(v);
    return q + m;
}

// The header text as the log shows it: up to its NUL, control bytes as '?'.
std::string Printable(const char* text, std::size_t size) {
    std::string printable;
    // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would
    // show them as '?'.
    for (std::size_t i = 0; i < size && text[i] != '\0'; ++i)
        printable += static_cast<unsigned char>(text[i]) < 0x20 ? '?' : text[i];
    return printable;
}

// Reads the file in large pieces and says at which offset it ended.
class Reader {
public:
    Reader(TolFileHandle file, std::int64_t offset, std::size_t piece)
        : file_(file), offset_(offset), piece_(piece),
          buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(piece)) {}

    std::int64_t Offset() const { return offset_; }

    // Reads count bytes; false when the file ends first.
    bool Read(std::uint8_t* out, std::size_t count) {
        // A request may span several fills. On failure the bytes found so far are already in out
        // and offset_ has moved past them, so it tells where the file ended.
        while (count > 0) {
            if (at_ == held_ && !Fill())
                return false;
            const std::size_t n = std::min(count, held_ - at_);
            std::memcpy(out, buffer_.get() + at_, n);
            at_ += n;
            out += n;
            count -= n;
            // Counts bytes handed out, not bytes fetched, so warnings name the exact place
            // although the buffer reads ahead.
            offset_ += static_cast<std::int64_t>(n);
        }
        return true;
    }

private:
    bool Fill() {
        const std::uint32_t got = TolFile_Read(file_, buffer_.get(), static_cast<std::uint32_t>(piece_));
        at_ = 0;
        held_ = got;
        return got > 0;
    }

    TolFileHandle file_;
    std::int64_t offset_;
    std::size_t piece_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t at_ = 0;
    std::size_t held_ = 0;
};

} // namespace

std::int32_t CountDuplicatedBytes(const std::uint8_t* p, const std::uint8_t* end) {
    if (p >= end)
        return 1;
    const std::uint8_t* q = p + 1;
    while (q < end && *q == *p)
        ++q;
    return static_cast<std::int32_t>(q - p);
}

ZapFile::ZapFile() = default;

ZapFile::~ZapFile() {
    FreeBuffer(kFreeTag);
    CloseFile();
}

void ZapFile::FreeBuffer(const char* tag) {
    if (buffer_ != nullptr)
        mem_free(buffer_, tag);
    buffer_ = nullptr;
    cursor_ = nullptr;
    size_ = 0;
}

void ZapFile::CloseFile() {
    if (file_ != nullptr)
        TolFile_Close(file_);
    file_ = nullptr;
}

void ZapFile::CreateBuffer(std::int32_t n) {
    if (buffer_ != nullptr) {
        TolDebug_Warning("ZapFile::CreateBuffer(%d) : Buffer non NULL", n);
        FreeBuffer(kBufferTag);
    }
    if (n <= 0) {
        // The allocator refuses a block of nothing; a negative size is nothing as well.
        mem_alloc(0, kBufferTag);
        return;
    }
    buffer_ = static_cast<std::uint8_t*>(mem_alloc(static_cast<std::size_t>(n), kBufferTag));
    // size_ and cursor_ are set only after a successful allocation, so after a failure
    // CheckBufferValidity refuses further use.
    if (buffer_ == nullptr)
        return;
    // Bytes that neither CopyData nor a partial load fills are then 0, both in a save and for
    // GetData.
    std::memset(buffer_, 0, static_cast<std::size_t>(n));
    size_ = n;
    cursor_ = buffer_;
}

bool ZapFile::CheckBufferValidity() {
    if (buffer_ == nullptr || size_ == 0 || cursor_ == nullptr) {
        TolDebug_Fatal("ZapFile::CheckBufferValidity()");
        return false;
    }
    return true;
}

bool ZapFile::Advance(const char* who, const void* caller, std::int32_t n) {
    if (!CheckBufferValidity())
        return false;
    // Compares with the bytes left instead of forming cursor_ + n, which could point outside the
    // buffer. With size_ 100 and the cursor at 96, 4 passes and 5 is refused.
    if (n < 0 || n > buffer_ + size_ - cursor_) {
        TolDebug_Fatal("ZapFile::%s(): Overflow (%" PRIXPTR ", %d)", who,
                       reinterpret_cast<std::uintptr_t>(caller), n);
        return false;
    }
    return true;
}

void ZapFile::CopyData(const void* source, std::int32_t n) {
    if (!Advance("CopyData", source, n))
        return;
    if (n > 0)
        std::memmove(cursor_, source, static_cast<std::size_t>(n));
    cursor_ += n;
}

void ZapFile::GetData(void* destination, std::int32_t n) {
    if (!Advance("GetData", destination, n))
        return;
    if (n > 0)
        std::memmove(destination, cursor_, static_cast<std::size_t>(n));
    cursor_ += n;
}

bool ZapFile::Save(const char* path) {
    if (!CheckBufferValidity())
        return false;
    const auto used = static_cast<std::int32_t>(cursor_ - buffer_);
    // A mismatch is only reported: the body below is packed from all size_ bytes, not just the
    // used ones.
    if (used != size_)
        TolDebug_Warning("ZapFile::Save(): %d reserved bytes, %d used bytes !", size_, used);

    // The whole file is packed first, so that it is written in two checked writes.
    std::memset(header_, 0, sizeof header_);
    std::strcpy(header_, kZapFileHeaderText);
    std::vector<std::uint8_t> head(header_, header_ + kZapFileHeaderSize);
    PutInt32(head, size_);
    std::vector<std::uint8_t> body;
    // Ample room: a pair costs 9 bytes beyond its literal bytes, and each pair but the last also
    // drops a run of at least 10, so the body is at most size_ + 9 bytes.
    body.reserve(static_cast<std::size_t>(size_) + static_cast<std::size_t>(size_) / 2 + 16);
    const std::uint8_t* q = buffer_;
    const std::uint8_t* end = buffer_ + size_;
    while (q < end) {
        q = SaveUnduplicatedBytes(body, q, end);
        q = SaveDuplicatedBytes(body, q, end);
    }

    const std::string temp = std::string(path) + kZapFileTempSuffix;
    const platform::UnbrokenWrite unbroken;
    TolFileHandle file = TolFile_Open(temp, kTolFileWrite);
    bool ok = file != nullptr;
    if (ok) {
        // The order matters: both writes, the sync and the close must succeed before the rename
        // replaces the old file. A failed write skips the sync, but not the close.
        ok = TolFile_Write(file, head.data(), static_cast<std::uint32_t>(head.size())) == head.size() &&
             TolFile_Write(file, body.data(), static_cast<std::uint32_t>(body.size())) == body.size() &&
             TolFile_Sync(file);
        // Closed whatever happened; a failed close may have lost what was written.
        ok = TolFile_Close(file) && ok;
        ok = ok && TolFile_Rename(temp, path);
        if (!ok)
            TolFile_Delete(temp);
    }
    if (!ok)
        TolDebug_Warning("ZapFile::Save(%s)", path);
    return ok;
}

bool ZapFile::OpenAndReadHeader(const char* path) {
    size_ = 0;
    if (file_ != nullptr) {
        TolDebug_Warning("ZapFile::OpenAndReadHeader(%s) : file non NULL!", path);
        CloseFile();
    }
    file_ = TolFile_Open(path, kTolFileRead);
    if (file_ == nullptr) {
        failure_ = ZapFileFailure::Open;
        return false;
    }
    // Both refusals below keep this value: a file with another header text counts as Damaged, and
    // Open is left for one that cannot be opened.
    failure_ = ZapFileFailure::Damaged; // until the header is read
    std::uint8_t bytes[kZapFileDataOffset] = {};
    const std::uint32_t got = TolFile_Read(file_, bytes, sizeof bytes);
    std::memcpy(header_, bytes, sizeof header_);
    // The array starts as zeros, so a short read still compares defined bytes. The text is tested
    // before the length, so a foreign file is reported by its text and a cut one only when its
    // text matches.
    if (std::strncmp(header_, kZapFileHeaderText, sizeof header_) != 0) {
        const std::string text = Printable(header_, sizeof header_);
        TolDebug_Warning("ZapFile::OpenAndReadHeader(%s) :%s != %s", path, text.c_str(), kZapFileHeaderText);
        CloseFile();
        return false;
    }
    if (got < sizeof bytes) {
        TolDebug_Warning("ZapFile::OpenAndReadHeader(%s) : fichier tronque a l'offset %u", path, got);
        CloseFile();
        return false;
    }
    // Taken as stored; Unpack tests its range before reserving memory.
    size_ = Velkgen::SprReadInt32(bytes + kZapFileHeaderSize);
    failure_ = ZapFileFailure::None;
    return true;
}

std::int32_t ZapFile::ReadHeaderSize(const char* path) {
    if (!OpenAndReadHeader(path))
        return 0;
    CloseFile();
    return size_;
}

bool ZapFile::Load(const char* path, std::int32_t limit) {
    // Must come before the header is read, since FreeBuffer sets size_ to 0.
    FreeBuffer(kBufferTag);
    if (!OpenAndReadHeader(path))
        return false;
    return LoadOpened(path, limit);
}

bool ZapFile::LoadOpened(const char* path, std::int32_t limit) {
    // Copied first, because FreeBuffer on the next line zeroes the size that OpenAndReadHeader
    // left.
    const std::int32_t n = size_;
    FreeBuffer(kBufferTag);
    failure_ = ZapFileFailure::None;
    if (file_ == nullptr) {
        failure_ = ZapFileFailure::Open;
        return false;
    }
    const bool unpacked = Unpack(path, n, limit);
    CloseFile();
    if (!unpacked) {
        failure_ = ZapFileFailure::Damaged;
        FreeBuffer(kBufferTag);
        return false;
    }
    cursor_ = buffer_;
    return true;
}

bool ZapFile::Unpack(const char* path, std::int32_t n, std::int32_t limit) {
    if (n <= 0 || n > kZapFileMaxSize) {
        TolDebug_Warning("ZapFile::Load(%s) : taille %d refusee a l'offset %d", path, n, kZapFileHeaderSize);
        return false;
    }
    CreateBuffer(n);
    if (buffer_ == nullptr)
        return false;

    std::uint8_t* cursor = buffer_;
    std::uint8_t* const bufferEnd = buffer_ + n;
    // A limit of 0 or less, or one not below n, means the whole file. With limit 48 and n 69288,
    // unpacking stops at 48 while the buffer keeps its full size, the rest staying 0.
    std::uint8_t* const stop = limit > 0 && limit < n ? buffer_ + limit : bufferEnd;
    // A partial load needs little more of the file than the bytes it keeps.
    const bool partial = stop != bufferEnd;
    Reader in(file_, kZapFileDataOffset, partial ? kPartialPiece : kWholePiece);
    const auto cut = [&] {
        TolDebug_Warning("ZapFile::Load(%s) : fichier tronque a l'offset %" PRId64, path, in.Offset());
        return false;
    };
    const auto readCount = [&](std::int32_t* count) {
        // Noted before the read, so that the warning points at the count itself and not past it.
        const std::int64_t at = in.Offset();
        std::uint8_t bytes[4];
        if (!in.Read(bytes, 4))
            return cut();
        *count = Velkgen::SprReadInt32(bytes);
        if (*count < 0) {
            TolDebug_Warning("ZapFile::Load(%s) : compte negatif %d a l'offset %" PRId64, path, *count, at);
            return false;
        }
        return true;
    };

    while (cursor < stop) {
        const std::int64_t pairAt = in.Offset();
        std::int32_t literal = 0;
        if (!readCount(&literal))
            return false;
        std::int32_t take = literal;
        // Going past stop is normal in a partial load; only a count that also passes the buffer's
        // end earns the warning. Either way the copy is cut to the room left.
        if (take > stop - cursor) {
            take = static_cast<std::int32_t>(stop - cursor);
            if (literal > bufferEnd - cursor)
                TolDebug_Warning("LoadUnduplicatedBytes(%s, block at offset %" PRId64 ") : %d bytes !", path,
                                 pairAt, literal);
        }
        if (take > 0 && !in.Read(cursor, static_cast<std::size_t>(take)))
            return cut();
        cursor += take;
        // A partial load ends here: what follows may be the rest of this literal block. A whole one
        // reads the pair's run block, the end of the file, as well.
        if (cursor >= stop && stop != bufferEnd)
            break;

        const std::int64_t runAt = in.Offset();
        std::int32_t run = 0;
        if (!readCount(&run))
            return false;
        std::uint8_t value = 0;
        if (!in.Read(&value, 1))
            return cut();
        // Such a pair would not move the cursor. Refusing it means that each pass of the loop
        // makes progress or ends the load. An empty literal block with a run after it is accepted.
        if (literal == 0 && run == 0) {
            TolDebug_Warning("ZapFile::Load(%s) : bloc vide a l'offset %" PRId64, path, pairAt);
            return false;
        }
        take = run;
        if (take > stop - cursor) {
            take = static_cast<std::int32_t>(stop - cursor);
            if (run > bufferEnd - cursor)
                TolDebug_Warning("LoadDuplicatedBytes(%s, block at offset %" PRId64 ") : %d bytes !", path,
                                 runAt, run);
        }
        // The count may be 0 here, as in the last pair of a file that ends in literal bytes.
        std::memset(cursor, value, static_cast<std::size_t>(take));
        cursor += take;
    }
    return true;
}
