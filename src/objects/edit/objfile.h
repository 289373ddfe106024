// objects/edit/objfile.h - saving and reading the objects of a Draw window and the
// lassos of an image window (object files .SKT, lasso files .LSO).
//
// Usage:
//   1. ObjWriteFile(path, record, selectedOnly) saves; the new file is
//      written beside the old one and replaces it only when complete.
//   2. ObjReadFile (objquery.h) opens, merges, or opens into a new Draw
//      window (ObjReadNewWindow names it afterwards). Embedded bitmap-fill
//      files are extracted into the folder "temp<n>" of the current folder,
//      kept as a full path for the rest of the run.
//   3. ObjTempCleanup (objstartup.h) deletes the extracted files at exit.
//
// User-interface thread only.
#pragma once
#include "platform/pvbase.h"

struct VirtualImage;

// 0 on success (also for a record without objects: nothing is written);
// -4 when it failed (already reported; an existing file is kept as it was).
int ObjWriteFile(const char *path, VirtualImage *vi, int selectedOnly);

// The window an open into a new window made (null: none), and the latch of
// a hard bitmap-fill failure; both cleared at the start of every read.
extern VirtualImage *ObjReadNewWindow;
extern int ObjBitmapLoadFailed;

// The extraction folder of the calling thread (empty until a file with
// embedded bitmaps was read).
const char *ObjExtractFolder(void);

// RENDER:OBJECTS: nothing to do; reports success (0).
int ObjRenderObjectsCommand(void);

// Test seam: the save's write fails after this many bytes (-1: never).
extern i64 ObjWriteFailAfter;
