// mem.h - the program's allocation wrappers. Image pixel memory comes
// from the image store (AllocVIMemory), never from these.
#pragma once
#include <cstddef>

void *MemAlloc(size_t size);
void *MemCalloc(size_t count, size_t size);
void  MemFree(void *p);
