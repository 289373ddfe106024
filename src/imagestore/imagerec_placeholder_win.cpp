// imagerec_placeholder_win.cpp - stand-in of the image record until the
// image store's own record exists: just the fields the shell's task code
// uses, carried by phantom windows.
#include "imagestore/imagerec.h"
#include "shell/statusbar.h"
#include "shell/mem.h"
#include "shell/frame.h"

// Ties one zeroed record to a pair of phantom windows and lets shell code reach its fields through
// accessors that accept null. CreatePhantomWindow makes the outer window, whose WM_CREATE makes
// the inner view, then stores the same record pointer in window long 0 of both. The view's
// WM_NCDESTROY releases the record with its progress record and mutex, so a pointer got from
// either window must not outlive the view. Only the window flags are changed with interlocked
// operations.
struct VirtualImage {
    HWND vi_viewWindow;
    HANDLE vi_busyMutex;
    HANDLE vi_taskThread;
    DWORD vi_taskThreadId;
    volatile LONG vi_windowFlags;
    TaskProgress *vi_progress;
    QueueState *vi_queue;
};

#define PHANTOM_CLASS      "PHANTOMCLASS"
#define PHANTOMIMAGE_CLASS "PHANTOMIMAGECLASS"

VirtualImage *ImageRecordOfWindow(HWND window)
{
    if (!window || !IsWindow(window))
        return nullptr;
    DWORD pid = 0;
    // Window long 0 of another process's window would be a pointer into that process's memory, so
    // such windows are turned away before it is read.
    GetWindowThreadProcessId(window, &pid);
    if (pid != GetCurrentProcessId())
        return nullptr;
    char name[32];
    if (!GetClassNameA(window, name, sizeof name))
        return nullptr;
    // Other window classes may have no extra bytes, or keep something else there; only these four
    // are read as carrying a record pointer.
    if (lstrcmpA(name, PHANTOM_CLASS) && lstrcmpA(name, PHANTOMIMAGE_CLASS) &&
        lstrcmpA(name, CHILD_CLASS) && lstrcmpA(name, CHILDIMAGE_CLASS))
        return nullptr;
    // Still null while a phantom window is being created, because the record is attached after
    // CreateWindowExA returns.
    return (VirtualImage *)GetWindowLongPtrA(window, 0);
}

HWND ImageViewWindow(VirtualImage *r) { return r ? r->vi_viewWindow : nullptr; }
HANDLE ImageBusyMutex(VirtualImage *r) { return r ? r->vi_busyMutex : nullptr; }
HANDLE ImageTaskThread(VirtualImage *r) { return r ? r->vi_taskThread : nullptr; }
DWORD ImageTaskThreadId(VirtualImage *r) { return r ? r->vi_taskThreadId : 0; }

void ImageSetTaskThread(VirtualImage *r, HANDLE thread, DWORD id)
{
    if (r) {
        r->vi_taskThread = thread;
        r->vi_taskThreadId = id;
    }
}

u32 ImageWindowFlags(VirtualImage *r) { return r ? (u32)r->vi_windowFlags : 0; }

void ImageChangeWindowFlags(VirtualImage *r, u32 set, u32 clear)
{
    if (!r)
        return;
    // Two separate atomic steps, so another thread can see the state between them, and a bit given
    // in both ends up cleared: 0x1000 with set 8 and clear 8 goes to 0x1008, then back to 0x1000.
    if (set)
        InterlockedOr(&r->vi_windowFlags, (LONG)set);
    if (clear)
        InterlockedAnd(&r->vi_windowFlags, (LONG)~clear);
}

TaskProgress *ImageProgress(VirtualImage *r) { return r ? r->vi_progress : nullptr; }
QueueState *ImageQueue(VirtualImage *r) { return r ? r->vi_queue : nullptr; }

void ShowImageInformation(VirtualImage *) {}

static LRESULT CALLBACK PhantomImageProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // The last message a window gets. The progress record and the mutex go first because their
    // handles are read from the record.
    if (m == WM_NCDESTROY) {
        VirtualImage *r = (VirtualImage *)GetWindowLongPtrA(w, 0);
        if (r) {
            MemFree(r->vi_progress);
            if (r->vi_busyMutex)
                CloseHandle(r->vi_busyMutex);
            MemFree(r);
            SetWindowLongPtrA(w, 0, 0);
        }
    }
    return DefWindowProcA(w, m, wp, lp);
}

static LRESULT CALLBACK PhantomProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_CREATE) {
        RECT rc;
        GetClientRect(w, &rc);
        HWND view = CreateWindowExA(0, PHANTOMIMAGE_CLASS, "", WS_CHILD | WS_DISABLED, 0, 0,
                                    rc.right, rc.bottom, w, nullptr, GetModuleHandleA(nullptr), nullptr);
        // Answering -1 to WM_CREATE makes the outer CreateWindowExA return null, so no outer
        // window exists without its view.
        if (!view)
            return -1;
        SetWindowLongPtrA(w, 8, (LONG_PTR)view);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

HWND CreatePhantomWindow(HWND owner)
{
    static bool registered;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registered) {
        WNDCLASSA wc = {};
        // Room for two pointer-sized slots: the record at offset 0 and, in the outer window, the
        // view's handle at offset 8.
        wc.cbWndExtra = 16;
        wc.hInstance = instance;
        wc.lpfnWndProc = PhantomProc;
        wc.lpszClassName = PHANTOM_CLASS;
        // A class that already exists counts as success, so a call that registered the first class
        // and failed on the second can be repeated.
        if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return nullptr;
        wc.lpfnWndProc = PhantomImageProc;
        wc.lpszClassName = PHANTOMIMAGE_CLASS;
        if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return nullptr;
        registered = true;
    }
    HWND w = CreateWindowExA(0, PHANTOM_CLASS, "", WS_CHILD | WS_DISABLED, 0, 0, 0, 0, owner,
                             nullptr, instance, nullptr);
    if (!w)
        return nullptr;
    // Already filled in: WM_CREATE runs inside CreateWindowExA.
    HWND view = (HWND)GetWindowLongPtrA(w, 8);
    VirtualImage *r = (VirtualImage *)MemCalloc(1, sizeof(VirtualImage));
    TaskProgress *p = (TaskProgress *)MemCalloc(1, sizeof(TaskProgress));
    HANDLE mutex = IsWin32s() ? nullptr : CreateMutexA(nullptr, FALSE, nullptr);
    // A null mutex is a failure except on Win32s, where none is made. The record is not attached
    // to a window yet, so DestroyWindow would not free it and each part is released here.
    if (!r || !p || (!mutex && !IsWin32s())) {
        MemFree(r);
        MemFree(p);
        if (mutex)
            CloseHandle(mutex);
        DestroyWindow(w);
        return nullptr;
    }
    r->vi_viewWindow = view;
    r->vi_windowFlags = IWF_PHANTOM;
    r->vi_progress = p;
    r->vi_busyMutex = mutex;
    // From here the view's WM_NCDESTROY owns the record, the progress record and the mutex.
    SetWindowLongPtrA(w, 0, (LONG_PTR)r);
    SetWindowLongPtrA(view, 0, (LONG_PTR)r);
    return w;
}
