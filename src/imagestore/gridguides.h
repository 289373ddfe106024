// gridguides.h - the grid and guides of an image view as drawn around the
// objects: into 32-bit pixel rows below the objects, or over the window
// above them.
#pragma once
#include "platform/pvbase.h"
#include "imagestore/pixbuf.h"

// Non-zero when the window shows its grid or guides and they are set to
// be drawn below the objects.
int  GridGuidesBelowObjects(PvHandle window);
// Draws the grid lines and guides set below the objects into the rows
// (bottom row first; the buffer's rectangle in client pixels).
void GridGuidesDrawRows(const PixBuf *rows, PvHandle window);
// Draws the grid and guides not set below the objects over the window
// inside the rectangle (left, top, right + 1, bottom + 1; none: all of it).
// Windows only.
void GridGuidesDrawScreen(PvHandle window, const i32 rect[4]);
// Counts the calls of GridGuidesDrawScreen on the user-interface thread:
// a view's paint draws the marks itself only when the objects' pass over
// it did not (they are drawn by XOR, so twice would take them away).
extern u32 GridGuidesScreenDraws;
