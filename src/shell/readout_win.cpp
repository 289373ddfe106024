// readout_win.cpp - the status readouts printed in the status message pane
// of the window's frame.
#include "shell/readout.h"
#include <windows.h>
#include <initializer_list>
#include "imagestore/vimage.h"
#include "imagestore/viewgeom.h"
#include "objects/edit/objframe.h"
#include "shell/statusbar.h"

// Turns a rectangle or a pick-frame transform into readout text and prints it in the status pane
// of the image's view window. Both entry points work on local copies, map window values to image
// pixels when the flag asks for it, and leave unit conversion and formatting to the StatusFormat
// functions. A null image or record shows nothing.
void StatusShowRect(VirtualImage *vi, const i32 rect[4], u32 flags)
{
    if (!vi || !rect)
        return;
    i32 r[4] = { rect[0], rect[1], rect[2], rect[3] };
    if (flags & READOUT_WINDOW_VALUES) {
        const PvRect client = { r[0], r[1], r[2], r[3] };
        PvRect image;
        // The pane keeps its earlier text when the rectangle does not map.
        if (!WindowToImageRectYUp(vi, &client, &image))
            return;
        r[0] = image.left;
        r[1] = image.top;
        r[2] = image.right;
        r[3] = image.bottom;
    }
    char text[160];
    StatusFormatRect(vi, r, text, sizeof text);
    // The text goes through "%s" so that it is never read as a format itself.
    StatusPrintf((HWND)vi->vi_viewWindow, "%s", text);
}

void StatusShowTransform(VirtualImage *vi, const FrameTransformRecord *t, u32 flags)
{
    if (!vi || !t)
        return;
    i32 size[2] = { t->ft_newWidth, t->ft_newHeight }, loc[2] = { t->ft_x, t->ft_y };
    if (flags & READOUT_WINDOW_VALUES) {
        // The list holds pointers to the two arrays, so the mapped values land in size and loc
        // themselves.
        for (i32 *pair : { size, loc }) {
            const PvPoint client = { pair[0], pair[1] };
            // Starts as the unmapped point, so the pair keeps its values if the mapping writes
            // nothing.
            PvPoint image = client;
            WindowToImagePointYUp(vi, &client, &image);
            pair[0] = image.x;
            pair[1] = image.y;
        }
    }
    char text[200];
    StatusFormatTransform(vi, t->ft_scaleX, t->ft_scaleY, t->ft_angle, t->ft_skew, size, loc, text, sizeof text);
    StatusPrintf((HWND)vi->vi_viewWindow, "%s", text);
}
