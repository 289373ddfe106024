// tipplace.h - the hover tips' settings and the arithmetic of their timing
// and placement, kept free of windows so that it is tested natively.
#pragma once
#include "platform/pvbase.h"

extern i32 TipsEnabled;     // 1: command 3175 starts the tips ("ZTIPS=")
extern i32 TipDelay;        // seconds of rest before a tip ("DELAY=")

enum {
    TIP_TEXT_WIDTH = 200,   // text wraps at this width
    TIP_MARGIN_X = 7, TIP_MARGIN_Y = 5,
    TIP_EXTRA_W = 14, TIP_EXTRA_H = 12,   // window = text + these
    TIP_BELOW_CURSOR = 22,
    TIP_SCREEN_RIGHT_GAP = 10,
    TIP_ABOVE_TOP_GAP = 10,
};

// 1 when a tip is due: more than delaySeconds have passed from the last
// mouse move to now (message times in ms; wrapping-safe).
int TipDue(u32 lastMove, u32 now, i32 delaySeconds);
// Where a tip of width x height goes for the cursor at (cx, cy) on a
// screen of screenW x screenH: below the cursor, or above it near the
// bottom; moved left to stay 10 pixels inside the right edge (never left of
// 0); a tip that would reach above the top moves down by its height + 10.
void TipPlace(i32 cx, i32 cy, i32 width, i32 height, i32 screenW, i32 screenH, i32 *x, i32 *y);
