// fileio.h - system file handles: the program's file wrappers.
//
// FileOpen mode bits: read-only by default, 0x1 write-only, 0x2 read and
// write; open-existing by default, 0x100 create-always, 0x200 (with 0x1)
// truncate-existing. Permission bits: 0x100 share reading, 0x80 share
// writing. Handles ask for sequential scanning; handles with write access
// also ask for write-through while FileWriteThrough is set (the disk cache
// preference turned off).
#pragma once
#include "platform/pvbase.h"

typedef PvHandle PvFile;
#define PV_INVALID_FILE ((PvFile)(intptr_t)-1)

enum FileOpenMode : u32 {
    FOPEN_READ      = 0x0,
    FOPEN_WRITE     = 0x1,
    FOPEN_READWRITE = 0x2,
    FOPEN_CREATE    = 0x100,
    FOPEN_TRUNCATE  = 0x200,
};
enum FileSharing : u32 {
    FSHARE_WRITE = 0x80,
    FSHARE_READ  = 0x100,
};
enum FileOrigin { FSEEK_SET = 0, FSEEK_CUR = 1, FSEEK_END = 2 };

extern bool FileWriteThrough;

PvFile FileOpen(const char *name, u32 mode, u32 permission);
void   FileClose(PvFile file);
size_t FileWrite(PvFile file, const void *buffer, size_t count);
size_t FileRead(PvFile file, void *buffer, size_t count);
// Returns the new position, or -1 on failure.
i64    FileSeek(PvFile file, i64 offset, int origin);
i64    FileTell(PvFile file);
// Length of an open file, or -1.
i64    FileLength(PvFile file);
// Sets the end of the file at the current position; 1 on success.
int    FileSetEnd(PvFile file);
// Deletes a file; 1 on success.
int    FileDelete(const char *name);
// Renames `from` to `to`, replacing `to` if it exists; 1 on success. A
// read-only `to` is never replaced: 0 with the system's access-denied
// error, and both files stay as they were.
int    FileReplace(const char *from, const char *to);
// 1 when `to` may be replaced (it does not exist or is not read-only);
// else 0 with the system's access-denied error.
int    FileMayReplace(const char *to);
