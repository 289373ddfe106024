// gridguides_placeholder.cpp - stand-in bodies of the grid and guides
// drawing around the objects until the grid and guides module provides
// them: no grid or guide is ever set below the objects, and none is drawn.
#include "imagestore/gridguides.h"

int GridGuidesBelowObjects(PvHandle) { return 0; }
void GridGuidesDrawRows(const PixBuf *, PvHandle) {}
void GridGuidesDrawScreen(PvHandle, const i32 *) {}
