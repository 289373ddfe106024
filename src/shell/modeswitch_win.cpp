// modeswitch_win.cpp - the Draw and Paint mode switch (6071, 6072, 6014,
// 6015): menus, tool pairs, transparency and the Paint-mode toolboxes.
#include "shell/modeswitch.h"
#include "imagestore/imgwin.h"
#include "imagestore/vimage.h"
#include "imagestore/zoom.h"
#include "objects/model/objrec.h"
#include "objects/edit/objrouter.h"
#include "objects/edit/lassobox.h"
#include "objects/edit/layers.h"
#include "objects/edit/objstartup.h"
#include "shell/command.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/tasks.h"
#include "shell/toolbox.h"
#include "shell/zidezlink.h"

i32 BrushesToolboxRemembered;
i32 LassoBoxRemembered;

namespace {

enum { CMD_VIEW_MODE_NOTICE = 6189, CMD_RESELECT_TOOL_COLOR = 2115 };

struct ModeCmd {
    HWND view;              // the image's view, or 0
    VirtualImage *vi;       // the image record, or none
    SettingsBlock *s;
    int id;

    bool windowDraw() const { return vi && (vi->vi_windowFlags & VIWIN_DRAW); }
    // The window's flag, or with no image the frame's mode.
    bool draw() const { return vi ? windowDraw() : s->sb_mode == MODE_DRAW; }
    HWND child() const { return view ? GetParent(view) : nullptr; }
    void caption() const
    {
        if (HWND c = child())
            SetWindowTextA(c, BuildImageCaption(c));
    }
    void notifyRouter() const { FrameRouter(view, WM_COMMAND, CMD_VIEW_MODE_NOTICE, 0); }
};

// The Tools toolbox's mode group has no controls in its layout: the call
// is made all the same, so that a layout with them would show the mode.
void CheckModeButton(int id)
{
    if (ToolboxWindow && !SendDlgItemMessageA(ToolboxWindow, id, BM_GETCHECK, 0, 0))
        EnableGroupButton(ToolboxWindow, MODE_CMD_PAINT, MODE_CMD_DRAW, id);
}

// Stores the tools and transparency in one mode's pair and takes the
// other mode's.
void SwapToolPairs(SettingsBlock *s, bool toDraw)
{
    u32 *keepTool = toDraw ? &s->sb_paintTool : &s->sb_drawTool;
    u32 *keepPrev = toDraw ? &s->sb_paintPrevTool : &s->sb_drawPrevTool;
    const u32 takeTool = toDraw ? s->sb_drawTool : s->sb_paintTool;
    const u32 takePrev = toDraw ? s->sb_drawPrevTool : s->sb_paintPrevTool;
    *keepTool = s->sb_tool;
    *keepPrev = s->sb_prevTool;
    s->sb_tool = takeTool;
    s->sb_prevTool = takePrev;
    s->sb_transparency = toDraw ? s->sb_drawTransparency : s->sb_paintTransparency;
    s->sb_mode = toDraw ? MODE_DRAW : MODE_PAINT;
}

void ToDraw(const ModeCmd &c)
{
    CheckModeButton(MODE_CMD_DRAW);
    if (c.id == MODE_CMD_FOLLOW_DRAW) {
        if (c.s->sb_mode == MODE_DRAW && (!c.vi || c.windowDraw())) {
            LayersToolboxSync(c.vi);
            return;
        }
    } else if (c.draw()) {
        return;
    }
    SetFrameMenu(1);
    BrushesToolboxRemembered = BrushesToolboxVisible;
    LassoBoxRemembered = LassoBoxVisible;
    if (BrushesToolboxVisible == 1) {
        BrushesToolboxVisible = 0;
        ShowBrushesToolbox();
    }
    if (LassoBoxVisible == 1)
        LassoBoxHide();
    SwapToolPairs(c.s, true);
    if (c.id == MODE_CMD_FOLLOW_DRAW)
        return;     // the window that became active is already a Draw window
    if (c.vi) {
        c.vi->vi_windowFlags |= VIWIN_DRAW;
        ZoomBuildMenu(c.view, DrawModeMenu);
        c.caption();
        c.notifyRouter();
    }
    RefreshWindowUI(c.vi);
}

// Leaving a world whose objects changed since the last render asks first
// when the warning option is on; false when the user keeps Draw mode.
bool MayLeaveDraw(const ModeCmd &c)
{
    if (!ObjWorldHasContent(c.vi) ||
        !(c.vi->vi_windowFlags & VIWIN_UNRENDERED) || !(WarningFlags & WARN_UNRENDER_OBJS))
        return true;
    if (MessageBoxF(c.view, ObjectsFileTitle(c.vi), MB_OKCANCEL, "%s", Msg(MSG_MODE_LEAVE_DRAW)) == IDOK)
        return true;
    CheckModeButton(MODE_CMD_DRAW);
    return false;
}

void ToPaint(const ModeCmd &c)
{
    if (c.id == MODE_CMD_PAINT && c.vi) {
        if (ImageIsBusy(c.vi))
            return;
        if (!(c.vi->vi_windowFlags & VIWIN_ACTIVE)) {
            // A window in the background changes alone: the frame keeps
            // the menus and tools of the active one.
            if (c.windowDraw()) {
                c.vi->vi_windowFlags &= ~(u32)VIWIN_DRAW;
                c.caption();
                c.notifyRouter();
            }
            return;
        }
    }
    CheckModeButton(MODE_CMD_PAINT);
    const bool goOn = c.id == MODE_CMD_FOLLOW_PAINT ? c.s->sb_mode == MODE_DRAW || c.windowDraw() : c.draw();
    if (!goOn)
        return;
    if (c.id == MODE_CMD_PAINT && !MayLeaveDraw(c))
        return;
    SetFrameMenu(0);
    BrushesToolboxVisible = BrushesToolboxRemembered;
    LassoBoxVisible = LassoBoxRemembered;
    if (BrushesToolboxVisible == 1)
        ShowBrushesToolbox();
    if (LassoBoxVisible == 1)
        LassoBoxShow();
    SwapToolPairs(c.s, false);
    if (c.id == MODE_CMD_PAINT) {
        if (c.vi) {
            c.vi->vi_windowFlags &= ~(u32)VIWIN_DRAW;
            ZoomBuildMenu(c.view, PaintModeMenu);
            c.caption();
            c.notifyRouter();
        }
        RefreshWindowUI(c.vi);
    }
    // Reselecting the tool colour repaints its swatch; no picker opens.
    FrameCommand(c.view, WM_COMMAND, CMD_RESELECT_TOOL_COLOR, 0);
}

} // namespace

int ModeSwitchCommand(HWND view, VirtualImage *vi, SettingsBlock *s, int id)
{
    if (!s)
        return 0;
    ModeCmd c = { vi ? view : nullptr, vi, s, id };
    if (id == MODE_CMD_FOLLOW_DRAW || id == MODE_CMD_DRAW)
        ToDraw(c);
    else
        ToPaint(c);
    return 0;
}
