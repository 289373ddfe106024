// alphamask.h - alpha masks: an image's alpha channel saved to an 8-bit
// grey TGA (.MSK, .TGA) or TIFF file, and the checks of the mask commands.
//
// The save runs as a background task (alphamask_win.cpp):
//   AlphaMaskSaveCmd (dialogs or the queue's settings) -> task ->
//   AlphaMaskSaveRun: AlphaMaskMakeRecord, FmtOpenWrite (beside the
//   target), AlphaMaskWriteRows, FmtCloseWrite. The new file takes the
//   old one's place only when it is complete: a failed or cancelled save
//   leaves an existing mask as it was and no temporary file.
// Rows are read through GetVIRow, so images larger than the memory budget
// are saved as they are paged in (or read straight from the spill file).
#pragma once
#include "platform/pvbase.h"

struct VirtualImage;
struct QueueState;
struct SaveOptions;

// The mask filter's entries (1-based, as the file dialog counts them).
enum { MASK_FILTER_MSK = 1, MASK_FILTER_TGA = 2, MASK_FILTER_TIF = 3, MASK_FILTER_ALL = 4,
       MASK_FILTER_ANY = 5 };
// The mask file dialog's filter string (pairs, double-null ended).
extern const char AlphaMaskFilter[];
// The type a filter entry picks: TGA (0) for the first two, TIFF (1) for
// the third, -1 (follow the extension) for the others.
int AlphaMaskFilterType(int filterIndex);

// Fills the options of a mask save: type, 8 bits, grey, no dither, flags
// 8, and the compression word.
void AlphaMaskSaveOptions(SaveOptions *options, int type, u32 compression);
// 1 when the name's extension is BAK (case ignored): the name is refused
// with its message box. 0 otherwise.
int AlphaMaskRefuseName(const char *path);
// The type code for a mask file: type, or from the name's extension when
// -1; -1 after the message when the format cannot hold a mask.
int AlphaMaskCheckType(const char *path, int type);

// A cleared record describing the mask file of image src: its size,
// offsets, resolution, orientation flags and bytes per pixel, the mask
// path and display name, format type, 8 bits, type flag 0x100, and the
// compressed flag when compression is not 0. No row store, mutex or
// driver state of src. Null without memory. Free with AlphaMaskFreeRecord.
VirtualImage *AlphaMaskMakeRecord(const VirtualImage *src, const char *path, int type, u32 compression);
void AlphaMaskFreeRecord(VirtualImage *mask);

// Writes the alpha of window's image into the open mask writer, one byte
// per pixel: rows from the top when the mask has type flag 0x8, mirrored
// with 0x4. Escape ends with -1. The result went to ReportError; returned.
int AlphaMaskWriteRows(PvHandle window, VirtualImage *mask);
// A whole save of window's alpha to path: record, open, status, rows,
// close. 0, or 1 after reporting.
int AlphaMaskSaveRun(PvHandle window, const char *path, const SaveOptions *options);

// Status line seam of the save ("Saving '%s' %s..." and clearing it).
extern void (*AlphaMaskStatusSeam)(PvHandle window, const char *text);

// Queue hooks: on reset they clear the mask file name and set the type to
// -1; 0 for every code.
int MaskSaveQueueHook(PvHandle window, QueueState *qs, int code);
int MaskLoadQueueHook(PvHandle window, QueueState *qs, int code);
