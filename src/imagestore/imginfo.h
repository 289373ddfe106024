// imginfo.h - the image information box: the facts of an image and its
// file in one message box (the text is laid out by imginfotext.h).
#pragma once
#include <windows.h>
#include "imagestore/imginfotext.h"

struct ImageFileInfo;
struct VirtualImage;

// Shows the facts; returns when the box is closed. The name shown is the
// path of the image record in the facts' first word, if any. Flag
// IMGINFO_WINDOW adds what only an open image window has (the window's
// record: objects file, zoom in the full-screen view, memory used).
void ShowImageInfo(const ImageFileInfo *info, HWND window, u32 flags);
// The Task Manager's information button: the record's facts as its list
// holds them (the size word is the memory its pixels take, bits per pixel
// / 8 x width x height), shown for its window.
void ShowImageInformation(VirtualImage *record);
// Fills the facts the record itself holds: owner, width, height, origin,
// resolution and bits per pixel (the caller sets type, size and flags).
void ImageInfoFromRecord(ImageFileInfo *info, VirtualImage *record);
