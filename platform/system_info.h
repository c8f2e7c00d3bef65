// What the engine asks of the system about itself: the last system error and its text, the memory
// status, the heap check, and the local date and time (from a source tests can set).
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace platform {

// The last system error, shaped like the Windows last-error code: the platform's file operations set it
// on failure (from errno) and clear it to 0 on success. 0 means no error.
int GetLastSystemError();
void SetLastSystemError(int code);

// The system's message text for an error code (strerror); never empty.
std::string SystemErrorText(int code);

// Keeps the last system error across a scope, for code that reports an error and must not change it
// while doing so (the debug log writes its own file between an error and its report).
class LastSystemErrorKeeper {
public:
    LastSystemErrorKeeper() : code_(GetLastSystemError()) {}
    ~LastSystemErrorKeeper() { SetLastSystemError(code_); }
    LastSystemErrorKeeper(const LastSystemErrorKeeper&) = delete;
    LastSystemErrorKeeper& operator=(const LastSystemErrorKeeper&) = delete;

private:
    int code_;
};

// Memory status in bytes (the load in percent), all 64-bit.
struct MemoryStatus {
    std::int64_t memoryLoad = 0;        // percent of physical memory in use
    std::int64_t totalPhysical = 0;     // physical memory
    std::int64_t availablePhysical = 0; // free physical memory
    std::int64_t totalPageFile = 0;     // what can be committed: physical memory and swap
    std::int64_t availablePageFile = 0; // of which free
    std::int64_t totalVirtual = 0;      // user address space of this process
    std::int64_t availableVirtual = 0;  // of which not mapped
};

MemoryStatus QueryMemoryStatus();

// Heap-check result codes, as the original run-time library numbered them.
inline constexpr int kHeapEmpty = -1;
inline constexpr int kHeapOk = -2;
inline constexpr int kHeapBadBegin = -3;
inline constexpr int kHeapBadNode = -4;
inline constexpr int kHeapBadPointer = -6;

// The C library checks its heap on every allocation and free and ends the process on damage, so a
// process that can still ask finds its heap consistent.
int HeapCheck();

// The local date and time. The source is the system clock unless one is set; tests set a fixed one.
using DateTimeSource = std::function<std::tm()>;
std::tm LocalDateTime();
// Replaces the source (an empty one restores the system clock) and returns the one it replaced; a set
// source's time has the milliseconds given.
DateTimeSource SetDateTimeSource(DateTimeSource source, int milliseconds = 0);
// The local date and time with the milliseconds of its second, both of one instant.
struct LocalTimeMs {
    std::tm date;
    int milliseconds;
};
LocalTimeMs LocalDateTimeMs();

// strftime of the current local date and time.
std::string FormatLocalDateTime(const char* format);

// The system's version, shaped like the version record of the original platform. This system answers as
// the NT family (version 5.1, build 2600), so a test for the 95 family's later versions is false.
inline constexpr std::uint32_t kVerPlatformWin32s = 0;
inline constexpr std::uint32_t kVerPlatformWin32Windows = 1;
inline constexpr std::uint32_t kVerPlatformWin32Nt = 2;
// The record's size as callers fill it in: the plain record and the extended one.
inline constexpr std::uint32_t kOsVersionInfoSize = 148;
inline constexpr std::uint32_t kOsVersionInfoExSize = 156;

struct OsVersionInfo {
    std::uint32_t size = kOsVersionInfoSize;
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t buildNumber = 0;
    std::uint32_t platformId = 0;
    std::string servicePack; // at most 127 characters
};

// Fills the record; false (with the last system error set) when its size is neither of the two.
bool GetVersionEx(OsVersionInfo* info);

} // namespace platform
