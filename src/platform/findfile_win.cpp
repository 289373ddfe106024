// findfile_win.cpp - wildcard file search through FindFirstFileA.
#include "platform/findfile.h"
#include <windows.h>
#include <cstring>

// Uses the system's own search handle as the PvHandle, so nothing else is kept between calls.
// FindFileFirst and FindFileNext both step past folders before CopyMatch fills the caller's
// record, which therefore stays untouched when no file is left.
static void CopyMatch(const WIN32_FIND_DATAA &fd, FindFileData *out)
{
    std::strncpy(out->ff_name, fd.cFileName, sizeof out->ff_name - 1);
    out->ff_name[sizeof out->ff_name - 1] = 0;
    out->ff_size = ((u64)fd.nFileSizeHigh << 32) | fd.nFileSizeLow;
}

static bool IsFile(const WIN32_FIND_DATAA &fd)
{
    return !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

PvHandle FindFileFirst(const char *pattern, FindFileData *out)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pattern, &fd);
    // The system's failure value is not null, so it is turned into the null that callers test for.
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    while (!IsFile(fd)) {
        if (!FindNextFileA(h, &fd)) {
            FindClose(h);
            // Set after FindClose; a pattern that fits only folders then reports the same error as
            // one that fits nothing.
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
    }
    CopyMatch(fd, out);
    return (PvHandle)h;
}

int FindFileNext(PvHandle search, FindFileData *out)
{
    if (!search)
        return 0;
    WIN32_FIND_DATAA fd;
    do {
        if (!FindNextFileA((HANDLE)search, &fd))
            return 0;
    } while (!IsFile(fd));
    CopyMatch(fd, out);
    return 1;
}

void FindFileClose(PvHandle search)
{
    if (search)
        FindClose((HANDLE)search);
}

int FindFileExists(const char *path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}
