// vimage.cpp - finding the record of a listed image store by its handle.
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"

VirtualImage *VIRecordListed(PvHandle handle)
{
    if (!handle)
        return nullptr;
    VILockGuard lock;
    for (VIRowStore *rs = VIRowStoreListHead(); rs; rs = rs->rs_next) {
        VirtualImage *vi = rs->rs_owner;
        if (rs->rs_kind == VISTORE_IMAGE && vi && ((PvHandle)vi == handle || vi->vi_viewWindow == handle))
            return vi;
    }
    return nullptr;
}
