// objects/render/bitmapchoice.h - the settings' bitmap-fill choice (the APPLY:BITMAP
// record of a SettingsBlock) with named fields over its words, and the
// choosers of the image file behind it.
#pragma once
#include "platform/pvbase.h"
#include "shell/settings.h"

// Word 0 masking control id (28203-28206, or the queue's 31202-31205),
// 1 merge mode id, 2 type code, 3 page, 4 flags, 5.. the path.
struct BitmapFillSelection {
    u32 bs_maskControl;
    u32 bs_mergeMode;
    i32 bs_type;
    i32 bs_page;
    u32 bs_flags;               // BITMAP_SELECTION_RELOAD
    char bs_path[PV_MAX_PATH];
};
static_assert(sizeof(BitmapFillSelection) == sizeof(((SettingsBlock *)nullptr)->sb_bitmapFill),
              "the bitmap-fill choice covers the settings' record");
enum : u32 { BITMAP_SELECTION_RELOAD = 0x1 };

inline BitmapFillSelection *BitmapFillSelectionOf(SettingsBlock *s)
{
    return reinterpret_cast<BitmapFillSelection *>(s->sb_bitmapFill);
}

// The merge word of a choice: the masking mode in bits 0-1 (None 0,
// Clear 1, Matte 2, Alpha 3) and the merge mode's bits above them.
u32 BitmapSelectionMergeWord(u32 maskControl, u32 mergeMode);

// The bitmap-fill query (2146) of the current object (null: nothing
// selected): 1 when a file must be chosen (no fill loaded, an empty path,
// the current object's bitmap fill, whose path and masking it copies into
// the choice, or no selection with the bitmap fill kind), else 0.
struct ObjRecord;
struct VirtualImage;
int ObjBitmapFillQuery(BitmapFillSelection *selection, const ObjRecord *current);

#ifdef _WIN32
#include <windows.h>
// The image open dialog for an import image: 1 chosen (path, *type,
// *page), 2 not.
int SelectImageFile(HWND owner, char *path, const char *title, i32 *type, i32 *page);
// "Select Image File" into the choice (merge mode Normal; the path shown
// in control 28202 of the owner): 1 or 2.
int SelectBitmapFile(HWND window, BitmapFillSelection *selection);
// Under DialogLock on a copy: the choice changes only when a file was
// chosen. 1 or 2.
int BitmapFillChooseFile(HWND window, BitmapFillSelection *selection);
// The router's 2125: loads the settings' choice (create, its reload bit)
// and makes it the current fill; the index or -1.
int ObjBitmapFillLoadCurrent(VirtualImage *vi);
#endif
