// startup_win.cpp - start-up, the frame window and shut-down.
//
// The order matters: the display must be known before the frame is
// sized, the configuration read before anything uses a setting, the frame
// created before the bars and toolboxes it owns, and the locks must
// outlive every thread that takes them.
#include "shell/startup.h"
#include "shell/colorbar.h"
#include "shell/toolbar.h"
#include "shell/toolbox.h"
#include "shell/absent.h"
#include "shell/command.h"
#include "shell/config.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/mem.h"
#include "shell/menustate.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/stagetrace.h"
#include "shell/statusbar.h"
#include "shell/tasks.h"
#include "shell/taskman.h"
#include "shell/threaddata.h"
#include "shell/trace.h"
#include "shell/zidezlink.h"
#include "imagefiles/fmtfile.h"
#include "imagefiles/imgfilelib.h"
#include "imagestore/clipboard.h"
#include "imagestore/display.h"
#include "imagestore/guides.h"
#include "imagestore/rulerunits.h"
#include "imagestore/imgwin.h"
#include "imagestore/vihooks.h"
#include "imagestore/vimem.h"
#include "imagestore/vispill.h"
#include "objects/edit/objstartup.h"
#include "platform/ctl3d.h"
#include "queue/queuerun.h"
#include "queue/queuestate.h"
#include "rastertools/rtstartup.h"
#include "resources/resource.h"
#include <shellapi.h>
#include <cstdio>

HINSTANCE AppInstance;
HWND FrameWindow;
HWND MdiClientWindow;
HMENU DrawModeMenu;
HMENU PaintModeMenu;
HMENU WindowMenu;
HACCEL FrameAccelerators;
DWORD WinVersion;
char FrameTitle[64];

static int ExitCode;
static bool TornDown;

enum { MDI_FIRST_CHILD_ID = 10000, FRAME_EXTRA_BYTES = 16, CMD_CLOSE_ALL = 6505,
       CMD_CLOSE_ALL_TASKS = 6515 };

bool IsWin32s(void) { return (WinVersion & 0x80000000u) && LOBYTE(LOWORD(WinVersion)) < 4; }
bool IsWindows95(void) { return (WinVersion & 0x80000000u) && LOBYTE(LOWORD(WinVersion)) >= 4; }

// {==== single instance ====================================================

static void BringForward(HWND other)
{
    SetForegroundWindow(other);
    if (IsIconic(other))
        ShowWindow(other, SW_RESTORE);
}

int SingleInstanceCheck(const char *semaphoreName, const char *className, const char *title)
{
    if (IsWin32s()) {
        HWND other = FindWindowA(className, title);
        if (!other)
            return 0;
        SetForegroundWindow(other);
        return 1;
    }
    // The handle stays open for the life of the process and marks this copy.
    HANDLE sem = CreateSemaphoreA(nullptr, 0, 1, semaphoreName);
    if (!sem || GetLastError() != ERROR_ALREADY_EXISTS)
        return 0;
    CloseHandle(sem);
    HWND other = FindWindowA(className, title);
    if (other)
        BringForward(other);
    return 1;
}

// }====

// {==== second start-up stage ==============================================

// The image store reports its long waits on the status bar.
static void VIStatusText(PvHandle window, const char *text)
{
    StatusPrintf((HWND)window, "%s", text);
}

static void VIProgressMeter(PvHandle window, int op, int steps)
{
    ProgressStep((HWND)window, op == VIPROGRESS_START ? steps : op == VIPROGRESS_STEP ? -1 : 0);
}

// The image store's trace lines (budget, eviction, spill) go to the
// trace client like the program's own.
static void VITraceLine(const char *line)
{
    DebugTrace("%s", line);
}

void ImageStoreHooksInstall(void)
{
    VITraceHook = VITraceLine;
    VIStatusTextHook = VIStatusText;
    VIProgressHook = VIProgressMeter;
}

