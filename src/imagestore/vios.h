// vios.h - the operating-system services of the image store: physical
// memory status, the temporary folder and unique temporary names, fixed
// global memory and file-mapped memory over delete-on-close temporary
// files. Implemented by vios_win.cpp (Windows) and vios_posix.cpp (native
// build), so that the store's core stays portable.
#pragma once
#include "platform/pvbase.h"

// Total and available physical memory in bytes; 1 on success, 0 when the
// system gave no figures (both outputs are then 0).
int VIOsMemoryStatus(u64 *total, u64 *avail);

// The temporary folder with a trailing separator; returns its length, or
// 0 when it is unknown or longer than outSize - 1.
size_t VIOsTempFolder(char *out, size_t outSize);

// Fixed global memory (a second allocator beside the C heap).
void *VIOsGlobalAlloc(size_t size);
void  VIOsGlobalFree(void *p);

// A read-write view of `size` bytes over a new temporary file in the
// temporary folder whose name starts with `prefix`. The file is opened
// without sharing, write-through and unbuffered, and disappears when it is
// closed. On success returns the view and fills name (PV_MAX_PATH bytes),
// file and mapping; on failure returns null with *failPoint set to 1 (the
// file), 2 (the mapping) or 3 (the view) and nothing left open.
void *VIOsMapTempMemory(size_t size, const char *prefix, char *name,
                        PvHandle *file, PvHandle *mapping, int *failPoint);
void  VIOsUnmapTempMemory(void *view, size_t size, PvHandle file, PvHandle mapping);
// Flushes the whole view to its file; non-zero on success.
int   VIOsFlushMapped(void *view, size_t size);

// Clears the archive attribute of a file (nothing where the system has
// none); 1 on success.
int VIOsClearArchive(const char *name);
