// fmtos.h - the operating-system services of the format operations: the
// free space of a volume, removable drives, a file's size, date and
// read-only mark, the Escape poll of a save, and "too many open files".
// fmtos_win.cpp implements them on Windows, fmtos_posix.cpp natively.
#pragma once
#include "platform/pvbase.h"

// Cluster size and free clusters of the volume that holds path; 1, or 0
// when the system cannot tell.
int  FmtOsVolumeSpace(const char *path, u64 *clusterBytes, u64 *freeClusters);
// 1 when path lies on a removable drive.
int  FmtOsIsRemovable(const char *path);

// Last write time of a file, in local time.
struct FmtFileTime { int ft_year, ft_month, ft_day, ft_hour, ft_minute, ft_second; };
// Size, last write time and read-only mark of a file; 1, or 0 when the
// file cannot be looked at.
int  FmtOsFileFacts(const char *path, u64 *size, FmtFileTime *time, int *readOnly);

// 1 when the user asked to stop a save (a released Escape).
int  FmtOsEscapePressed(void);
// 1 when the last failed open ran out of file handles; also sets errno to
// EMFILE then, which the image memory looks at.
int  FmtOsTooManyFiles(void);

// Seams the tests replace; they start as the functions above.
extern int (*FmtVolumeSpaceSeam)(const char *path, u64 *clusterBytes, u64 *freeClusters);
extern int (*FmtEscapeSeam)(void);
extern int (*FmtRemovableSeam)(const char *path);
