// mem.cpp - allocation wrappers over the C library.
#include "shell/mem.h"
#include <cstdlib>

void *MemAlloc(size_t size) { return std::malloc(size ? size : 1); }
void *MemCalloc(size_t count, size_t size) { return std::calloc(count ? count : 1, size ? size : 1); }
void  MemFree(void *p) { std::free(p); }
