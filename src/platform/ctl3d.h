// ctl3d.h - the three-dimensional dialog control service. Windows draws
// dialog controls in 3-D itself now, so registration, automatic
// subclassing and the colour-change notice are accepted and do nothing.
#pragma once
#include <windows.h>

BOOL Ctl3dRegister(HINSTANCE instance);
BOOL Ctl3dAutoSubclass(HINSTANCE instance);
BOOL Ctl3dUnregister(HINSTANCE instance);
BOOL Ctl3dColorChange(void);
