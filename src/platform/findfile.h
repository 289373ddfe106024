// findfile.h - enumerating the files that match a wildcard pattern.
//
// The pattern is a path whose last part may hold '*' and '?' (matched
// without regard to case, as the Windows file system does); only files
// are reported, never folders. findfile_win.cpp uses FindFirstFileA,
// findfile_posix.cpp opendir and fnmatch. On failure the system's last
// error is set (no match: "file not found").
#pragma once
#include "platform/pvbase.h"

struct FindFileData {
    char ff_name[PV_MAX_PATH];   // file name with extension, no folder
    u64  ff_size;
};

// Starts a search; returns its handle and the first match, or null when
// nothing matches or the folder cannot be read.
PvHandle FindFileFirst(const char *pattern, FindFileData *out);
// Moves to the next match: 1, or 0 when there is none.
int  FindFileNext(PvHandle search, FindFileData *out);
void FindFileClose(PvHandle search);

// 1 when a file or folder of that exact name exists (whether or not it
// can be read), else 0.
int  FindFileExists(const char *path);
