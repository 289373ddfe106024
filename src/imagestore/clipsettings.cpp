// clipsettings.cpp - the clipboard setting that the queue's COPYOVER=
// writes: 1 lays clipboard rows over their target without their alpha.
#include "queue/queuetargets.h"

i32 CopyOver;
