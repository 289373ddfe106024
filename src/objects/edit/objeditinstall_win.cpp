// objects/edit/objeditinstall_win.cpp - what the selection, the pick frame and the
// drawing tools ask of the windows: the caption after an undo swap, the
// status readout, the frame feedback, deselection and the text-entry
// question of the display, the new object's colours from the calling
// thread's settings.
#include "objects/edit/objstartup.h"
#include <stdio.h>
#include <windows.h>
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "objects/render/objdisp.h"
#include "objects/edit/objframe.h"
#include "objects/edit/objquery.h"
#include "objects/edit/objselect.h"
#include "objects/edit/objtool.h"
#include "shell/readout.h"
#include "shell/settings.h"
#include "shell/statusbar.h"
#include "shell/threaddata.h"

static HWND ViewOf(VirtualImage *vi) { return (HWND)vi->vi_viewWindow; }

static void Caption(VirtualImage *vi)
{
    HWND child = ViewOf(vi) ? GetParent(ViewOf(vi)) : nullptr;
    if (child)
        SetWindowTextA(child, BuildImageCaption(child));
}

static void Readout(VirtualImage *vi, const FrameTransformRecord *r) { StatusShowTransform(vi, r, 0); }

static void Attributes(ToolAttributes *a)
{
    SettingsBlock *s = ThreadSettings();
    if (!s)
        s = MasterSettings;
    *a = ToolAttributes();
    a->ta_opacity = 255;
    if (!s)
        return;
    a->ta_fill = s->sb_toolColor;
    a->ta_edge = s->sb_secondColor;
    a->ta_opacity = s->sb_drawTransparency <= 255 ? 255 - (i32)s->sb_drawTransparency : 255;
    a->ta_softness = (i32)s->sb_softness;
    a->ta_settings = s;
}

static void DeselectAll(VirtualImage *vi)
{
    if (ViewOf(vi))
        ObjDeselectAll(ViewOf(vi));
}

void ObjEditInstallWindows(void)
{
    ObjCaptionHook = Caption;
    FrameReadoutHook = Readout;
    ToolAttributesHook = Attributes;
    ObjDisplay.ds_frameFeedback = FrameFeedback;
    ObjDisplay.ds_deselectAll = DeselectAll;
    ObjDisplay.ds_textEntryActive = TextEntryActive;
}

namespace {
const struct Installer { Installer() { ObjEditInstallWindows(); } } InstallAtLoad;
}
