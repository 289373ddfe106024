// imgrecord.h - what the shell asks of an image record: the record of a
// window, its progress record and whether its window is the active one.
#pragma once
#include <windows.h>

struct VirtualImage;
struct TaskProgress;

// The image record of an image edit window or view (window long 0), or 0.
VirtualImage *ImageRecordOfWindow(HWND window);
// The record's progress record slot.
TaskProgress **ImageProgressSlot(VirtualImage *image);
// 1 when the record's window is the active image window.
int ImageIsActive(const VirtualImage *image);
// Size of the active image edit window's image; 0, 0 when none is active.
void ActiveImageSize(int *width, int *height);
