// vimage_placeholder.cpp - PLACEHOLDER until image windows exist: the
// record of a "window" is found among the listed image stores, where the
// handle is either the record itself or its view window. The image-window
// module replaces this with the record kept in the window.
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"

VirtualImage *VIRecordFromWindow(PvHandle window)
{
    if (!window)
        return nullptr;
    VILockGuard lock;
    for (VIRowStore *rs = VIRowStoreListHead(); rs; rs = rs->rs_next) {
        VirtualImage *vi = rs->rs_owner;
        if (rs->rs_kind == VISTORE_IMAGE && vi && ((PvHandle)vi == window || vi->vi_viewWindow == window))
            return vi;
    }
    return nullptr;
}
