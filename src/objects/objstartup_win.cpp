// objstartup_win.cpp - object subsystem start-up and shut-down.
#include "objects/objstartup.h"

void FillPanelCreate(HWND, int) {}
void FillPanelDestroy(void) {}
int  LassoBoxShow(void) { return 1; }
void LassoBoxDestroy(void) {}
void NodeBoxCreate(void) {}
void NodeBoxDestroy(void) {}
void LayersToolboxDestroy(void) {}
void ObjStartup(void) {}
void ObjTempCleanup(void) {}
void EdgeStyleSetColor(EdgeStyle *, const ColorRec *) {}
