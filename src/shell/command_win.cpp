// command_win.cpp - command dispatch.
//
// Every command runs through FrameCommand: it finishes a stroke still in
// progress, resolves the image window, runs the command's case and, for
// ids without a case, hands the command to the object router when the
// window is in Draw mode. Around the cases it applies the same frame: the
// availability guard (a refused command ends silently), the rule that a
// playing queue skips dialogs unless its [DIALOG] keyword allows one, the
// refresh of the bars and the recording into a recording queue.
#include "shell/command.h"
#include "shell/cmdids.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/menustate.h"
#include "shell/modeswitch.h"
#include "shell/msgtable.h"
#include "shell/absent.h"
#include "shell/report.h"
#include "shell/resstring.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/statusbar.h"
#include "shell/tasks.h"
#include "shell/threaddata.h"
#include "shell/toolbar.h"
#include "shell/toolbox.h"
#include "shell/tipplace.h"
#include "shell/tooltip.h"
#include "shell/winplace.h"
#include "imagefiles/filecmds.h"
#include "imagefiles/imageinfocmd.h"
#include "imagestore/clipboard.h"
#include "imagestore/clipcmds.h"
#include "imagestore/guides.h"
#include "imagestore/imgwin.h"
#include "imagestore/newimage.h"
#include "imagestore/vimage.h"
#include "imagestore/zoom.h"
#include "imagestore/zoomlevels.h"
#include "imagestore/display.h"
#include "objects/render/bitmapchoice.h"
#include "objects/edit/objdrawimage.h"
#include "objects/edit/objfile.h"
#include "objects/edit/objquery.h"
#include "objects/model/objrec.h"
#include "objects/edit/objrouter.h"
#include "objects/render/softness.h"
#include "shell/errors.h"
#include "objects/edit/layers.h"
#include "queue/queueprogram.h"
#include "queue/queuerun.h"
#include "queue/queuestatus.h"
#include "queue/queuestate.h"
#include "rastertools/calib.h"
#include "rastertools/filltool.h"
#include "rastertools/cmykcalib.h"
#include "queue/queuetargets.h"
#include "rastertools/densitometer.h"
#include "rastertools/rtcmds.h"
#include "rastertools/rtstartup.h"
#include "objects/edit/lassobox.h"
#include "shell/colorbar.h"
#include "objects/edit/objstartup.h"
#include "objects/edit/objattrops.h"
#include "rastertools/colorpick.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"
#include "shell/taskman.h"
#include "rastertools/colorpick.h"
#include <cstring>

u16 DefaultPixelAspect = 100;
FrameRouterFn FrameRouter = ObjChildProc;
FrameRecorderFn FrameRecorder = QueueRecord;

namespace {

enum {
    EDIT_OBJECTS = 2200, EDIT_ALPHAMASK = 2201,
    CMD_OPEN_DROPPED = 6080, CMD_OPEN_OBJS_NEW_WINDOW = 6008, CMD_ACQUIRE = 6018,
    CMD_ACQUIRE_SELECT = 6019, CMD_PREFS_6021 = 6021, CMD_PREFS_TOOLBAR = 6029,
    CMD_FILE_EXPORT_CLIP = 6009, CMD_OBJ_FINISH_EDIT = 6181, CMD_OBJ_APPLY_PREFS = 6027,
    CMD_EDIT_PASTE_OBJS = 6104, CMD_LAYERS_SHOW = 6518, CMD_APPLY_EFX_BUTTONS_FIRST = 2151,
    CMD_APPLY_EFX_BUTTONS_LAST = 2153, CMD_APPLY_BITMAP_BUTTON = 2133,
    CMD_BITMAP_FILL_QUERY = 2146, CMD_BITMAP_MODE = 2148,
    DIALOG_MODE_EXPORT = 28203,
    CALIB_REDRAW_OTHERS = 0x10, CALIB_REDRAW_THIS = 0x04, CALIB_CLEAR = 0x3E,
    CMYK_REDRAW_OTHERS = 0x200, CMYK_REDRAW_THIS = 0x400, CMYK_CLEAR = 0x3E50,
    CMD_MASK_BUILD_RUN = 30911, MASK_BUILD_REQUEST = ALPHAMASK_BUILD,
    LINK_MODE_DEFAULT = 31301, LINK_RESIZE_ZOOM = 31308, LINK_MODE_WORD = 0, LINK_RESIZE_WORD = 2,
    CMD_HELP_CONTEXT = 6807, CMD_TEXT_PICK_STYLE = 2144, CMD_HOVER_TIPS = 3175, CMD_NODE_FIRST = 28302, CMD_NODE_LAST = 28311,
};

// One command on its way through the frame.
struct Cmd {
    HWND window;            // as passed
    HWND view;              // the record's view, or the window passed
    HWND child;             // the view's MDI child, or 0
    VirtualImage *vi;       // the image record, or none
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int id, code;
    SettingsBlock *s;
    QueueState *qs;

