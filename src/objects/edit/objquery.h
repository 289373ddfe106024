// objects/edit/objquery.h - what command availability and the file commands ask of the
// object code: the selection and content of a window's object world, the
// object clipboard, undo, the text entry, and the object-file services.
#pragma once
#include "platform/pvbase.h"

struct VirtualImage;
struct ObjWorld;

// Selection and content of the record's object world (none: 0).
int ObjAnySelected(const VirtualImage *vi);
int ObjMultiSelected(const VirtualImage *vi);
int ObjSingleSelected(const VirtualImage *vi);
int ObjSelectedIsGroup(const VirtualImage *vi);
int ObjSelectedIsJoined(const VirtualImage *vi);
int ObjSelectedIsText(const VirtualImage *vi);
int ObjSelectedIsCropped(const VirtualImage *vi);
// Two selected objects, neither cropped or drilled nor holding one through
// groups and joins.
int ObjCanCrop(const VirtualImage *vi);
// The world holds, at any depth, an object that is not an open curve.
int ObjHasClosedObject(const VirtualImage *vi);
int ObjUndoAvailable(const VirtualImage *vi);
// The object clipboard holds objects; the lasso clipboard holds lassos.
// The object clipboard of the window's kind (lassos for a lasso world,
// else Draw objects) holds objects.
int ObjClipboardFull(const VirtualImage *vi);
int ObjLassoClipboardFull(void);
// The world's removed-lasso lists are not empty.
int ObjHasRemovedLassos(const VirtualImage *vi);
// A text object is being typed into.
int TextEntryActive(void);
// The record's world holds objects (a Draw window), or its content flag
// word is set (a window of lassos). For the caption, the information box,
// Select All and the question to save changed objects.
int ObjWorldHasContent(const VirtualImage *vi);
// 1 while the record's object world shows outlines (Layout/Outline).
int ObjWorldShowsOutlines(const VirtualImage *vi);

// The objects file name of the record's world (empty when never saved);
// null when the record has no world.
char *ObjWorldFileName(VirtualImage *vi);
// Reads an objects file: into the record's world (merge 1: added and
// selected, else in place of its objects), or with newWindow 1 into a new
// Draw window whose record it returns through *made (objfile.h). 0, or -4
// when it failed (reported; the window's objects are as before).
int ObjReadFile(const char *path, VirtualImage *vi, int merge, int newWindow, VirtualImage **made);