int AppStartupInit(void)
{
    static int FrameHookRecord;
    FrameHookStartup(&FrameHookRecord);
    ImageStoreHooksInstall();
    StagingSettings.sb_mode = MODE_DRAW;
    ToolbarVisible = 0;
    SetCCRowCacheLimit(RowBatch);
    DisplayDibInit();

    StartMemoryBudget = InitVIMemoryBudget();
    if (!StartMemoryBudget) {
        ReportError(PV_ERR_NOMEM, nullptr);
        return 0;
    }
    StageStamp("budget");
    if (!ThreadRowBuffersAlloc())
        return 0;

    ImageFormatsInit();
    StageStamp("formats");
    PaletteFromRgbTable(&DefaultPalette);
    PaletteCopyRampStrip(&DefaultPalette, DefaultRampStrip);
    if (DisplayAspect[1] == 0)
        DisplayAspect[1] = 100;

    if (!SpillDisabled) {
        SplashStatus("%s", Msg(MSG_OPENING_SPILL));
        if (SpillFileCreate() != 0)
            return PV_ERR_REPORTED;
        StageStamp("spill");
        SplashStatus("%s", Msg(MSG_OPENING_CLIPSPILL));
        if (ClipSpillOpen() != 0)
            return PV_ERR_REPORTED;
        StageStamp("clipspill");
    }
    // The clipboard's phantom window belongs to this (the user-interface)
    // thread.
    if (!ClipEnsurePhantomWindow(ClipboardPtr))
        return PV_ERR_REPORTED;

    SettingsLocksCreate();
    if (!SettingsBlocksInit(1))
        return 0;
    PaletteSettingsInit(MasterSettings);
    PaletteSettingsInit(&StagingSettings);
    StageStamp("settings");

    GuidesDefaultFile(1);
    StageStamp("guides");
    CalibStartupShutdown(1);
    StageStamp("calib");
    GridRulerInitUnits();
    GridRowColorInit();
    CmykCalibLoadDefault(1);
    StageStamp("cmyk");

    SplashStatus("%s", Msg(MSG_INIT_TOOLS));
    ShowToolbar(PaintModeMenu);
    ShowStatusBar();
    ShowPaletteBar();
    StageStamp("bars");
    RECT client;
    GetClientRect(FrameWindow, &client);
    int toolbarHeight = SizeToolbar(client.right);
    int statusHeight = LayoutFrameBars(FrameWindow, WM_SIZE, SIZE_RESTORED,
                                       MAKELPARAM(client.right, client.bottom));
    MoveWindow(MdiClientWindow, 0, toolbarHeight, client.right,
               client.bottom - toolbarHeight - statusHeight, FALSE);
    RedrawWindow(FrameWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    StageStamp("redraw");

    ShowToolbox();
    FillPanelCreate(ToolboxWindow, 2112);
    StageStamp("toolbox");

    // Created hidden whatever their settings say.
    LassoBoxVisible = 0;
    LassoBoxShow();
    BrushesToolboxVisible = 0;
    DensitometerVisible = 0;
    DensitometerShow();
    NodeBoxCreate();
    StageStamp("boxes");
    TaskManagerVisible = 0;
    TaskManagerShow();
    StageStamp("taskman");

    SplashStatus("%s", "");
    ObjStartup();
    StageStamp("objstartup");
    return 1;
}

// }====

// {==== close-all and the waiter ===========================================

static bool TaskListAppend(CloseAllTaskList *list, HANDLE thread)
{
    if (list->cl_count == list->cl_capacity) {
        int capacity = list->cl_capacity + 32;
        HANDLE *grown = (HANDLE *)MemAlloc(sizeof(HANDLE) * capacity);
        if (!grown)
            return false;
        for (int i = 0; i < list->cl_count; ++i)
            grown[i] = list->cl_handles[i];
        MemFree(list->cl_handles);
        list->cl_handles = grown;
        list->cl_capacity = capacity;
    }
    list->cl_handles[list->cl_count++] = thread;
    return true;
}

static void TaskListEmpty(CloseAllTaskList *list)
{
    for (int i = 0; i < list->cl_count; ++i)
        CloseHandle(list->cl_handles[i]);
    MemFree(list->cl_handles);
    *list = {};
}

BOOL CALLBACK CloseAllCallback(HWND child, LPARAM taskList)
{
    CloseAllTaskList *list = (CloseAllTaskList *)taskList;
    if (GetWindow(child, GW_OWNER))        // icon titles of minimized children
        return TRUE;
    if (GetParent(child) != MdiClientWindow)
        return TRUE;
    SendMessageA(MdiClientWindow, WM_MDIRESTORE, (WPARAM)child, 0);
    // A window whose image runs a task stays open and its thread goes to
    // the waiter. This is decided before the view is asked, because a busy
    // view refuses to close and would end the whole close-all: the other
    // windows must still close, and the frame must close again by itself
    // when the task ends.
    HANDLE thread = list ? ImageTaskThreadOfChild(child) : nullptr;
    if (thread) {
        HANDLE copy = nullptr;
        if (DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &copy,
                            SYNCHRONIZE, FALSE, 0) && !TaskListAppend(list, copy))
            CloseHandle(copy);
        return TRUE;
    }
    HWND view = ImageViewOfChild(child);
    // The target of a playing queue stays too: the queue's own thread goes
    // to the waiter (FrameCloseAll), and the window closes once it ends.
    if (list && QueueIsPlayingTarget(view))
        return TRUE;
    if (view && !SendMessageA(view, WM_QUERYENDSESSION, 0, 0)) {
        if (list) {
            TaskListEmpty(list);
            list->cl_reserved = 1;
        }
        return FALSE;
    }
    SendMessageA(MdiClientWindow, WM_MDIDESTROY, (WPARAM)child, 0);
    return TRUE;
}

