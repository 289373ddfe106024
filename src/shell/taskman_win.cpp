// taskman_win.cpp - the Task Manager: a floating window on a thread of its
// own listing the image windows whose tasks run, with priority, progress
// and status text, and buttons to kill, suspend, resume, re-prioritise,
// show or hide a task's window and show its image information.
#include "shell/taskman.h"
#include "shell/config.h"
#include "shell/framehelp.h"
#include "shell/frame.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/statusbar.h"
#include "shell/tasks.h"
#include "shell/toolbox.h"
#include "imagestore/imagerec.h"
#include "imagestore/imginfo.h"
#include "queue/queuestate.h"
#include "zidez/zidez.h"
#include <cstdio>

// Runs a small always-available list window on its own thread and keeps one list box row for each
// listed image window, with the window handle itself as the row's data. Other threads reach it
// through messages: adding and removing are sent and wait for the answer, while button refreshes
// are posted. A one-second timer redraws the rows, and each redraw reads the task's record again,
// so text, colour and button states follow the task without being stored here. The start routine
// returns only once the window handle is published or creation has failed, and the end routine
// waits for the thread before it closes the handles. The static window handles below are set and
// cleared on that thread.
HWND TaskManagerWindow;
int TaskDefaultPriority = THREAD_PRIORITY_BELOW_NORMAL;

enum {
    TM_TIMER_ID = 100, TM_TIMER_MS = 1000,
    TM_CAPTION_HEIGHT = 13, TM_TOOLBAR_HEIGHT = 29, TM_WIDTH = 300,
    TM_BUTTON_SIZE = 23,
    // Posted to the Task Manager window by other threads: update the
    // buttons and repaint the list on the Task Manager thread.
    TM_REFRESH = WM_APP + 1,
};

// Owned by TaskManagerShow and TaskManagerEnd: a non-null ManagerThread means that the thread has
// been started and not yet ended with TaskManagerEnd, even if it has no window.
static HANDLE ManagerThread;
static DWORD ManagerThreadId;
static HANDLE ManagerReady;
static HWND CaptionBar, Toolbar, ListBox;
static HWND Buttons[7];
// Nonzero while the window is reduced to its caption bar; LayoutChildren then leaves the children
// alone and the frame ignores the mouse.
static int RolledUp;

// Left-to-right order of the toolbar. Buttons[i] is the window made from ButtonTable[i], so both
// arrays must keep the same length and order; spaceAfter is the extra gap in pixels that separates
// groups.
static const struct { int id; const char *bitmap; int spaceAfter; } ButtonTable[7] = {
    { TMB_KILL,     "BMP_TMTOOLBAR_KILL",     0 },
    { TMB_SUSPEND,  "BMP_TMTOOLBAR_SUSPEND",  0 },
    { TMB_RESUME,   "BMP_TMTOOLBAR_RESUME",   10 },
    { TMB_INCRPRIO, "BMP_TMTOOLBAR_INCRPRIO", 0 },
    { TMB_DECRPRIO, "BMP_TMTOOLBAR_DECRPRIO", 10 },
    { TMB_HIDE,     "BMP_TMTOOLBAR_HIDE",     0 },
    { TMB_INFO,     "BMP_TMTOOLBAR_INFO",     0 },
};

static HWND ButtonOf(int id)
{
    for (int i = 0; i < 7; ++i)
        if (ButtonTable[i].id == id)
            return Buttons[i];
    return nullptr;
}

static void EnableButton(int id, bool enable)
{
    if (HWND b = ButtonOf(id))
        SendMessageA(b, enable ? ZBM_ENABLE : ZBM_GREY, 0, 0);
}

static bool OnManagerThread(void)
{
    // ManagerThreadId is 0 while no thread has been started, and the first test keeps that state
    // from counting as a match.
    return ManagerThreadId && GetCurrentThreadId() == ManagerThreadId;
}

// Waits for a handle while answering messages sent to this thread, so that
// a window of the Task Manager thread may send to ours meanwhile.
static void WaitPumping(HANDLE handle)
{
    // Index 1 past the single handle means that a sent message is waiting. Any other result, the
    // handle being signalled or the wait failing, ends the loop.
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1)
            return;
        MSG m;
        // The peek is made for its side effect: the system delivers pending sent messages inside
        // it. Posted messages stay queued, so no ordinary input is handled in the middle of the
        // wait.
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// ============================================================================
// { Priorities
// ============================================================================

