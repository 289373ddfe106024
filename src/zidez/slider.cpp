// slider.cpp - "Sliderbar Class": a horizontal (or, when taller than wide,
// vertical) slider over an integer range read from its text "min max step
// [buddy]". It keeps its value within the range, writes it into the buddy
// edit and notifies 1001 when it changes.
#include "zidez/zidez_internal.h"

#include <new>
#include <math.h>
#include <stdio.h>

struct Slider {
    // ZSM_GETVALUE hands out the address of sl_value, so the field must stay in place and hold the
    // current value for as long as the control lives.
    int32_t sl_min, sl_max, sl_step, sl_value;
    int sl_buddy;             // id of the edit that shows the value, 0: none
    COLORREF sl_color;        // colour of the filled track
    bool sl_hasColor;
    bool sl_dragging;
};

// A square control counts as horizontal; Axis makes the same test, and the two must agree.
static bool Vertical(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    return rc.bottom > rc.right;
}

// Geometry along the slider's axis: length of the axis and thumb size.
struct SliderAxis { int length, thumb, across; };

static SliderAxis Axis(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    SliderAxis a;
    bool v = rc.bottom > rc.right;
    a.length = v ? rc.bottom : rc.right;
    a.across = v ? rc.right : rc.bottom;
    // Half the width across, held to 6..11 pixels: 20 across gives 10, 8 gives 6, 30 gives 11. The
    // last limit keeps the thumb within a very short axis, so the travel is not negative.
    a.thumb = a.across / 2;
    if (a.thumb < 6) a.thumb = 6;
    if (a.thumb > 11) a.thumb = 11;
    if (a.thumb > a.length) a.thumb = a.length;
    return a;
}

// Offset of the thumb's leading edge along the axis (towards the maximum).
static int ThumbOffset(HWND hwnd, const Slider *sl)
{
    SliderAxis a = Axis(hwnd);
    // Taken in 64 bits, because a range from the lowest to the highest int32_t does not fit in 32.
    int64_t span = (int64_t)sl->sl_max - sl->sl_min;
    int travel = a.length - a.thumb;
    // Equal ends would divide by zero. Otherwise the offset is proportional: for 0..100 on an axis
    // of 210 with a thumb of 10, value 25 lies at 25 * 200 / 100 = 50.
    if (span <= 0 || travel <= 0)
        return 0;
    return (int)(((int64_t)sl->sl_value - sl->sl_min) * travel / span);
}