static void AppendQueueThread(void *thread, void *context)
{
    CloseAllTaskList *list = (CloseAllTaskList *)context;
    HANDLE copy = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), (HANDLE)thread, GetCurrentProcess(), &copy, SYNCHRONIZE,
                        FALSE, 0) && !TaskListAppend(list, copy))
        CloseHandle(copy);
}

void FrameCloseAll(bool keepTasks)
{
    if (!MdiClientWindow)
        return;
    if (!keepTasks) {
        EnumChildWindows(MdiClientWindow, CloseAllCallback, 0);
        return;
    }
    CloseAllTaskList *list = (CloseAllTaskList *)MemCalloc(1, sizeof(CloseAllTaskList));
    if (!list) {
        ReportError(PV_ERR_NOMEM, nullptr);
        return;
    }
    EnumChildWindows(MdiClientWindow, CloseAllCallback, (LPARAM)list);
    // Every queue that plays, with a target or without, is waited for: the
    // teardown must not free what a running player still uses.
    if (!list->cl_reserved)
        QueuePlayingThreads(AppendQueueThread, list);
    TaskWaiterStart(list);
}

struct WaiterContext {
    HWND wc_target;
    UINT wc_message;
    CloseAllTaskList *wc_list;
    WPARAM wc_wParam;
    LPARAM wc_lParam;
};

static void TaskListFree(CloseAllTaskList *list)
{
    for (int i = 0; i < list->cl_count; ++i)
        CloseHandle(list->cl_handles[i]);
    MemFree(list->cl_handles);
    MemFree(list);
}

static DWORD WINAPI TaskWaiterThread(LPVOID param)
{
    WaiterContext *ctx = (WaiterContext *)param;
    CloseAllTaskList *list = ctx->wc_list;
    // One wait covers at most MAXIMUM_WAIT_OBJECTS handles: wait on the
    // first batch until one ends, remove it, and go on until none is left.
    while (list->cl_count > 0) {
        DWORD n = list->cl_count < MAXIMUM_WAIT_OBJECTS ? (DWORD)list->cl_count : MAXIMUM_WAIT_OBJECTS;
        DWORD r = WaitForMultipleObjects(n, list->cl_handles, FALSE, INFINITE);
        if (r >= WAIT_OBJECT_0 + n) {
            // The wait itself failed: give up waiting; the close is retried
            // once, which keeps any window whose task still runs.
            break;
        }
        DWORD i = r - WAIT_OBJECT_0;
        CloseHandle(list->cl_handles[i]);
        list->cl_handles[i] = list->cl_handles[--list->cl_count];
    }
    PostMessageA(ctx->wc_target, ctx->wc_message, ctx->wc_wParam, ctx->wc_lParam);
    TaskListFree(list);
    MemFree(ctx);
    return 0;
}

int TaskWaiterStart(CloseAllTaskList *list)
{
    if (!list)
        return 0;
    if (list->cl_count == 0) {
        TaskListFree(list);
        return 0;
    }
    WaiterContext *ctx = (WaiterContext *)MemCalloc(1, sizeof(WaiterContext));
    if (!ctx) {
        TaskListFree(list);
        return ReportError(PV_ERR_NOMEM, nullptr);
    }
    *ctx = { FrameWindow, WM_CLOSE, list, 0, 0 };
    SECURITY_ATTRIBUTES sa = { sizeof sa, nullptr, TRUE };
    HANDLE thread = CreateThread(&sa, 0, TaskWaiterThread, ctx, 0, nullptr);
    if (!thread) {
        TaskListFree(list);
        MemFree(ctx);
        return ReportError(SaveLastError(PV_ERR_SYSTEM), nullptr);
    }
    CloseHandle(thread);
    return 0;
}

