// objstartup_win.cpp - object subsystem start-up and shut-down.
#include "objects/objstartup.h"
#include "objects/objdisp.h"

void FillPanelCreate(HWND, int) {}
void FillPanelDestroy(void) {}
void ObjStartup(void) { ObjDisplayInstallWindows(); }
void EdgeStyleSetColor(EdgeStyle *, const ColorRec *) {}
