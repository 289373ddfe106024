// objstartup_win.cpp - object subsystem start-up and shut-down.
#include "objects/objstartup.h"
#include "objects/bitmapchoice.h"
#include "objects/objdisp.h"
#include "objects/objfile.h"
#include "objects/objnodes.h"
#include "objects/objrouter.h"
#include "objedit/objai.h"

HWND FillPanelWindow;
i32 FillPanelDropOpen;
void FillPanelCreate(HWND, int) {}
void FillPanelDestroy(void) {}
// The object commands reach the operations built so far through the
// router's slot table; the slots of the others keep their defaults.
static void ObjCommandOpsInstall(void)
{
    ObjOps.op_write = ObjWriteFile;
    ObjOps.op_importAi = ImportAiFile;
    ObjOps.op_node = NodeCommand;
    ObjOps.op_nodeTableFree = NodeTableFree;
    ObjOps.op_bitmapFillLoad = ObjBitmapFillLoadCurrent;
}

void ObjStartup(void)
{
    ObjDisplayInstallWindows();
    ObjCommandOpsInstall();
}
void EdgeStyleSetColor(EdgeStyle *, const ColorRec *) {}
