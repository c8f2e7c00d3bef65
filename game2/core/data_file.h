// The second game's file: every data, text, log and save file is opened, read and written through it.
// A buffered stream (platform/stdio_stream.h) with three additions: a failed open is tried again under
// the data-disc folder, lines are read with the line ends of the game's text files in text and binary
// mode, and a file can be read whole into memory and served from there.
//
// Nothing is reported here: operations return false, null, 0 or -1 and the callers report.
#pragma once

#include "game2/core/mb_string.h"
#include "platform/file_bounds.h"
#include "platform/stdio_stream.h"

#include <cstdint>
#include <memory>
#include <string>

// The data-disc folder, with its trailing backslash; empty until the start-up sets it, which nothing else
// does. A file that does not open is looked for again under it.
const MbString& DataDiscFolder();
void SetDataDiscFolder(const MbString& folder);

class DataFile {
public:
    // Open flags; other bits are ignored.
    enum : std::int32_t {
        OpenRead = 0x001,
        OpenWrite = 0x002,
        // With writing, every write at the end; with reading alone, the position starts at the end.
        OpenAppend = 0x040,
        // A CR-LF pair reads as one LF and every LF written becomes CR-LF; otherwise bytes as they are.
        OpenText = 0x100,
        // Read the whole file into memory at once and serve reads from there; not with OpenWrite.
        OpenInMemory = 0x200,
    };

    DataFile() = default;
    DataFile(const char* path, std::int32_t flags) { Open(path, flags); }
    ~DataFile() { Close(); }
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Closes first. False, the file closed, when it opens neither as named nor under the data-disc
    // folder (the two names simply joined).
    bool Open(const char* path, std::int32_t flags);
    // The same for a reader of a kind of file: a file past the kind's bound is named (WithinLimit) and
    // closed before any byte is read, and OpenError() is then EFBIG.
    bool Open(const char* path, std::int32_t flags, const platform::FileBound& bound);
    // False when the stream did not close cleanly; closed either way.
    bool Close();
    // Reads the open file whole into memory from its start and closes the stream; the position stays.
    bool LoadIntoMemory();
    bool IsInMemory() const { return inMemory_; }
    bool IsOpen() const { return inMemory_ ? buffer_ != nullptr : stream_ != nullptr; }

