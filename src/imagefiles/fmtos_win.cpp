// fmtos_win.cpp - the format operations' system services on Windows.
#include "imagefiles/fmtos.h"
#include "shell/tasks.h"
#include <cerrno>
#include <cstring>
#include <windows.h>

// The root of the drive of path ("C:\", "\\server\share\"), or the
// current drive for a relative path.
static bool DriveRoot(const char *path, char *root, size_t size)
{
    if (!path || size < 4)
        return false;
    if (path[0] && path[1] == ':') {
        root[0] = path[0];
        root[1] = ':';
        root[2] = '\\';
        root[3] = 0;
        return true;
    }
    if ((path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/')) {
        // \\server\share\ : up to and including the fourth separator.
        size_t n = 0, seps = 0;
        for (; path[n] && n + 2 < size; n++) {
            root[n] = path[n] == '/' ? '\\' : path[n];
            if (root[n] == '\\' && ++seps == 4)
                break;
        }
        if (seps < 4 && n + 2 < size)
            root[n++] = '\\';
        else
            n++;
        root[n] = 0;
        return true;
    }
    return GetCurrentDirectoryA((DWORD)size, root) >= 3 && (root[3] = 0, true);
}

// The folder that holds path, with its trailing separator ("C:\\img\\"),
// or the current folder for a bare file name.
static bool FolderOf(const char *path, char *folder, size_t size)
{
    if (!path || size < 4)
        return false;
    size_t end = 0;
    for (size_t i = 0; path[i]; i++)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':')
            end = i + 1;
    if (end == 0) {
        DWORD n = GetCurrentDirectoryA((DWORD)size - 1, folder);
        if (n == 0 || n >= size - 1)
            return false;
        if (folder[n - 1] != '\\') {
            folder[n] = '\\';
            folder[n + 1] = 0;
        }
        return true;
    }
    if (end >= size)
        return false;
    std::memcpy(folder, path, end);
    folder[end] = 0;
    return true;
}

// The target's own folder is asked, not its drive's root: a volume may be
// mounted in a folder of the drive.
int FmtOsVolumeSpace(const char *path, u64 *clusterBytes, u64 *freeClusters)
{
    char folder[PV_MAX_PATH], root[PV_MAX_PATH];
    if (!FolderOf(path, folder, sizeof folder))
        return 0;
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeCount = 0, total = 0;
    if (!GetDiskFreeSpaceA(folder, &sectorsPerCluster, &bytesPerSector, &freeCount, &total)
        && !(GetVolumePathNameA(folder, root, sizeof root)
             && GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeCount, &total)))
        return 0;
    *clusterBytes = (u64)sectorsPerCluster * bytesPerSector;
    *freeClusters = freeCount;
    // Volumes over 2 GB report at most 2 GB above: ask for the real figure.
    ULARGE_INTEGER avail, all, free;
    if (*clusterBytes && GetDiskFreeSpaceExA(folder, &avail, &all, &free))
        *freeClusters = avail.QuadPart / *clusterBytes;
    return *clusterBytes != 0;
}

int FmtOsIsRemovable(const char *path)
{
    char root[PV_MAX_PATH];
    return DriveRoot(path, root, sizeof root) && GetDriveTypeA(root) == DRIVE_REMOVABLE;
}

int FmtOsFileFacts(const char *path, u64 *size, FmtFileTime *t, int *readOnly)
{
    WIN32_FILE_ATTRIBUTE_DATA fa;
    if (!path || !GetFileAttributesExA(path, GetFileExInfoStandard, &fa))
        return 0;
    *size = ((u64)fa.nFileSizeHigh << 32) | fa.nFileSizeLow;
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&fa.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &st))
        return 0;
    t->ft_year = st.wYear;
    t->ft_month = st.wMonth;
    t->ft_day = st.wDay;
    t->ft_hour = st.wHour;
    t->ft_minute = st.wMinute;
    t->ft_second = st.wSecond;
    *readOnly = (fa.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return 1;
}

int FmtOsEscapePressed(void) { return EscPressed(nullptr); }

int FmtOsTooManyFiles(void)
{
    if (GetLastError() != ERROR_TOO_MANY_OPEN_FILES)
        return 0;
    errno = EMFILE;
    return 1;
}
