// fileio_win.cpp - file wrappers over the Windows file API.
#include "platform/fileio.h"
#include <windows.h>

// Maps the program's mode and sharing bits onto the Windows file calls and passes the system
// handle through as the program's own. Transfers run in bounded chunks until the count is met or a
// call fails or moves nothing, and the total moved is returned. Replacing a file first checks its
// read-only attribute, so that refusal carries the same system error everywhere.
bool FileWriteThrough;

PvFile FileOpen(const char *name, u32 mode, u32 permission)
{
    DWORD access = GENERIC_READ;
    if (mode & FOPEN_READWRITE)
        access = GENERIC_READ | GENERIC_WRITE;
    else if (mode & FOPEN_WRITE)
        access = GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    if (mode & FOPEN_CREATE)
        disposition = CREATE_ALWAYS;
    else if ((mode & FOPEN_TRUNCATE) && (mode & FOPEN_WRITE))
        disposition = TRUNCATE_EXISTING;
    // With neither sharing bit the file is held exclusively, and other opens for reading or
    // writing fail until it is closed.
    DWORD share = 0;
    if (permission & FSHARE_READ)
        share |= FILE_SHARE_READ;
    if (permission & FSHARE_WRITE)
        share |= FILE_SHARE_WRITE;
    DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;
    if (access != GENERIC_READ && FileWriteThrough)
        flags |= FILE_FLAG_WRITE_THROUGH;
    HANDLE h = CreateFileA(name, access, share, nullptr, disposition, flags, nullptr);
    // A failed open needs no translation: INVALID_HANDLE_VALUE is -1, the same as PV_INVALID_FILE.
    return (PvFile)h;
}

void FileClose(PvFile file)
{
    if (file != PV_INVALID_FILE)
        CloseHandle((HANDLE)file);
}

size_t FileWrite(PvFile file, const void *buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        // The API counts in 32 bits, so large requests are split at 1 GiB; a 5 GiB write takes at
        // least five calls. Without the cap, a count of exactly 4 GiB would be cast to 0.
        DWORD chunk = (DWORD)((count - done) > 0x40000000u ? 0x40000000u : (count - done));
        DWORD n = 0;
        if (!WriteFile((HANDLE)file, (const char *)buffer + done, chunk, &n, nullptr) || n == 0)
            break;
        done += n;
    }
    return done;
}

size_t FileRead(PvFile file, void *buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        DWORD chunk = (DWORD)((count - done) > 0x40000000u ? 0x40000000u : (count - done));
        DWORD n = 0;
        // At the end of the file ReadFile succeeds with 0 bytes, so the test of n is what ends the
        // loop.
        if (!ReadFile((HANDLE)file, (char *)buffer + done, chunk, &n, nullptr) || n == 0)
            break;
        done += n;
    }
    return done;
}

i64 FileSeek(PvFile file, i64 offset, int origin)
{
    static const DWORD Methods[] = { FILE_BEGIN, FILE_CURRENT, FILE_END };
    // Keeps the index inside Methods, whose order must match FileOrigin.
    if (origin < 0 || origin > 2)
        return -1;
    LARGE_INTEGER to, now;
    to.QuadPart = offset;
    if (!SetFilePointerEx((HANDLE)file, to, &now, Methods[origin]))
        return -1;
    return now.QuadPart;
}

i64 FileTell(PvFile file)
{
    return FileSeek(file, 0, FSEEK_CUR);
}

i64 FileLength(PvFile file)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx((HANDLE)file, &size))
        return -1;
    return size.QuadPart;
}

int FileSetEnd(PvFile file)
{
    return SetEndOfFile((HANDLE)file) ? 1 : 0;
}

int FileDelete(const char *name)
{
    return DeleteFileA(name) ? 1 : 0;
}

int FileMayReplace(const char *to)
{
    DWORD attributes = to ? GetFileAttributesA(to) : INVALID_FILE_ATTRIBUTES;
    // The comparison must come first: INVALID_FILE_ATTRIBUTES has every bit set, so a missing file
    // would otherwise look read-only.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    return 1;
}

int FileReplace(const char *from, const char *to)
{
    // Not every system refuses to move a file over a read-only one.
    if (!FileMayReplace(to))
        return 0;
    // Write-through makes the call wait until the move has reached the disk. Copying isn't allowed
    // by these flags, so a move to another volume fails.
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 1 : 0;
}
