// ZapFile: a block of memory kept on disk with a run-length packing. Runs of 10 or more equal bytes are
// stored as a count and the byte, everything else byte for byte, in pairs of a literal block (int32 n,
// n bytes) and a run block (int32 m, one byte), after a 16-byte header text and the unpacked size N.
//
// Writing: CreateBuffer (N), CopyData for each piece, Save. Reading: ReadHeaderSize to check the size,
// Load, GetData for each piece in the order of writing.
//
// A save is written whole beside its target (".tmp" added), synced, closed and renamed over it, so that
// a failure at any step leaves the previous file as it was. A load refuses a damaged file (cut short,
// negative counts, a pair that covers nothing, a size it cannot hold) with a warning naming its offset.
#pragma once

#include "engine/base/file.h"

#include <cstdint>

inline constexpr const char* kZapFileHeaderText = "ZAPFILE 1.0";
inline constexpr int kZapFileHeaderSize = 16;
// The header text and the unpacked size.
inline constexpr int kZapFileDataOffset = kZapFileHeaderSize + 4;
// The shortest run stored as a run block.
inline constexpr int kZapFileMinRun = 10;
// The largest unpacked size a load accepts.
inline constexpr std::int32_t kZapFileMaxSize = 16 * 1024 * 1024;
// What a save writes before renaming it over its target.
inline constexpr const char* kZapFileTempSuffix = ".tmp";

// Why the last Load failed.
enum class ZapFileFailure {
    None,
    Open,    // the file does not open, or is not a ZapFile
    Damaged, // its size or its blocks are refused
};

class ZapFile {
public:
    ZapFile();
    ~ZapFile();
    ZapFile(const ZapFile&) = delete;
    ZapFile& operator=(const ZapFile&) = delete;

    // Reserves a buffer of n bytes (zero-filled); the cursor is at its start.
    void CreateBuffer(std::int32_t n);
    // Appends n bytes at the cursor; past the buffer's end a fatal report, and nothing is copied.
    void CopyData(const void* source, std::int32_t n);
    // Takes the next n bytes from the cursor; past the buffer's end a fatal report, and nothing is copied.
    void GetData(void* destination, std::int32_t n);
    // False, with a fatal report, when no buffer is reserved.
    bool CheckBufferValidity();

    // Writes the file from the whole buffer; false, with the warning "ZapFile::Save(path)", when a step
    // fails, and the file of that name is then as it was.
    bool Save(const char* path);
    // Opens the file and reads and checks its header; the file stays open on success.
    bool OpenAndReadHeader(const char* path);
    // The unpacked size of a ZapFile; 0 when the file does not open or is not a ZapFile.
    std::int32_t ReadHeaderSize(const char* path);
    // Opens the file, reserves a buffer of its unpacked size and unpacks into it the first limit bytes
    // (all when limit is 0); the cursor is then at the start of the buffer. False when the file does not
    // open, is not a ZapFile or is refused; the buffer is then released.
    bool Load(const char* path, std::int32_t limit);
    // Load's second half, for a caller that checked the size first: unpacks the file OpenAndReadHeader
    // left open and closes it.
    bool LoadOpened(const char* path, std::int32_t limit);
    ZapFileFailure LastFailure() const { return failure_; }

    std::int32_t GetSize() const { return size_; }
    const std::uint8_t* GetBuffer() const { return buffer_; }

private:
    // False, with a fatal report naming the caller, when n bytes do not fit after the cursor.
    bool Advance(const char* who, const void* caller, std::int32_t n);
    void FreeBuffer(const char* tag);
    void CloseFile();
    bool Unpack(const char* path, std::int32_t n, std::int32_t limit);

    char header_[kZapFileHeaderSize] = {};
    std::int32_t size_ = 0;
    TolFileHandle file_ = nullptr;
    std::uint8_t* buffer_ = nullptr;
    std::uint8_t* cursor_ = nullptr;
    ZapFileFailure failure_ = ZapFileFailure::None;
};

// 1 plus the number of bytes after p, before end, equal to the byte at p; 1 at p = end.
std::int32_t CountDuplicatedBytes(const std::uint8_t* p, const std::uint8_t* end);