// }====

// {==== teardown ===========================================================

// Releases everything that start-up brought up, in the order that keeps
// each lock alive until no thread can take it any more.
static void FrameTeardown(void)
{
    if (TornDown)
        return;
    TornDown = true;
    QueueCancelAll();
    StageStamp("queues");
    FrameHookShutdown(nullptr);
    FillPanelDestroy();
    ToolboxDestroy();
    LassoBoxDestroy();
    DensitometerDestroy();
    NodeBoxDestroy();
    LayersToolboxDestroy();
    StageStamp("toolboxes");
    TaskManagerEnd();
    StageStamp("taskman-end");
    ImageFileMutexClose();
    CalibStartupShutdown(0);
    GuidesDefaultFile(0);
    StageStamp("guides-write");
    BrushToolOp(nullptr, 10);
    SysClipClose(ClipboardPtr);
    ClipSetPhantomWindow(ClipboardPtr, 0);
    ImageWindowListFree();
    StageStamp("clipboard");
    CmykCalibLoadDefault(0);
    SettingsBlocksInit(0);
    SettingsLocksDelete();
    ThreadRowBuffersFree();
    if (!SpillDisabled) {
        SpillFileDelete();
        ClipSpillClose();
    }
    VILockDelete();
    StageStamp("spill-delete");
}

// Asks every document to close; false while one remains.
static bool FrameCloseDocuments(HWND frame)
{
    SendMessageA(frame, WM_COMMAND, CMD_CLOSE_ALL_TASKS, 0);
    int playing = 0;
    QueuePlayingThreads([](void *, void *count) { ++*(int *)count; }, &playing);
    return GetWindow(MdiClientWindow, GW_CHILD) == nullptr && playing == 0;
}

// }====

// {==== frame window =======================================================

static LRESULT FrameOnCreate(HWND frame)
{
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ChildWndProc;
    wc.cbWndExtra = FRAME_EXTRA_BYTES;
    wc.hInstance = AppInstance;
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = CreateSolidBrush(RGB(MDIWindowColorRed & 0xFF, MDIWindowColorGrn & 0xFF,
                                            MDIWindowColorBlu & 0xFF));
    wc.lpszClassName = CHILD_CLASS;
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        MessageBoxF(nullptr, nullptr, MB_OK | MB_ICONSTOP, Msg(MSG_REGISTERCLASS_FAILED), CHILD_CLASS);
        return -1;
    }
    wc.lpfnWndProc = ChildImageWndProc;
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = CHILDIMAGE_CLASS;
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        MessageBoxF(nullptr, nullptr, MB_OK | MB_ICONSTOP, Msg(MSG_REGISTERCLASS_FAILED), CHILDIMAGE_CLASS);
        return -1;
    }
    CLIENTCREATESTRUCT ccs = { WindowMenu, MDI_FIRST_CHILD_ID };
    MdiClientWindow = CreateWindowExA(0, "MDICLIENT", nullptr,
        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL | MDIS_ALLCHILDSTYLES,
        0, 0, 0, 0, frame, nullptr, AppInstance, &ccs);
    if (!MdiClientWindow) {
        MessageBoxF(nullptr, nullptr, MB_OK | MB_ICONSTOP, "%s", Msg(MSG_CREATEWINDOW_FAILED));
        return -1;
    }
    return 0;
}

static void FrameOnSize(HWND frame, WPARAM wp, LPARAM lp)
{
    int width = LOWORD(lp), height = HIWORD(lp);
    int statusHeight = LayoutFrameBars(frame, WM_SIZE, wp, lp);
    int toolbarHeight = SizeToolbar(width);
    if (MdiClientWindow)
        MoveWindow(MdiClientWindow, 0, toolbarHeight, width, height - toolbarHeight - statusHeight, TRUE);
    SaveFrameRect(frame, nullptr);
}

// The full-screen view lifts the menu bar above the screen's top edge.
static void FrameOnMinMaxInfo(MINMAXINFO *info)
{
    int border = GetSystemMetrics(SM_CYFRAME);
    int extra = FullScreenView ? FullScreenExtraHeight : 0;
    info->ptMaxSize.y = Display.di_height + 2 * border + extra;
    info->ptMaxTrackSize.y = Display.di_height + 2 * border + extra;
    info->ptMaxPosition.y = -border - extra;
}

