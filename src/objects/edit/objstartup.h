// objects/edit/objstartup.h - start-up and shut-down of the object subsystem: its
// toolboxes and panels, preferences and temporary files.
#pragma once
#include <windows.h>
#include "rastertools/colorrec.h"

struct EdgeStyle;

// The fill-style panel (0 when none, objfillpanel_win.cpp) and its
// keep-open flag: set while it is shown, so that a click on the panel
// itself is ignored; the outside-click hook clears it before closing it.
extern HWND FillPanelWindow;
extern i32 FillPanelDropOpen;
void FillPanelCreate(HWND parent, int controlId);
void FillPanelDestroy(void);
int  LassoBoxShow(void);
void LassoBoxDestroy(void);
void NodeBoxCreate(void);
void NodeBoxDestroy(void);
void LayersToolboxDestroy(void);
void ObjStartup(void);
// What the selection, pick frame and tools ask of the windows (caption,
// status readout, frame feedback of the display, new objects' colours);
// installed when the program loads.
void ObjEditInstallWindows(void);
void ObjTempCleanup(void);
// Sets the colour of an edge style record (objstyledlg_win.cpp).
void EdgeStyleSetColor(EdgeStyle *style, const ColorRec *color);
