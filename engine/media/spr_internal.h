// The library's own services for its other source files.
#pragma once

#include <cstddef>

namespace Velkgen {

// The allocator given to Spr_Init, else the C run time's.
void* SprAllocate(std::size_t size);
void SprRelease(void* block);

// Keeps the result of a start and returns it.
int SprKeepInitResult(int result);

} // namespace Velkgen
