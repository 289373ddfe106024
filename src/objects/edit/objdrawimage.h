// objects/edit/objdrawimage.h - a new Draw window of a given size and canvas colour.
#pragma once
#include "platform/pvbase.h"
#include "rastertools/colorrec.h"

struct VirtualImage;

// Makes a Draw window (flag Draw, a Draw object world, the object layer
// table in use); with set 1 the settings' New Edit Window size and
// background colour take the arguments. The new record, or null.
VirtualImage *CreateDrawImage(i32 width, i32 height, const ColorRec *colour, int set);

// Turns a new image window's record into a Draw window's: flag Draw, a
// Draw object world, the object layer table in use.
void DrawImageSetUp(VirtualImage *made);
