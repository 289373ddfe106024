// objundo_placeholder.cpp - PLACEHOLDER for object undo until selection and
// undo land: no copy is taken, the change goes ahead.
#include "objects/objundo.h"

int ObjUndoCheckpointAll(VirtualImage *) { return 1; }
