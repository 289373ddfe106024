// clipboard_win.cpp - the internal clipboard: its spill file, its phantom
// window and lock, its row store and the rows it hands out.
#include "imagestore/clipboard.h"
#include "imagestore/clipcmds.h"
#include "imagestore/imgwin.h"
#include "imagestore/msg_imagestore.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/vios.h"
#include "imagestore/virow.h"
#include "imagestore/vispill.h"
#include "platform/sysapi.h"
#include "queue/queuestate.h"
#include "shell/errors.h"
#include "shell/frame.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/tasks.h"
#include "shell/threaddata.h"
#include <cerrno>
#include <cstdio>
#include <cstring>

// Keeps the program's one internal clipboard: a row store that lives inside the image record of a
// hidden phantom window, whose busy mutex is the lock. ClipAllocImage makes the window if needed,
// takes the lock, empties the old image and hands back a store of the new size with the lock still
// held. The caller writes its rows, sets CLIPF_HOLDS and calls ClipReleaseImage. Because the store
// is part of the window's record, it has to be emptied before the window is destroyed and must not
// be touched afterwards.
static ClipboardRec Clipboard;
ClipboardRec *ClipboardPtr = &Clipboard;

static const char ClipSpillStem[] = "ZMBCLIPB.TMP";
i32 ClipSpillDeleteAtExit = 1;

static void SavedErrorText(char *out, size_t size)
{
    // The thread's saved error code comes first; errno is the fallback when no code was saved or
    // the system has no text for it.
    u32 code = ThreadDataGet()->td_savedError;
    if (!code || !SysErrorText(code, out, size))
        std::snprintf(out, size, "%s", std::strerror(errno));
}

int ClipSpillOpen(void)
{
    int e = PV_OK;
    {
        // The guard ends with this block, so the message boxes below are shown without holding it.
        // A spill file that is already open leaves e at PV_OK.
        VILockGuard lock;
        if (ClipboardSpillFile.sf_handle == PV_INVALID_FILE) {
            char folder[PV_MAX_PATH];
            if (!VIOsTempFolder(folder, sizeof folder)) {
                // SavedErrorText may fall back to errno, so it is set before the error is saved.
                // The bare file name is stored too, because the default case below prints sf_name.
                errno = ENOENT;
                e = SaveLastError(PV_ERR_SYSTEM);
                std::snprintf(ClipboardSpillFile.sf_name, sizeof ClipboardSpillFile.sf_name, "%s", ClipSpillStem);
            } else {
                e = SpillFileOpen(&ClipboardSpillFile, folder, ClipSpillStem);
            }
        }
    }
    char text[256];
    switch (e) {
    case PV_OK:
        break;
    case PV_ERR_REPORTED:
        SavedErrorText(text, sizeof text);
        MessageBoxF(nullptr, nullptr, 0, "%s %s", text, Msg(MSG_CLIP_SPILL_MIN_TOO_LARGE));
        return -4;
    case PV_ERR_NOMEM:
        MessageBoxF(nullptr, nullptr, 0, "%s %s", Msg(MSG_ERR_NOMEM), Msg(MSG_CLIP_SPILL_NO_STATUS));
        return PV_ERR_NOMEM;
    default:
        SavedErrorText(text, sizeof text);
        MessageBoxF(nullptr, nullptr, 0, "%s %s", text, ClipboardSpillFile.sf_name);
        return PV_ERR_SYSTEM;
    }
    return PV_OK;
}

void ClipSpillClose(void)
{
    VILockGuard lock;
    if (ClipboardSpillFile.sf_handle == PV_INVALID_FILE)
        return;
    SpillFileClose(&ClipboardSpillFile, ClipSpillDeleteAtExit);
}

// ============================================================================
// { The phantom window and the lock
// ============================================================================

static HANDLE LockOf(const ClipboardRec *clip)
{
    // The mutex belongs to the window's record, so without a phantom window there is no lock to
    // take.
    return clip->cb_image ? (HANDLE)clip->cb_image->vi_busyMutex : nullptr;
}

