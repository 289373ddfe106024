// imgfilelib_posix.cpp - the native build's stand-in for the reads through
// the image-format library, a Windows DLL: no file reads through it and
// every file holds one page.
#include "imagefiles/imgfilelib.h"

int AccuReadFileInfo(const char *, ImageFileInfo *) { return -1; }
int AccuPageCount(const char *) { return 1; }
void ImageFileMutexClose(void) {}