static const char *PriorityDigit(int priority)
{
    // Higher digits mean higher priority. "3" covers below normal and every level without a case
    // of its own, including the error value passed when the priority could not be read.
    switch (priority) {
    case THREAD_PRIORITY_NORMAL: return "4";
    case THREAD_PRIORITY_LOWEST: return "2";
    case THREAD_PRIORITY_IDLE:   return "1";
    default:                     return "3";
    }
}

int TaskStepPriority(HANDLE thread, int step)
{
    if (!thread)
        return 0;
    int now = GetThreadPriority(thread);
    if (now == THREAD_PRIORITY_ERROR_RETURN)
        return 0;
    // Step 0 keeps this value, which puts the thread back to the default. The switches below
    // replace it by the neighbouring level; the ends stay where they are, so idle stepped down
    // remains idle and normal stepped up remains normal.
    int next = TaskDefaultPriority;
    if (step < 0) {
        switch (now) {
        case THREAD_PRIORITY_NORMAL:       next = THREAD_PRIORITY_BELOW_NORMAL; break;
        case THREAD_PRIORITY_BELOW_NORMAL: next = THREAD_PRIORITY_LOWEST; break;
        case THREAD_PRIORITY_LOWEST:       next = THREAD_PRIORITY_IDLE; break;
        case THREAD_PRIORITY_IDLE:         next = THREAD_PRIORITY_IDLE; break;
        case THREAD_PRIORITY_ABOVE_NORMAL: next = THREAD_PRIORITY_NORMAL; break;
        default: break;
        }
    } else if (step > 0) {
        switch (now) {
        case THREAD_PRIORITY_IDLE:         next = THREAD_PRIORITY_LOWEST; break;
        case THREAD_PRIORITY_LOWEST:       next = THREAD_PRIORITY_BELOW_NORMAL; break;
        case THREAD_PRIORITY_BELOW_NORMAL: next = THREAD_PRIORITY_NORMAL; break;
        case THREAD_PRIORITY_NORMAL:       next = THREAD_PRIORITY_NORMAL; break;
        default: break;
        }
    }
    if (next != now)
        SetThreadPriority(thread, next);
    // May run on any thread; TaskManagerUpdateButtons posts the work over when this is not the
    // Task Manager thread.
    TaskManagerUpdateButtons();
    return 1;
}

// } Priorities

// ============================================================================
// { Entries
// ============================================================================

static HWND SelectedWindow(void)
{
    if (!ListBox)
        return nullptr;
    // LB_ERR here means that no row is selected, which callers see as a null window. The handle
    // returned may belong to a window destroyed since, so callers check it with IsWindow before
    // they use it.
    LRESULT sel = SendMessageA(ListBox, LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR)
        return nullptr;
    LRESULT data = SendMessageA(ListBox, LB_GETITEMDATA, (WPARAM)sel, 0);
    return data == LB_ERR ? nullptr : (HWND)data;
}

void TaskManagerUpdateButtons(void)
{
    if (!TaskManagerWindow)
        return;
    if (!OnManagerThread()) {
        // Posted, not sent, so a task thread never waits for the Task Manager here. The handler of
        // TM_REFRESH calls this function again on the right thread and also repaints the list.
        PostMessageA(TaskManagerWindow, TM_REFRESH, 0, 0);
        return;
    }
    HWND window = SelectedWindow();
    VirtualImage *record = (window && IsWindow(window)) ? ImageRecordOfWindow(window) : nullptr;
    LRESULT count = ListBox ? SendMessageA(ListBox, LB_GETCOUNT, 0, 0) : 0;
    // With no usable selection every button is greyed, because each of them acts on the selected
    // entry.
    if (count <= 0 || !record) {
        for (const auto &b : ButtonTable)
            EnableButton(b.id, false);
        return;
    }
    bool suspended = (ImageWindowFlags(record) & IWF_TASK_SUSPENDED) != 0;
    EnableButton(TMB_KILL, true);
    EnableButton(TMB_SUSPEND, !suspended);
    EnableButton(TMB_RESUME, suspended);
    // If there is no thread or its priority cannot be read, the two priority buttons keep the
    // state they had. Otherwise each is greyed at its end of the range: raise at normal, lower at
    // idle.
    int priority = ImageTaskThread(record) ? GetThreadPriority(ImageTaskThread(record))
                                           : THREAD_PRIORITY_ERROR_RETURN;
    if (priority != THREAD_PRIORITY_ERROR_RETURN) {
        EnableButton(TMB_INCRPRIO, priority != THREAD_PRIORITY_NORMAL);
        EnableButton(TMB_DECRPRIO, priority != THREAD_PRIORITY_IDLE);
    }
    EnableButton(TMB_HIDE, true);
    EnableButton(TMB_INFO, true);
}

