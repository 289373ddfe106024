// objquery_placeholder.cpp - PLACEHOLDER body of the object-file service
// until object files land: nothing can be read.
#include "objects/objquery.h"
#include "shell/errors.h"

char *ObjWorldFileName(VirtualImage *) { return nullptr; }
