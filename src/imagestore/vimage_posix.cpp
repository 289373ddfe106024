// vimage_posix.cpp - without windows a record is reached by its handle.
#include "imagestore/vimage.h"

VirtualImage *VIRecordFromWindow(PvHandle window)
{
    return VIRecordListed(window);
}