// The line of an entry: 0 when it shows nothing, -1 when the entry is to
// go (its window lost its record or progress record), else 1.
int TaskManagerEntryText(HWND window, char *out, size_t outSize, bool *suspended)
{
    out[0] = 0;
    if (suspended)
        *suspended = false;
    if (!window || !IsWindow(window))
        return 0;
    VirtualImage *record = ImageRecordOfWindow(window);
    TaskProgress *progress = ImageProgress(record);
    if (!record || !progress)
        return -1;
    bool queueLine = false;
    QueueState *qs = ImageQueue(record);
    // While its queue plays, a phantom window shows the progress of the queue's target window.
    // Only the progress is swapped: priority and the suspended flag still come from the phantom's
    // own record. If the target has no progress record, the phantom's own is kept.
    if ((ImageWindowFlags(record) & IWF_PHANTOM) && QueueIsPlaying(qs)) {
        TaskProgress *target = ImageProgress(ImageRecordOfWindow((HWND)qs->qs_targetWindow));
        if (target)
            progress = target;
        queueLine = true;
    }
    if (!progress->tp_text[0])
        return 0;
    if (suspended)
        *suspended = (ImageWindowFlags(record) & IWF_TASK_SUSPENDED) != 0;
    // The product is formed in 64 bits because tp_done * 100 can pass the 32-bit range: 50,000,000
    // done gives 5,000,000,000. The division truncates, so 3 of 8 gives 37, and a total of 0 gives
    // 0 instead of dividing by zero.
    long percent = progress->tp_total ? (long)((i64)progress->tp_done * 100 / progress->tp_total) : 0;
    HANDLE thread = ImageTaskThread(record);
    int priority = thread ? GetThreadPriority(thread) : THREAD_PRIORITY_ERROR_RETURN;
    char text[STATUS_MESSAGE_MAX];
    std::snprintf(text, sizeof text, "%s", progress->tp_text);
    std::snprintf(out, outSize, Msg(queueLine ? MSG_TM_QUEUE_ENTRY : MSG_TM_ENTRY),
                  PriorityDigit(priority), percent, text);
    return 1;
}

static void DrawEntry(const DRAWITEMSTRUCT *d)
{
    // An item id of -1 is sent for an empty list box, where there is no window to look up. A pure
    // focus change draws nothing, since no focus rectangle is shown.
    if (d->itemID == (UINT)-1 || d->itemAction == ODA_FOCUS)
        return;
    HWND window = (HWND)d->itemData;
    char text[160];
    bool suspended = false;
    int r = TaskManagerEntryText(window, text, sizeof text, &suspended);
    if (r < 0) {
        // The row is removed by a posted message because the list box is still in the middle of
        // drawing it; deleting it here would change the list under its own paint loop.
        PostMessageA(TaskManagerWindow, TM_REMOVETASK, 0, (LPARAM)window);
        return;
    }
    if (r == 0)
        return;
    bool selected = (d->itemState & ODS_SELECTED) != 0;
    COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF fore = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    // Red replaces the text colour for selected rows too, so a suspended task stays recognisable
    // under the highlight.
    if (suspended)
        fore = RGB(192, 0, 0);
    RECT fill = d->rcItem;
    fill.right += 1;
    fill.bottom += 1;
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(d->hDC, &fill, brush);
    DeleteObject(brush);
    HGDIOBJ oldFont = SelectObject(d->hDC, GetStockObject(SYSTEM_FONT));
    SetBkMode(d->hDC, TRANSPARENT);
    SetTextColor(d->hDC, fore);
    SetTextAlign(d->hDC, TA_LEFT | TA_TOP);
    TextOutA(d->hDC, 0, d->rcItem.top + 1, text, lstrlenA(text));
    SelectObject(d->hDC, oldFont);
    // The timer redraws the list each second, so this call also lets the buttons follow changes
    // made elsewhere, such as a task suspended by other code.
    TaskManagerUpdateButtons();
}

static void CALLBACK TaskManagerTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    if (ListBox)
        RedrawWindow(ListBox, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOERASE);
}

