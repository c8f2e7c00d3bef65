/*
 * Answers questions about the process and its system: the last error, memory, the local time and a
 * version number. The error code is kept per thread and changes only through SetLastSystemError,
 * apart from errno. The time functions all go through LocalDateTimeMs, which asks a replaceable
 * source before the system clock. That source and its milliseconds are shared by all threads
 * without a lock, so set them while no other thread asks for the time.
 */
#include "platform/system_info.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace platform {

namespace {

thread_local int t_lastSystemError = 0;

// x86-64 user address space when no limit is set: 47 bits, less the top page.
constexpr std::int64_t kUserAddressSpace = (std::int64_t{1} << 47) - 4096;

DateTimeSource& Source() {
    static DateTimeSource* source = new DateTimeSource; // the log may still ask during static destruction
    return *source;
}
int g_sourceMilliseconds = 0;

// The first field of statm is the mapped size in pages: 2560 pages of 4096 bytes give 10485760. An
// unreadable file counts as 0.
std::int64_t MappedBytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    long long pages = 0;
    if (std::fscanf(statm, "%lld", &pages) != 1)
        pages = 0;
    std::fclose(statm);
    return static_cast<std::int64_t>(pages) * sysconf(_SC_PAGESIZE);
}

} // namespace

int GetLastSystemError() {
    return t_lastSystemError;
}
void SetLastSystemError(int code) {
    t_lastSystemError = code;
}

std::string SystemErrorText(int code) {
    std::array<char, 256> buffer{};
    // The GNU strerror_r returns its text, which may or may not be the buffer.
    const char* text = strerror_r(code, buffer.data(), buffer.size());
    if (text == nullptr || *text == '\0')
        return "Unknown error " + std::to_string(code);
    return text;
}

MemoryStatus QueryMemoryStatus() {
    MemoryStatus status;
    struct sysinfo info {};
    if (sysinfo(&info) == 0) {
        // sysinfo counts in units of mem_unit bytes; a unit of 0 is taken as 1.
        const std::int64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
        status.totalPhysical = static_cast<std::int64_t>(info.totalram) * unit;
        status.availablePhysical = static_cast<std::int64_t>(info.freeram + info.bufferram) * unit;
        status.totalPageFile = static_cast<std::int64_t>(info.totalram + info.totalswap) * unit;
        status.availablePageFile = static_cast<std::int64_t>(info.freeram + info.freeswap) * unit;
        // Multiplied before dividing, as these are integers: 4000 in total with 1000 available
        // gives 3000 * 100 / 4000 = 75.
        if (status.totalPhysical > 0)
            status.memoryLoad =
                (status.totalPhysical - status.availablePhysical) * 100 / status.totalPhysical;
    }
    rlimit limit{};
    status.totalVirtual = kUserAddressSpace;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<std::int64_t>(limit.rlim_cur) < kUserAddressSpace)
        status.totalVirtual = static_cast<std::int64_t>(limit.rlim_cur);
    status.availableVirtual = status.totalVirtual - MappedBytes();
    // A limit lowered after the memory was mapped can lie below what is in use.
    if (status.availableVirtual < 0)
        status.availableVirtual = 0;
    return status;
}

// A constant answer; no heap is walked.
int HeapCheck() {
    return kHeapOk;
}

std::tm LocalDateTime() {
    return LocalDateTimeMs().date;
}

LocalTimeMs LocalDateTimeMs() {
    const DateTimeSource& source = Source();
    if (source)
        return {source(), g_sourceMilliseconds};
    // One reading of the clock gives both the date and the milliseconds, so they belong to the
    // same instant.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    LocalTimeMs local{};
    localtime_r(&seconds, &local.date);
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    // Stays within 0 to 999 for a clock before 1970 too: -250 becomes 750.
    local.milliseconds = static_cast<int>(((sinceEpoch.count() % 1000) + 1000) % 1000);
    return local;
}

// Gives back the source it replaces, but not its milliseconds. An empty source returns to the
// system clock.
DateTimeSource SetDateTimeSource(DateTimeSource source, int milliseconds) {
    g_sourceMilliseconds = milliseconds;
    return std::exchange(Source(), std::move(source));
}

std::string FormatLocalDateTime(const char* format) {
    const std::tm local = LocalDateTime();
    std::array<char, 256> buffer{};
    // strftime gives 0 when the text and its terminator exceed the buffer, so a text over 255
    // bytes comes back empty.
    const std::size_t length = std::strftime(buffer.data(), buffer.size(), format, &local);
    return std::string(buffer.data(), length);
}

// The caller sets size first, to one of the two known values. The version given is fixed, whatever
// system runs, and success clears the thread's last error.
bool GetVersionEx(OsVersionInfo* info) {
    if (info == nullptr || (info->size != kOsVersionInfoSize && info->size != kOsVersionInfoExSize)) {
        SetLastSystemError(EINVAL);
        return false;
    }
    info->majorVersion = 5;
    info->minorVersion = 1;
    info->buildNumber = 2600;
    info->platformId = kVerPlatformWin32Nt;
    info->servicePack.clear();
    SetLastSystemError(0);
    return true;
}

} // namespace platform
