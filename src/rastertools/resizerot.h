// resizerot.h - Resize/Rotate: a new image window made from a source
// image scaled, rotated and bordered by the compose task. Its parameters
// are the settings' resize record (sb_resize), which IMAGE:RESIZE/ROTATE
// fills. Nothing runs the operation yet: command 6402 has no handler and
// the image store's new-window step makes no window.
#pragma once
#include "platform/pvbase.h"

struct QueueState;
struct ComposeParams;

// Word positions in the resize record (the queue's are queuetargets.h's).
enum ResizeWords {
    RR_SOURCE = 0, RR_TYPE = 1, RR_IMAGE = 2, RR_WIN = 3, RR_FLAGS = 7, RR_SCALE_X = 8, RR_SCALE_Y = 10,
    RR_SIZE = 12, RR_ANGLE = 14, RR_DPI = 15, RR_BORDERS = 16, RR_QUAL = 20, RR_FILE = 22,
    RR_MODE = 87,            // 31833 after a reset
    RR_SOURCE_W = 88, RR_SOURCE_H = 89,
    RR_NEW_W = 90, RR_NEW_H = 91, RR_NEW_BPP = 92, RR_NEW_DPI = 93,
    RR_OPTIONS = 94,         // eight compose option words
    RR_WORK_NAME = 102,      // the name a FILE source is opened by (260 characters)
    RR_WORDS = 167,
};
// The block's second fixed mode word.
enum { RR_MODE_WORD2 = 31206 };
// Sources (the queue stores the index 0..3 of FULL, WINDOW, CLIPBOARD, FILE).
enum ResizeSources { RR_FULL = 0, RR_WINDOW = 1, RR_CLIPBOARD = 2, RR_FILE_SOURCE = 3 };
// Flag bits: 2 set by NEWWIN=NO, 3 the new image is CMYK.
enum : u32 { RR_FLAG_NONEWWIN = 1u << 2, RR_FLAG_CMYK = 1u << 3 };

// Queue hook of IMAGE:RESIZE/ROTATE (see the reset and check codes).
int ResizeQueueHook(PvHandle window, QueueState *qs, int code);

// New-window step of the image store for an image of width x height,
// bits and resolution in a colour model; none in this program.
typedef PvHandle (*ResizeNewWindowFn)(u32 width, u32 height, u32 bits, u32 dpi, u32 colorModel);
extern ResizeNewWindowFn ResizeNewWindowSeam;

// Fills a compose block from the record and the window, asks for the new
// window and starts the compose task on it. Returns the new window, or
// none (the block is freed in every case).
PvHandle ResizeRotateExec(PvHandle window, u32 *record);

// The compose block of a record (zeroed first): the new image's bits,
// both scales, the angle, both qualities, the source size, full opacity,
// the canvas colour, the record's eight compose option words, the two
// fixed mode words (the padded mask mode and 31206), and the source with
// what the compose task reads it through:
//   FULL, WINDOW  the window, with the whole image or the record's
//                 rectangle;
//   CLIPBOARD     the internal clipboard's phantom window (whose mutex is
//                 its lock), row store and a copy of its record;
//   FILE          an import record of the file named in the record (its
//                 path, format type and size; the task opens it for rows);
//                 the name is first copied into the record's working name
//                 (RR_WORK_NAME), by which the file is opened.
// A source size the record leaves 0 is the clipboard's or the file's own.
// 0, or -4: an unknown source or an empty clipboard (nothing shown), a
// refused file type or a file that cannot be opened (reported).
int ResizeRotateParams(PvHandle window, u32 *record, ComposeParams *params);
// Frees what a block of ResizeRotateParams holds (the file's import
// record) when no compose task took it over.
void ResizeRotateParamsRelease(ComposeParams *params);
// The internal clipboard as the source of a block: 0, or -4 when it
// holds no image of its own (the native build has no internal clipboard).
int ResizeClipboardSource(ComposeParams *params);
