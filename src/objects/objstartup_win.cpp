// objstartup_win.cpp - object subsystem start-up and shut-down.
#include "objects/objstartup.h"
#include "objects/bitmapchoice.h"
#include "objects/objdisp.h"
#include "objects/objfile.h"
#include "objects/objnodes.h"
#include "objects/objprefs.h"
#include "objects/objrender.h"
#include "objects/objtextevent.h"
#include "objects/objrouter.h"
#include "objects/objattrops.h"
#include "objedit/objai.h"
#include "objedit/objarrng.h"

// The object commands reach their operations through the
// router's slot table.
static void ObjCommandOpsInstall(void)
{
    // These are plain assignments, so a repeated install only stores the same functions again.
    // Code that calls through a slot depends on ObjStartup having run first.
    ObjOps.op_write = ObjWriteFile;
    ObjOps.op_importAi = ImportAiFile;
    ObjOps.op_arrange = ObjArrangeCommand;
    ObjOps.op_node = NodeCommand;
    ObjOps.op_nodeTableFree = NodeTableFree;
    ObjOps.op_bitmapFillLoad = ObjBitmapFillLoadCurrent;
    ObjOps.op_applyPrefs = ObjApplyPrefs;
    ObjOps.op_antialias = ObjAntialiasPreview;
    // The slot passes an image but ObjSetBackground takes no argument, so this wrapper drops it.
    ObjOps.op_background = [](VirtualImage *) { ObjSetBackground(); };
    ObjAttrOpsInstall();
    ObjOps.op_nodeHit = NodeToolHit;
    ObjOps.op_nodeDragEnd = NodeToolDragEnd;
    NodeHostUseSelection();
}

void ObjStartup(void)
{
    ObjDisplayInstallWindows();
    ObjCommandOpsInstall();
    ObjTextOpsInstall();
    // Calls directly the function that also sits in the op_applyPrefs slot, here with no image.
    ObjApplyPrefs(1, nullptr);
}
