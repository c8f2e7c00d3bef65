// The bytes the program holds on its heap now, for tests and benchmarks that watch a long run for
// growth: the sanitizer's own count under its allocator, the C library's otherwise.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELKGEN_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELKGEN_HEAP_FROM_SANITIZER 1
#endif
#endif

#ifdef VELKGEN_HEAP_FROM_SANITIZER
// The sanitizers' run-time answers it; the compiler ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace heap_testing {

inline std::size_t HeapInUse() {
#ifdef VELKGEN_HEAP_FROM_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace heap_testing
