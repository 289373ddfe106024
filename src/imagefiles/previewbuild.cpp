// previewbuild.cpp - fitting and building the open dialog's thumbnail.
#include "imagefiles/previewbuild.h"
#include "imagefiles/fmtprocs.h"
#include "imagefiles/imgfilelib.h"
#include "imagestore/vimage.h"
#include "objects/render/rowmerge.h"
#include "rastertools/cmykcalib.h"
#include "imagefiles/rowlayout.h"
#include "shell/mem.h"
#include <cstring>

// Builds a thumbnail by nearest neighbour, one image row at a time, inside a box-sized 32-bit
// buffer. PreviewFitImage works out size, margins and a step per axis; PreviewBuildThumbnail then
// reads rows, places them and lets NextCount say how many image rows to skip or thumbnail rows to
// repeat, while FillRow applies the same rule across a row. Whatever depends on windows, such as
// box size, colours, time and cancelling, is reached through PreviewHooks, so these must be set
// before a build.
enum { PREVIEW_BPP = 4, PREVIEW_SHOW_MS = 500, FRACTION_ONE = 256, GRID = 8 };

static int NoBox(PvHandle, i32 *, i32 *) { return 0; }
static u32 WhiteWindow(void) { return 0xFFFFFF; }
static int NeverAbort(void) { return 0; }
static void ShowNothing(PreviewRecord *) {}
static u32 NoTicks(void) { return 0; }
static i32 MaskNone(void) { return PREVIEW_MASK_NONE; }
static u32 SquareScreen(void) { return 100; }

// Until real hooks are installed NoBox reports no box, so a build returns 0 before it allocates
// anything.
PreviewBuildHooks PreviewHooks = {
    NoBox, WhiteWindow, NeverAbort, ShowNothing, NoTicks, MaskNone, SquareScreen,
};

// Stores the larger ratio over the smaller as a whole step and a rounded fraction in 256ths. 1000
// image pixels on 96 give step 10, remainder 40, and a fraction of (40 * 256 + 48) / 96 = 107.
// Neither ratio may be zero, since the smaller one divides.
static void SetAxis(PreviewAxis *a, u32 size, u32 imageSize, u64 thumbRatio, u64 imageRatio)
{
    a->pa_size = size;
    a->pa_shrink = size < imageSize;
    u64 l = thumbRatio > imageRatio ? thumbRatio : imageRatio;
    u64 s = thumbRatio > imageRatio ? imageRatio : thumbRatio;
    a->pa_step = (u32)(l / s);
    a->pa_fraction = (u32)(((l % s) * FRACTION_ONE + s / 2) / s);
}

// The side that fills the box sets the scale, and the other axis gets the same scale corrected by
// the pixel shapes of image and screen. A 96 by 48 thumbnail in a 96 by 96 box has left 0 and top
// 24. A zero size leaves the fit cleared and returns 0; a zero aspect counts as 100.
int PreviewFitImage(u32 boxW, u32 boxH, u32 imageW, u32 imageH, u32 aspect, u32 screenAspect,
                    PreviewFit *fit)
{
    std::memset(fit, 0, sizeof *fit);
    if (!boxW || !boxH || !imageW || !imageH)
        return 0;
    u64 a = aspect ? aspect : 100, s = screenAspect ? screenAspect : 100;
    u64 cw = boxW, ch = boxH, iw = imageW, ih = imageH;
    u32 tw, th;
    bool widthFits = AccuPreviewFit(boxW, boxH, imageW, imageH, (u32)a, (u32)s, &tw, &th) == 1;
    if (widthFits) {
        SetAxis(&fit->pf_x, tw, imageW, cw, iw);
        SetAxis(&fit->pf_y, th, imageH, a * cw, s * iw);
    } else {
        SetAxis(&fit->pf_x, tw, imageW, s * ch, a * ih);
        SetAxis(&fit->pf_y, th, imageH, ch, ih);
    }
    fit->pf_left = (u32)((cw - tw) / 2);
    fit->pf_top = (u32)((ch - th) / 2);
    return 1;
}

// The accumulator rule of both axes: after each written pixel (or row),
// how many more to skip or repeat.
static u32 NextCount(u32 *acc, const PreviewAxis *a)
{
    u32 n;
    // With step 10, fraction 107 and a start of 107, the calls give 9, 9, 10: the third finds 321,
    // takes off 256 and adds the extra pixel. Over many calls the average advance, counting the
    // written pixel, comes to 10 + 107 / 256.
    if (*acc >= FRACTION_ONE) {
        *acc -= FRACTION_ONE;
        n = a->pa_step;
    } else {
        n = a->pa_step ? a->pa_step - 1 : 0;
    }
    *acc += a->pa_fraction;
    return n;
}

