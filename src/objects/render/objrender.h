// objects/render/objrender.h - rendering a window's objects into its image rows, and
// refilling the image with its canvas colour.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

// Renders every object into the image for command 6703 (any other command:
// nothing, 1): the objects are drawn at 4x supersampling into horizontal
// strips of image rows that fit the memory share. 1, or the strip
// render's result (0 when stopped by Escape or a failure; the strips
// already rendered stay in the rows).
int  ObjRenderToImage(HWND window, int command);
// The strips of one render into the image; 1 when all were rendered.
int  ObjRenderStrips(HWND window);
// Bytes of image memory a strip may take; 0 (the default) takes the share
// of the image-memory budget (objstrips.h). Tests force small strips
// through it.
extern i64 ObjRenderStripShare;
// Fills every image row of a Draw window with its canvas colour, as a new
// canvas holds it (VIFillBlankRow: the colour with alpha 0), and
// redisplays the objects (after an export has written the rendered image).
// A failed row write is reported and the objects are still redisplayed.
// Other image windows keep their pixels; only the objects are redisplayed.
void ObjFillBackground(HWND window);
// The render of an export, whatever was rendered into the rows before:
//   1. ObjExportRenderBegin renders every object once over the canvas. In
//      a Draw window whose rows hold a render command's objects it first
//      fills the canvas again; *keep then says to leave the export's
//      render in the rows afterwards. The render's result (0: stopped or
//      failed, also when the canvas could not be filled).
//   2. The caller writes the rows.
//   3. ObjExportRenderEnd (with *keep and the result) redisplays the
//      objects over the export's render when it is kept, else refills the
//      canvas (ObjFillBackground).
int  ObjExportRenderBegin(HWND window, int *keep);
void ObjExportRenderEnd(HWND window, int keep, int rendered);

struct VirtualImage;
// Command 6702: the window's objects drawn once at 4x supersampling, as
// they would render into the image (outline view off); the pick frame is
// drawn back over them in the active window.
void ObjAntialiasPreview(VirtualImage *vi);
// Command 2114 in a Draw window: the active image window takes the
// settings' background colour as its canvas and is refilled.
void ObjSetBackground(void);
