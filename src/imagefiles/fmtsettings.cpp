// fmtsettings.cpp - preferences the format drivers read (set by queue
// parameters of PREFERENCES:SYSTEM and PREFERENCES:DISPLAY), and the
// seams of their system services.
#include "imagefiles/fmtos.h"
#include "queue/queuetargets.h"

i32 TgaAspect = 100;     // TGAASPECT=: pixel aspect of TGA files, percent (50..200)
i32 Tif1To1 = 1;         // TIF1TO1=: TIFF pixels are square whatever the resolutions say
i32 PreAllocate = 0;     // PREALLOC=: claim a saved file's space before writing rows

int (*FmtVolumeSpaceSeam)(const char *, u64 *, u64 *) = FmtOsVolumeSpace;
int (*FmtEscapeSeam)(void) = FmtOsEscapePressed;
int (*FmtRemovableSeam)(const char *) = FmtOsIsRemovable;
