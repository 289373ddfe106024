// objquery_placeholder.cpp - PLACEHOLDER bodies of the text-entry query and
// the object-file services until text entry and object files land: no text
// is being typed, nothing can be read.
#include "objects/objquery.h"
#include "shell/errors.h"

int TextEntryActive(void) { return 0; }
char *ObjWorldFileName(VirtualImage *) { return nullptr; }
