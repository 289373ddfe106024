// objects/edit/objtextqueue_posix.cpp - the native build has no object router: "EDIT:TEXT"
// does nothing there.
#include "queue/queuehooks.h"

int QueueEditText(PvHandle, QueueState *, int) { return 0; }
