// Linked into every program of a sanitizer build: the leak check leaves alone the blocks that the
// system's libraries keep to the end of the process, so that a game run with a display ends as its
// release build does, with no report and no settings needed; and its scan at the exit costs a call, not
// a page fault a page.
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_options();
extern "C" const char* __asan_default_options();

extern "C" const char* __lsan_default_suppressions() {
    // SDL's video keeps a D-Bus connection whose buffers the D-Bus library never gives back; the C
    // library keeps a few bytes of each locale it makes (the search path it builds with LOCPATH set).
    return "leak:libdbus-1.so\n"
           "leak:newlocale\n";
}

// A run whose only leaks are the suppressed ones ends quiet, as the release build does: the check's table
// of the suppressions it used is no report. LSAN_OPTIONS still overrides it.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}

// A freed block stays poisoned, so that a use after its free is reported, until 32 more
// megabytes have been freed after it. The default of 256 MB made every program that draws pictures
// take fresh pages from the system for most of its allocations: the test suite spent a third of its
// time in the kernel. ASAN_OPTIONS still overrides it.
//
// The leak check does not walk the blocks of dynamic thread-local storage one by one: after the window
// system's libraries have been let go, an entry of a thread's list of them can point at nothing, and the
// check's tracer then dies on it ("Tracer caught signal 11"), failing a run that leaked nothing. The blocks
// are heap blocks, found all the same through the thread's list of them.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=32:intercept_tls_get_addr=0";
}

namespace {

#ifndef MADV_POPULATE_READ
constexpr int MADV_POPULATE_READ = 22;
#endif

// The leak check at the exit reads every module's writable data for pointers, the sanitizer libraries'
// untouched tables among them (some ten megabytes; libubsan's stack depot alone is four and a half),
// which took a page fault a page: two thirds of what a small program cost to start and end. The pages
// are mapped in one call a segment before the check reads them; a kernel that lacks the call refuses it,
// and the check faults them in as before.
int MapWritableSegments(dl_phdr_info* module, std::size_t, void*) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    for (int i = 0; i < module->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = module->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W) || segment.p_memsz == 0)
            continue;
        const std::uintptr_t begin = module->dlpi_addr + segment.p_vaddr;
        const std::uintptr_t first = begin & ~(page - 1);
        const std::uintptr_t end = (begin + segment.p_memsz + page - 1) & ~(page - 1);
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_READ);
    }
    return 0;
}

void MapWritableData() {
    dl_iterate_phdr(MapWritableSegments, nullptr);
}

// The sanitizer registered its check's exit handler as it started, before this program's constructors:
// handlers run last registered first, so this one runs before the check.
[[gnu::constructor]] void MapWritableDataAtExit() {
    std::atexit(MapWritableData);
}

} // namespace