// Only image windows of this program are listed.
static bool IsOurImageWindow(HWND window)
{
    if (!window || !IsWindow(window))
        return false;
    // The process is compared first, so that ImageRecordOfWindow is asked only about windows of
    // this process.
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid == GetCurrentProcessId() && ImageRecordOfWindow(window) != nullptr;
}

static LRESULT AddEntry(HWND w, HWND window)
{
    if (!IsOurImageWindow(window))
        return 0;
    // The timer runs only while the list has entries. Adding and removing both stop it first and
    // start it again if rows remain, which also restarts the one-second period.
    KillTimer(w, TM_TIMER_ID);
    // The list box is owner-drawn without LBS_HASSTRINGS, so the "string" pointer is never read as
    // text: the handle is stored as the row's value. There is no check for duplicates; adding a
    // window twice gives two rows. The answer is 0 whether or not a row was added.
    LRESULT index = SendMessageA(ListBox, LB_ADDSTRING, 0, (LPARAM)window);
    if (index == LB_ERR || index == LB_ERRSPACE) {
        if (SendMessageA(ListBox, LB_GETCOUNT, 0, 0) > 0)
            SetTimer(w, TM_TIMER_ID, TM_TIMER_MS, TaskManagerTimerProc);
        return 0;
    }
    SendMessageA(ListBox, LB_SETITEMDATA, (WPARAM)index, (LPARAM)window);
    SetTimer(w, TM_TIMER_ID, TM_TIMER_MS, TaskManagerTimerProc);
    TaskManagerUpdateButtons();
    return 0;
}

static LRESULT RemoveEntry(HWND w, HWND window)
{
    KillTimer(w, TM_TIMER_ID);
    LRESULT count = SendMessageA(ListBox, LB_GETCOUNT, 0, 0);
    LRESULT found = 0;
    // Compares handles only and does not ask whether the window still exists, so rows of destroyed
    // windows can be removed as well. It stops at the first match, since count and the later
    // indexes no longer hold after the deletion; a window listed twice needs two calls. Returns 1
    // if a row was removed, else 0.
    for (LRESULT i = 0; i < count; ++i) {
        if ((HWND)SendMessageA(ListBox, LB_GETITEMDATA, (WPARAM)i, 0) == window) {
            SendMessageA(ListBox, LB_DELETESTRING, (WPARAM)i, 0);
            found = 1;
            break;
        }
    }
    if (SendMessageA(ListBox, LB_GETCOUNT, 0, 0) > 0)
        SetTimer(w, TM_TIMER_ID, TM_TIMER_MS, TaskManagerTimerProc);
    TaskManagerUpdateButtons();
    return found;
}

LRESULT TaskManagerAddTask(HWND imageWindow)
{
    // The global is read once, so that the test and the call use the same handle even if the Task
    // Manager thread clears it in between. The send returns only after the Task Manager thread has
    // handled the message.
    HWND w = TaskManagerWindow;
    return w ? SendMessageA(w, TM_ADDTASK, 0, (LPARAM)imageWindow) : 0;
}

LRESULT TaskManagerRemoveTask(HWND imageWindow)
{
    HWND w = TaskManagerWindow;
    return w ? SendMessageA(w, TM_REMOVETASK, 0, (LPARAM)imageWindow) : 0;
}

// } Entries

// ============================================================================
// { Window procedures
// ============================================================================

static int SystemFontHeight(void)
{
    // Measures the same stock font that DrawEntry draws with; the row height depends on the two
    // agreeing. Stays 0 if the screen DC or the measurement fails, and CreateManagerWindow then
    // sizes by menu height instead.
    int height = 0;
    if (HDC dc = GetDC(nullptr)) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        SIZE s;
        if (GetTextExtentPoint32A(dc, "Ag", 2, &s))
            height = s.cy;
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    return height;
}

static void LayoutChildren(HWND w)
{
    // WM_SIZE can arrive while the window is still being built, so nothing is moved until all
    // three children exist. When rolled up, the children keep their sizes.
    if (RolledUp || !CaptionBar || !Toolbar || !ListBox)
        return;
    RECT rc;
    GetClientRect(w, &rc);
    MoveWindow(CaptionBar, 0, 0, rc.right, TM_CAPTION_HEIGHT, TRUE);
    MoveWindow(Toolbar, 0, TM_CAPTION_HEIGHT, rc.right, TM_TOOLBAR_HEIGHT, TRUE);
    int top = TM_CAPTION_HEIGHT + TM_TOOLBAR_HEIGHT;
    // Below 42 pixels of client height, 13 for the caption and 29 for the toolbar, the list gets
    // height 0 and not a negative one.
    MoveWindow(ListBox, 0, top, rc.right, rc.bottom > top ? rc.bottom - top : 0, TRUE);
}

