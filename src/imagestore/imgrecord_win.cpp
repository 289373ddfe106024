// imgrecord_win.cpp - image record access for the shell.
#include "imagestore/imgrecord.h"
#include "shell/frame.h"

// Only the two image window classes keep a record in window long 0.
VirtualImage *ImageRecordOfWindow(HWND window)
{
    char cls[32];
    if (!window || !GetClassNameA(window, cls, sizeof cls))
        return nullptr;
    if (lstrcmpA(cls, CHILD_CLASS) != 0 && lstrcmpA(cls, CHILDIMAGE_CLASS) != 0)
        return nullptr;
    return (VirtualImage *)GetWindowLongPtrA(window, 0);
}

TaskProgress **ImageProgressSlot(VirtualImage *)
{
    return nullptr;
}

int ImageIsActive(const VirtualImage *)
{
    return 0;
}

void ActiveImageSize(int *width, int *height)
{
    *width = *height = 0;
}