    // Bytes read. From the stream, a short read leaves the position at the end of the file.
    std::int32_t Read(void* destination, std::int32_t n);
    // One line of at most n bytes into a buffer of n + 1 bytes, without its line end: LF ends a line in
    // text mode, CR in binary mode (and an LF right after it goes with it). A longer line comes in
    // pieces of n bytes. The buffer, or null when nothing was left to read.
    char* ReadLine(char* buffer, std::int32_t n);
    // The same into a string; n = -1 reads a line of any length, and at the end of the file makes the
    // string empty. False when no line was read.
    bool ReadLine(MbString& line, std::int32_t n);
    // Bytes written; 0 for a file served from memory.
    std::int32_t Write(const void* source, std::int32_t n);
    // Writes what waits in the stream's buffer; false for a file not open for writing or a failed write.
    bool Flush();
    // Writes what waits to the disk (the stream's buffer, then the system's); false for a file that is not
    // open for writing or when either step failed.
    bool Sync();
    // A chunk: four tag bytes, the length as a little-endian int32, the data. 0 written, 1 the file is
    // not open, 3 a write came up short.
    std::int32_t WriteChunk(const char tag[4], std::int32_t length, const void* data);
    // The next chunk's tag and length; its data into buffer when the length is at most the buffer's size
    // given in length (compared as unsigned numbers). 0 read, 1 not open, 2 a read came up short, 4 the
    // data is larger: length then holds the chunk's and the file stands at its data.
    std::int32_t ReadChunk(char tag[4], std::int32_t& length, void* buffer);
    // printf-style, the whole text of any length; the bytes written.
    std::int32_t Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // To offset from the start (0), the position (1) or the end (2): the new position, or -1. In memory
    // the position must stay inside the data (the end itself is refused), and a refusal moves nothing.
    std::int32_t Seek(std::int32_t offset, std::int32_t origin);
    // The position, -1 when closed.
    std::int32_t Tell();
    // The size in bytes, -1 when closed (or past what an int32 holds, named then).
    std::int32_t GetSize();
    // The whole size in bytes, past 2 GB too; -1 when closed.
    std::int64_t GetSize64();
    // A reader that takes the file whole, or sizes a buffer by it, asks first: true when it holds at most
    // limit bytes (its whole size on the disk). A larger one is the warning "name holds N bytes, more than
    // the L bytes what can use: the game goes on without it", told once for each file, and false; the
    // reader then leaves it out. A closed file is false, without a word.
    bool WithinLimit(std::int64_t limit, const char* what);
    // The same with the kind's bound (platform/file_bounds.h), whose warning says whether the game goes on.
    bool WithinLimit(const platform::FileBound& bound);
    // The most a file served from memory holds: the largest block the game ever fills, one sound
    // buffer's 256 MB.
    static constexpr std::int64_t kLargestInMemory = 0x0FFFFFFF;
    // The path that was opened, whole; false when closed.
    bool GetPath(MbString& path) const;
    // The same as a value: empty when closed.
    MbString OpenedPath() const {
        MbString path;
        GetPath(path);
        return path;
    }
    // Why the last Open failed: the system's error of the first try that found something it could not
    // open, else that of the last try (ENOENT when the file is nowhere); 0 after an open that worked.
    int OpenError() const { return openError_; }
    // True when the position is not below the size (as unsigned numbers), or the file is closed.
    bool IsEof();

private:
    // Moves the open stream's contents to memory with the given position; closes all on failure.
    bool MoveIntoMemory(std::int32_t position);
    // Bytes of the line end found at the file position at, the index-th of the got bytes read there.
    std::int32_t LineEndLength(std::int32_t at, const char* bytes, std::int32_t index, std::int32_t got);
    char LineEnd() const { return text_ ? '\n' : '\r'; }

    std::unique_ptr<platform::StdioStream> stream_;
    bool text_ = false;
    MbString path_;
    bool inMemory_ = false;
    unsigned char* buffer_ = nullptr;
    std::int32_t size_ = 0;
    std::int32_t position_ = 0;
    int openError_ = 0;
};

// A data file that is there but cannot be read (its head or its data damaged): a warning naming what it
// is for and the file, in the debugger output; the caller then goes on without it. A file that is not
// there is its caller's to report.
void DataFile_WarnUnreadable(const char* what, const char* name);
// A file the game needs, opened with the flags: false, and a warning naming what it is for, the file and
// why (missing, empty, or the system's error), told once for each file and reason. The file is closed then.
bool DataFile_OpenNeeded(DataFile& file, const char* what, const char* name,
                         std::int32_t flags = DataFile::OpenRead);
// The same for a file another reader opens: true when it opens and holds bytes.
bool DataFile_CheckNeeded(const char* what, const char* name);
// A file the game needs that its reader could not load: named as missing, empty or with the system's
// error as DataFile_CheckNeeded names it, else as one that cannot be read.
void DataFile_WarnNotLoaded(const char* what, const char* name);
// A data file that was read but holds nothing of use: the same warning, with where it first fails.
void DataFile_WarnDamaged(const char* what, const char* name, const std::string& where);
// A text file's bytes that hold a byte no text holds (a control character other than tab, the line
// ends and the end-of-file mark): DataFile_WarnDamaged with its offset and line; false then.
bool DataFile_CheckText(const char* what, const char* name, const char* bytes, std::size_t size);
// DataFile_CheckText of the whole file; true for a file that does not open, or is past what a text file
// holds (its reader names that).
bool DataFile_CheckTextFile(const char* what, const char* name);