// UM_REFRESHUI carries a record pointer that any program could post: only a
// live record of this program is used (none means the bars of no image).
static void FrameOnRefresh(VirtualImage *record)
{
    if (record && !ImageRecordIsLive(record))
        return;
    UpdateImageCursor(record, 0);
    RefreshFrameBars(record);
}

LRESULT CALLBACK FrameWndProc(HWND frame, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_CREATE:
        return FrameOnCreate(frame);
    case WM_DESTROY:
        HelpClose();
        HelpHookInstall(0);
        SaveFrameRect(frame, nullptr);
        MainWindowState = IsZoomed(frame) ? 1 : 0;
        PostQuitMessage(0);
        return 0;
    case WM_MOVE:
        SaveFrameRect(frame, nullptr);
        break;
    case WM_SIZE:
        FrameOnSize(frame, wp, lp);
        return 0;
    case WM_ACTIVATE:
    case WM_MENUSELECT:
    case WM_QUERYNEWPALETTE:
        return 0;
    case WM_CLOSE:
        StageStamp("close");
        if (!FrameCloseDocuments(frame))
            return 0;
        StageStamp("documents");
        FrameTeardown();
        DestroyWindow(frame);
        StageStamp("destroyed");
        return 0;
    case WM_QUERYENDSESSION:
        // The documents are asked now; the teardown waits for the session
        // end to be confirmed (WM_ENDSESSION), so that a cancelled session
        // end leaves the program running intact.
        return FrameCloseDocuments(frame) ? TRUE : FALSE;
    case WM_ENDSESSION:
        if (wp)
            FrameTeardown();
        return 0;
    case WM_QUIT:
        ExitCode = (int)wp;
        break;
    case WM_SYSCOLORCHANGE:
        Ctl3dColorChange();
        OnSysColorChange();
        return 0;
    case WM_GETMINMAXINFO:
        FrameOnMinMaxInfo((MINMAXINFO *)lp);
        return 0;
    case WM_COMMAND:
        if (FrameCommand(GetActiveImageWindow(), msg, wp, lp) == 0)
            return 0;
        break;
    case WM_INITMENUPOPUP:
        if (MasterSettings && MasterSettings->sb_mode == MODE_DRAW && MenuInitDrawMode((HMENU)wp))
            return 0;
        MenuInitImageMode((HMENU)wp);
        return 0;
    case WM_DROPFILES:
        BringForward(frame);
        DropFiles((HDROP)wp);
        return 0;
    case UM_REFRESHUI:
        FrameOnRefresh((VirtualImage *)lp);
        return 0;
    case UM_TASKDONE:
        TaskDoneMessage(wp, lp);
        return 0;
    case UM_HELPCONTENTS:
        ShowHelpContents();
        return 0;
    case UM_CLIPPHANTOM:
        // A clipboard task asks for the phantom window here, so that it
        // belongs to this thread and outlives the task. It carries nothing,
        // and a clipboard that has its window keeps it.
        return ClipEnsurePhantomWindow(ClipboardPtr);
    case FRAME_HOOK_MESSAGE:
        FrameHookMessage();
        return 0;
    case UM_QUEUECOMMAND: {
        // Only a live queue state of this program may drive a command.
        QueueState *qs = (QueueState *)lp;
        if (!QueueStateIsLive(qs))
            return 0;
        FrameCommand((HWND)qs->qs_targetWindow, WM_COMMAND, wp, lp);
        return 0;
    }
    }
    return DefFrameProcA(frame, MdiClientWindow, msg, wp, lp);
}

// }====

// {==== entry ==============================================================

static void FrameTitleBuild(void)
{
    const char *system = IsWin32s() ? "Windows" : IsWindows95() ? "Windows 95" : "Windows NT";
    snprintf(FrameTitle, sizeof FrameTitle, "Pictavore for %s", system);
}

static BOOL FrameRegisterClass(void)
{
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = FrameWndProc;
    wc.cbWndExtra = FRAME_EXTRA_BYTES;
    wc.hInstance = AppInstance;
    wc.hIcon = LoadIconA(AppInstance, RES_FRAME_ICON);
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = FRAME_CLASS;
    return RegisterClassA(&wc) != 0;
}

// Reads "default.pal" from the palette folder into the master palette.
static void LoadDefaultPalette(void)
{
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%sdefault.pal", PaletteFilePath);
    if (MasterSettings)
        ReadPaletteFile(path, &MasterSettings->sb_palette);   // failure ignored
    RedrawPaletteBar();
}

