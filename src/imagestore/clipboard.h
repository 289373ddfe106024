// clipboard.h - the internal clipboard and its exchange with the Windows
// clipboard.
//
// The internal clipboard holds one image in a row store of its own whose
// strips spill to "ZMBCLIPB.TMP". The store belongs to a hidden phantom
// image window made on the user-interface thread at start-up; that
// window's image mutex is the clipboard's lock. Its tasks (to and from the
// Windows clipboard, into a new canvas) run on task threads and hold the
// lock while they read or write the rows.
//
// The Windows clipboard is opened for the frame window from
// SysClipBeginDib to SysClipEndDib (writing) and from SysClipOpenImage to
// SysClipClose (reading); another program's bitmap is checked against the
// size of its block before any row is read (dib.h).
#pragma once
#include <windows.h>
#include "platform/pvbase.h"
#include "imagestore/dib.h"

struct VIRowStore;
struct VirtualImage;

enum ClipFlags : u32 {
    CLIPF_FROMFILE   = 1,     // loaded from a file
    CLIPF_FROMSYSTEM = 4,     // rows are read from the open Windows image
    CLIPF_HOLDS      = 8,     // holds an image
};

struct ClipboardRec {
    VIRowStore *cb_store;         // the phantom image's row store while it holds an image
    HWND cb_phantom;              // hidden image window owning the image
    VirtualImage *cb_image;       // its record: the mutex is the lock, VITYPE_CMYK the model
    i32 cb_bytesPerPixel;
    i32 cb_x, cb_y;               // where the image came from
    u16 cb_aspect[2];             // pixel aspect of the source
    // The Windows clipboard image while it is open.
    HGLOBAL cb_winHandle;
    bool cb_winOwned;             // made from a device bitmap: ours to free
    const u8 *cb_winData;         // the locked packed DIB
    size_t cb_winSize;
    DibInfo cb_dib;
    u32 cb_flags;                 // ClipFlags
};
extern ClipboardRec *ClipboardPtr;

// SystemClipboardDepth (shell/config.h): bytes per pixel of the DIBs we
// put on the Windows clipboard (3 or 4). CopyOver (queue/queuetargets.h):
// rows replace the target instead of being laid over it by their alpha.

// ---- the internal clipboard ----
// Opens the clipboard spill file (0, or -2, -3, -4 after a message) and
// makes the phantom window; ClipSpillClose closes and deletes the file.
int  ClipSpillOpen(void);
void ClipSpillClose(void);
// Destroys the phantom window (emptying the clipboard); with create 1
// makes a new one. 0 after "Unable to Allocate Memory for Clipboard".
int  ClipSetPhantomWindow(ClipboardRec *clip, int create);
// Makes the phantom window when the clipboard has none (or its window is
// gone); on another thread than the frame's, the frame makes it, so that
// the window outlives the calling task. 1 when there is one, else 0 after
// "Unable to Allocate Memory for Clipboard".
int  ClipEnsurePhantomWindow(ClipboardRec *clip);
// Waits for the clipboard lock; keep 1 holds it. 1, or 0 for keep without
// a phantom window.
int  ClipWaitImage(ClipboardRec *clip, int keep);
void ClipReleaseImage(ClipboardRec *clip);
// An empty store of the size with the lock held (released by the caller
// once its rows are written), in the phantom window's record, which is
// made first when there is none: 0, or -3 after the message.
int  ClipAllocImage(ClipboardRec *clip, i32 width, i32 height, i32 bytesPerPixel);
// Columns x0..x1 of clipboard row y: from the store, or with
// CLIPF_FROMSYSTEM from the open Windows image (as 4-byte pixels).
int  ClipGetRow(HWND view, ClipboardRec *clip, u8 *out, i32 x0, i32 x1, i32 y, u32 access);

// The toolbar buttons of the clipboard commands (6061 to 6064, 6104, 6105,
// 6123), greyed or enabled for the view's image; the other buttons stay.
void ClipUpdateButtons(HWND view);

// Size of the own clipboard's image (0, 0 when it holds none) and whether
// that image is CMYK.
void ClipboardImageSize(int *width, int *height);
int  ClipboardImageIsCmyk(void);

// ---- the Windows clipboard ----
// Opens and empties the Windows clipboard and makes a DIB of the size with
// its header; the first row's address, or null after a message.
u8  *SysClipBeginDib(i32 width, i32 height, i32 bytesPerPixel, HGLOBAL *handle, size_t *stride);
// Hands the DIB to the clipboard when given, and closes it.
void SysClipEndDib(HGLOBAL handle);
// Opens the Windows clipboard's image for reading: 0, or -4 after a message.
int  SysClipOpenImage(ClipboardRec *clip);
void SysClipClose(ClipboardRec *clip);
// 1 with the size of the image on the Windows clipboard; 0 when another
// window holds the clipboard open, there is no image or it cannot be read.
int  SysClipImageSize(SIZE *size);
// A movable block holding a packed DIB of the device bitmap, or null.
HGLOBAL DibFromBitmap(HBITMAP bitmap, DWORD compression, WORD bitCount, HPALETTE palette);
HPALETTE CopyPaletteHandle(HPALETTE palette);

// Copies the inclusive rectangle (x0, y0)-(x1, y1) of the view's image to
// the Windows clipboard as a device-independent bitmap (command 6140,
// mask flag 0): 0, or -4 after the failure was reported.
int  ClipCopyRows(HWND view, ClipboardRec *clip, i32 x0, i32 y0, i32 x1, i32 y1,
                  i32 commandId, i32 maskFlag);
// Types the Windows clipboard's text into the active text entry: 0, or -4
// after a message.
int  ClipPasteText(HWND view);
// 1 when the Windows clipboard offers CF_TEXT, and when it offers an image.
int  SysClipHasText(void);
int  SysClipHasImage(void);
