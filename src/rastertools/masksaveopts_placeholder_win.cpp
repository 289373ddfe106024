// masksaveopts_placeholder_win.cpp - PLACEHOLDER for the save-options
// dialog of a mask save until the image save options dialog lands: the
// options are confirmed as they are.
#include "rastertools/rtcmds.h"

int MaskSaveOptionsDialog(HWND, SaveOptions *)
{
    return 1;
}