static void PressButton(int id)
{
    HWND window = SelectedWindow();
    VirtualImage *record = (window && IsWindow(window)) ? ImageRecordOfWindow(window) : nullptr;
    // The record is looked up afresh on each press, as the window may have gone since the row was
    // selected; the press then does nothing.
    if (!record)
        return;
    DWORD threadId = ImageTaskThreadId(record);
    bool suspended = (ImageWindowFlags(record) & IWF_TASK_SUSPENDED) != 0;
    switch (id) {
    case TMB_KILL:
        if (threadId)
            TaskCancel(threadId);
        TaskManagerUpdateButtons();
        break;
    case TMB_SUSPEND:
        // The flag is tested again here, because a button's look can lag behind the task by up to
        // a redraw; a task already suspended is not suspended a second time.
        if (!suspended && threadId)
            TaskSuspend(threadId, 1);
        TaskManagerUpdateButtons();
        break;
    case TMB_RESUME:
        if (suspended && threadId)
            TaskSuspend(threadId, 0);
        TaskManagerUpdateButtons();
        break;
    case TMB_HIDE:
        // The image window may belong to another thread, so the request is made asynchronously and
        // the Task Manager does not wait for it. The button toggles: minimized windows are
        // restored, others minimized.
        ShowWindowAsync(window, IsIconic(window) ? SW_RESTORE : SW_MINIMIZE);
        break;
    case TMB_INCRPRIO:
        // TaskStepPriority updates the buttons itself, so the two priority cases do not.
        TaskStepPriority(ImageTaskThread(record), 1);
        break;
    case TMB_DECRPRIO:
        TaskStepPriority(ImageTaskThread(record), -1);
        break;
    case TMB_INFO: {
        VirtualImage *shown = record;
        QueueState *qs = ImageQueue(record);
        // As in TaskManagerEntryText, a phantom with a playing queue stands for its target window,
        // so the information shown matches the progress in the row. Without a target record the
        // phantom's own is shown.
        if ((ImageWindowFlags(record) & IWF_PHANTOM) && QueueIsPlaying(qs))
            if (VirtualImage *target = ImageRecordOfWindow((HWND)qs->qs_targetWindow))
                shown = target;
        ShowImageInformation(shown);
        break;
    }
    default:
        break;
    }
    if (ListBox)
        InvalidateRect(ListBox, nullptr, FALSE);
}

static LRESULT CALLBACK TaskManagerToolbarProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT rc;
        GetClientRect(w, &rc);
        HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
        MoveToEx(dc, 0, TM_TOOLBAR_HEIGHT - 1, nullptr);
        LineTo(dc, rc.right, TM_TOOLBAR_HEIGHT - 1);
        // The white top edge is drawn only when the area to repaint reaches row 0; the black
        // bottom edge at row 28 is drawn on each paint. Both pens are stock objects and need no
        // deletion.
        if (ps.rcPaint.top <= 0) {
            SelectObject(dc, GetStockObject(WHITE_PEN));
            MoveToEx(dc, 0, 0, nullptr);
            LineTo(dc, rc.right, 0);
        }
        SelectObject(dc, old);
        EndPaint(w, &ps);
        return 0;
    }
    // The buttons are children of the toolbar, so their notifications arrive here and not in
    // TaskManagerWndProc. The range test relies on the TMB_ ids being consecutive from TMB_KILL to
    // TMB_INFO.
    if (m == WM_COMMAND && HIWORD(wp) == ZN_PRESSED) {
        int id = LOWORD(wp);
        if (id >= TMB_KILL && id <= TMB_INFO)
            PressButton(id);
    }
    return DefWindowProcA(w, m, wp, lp);
}

