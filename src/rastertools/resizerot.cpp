// resizerot.cpp - Resize/Rotate's queue hook and execution routine.
#include "rastertools/resizerot.h"
#include "imagefiles/fmttable.h"
#include "imagestore/vimage.h"
#include "objects/render/importimage.h"
#include "objects/render/resample.h"
#include "queue/queuestate.h"
#include "queue/queuetargets.h"
#include "rastertools/colorrec.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/threaddata.h"
#include <cstring>
#ifdef _WIN32
#include "objects/render/compose.h"
#endif

// Turns a Resize/Rotate record of 32-bit words into compose parameters, makes the result window
// and, on Windows, starts the compose task for it. The queue hook resets the record before use and
// rejects a file source without a name. ResizeRotateExec then drives the run: ResizeRotateParams
// reads the record and resolves the source, the window seam is called, and the task starts last. A
// file source opened on the way belongs to this code until ComposeStart succeeds; on every other
// path ResizeRotateParamsRelease gives it back.
static PvHandle NoNewWindow(u32, u32, u32, u32, u32) { return nullptr; }
// Starts at a function that makes no window, so the call in ResizeRotateExec is valid before
// another is stored; a null window ends the run with PV_ERR_REPORTED.
ResizeNewWindowFn ResizeNewWindowSeam = NoNewWindow;

static void PutDouble(u32 *w, double d)
{
    // A double spans two words of the record, which need not be aligned for one, so its bytes are
    // copied instead of casting the pointer.
    std::memcpy(w, &d, sizeof d);
}
static double GetDouble(const u32 *w)
{
    double d;
    std::memcpy(&d, w, sizeof d);
    return d;
}

// The queue stores the source's index; the record may also hold the ids.
static u32 SourceOf(const u32 *r)
{
    u32 s = r[RR_SOURCE];
    // 31801 gives 0 and 31804 gives 3; other values pass unchanged, and an unknown one ends in the
    // default case of ResizeRotateParams.
    return s >= 31801 && s <= 31804 ? s - 31801 : s;
}

int ResizeQueueHook(PvHandle, QueueState *qs, int code)
{
    // The thread's own settings, which the parser copies to and from the
    // staging block around the parameters.
    SettingsBlock *s = ThreadSettings() ? ThreadSettings() : &StagingSettings;
    u32 *r = s->sb_resize;
    if (code == QH_RESET) {
        // Clears the words from RR_FILE up to but not including RR_MODE, and must run before the
        // assignments below so that it cannot wipe them.
        std::memset(&r[RR_FILE], 0, (size_t)(RR_MODE - RR_FILE) * sizeof(u32));
        r[RR_TYPE] = (u32)FMT_TYPE_UNKNOWN;
        s->sb_imageNumber = 0;
        PutDouble(&r[RR_SCALE_X], 0.0);
        PutDouble(&r[RR_SCALE_Y], 0.0);
        r[RR_SIZE] = r[RR_SIZE + 1] = 0;
        r[RR_ANGLE] = 0;
        for (int i = 0; i < 4; i++)
            r[RR_BORDERS + i] = 0;
        r[RR_DPI] = 300;
        r[RR_MODE] = 31833;
        // Only the low three flag bits are dropped; the rest keep their values, so 0xF becomes
        // 0x8.
        r[RR_FLAGS] &= ~7u;
        return QP_RUN;
    }
    if (code == QH_PARSED || code == QH_PARSED_TEST) {
        // Source and name are judged together, so this waits until the parameters are parsed. An
        // empty first byte means no name was given.
        if (SourceOf(r) == RR_FILE_SOURCE && ((const char *)&r[RR_FILE])[0] == 0) {
            if (qs)
                QueueSetError(qs, "FILENAME=");
            return QP_BLANK_ARG;
        }
    }
    return QP_RUN;
}

// The file named in the record as an import record, which the compose
// task opens for its rows and its completion frees.
static int FileSource(PvHandle window, u32 *r, ComposeParams *p)
{
    static_assert((RR_MODE - RR_FILE) * sizeof(u32) >= PV_MAX_PATH, "the name field holds a path");
    static_assert((RR_WORDS - RR_WORK_NAME) * sizeof(u32) >= PV_MAX_PATH, "the working name holds a path");
    char *work = (char *)&r[RR_WORK_NAME];
    std::memcpy(work, &r[RR_FILE], PV_MAX_PATH);
    // The copy takes PV_MAX_PATH bytes whatever they hold, so the end is forced in case the field
    // has no terminator.
    work[PV_MAX_PATH - 1] = 0;
    if (!FormatCheckOp((int)r[RR_TYPE], FMT_MASK_IMPORT))
        return PV_ERR_REPORTED;
    // Local copies go to the open call by address, so changes made there do not reach the record's
    // type and page.
    i32 type = (i32)r[RR_TYPE], page = (i32)r[RR_IMAGE];
    VirtualImage *requester = window ? VIRecordFromWindow(window) : nullptr;
    VirtualImage *src = nullptr;
    // By the working name, which follows the file the locator finds.
    const i32 handle = ImportImageOpen(requester, &src, work, 0, &type, &page);
    if (handle <= 0 || !src)
        return PV_ERR_REPORTED;        // reported, ignored or cancelled there
    ImportImageCloseReader(src);       // the task opens its own reader
    p->cp_sourceKind = COMPOSE_SOURCE_FILE;
    p->cp_sourceRecord = src;
    // The record's size counts only when both sides are given: 800 by 0 takes both from the file.
    if (!p->cp_sourceWidth || !p->cp_sourceHeight) {
        p->cp_sourceWidth = (i32)src->vi_width;
        p->cp_sourceHeight = (i32)src->vi_height;
    }
    return PV_OK;
}

