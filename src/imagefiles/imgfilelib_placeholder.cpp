// imgfilelib_placeholder.cpp - PLACEHOLDER bodies of the image-format
// library bridge's reading operations that the file probe calls, until
// the bridge defines them: no library, so every probe through it fails
// and every file holds one page.
#include "imagefiles/imgfilelib.h"

int AccuReadFileInfo(const char *, ImageFileInfo *) { return -1; }
int AccuPageCount(const char *) { return 1; }
