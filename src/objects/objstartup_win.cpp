// objstartup_win.cpp - object subsystem start-up and shut-down.
#include "objects/objstartup.h"
#include "objects/objdisp.h"

HWND FillPanelWindow;
i32 FillPanelDropOpen;
void FillPanelCreate(HWND, int) {}
void FillPanelDestroy(void) {}
int  LassoBoxShow(void) { return 1; }
void LassoBoxDestroy(void) {}
void NodeBoxCreate(void) {}
void NodeBoxDestroy(void) {}
void ObjStartup(void) { ObjDisplayInstallWindows(); }
void ObjTempCleanup(void) {}
void EdgeStyleSetColor(EdgeStyle *, const ColorRec *) {}
