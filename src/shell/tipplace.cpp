// tipplace.cpp - hover tip settings, timing and placement.
#include "shell/tipplace.h"

i32 TipsEnabled = 1, TipDelay = 2;

int TipDue(u32 lastMove, u32 now, i32 delaySeconds)
{
    i64 delay = delaySeconds < 0 ? 0 : (i64)delaySeconds * 1000;
    // Message times wrap after 49 days: the distance is taken modulo 2^32.
    i64 rested = (i64)(u32)(now - lastMove);
    return rested > delay ? 1 : 0;
}

void TipPlace(i32 cx, i32 cy, i32 width, i32 height, i32 screenW, i32 screenH, i32 *x, i32 *y)
{
    i64 ty = (i64)cy + height + TIP_BELOW_CURSOR >= screenH ? (i64)cy - height : (i64)cy + TIP_BELOW_CURSOR;
    i64 tx = cx;
    if (tx + width > (i64)screenW - TIP_SCREEN_RIGHT_GAP)
        tx = (i64)screenW - TIP_SCREEN_RIGHT_GAP - width;
    if (tx < 0)
        tx = 0;
    if (ty - height < 0)
        ty += (i64)height + TIP_ABOVE_TOP_GAP;
    *x = (i32)tx;
    *y = (i32)ty;
}
