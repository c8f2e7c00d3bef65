#include "game2/core/data_file.h"

#include "game2/core/format.h"
#include "platform/debug_sink.h"
#include "platform/memory.h"
#include "platform/system_info.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <string>

namespace {

MbString& DiscFolder() {
    static MbString folder;
    return folder;
}

// A block of bytes from the heap, freed at the end of the scope.
class Scratch {
public:
    explicit Scratch(std::size_t bytes) : bytes_(static_cast<char*>(platform::AllocateBlock(bytes, false))) {}
    ~Scratch() { platform::FreeBlock(bytes_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    char* Get() const { return bytes_; }
    // Grows to the given size keeping the first bytes; false (unchanged) when memory ran out.
    bool Grow(std::size_t bytes, std::size_t keep) {
        char* grown = static_cast<char*>(platform::AllocateBlock(bytes, false));
        if (grown == nullptr)
            return false;
        std::memcpy(grown, bytes_, keep);
        platform::FreeBlock(bytes_);
        bytes_ = grown;
        return true;
    }

private:
    char* bytes_;
};

// The first read of a line; lines of the game's text files are shorter.
constexpr std::int32_t kFirstPiece = 64;
// The longest line read at once: a text file's bound (a power of two times the first piece).
constexpr std::int32_t kLongestLine = std::int32_t(platform::bounds::kText);
static_assert(kLongestLine % kFirstPiece == 0 &&
              ((kLongestLine / kFirstPiece) & (kLongestLine / kFirstPiece - 1)) == 0);

// The files WithinLimit has named. With tell, the file is added: true when it was not there yet.
bool TooLargeTold(const std::string& path, bool tell) {
    static std::mutex lock;
    static std::set<std::string> told;
    const std::lock_guard<std::mutex> held(lock);
    return tell ? told.insert(path).second : told.count(path) != 0;
}

std::int32_t ToInt32(std::int64_t value) {
    return value < 0 || value > std::numeric_limits<std::int32_t>::max() ? -1 : std::int32_t(value);
}

// The C library's mode for the flags.
const char* ModeOf(std::int32_t flags) {
    const bool read = (flags & DataFile::OpenRead) != 0, write = (flags & DataFile::OpenWrite) != 0;
    const bool append = (flags & DataFile::OpenAppend) != 0, text = (flags & DataFile::OpenText) != 0;
    if (read && write)
        return append ? (text ? "a+t" : "a+b") : (text ? "r+t" : "r+b");
    if (write)
        return append ? (text ? "at" : "ab") : (text ? "wt" : "wb");
    return text ? "rt" : "rb";
}

} // namespace

const MbString& DataDiscFolder() {
    return DiscFolder();
}
void SetDataDiscFolder(const MbString& folder) {
    DiscFolder() = folder;
}

bool DataFile::Open(const char* path, std::int32_t flags) {
    Close();
    if (path == nullptr)
        return false;
    if ((flags & OpenInMemory) != 0) {
        if ((flags & OpenWrite) != 0 || !Open(path, flags & ~OpenInMemory))
            return false;
        return MoveIntoMemory(0);
    }
    const char* mode = ModeOf(flags);
    // The disc's folder, from "cdrom.ini" or the registry, may be a path from the system's root.
    constexpr auto kNames = platform::FileNames::DataOrAbsolute;
    stream_ = platform::StdioStream::Open(path, mode, kNames);
    path_ = path;
    openError_ = stream_ == nullptr ? platform::GetLastSystemError() : 0;
    if (stream_ == nullptr && !DataDiscFolder().IsEmpty()) {
        path_ = DataDiscFolder() + path;
        stream_ = platform::StdioStream::Open(path_.GetText(), mode, kNames);
        // A file found but refused says more than its absence from the disc.
        if (stream_ == nullptr && openError_ == ENOENT)
            openError_ = platform::GetLastSystemError();
    }
    if (stream_ == nullptr) {
        path_.Empty();
        return false;
    }
    openError_ = 0;
    text_ = (flags & OpenText) != 0;
    if ((flags & (OpenRead | OpenWrite | OpenAppend)) == (OpenRead | OpenAppend) ||
        (flags & (OpenRead | OpenWrite | OpenAppend)) == OpenAppend)
        Seek(0, 2);
    return true;
}

bool DataFile::Open(const char* path, std::int32_t flags, const platform::FileBound& bound) {
    if (!Open(path, flags & ~OpenInMemory))
        return false;
    if (!WithinLimit(bound)) {
        Close();
        openError_ = EFBIG;
        return false;
    }
    return (flags & OpenInMemory) == 0 || LoadIntoMemory();
}

bool DataFile::Close() {
    bool closed = true;
    if (stream_ != nullptr)
        closed = stream_->Close();
    stream_.reset();
    platform::FreeBlock(buffer_);
    buffer_ = nullptr;
    inMemory_ = false;
    size_ = 0;
    position_ = 0;
    return closed;
}

bool DataFile::LoadIntoMemory() {
    if (inMemory_)
        return true;
    if (!IsOpen())
        return false;
    return MoveIntoMemory(Tell());
}

bool DataFile::MoveIntoMemory(std::int32_t position) {
    if (!WithinLimit(kLargestInMemory, "a file read whole")) {
        Close();
        return false;
    }
    const std::int32_t size = GetSize();
    buffer_ = size >= 0 ? static_cast<unsigned char*>(platform::AllocateBlock(std::size_t(size) + 1, false))
                        : nullptr;
    if (buffer_ == nullptr || !stream_->Seek(0, 0)) {
        Close();
        return false;
    }
    size_ = std::int32_t(stream_->Read(buffer_, std::size_t(size)));
    // In text mode the data can be shorter than the file: the position stays inside it.
    position_ = std::clamp(position, 0, size_);
    stream_->Close();
    stream_.reset();
    inMemory_ = true;
    return true;
}

std::int32_t DataFile::Read(void* destination, std::int32_t n) {
    if (!IsOpen() || n <= 0)
        return 0;
    if (inMemory_) {
        n = std::min(n, size_ - position_);
        std::memcpy(destination, buffer_ + position_, std::size_t(n));
        position_ += n;
        return n;
    }
    const std::size_t got = stream_->Read(destination, std::size_t(n));
    if (got < std::size_t(n))
        stream_->Seek(0, 2);
    return std::int32_t(got);
}

std::int32_t DataFile::LineEndLength(std::int32_t at, const char* bytes, std::int32_t index,
                                     std::int32_t got) {
    if (inMemory_) {
        // The memory copy of a text file holds its line ends as LF alone.
        if (text_)
            return 1;
        return at + 1 < size_ && buffer_[at + 1] == '\n' ? 2 : 1;
    }
    if (!text_) {
        if (index + 1 < got)
            return bytes[index + 1] == '\n' ? 2 : 1;
        // The CR was the last byte read: look at the next one.
        unsigned char next = 0;
        return stream_->Seek(at + 1, 0) && stream_->Read(&next, 1) == 1 && next == '\n' ? 2 : 1;
    }
    // The LF read stands for a CR-LF pair or a lone LF: reading it again moves past what is there.
    char lf = 0;
    if (!stream_->Seek(at, 0) || stream_->Read(&lf, 1) != 1)
        return 1;
    return std::max(std::int32_t(stream_->Tell() - at), 1);
}

char* DataFile::ReadLine(char* buffer, std::int32_t n) {
    if (!IsOpen() || buffer == nullptr)
        return nullptr;
    buffer[0] = '\0';
    if (n <= 0)
        return nullptr;
    // Positions are int32: nothing past the largest is read.
    const std::int32_t start = Tell();
    if (start < 0)
        return nullptr;
    n = std::min(n, std::numeric_limits<std::int32_t>::max() - 2 - start);
    // Read in growing pieces up to n bytes: the line is the same as from one read of n bytes, and a
    // short line costs a short read.
    std::int32_t got = 0, piece = kFirstPiece;
    const char* end = nullptr;
    while (end == nullptr && got < n) {
        const std::int32_t want = std::min(piece, n - got);
        const std::int32_t read = Read(buffer + got, want);
        end = static_cast<const char*>(std::memchr(buffer + got, LineEnd(), std::size_t(read)));
        got += read;
        if (read < want)
            break;
        piece = std::min(piece, std::numeric_limits<std::int32_t>::max() / 2) * 2;
    }
    if (got == 0)
        return nullptr;
    const std::int32_t length = end != nullptr ? std::int32_t(end - buffer) : got;
    const std::int32_t next =
        start + length + (end != nullptr ? LineEndLength(start + length, buffer, length, got) : 0);
    buffer[length] = '\0';
    // In memory the end itself is refused: the read has left the position there already.
    Seek(next, 0);
    return buffer;
}

bool DataFile::ReadLine(MbString& line, std::int32_t n) {
    if (n != -1) {
        if (n < 0)
            return false;
        Scratch buffer(std::size_t(n) + 1);
        if (buffer.Get() == nullptr || ReadLine(buffer.Get(), n) == nullptr)
            return false;
        line = buffer.Get();
        return true;
    }
    // A line of any length: read in growing pieces until a line end or the end of the file. One longer
    // than any text file holds comes in pieces of that length, and positions are int32: nothing past the
    // largest is read.
    std::size_t capacity = kFirstPiece;
    Scratch buffer(capacity + 1);
    const std::int32_t start = Tell();
    if (start < 0 || start > std::numeric_limits<std::int32_t>::max() - 2 - kLongestLine) {
        line = "";
        return false;
    }
    std::int32_t got = 0, length = -1;
    while (buffer.Get() != nullptr && IsOpen()) {
        const std::int32_t piece = std::int32_t(capacity) - got;
        const std::int32_t read = Read(buffer.Get() + got, piece);
        const auto* end =
            static_cast<const char*>(std::memchr(buffer.Get() + got, LineEnd(), std::size_t(read)));
        got += read;
        if (end != nullptr) {
            length = std::int32_t(end - buffer.Get());
            break;
        }
        if (read < piece || capacity >= std::size_t(kLongestLine))
            break;
        if (!buffer.Grow(capacity * 2 + 1, std::size_t(got))) {
            Seek(start, 0);
            return false;
        }
        capacity *= 2;
    }
    if (got == 0) {
        line = "";
        return false;
    }
    if (length < 0)
        length = got;
    const std::int32_t next =
        start + length + (length < got ? LineEndLength(start + length, buffer.Get(), length, got) : 0);
    buffer.Get()[length] = '\0';
    Seek(next, 0);
    line = buffer.Get();
    return true;
}

std::int32_t DataFile::Write(const void* source, std::int32_t n) {
    if (inMemory_ || stream_ == nullptr || n <= 0)
        return 0;
    return std::int32_t(stream_->Write(source, std::size_t(n)));
}

bool DataFile::Flush() {
    return !inMemory_ && stream_ != nullptr && stream_->Flush();
}

bool DataFile::Sync() {
    return !inMemory_ && stream_ != nullptr && stream_->Sync();
}

std::int32_t DataFile::WriteChunk(const char tag[4], std::int32_t length, const void* data) {
    if (!IsOpen() || inMemory_)
        return 1;
    unsigned char head[8];
    std::memcpy(head, tag, 4);
    const auto bits = static_cast<std::uint32_t>(length);
    for (int i = 0; i < 4; ++i)
        head[4 + i] = static_cast<unsigned char>(bits >> (8 * i));
    if (Write(head, 8) != 8)
        return 3;
    if (length > 0 && Write(data, length) != length)
        return 3;
    return 0;
}

std::int32_t DataFile::ReadChunk(char tag[4], std::int32_t& length, void* buffer) {
    if (!IsOpen())
        return 1;
    unsigned char head[8];
    if (Read(head, 8) != 8)
        return 2;
    std::memcpy(tag, head, 4);
    const std::uint32_t room = static_cast<std::uint32_t>(length);
    const std::uint32_t size =
        static_cast<std::uint32_t>(head[4]) | static_cast<std::uint32_t>(head[5]) << 8 |
        static_cast<std::uint32_t>(head[6]) << 16 | static_cast<std::uint32_t>(head[7]) << 24;
    length = static_cast<std::int32_t>(size);
    if (size > room)
        return 4;
    if (size > 0 && Read(buffer, static_cast<std::int32_t>(size)) != static_cast<std::int32_t>(size))
        return 2;
    return 0;
}

std::int32_t DataFile::Printf(const char* format, ...) {
    if (inMemory_ || stream_ == nullptr)
        return 0;
    va_list arguments;
    va_start(arguments, format);
    char* text = FormatNew(format, arguments);
    va_end(arguments);
    const std::int32_t written = text != nullptr ? Write(text, std::int32_t(std::strlen(text))) : 0;
    platform::FreeBlock(text);
    return written;
}

std::int32_t DataFile::Seek(std::int32_t offset, std::int32_t origin) {
    if (!IsOpen())
        return -1;
    if (inMemory_) {
        std::int64_t target = offset;
        if (origin == 1)
            target += position_;
        else if (origin == 2)
            target += size_;
        else if (origin != 0)
            return -1;
        if (target < 0 || target >= size_)
            return -1;
        position_ = std::int32_t(target);
        return position_;
    }
    if (origin < 0 || origin > 2 || !stream_->Seek(offset, origin))
        return -1;
    return Tell();
}

std::int32_t DataFile::Tell() {
    if (!IsOpen())
        return -1;
    return inMemory_ ? position_ : ToInt32(stream_->Tell());
}

std::int32_t DataFile::GetSize() {
    if (!IsOpen())
        return -1;
    if (inMemory_)
        return size_;
    const std::int64_t size = stream_->Size();
    // Every reader refuses it, most without a word of their own: the file is named here, once.
    if (size > std::numeric_limits<std::int32_t>::max() && TooLargeTold(path_.GetText(), true))
        platform::OutputDebugString("Warning: " + std::string(path_.GetText()) + " holds " +
                                        std::to_string(size) + " bytes, more than the " +
                                        std::to_string(std::numeric_limits<std::int32_t>::max()) +
                                        " the game reads of a file: it is not read\n",
                                    platform::DebugKind::Warning);
    return ToInt32(size);
}

std::int64_t DataFile::GetSize64() {
    if (!IsOpen())
        return -1;
    return inMemory_ ? size_ : stream_->Size();
}

bool DataFile::WithinLimit(std::int64_t limit, const char* what) {
    return WithinLimit(
        platform::FileBound{static_cast<std::uint64_t>(std::max<std::int64_t>(limit, 0)), what});
}

bool DataFile::WithinLimit(const platform::FileBound& bound) {
    if (!IsOpen())
        return false;
    const std::int64_t size = GetSize64();
    if (size < 0 || static_cast<std::uint64_t>(size) <= bound.bytes)
        return true;
    // Told again where the game cannot go on without a file it went on without before.
    const bool first = TooLargeTold(path_.GetText(), true);
    const bool firstNeeded =
        platform::NeededHere(bound) && TooLargeTold(path_.GetText() + std::string("\nneeded"), true);
    if (first || firstNeeded)
        platform::OutputDebugString(
            "warning: " +
                platform::TooLargeWarning(path_.GetText(), static_cast<std::uint64_t>(size), bound) + "\n",
            platform::DebugKind::Warning);
    return false;
}

bool DataFile::GetPath(MbString& path) const {
    if (!IsOpen())
        return false;
    path = path_;
    return true;
}

bool DataFile::IsEof() {
    return std::uint32_t(Tell()) >= std::uint32_t(GetSize());
}

void DataFile_WarnUnreadable(const char* what, const char* name) {
    if (name == nullptr)
        return;
    // A file refused for its size has been named with it.
    const DataFile file(name, DataFile::OpenRead);
    if (!file.IsOpen() || TooLargeTold(file.OpenedPath().GetText(), false) ||
        platform::WasToldTooLarge(file.OpenedPath().GetText()))
        return;
    platform::OutputDebugString("Warning: " + std::string(what) + " " + name + " cannot be read\n",
                                platform::DebugKind::Warning);
}

bool DataFile_OpenNeeded(DataFile& file, const char* what, const char* name, std::int32_t flags) {
    if (name == nullptr)
        return false;
    std::string why;
    if (!file.Open(name, flags)) {
        const int error = file.OpenError();
        why = error == ENOENT || error == 0 ? "missing" : platform::SystemErrorText(error);
    } else if (file.GetSize64() == 0) {
        file.Close();
        why = "empty";
    } else {
        return true;
    }
    static std::set<std::string> told;
    if (told.insert(std::string(name) + '\n' + why).second)
        platform::OutputDebugString("Warning: " + std::string(what) + " " + name + " cannot be read: " + why +
                                        "\n",
                                    platform::DebugKind::Warning);
    return false;
}

bool DataFile_CheckNeeded(const char* what, const char* name) {
    DataFile file;
    return DataFile_OpenNeeded(file, what, name);
}

void DataFile_WarnNotLoaded(const char* what, const char* name) {
    if (DataFile_CheckNeeded(what, name))
        DataFile_WarnUnreadable(what, name);
}

void DataFile_WarnDamaged(const char* what, const char* name, const std::string& where) {
    platform::OutputDebugString("Warning: " + std::string(what) + " " + name + " cannot be read: " + where +
                                    "\n",
                                platform::DebugKind::Warning);
}

bool DataFile_CheckText(const char* what, const char* name, const char* bytes, std::size_t size) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n' || c == '\r') {
            // CR LF and LF CR are one line end.
            if (i + 1 < size && bytes[i + 1] == (c == '\n' ? '\r' : '\n'))
                ++i;
            ++line;
            continue;
        }
        if (c >= 0x20 || c == '\t' || c == 0x1A)
            continue;
        char where[80];
        std::snprintf(where, sizeof where, "byte 0x%02X at offset %zu (line %zu) is not text", c, i, line);
        DataFile_WarnDamaged(what, name, where);
        return false;
    }
    return true;
}

bool DataFile_CheckTextFile(const char* what, const char* name) {
    DataFile file;
    if (!file.Open(name, DataFile::OpenRead) ||
        static_cast<std::uint64_t>(file.GetSize64()) > platform::bounds::kText)
        return true;
    std::string bytes(static_cast<std::size_t>(std::max(file.GetSize(), 0)), '\0');
    const std::int32_t got = file.Read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return DataFile_CheckText(what, name, bytes.data(), static_cast<std::size_t>(std::max(got, 0)));
}
