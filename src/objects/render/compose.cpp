// objects/render/compose.cpp - the portable steps of the compose task (see compose.h).
#include "objects/render/compose.h"
#include <algorithm>
#include <cmath>
#include "imagestore/viewgeom.h"
#include "objects/render/resamplekern.h"
#include "objects/render/rowmerge.h"
#include "queue/queuetargets.h"
#include "rastertools/blend.h"
#include "shell/errors.h"
#include "shell/mem.h"
#include "shell/msgtable.h"
#include "shell/report.h"

// Bicubic resampling sharpness in percent (a queue preference sets it).
i32 BicubicSharpness = 75;

u32 ComposeBlendFlags(u32 maskMode, u32 mergeMode)
{
    u32 f;
    if (maskMode == COMPOSE_MASK_KEY_COLOUR || maskMode == COMPOSE_MASK_ALPHA) f = 0;
    else if (maskMode == COMPOSE_MASK_PAD) f = 0x10;
    else f = BLEND_STRAIGHT;
    return MergeModeToFlags((int)mergeMode, f);
}

// Each case keeps one corner and derives the others from it, so the assignments within a line must
// run in this order: later ones read values just set. Corners are inclusive pixel positions, hence
// the - 1: at angle 0 with w = 200 and P[0].x = 10, P[3].x becomes 209. An axis not at exactly 100
// keeps the caller's corners.
void ComposePlaceRightAngle(ComposeParams *p, i32 w, i32 h)
{
    if (!(p->cp_engineFlags & ENGINE_RIGHT_ANGLE)) return;
    PvPoint *P = p->cp_corners;
    const bool fx = p->cp_scaleX == 100.0, fy = p->cp_scaleY == 100.0;
    switch (p->cp_angle) {
    case 0:
        if (fx) { P[3].x = P[0].x + w - 1; P[1].x = P[0].x; P[2].x = P[3].x; }
        if (fy) { P[1].y = P[0].y + h - 1; P[3].y = P[0].y; P[2].y = P[1].y; }
        break;
    case 900:
        // The source's rows run along y here: a 100 % horizontal scale
        // sets the corners' y from P3, as the vertical rule sets their x
        // from P3 (the corner the other right angles' rules turn through).
        if (fx) { P[0].y = P[3].y + w - 1; P[1].y = P[0].y; P[2].y = P[3].y; }
        // A quarter turn swaps the axes, so h is laid along x: with P[3].x = 50 and h = 100,
        // P[1].x and P[2].x become 149.
        if (fy) { P[2].x = P[3].x + h - 1; P[0].x = P[3].x; P[1].x = P[2].x; }
        break;
    case 1800:
        if (fx) { P[1].x = P[2].x + w - 1; P[0].x = P[1].x; P[3].x = P[2].x; }
        if (fy) { P[3].y = P[2].y + h - 1; P[0].y = P[3].y; P[1].y = P[2].y; }
        break;
    case 2700:
        if (fx) { P[2].y = P[1].y + w - 1; P[0].y = P[1].y; P[3].y = P[2].y; }
        if (fy) { P[0].x = P[1].x + h - 1; P[2].x = P[1].x; P[3].x = P[0].x; }
        break;
    default:
        break;
    }
}

int ComposeWork(ComposeParams *p, PvHandle targetWindow)
{
    int result = PV_OK;
    u16 *table = nullptr;
    // Angles are in tenths of a degree; -900 becomes 2700, which the placement switch knows.
    if (p->cp_angle < 0) p->cp_angle += 3600;
    const double sharpness = (BicubicSharpness < 0 ? 75 : BicubicSharpness) / 100.0;
    p->cp_blendFlags = ComposeBlendFlags(p->cp_maskMode, p->cp_mergeMode);
    p->cp_engineFlags = p->cp_skew == 0 && p->cp_angle % 900 == 0 ? (u32)ENGINE_RIGHT_ANGLE : 0u;
    // This runs before the kernel test, so a right-angle paste builds the bicubic table only when
    // its scaling is cubic.
    if ((p->cp_engineFlags & ENGINE_RIGHT_ANGLE) && p->cp_rotateMethod == RESAMPLE_CUBIC)
        p->cp_rotateMethod = RESAMPLE_LINEAR;
    if (p->cp_scaleMethod == RESAMPLE_CUBIC || p->cp_rotateMethod == RESAMPLE_CUBIC) {
        table = (u16 *)MemAlloc(sizeof(u16) * BICUBIC_TABLE_SIZE);
        if (!table) result = PV_ERR_NOMEM;
        else BuildBicubicTable(table, sharpness, 256, 256);
        p->cp_kernel = table;
    }
    if (!result) {
        // Placement can move the corners, so it comes before the bounds are taken and the core is
        // called.
        ComposePlaceRightAngle(p, p->cp_sourceWidth, p->cp_sourceHeight);
        PvRect b = BoundsOfFourPoints(p->cp_corners), clipped;
        // Edges are inclusive: an 800 x 600 target spans 0 to 799 and 0 to 599.
        const PvRect target = { 0, 0, p->cp_target ? (i32)p->cp_target->vi_width - 1 : -1,
                                p->cp_target ? (i32)p->cp_target->vi_height - 1 : -1 };
        if (!RectIntersect(&b, &target, &clipped)) {
            MessageBoxF(nullptr, Msg(MSG_OBJ_COMPOSE_ERROR), PV_MB_OK | PV_MB_ICONEXCLAMATION, "%s",
                        Msg(MSG_OBJ_PASTE_OUTSIDE));
            result = PV_ERR_REPORTED;
        } else {
            result = ComposeCore(p, targetWindow, &clipped, p->cp_corners);
        }
    }
    if (table) MemFree(table);
    // cp_kernel pointed at the table just freed and must not outlive it in the caller's block.
    p->cp_kernel = nullptr;
    if (result == PV_OK) return PV_OK;
    // A failure already shown, such as a paste outside the target, must not raise a second
    // message.
    if (result != PV_ERR_REPORTED)
        ReportError(result, result == PV_ERR_CANCELLED ? nullptr : Msg(MSG_OBJ_UNABLE_TO_PASTE));
    return PV_ERR_REPORTED;
}
