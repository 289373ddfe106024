// imginfo_win.cpp - the image information box.
#include "imagestore/imginfo.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/fmttable.h"
#include "imagestore/imgwin.h"
#include "imagestore/msg_imagestore.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "objects/edit/objrouter.h"
#include "shell/cmdids.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include <cstring>

// Gathers the facts of an image into one ImageInfoFacts, has ImageInfoText lay them out, and shows
// the result in a modal message box. ShowImageInformation starts from a record, fills an
// ImageFileInfo through ImageInfoFromRecord and passes it to ShowImageInfo, which callers can also
// use with facts of their own.
enum { INFO_TEXT_MAX = 2048, ZOOM_TEXT_MAX = 64 };

// The record's path, unless it has none (an untitled canvas).
static const char *RecordPath(const VirtualImage *vi)
{
    if (!vi || !vi->vi_path[0] || std::strcmp(vi->vi_path, Msg(MSG_VI_UNTITLED)) == 0)
        return nullptr;
    return vi->vi_path;
}

void ShowImageInfo(const ImageFileInfo *info, HWND window, u32 flags)
{
    if (!info)
        return;
    ImageInfoFacts f = {};
    f.if_name = RecordPath((const VirtualImage *)info->fi_owner);
    // Type -1 skips the lookup; a negative index from either path leaves the type text null.
    int index = info->fi_type == -1 ? -1 : FormatIndexByType(info->fi_type);
    f.if_typeText = index >= 0 ? ImageFormatTable[index].fe_description : nullptr;
    f.if_fileSize = info->fi_fileSize;
    f.if_dateText = info->fi_dateText;
    f.if_width = info->fi_width;
    f.if_height = info->fi_height;
    f.if_offsetX = (i32)info->fi_originX;
    f.if_offsetY = (i32)info->fi_originY;
    f.if_xResolution = (i32)info->fi_resolutionX;
    f.if_yResolution = (i32)info->fi_resolutionY;
    f.if_bitsPerPixel = info->fi_bitsPerPixel;
    f.if_typeFlags = info->fi_typeFlags;

    VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
    // Declared outside the block below because if_zoomText points into it until ImageInfoText has
    // run.
    char zoom[ZOOM_TEXT_MAX];
    if ((flags & IMGINFO_WINDOW) && vi) {
        f.if_hasRecord = true;
        if ((vi->vi_windowFlags & VIWIN_DRAW) || ObjWorldHasContent(vi))
            f.if_objectsName = ObjectsFileTitle(vi);
        if (FullScreenView) {
            ImageInfoZoomText(BuildImageCaption(window), zoom, sizeof zoom);
            f.if_zoomText = zoom;
        }
        // Counts whole strips times the block size, widened to 64 bits before multiplying so that
        // large images do not wrap.
        f.if_memoryUsed = (u64)vi->vi_rowStore.rs_stripCount * VIBlockSize;
    }
    // Shared by all calls, so each one overwrites the text of the one before.
    static char text[INFO_TEXT_MAX];   // user-interface thread
    ImageInfoText(&f, flags, text, sizeof text);
    const char *caption = f.if_hasRecord ? "Image Information" : "File Information";
    // The help context is switched only while the box is open, then put back for whatever was
    // active before.
    int savedHelp = HelpContextId;
    HelpContextId = CMD_SHOW_IMAGEINFO;
    MessageBoxF(FrameWindow, caption, MB_OK | MB_ICONINFORMATION, "%s", text);
    HelpContextId = savedHelp;
}

void ImageInfoFromRecord(ImageFileInfo *info, VirtualImage *vi)
{
    info->fi_owner = vi;
    info->fi_width = vi->vi_width;
    info->fi_height = vi->vi_height;
    info->fi_originX = (u32)vi->vi_offsetX;
    info->fi_originY = (u32)vi->vi_offsetY;
    info->fi_resolutionX = vi->vi_xResolution;
    info->fi_resolutionY = vi->vi_yResolution;
    info->fi_bitsPerPixel = vi->vi_bitsPerPixel;
}

void ShowImageInformation(VirtualImage *vi)
{
    if (!vi)
        return;
    ImageFileInfo info = {};
    info.fi_type = vi->vi_formatType;
    // Widened first, then capped to fit the 32-bit size field: 24 bits at 640 x 480 gives 3 x 640
    // x 480 = 921600, while 24 bits at 40000 x 40000 gives 4800000000 and is stored as 0xFFFFFFFF.
    u64 memory = (u64)(vi->vi_bitsPerPixel / 8) * vi->vi_width * vi->vi_height;
    info.fi_fileSize = memory > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)memory;
    // Leaves type, size and type flags alone, so those are set here around the call; the date
    // stays zero.
    ImageInfoFromRecord(&info, vi);
    info.fi_typeFlags = vi->vi_typeFlags;
    ShowImageInfo(&info, (HWND)vi->vi_viewWindow, IMGINFO_WINDOW);
}
