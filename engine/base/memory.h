// The first game's tracked allocator: large buffers are taken and given back with a tag naming the
// caller, so that the log shows every call and the end report shows what was not freed and the peak.
//
// The totals count the bytes each block really holds (at least the size asked), the same amount when
// it is taken and when it is freed. The tag "NOLOG" keeps a call out of the log; it is counted all the
// same.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr const char* kTolNoLogTag = "NOLOG";

// A block of size bytes. A size of 0 and exhausted memory are fatal reports ("Memory allocation of ZERO
// bytes! (tag)", "Memory Full(tag)"); null is returned only when such a report comes back.
void* mem_alloc(std::size_t size, const char* tag);

// A zero-filled block of size bytes (0 included). Exhausted memory is a warning "Memory Full (tag)"
// and null: callers test the result.
void* mem_calloc(std::size_t size, const char* tag);

// Gives the block back. Null is a warning "Can't free memory (NULL)" and nothing else.
void mem_free(void* block, const char* tag);

// Logs "Heap Ckeck = code : " and the meaning of the code.
void LogHeapCheck();
// The meaning the heap-check line gives a code; empty for codes without one.
const char* HeapCheckMeaning(int code);

// Logs the seven memory-status lines.
void LogMemoryStatus();

struct TolMemoryCounters {
    std::int32_t allocations = 0; // blocks taken and not freed
    std::int64_t allocated = 0;   // bytes of those blocks
    std::int64_t peak = 0;        // the most bytes taken at once
};

TolMemoryCounters mem_GetCounters();
// Sets the allocation count to 0 (debug_maininit does); the totals stay.
void mem_ResetAllocationCount();
