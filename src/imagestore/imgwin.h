// imgwin.h - image records with their windows: the edit window
// ("CHILDCLASS", an MDI child) and its view ("CHILDIMAGECLASS"), both
// carrying the record in window long 0; the edit window keeps the view in
// window long 4 (the second pointer-sized slot). Also the layout of a
// window over its image and the list of edit windows.
#pragma once
#include <windows.h>
#include "shell/settings.h"

struct VirtualImage;

enum { IMGWIN_LONG_RECORD = 0, IMGWIN_LONG_VIEW = sizeof(LONG_PTR) };

// {==== records =====
HWND NewImageWindow(HWND owner, const NewImageParams *params, int show);
int  VIAllocTables(VirtualImage *vi, int on);
void DestroyImageContext(HWND view);
HWND CreatePhantomWindow(HWND owner);
const char *BuildImageCaption(HWND window);

// {==== windows =====
LRESULT CALLBACK ChildWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ChildImageWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ToolDispatchMessage(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
int  ToolActivationNotify(HWND view, UINT message, WPARAM wParam, LPARAM lParam);
int  KeyMoveCursor(VirtualImage *vi, int key);
void UpdateImageCursor(VirtualImage *vi, int quiet);
// The active MDI child when it is an image edit window, else 0.
HWND GetActiveImageWindow(void);
// Edit windows that carry a record, in enumeration order; mode 0 frees the
// list. The array is rebuilt by the next call.
int  ListImageWindows(HWND **out, HWND unused, int mode);
int  AskSaveObjects(VirtualImage *vi);
// 1 while a task holds the image's busy mutex.
int  ImageIsBusy(const VirtualImage *vi);
// 1 when vi is a live image record of this program: one whose row store is
// listed, or the record of one of the frame's image or phantom windows.
// Nothing is read through vi, so any value a message carried may be asked.
int  ImageRecordIsLive(const VirtualImage *vi);

// The image view of an edit window, or 0.
HWND ImageViewOfChild(HWND child);
// The handle of the task thread working on the edit window's image, or 0.
HANDLE ImageTaskThreadOfChild(HWND child);
// Frees the list of image windows (shut-down).
void ImageWindowListFree(void);
// Size of the active image edit window's image; 0, 0 when none is active.
void ActiveImageSize(int *width, int *height);

// {==== layout =====
// View preferences (imagestore/viewprefs.cpp); KeyRepeatTimes, the other
// value of the keyboard step, is a configuration key (shell/config.h).
extern i32 FitPercent;            // share of the MDI client a new window may fill
extern i32 KeyStepPixels;         // keyboard cursor step
extern i32 PaintInactiveViews;    // 0: only the active window's view paints

void FitImageWindow(VirtualImage *vi, int initialise);
HWND CreateImageChild(VirtualImage *vi);
void CreateImageView(HWND child);
void LayoutImageWindow(HWND child, UINT message, WPARAM wParam, LPARAM size, int redraw);
void FillAppSpace(HWND child, PAINTSTRUCT *ps);
// Restores an edit window that the full-screen view fitted to its image
// (window flag 0x400): fitted, sized and centred in the MDI client, laid
// out, activated when asked, captioned; the flag is cleared.
void FitRestoreImageWindow(HWND child, int activate);
