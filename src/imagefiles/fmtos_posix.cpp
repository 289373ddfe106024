// fmtos_posix.cpp - native stand-ins of the format operations' system
// services.
#include "imagefiles/fmtos.h"
#include <cerrno>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Asks about the folder, since the file itself may not exist yet: /a/b.tif asks /a/, and a bare
// name asks the current folder.
int FmtOsVolumeSpace(const char *path, u64 *clusterBytes, u64 *freeClusters)
{
    std::string folder = path ? path : ".";
    size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash + 1);
    struct statvfs vs;
    if (statvfs(folder.c_str(), &vs) != 0)
        return 0;
    *clusterBytes = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
    *freeClusters = vs.f_bavail;
    return 1;
}

int FmtOsIsRemovable(const char *) { return 0; }

int FmtOsFileFacts(const char *path, u64 *size, FmtFileTime *t, int *readOnly)
{
    struct stat st;
    if (!path || stat(path, &st) != 0)
        return 0;
    *size = (u64)st.st_size;
    struct tm lt;
    time_t when = st.st_mtime;
    // If the time cannot be converted the call fails, though *size is already set.
    if (!localtime_r(&when, &lt))
        return 0;
    // struct tm counts years from 1900 and months from 0.
    t->ft_year = lt.tm_year + 1900;
    t->ft_month = lt.tm_mon + 1;
    t->ft_day = lt.tm_mday;
    t->ft_hour = lt.tm_hour;
    t->ft_minute = lt.tm_min;
    t->ft_second = lt.tm_sec;
    *readOnly = access(path, W_OK) != 0 && errno == EACCES;
    return 1;
}

int FmtOsEscapePressed(void) { return 0; }

// Reads errno as the failed open left it, so no other system call may come between. ENFILE, the
// system-wide limit, counts too.
int FmtOsTooManyFiles(void) { return errno == EMFILE || errno == ENFILE; }