void ClipEmpty(void)
{
    ClipboardRec *clip = ClipboardPtr;
    VILockGuard lock;
    if (clip->cb_store) {
        // The store's memory is part of the window's record, so it is reset and zeroed, not freed.
        // CLIPF_FROMSYSTEM survives, since it concerns the Windows clipboard's image.
        RowStoreInit(clip->cb_store, 0, 0, 0);
        RowStoreSetKind(clip->cb_store, VISTORE_NONE, nullptr);
        std::memset(clip->cb_store, 0, sizeof *clip->cb_store);
    }
    clip->cb_store = nullptr;
    clip->cb_flags &= ~(u32)(CLIPF_HOLDS | CLIPF_FROMFILE);
}

int ClipSetPhantomWindow(ClipboardRec *clip, int create)
{
    if (clip->cb_phantom && !IsWindow(clip->cb_phantom)) {
        // Destroyed with its owner: its record (and the store in it) is gone.
        clip->cb_phantom = nullptr;
        clip->cb_image = nullptr;
        clip->cb_store = nullptr;
        clip->cb_flags = 0;
    }
    if (clip->cb_phantom) {
        // Emptying comes first, while the record that contains the store still exists.
        ClipEmpty();
        DestroyWindow(clip->cb_phantom);
        clip->cb_phantom = nullptr;
        clip->cb_image = nullptr;
    }
    if (!create)
        return 1;
    HWND owner = FrameWindow ? FrameWindow : nullptr;
    HWND phantom = owner ? CreatePhantomWindow(owner) : nullptr;
    VirtualImage *vi = phantom ? VIRecordFromWindow(phantom) : nullptr;
    if (!vi) {
        if (phantom)
            DestroyWindow(phantom);
        ReportError(PV_ERR_NOMEM, Msg(MSG_CLIP_NO_MEMORY));
        return 0;
    }
    clip->cb_phantom = phantom;
    clip->cb_image = vi;
    return 1;
}

int ClipEnsurePhantomWindow(ClipboardRec *clip)
{
    if (clip->cb_phantom && IsWindow(clip->cb_phantom) && clip->cb_image)
        return 1;
    if (!FrameWindow) {
        ReportError(PV_ERR_NOMEM, Msg(MSG_CLIP_NO_MEMORY));
        return 0;
    }
    // Window calls stay on the frame's thread: there the window is made directly, while other
    // threads send UM_CLIPPHANTOM and wait up to 60 seconds.
    if (GetWindowThreadProcessId(FrameWindow, nullptr) == GetCurrentThreadId())
        return ClipSetPhantomWindow(clip, 1);
    // A window made on a task thread would be destroyed when the task ends.
    DWORD_PTR made = 0;
    if (!SendMessageTimeoutA(FrameWindow, UM_CLIPPHANTOM, 0, 0, SMTO_NORMAL, 60000, &made)) {
        ReportError(PV_ERR_NOMEM, Msg(MSG_CLIP_NO_MEMORY));
        return 0;
    }
    // A failure there was reported on the frame's thread.
    return made && clip->cb_image ? 1 : 0;
}

// With keep 0 this only waits until the present holder is done and lets go at once. Without a
// mutex there is nothing to wait for, which is success for keep 0 and failure for keep 1.
int ClipWaitImage(ClipboardRec *clip, int keep)
{
    HANDLE m = LockOf(clip);
    if (!m)
        return keep ? 0 : 1;
    DWORD w = WaitForSingleObject(m, INFINITE);
    // WAIT_ABANDONED also gives this thread ownership, so it needs the same release.
    if ((w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) && !keep)
        ReleaseMutex(m);
    return 1;
}

void ClipReleaseImage(ClipboardRec *clip)
{
    // A Windows mutex can be released only by the thread that took it, so the task that called
    // ClipAllocImage must also be the one to call this.
    if (HANDLE m = LockOf(clip))
        ReleaseMutex(m);
}

int ClipIsBusy(void)
{
    HANDLE m = LockOf(ClipboardPtr);
    if (!m)
        return 0;
    // A playing queue waits for the running clipboard task and then gets 0, so its next step is
    // not refused as busy.
    if (QueueIsPlaying(ThreadQueue())) {
        ClipWaitImage(ClipboardPtr, 0);
        return 0;
    }
    return IsMutexBusy(m);
}