// The target must already hold the background, because a clear pixel leaves it as it is and a
// partly clear one is merged into it.
static void PutPixel(u8 *dst, const u8 *src, i32 mask)
{
    if (mask == PREVIEW_MASK_NONE || src[3] == 255) {
        std::memcpy(dst, src, PREVIEW_BPP);
        return;
    }
    if (src[3] == 0)
        return;
    MergeRowAlpha(src, dst, 1, PREVIEW_BPP, mask == PREVIEW_MASK_MATTE ? (u32)MERGE_ALPHA_STRAIGHT : 0u);
}

// One thumbnail row from one image row, nearest neighbour.
static void FillRow(u8 *dst, const u8 *src, u32 imageW, const PreviewAxis *x, i32 mask)
{
    u32 acc = x->pa_fraction;
    u64 si = 0;
    u32 di = 0;
    while (di < x->pa_size) {
        // Rounding of the fraction can carry the source index past the row, so it stops at the
        // last pixel.
        const u8 *p = src + (size_t)(si < imageW ? si : imageW - 1) * PREVIEW_BPP;
        if (x->pa_shrink) {
            PutPixel(dst + (size_t)di++ * PREVIEW_BPP, p, mask);
            // With step 10 and fraction 107 the source pixels used are 0, 10, 20, 31 and so on.
            si += 1 + (u64)NextCount(&acc, x);
        } else {
            PutPixel(dst + (size_t)di++ * PREVIEW_BPP, p, mask);
            // When enlarging, the pixel is repeated instead; the second test keeps the repeats
            // inside the thumbnail.
            for (u32 n = NextCount(&acc, x); n && di < x->pa_size; --n)
                PutPixel(dst + (size_t)di++ * PREVIEW_BPP, p, mask);
            ++si;
        }
    }
}

static void FillBackground(PreviewRecord *pv, i32 mask)
{
    u32 c = PreviewHooks.ph_windowColor();
    // The colour has red in its high byte and the buffer wants blue first, so the low byte goes
    // first.
    u8 window[4] = { (u8)c, (u8)(c >> 8), (u8)(c >> 16), 0 };
    for (i32 y = 0; y < pv->pr_height; ++y) {
        u8 *row = pv->pr_pixels + (size_t)y * (size_t)pv->pr_width * PREVIEW_BPP;
        for (i32 x = 0; x < pv->pr_width; ++x) {
            u8 *p = row + (size_t)x * PREVIEW_BPP;
            // With a mask every eighth row and column is black and the one after it white, so
            // clear parts of the image show as a grid over the window colour.
            if (mask != PREVIEW_MASK_NONE && (y % GRID == 0 || x % GRID == 0))
                std::memset(p, 0, PREVIEW_BPP);
            else if (mask != PREVIEW_MASK_NONE && (y % GRID == 1 || x % GRID == 1))
                std::memset(p, 255, PREVIEW_BPP);
            else
                std::memcpy(p, window, PREVIEW_BPP);
        }
    }
}

// Reads the next image row the thumbnail needs into row: by position, or
// the next stored row of a sequential reader. 0 or an error code.
static int ReadImageRow(VirtualImage *vi, bool sequential, u32 y, u8 *row)
{
    // A sequential reader ignores y, so the caller must read or skip every row in order to keep
    // both in step.
    int type = vi->vi_formatType;
    if (!sequential)
        return FmtReadSegment(type, vi, row, 0, vi->vi_width - 1, y);
    u8 *next = nullptr;
    int e = FmtReadNextRow(type, vi, &next);
    if (e)
        return e;
    if (!next)
        return -1;
    // The row is copied because mirroring and colour conversion change it in place, and the
    // reader's own row should stay untouched.
    std::memcpy(row, next, (size_t)vi->vi_width * PREVIEW_BPP);
    // Rows by position come mirrored from the driver, stored rows do not.
    if (vi->vi_typeFlags & IMGF_RIGHT_TO_LEFT)
        MirrorRow(row, row, (i32)vi->vi_width, PREVIEW_BPP);
    return 0;
}

static int SkipImageRows(VirtualImage *vi, bool sequential, u32 count)
{
    // Reading by position simply asks for a later row next time.
    if (!sequential)
        return 0;
    for (u32 i = 0; i < count; ++i) {
        // A large image can skip many rows for one thumbnail row, so the cancel test runs for each
        // of them.
        if (PreviewHooks.ph_userAbort())
            return -1;
        int e = FmtReadNextRow(vi->vi_formatType, vi, nullptr);
        if (e)
            return e;
    }
    return 0;
}

