// imgfilelib.h - the bridge to the image-format library.
#pragma once

struct ImageFileInfo;

// Closes the library's mutex (once, during the frame's teardown).
void ImageFileMutexClose(void);
// Reads a file's information through the library: 0, -1 on failure, -2
// when the library is busy.
int AccuReadFileInfo(const char *path, ImageFileInfo *info);
// The number of pages (images) in a file; below 2 means a single image.
int AccuPageCount(const char *path);
