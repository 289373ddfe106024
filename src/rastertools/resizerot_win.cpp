// resizerot_win.cpp - the internal clipboard as a Resize/Rotate source.
#include "rastertools/resizerot.h"
#include "imagestore/clipboard.h"
#include "imagestore/virow.h"
#include "objects/render/resample.h"
#include "shell/errors.h"
#include <cstring>

static_assert(sizeof(ClipboardRec) <= COMPOSE_CLIP_RECORD_BYTES, "the compose block holds the clipboard record");

int ResizeClipboardSource(ComposeParams *p)
{
    // Its own image only: rows that still come from the Windows clipboard
    // are no row store the compose task can read.
    const ClipboardRec *clip = ClipboardPtr;
    if (!clip || !clip->cb_phantom || !clip->cb_store || !(clip->cb_flags & CLIPF_HOLDS) ||
        (clip->cb_flags & CLIPF_FROMSYSTEM))
        return PV_ERR_REPORTED;
    p->cp_sourceKind = COMPOSE_SOURCE_CLIPBOARD;
    p->cp_sourceWindow = clip->cb_phantom;
    p->cp_sourceStore = clip->cb_store;
    std::memcpy(p->cp_clipRecord, clip, sizeof *clip);
    if (!p->cp_sourceWidth || !p->cp_sourceHeight) {
        p->cp_sourceWidth = (i32)clip->cb_store->rs_width;
        p->cp_sourceHeight = (i32)clip->cb_store->rs_height;
    }
    return PV_OK;
}