static void Paint(HWND hwnd, Slider *sl, HDC dc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    SliderAxis a = Axis(hwnd);
    bool vert = Vertical(hwnd);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    // The groove keeps at least two pixels inside its sunken edge.
    int groove = a.across * 2 / 5;
    if (groove < 6) groove = 6;
    if (groove > a.across) groove = a.across;
    int g0 = (a.across - groove) / 2;
    int pos = ThumbOffset(hwnd, sl);
    int centre = pos + a.thumb / 2;

    // Groove along the whole travel, filled from the minimum to the thumb.
    RECT gr, fill;
    if (!vert) {
        // The groove is inset by half a thumb at both ends, so the thumb's centre meets its ends
        // at the minimum and the maximum.
        SetRect(&gr, a.thumb / 2, g0, a.length - a.thumb / 2, g0 + groove);
        fill = gr;
        fill.right = centre;
    } else {
        // The maximum is at the top.
        SetRect(&gr, g0, a.thumb / 2, g0 + groove, a.length - a.thumb / 2);
        fill = gr;
        // Offsets count from the bottom: length 210 and centre 55 give top 155.
        fill.top = a.length - centre;
    }
    RECT inner = gr;
    DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(dc, &inner, GetSysColorBrush(COLOR_WINDOW));
    // Keeps the fill off the sunken edge; at the minimum it comes out empty and nothing is drawn.
    IntersectRect(&fill, &fill, &inner);
    COLORREF fc = !enabled ? GetSysColor(COLOR_GRAYTEXT)
                 : sl->sl_hasColor ? sl->sl_color : GetSysColor(COLOR_HIGHLIGHT);
    HBRUSH fb = CreateSolidBrush(fc);
    FillRect(dc, &fill, fb);
    DeleteObject(fb);

    RECT th;
    if (!vert)
        SetRect(&th, pos, 0, pos + a.thumb, a.across);
    else
        SetRect(&th, 0, a.length - pos - a.thumb, a.across, a.length - pos);
    DrawEdge(dc, &th, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    if (GetFocus() == hwnd)
        DrawFocusRect(dc, &rc);
}

static void WriteBuddy(HWND hwnd, const Slider *sl)
{
    if (!sl->sl_buddy)
        return;
    char text[16];
    snprintf(text, sizeof text, "%ld", (long)sl->sl_value);
    ZidezWriteBuddy(GetDlgItem(GetParent(hwnd), sl->sl_buddy), text, sl->sl_value);
}

// Sets the value within the range; answers false when the control was
// destroyed by the parent's handling of the notification.
static bool SetValue(HWND hwnd, Slider *sl, int64_t value, bool notify)
{
    if (value < sl->sl_min) value = sl->sl_min;
    if (value > sl->sl_max) value = sl->sl_max;
    if (value == sl->sl_value)
        return true;
    sl->sl_value = (int32_t)value;
    InvalidateRect(hwnd, nullptr, FALSE);
    // The buddy is written before the parent is told, so the parent's handler finds the new value
    // in place. After the notice sl may be gone, and the callers do not touch it again.
    WriteBuddy(hwnd, sl);
    return !notify || ZidezNotify(hwnd, ZN_VALUECHANGED);
}

static int32_t ClampToI32(double v)
{
    if (v < -2147483647.0) return -2147483647;
    if (v > 2147483647.0) return 2147483647;
    return (int32_t)lround(v);
}

// Value under a client point, snapped to the step from the minimum.
static int64_t ValueAt(HWND hwnd, const Slider *sl, int x, int y)
{
    SliderAxis a = Axis(hwnd);
    int travel = a.length - a.thumb;
    int along = Vertical(hwnd) ? a.length - y : x;
    // Puts the thumb's centre under the pointer, the reverse of ThumbOffset.
    along -= a.thumb / 2;
    if (travel <= 0)
        return sl->sl_min;
    if (along < 0) along = 0;
    if (along > travel) along = travel;
    int64_t span = (int64_t)sl->sl_max - sl->sl_min;
    // Adding half the travel rounds to the nearest value. On 0..100 with travel 200 and step 7,
    // along 100 gives raw 50, then (50 + 3) / 7 * 7 = 49.
    int64_t raw = (span * along + travel / 2) / travel;
    int64_t step = sl->sl_step > 0 ? sl->sl_step : 1;
    int64_t snapped = (raw + step / 2) / step * step;
    // Keeps the maximum reachable when the step does not divide the range: with step 7, raw 100
    // would snap to 98. A result past the maximum, possible with a large step, is cut by SetValue.
    if (raw == span)
        snapped = span;
    return sl->sl_min + snapped;
}

static void ReadText(Slider *sl, const char *text)
{
    ZidezRangeText rt = { 0, 100, 1, 0, -1, 0 };
    ZidezParseRangeText(text, &rt);
    sl->sl_min = ClampToI32(rt.rt_min);
    sl->sl_max = ClampToI32(rt.rt_max);
    sl->sl_step = ClampToI32(rt.rt_step);
    if (sl->sl_step < 1)
        sl->sl_step = 1;
    sl->sl_buddy = rt.rt_buddy;
    if (sl->sl_value < sl->sl_min) sl->sl_value = sl->sl_min;
    if (sl->sl_value > sl->sl_max) sl->sl_value = sl->sl_max;
}

LRESULT CALLBACK SliderProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    Slider *sl = ZidezState<Slider>(hwnd);
    if (!sl && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wp, lp);

    switch (msg) {
    case WM_NCCREATE: {
        sl = new (std::nothrow) Slider();
        if (!sl)
            return FALSE;
        ReadText(sl, ZidezCreateName(lp));
        // ReadText only clamped the zeroed value; a new slider starts at the minimum, without a
        // notice.
        sl->sl_value = sl->sl_min;
        ZidezSetState(hwnd, sl);
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    case WM_NCDESTROY:
        delete sl;
        ZidezSetState(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
        int32_t before = sl->sl_value;
        ReadText(sl, (const char *)lp);
        InvalidateRect(hwnd, nullptr, FALSE);
        if (before != sl->sl_value) {
            WriteBuddy(hwnd, sl);
            ZidezNotify(hwnd, ZN_VALUECHANGED);
        }
        return r;
    }
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return ZidezPaintMessage(hwnd, msg, wp, sl, Paint);
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (msg == WM_ENABLE && !wp && sl->sl_dragging) {
            sl->sl_dragging = false;
            ReleaseCapture();
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;

    case ZSM_SETMAX:
    case ZSM_SETMIN: {
        if (!lp)
            return 0;
        int32_t v = *(const int32_t *)lp;
        if (msg == ZSM_SETMAX) {
            sl->sl_max = v;
            // The other end gives way so the range does not turn over: 0..100 with a minimum of
            // 150 becomes 150..150.
            if (sl->sl_min > v) sl->sl_min = v;
        } else {
            sl->sl_min = v;
            if (sl->sl_max < v) sl->sl_max = v;
        }
        // Needed even if the value stays, as SetValue then returns early while the thumb's place
        // depends on the range.
        InvalidateRect(hwnd, nullptr, FALSE);
        SetValue(hwnd, sl, sl->sl_value, true);
        return 1;
    }
    case ZSM_SETVALUE:
        if (!lp)
            return 0;
        // The silent flag drops only the notice; the buddy is still written.
        SetValue(hwnd, sl, *(const int32_t *)lp, !(wp & ZSV_SILENT));
        return 1;
    case ZSM_GETVALUE:
        return (LRESULT)&sl->sl_value;
    case ZSM_DISABLE:
    case ZBM_GREY:
        EnableWindow(hwnd, FALSE);
        return 1;
    case ZSM_ENABLE:
    case ZBM_ENABLE:
        EnableWindow(hwnd, TRUE);
        return 1;
    case ZCM_SETVALUETEXT: {
        double v;
        if (!ZidezParseNumber((const char *)lp, &v))
            return 0;
        SetValue(hwnd, sl, ClampToI32(v), true);
        return 1;
    }
    case ZPM_SETPICTURE:
        // Here lParam itself is the colour, not a pointer to a picture; the mask drops its top
        // byte.
        sl->sl_color = (COLORREF)lp & 0xFFFFFF;
        sl->sl_hasColor = true;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 1;

    case WM_LBUTTONDOWN:
        if (GetFocus() != hwnd && (GetWindowLongA(hwnd, GWL_STYLE) & WS_TABSTOP))
            SetFocus(hwnd);
        sl->sl_dragging = true;
        SetCapture(hwnd);
        // The casts keep the sign, since a captured pointer can lie left of or above the client
        // area: 65531 reads as -5.
        SetValue(hwnd, sl, ValueAt(hwnd, sl, (short)LOWORD(lp), (short)HIWORD(lp)), true);
        return 0;
    case WM_MOUSEMOVE:
        if (sl->sl_dragging)
            SetValue(hwnd, sl, ValueAt(hwnd, sl, (short)LOWORD(lp), (short)HIWORD(lp)), true);
        return 0;
    case WM_LBUTTONUP:
        if (sl->sl_dragging) {
            sl->sl_dragging = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        sl->sl_dragging = false;
        return 0;
    case WM_GETDLGCODE:
        // Without this a dialog would use the arrow keys to move the focus.
        return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
        // Held in 64 bits so that ten large steps cannot wrap before SetValue clamps. Keys count
        // from the current value, not from the step grid: 100 with step 7 goes down to 93.
        int64_t v = sl->sl_value, step = sl->sl_step;
        switch (wp) {
        case VK_LEFT: case VK_DOWN: v -= step; break;
        case VK_RIGHT: case VK_UP: v += step; break;
        case VK_PRIOR: v += 10 * step; break;
        case VK_NEXT: v -= 10 * step; break;
        case VK_HOME: v = sl->sl_min; break;
        case VK_END: v = sl->sl_max; break;
        default: return DefWindowProcA(hwnd, msg, wp, lp);
        }
        SetValue(hwnd, sl, v, true);
        return 0;
    }
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}
