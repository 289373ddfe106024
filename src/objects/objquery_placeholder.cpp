// objquery_placeholder.cpp - PLACEHOLDER bodies of the object queries until
// the object model and editing land: no world holds objects, nothing is
// selected.
#include "objects/objquery.h"
#include "shell/errors.h"

int ObjAnySelected(const VirtualImage *) { return 0; }
int ObjMultiSelected(const VirtualImage *) { return 0; }
int ObjSingleSelected(const VirtualImage *) { return 0; }
int ObjSelectedIsGroup(const VirtualImage *) { return 0; }
int ObjSelectedIsJoined(const VirtualImage *) { return 0; }
int ObjSelectedIsText(const VirtualImage *) { return 0; }
int ObjSelectedIsCropped(const VirtualImage *) { return 0; }
int ObjCanCrop(const VirtualImage *) { return 0; }
int ObjHasClosedObject(const VirtualImage *) { return 0; }
int ObjUndoAvailable(const VirtualImage *) { return 0; }
int ObjClipboardFull(void) { return 0; }
int TextEntryActive(void) { return 0; }
char *ObjWorldFileName(VirtualImage *) { return nullptr; }
