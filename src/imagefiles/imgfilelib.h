// imgfilelib.h - the bridge to the image-format library.
#pragma once

struct ImageFileInfo;
struct PreviewRecord;

// Closes the library's mutex (once, during the frame's teardown).
void ImageFileMutexClose(void);
// Reads a file's information through the library: 0, -1 on failure, -2
// when the library is busy.
int AccuReadFileInfo(const char *path, ImageFileInfo *info);
// The number of pages (images) in a file; below 2 means a single image.
int AccuPageCount(const char *path);
// The open dialog's thumbnail of a file the program does not read itself:
// 1 finished (the record's buffer set on success, null after a failure),
// 0 when the user ended it, the library was busy or the box is gone.
int AccuPreviewFile(PreviewRecord *preview, const char *path);
