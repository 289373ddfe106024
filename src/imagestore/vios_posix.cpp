// vios_posix.cpp - native stand-ins of the image store's system services:
// sysconf for the memory status, TMPDIR (or /tmp) as the temporary folder,
// malloc as global memory, and mmap over an unlinked mkstemp file for
// file-mapped memory.
#include "imagestore/vios.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

int VIOsMemoryStatus(u64 *total, u64 *avail)
{
    long page = sysconf(_SC_PAGESIZE);
    long pages = sysconf(_SC_PHYS_PAGES);
    long free = sysconf(_SC_AVPHYS_PAGES);
    *total = *avail = 0;
    if (page <= 0 || pages <= 0)
        return 0;
    *total = (u64)page * (u64)pages;
    *avail = free > 0 ? (u64)page * (u64)free : 0;
    return 1;
}

size_t VIOsTempFolder(char *out, size_t outSize)
{
    const char *dir = std::getenv("TMPDIR");
    if (!dir || !*dir)
        dir = "/tmp";
    size_t n = std::strlen(dir);
    bool slash = dir[n - 1] == '/';
    size_t need = n + (slash ? 0 : 1);
    if (need + 1 > outSize)
        return 0;
    std::memcpy(out, dir, n);
    if (!slash)
        out[n] = '/';
    out[need] = 0;
    return need;
}

void *VIOsGlobalAlloc(size_t size) { return std::malloc(size); }
void  VIOsGlobalFree(void *p) { std::free(p); }

void *VIOsMapTempMemory(size_t size, const char *prefix, char *name,
                        PvHandle *file, PvHandle *mapping, int *failPoint)
{
    char folder[PV_MAX_PATH];
    *failPoint = 1;
    if (!VIOsTempFolder(folder, sizeof folder))
        return nullptr;
    int n = std::snprintf(name, PV_MAX_PATH, "%s%sXXXXXX", folder, prefix);
    if (n < 0 || n >= PV_MAX_PATH)
        return nullptr;
    int fd = mkstemp(name);
    if (fd < 0)
        return nullptr;
    // Unlinked at once: the file lives until its descriptor is closed.
    unlink(name);
    *failPoint = 2;
    if (ftruncate(fd, (off_t)size) != 0) {
        close(fd);
        return nullptr;
    }
    *failPoint = 3;
    void *view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    *failPoint = 0;
    *file = (PvHandle)(intptr_t)fd;
    *mapping = nullptr;
    return view;
}

void VIOsUnmapTempMemory(void *view, size_t size, PvHandle file, PvHandle)
{
    munmap(view, size);
    close((int)(intptr_t)file);
}

int VIOsFlushMapped(void *view, size_t size)
{
    return msync(view, size, MS_SYNC) == 0 ? 1 : 0;
}

int VIOsClearArchive(const char *)
{
    return 1;
}