static LRESULT CALLBACK TaskManagerWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_DESTROY:
        // The position is saved here because the window still has its rectangle during WM_DESTROY.
        // The quit message then ends the thread's loop if the window was destroyed from outside
        // that loop.
        SaveToolboxPosition(TM_TOOLBOX_ID, w);
        KillTimer(w, TM_TIMER_ID);
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        if (wp == SIZE_RESTORED || wp == SIZE_MAXIMIZED)
            LayoutChildren(w);
        return 0;
    case WM_PAINT:
        // The children cover the client area, so there is nothing to draw; without validating, the
        // system would keep sending WM_PAINT.
        ValidateRect(w, nullptr);
        return 0;
    case WM_ACTIVATE:
        ModelessDialog = LOWORD(wp) != WA_INACTIVE ? w : nullptr;
        return 0;
    case WM_SETCURSOR:
        // While rolled up, this and the next two cases switch off the sizing frame: it shows a
        // plain arrow, a click on it does not activate the window, and a press on it starts no
        // sizing.
        if (RolledUp && LOWORD(lp) != HTCLIENT) {
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_MOUSEACTIVATE:
        if (RolledUp && LOWORD(lp) != HTCLIENT)
            return MA_NOACTIVATEANDEAT;
        break;
    case WM_NCLBUTTONDOWN:
        if (RolledUp)
            return 0;
        break;
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT *mi = (MEASUREITEMSTRUCT *)lp;
        RECT rc;
        GetClientRect(w, &rc);
        // One pixel above and one below the text; DrawEntry starts the text one pixel down to
        // match. The list box asks for this while it is being created, so ListBox is not yet set
        // here.
        mi->itemHeight = (UINT)(SystemFontHeight() + 2);
        mi->itemWidth = (UINT)rc.right;
        return TRUE;
    }
    case WM_DRAWITEM:
        DrawEntry((const DRAWITEMSTRUCT *)lp);
        return TRUE;
    case WM_INITMENUPOPUP:
        // Rewritten each time a menu opens, so the item offers the opposite of the present state.
        ModifyMenuA((HMENU)wp, TM_ROLL_COMMAND, MF_BYCOMMAND | MF_STRING, TM_ROLL_COMMAND,
                    Msg(RolledUp ? MSG_TM_ROLL_DOWN : MSG_TM_ROLL_UP));
        return 0;
    case WM_COMMAND:
        if (LOWORD(wp) == TM_ROLL_COMMAND) {
            // The caption bar is asked for its real state, and RolledUp is set to follow it.
            if (SendMessageA(CaptionBar, ZCB_ISROLLEDUP, 0, 0)) {
                SendMessageA(CaptionBar, ZCB_ROLLDOWN, 0, 0);
                RolledUp = 0;
            } else {
                SendMessageA(CaptionBar, ZCB_ROLLUP, 0, 0);
                RolledUp = 1;
            }
            return 0;
        }
        if (LOWORD(wp) == TM_CAPTION_ID) {
            // Notifications from the caption bar itself: code 1000 sets the rolled-up flag and
            // 1001 clears it.
            if (HIWORD(wp) == 1000)
                RolledUp = 1;
            else if (HIWORD(wp) == 1001)
                RolledUp = 0;
            return 0;
        }
        if (LOWORD(wp) == TM_LIST_ID && HIWORD(wp) == LBN_SELCHANGE) {
            TaskManagerUpdateButtons();
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        // The low four bits of wp are used by the system and must be masked off before comparing.
        // Closing only hides the window, so the thread and the list live on and tasks are still
        // tracked.
        if ((wp & 0xFFF0) == SC_CLOSE) {
            TaskManagerHide();
            return 0;
        }
        break;
    case TM_ADDTASK:
        return AddEntry(w, (HWND)lp);
    case TM_REMOVETASK:
        return RemoveEntry(w, (HWND)lp);
    case TM_REFRESH:
        TaskManagerUpdateButtons();
        if (ListBox)
            RedrawWindow(ListBox, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOERASE);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// } Window procedures

// ============================================================================
// { Thread
// ============================================================================

static bool RegisterManagerClass(const char *name, WNDPROC proc, int background)
{
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = 16;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hIcon = proc == TaskManagerWndProc ? LoadIcon(nullptr, IDI_APPLICATION) : nullptr;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Win32 takes a system colour as a class brush when it is passed as its index plus one.
    wc.hbrBackground = (HBRUSH)(INT_PTR)(background + 1);
    wc.lpszClassName = name;
    // Classes outlive the thread that registered them, so after TaskManagerEnd and a new start the
    // class already exists, which counts as success.
    if (RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS)
        return true;
    MessageBoxF(nullptr, nullptr, PV_MB_OK | PV_MB_ICONSTOP, Msg(MSG_REGISTERCLASS_FAILED), name);
    return false;
}

static HWND CreateManagerWindow(void)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    int frameX = GetSystemMetrics(SM_CXFRAME), frameY = GetSystemMetrics(SM_CYFRAME);
    int font = SystemFontHeight();
    // Leaves room for three rows of font + 2 pixels. With a font height of 16 and a frame of 4
    // this gives 48 + 8 + 13 + 35 = 104; without frame, caption and toolbar 54 remain, which is 3
    // * 18.
    int height = font ? 3 * font + 2 * frameY + TM_CAPTION_HEIGHT + 35
                      : 3 * GetSystemMetrics(SM_CYMENU) + 2 * frameY + TM_CAPTION_HEIGHT + 29;
    int x = 0, y = 0;
    if (FrameWindow) {
        RECT fr;
        GetWindowRect(FrameWindow, &fr);
        int barsWidth = 0, barsHeight = 0;
        FrameBarsExtent(FrameWindow, &barsWidth, &barsHeight);
        // Default place: the lower right corner inside the main frame, above its bars.
        // RestoreToolboxPosition is called after creation and may move it.
        x = fr.right - frameX - TM_WIDTH;
        y = fr.bottom - frameY - barsHeight - height;
    }
    HWND w = CreateWindowExA(0, TM_CLASS, "", WS_POPUP | WS_BORDER | WS_THICKFRAME | WS_CLIPCHILDREN,
                             x, y, TM_WIDTH, height, FrameWindow, nullptr, instance, nullptr);
    if (!w)
        return nullptr;
    RestoreToolboxPosition(TM_TOOLBOX_ID, w);
    RECT rc;
    GetClientRect(w, &rc);
    CaptionBar = CreateWindowExA(0, ZCLASS_CAPTIONBAR, Msg(MSG_TM_CAPTION), WS_CHILD | WS_VISIBLE | 0x7,
                                 0, 0, rc.right, TM_CAPTION_HEIGHT, w, (HMENU)(INT_PTR)TM_CAPTION_ID,
                                 instance, nullptr);
    Toolbar = CreateWindowExA(0, TM_TOOLBAR_CLASS, "", WS_CHILD | WS_VISIBLE, 0, TM_CAPTION_HEIGHT,
                              rc.right, TM_TOOLBAR_HEIGHT, w, (HMENU)(INT_PTR)TM_TOOLBAR_ID,
                              instance, nullptr);
    int top = TM_CAPTION_HEIGHT + TM_TOOLBAR_HEIGHT;
    ListBox = CreateWindowExA(0, "LISTBOX", "",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWFIXED |
                                  LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY,
                              0, top, rc.right, rc.bottom > top ? rc.bottom - top : 0, w,
                              (HMENU)(INT_PTR)TM_LIST_ID, instance, nullptr);
    // Starting at 10, with 23-pixel buttons and the gaps from the table, the left edges fall at
    // 10, 33, 56, 89, 112, 145 and 168.
    int bx = 10;
    for (int i = 0; i < 7; ++i) {
        Buttons[i] = CreateWindowExA(0, ZCLASS_BITMAPBUTTON, ButtonTable[i].bitmap,
                                     WS_CHILD | WS_VISIBLE | WS_DISABLED | 0x8211, bx, 3,
                                     TM_BUTTON_SIZE, TM_BUTTON_SIZE, Toolbar,
                                     (HMENU)(INT_PTR)ButtonTable[i].id, instance, nullptr);
        bx += TM_BUTTON_SIZE + ButtonTable[i].spaceAfter;
    }
    return w;
}

