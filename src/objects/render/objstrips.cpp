// objects/render/objstrips.cpp - the strip share and the strip layout of a render into
// the image.
#include "objects/render/objstrips.h"

i64 ObjRenderShare(i64 budget, bool undoRows)
{
    if (budget <= 0) return 0;
    return undoRows ? budget / 3 : budget / 2;
}

ObjStripLayout ObjStripPlan(i32 rows, i64 rowBytes, i64 stripBytes)
{
    ObjStripLayout l = { 0, 0 };
    if (rows <= 0 || rowBytes <= 0 || stripBytes < rowBytes) return l;
    i64 perStrip = stripBytes / rowBytes;
    if (perStrip > rows) perStrip = rows;
    l.sl_rowsPerStrip = (i32)perStrip;
    l.sl_strips = (i32)((rows + perStrip - 1) / perStrip);
    return l;
}
