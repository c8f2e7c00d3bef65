/*
 * Wraps the platform's block allocator with running totals and log lines. Both ways of taking a
 * block add its size through one helper, and mem_free subtracts the size the platform gives for
 * the same block, so the totals balance only when blocks taken here are also freed here. The heap
 * and memory-status functions read the platform's state and format it for the end report.
 */
#include "engine/base/memory.h"

#include "engine/base/log.h"
#include "engine/base/report.h"
#include "platform/memory.h"
#include "platform/system_info.h"

#include <cinttypes>
#include <cstring>

namespace {

TolMemoryCounters g_counters;

bool Logged(const char* tag) {
    // The match is exact, case included; a null tag is logged, with an empty text in its place.
    return tag == nullptr || std::strcmp(tag, kTolNoLogTag) != 0;
}
const char* Text(const char* tag) {
    return tag == nullptr ? "" : tag;
}

// The peak follows the total and never falls: taking 300 and 200 bytes, freeing the 300 and taking
// 100 leaves 300 allocated and a peak of 500. The block must not be null.
void Count(void* block) {
    ++g_counters.allocations;
    g_counters.allocated += static_cast<std::int64_t>(platform::BlockSize(block));
    if (g_counters.allocated > g_counters.peak)
        g_counters.peak = g_counters.allocated;
}

} // namespace

void* mem_alloc(std::size_t size, const char* tag) {
    void* block = platform::AllocateBlock(size, false);
    if (block != nullptr) {
        // Tested only once a block came back; if the report returns, the block is counted and
        // handed out like any other.
        if (size == 0)
            TolDebug_Fatal("Memory allocation of ZERO bytes! (%s)", Text(tag));
        Count(block);
    } else {
        TolDebug_Fatal("Memory Full(%s)", Text(tag));
    }
    if (Logged(tag))
        debug_log("TOL ALLOC %s : mem_alloc(%zu) :=%" PRIXPTR, Text(tag), size,
                  reinterpret_cast<std::uintptr_t>(block));
    return block;
}

void* mem_calloc(std::size_t size, const char* tag) {
    void* block = platform::AllocateBlock(size, true);
    // Size 0 passes without a report here, unlike in mem_alloc.
    if (block != nullptr)
        Count(block);
    else
        TolDebug_Warning("Memory Full (%s)", Text(tag));
    if (Logged(tag))
        debug_log("TOL ALLOC %s : mem_calloc(%zu) :=%" PRIXPTR, Text(tag), size,
                  reinterpret_cast<std::uintptr_t>(block));
    return block;
}

void mem_free(void* block, const char* tag) {
    if (block == nullptr) {
        TolDebug_Warning("Can't free memory (NULL)");
        return;
    }
    --g_counters.allocations;
    // The size has to be asked for while the block still exists, so the counting comes before
    // FreeBlock.
    g_counters.allocated -= static_cast<std::int64_t>(platform::BlockSize(block));
    if (Logged(tag))
        debug_log("TOL ALLOC %s : mem_free(%" PRIXPTR ")", Text(tag),
                  reinterpret_cast<std::uintptr_t>(block));
    platform::FreeBlock(block);
}

const char* HeapCheckMeaning(int code) {
    switch (code) {
    case platform::kHeapEmpty:
        return "Heap has not been initialized";
    case platform::kHeapOk:
        return "Heap appears to be consistent";
    case platform::kHeapBadBegin:
        return "Initial header information is bad or cannot be found";
    case platform::kHeapBadNode:
        return "Bad node has been found or heap is damaged";
    case platform::kHeapBadPointer:
        return "Pointer into heap is not valid";
    default:
        return "";
    }
}

void LogHeapCheck() {
    const int code = platform::HeapCheck();
    debug_log("Heap Ckeck = %d : %s", code, HeapCheckMeaning(code));
}

void LogMemoryStatus() {
    const platform::MemoryStatus status = platform::QueryMemoryStatus();
    debug_log("percent of memory in use    %12" PRId64, status.memoryLoad);
    debug_log("bytes of physical memory    %12" PRId64, status.totalPhysical);
    debug_log("free physical memory bytes  %12" PRId64, status.availablePhysical);
    debug_log("bytes of paging file        %12" PRId64, status.totalPageFile);
    debug_log("free bytes of paging file   %12" PRId64, status.availablePageFile);
    debug_log("user bytes of address space %12" PRId64, status.totalVirtual);
    debug_log("free user bytes             %12" PRId64, status.availableVirtual);
}

TolMemoryCounters mem_GetCounters() {
    return g_counters;
}

// From here the count covers only later calls, while bytes and peak still include earlier blocks.
// Freeing one of those earlier blocks lowers the count all the same, so it can go below 0.
void mem_ResetAllocationCount() {
    g_counters.allocations = 0;
}
