// objtextentry_placeholder.cpp - PLACEHOLDER for the text entry's character
// handling until the text objects land: characters are taken and dropped.
#include "objects/objtextentry.h"

int ObjTextEntryChar(int, int, PvHandle) { return 0; }
