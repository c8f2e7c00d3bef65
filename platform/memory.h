// Memory blocks from the C library's heap, with their real sizes, and failures that tests can ask for.
#pragma once

#include <cstddef>

namespace platform {

// A block of at least size bytes, zero-filled when asked; null when memory is exhausted (or a failure
// was asked for). A size of 0 gives a block too.
void* AllocateBlock(std::size_t size, bool zeroFilled);
void FreeBlock(void* block);

// The bytes the block really holds, at least the size it was asked with; 0 for null.
std::size_t BlockSize(const void* block);

// The next count allocations fail, as if memory were exhausted.
void FailNextAllocations(int count);

} // namespace platform