static DWORD WINAPI TaskManagerThread(LPVOID)
{
    HWND w = nullptr;
    if (RegisterManagerClass(TM_CLASS, TaskManagerWndProc, COLOR_APPWORKSPACE) &&
        RegisterManagerClass(TM_TOOLBAR_CLASS, TaskManagerToolbarProc, COLOR_BTNFACE))
        w = CreateManagerWindow();
    // Published before the event is set, so that when TaskManagerShow returns, other threads can
    // already send tasks to the window.
    TaskManagerWindow = w;
    if (w) {
        // The size messages during creation came before all the children existed and were skipped,
        // so the layout is done once here.
        LayoutChildren(w);
        if (TaskManagerVisible)
            ShowWindow(w, SW_SHOWNOACTIVATE);
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    }
    // Set on failure as well, or the thread waiting in TaskManagerShow would depend on this one
    // ending.
    SetEvent(ManagerReady);
    if (w) {
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        // After a WM_QUIT posted to the thread the window still exists and is destroyed here,
        // which also saves its position through WM_DESTROY. If its destruction ended the loop, it
        // is already gone.
        if (IsWindow(w))
            DestroyWindow(w);
    }
    TaskManagerWindow = nullptr;
    // Clearing all of this lets a later TaskManagerShow, after TaskManagerEnd, start from a fresh
    // state.
    CaptionBar = Toolbar = ListBox = nullptr;
    for (HWND &b : Buttons)
        b = nullptr;
    RolledUp = 0;
    return 0;
}

