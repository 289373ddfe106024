// ctl3d_win.cpp - harmless stand-ins of the 3-D control service.
#include "platform/ctl3d.h"

BOOL Ctl3dRegister(HINSTANCE) { return TRUE; }
BOOL Ctl3dAutoSubclass(HINSTANCE) { return TRUE; }
BOOL Ctl3dUnregister(HINSTANCE) { return TRUE; }
BOOL Ctl3dColorChange(void) { return TRUE; }
