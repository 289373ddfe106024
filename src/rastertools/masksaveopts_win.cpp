// masksaveopts_win.cpp - the save options of an alpha-mask save.
//
// A mask is always written as 8-bit grey, so its options are the image
// save options' grey-only case. That case has no dialog layout in this
// program: rather than count the missing layout as a cancel, which would
// make every mask save from the menus fail, the options are accepted as
// they stand, as for a format whose options need no dialog. The mask
// save keeps its remembered compression choice.
#include "rastertools/rtcmds.h"
#include "imagefiles/saveopts.h"

int MaskSaveOptionsDialog(HWND owner, SaveOptions *options)
{
    const int r = ImageSaveOptionsDialog(owner, options);
    return r == -1 ? 1 : r;
}