static void CheckMenuItem6513(bool on)
{
    UINT state = MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED);
    if (DrawModeMenu)
        CheckMenuItem(DrawModeMenu, TM_TOOLBOX_ID, state);
    if (PaintModeMenu && PaintModeMenu != DrawModeMenu)
        CheckMenuItem(PaintModeMenu, TM_TOOLBOX_ID, state);
}

void TaskManagerShow(void)
{
    // Win32s has no threads, so the Task Manager cannot run there; its menu item is removed
    // instead.
    if (IsWin32s()) {
        if (DrawModeMenu)
            DeleteMenu(DrawModeMenu, TM_TOOLBOX_ID, MF_BYCOMMAND);
        if (PaintModeMenu && PaintModeMenu != DrawModeMenu)
            DeleteMenu(PaintModeMenu, TM_TOOLBOX_ID, MF_BYCOMMAND);
        if (FrameWindow)
            DrawMenuBar(FrameWindow);
        return;
    }
    if (!ManagerThread) {
        // Manual reset: once set, the event stays signalled.
        ManagerReady = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!ManagerReady)
            return;
        ManagerThread = CreateThread(nullptr, 0, TaskManagerThread, nullptr, 0, &ManagerThreadId);
        if (!ManagerThread) {
            CloseHandle(ManagerReady);
            ManagerReady = nullptr;
            ManagerThreadId = 0;
            return;
        }
        // Tasks started right after this are listed: wait for the window.
        HANDLE both[2] = { ManagerReady, ManagerThread };
        // Creating a window owned by the main frame can send messages to the frame's thread. They
        // are answered while waiting, because a plain wait on that thread could deadlock. The
        // thread handle is in the set too, so the wait also ends if the thread stops early.
        for (;;) {
            DWORD r = MsgWaitForMultipleObjects(2, both, FALSE, INFINITE, QS_SENDMESSAGE);
            if (r != WAIT_OBJECT_0 + 2)
                break;
            MSG m;
            PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        if (TaskManagerVisible)
            CheckMenuItem6513(true);
        return;
    }
    // The caller sets TaskManagerVisible before calling; with the flag clear, a window that
    // already exists is left as it is.
    if (!TaskManagerVisible)
        return;
    CheckMenuItem6513(true);
    if (HWND w = TaskManagerWindow) {
        // The focus of the calling thread is put back afterwards, so that showing the list does
        // not take the keyboard from the user's window.
        HWND focus = GetFocus();
        ShowWindowAsync(w, SW_SHOWNOACTIVATE);
        TaskManagerUpdateButtons();
        if (focus)
            SetFocus(focus);
    }
}

void TaskManagerHide(void)
{
    CheckMenuItem6513(false);
    // Asynchronous because the menu command may come from another thread than the one that owns
    // the window.
    if (HWND w = TaskManagerWindow)
        ShowWindowAsync(w, SW_HIDE);
    TaskManagerVisible = 0;
}

void TaskManagerQuit(void)
{
    // Posted to the thread and not to a window, so it also works while the window is hidden;
    // GetMessageA in the thread's loop returns 0 for it.
    if (!IsWin32s() && ManagerThreadId)
        PostThreadMessageA(ManagerThreadId, WM_QUIT, 0, 0);
}

void TaskManagerEnd(void)
{
    if (!ManagerThread)
        return;
    TaskManagerQuit();
    // Destroying the window can send messages to the thread of its owner, so they are answered
    // during the wait. The handles are closed only after the thread has ended, since it uses
    // ManagerReady itself.
    WaitPumping(ManagerThread);
    CloseHandle(ManagerThread);
    CloseHandle(ManagerReady);
    ManagerThread = nullptr;
    ManagerReady = nullptr;
    ManagerThreadId = 0;
}

// } Thread
