// imageinfocmd_win.cpp - the Image Info command.
#include "imagefiles/imageinfocmd.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/fmtprocs.h"
#include "imagestore/imginfo.h"
#include "imagestore/vimage.h"
#include "shell/errors.h"
#include "shell/report.h"

void ImageInfoCommand(VirtualImage *vi)
{
    if (!vi)
        return;
    ImageFileInfo info = {};
    if (vi->vi_viewFlags & VIVIEW_HASFILE) {
        FmtFileFacts(vi->vi_path, &info);
        if (info.fi_dateText && !info.fi_dateText[0]) {
            // The file could not be read: said once, and the box shows no
            // size or date.
            SaveLastError(PV_ERR_SYSTEM);
            ReportError(PV_ERR_SYSTEM, vi->vi_path);
            info.fi_dateText = nullptr;
            info.fi_fileSize = 0;
        }
    }
    ImageInfoFromRecord(&info, vi);
    info.fi_typeFlags |= vi->vi_typeFlags;
    info.fi_typeFlags &= ~(u32)IMGF_NO_REWRITE | (vi->vi_typeFlags & IMGF_NO_REWRITE);
    ShowImageInfo(&info, (HWND)vi->vi_viewWindow, IMGINFO_WINDOW);
}
