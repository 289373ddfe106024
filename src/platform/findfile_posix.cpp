// findfile_posix.cpp - wildcard file search through opendir and fnmatch.
// Both '/' and '\' separate folders; the name part matches ignoring case.
#include "platform/findfile.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <new>
#include <string>
#include <sys/stat.h>

namespace {
// Walks one folder entry by entry and hands back the regular files whose names fit the pattern.
// FindFileFirst splits the pattern at its last separator, opens the folder and keeps both in a
// heap object that the caller holds as an opaque handle. NextMatch does the filtering for the
// first and the later matches alike, so the position of readdir is the only progress kept.
// FindFileClose ends the folder stream and frees the object.
struct PosixSearch {
    DIR *dir;
    std::string folder;     // with its trailing separator, or empty
    std::string pattern;    // the name part
};
}

static bool NextMatch(PosixSearch *s, FindFileData *out)
{
    while (dirent *e = readdir(s->dir)) {
        if (fnmatch(s->pattern.c_str(), e->d_name, FNM_CASEFOLD) != 0)
            continue;
        std::string full = s->folder + e->d_name;
        struct stat st;
        // stat follows symbolic links, so a link to a regular file counts as a file; an entry that
        // cannot be examined is passed over.
        if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        size_t n = std::strlen(e->d_name);
        if (n >= sizeof out->ff_name)
            continue;               // a name we could not hold
        std::memcpy(out->ff_name, e->d_name, n + 1);
        out->ff_size = (u64)st.st_size;
        return true;
    }
    return false;
}

PvHandle FindFileFirst(const char *pattern, FindFileData *out)
{
    const char *slash = nullptr;
    for (const char *p = pattern; *p; ++p)
        if (*p == '/' || *p == '\\')
            slash = p;
    // The separator stays with the folder so that appending an entry gives a full path: "a\b*.txt"
    // becomes folder "a/" and pattern "b*.txt".
    std::string folder = slash ? std::string(pattern, slash + 1) : std::string();
    for (char &c : folder)
        if (c == '\\')
            c = '/';
    DIR *dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return nullptr;
    PosixSearch *s = new (std::nothrow) PosixSearch{ dir, folder, slash ? slash + 1 : pattern };
    if (!s) {
        closedir(dir);
        errno = ENOMEM;
        return nullptr;
    }
    if (!NextMatch(s, out)) {
        FindFileClose(s);
        // Set after the close, since closedir may change errno.
        errno = ENOENT;
        return nullptr;
    }
    return s;
}

int FindFileNext(PvHandle search, FindFileData *out)
{
    return search && NextMatch((PosixSearch *)search, out) ? 1 : 0;
}

void FindFileClose(PvHandle search)
{
    PosixSearch *s = (PosixSearch *)search;
    if (!s)
        return;
    closedir(s->dir);
    delete s;
}

int FindFileExists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0;
}
