// vios_win.cpp - the image store's system services over the Windows
// kernel: memory status, temporary paths and names, fixed global memory
// and committed uncached file mappings over delete-on-close files.
#include "imagestore/vios.h"
#include <windows.h>
#include <cstring>

// Wraps the Windows calls the image store needs and reports results as plain numbers and pointers.
// VIOsMapTempMemory uses VIOsTempFolder to place a temporary file, maps it whole and hands back
// the view and both handles. The caller keeps these for VIOsUnmapTempMemory, where closing the
// file handle also deletes the file.
int VIOsMemoryStatus(u64 *total, u64 *avail)
{
    MEMORYSTATUSEX ms;
    std::memset(&ms, 0, sizeof ms);
    ms.dwLength = sizeof ms;
    *total = *avail = 0;
    if (!GlobalMemoryStatusEx(&ms))
        return 0;
    *total = ms.ullTotalPhys;
    *avail = ms.ullAvailPhys;
    return 1;
}

size_t VIOsTempFolder(char *out, size_t outSize)
{
    char path[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof path, path);
    // GetTempPathA returns the size it needs when the buffer is too small, so a large n is a
    // failure too.
    if (n == 0 || n >= sizeof path)
        return 0;
    bool slash = path[n - 1] == '\\' || path[n - 1] == '/';
    // The result leaves out the terminator: C:\Temp has 7 characters, gains a backslash to make 8,
    // and so needs an outSize of at least 9.
    size_t need = n + (slash ? 0 : 1);
    if (need + 1 > outSize)
        return 0;
    std::memcpy(out, path, n);
    if (!slash)
        out[n] = '\\';
    out[need] = 0;
    return need;
}

void *VIOsGlobalAlloc(size_t size)
{
    return (void *)GlobalAlloc(GMEM_FIXED, size);
}

void VIOsGlobalFree(void *p)
{
    if (p)
        GlobalFree((HGLOBAL)p);
}

// On failure failPoint tells the stage: 1 for naming or opening the file, 2 for the mapping, 3 for
// the view. The outputs file and mapping are set only on success.
void *VIOsMapTempMemory(size_t size, const char *prefix, char *name,
                        PvHandle *file, PvHandle *mapping, int *failPoint)
{
    char folder[MAX_PATH + 1];
    *failPoint = 1;
    if (!VIOsTempFolder(folder, sizeof folder) || !GetTempFileNameA(folder, prefix, 0, name))
        return nullptr;
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_WRITE_THROUGH |
                           FILE_FLAG_NO_BUFFERING | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // GetTempFileNameA has already created the file, and no delete-on-close handle exists to
        // remove it.
        DeleteFileA(name);
        return nullptr;
    }
    *failPoint = 2;
    u64 bytes = size;
    HANDLE m = CreateFileMappingA(h, nullptr, PAGE_READWRITE | SEC_COMMIT | SEC_NOCACHE,
                                  (DWORD)(bytes >> 32), (DWORD)bytes, nullptr);
    if (!m) {
        CloseHandle(h);
        return nullptr;
    }
    *failPoint = 3;
    void *view = MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view) {
        CloseHandle(m);
        CloseHandle(h);
        return nullptr;
    }
    *failPoint = 0;
    *file = (PvHandle)h;
    *mapping = (PvHandle)m;
    return view;
}

void VIOsUnmapTempMemory(void *view, size_t, PvHandle file, PvHandle mapping)
{
    UnmapViewOfFile(view);
    CloseHandle((HANDLE)mapping);
    CloseHandle((HANDLE)file);
}

int VIOsFlushMapped(void *view, size_t)
{
    return FlushViewOfFile(view, 0) ? 1 : 0;
}

int VIOsClearArchive(const char *name)
{
    DWORD a = GetFileAttributesA(name);
    if (a == INVALID_FILE_ATTRIBUTES)
        return 0;
    return SetFileAttributesA(name, a & ~(DWORD)FILE_ATTRIBUTE_ARCHIVE) ? 1 : 0;
}