int PreviewBuildThumbnail(PreviewRecord *pv, VirtualImage *vi)
{
    i32 cw = 0, ch = 0;
    if (!PreviewHooks.ph_boxSize(pv->pr_box, &cw, &ch) || cw <= 0 || ch <= 0)
        return 0;
    pv->pr_width = cw;
    pv->pr_height = ch;
    pv->pr_bitsPerPixel = 32;
    size_t rowBytes = (size_t)cw * PREVIEW_BPP;
    // A buffer from an earlier build is released here, so the field must be null or hold memory
    // from MemAlloc.
    MemFree(pv->pr_pixels);
    pv->pr_pixels = (u8 *)MemAlloc(rowBytes * (size_t)ch);
    if (!pv->pr_pixels)
        return 0;
    u32 iw = vi->vi_width, ih = vi->vi_height;
    i32 mask = PreviewHooks.ph_maskChoice();
    FillBackground(pv, mask);
    // Shows the empty background before the first, possibly slow, read.
    PreviewHooks.ph_show(pv);

    u32 aspect = vi->vi_pixelAspect.den ? (u32)vi->vi_pixelAspect.num * 100 / vi->vi_pixelAspect.den : 100;
    PreviewFit fit;
    if (!PreviewFitImage((u32)cw, (u32)ch, iw, ih, aspect, PreviewHooks.ph_screenAspect(), &fit))
        return 1;     // nothing to show: the background stays
    u8 *row = (u8 *)MemAlloc((size_t)iw * PREVIEW_BPP);
    if (!row)
        return 0;

    bool sequential = (vi->vi_typeFlags & IMGF_SEQUENTIAL) != 0;
    bool topFirst = sequential && (vi->vi_typeFlags & IMGF_TOP_DOWN);
    int error = 0;
    if (sequential)
        error = FmtStartRead(vi->vi_formatType, vi);
    // The buffer's rows run bottom first; rows by position too. Stored rows
    // of a top-down file come top first.
    u32 bottom = (u32)ch - fit.pf_top - fit.pf_y.pa_size;
    u32 th = fit.pf_y.pa_size;
    u32 vacc = fit.pf_y.pa_fraction;
    u32 imageRow = 0;
    bool haveRow = false;
    u32 lastShow = PreviewHooks.ph_ticks();
    // t counts thumbnail rows written and imageRow is the next image row to read. Any error,
    // including a cancel, ends the loop.
    for (u32 t = 0; t < th && !error;) {
        if (PreviewHooks.ph_userAbort()) {
            error = -1;
            break;
        }
        // Once the image rows run out, the last one read fills the thumbnail rows that are left.
        if (imageRow < ih) {
            error = ReadImageRow(vi, sequential, imageRow, row);
            if (error)
                break;
            // Converted once per image row, before FillRow, so repeated rows do not go through it
            // again.
            if (vi->vi_typeFlags & IMGF_CMYK)
                CmykConvertRow(nullptr, row, (i32)iw, PREVIEW_BPP, CMYK_TO_RGB);
            ++imageRow;
            haveRow = true;
        }
        if (!haveRow)
            break;
        // The first row of a top-down file goes to the highest buffer row of the thumbnail, and
        // the later ones below it.
        u32 bufferRow = topFirst ? bottom + th - 1 - t : bottom + t;
        u8 *dst = pv->pr_pixels + (size_t)bufferRow * rowBytes + (size_t)fit.pf_left * PREVIEW_BPP;
        FillRow(dst, row, iw, &fit.pf_x, mask);
        ++t;
        u32 n = NextCount(&vacc, &fit.pf_y);
        if (fit.pf_y.pa_shrink) {
            // The skip is cut to the rows that remain, so a sequential reader is never asked to go
            // past its end.
            u32 skip = imageRow < ih ? (n < ih - imageRow ? n : ih - imageRow) : 0;
            error = SkipImageRows(vi, sequential, skip);
            imageRow += skip;
        } else {
            // This loop advances t as well, so its own test against th keeps repeats from running
            // into the margin. Its break leaves only this loop; the error then stops the outer
            // one.
            for (; n && t < th; --n, ++t) {
                if (PreviewHooks.ph_userAbort()) {
                    error = -1;
                    break;
                }
                u32 r = topFirst ? bottom + th - 1 - t : bottom + t;
                u8 *to = pv->pr_pixels + (size_t)r * rowBytes + (size_t)fit.pf_left * PREVIEW_BPP;
                FillRow(to, row, iw, &fit.pf_x, mask);   // over this row's own background
            }
        }
        u32 now = PreviewHooks.ph_ticks();
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
        // is 512, more than 500, so the part built so far is shown.
        if (now - lastShow > PREVIEW_SHOW_MS) {
            PreviewHooks.ph_show(pv);
            lastShow = now;
        }
    }
    MemFree(row);
    // After an error the unfinished buffer stays in the record for the caller to free.
    return error ? 0 : 1;
}
