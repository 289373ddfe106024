// gridguides.cpp - the grid and guides around the objects of a window, as
// the object display asks for them.
#include "imagestore/gridguides.h"
#include "imagestore/grid.h"

int GridGuidesBelowObjects(PvHandle window)
{
    return GridGuidesBelowRecord(VIRecordFromWindow(window));
}

void GridGuidesDrawRows(const PixBuf *rows, PvHandle window)
{
    GridGuidesRowsRecord(rows, VIRecordFromWindow(window));
}
