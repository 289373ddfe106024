// preview.h - the thumbnail preview of the image open dialog.
//
// PreviewStart builds the thumbnail of the selected file synchronously on
// the user-interface thread, inside the dialog's hook, and sends it to the
// dialog's picture box: TGA and TIFF files through the program's own format
// operations (previewbuild.h), every other format through the image-format
// library (AccuPreviewFile). Esc (its key release) ends a long preview; the
// part built so far stays in the box.
#pragma once
#include <windows.h>
#include "imagefiles/previewbuild.h"

// Bit 0: previews are on (the dialog's "&Preview" box); on at start.
extern u32 PreviewSwitch;

// Builds and shows a thumbnail of the file in the picture box, with the
// wait cursor meanwhile (path null or empty: nothing is built).
void PreviewStart(HWND pictureBox, const char *path);
// The body of a preview: request = the box and an owned copy of the path,
// freed here. 1.
struct PreviewRequest {
    HWND prq_box;
    char *prq_path;
};
int PreviewRun(PreviewRequest *request);
// 1 finished (the buffer may be null after a failure), 0 failed or ended
// by the user.
int PreviewBuild(PreviewRecord *record, const char *path);
// Sends the buffer to the picture box (nothing without a buffer).
void PreviewShow(PreviewRecord *record);
// Removes the calling thread's next key message: 1 when it was the
// release of Esc.
int CheckUserAbort(void);
// Previews never run on a thread of their own: stopping does nothing and no
// preview is ever running.
void PreviewStop(void);
int  PreviewRunning(void);
