// fileio_posix.cpp - native stand-ins of the file wrappers (POSIX).
#include "platform/fileio.h"
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Carries POSIX descriptors inside the program's opaque file handle, so a failed open and a
// descriptor of -1 share one value. Reads and writes loop over partial transfers and return the
// bytes actually moved, so callers detect trouble by comparing counts. Replacing a file first
// passes a permission check, and other failures come back as -1 or 0.
bool FileWriteThrough;

static int Fd(PvFile file) { return (int)(intptr_t)file; }

PvFile FileOpen(const char *name, u32 mode, u32)
{
    int flags = O_RDONLY;
    // Read and write wins when both access bits are set.
    if (mode & FOPEN_READWRITE)
        flags = O_RDWR;
    else if (mode & FOPEN_WRITE)
        flags = O_WRONLY;
    if (mode & FOPEN_CREATE)
        flags |= O_CREAT | O_TRUNC;
    else if ((mode & FOPEN_TRUNCATE) && (mode & FOPEN_WRITE))
        flags |= O_TRUNC;
    if (flags != O_RDONLY && FileWriteThrough)
        flags |= O_SYNC;
    // The descriptor is closed on exec, so started programs don't inherit it. The mode 0644
    // applies to newly created files and is narrowed by the umask.
    int fd = open(name, flags | O_CLOEXEC, 0644);
    return fd < 0 ? PV_INVALID_FILE : (PvFile)(intptr_t)fd;
}

void FileClose(PvFile file)
{
    if (file != PV_INVALID_FILE)
        close(Fd(file));
}

size_t FileWrite(PvFile file, const void *buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(Fd(file), (const char *)buffer + done, count - done);
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    return done;
}

size_t FileRead(PvFile file, void *buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        ssize_t n = read(Fd(file), (char *)buffer + done, count - done);
        // A return of 0 is the end of the file, so a short count is normal there.
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    return done;
}

i64 FileSeek(PvFile file, i64 offset, int origin)
{
    static const int Whence[] = { SEEK_SET, SEEK_CUR, SEEK_END };
    // Guards the table index; the table's order must match FileOrigin.
    if (origin < 0 || origin > 2)
        return -1;
    off_t r = lseek(Fd(file), (off_t)offset, Whence[origin]);
    return r < 0 ? -1 : (i64)r;
}

i64 FileTell(PvFile file)
{
    return FileSeek(file, 0, FSEEK_CUR);
}

i64 FileLength(PvFile file)
{
    struct stat st;
    if (fstat(Fd(file), &st) != 0)
        return -1;
    return (i64)st.st_size;
}

int FileSetEnd(PvFile file)
{
    off_t here = lseek(Fd(file), 0, SEEK_CUR);
    // Cuts or extends the file to the current position, which itself does not move.
    return here >= 0 && ftruncate(Fd(file), here) == 0 ? 1 : 0;
}

int FileDelete(const char *name)
{
    return unlink(name) == 0 ? 1 : 0;
}

// A file nobody may write counts as read-only (access() would let the
// superuser write it anyway).
int FileMayReplace(const char *to)
{
    struct stat st;
    // A target that can't be examined, such as a missing one, passes. Mode 0444 is refused, while
    // 0644 passes whoever is asking.
    if (to && stat(to, &st) == 0 && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) {
        errno = EACCES;
        return 0;
    }
    return 1;
}

int FileReplace(const char *from, const char *to)
{
    // rename() looks at the folder's permission, not the target's.
    if (!FileMayReplace(to))
        return 0;
    // Works only within one file system; a rename across two fails and gives 0.
    return std::rename(from, to) == 0 ? 1 : 0;
}