int ClipHoldsImage(void)
{
    // Both tests are needed: ClipAllocImage sets cb_store before any row is written, and
    // CLIPF_HOLDS follows once the image is complete.
    return ClipboardPtr->cb_store && (ClipboardPtr->cb_flags & CLIPF_HOLDS) ? 1 : 0;
}

int ClipRowsFromSystem(void)
{
    return (ClipboardPtr->cb_flags & CLIPF_FROMSYSTEM) ? 1 : 0;
}

// } The phantom window and the lock

int ClipAllocImage(ClipboardRec *clip, i32 width, i32 height, i32 bytesPerPixel)
{
    // The window comes before the lock, because its record supplies the mutex.
    if (!ClipEnsurePhantomWindow(clip))
        return PV_ERR_NOMEM;
    if (!ClipWaitImage(clip, 1)) {
        ReportError(PV_ERR_NOMEM, Msg(MSG_CLIP_NO_MEMORY));
        return PV_ERR_NOMEM;
    }
    ClipEmpty();
    // The preset error sends a zero, negative or too wide size down the same path as a failed
    // RowStoreInit.
    int e = PV_ERR_NOMEM;
    if (width > 0 && height > 0 && (u32)width <= MaxImageWidth) {
        VirtualImage *vi = clip->cb_image;
        VIRowStore *store = &vi->vi_rowStore;
        VILockGuard lock;
        std::memset(store, 0, sizeof *store);
        // RowStoreInit is given no pixel size, so it is set after the clearing and before that
        // call.
        store->rs_bytesPerPixel = (u32)bytesPerPixel;
        clip->cb_bytesPerPixel = bytesPerPixel;
        vi->vi_bytesPerPixel = (u32)bytesPerPixel;
        vi->vi_width = (u32)width;
        vi->vi_height = (u32)height;
        e = RowStoreInit(store, (u32)width, (u32)height, 1);
        if (e == PV_OK) {
            RowStoreSetKind(store, VISTORE_CLIPBOARD, vi);
            clip->cb_store = store;
        }
    }
    if (e != PV_OK) {
        // On failure the lock is released before the message, so other clipboard users do not wait
        // for the user to close it. Callers must release only after PV_OK.
        clip->cb_store = nullptr;
        ClipReleaseImage(clip);
        ReportError(PV_ERR_NOMEM, Msg(MSG_CLIP_NO_MEMORY));
        return PV_ERR_NOMEM;
    }
    return PV_OK;
}

int ClipGetRow(HWND view, ClipboardRec *clip, u8 *out, i32 x0, i32 x1, i32 y, u32 access)
{
    if (clip->cb_flags & CLIPF_FROMSYSTEM) {
        // The Windows image is opened on the first row asked for and stays open for the following
        // ones until SysClipClose.
        if (!clip->cb_winData && SysClipOpenImage(clip) != 0)
            return -4;
        const DibInfo &d = clip->cb_dib;
        if (y < 0 || y >= d.di_height || x0 < 0 || x1 < x0 || x1 >= d.di_width)
            return PV_ERR_EOF;
        DibRowTo32(clip->cb_winData, &d, y, x0, x1, out);
        return PV_OK;
    }
    if (!clip->cb_store)
        return PV_ERR_EOF;
    const VIRowStore *s = clip->cb_store;
    // Both column bounds are inclusive: in a store 100 wide, x1 may be 99 but not 100.
    if (y < 0 || (u32)y >= s->rs_height || x0 < 0 || x1 < x0 || (u32)x1 >= s->rs_width)
        return PV_ERR_EOF;
    return RowStoreGetRow(view, clip->cb_store, out, (u32)x0, (u32)x1, (u32)y, access);
}

void ClipboardImageSize(int *width, int *height)
{
    const VIRowStore *s = ClipHoldsImage() ? ClipboardPtr->cb_store : nullptr;
    *width = s ? (int)s->rs_width : 0;
    *height = s ? (int)s->rs_height : 0;
}

int ClipboardImageIsCmyk(void)
{
    // The flag sits in the record and outlives ClipEmpty, so it has meaning only while
    // ClipHoldsImage answers 1.
    const VirtualImage *vi = ClipboardPtr->cb_image;
    return vi && (vi->vi_typeFlags & VITYPE_CMYK) ? 1 : 0;
}