    bool draw() const { return vi ? (vi->vi_windowFlags & VIWIN_DRAW) != 0 : (s && s->sb_mode == MODE_DRAW); }
    bool guard(int commandId) const { return CommandEnabled(vi, commandId) != 0; }
    bool playing() const { return QueueIsPlaying(qs); }
    bool dialogsAllowed() const { return !qs || !(qs->qs_flags & QF_PLAYING) || (qs->qs_flags & QF_DIALOG); }
    void clearDialog() const { if (qs) qs->qs_flags &= ~(u32)QF_DIALOG; }
    // The objects-file dialog of dialogId on file, unless a playing queue
    // names the file itself (FILENAME=); false when it was cancelled.
    bool askObjectFile(char *file, int dialogId) const
    {
        if (!dialogsAllowed())
            return true;
        if (ObjectFileDialog(file, dialogId) != 1)
            return false;
        clearDialog();
        return true;
    }
    void record(int commandId) const
    {
        if (qs && (qs->qs_flags & QF_RECORDING))
            FrameRecorder(view, qs, nullptr, commandId, 3);
    }
    WPARAM with(int commandId) const { return MAKEWPARAM(commandId, code); }
    void caption() const
    {
        if (child)
            SetWindowTextA(child, BuildImageCaption(child));
    }
    void bind(VirtualImage *record)
    {
        vi = record;
        view = record ? (HWND)record->vi_viewWindow : nullptr;
        child = view ? GetParent(view) : nullptr;
    }
};

bool IsObjectTool(u32 tool)
{
    return tool == 2106 || tool == 2108 || tool == 2109 || tool == 2120 || tool == 2121 || tool == 2122;
}

// Ends an object or alpha-mask edit before a command that replaces what
// it works on.
void FinishObjectEdit(const Cmd &c)
{
    if (!c.s)
        return;
    if (IsObjectTool(c.s->sb_prevTool) || c.s->sb_editState == EDIT_OBJECTS)
        FrameRouter(c.view, WM_COMMAND, CMD_OBJ_FINISH_EDIT, 0);
    else if (c.s->sb_editState == EDIT_ALPHAMASK)
        AlphaMaskEditNotify(c.s->sb_alphaMask, c.view, 5);
}

// Mask edits: the alpha-mask state travels with a Wipe between the image
// and a playing or recording queue, so the recorded line carries it.
int MaskEditCommand(Cmd &c)
{
    if (!c.guard(c.id))
        return 0;
    FinishObjectEdit(c);
    if (c.id == CMD_MASK_WIPE && c.vi && c.s) {
        if (c.playing())
            c.vi->vi_maskView[ALPHAMASK_VALUE] = c.s->sb_alphaMask[ALPHAMASK_VALUE];
        else if (c.qs && (c.qs->qs_flags & QF_RECORDING))
            c.s->sb_alphaMask[ALPHAMASK_VALUE] = c.vi->vi_maskView[ALPHAMASK_VALUE];
    }
    AlphaMaskEditCmd(c.view, c.id);
    if (c.id != CMD_MASK_BUILD_RUN)
        c.record(c.id);
    return 0;
}

// Ids without a case: the object router takes them in Draw mode.
int DefaultPath(const Cmd &c, int id)
{
    if (!c.draw())
        return 1;
    if (!c.guard(id))
        return 0;
    int r = (int)FrameRouter(c.view, c.message, c.with(id), c.lParam);
    UpdateToolbarButtons(c.vi);
    c.record(id);
    return r;
}

// {==== view zoom ====

int ViewZoomCommand(const Cmd &c, int command, int index)
{
    if (!c.guard(c.id))
        return 0;
    HWND view = c.vi ? c.view : nullptr;
    if (!view)
        return 0;
    RECT client;
    GetClientRect(view, &client);
    POINT anchor = { client.right / 2, client.bottom / 2 };
    if (command == ZOOM_CMD_PAGE) {
        anchor = { 0, 0 };
    } else if (c.code != 0 && (command == ZOOM_CMD_IN || command == ZOOM_CMD_OUT)) {
        POINT cursor;
        if (GetCursorPos(&cursor) && ScreenToClient(view, &cursor))
            anchor = cursor;
    }
    if (command == ZOOM_CMD_SELECT) {
        // A level of the Select submenu: only on an image that is not
        // busy, and never recorded.
        if (!ImageIsBusy(c.vi))
            ZoomApply(view, command, index, &anchor);
        return 0;
    }
    ZoomApply(view, command, index, &anchor);
    c.record(c.id);
    return 0;
}

// }====

// {==== new canvas ====

int NewCanvas(Cmd &c)
{
    if (!c.s)
        return 0;
    NewImageParams *p = &c.s->sb_newImage;
    INT_PTR r;
    if (c.dialogsAllowed()) {
        r = NewImageDialog(FrameWindow, p);
    } else {
        // The queue line's values stand in for the dialog; a size the
        // dialog would refuse is refused with its message.
        r = IDOK;
        if (NewImageCheckSize(p)) {
            MessageBoxF(FrameWindow, nullptr, MB_OK, Msg(MSG_NI_SIZE_RANGE), (int)MaxImageWidth);
            r = IDCANCEL;
        } else {
            if (p->ni_resolution == 0)
                p->ni_resolution = DefaultResolution[0];
            NewImageSetDepth(p);
        }
    }
    PaintColorSwatches();   // the dialog may have changed the background colour
    if (r != IDOK)
        return 0;
    c.clearDialog();
    c.record(c.id);
    p->ni_pixelAspect = DefaultPixelAspect;
    HWND child = NewImageWindow(FrameWindow, p, 1);
    VirtualImage *made = child ? VIRecordFromWindow(child) : nullptr;
    if (made) {
        HWND view = (HWND)made->vi_viewWindow;
        if (p->ni_preset == NI_PRESET_CLIPCOPY || p->ni_preset == NI_PRESET_SYSCLIPCOPY) {
            ClipToNewImageCmd(view, p->ni_preset);
            return 0;
        }
        DrawImageSetUp(made);
        InvalidateRect(view, nullptr, FALSE);
    }
    RefreshWindowUI(made);
    return 0;
}

// }====

// {==== object files ====

int ObjectsRead(Cmd &c, int id)
{
    if (!c.guard(id) || !c.s)
        return 0;
    char *file = c.s->sb_objectsFile;
    // A queue line names its file (FILENAME=): only the menu, or a line
    // with [DIALOG], asks for it.
    if (!c.askObjectFile(file, id))
        return 0;
    // The status names the file being read, not the window's own file:
    // a refused file's message box shows while it stands.
    char name[PV_MAX_PATH];
    if (c.vi)
        StatusPrintf(c.view, Msg(MSG_CMD_READING_OBJS), FileNameOfPath(file, name));
    if (id == CMD_OPEN_OBJS_NEW_WINDOW) {
        VirtualImage *made = nullptr;
        ObjReadFile(file, c.vi, 0, 1, &made);
        if (c.vi)
            StatusPrintf(c.view, "%s", "");
        c.bind(made);
    } else {
        // The router reads the settings' objects file: no pointer travels
        // in a command.
        FrameRouter(c.view, WM_COMMAND, (WPARAM)id, 0);
    }
    if (c.vi) {
        StatusPrintf(c.view, "%s", "");
        c.caption();
        UpdateToolbarButtons(c.vi);
    }
    return 0;
}

int SaveObjectsAs(Cmd &c, int id)
{
    if (!c.guard(id) || !c.s)
        return 0;
    char *file = c.s->sb_objectsFile;
    if (!c.askObjectFile(file, id))
        return 0;
    char *worldName = ObjWorldFileName(c.vi);
    if (worldName && id != CMD_FILE_SAVE_SELOBJS)
        lstrcpynA(worldName, file, PV_MAX_PATH);   // both hold PV_MAX_PATH
    char name[PV_MAX_PATH];
    StatusPrintf(c.view, Msg(MSG_CMD_SAVING_OBJS), FileNameOfPath(file, name));
    // The router writes the settings' objects file: no pointer travels in
    // a command.
    FrameRouter(c.view, WM_COMMAND, c.with(id), 0);
    StatusPrintf(c.view, "%s", "");
    c.caption();
    UpdateToolbarButtons(c.vi);
    c.record(id);
    return 0;
}

int SaveObjects(Cmd &c)
{
    if (!c.guard(CMD_FILE_SAVE_OBJS))
        return 0;
    const char *worldName = ObjWorldFileName(c.vi);
    if (!c.vi || !c.vi->vi_objWorld || !worldName || !worldName[0])
        return SaveObjectsAs(c, CMD_FILE_SAVE_OBJS);
    const char *title = ObjectsFileTitle(c.vi);
    if (!c.playing() && (WarningFlags & WARN_SAVE) &&
        MessageBoxF(nullptr, title, MB_OKCANCEL | MB_ICONQUESTION, "%s", Msg(MSG_CMD_SAVE_OBJS_ASK)) != IDOK)
        return 0;
    StatusPrintf(c.view, Msg(MSG_CMD_SAVING_OBJS), title);
    FrameRouter(c.view, c.message, c.with(CMD_FILE_SAVE_OBJS), c.lParam);
    StatusPrintf(c.view, "%s", "");
    UpdateToolbarButtons(c.vi);
    c.record(CMD_FILE_SAVE_OBJS);
    return 0;
}

// Lasso files (31106 load, 31107 save, 31108 merge, 31109 save selected)
// of an image window's lassos: the file is the settings' lasso file name,
// chosen by the dialog unless a queue plays without it (the queue line's
// FILENAME= has set it).
int LassoFileCommand(Cmd &c)
{
    if (!c.guard(c.id) || !c.s)
        return 0;
    const bool save = c.id == CMD_LASSO_SAVE || c.id == CMD_LASSO_SAVE_SELECTED;
    if (!c.askObjectFile(c.s->sb_lassoFile, save ? CMD_FILE_SAVE_SELOBJS : CMD_FILE_OPEN))
        return 0;
    const int r = (int)FrameRouter(c.view, WM_COMMAND, c.with(c.id), 0);
    UpdateToolbarButtons(c.vi);
    c.record(c.id);
    return r;
}

int NewObjects(Cmd &c)
{
    if (!c.guard(c.id))
        return 0;
    if (!c.playing() && !AskSaveObjects(c.vi))
        return 0;
    FrameRouter(c.view, WM_COMMAND, CMD_FILE_NEW, c.lParam);
    if (char *name = ObjWorldFileName(c.vi))
        name[0] = 0;
    c.caption();
    UpdateToolbarButtons(c.vi);
    c.record(c.id);
    return 0;
}

int ImportIllustrator(Cmd &c)
{
    if (!c.guard(c.id) || !c.s)
        return 0;
    char *file = c.s->sb_illustratorFile;
    if (!c.askObjectFile(file, c.id))
        return 0;
    char name[PV_MAX_PATH];
    StatusPrintf(c.view, Msg(MSG_CMD_IMPORTING), FileNameOfPath(file, name));
    FrameRouter(c.view, WM_COMMAND, c.wParam, c.lParam);
    StatusPrintf(c.view, "%s", "");
    UpdateToolbarButtons(c.vi);
    c.record(c.id);
    return 0;
}

// }====

// {==== close, print, page set-up ====

int CloseWindowCommand(Cmd &c)
{
    if (!c.guard(c.id) || !c.vi || !c.child)
        return 0;
    // The player holds the image's mutex for the whole play: it is given
    // up so that the window can go, and taken back if the window stays.
    HANDLE mutex = (HANDLE)c.vi->vi_busyMutex;
    bool released = c.playing() && mutex && ReleaseMutex(mutex);
    if (!SendMessageA(c.view, WM_QUERYENDSESSION, 0, 0)) {
        if (released)
            WaitForSingleObject(mutex, INFINITE);
        return 0;
    }
    c.record(c.id);
    SendMessageA(MdiClientWindow, WM_MDIDESTROY, (WPARAM)c.child, 0);
    return 0;
}

// RENDER:OBJECTS runs only on an image that no task holds, in a window
// that is not a Draw window, with no object or mask edit and no fill
// pending; the object edit is finished first.
int RenderObjects(Cmd &c)
{
    if (!c.vi || !c.s || ImageIsBusy(c.vi) || (c.vi->vi_windowFlags & VIWIN_DRAW) ||
        c.s->sb_editState == EDIT_OBJECTS || c.s->sb_editState == EDIT_ALPHAMASK || FillIsPending(c.vi))
        return 0;
    FinishObjectEdit(c);
    const int r = ObjRenderObjectsCommand();
    c.record(c.id);
    return r;
}

int CloseAllCommand(Cmd &c, bool shutdown)
{
    if (!shutdown && !c.guard(c.id))
        return 0;
    c.record(c.id);
    if (!shutdown) {
        if (c.playing() && c.vi && c.vi->vi_busyMutex)
            ReleaseMutex((HANDLE)c.vi->vi_busyMutex);
    }
    FrameCloseAll(shutdown);
    return 0;
}

int PageSetupCommand(Cmd &c)
{
    if (!c.guard(c.id) || !c.vi || !c.s)
        return 0;
    unsigned *work = (unsigned *)c.s->sb_pageSetup;
    const size_t bytes = sizeof c.s->sb_pageSetup;
    if (c.dialogsAllowed()) {
        if (c.vi->vi_pageSetup)
            memcpy(work, c.vi->vi_pageSetup, bytes);
        if (PageSetupDialog(c.view, work) != 1) {
            UpdateToolbarButtons(c.vi);
            return 0;
        }
    }
    if (!c.vi->vi_pageSetup)
        PageSetupInit(c.vi, 1);
    else
        memcpy(c.vi->vi_pageSetup, work, bytes);
    c.clearDialog();
    c.record(c.id);
    UpdateToolbarButtons(c.vi);
    return 0;
}

int PrintCommand(Cmd &c)
{
    if (!c.guard(c.id) || !c.vi)
        return 0;
    if (!c.dialogsAllowed()) {
        PrintImage(c.vi);
        return 0;
    }
    if (!c.vi->vi_pageSetup) {
        FrameCommand(c.view, WM_COMMAND, CMD_FILE_PAGE_SETUP, 0);
        if (!c.vi->vi_pageSetup)
            return 0;
    }
    UpdateToolbarButtons(c.vi);
    if (PrintDialog(c.view, 0) != 1)
        return 0;
    c.clearDialog();
    c.record(c.id);
    return 0;
}

// }====

// {==== preferences and calibration ====

int PreferencesCommand(Cmd &c)
{
    if (c.playing()) {
        if (!(c.qs->qs_flags & QF_DIALOG))
            return 0;
        if (!IsWin32s()) {
            PreferencesSkipped(FrameWindow, c.id);
            return 0;
        }
    }
    DoPreferences(FrameWindow, c.id);
    return 0;
}

int CalibrationCommand(Cmd &c)
{
    bool cmyk = c.id == CMD_PREFS_CMYK;
    if (cmyk && !c.guard(c.id))
        return 0;
    int r = 1;
    if (c.dialogsAllowed())
        r = cmyk ? CmykCalibDialog(c.view) : CalibDialog(c.view);
    if (cmyk) {
        if (CmykCalibMaster.cc_flags & CMYK_REDRAW_OTHERS)
            CmykCalibRedrawWindows(c.view, 1);
        if (CmykCalibMaster.cc_flags & CMYK_REDRAW_THIS)
            CmykCalibRedrawWindows(c.view, 0);
        CmykCalibMaster.cc_flags &= ~(u32)CMYK_CLEAR;
    } else {
        if (CalibMaster.cal_flags & CALIB_REDRAW_OTHERS)
            CalibRedrawWindows(c.view, 1);
        if (CalibMaster.cal_flags & CALIB_REDRAW_THIS)
            CalibRedrawWindows(c.view, 0);
        CalibMaster.cal_flags &= ~(u32)CALIB_CLEAR;
    }
    if (r == 1) {
        c.clearDialog();
        c.record(c.id);
    }
    return 0;
}

// }====

// {==== grid and rulers ====

// 6238, 6239: the dialog runs unless a queue plays without [DIALOG]; the
// rulers' copy-over asks the queue that drives the window.
static int GridRulersCommand(Cmd &c)
{
    if (!c.guard(c.id))
        return 0;
    int ran;
    if (c.id == CMD_VIEW_GRID) {
        ran = GridCommand(c.view, c.dialogsAllowed());
    } else {
        const QueueState *driver = c.vi && c.vi->vi_queue ? c.vi->vi_queue : c.qs;
        const bool windowDialogs = !QueueIsPlaying(driver) || (driver->qs_flags & QF_DIALOG);
        ran = RulersCommand(c.vi ? c.view : nullptr, windowDialogs, c.dialogsAllowed());
    }
    if (ran) {
        c.clearDialog();
        c.record(c.id);
    }
    return 0;
}

// }====

// {==== paste from the Windows clipboard ====

// 6123: text goes into the active text entry when the Windows clipboard
// holds text and the window is Draw (or holds no image); otherwise the
// router pastes objects or the image.
static int PasteSystemCommand(Cmd &c)
{
    if (!c.guard(c.id))
        return 0;
    if (SysClipHasText() && (c.draw() || !SysClipHasImage())) {
        SysClipClose(ClipboardPtr);
        ClipPasteText(c.view);
        c.record(c.id);
        UpdateToolbarButtons(c.vi);
        return 0;
    }
    return DefaultPath(c, c.id);
}

// }====

// {==== alpha-mask and clipboard files ====

int MaskAndClipCommand(Cmd &c)
{
    if (!c.guard(c.id))
        return 0;
    int id = c.id;
    int ran = 0;
    switch (id) {
    case CMD_FILE_ALPHA_SAVE:
        ran = AlphaMaskSaveCmd(c.view) == 1;
        break;
    case CMD_FILE_ALPHA_LOAD: case CMD_FILE_ALPHA_MERGE:
    case CMD_FILE_ALPHA_SUBTRACT: case CMD_FILE_ALPHA_INTERSECT:
        FinishObjectEdit(c);
        ran = AlphaMaskLoadCmd(c.view, id) == 1;
        break;
    case CMD_FILE_CLIPBOARD_LOAD:
        ran = ClipLoadFileCmd(c.view) == 1;
        break;
    case CMD_FILE_CLIPBOARD_SAVE:
        if (!ClipHoldsImage())
            return 0;
        ran = ClipSaveFileCmd(c.view) == 1;
        break;
    case CMD_FILE_CLIPBOARD_CLEAR:
        if (!c.playing() && (WarningFlags & WARN_CLEAR_CLIP) &&
            MessageBoxF(nullptr, nullptr, MB_OKCANCEL | MB_ICONQUESTION, "%s",
                        Msg(MSG_CMD_ERASE_CLIPBOARD)) != IDOK)
            return 0;
        ClipEmpty();
        c.record(id);
        UpdateToolbarButtons(c.vi);
        return 0;
    case CMD_FILE_CLIPBOARD_COPYSYS:
        if (ClipToSystemCmd(c.view) == 0)
            c.record(id);
        return 0;
    case CMD_FILE_CLIPBOARD_SYSCOPY:
        if (ClipFromSystemCmd(c.view) == 0)
            c.record(id);
        return 0;
    }
    if (ran) {
        c.clearDialog();
        c.record(id);
    }
    return 0;
}

// }====

// {==== image options, windows, bars and help ====

// The brushes' own refresh after an option that they draw with.
void BrushRefresh(const Cmd &c)
{
    if (c.s && c.s->sb_tool == CMD_TOOL_BRUSH)
        BrushToolOp(c.view, 1);
}

// Alpha-mask options: the dialog works on the settings' copy of the
// image's four words; a change of state runs as its own command first.
int AlphaMaskOptions(Cmd &c)
{
    if (!c.guard(c.id) || !c.s)
        return 0;
    u32 *copy = c.s->sb_alphaMask;
    copy[MASK_BUILD_REQUEST] = 0;
    bool confirmed = true;
    if (c.dialogsAllowed()) {
        if (c.vi)
            memcpy(copy, c.vi->vi_maskView, sizeof c.vi->vi_maskView);
        confirmed = AlphaMaskOptionsDialog(c.view, copy) == 1;
    }
    if (confirmed && c.vi) {
        if (copy[0] != c.vi->vi_maskView[0])
            FrameCommand(c.view, WM_COMMAND, copy[0], 0);
        memcpy(c.vi->vi_maskView, copy, sizeof c.vi->vi_maskView);
        BrushRefresh(c);
        c.clearDialog();
        c.record(c.id);
    }
    if (c.vi && copy[MASK_BUILD_REQUEST] == 1 && c.vi->vi_maskView[0] != CMD_MASK_BUILD)
        FrameCommand(c.view, WM_COMMAND, CMD_MASK_BUILD_RUN, 0);
    RefreshWindowUI(c.vi);
    return 0;
}

int ColorPlaneOptions(Cmd &c)
{
    if (!c.guard(c.id) || !c.s)
        return 0;
    u32 *copy = c.s->sb_colorPlane;
    if (c.dialogsAllowed()) {
        if (c.vi) {
            memcpy(copy, c.vi->vi_colorPlane, sizeof c.vi->vi_colorPlane);
            copy[0] = c.vi->vi_colorModel;
        }
        if (ColorPlaneDialog(c.view, copy) != 1)
            return 0;
    }
    // The model of the pixels stays what the image holds.
    if (c.vi) {
        memcpy(c.vi->vi_colorPlane, copy, sizeof c.vi->vi_colorPlane);
        c.vi->vi_colorPlane[0] = c.vi->vi_colorModel;
    }
    RefreshWindowUI(c.vi);
    BrushRefresh(c);
    c.clearDialog();
    c.record(c.id);
    return 0;
}

int LinkCommand(Cmd &c)
{
    if (!c.guard(c.id) || !c.s)
        return 0;
    u32 *copy = c.s->sb_windowLink;
    if (c.dialogsAllowed()) {
        if (c.vi && c.vi->vi_windowLink) {
            memcpy(copy, c.vi->vi_windowLink, sizeof c.s->sb_windowLink);
        } else {
            memset(copy, 0, sizeof c.s->sb_windowLink);
            copy[LINK_MODE_WORD] = LINK_MODE_DEFAULT;
            copy[LINK_RESIZE_WORD] = LINK_RESIZE_ZOOM;
        }
        if (LinkOptionsDialog(c.view, copy) != 1) {
            RefreshWindowUI(c.vi);
            return 0;
        }
    }
    if (WindowLinkSet(copy, 1) != 0)
        return 0;
    BrushRefresh(c);
    c.clearDialog();
    c.record(c.id);
    RefreshWindowUI(c.vi);
    return 0;
}

int UnlinkCommand(Cmd &c)
{
    if (!c.guard(c.id))
        return 0;
    WindowLinkSet(c.vi ? c.vi->vi_windowLink : nullptr, 0);
    BrushRefresh(c);
    c.record(c.id);
    RefreshWindowUI(c.vi);
    return 0;
}

int MergeModeCommand(Cmd &c)
{
    if (!c.guard(c.id) || !c.s)
        return 0;
    c.s->sb_mergeMode = (u32)c.id;
    BrushRefresh(c);
    RefreshWindowUI(c.vi);
    c.record(c.id);
    return 0;
}

int MdiCommand(Cmd &c, UINT message, WPARAM wParam, LPARAM lParam, bool recorded)
{
    if (!c.guard(c.id))
        return 0;
    if (recorded)
        c.record(c.id);
    if (MdiClientWindow)
        SendMessageA(MdiClientWindow, message, wParam, lParam);
    return 0;
}

// A bar whose visibility the queue line sets (VISIBLE=) keeps the line's
// flag while a queue plays; otherwise the command flips it.
void Toggle(i32 *visible, bool playing)
{
    if (!playing)
        *visible = *visible == 1 ? 0 : 1;
}

// The colour bar, status bar and toolbar commands reach the frame from a
// playing queue through UM_QUEUECOMMAND, with the queue in lParam.
bool LineQueuePlaying(const Cmd &c)
{
    QueueState *q = (QueueState *)c.lParam;
    return QueueStateIsLive(q) ? QueueIsPlaying(q) : c.playing();
}

void RelayoutFrame(void)
{
    if (!FrameWindow)
        return;
    RECT rc;
    GetClientRect(FrameWindow, &rc);
    SendMessageA(FrameWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
}

int BarCommand(Cmd &c)
{
    if (!c.guard(c.id))
        return 0;
    switch (c.id) {
    case CMD_SHOW_BRUSHES:
        Toggle(&BrushesToolboxVisible, c.playing());
        ShowBrushesToolbox();
        break;
    case CMD_SHOW_COLORBAR:
        if (!LineQueuePlaying(c))
            PaletteWindowVisible ^= 1;
        ShowPaletteBar();
        RelayoutFrame();
        break;
    case CMD_SHOW_STATUSBAR:
        if (!LineQueuePlaying(c))
            StatusWindowVisible ^= 1;
        ShowStatusBar();
        RelayoutFrame();
        break;
    case CMD_SHOW_DENSITOMETER:
        DensitometerCommand(c.view, c.id, c.qs);
        break;
    case CMD_SHOW_TOOLBAR:
        if (!LineQueuePlaying(c))
            ToolbarVisible ^= 1;
        ShowToolbar(PaintModeMenu);
        break;
    case CMD_SHOW_LASSOEDIT:
        Toggle(&LassoBoxVisible, c.playing());
        ShowLassoBox();
        break;
    case CMD_SHOW_TOOLBOX:
        Toggle(&ToolboxVisible, c.playing());
        ShowToolbox();
        break;
    case CMD_SHOW_TASKMAN:
        Toggle(&TaskManagerVisible, c.playing());
        if (TaskManagerVisible)
            TaskManagerShow();
        else
            TaskManagerHide();
        break;
    case CMD_SHOW_LAYERS:
        Toggle(&LayersShown, c.playing());
        break;
    }
    c.record(c.id);
    return 0;
}

// Layers Options: the delete choice of the layer list, by the dialog
// unless a queue plays without its dialog.
int LayersOptionsCommand(const Cmd &c)
{
    if (c.dialogsAllowed() && LayersOptionsDialog(c.view ? c.view : FrameWindow, &LayersDeleteOption) != IDOK)
        return 0;
    c.clearDialog();
    c.record(c.id);
    return 0;
}

int HelpCommand(const Cmd &c)
{
    switch (c.id) {
    case CMD_HELP_CONTENTS:
        HelpSeam(FrameWindow, HelpFileName, HELP_CONTENTS, 0);
        break;
    case CMD_HELP_SEARCH:
        HelpSeam(FrameWindow, HelpFileName, HELP_PARTIALKEY, (ULONG_PTR)"");
        break;
    case CMD_HELP_ONHELP:
        HelpSeam(FrameWindow, HelpFileName, HELP_HELPONHELP, 0);
        break;
    case CMD_HELP_FIND:
        HelpTopic[sizeof HelpTopic - 1] = 0;
        HelpSeam(FrameWindow, HelpFileName, HELP_KEY, (ULONG_PTR)HelpTopic);
        break;
    case CMD_HELP_CONTEXT:
        HelpSeam(FrameWindow, HelpFileName, HELP_CONTEXT, CMD_HELP_CONTEXT);
        break;
    }
    return 0;
}

// }====

// {==== edit, queue and view commands ====

enum { VIVIEW_UNDO_SUSPENDED = 0x20000, MACRO_FIRST = 4001, MACRO_LAST = 4035,
       KEY_MACRO_FIRST = 5001, KEY_MACRO_LAST = 5036 };

void UndoSuspension(Cmd &c)
{
    if (!c.guard(c.id) || !c.vi)
        return;
    // From a menu either id toggles; in a queue each moves one way only.
    if (c.vi->vi_viewFlags & VIVIEW_UNDO_SUSPENDED) {
        if (!(c.playing() && c.id == CMD_EDIT_UNDO_SUSPEND))
            c.vi->vi_viewFlags &= ~(u32)VIVIEW_UNDO_SUSPENDED;
    } else if (!(c.playing() && c.id == CMD_EDIT_UNDO_RESUME)) {
        c.vi->vi_viewFlags |= VIVIEW_UNDO_SUSPENDED;
    }
    RefreshWindowUI(c.vi);
    c.record(c.id);
}

int RunUserProgram(Cmd &c)
{
    if (!c.s)
        return 0;
    const RunProgramRecord &p = c.s->sb_runProgram;
    QueueRunRecord run = {};
    lstrcpynA(run.rr_program, p.rp_program, sizeof run.rr_program);
    lstrcpynA(run.rr_arguments, p.rp_arguments, sizeof run.rr_arguments);
    lstrcpynA(run.rr_folder, p.rp_folder, sizeof run.rr_folder);
    lstrcpynA(run.rr_options, p.rp_options, sizeof run.rr_options);
    RunProgram(c.view, &run);
    return 0;
}

// Returns 1 when the id is not one of these commands.
int EditQueueViewCommand(Cmd &c, int *result)
{
    *result = 0;
    const int id = c.id;
    if ((id >= MACRO_FIRST && id <= MACRO_LAST) || (id >= KEY_MACRO_FIRST && id <= KEY_MACRO_LAST)) {
        QueuePlayNamed(c.view, LoadResString((UINT)id));
        return 0;
    }
    switch (id) {
    case CMD_EDIT_CLEAR:
        if (!TextEntryActive())
            break;
        if (!c.guard(id))
            return 0;
        FrameRouter(c.view, WM_COMMAND, c.wParam, c.lParam);
        UpdateToolbarButtons(c.vi);
        return 0;
    case CMD_EDIT_CANCEL:
        if (!c.guard(id))
            return 0;
        if (CancelWindowTask(c.vi) == 1)
            return 0;
        if (TextEntryActive()) {
            FrameRouter(c.view, WM_COMMAND, CMD_EDIT_CANCEL, 0);
            UpdateToolbarButtons(c.vi);
            return 0;
        }
        break;
    case CMD_EDIT_UNDO_SUSPEND:
    case CMD_EDIT_UNDO_RESUME:
        UndoSuspension(c);
        return 0;
    case CMD_EDIT_UNDO_FLUSH:
        return 0;
    case CMD_QUEUE_EDIT:
        QueueEditDialog(c.view, c.qs);
        if (c.qs && c.qs->qs_lines)
            EnableMenuItem(PaintModeMenu, CMD_QUEUE_PLAY, MF_BYCOMMAND | MF_ENABLED);
        RefreshWindowUI(c.vi);
        return 0;
    case CMD_QUEUE_RECORD:
        if (!c.guard(id))
            return 0;
        QueueRecord(c.view, c.qs, nullptr, 0, 4);
        RefreshWindowUI(c.vi);
        return 0;
    case CMD_QUEUE_PLAY:
        if (c.guard(id))
            QueuePlay(c.view, c.qs);
        return 0;
    case CMD_QUEUE_SUSPEND: {
        // Only a playing queue of this program asks to be halted.
        QueueState *qs = (QueueState *)c.lParam;
        if (qs && qs != MasterQueueState && QueueStateIsLive(qs))
            QueueSuspendResume(qs, CMD_QUEUE_SUSPEND);
        return 0;
    }
    case CMD_QUEUE_RESUME:
        if (c.guard(id))
            QueueSuspendResume(nullptr, CMD_QUEUE_RESUME);
        return 0;
    case CMD_QUEUE_CANCEL:
        if (!c.guard(id))
            return 0;
        if (QueueAnySuspended())
            QueueSuspendResume(nullptr, CMD_QUEUE_CANCEL);
        else
            CancelWindowTask(c.vi);
        return 0;
    case CMD_EXEC_USER:
        return RunUserProgram(c);
    case CMD_WINDOW_REFRESH:
        if (!c.guard(id))
            return 0;
        if (c.vi)
            RedrawWindow(c.view, nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE);
        c.record(id);
        return 0;
    case CMD_VIEW_FULL:
        if (!c.guard(id))
            return 0;
        FullScreenToggle(c.child);
        c.record(id);
        UpdateToolbarButtons(c.vi);
        return 0;
    default:
        break;
    }
    return 1;
}

// }====

// {==== tools, apply modes and colours ===================================================

u32 MoverPreviousTool;      // the tool current when the Mover was chosen; 0 none

void GroupButton(HWND box, int first, int last, int id)
{
    if (box && !SendDlgItemMessageA(box, id, BM_GETCHECK, 0, 0))
        EnableGroupButton(box, first, last, id);
}

int ToolChoice(const Cmd &c, int id)
{
    if (!c.s)
        return 0;
    if (id == CMD_TOOL_MOVER) {
        if (c.s->sb_tool == CMD_TOOL_MOVER) {
            if (MoverPreviousTool)
                FrameCommand(c.view, WM_COMMAND, MAKEWPARAM(MoverPreviousTool, c.code), 0);
            MoverPreviousTool = 0;
        } else {
            MoverPreviousTool = c.s->sb_tool;
            if (ToolboxWindow)
                EnableGroupButton(ToolboxWindow, CMD_TOOL_MOVER, CMD_TOOL_TEXT, CMD_TOOL_MOVER);
            c.s->sb_tool = CMD_TOOL_MOVER;
        }
        RefreshFrameBars(c.vi);
        c.record(id);
        return 0;
    }
    GroupButton(ToolboxWindow, CMD_TOOL_MOVER, CMD_TOOL_TEXT, id);
    const bool objectTool = id != CMD_TOOL_ZOOM;
    // An object tool ends the fill tool's work on the window: its record
    // and mask store go.
    if (objectTool)
        FillToolOp(c.view, FILL_OP_RELEASE);
    c.s->sb_tool = (u32)id;
    if (objectTool && c.s->sb_editState == 0)
        c.s->sb_prevTool = (u32)id;
    RefreshFrameBars(c.vi);
    c.record(id);
    if (objectTool && c.s->sb_editState == 0)
        return (int)FrameRouter(c.view, c.message, c.wParam, c.lParam);
    return 0;
}

// Text Options: outside queue play the selected text's style first becomes
// the current one (capture 2144), so the dialog opens on it; the router
// runs the dialog and restyles the text.
int TextOptionsCommand(const Cmd &c)
{
    if (!c.guard(CMD_TEXT_OPTIONS))
        return 0;
    if (!c.playing() && c.view && c.s)
        FrameRouter(c.view, WM_COMMAND, CMD_TEXT_PICK_STYLE, (LPARAM)&c.s->sb_textStyle);
    const int r = (int)FrameRouter(c.view, c.message, c.wParam, c.lParam);
    UpdateToolbarButtons(c.vi);
    c.record(CMD_TEXT_OPTIONS);
    return r;
}

int ApplyMode(const Cmd &c, int id)
{
    if (c.s)
        c.s->sb_applyMode = (u32)id;
    RefreshFrameBars(c.vi);
    return DefaultPath(c, id);
}

// 2125 and 2133: a file is chosen first when the router's query asks for
// one; the old choice stays unless a file was chosen. Nothing is recorded.
int BitmapApplyCommand(const Cmd &c, int id)
{
    if (!c.guard(id) || !c.s)
        return 0;
    BitmapFillSelection *sel = BitmapFillSelectionOf(c.s);
    int r = 1;
    // The router's query fills the settings' own choice (c.s is the
    // router's settings record too); the call is a function call within
    // this process and carries no pointer.
    if (FrameRouter(c.view, WM_COMMAND, CMD_BITMAP_FILL_QUERY, 0) != 0) {
        r = BitmapFillChooseFile(FillPanelWindow, sel);
        SetPopupMouseHook(0);
    }
    if (r != 1)
        return 0;
    const int result = (int)FrameRouter(c.view, c.message, c.with(CMD_APPLY_BITMAP), c.lParam);
    c.s->sb_applyMode = (u32)id;
    return result;
}

// 2148: the bitmap apply mode without choosing a file.
int BitmapModeCommand(const Cmd &c)
{
    if (ToolboxWindow && !SendDlgItemMessageA(ToolboxWindow, CMD_BITMAP_MODE, BM_GETCHECK, 0, 0))
        EnableGroupButton(ToolboxWindow, CMD_APPLY_COLOR, CMD_APPLY_EFX, CMD_APPLY_BITMAP);
    if (c.s)
        c.s->sb_applyMode = CMD_APPLY_BITMAP;
    RefreshFrameBars(c.vi);
    return 0;
}

// 6395: softens the edge of the image's opaque area.
int SoftnessCommand(const Cmd &c)
{
    if (!c.vi || !c.vi->vi_width || !c.vi->vi_height)
        return 1;
    const PvRect whole = { 0, 0, (i32)c.vi->vi_width - 1, (i32)c.vi->vi_height - 1 };
    const int e = ApplySoftness(c.view, &whole, SOFT_MASK_WHOLE, SOFTNESS_COMMAND);
    if (e && e != PV_ERR_CANCELLED)
        ReportError(e, nullptr);
    DisplayCacheInvalidate(c.vi);
    InvalidateRect(c.view, nullptr, FALSE);
    c.record(SOFTNESS_COMMAND);
    return 0;
}

int ColourCommand(const Cmd &c, int id)
{
    if (!c.s)
        return 0;
    ColorRec *rec = id == CMD_COLOR_CANVAS ? &c.s->sb_canvasColor
                    : id == CMD_COLOR_SECONDARY ? &c.s->sb_secondColor : &c.s->sb_toolColor;
    const int capture = id == (int)CMD_COLOR_CANVAS ? 0 : id == (int)CMD_COLOR_SECONDARY ? 2141 : 2140;
    const bool picker = c.lParam != 0 || c.code != 0;
    if (capture && picker && c.dialogsAllowed() && c.draw())
        FrameRouter(c.view, WM_COMMAND, (WPARAM)capture, 0);
    if (picker && c.dialogsAllowed()) {
        HWND fillButton = FillPanelWindow ? GetDlgItem(FillPanelWindow, 2110) : nullptr;
        const bool fromPanel = fillButton && (HWND)c.lParam == fillButton;
        const int r = PickColor(fromPanel ? FillPanelWindow : FrameWindow, rec, ColorChooser);
        if (fromPanel)
            SetPopupMouseHook(0);
        if (r != 1)
            return 0;
    }
    c.clearDialog();
    PaintColorSwatch(ToolboxWindow, id == 2202 ? (int)CMD_COLOR_PRIMARY : id, rec);
    return DefaultPath(c, id == 2202 ? (int)CMD_COLOR_PRIMARY : id);
}

// {==== outline view ====

// 6700, 6701: the router's preferences command flips the world between
// outlines and the full layout by ObjectEditMode, so the mode is set for
// the call to the opposite of what the world shows, then restored. A
// playing queue asks for one view: a line for the view already shown
// does nothing.
int OutlineViewCommand(const Cmd &c)
{
    ObjWorld *w = c.vi ? c.vi->vi_objWorld : nullptr;
    if (!w || !c.guard(c.id))
        return 0;
    const bool outlines = w->ow_outlineView != 0;
    if (c.playing() && (c.id == CMD_VIEW_OUTLINE ? outlines : !outlines))
        return 0;
    const i32 saved = ObjectEditMode;
    ObjectEditMode = outlines ? 1 : 0;
    FrameRouter(c.view, WM_COMMAND, CMD_OBJ_APPLY_PREFS, 0);
    ObjectEditMode = saved;
    UpdateToolbarButtons(c.vi);
    c.record(c.id);
    return 0;
}

// }====

// {==== attribute dialogs and the fill-style panel =======================================

enum {
    CMD_SET_TRANSPARENCY = 2113, PICK_DRAW_TRANSPARENCY = 2142, PICK_EDGE = 2143,
    PICK_SOFTNESS = 2149, PICK_SHADOW = 2150, TOOLBOX_TRANSPARENCY = 2113,
};

// 2112 and the toolbox's fill buttons: in Draw mode the fill-style panel
// opens on the current object's softness.
int EfxCommand(Cmd &c)
{
    if (!c.draw()) {
        GroupButton(FillPanelWindow, CMD_APPLY_COLOR, CMD_APPLY_NONE, CMD_APPLY_EFX);
        return ApplyMode(c, CMD_APPLY_EFX);
    }
    FrameRouter(c.view, WM_COMMAND, PICK_SOFTNESS, 0);
    if (ToolboxVisible)
        FillPanelShow(ToolboxWindow, CMD_APPLY_EFX);
    return 0;
}

int SetTransparencyCommand(Cmd &c)
{
    if (!c.s)
        return 0;
    if (c.draw()) {
        FrameRouter(c.view, WM_COMMAND, PICK_DRAW_TRANSPARENCY, 0);
        c.s->sb_transparency = c.s->sb_drawTransparency;
    } else {
        c.s->sb_transparency = c.s->sb_paintTransparency;
    }
    return 0;
}

int ApplyTransparencyCommand(Cmd &c)
{
    if (!c.s)
        return DefaultPath(c, c.id);
    char text[16];
    wsprintfA(text, "%u", c.s->sb_transparency);
    if (ToolboxWindow)
        SendDlgItemMessageA(ToolboxWindow, TOOLBOX_TRANSPARENCY, ZCM_SETVALUETEXT, 0, (LPARAM)text);
    c.s->sb_drawTransparency = c.s->sb_transparency;
    return DefaultPath(c, c.id);
}

int EdgeStyleCommand(Cmd &c)
{
    if (!c.guard(c.id) || !c.s)
        return 0;
    EdgeStyle *style = &c.s->sb_edgeStyle;
    if (!c.playing()) {
        EdgeStyleSetColor(style, &c.s->sb_secondColor);
        FrameRouter(c.view, WM_COMMAND, PICK_EDGE, (LPARAM)style);
    }
    INT_PTR r = 1;
    if (c.dialogsAllowed())
        r = EdgeStyleDialog(FrameWindow, style);
    if (r != 1)
        return 0;
    c.s->sb_edgeShape = (u32)style->es_shape;
    RefreshFrameBars(c.vi);
    c.clearDialog();
    const int result = (int)FrameRouter(c.view, c.message, c.wParam, c.lParam);
    UpdateToolbarButtons(c.vi);
    c.record(c.id);
    return result;
}

int ShadowStyleCommand(Cmd &c)
{
    if (!c.guard(c.id) || !c.s)
        return 0;
    ShadowStyle *style = &c.s->sb_shadowStyle;
    if (!c.playing())
        FrameRouter(c.view, WM_COMMAND, PICK_SHADOW, (LPARAM)style);
    if (c.dialogsAllowed() && ShadowStyleDialog(c.view, style) != 1)
        return 0;
    FrameRouter(c.view, WM_COMMAND, CMD_APPLY_SHADOW, (LPARAM)style);
    c.clearDialog();
    c.record(c.id);
    return 0;
}

// }====

int Dispatch(Cmd &c)
{
    int id = c.id;
    {
        int result;
        if (EditQueueViewCommand(c, &result) == 0)
            return result;
    }
    if (id >= ZOOM_CMD_SELECT && id < ZOOM_CMD_SELECT + ZOOM_LEVELS)
        return ViewZoomCommand(c, ZOOM_CMD_SELECT, id - ZOOM_CMD_SELECT);
    switch (id) {
    // ---- file ----
    case CMD_FILE_NEW:
        return NewCanvas(c);
    case CMD_FILE_OPEN:
    case CMD_OPEN_DROPPED:
        if (OpenImageCommand(c.view, id) == 1) {
            c.clearDialog();
            c.record(id);
        }
        return 0;
    case CMD_FILE_OPEN_OBJS:
        if (!c.guard(id))
            return 0;
        if (!c.playing() && !AskSaveObjects(c.vi))
            return 0;
        return ObjectsRead(c, CMD_FILE_OPEN);
    case CMD_OPEN_OBJS_NEW_WINDOW:
    case CMD_FILE_MERGE_OBJS:
        return ObjectsRead(c, id);
    case CMD_FILE_CLOSE:
        return CloseWindowCommand(c);
    case CMD_FILE_SAVE:
        if (c.vi && (c.vi->vi_windowFlags & VIWIN_DRAW))
            return SaveObjects(c);
        return DefaultPath(c, id);
    case CMD_FILE_SAVE_OBJS:
        return SaveObjects(c);
    case CMD_FILE_SAVE_OBJSAS:
    case CMD_FILE_SAVE_SELOBJS:
        return SaveObjectsAs(c, id);
    case CMD_FILE_SAVE_AS:
        ImageDialogMode = DIALOG_MODE_EXPORT;
        ExportImageCommand(c.view, id);
        return 0;
    case CMD_FILE_EXPORT_CLIP:
        ExportToClipboard(c.view);
        return 0;
    case CMD_FILE_PRINT:
        return PrintCommand(c);
    case CMD_FILE_PRINT_SETUP:
        if (!c.guard(id))
            return 0;
        PrintDialog(c.view, 1);
        c.clearDialog();
        c.record(id);
        return 0;
    case CMD_FILE_PAGE_SETUP:
        return PageSetupCommand(c);
    case CMD_FILE_EXIT:
        c.record(id);
        // Posted, so that the command (from a menu or a queue) has returned
        // before the frame starts closing.
        PostMessageA(FrameWindow, WM_CLOSE, 0, 0);
        return 0;
    case CMD_ACQUIRE:
    case CMD_ACQUIRE_SELECT:
        return 0;
    case CMD_PREFS_LAST: case CMD_PREFS_6021: case CMD_PREFS_DISPLAY: case CMD_PREFS_SYSTEM:
    case CMD_PREFS_VMM: case CMD_PREFS_PLUGINS: case CMD_PREFS_OBJECTS: case CMD_PREFS_COLOR:
    case CMD_PREFS_TOOLBAR: case CMD_PREFS_WARN:
        return PreferencesCommand(c);
    case CMD_PREFS_CALIB:
    case CMD_PREFS_CMYK:
        return CalibrationCommand(c);
    case CMD_DENSITOMETER_OPTIONS:
        DensitometerCommand(c.view, id, c.qs);
        c.record(id);
        return 0;
    case CMD_FILE_IMPORT_AI:
        return ImportIllustrator(c);
    case CMD_FILE_NEW_OBJS:
        return NewObjects(c);
    case CMD_RENDER_OBJECTS:
        return RenderObjects(c);
    case CMD_FILE_ALPHA_SAVE: case CMD_FILE_ALPHA_LOAD: case CMD_FILE_ALPHA_MERGE:
    case CMD_FILE_ALPHA_SUBTRACT: case CMD_FILE_ALPHA_INTERSECT:
    case CMD_FILE_CLIPBOARD_LOAD: case CMD_FILE_CLIPBOARD_SAVE: case CMD_FILE_CLIPBOARD_CLEAR:
    case CMD_FILE_CLIPBOARD_COPYSYS: case CMD_FILE_CLIPBOARD_SYSCOPY:
        return MaskAndClipCommand(c);

    case CMD_EDIT_PASTE_SYSTEM:
        return PasteSystemCommand(c);

    // ---- view ----
    case CMD_VIEW_GRID:
    case CMD_VIEW_RULERS:
        return GridRulersCommand(c);
    case ZOOM_CMD_PAGE:
    case ZOOM_CMD_1TO1:
    case ZOOM_CMD_IN:
    case ZOOM_CMD_OUT:
        return ViewZoomCommand(c, id, 0);

    // ---- image options ----
    case CMD_IMAGE_ALPHA_MASK:
        return AlphaMaskOptions(c);
    case CMD_IMAGE_COLOR_PLANE:
        return ColorPlaneOptions(c);
    case CMD_CALC_NORMAL: case CMD_CALC_ADD: case CMD_CALC_DARKER: case CMD_CALC_DIFFERENCE:
    case CMD_CALC_DOUBLE: case CMD_CALC_LIGHTER: case CMD_CALC_MULTIPLY:
    case CMD_CALC_SUBTRACT_SOURCE: case CMD_CALC_SUBTRACT_TARGET:
        return MergeModeCommand(c);

    // ---- window ----
    case CMD_WINDOW_LINK:
        return LinkCommand(c);
    case CMD_WINDOW_UNLINK:
        return UnlinkCommand(c);
    case CMD_WINDOW_TILE:
        return MdiCommand(c, WM_MDITILE, 0, 0, true);
    case CMD_WINDOW_CASCADE:
        return MdiCommand(c, WM_MDICASCADE, 0, 0, true);
    case CMD_WINDOW_ARRANGE:
        return MdiCommand(c, WM_MDIICONARRANGE, 0, 0, true);
    case CMD_WINDOW_RESTORE:
        MdiCommand(c, WM_MDIRESTORE, (WPARAM)c.child, 0, true);
        UpdateToolbarButtons(c.vi);
        return 0;
    case CMD_WINDOW_NEXT:
    case CMD_WINDOW_PREVIOUS:
        return MdiCommand(c, WM_MDINEXT, (WPARAM)c.child, id == CMD_WINDOW_PREVIOUS ? 1 : 0, false);
    case CMD_WINDOW_CLOSEALL:
        return CloseAllCommand(c, false);
    case CMD_CLOSE_ALL:
        return CloseAllCommand(c, true);

    // ---- bars and floating windows ----
    case CMD_SHOW_BRUSHES: case CMD_SHOW_COLORBAR: case CMD_SHOW_DENSITOMETER:
    case CMD_SHOW_TOOLBAR: case CMD_SHOW_TOOLBOX: case CMD_SHOW_STATUSBAR:
    case CMD_SHOW_TASKMAN: case CMD_SHOW_LAYERS:
        return BarCommand(c);
    case CMD_LAYERS_OPTIONS:
        return LayersOptionsCommand(c);
    case CMD_LASSO_LOAD: case CMD_LASSO_SAVE: case CMD_LASSO_MERGE: case CMD_LASSO_SAVE_SELECTED:
        return LassoFileCommand(c);
    case CMD_MASK_INVERT:
    case CMD_MASK_WIPE:
    case CMD_MASK_ERASE:
    case CMD_MASK_BUILD_RUN:
        return MaskEditCommand(c);
    case CMD_SHOW_IMAGEINFO:
        if (!c.guard(id))
            return 0;
        ImageInfoCommand(c.vi);
        c.record(id);
        return 0;

    // ---- tools, apply modes, colours ----
    case CMD_TOOL_MOVER: case CMD_TOOL_ZOOM: case CMD_TOOL_OVAL: case CMD_TOOL_RECT: case CMD_TOOL_TEXT:
    case CMD_TOOL_PICK: case CMD_TOOL_NODES: case CMD_TOOL_DRAW:
        return ToolChoice(c, id);
    case CMD_APPLY_COLOR:
        GroupButton(FillPanelWindow, CMD_APPLY_COLOR, CMD_APPLY_NONE, id);
        return ApplyMode(c, id);
    case CMD_APPLY_RAMPS: case CMD_APPLY_NONE:
        GroupButton(ToolboxWindow, CMD_APPLY_COLOR, CMD_APPLY_EFX, id);
        return ApplyMode(c, id);
    case CMD_COLOR_CANVAS: case CMD_COLOR_PRIMARY: case CMD_COLOR_SECONDARY: case 2202:
        return ColourCommand(c, id);
    case CMD_APPLY_EFX:
        return EfxCommand(c);
    case CMD_SET_TRANSPARENCY:
        return SetTransparencyCommand(c);
    case CMD_APPLY_TRANSPARENCY:
        return ApplyTransparencyCommand(c);
    case CMD_APPLY_EDGES:
        return EdgeStyleCommand(c);
    case CMD_APPLY_SHADOW:
        return ShadowStyleCommand(c);

    // ---- hover tips (sent by nothing in the shipped interface) ----
    case CMD_HOVER_TIPS:
        TooltipsEnable(TipsEnabled != 0 ? 1 : 0);
        return 0;

    // ---- help ----
    case CMD_HELP_CONTENTS: case CMD_HELP_SEARCH: case CMD_HELP_ONHELP: case CMD_HELP_FIND:
    case CMD_HELP_CONTEXT:
        return HelpCommand(c);

    // ---- ids handed on under another id ----
    case CMD_EDIT_APPLY_TOOL:
        return DefaultPath(c, c.draw() ? (int)CMD_EDIT_SELECT_ALL : id);
    case CMD_EDIT_PASTE:
        return DefaultPath(c, c.draw() ? (int)CMD_EDIT_PASTE_OBJS : id);
    case CMD_LASSO_NEW:
        return DefaultPath(c, c.draw() ? (int)CMD_EDIT_SELECT_NEXT : id);
    case CMD_SHOW_LASSOEDIT:
        if (c.draw())
            return FrameCommand(c.view, c.message, c.with(CMD_LAYERS_SHOW), c.lParam);
        return BarCommand(c);
    case CMD_VIEW_OUTLINE:
    case CMD_VIEW_LAYOUT:
        return OutlineViewCommand(c);

    // ---- Draw and Paint modes ----
    case MODE_CMD_FOLLOW_DRAW: case MODE_CMD_FOLLOW_PAINT:
    case MODE_CMD_DRAW: case MODE_CMD_PAINT:
        return ModeSwitchCommand(c.view, c.vi, c.s, id);
    case CMD_TEXT_OPTIONS:
        return TextOptionsCommand(c);
    case CMD_APPLY_BITMAP: case CMD_APPLY_BITMAP_BUTTON:
        return BitmapApplyCommand(c, id);
    case CMD_BITMAP_MODE:
        return BitmapModeCommand(c);
    case CMD_BITMAP_FILL_QUERY:
        // A query among the program's own parts (the bitmap apply command
        // asks the router directly), no command: a WM_COMMAND with its id,
        // which any process can post, does nothing.
        return 0;
    case SOFTNESS_COMMAND:
        return SoftnessCommand(c);
    case CMD_PALETTE_RELOAD:
        PaletteReloadCommand();
        return 0;
    case CMD_RAMP_PALETTE:
        RampPaletteCommand(FrameWindow);
        return 0;
    }
    if (id >= CMD_APPLY_EFX_BUTTONS_FIRST && id <= CMD_APPLY_EFX_BUTTONS_LAST)
        return EfxCommand(c);
    if (id >= CMD_NODE_FIRST && id <= CMD_NODE_LAST) {
        // The node editor's commands go to the router in either mode.
        int r = (int)FrameRouter(c.view, c.message, c.wParam, c.lParam);
        UpdateToolbarButtons(c.vi);
        c.record(id);
        return r;
    }
    return DefaultPath(c, id);
}

} // namespace

int FrameCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Cmd c = {};
    c.window = window;
    c.view = window;
    c.message = message;
    c.wParam = wParam;
    c.lParam = lParam;
    c.s = ThreadSettings();
    if (!c.s)
        c.s = MasterSettings;
    c.qs = ThreadQueue();
    VirtualImage *vi = window ? VIRecordFromWindow(window) : nullptr;
    if (vi && vi->vi_viewWindow) {
        c.bind(vi);
        // A stroke in progress ends before any command runs.
        u32 tool = c.s ? c.s->sb_tool : 0;
        if (tool == CMD_TOOL_BRUSH)
            BrushToolProc(c.view, UM_TOOLFINISH, 0, 0);
        else if (tool == CMD_TOOL_DRAW)
            FrameRouter(c.view, UM_TOOLFINISH, 0, 0);
    }
    c.id = LOWORD(wParam);
    c.code = HIWORD(wParam);
    return Dispatch(c);
}