static void MessageLoop(void)
{
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (ModelessDialog && IsDialogMessageA(ModelessDialog, &msg))
            continue;
        if (MdiClientWindow && TranslateMDISysAccel(MdiClientWindow, &msg))
            continue;
        if (FrameWindow && TranslateAcceleratorA(FrameWindow, FrameAccelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int PictavoreMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand)
{
    StageStamp("main");
    SetErrorMode(SEM_NOALIGNMENTFAULTEXCEPT);
    WinVersion = GetVersion();
    FrameTitleBuild();
    if (SingleInstanceCheck(SINGLE_INSTANCE_SEMAPHORE, FRAME_CLASS, FrameTitle))
        return 0;

    StageStamp("instance");
    AppInstance = instance;
    VILockCreate();

    DrawModeMenu = LoadMenuA(instance, RES_DRAWMENU);
    PaintModeMenu = DrawModeMenu;
    WindowMenu = GetSubMenu(DrawModeMenu, DRAWMENU_WINDOW_POS);
    FrameAccelerators = LoadAcceleratorsA(instance, RES_ACCELERATORS);
    StageStamp("menus");

    if (!DisplayInit())
        return 0;
    StageStamp("display");
    IniReadConfig();
    StageStamp("config");

    // Whatever the file said.
    SpillDisabled = 0;
    PaintUndoEnabled = 0;
    BrushesToolboxVisible = 0;
    LassoBoxVisible = 0;
    GlobalGrid.gs_show = 1;

    RECT frameRect;
    frameRect.left = Display.di_width / 100;
    frameRect.top = Display.di_height / 100;
    frameRect.right = frameRect.left + Display.di_width * 98 / 100;
    frameRect.bottom = frameRect.top + Display.di_height * 98 / 100;
    UseSavedWindowRect(MainWindowPosition, &frameRect);

    if (!FrameRegisterClass()) {
        MessageBoxF(nullptr, nullptr, MB_OK, Msg(MSG_REGISTER_FRAME), FRAME_CLASS);
        return 0;
    }
    // The frame accepts dropped files: it handles WM_DROPFILES.
    FrameWindow = CreateWindowExA(WS_EX_ACCEPTFILES, FRAME_CLASS, FrameTitle, WS_OVERLAPPEDWINDOW,
                                  frameRect.left, frameRect.top,
                                  frameRect.right - frameRect.left, frameRect.bottom - frameRect.top,
                                  nullptr, DrawModeMenu, instance, nullptr);
    if (!FrameWindow)
        return 0;
    StageStamp("frame-created");
    MessageBoxOwner = FrameWindow;
    ShowWindow(FrameWindow, MainWindowState == 1 ? SW_SHOWMAXIMIZED : showCommand);
    UpdateWindow(FrameWindow);
    StageStamp("frame-shown");

    if (!ZidezLoad()) {
        MessageBoxF(FrameWindow, nullptr, MB_OK | MB_ICONSTOP, Msg(MSG_MISSING_FILE), "ZIDEZ.DLL");
        DestroyWindow(FrameWindow);
        return 0;
    }
    StageStamp("zidez");
    Ctl3dRegister(instance);
    Ctl3dAutoSubclass(instance);
    StageStamp("ctl3d");

    if (AppStartupInit() != 1) {
        Ctl3dUnregister(instance);
        DestroyWindow(FrameWindow);
        ZidezFree();
        return 0;
    }
    HelpHookInstall(1);
    RefreshFrameBars(nullptr);
    SetFocus(FrameWindow);

    EdgeStyleSetColor(&MasterSettings->sb_edgeStyle, &MasterSettings->sb_secondColor);
    ObjectEditMode = 1;
    LoadDefaultPalette();
    StageStamp("palette");
    StageTraceWrite();

    MessageLoop();

    StageStamp("loop-end");
    ObjTempCleanup();
    ImageFilesThreadEnd();
    StageStamp("imagefiles-end");
    IniWriteConfig();
    StageStamp("ini-write");
    // The menu bar went with the frame; destroy it only if it is left.
    if (DrawModeMenu && IsMenu(DrawModeMenu))
        DestroyMenu(DrawModeMenu);
    DisplayShutdown();
    Ctl3dUnregister(instance);
    ZidezFree();
    StageStamp("libraries");
    StageTraceWrite();
    return ExitCode;
}

// }====
