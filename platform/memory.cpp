#include "platform/memory.h"

#include <malloc.h>

#include <cstdlib>

namespace platform {

namespace {
int g_failuresAsked = 0;
}

void* AllocateBlock(std::size_t size, bool zeroFilled) {
    if (g_failuresAsked > 0) {
        --g_failuresAsked;
        return nullptr;
    }
    // malloc(0) may give null; one byte keeps "a block" for every size.
    const std::size_t asked = size == 0 ? 1 : size;
    return zeroFilled ? std::calloc(1, asked) : std::malloc(asked);
}

void FreeBlock(void* block) {
    std::free(block);
}

std::size_t BlockSize(const void* block) {
    return block == nullptr ? 0 : malloc_usable_size(const_cast<void*>(block));
}

void FailNextAllocations(int count) {
    g_failuresAsked = count < 0 ? 0 : count;
}

} // namespace platform
