// objects/edit/objstartup_win.cpp - object subsystem start-up and shut-down.
#include "objects/edit/objstartup.h"
#include "objects/render/bitmapchoice.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objfile.h"
#include "objects/edit/objnodes.h"
#include "objects/edit/objprefs.h"
#include "objects/render/objrender.h"
#include "objects/edit/objtextevent.h"
#include "objects/edit/objrouter.h"
#include "objects/edit/objattrops.h"
#include "objects/edit/objai.h"
#include "objects/edit/objarrng.h"

// The object commands reach their operations through the
// router's slot table.
static void ObjCommandOpsInstall(void)
{
    ObjOps.op_write = ObjWriteFile;
    ObjOps.op_importAi = ImportAiFile;
    ObjOps.op_arrange = ObjArrangeCommand;
    ObjOps.op_node = NodeCommand;
    ObjOps.op_nodeTableFree = NodeTableFree;
    ObjOps.op_bitmapFillLoad = ObjBitmapFillLoadCurrent;
    ObjOps.op_applyPrefs = ObjApplyPrefs;
    ObjOps.op_antialias = ObjAntialiasPreview;
    // The slot hands over an image that ObjSetBackground does not take, so the lambda drops it.
    ObjOps.op_background = [](VirtualImage *) { ObjSetBackground(); };
    ObjAttrOpsInstall();
    ObjOps.op_nodeHit = NodeToolHit;
    ObjOps.op_nodeDragEnd = NodeToolDragEnd;
    NodeHostUseSelection();
}

// Display hooks, command slots and text operations are installed first and the preferences applied
// last, so the slots are already filled when ObjApplyPrefs runs. A new installer belongs above
// that call.
void ObjStartup(void)
{
    ObjDisplayInstallWindows();
    ObjCommandOpsInstall();
    ObjTextOpsInstall();
    // Called directly rather than through op_applyPrefs, with a null second argument because
    // start-up has nothing to pass there.
    ObjApplyPrefs(1, nullptr);
}