int ResizeRotateParams(PvHandle window, u32 *r, ComposeParams *p)
{
    // Must come first: ResizeRotateParamsRelease reads the source fields even when this method
    // fails, and a null record tells it there is nothing to free.
    std::memset(p, 0, sizeof *p);
    u32 model = (r[RR_FLAGS] & RR_FLAG_CMYK) ? COLOR_MODEL_CMYK : COLOR_MODEL_RGB;
    // Zero bits means the model's default: 40 for CMYK gives 5 bytes, 32 for RGB gives 4.
    // ResizeRotateExec repeats this rule for the window, and the two must agree.
    u32 bits = r[RR_NEW_BPP] ? r[RR_NEW_BPP] : (model == COLOR_MODEL_CMYK ? 40u : 32u);
    p->cp_bytesPerPixel = (i32)(bits / 8);
    p->cp_scaleX = GetDouble(&r[RR_SCALE_X]);
    p->cp_scaleY = GetDouble(&r[RR_SCALE_Y]);
    p->cp_angle = (i32)r[RR_ANGLE];
    p->cp_scaleMethod = (i32)r[RR_QUAL];
    p->cp_rotateMethod = (i32)r[RR_QUAL + 1];
    // Set before the switch, because the full-image case derives its region from the width and
    // FileSource tests both for zero.
    p->cp_sourceWidth = (i32)r[RR_SOURCE_W];
    p->cp_sourceHeight = (i32)r[RR_SOURCE_H];
    p->cp_opacity = 255;
    const SettingsBlock *s = ThreadSettings() ? ThreadSettings() : MasterSettings;
    if (s)
        p->cp_background = s->sb_canvasColor;
    p->cp_maskMode = COMPOSE_MASK_PAD;
    p->cp_modeWord2 = RR_MODE_WORD2;
    for (int i = 0; i < COMPOSE_OPTION_WORDS; i++)
        p->cp_options[i] = r[RR_OPTIONS + i];
    switch (SourceOf(r)) {
    case RR_FULL:
        p->cp_sourceKind = COMPOSE_SOURCE_WINDOW;
        p->cp_sourceWindow = window;
        p->cp_regionX0 = 0;
        p->cp_regionFirstRow = 0;
        // The right edge is inclusive: a width of 800 gives 799.
        p->cp_regionX1 = p->cp_sourceWidth - 1;
        return PV_OK;
    case RR_WINDOW:
        p->cp_sourceKind = COMPOSE_SOURCE_WINDOW;
        p->cp_sourceWindow = window;
        p->cp_regionX0 = (i32)r[RR_WIN];
        p->cp_regionFirstRow = (i32)r[RR_WIN + 1];
        p->cp_regionX1 = (i32)r[RR_WIN + 2];
        return PV_OK;
    case RR_CLIPBOARD:
        return ResizeClipboardSource(p);
    case RR_FILE_SOURCE:
        return FileSource(window, r, p);
    default:
        return PV_ERR_REPORTED;
    }
}

// Frees the import through the handle kept in the record itself. Clearing the pointer makes a
// second call do nothing; sources of other kinds are only forgotten.
void ResizeRotateParamsRelease(ComposeParams *p)
{
    if (p->cp_sourceKind == COMPOSE_SOURCE_FILE && p->cp_sourceRecord && p->cp_sourceRecord->vi_importHandle)
        ImportImageFree((i32)p->cp_sourceRecord->vi_importHandle);
    p->cp_sourceRecord = nullptr;
}

// Returns the new window, or null if none was made. A window whose task failed to start is still
// returned, with the error reported.
PvHandle ResizeRotateExec(PvHandle window, u32 *r)
{
    if (!r)
        return nullptr;
    ComposeParams *p = (ComposeParams *)MemCalloc(1, sizeof(ComposeParams));
    if (!p)
        return nullptr;   // no memory for the block: no window, nothing shown
    int e = ResizeRotateParams(window, r, p);
    PvHandle made = nullptr;
    bool taken = false;   // the compose task owns the source from its start
    if (!e) {
        u32 model = (r[RR_FLAGS] & RR_FLAG_CMYK) ? COLOR_MODEL_CMYK : COLOR_MODEL_RGB;
        u32 bits = r[RR_NEW_BPP] ? r[RR_NEW_BPP] : (model == COLOR_MODEL_CMYK ? 40u : 32u);
        // A new resolution of 0 keeps RR_DPI, which the hook resets to 300.
        u32 dpi = r[RR_NEW_DPI] ? r[RR_NEW_DPI] : r[RR_DPI];
        made = ResizeNewWindowSeam(r[RR_NEW_W], r[RR_NEW_H], bits, dpi, model);
        if (!made)
            e = PV_ERR_REPORTED;
#ifdef _WIN32
        else {
            e = ComposeStart((HWND)made, p, 6402);
            taken = e == PV_OK;
        }
#endif
    }
    // Also reached when the parameters failed, no window was made, or the build is not for
    // Windows, since taken stays false in each case.
    if (!taken)
        ResizeRotateParamsRelease(p);
    MemFree(p);
    ReportError(e, nullptr);
    return made;
}
