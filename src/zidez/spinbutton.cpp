// spinbutton.cpp - "Spin Button Class": a number box with up and down
// arrows. Its text "min max step [buddy]" gives the range; without a buddy
// it shows the value in an edit of its own. Integer mode keeps an i32,
// decimal mode a double shown with a set number of decimals. The value is
// kept within the range; changes are written to the edit and notified
// (1001), and the end of an arrow press that changed it is notified (1002).
#include "zidez/zidez_internal.h"

#include <new>
#include <math.h>
#include <stdio.h>

enum { SpinEditId = 1, SpinTimerId = 1, SpinFirstDelay = 400, SpinRepeatDelay = 80 };

struct SpinButton {
    double sp_value, sp_min, sp_max, sp_step;
    int32_t sp_intValue;        // the value as answered in integer mode
    int sp_decimals;
    bool sp_decimal;            // decimal mode
    int sp_buddy;               // id of a sibling edit, 0: own edit
    HWND sp_edit;               // own edit, or null
    WNDPROC sp_editProc;        // the own edit's procedure (subclassed)
    int sp_held;                // arrow held: +1 up, -1 down, 0 none
    bool sp_heldChanged;        // the held arrow changed the value
    bool sp_writing;            // writing the edit: ignore its change notice
};

static int ArrowWidth(HWND hwnd, const SpinButton *sp)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (!sp->sp_edit)
        return rc.right;
    int w = rc.bottom * 2 / 3;
    if (w < 9) w = 9;
    if (w > rc.right) w = rc.right;
    return w;
}

static void FormatValue(const SpinButton *sp, double v, char *text, size_t size)
{
    if (sp->sp_decimal)
        snprintf(text, size, "%.*f", sp->sp_decimals, v);
    else
        snprintf(text, size, "%ld", (long)lround(v));
}

static double Clamp(const SpinButton *sp, double v)
{
    if (v < sp->sp_min) v = sp->sp_min;
    if (v > sp->sp_max) v = sp->sp_max;
    return v;
}

static int32_t AsI32(double v)
{
    if (v < -2147483647.0) return -2147483647;
    if (v > 2147483647.0) return 2147483647;
    return (int32_t)lround(v);
}

static double ToMode(const SpinButton *sp, double v)
{
    if (sp->sp_decimal)
        return v;
    return (double)AsI32(v);
}

static HWND ShowingEdit(HWND hwnd, const SpinButton *sp)
{
    if (sp->sp_edit)
        return sp->sp_edit;
    if (sp->sp_buddy)
        return GetDlgItem(GetParent(hwnd), sp->sp_buddy);
    return nullptr;
}

static void WriteText(HWND hwnd, SpinButton *sp, bool force)
{
    HWND edit = ShowingEdit(hwnd, sp);
    if (!edit)
        return;
    char text[64];
    FormatValue(sp, sp->sp_value, text, sizeof text);
    char now[64];
    ZidezWindowText(edit, now, sizeof now);
    if (!force) {
        double shown;
        if (ZidezParseNumber(now, &shown) && shown == sp->sp_value)
            return;
    }
    if (lstrcmpA(now, text) == 0)
        return;
    sp->sp_writing = true;
    SetWindowTextA(edit, text);
    sp->sp_writing = false;
}

// Sets the value (clamped, in the current mode). writeText: show it in the
// edit; answers false when the control was destroyed during the notice.
static bool SetValue(HWND hwnd, SpinButton *sp, double v, bool notify, bool writeText)
{
    v = Clamp(sp, ToMode(sp, v));
    bool changed = v != sp->sp_value;
    sp->sp_value = v;
    sp->sp_intValue = AsI32(v);
    if (writeText)
        WriteText(hwnd, sp, false);
    if (changed && notify)
        return ZidezNotify(hwnd, ZN_VALUECHANGED);
    return true;
}

static double RoundToDecimals(const SpinButton *sp, double v)
{
    if (!sp->sp_decimal)
        return v;
    double scale = pow(10.0, sp->sp_decimals);
    return round(v * scale) / scale;
}

static bool Step(HWND hwnd, SpinButton *sp, int direction)
{
    double before = sp->sp_value;
    double v = RoundToDecimals(sp, sp->sp_value + direction * sp->sp_step);
    bool alive = SetValue(hwnd, sp, v, true, true);
    if (alive && sp->sp_value != before)
        sp->sp_heldChanged = true;
    return alive;
}

// Reads a number from pointer lParam in the current mode.
static bool ReadArg(const SpinButton *sp, LPARAM lp, double *v)
{
    if (!lp)
        return false;
    *v = sp->sp_decimal ? *(const double *)lp : (double)*(const int32_t *)lp;
    return isfinite(*v) != 0;
}

static void ApplyRange(HWND hwnd, SpinButton *sp)
{
    if (sp->sp_max < sp->sp_min)
        sp->sp_max = sp->sp_min;
    SetValue(hwnd, sp, sp->sp_value, true, true);
    InvalidateRect(hwnd, nullptr, FALSE);
}

static void ReadText(SpinButton *sp, const char *text)
{
    ZidezRangeText rt = { 0, 100, 1, 0, -1, 0 };
    ZidezParseRangeText(text, &rt);
    sp->sp_min = rt.rt_min;
    sp->sp_max = rt.rt_max;
    sp->sp_step = rt.rt_step;
    sp->sp_buddy = rt.rt_buddy;
    sp->sp_decimal = rt.rt_decimals >= 0;
    sp->sp_decimals = rt.rt_decimals > 0 ? (rt.rt_decimals > 9 ? 9 : rt.rt_decimals) : 0;
    if (!sp->sp_decimal) {
        sp->sp_min = ToMode(sp, sp->sp_min);
        sp->sp_max = ToMode(sp, sp->sp_max);
        sp->sp_step = ToMode(sp, sp->sp_step);
        if (sp->sp_step < 1) sp->sp_step = 1;
    }
}

static void Layout(HWND hwnd, SpinButton *sp)
{
    if (!sp->sp_edit)
        return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    MoveWindow(sp->sp_edit, 0, 0, rc.right - ArrowWidth(hwnd, sp), rc.bottom, TRUE);
}

static void Paint(HWND hwnd, SpinButton *sp, HDC dc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    int aw = ArrowWidth(hwnd, sp);
    RECT arrows = { rc.right - aw, 0, rc.right, rc.bottom };
    int mid = rc.bottom / 2;
    RECT up = { arrows.left, 0, arrows.right, mid };
    RECT down = { arrows.left, mid, arrows.right, rc.bottom };
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    bool atMax = sp->sp_value >= sp->sp_max, atMin = sp->sp_value <= sp->sp_min;
    UINT base = enabled ? 0 : DFCS_INACTIVE;
    DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP | base |
                     (sp->sp_held > 0 ? DFCS_PUSHED : 0) | (atMax ? DFCS_INACTIVE : 0));
    DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN | base |
                     (sp->sp_held < 0 ? DFCS_PUSHED : 0) | (atMin ? DFCS_INACTIVE : 0));
    if (arrows.left > 0) {
        RECT rest = { 0, 0, arrows.left, rc.bottom };
        FillRect(dc, &rest, GetSysColorBrush(COLOR_WINDOW));
    }
}

static void EndHold(HWND hwnd, SpinButton *sp)
{
    if (!sp->sp_held)
        return;
    sp->sp_held = 0;
    KillTimer(hwnd, SpinTimerId);
    if (GetCapture() == hwnd)
        ReleaseCapture();
    InvalidateRect(hwnd, nullptr, FALSE);
    if (sp->sp_heldChanged) {
        sp->sp_heldChanged = false;
        ZidezNotify(hwnd, ZN_GROUPSTATE);
    }
}

static LRESULT CALLBACK SpinEditProc(HWND edit, UINT msg, WPARAM wp, LPARAM lp)
{
    HWND spin = GetParent(edit);
    SpinButton *sp = ZidezState<SpinButton>(spin);
    if (!sp)
        return DefWindowProcA(edit, msg, wp, lp);
    WNDPROC old = sp->sp_editProc;
    if (msg == WM_KEYDOWN) {
        int dir = 0;
        switch (wp) {
        case VK_UP: dir = 1; break;
        case VK_DOWN: dir = -1; break;
        case VK_PRIOR: dir = 10; break;
        case VK_NEXT: dir = -10; break;
        }
        if (dir) {
            Step(spin, sp, dir);
            return 0;
        }
    } else if (msg == WM_GETDLGCODE) {
        return CallWindowProcA(old, edit, msg, wp, lp) | DLGC_WANTARROWS;
    }
    return CallWindowProcA(old, edit, msg, wp, lp);
}

// The own edit changed: take a complete number within the range at once;
// anything else waits until the edit loses the focus.
static void EditChanged(HWND hwnd, SpinButton *sp, bool final)
{
    char text[64];
    ZidezWindowText(sp->sp_edit, text, sizeof text);
    double v;
    if (!ZidezParseNumber(text, &v)) {
        if (final)
            WriteText(hwnd, sp, true);
        return;
    }
    // While typing, a value below the range may still grow into it: it
    // waits. One above a range that starts at 0 or more only grows with
    // more digits: it counts as the top at once (the text stays until the
    // edit is left), so the owner sees the value it will get.
    if (!final && v < sp->sp_min)
        return;
    if (!final && v > sp->sp_max && (sp->sp_max < 0 || sp->sp_min < 0))
        return;
    if (SetValue(hwnd, sp, v, true, final) && final)
        WriteText(hwnd, sp, true);
}

LRESULT CALLBACK SpinButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    SpinButton *sp = ZidezState<SpinButton>(hwnd);
    if (!sp && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wp, lp);

    switch (msg) {
    case WM_NCCREATE: {
        sp = new (std::nothrow) SpinButton();
        if (!sp)
            return FALSE;
        ReadText(sp, ZidezCreateName(lp));
        sp->sp_value = sp->sp_min;
        sp->sp_intValue = AsI32(sp->sp_min);
        ZidezSetState(hwnd, sp);
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    case WM_CREATE: {
        if (!sp->sp_buddy) {
            const CREATESTRUCTA *cs = (const CREATESTRUCTA *)lp;
            // The dialog's Tab key reaches the own edit through the box.
            DWORD tab = (cs->style & WS_TABSTOP) ? WS_TABSTOP : 0;
            SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
            sp->sp_edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL |
                                          ES_RIGHT | tab, 0, 0, 0, 0, hwnd,
                                          (HMENU)(INT_PTR)SpinEditId, cs->hInstance, nullptr);
            if (!sp->sp_edit)
                return -1;
            HFONT font = (HFONT)SendMessageA(GetParent(hwnd), WM_GETFONT, 0, 0);
            if (font)
                SendMessageA(sp->sp_edit, WM_SETFONT, (WPARAM)font, 0);
            sp->sp_editProc = (WNDPROC)SetWindowLongPtrA(sp->sp_edit, GWLP_WNDPROC,
                                                         (LONG_PTR)SpinEditProc);
            Layout(hwnd, sp);
            WriteText(hwnd, sp, true);
        }
        return 0;
    }
    case WM_NCDESTROY:
        delete sp;
        ZidezSetState(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_DESTROY:
        KillTimer(hwnd, SpinTimerId);
        if (sp->sp_edit && sp->sp_editProc)
            SetWindowLongPtrA(sp->sp_edit, GWLP_WNDPROC, (LONG_PTR)sp->sp_editProc);
        return 0;
    case WM_SIZE:
        Layout(hwnd, sp);
        return 0;
    case WM_SETFONT:
        if (sp->sp_edit)
            SendMessageA(sp->sp_edit, WM_SETFONT, wp, lp);
        return 0;

    // The text of a spin button is its value (so GetDlgItemInt reads it);
    // setting a text with two or more numbers sets the range instead.
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        char text[64];
        FormatValue(sp, sp->sp_value, text, sizeof text);
        int len = lstrlenA(text);
        if (msg == WM_GETTEXTLENGTH)
            return len;
        if (!wp || !lp)
            return 0;
        lstrcpynA((char *)lp, text, (int)wp);
        return lstrlenA((char *)lp);
    }
    case WM_SETTEXT: {
        ZidezRangeText rt = { sp->sp_min, sp->sp_max, sp->sp_step, 0, -1, 0 };
        ZidezParseRangeText((const char *)lp, &rt);
        if (rt.rt_count >= 2) {
            ReadText(sp, (const char *)lp);
            ApplyRange(hwnd, sp);
        } else if (rt.rt_count == 1) {
            SetValue(hwnd, sp, rt.rt_min, true, true);
        }
        return TRUE;
    }
    case EM_SETSEL:
    case EM_GETSEL:
    case EM_LIMITTEXT:
    case EM_SETREADONLY:
        return sp->sp_edit ? SendMessageA(sp->sp_edit, msg, wp, lp) : 0;
    case WM_SETFOCUS:
        if (sp->sp_edit)
            SetFocus(sp->sp_edit);
        return 0;
    case WM_ENABLE:
        if (sp->sp_edit)
            EnableWindow(sp->sp_edit, (BOOL)wp);
        if (!wp)
            EndHold(hwnd, sp);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_COMMAND:
        if ((HWND)lp == sp->sp_edit && sp->sp_edit && !sp->sp_writing) {
            if (HIWORD(wp) == EN_CHANGE)
                EditChanged(hwnd, sp, false);
            else if (HIWORD(wp) == EN_KILLFOCUS)
                EditChanged(hwnd, sp, true);
        }
        return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        // Let the dialog colour the own edit as it colours its other edits.
        return SendMessageA(GetParent(hwnd), msg, wp, lp);

    case ZSM_SETMAX:
    case ZSM_SETMIN: {
        double v;
        if (!ReadArg(sp, lp, &v))
            return 0;
        v = ToMode(sp, v);
        if (msg == ZSM_SETMAX) {
            sp->sp_max = v;
            if (sp->sp_min > v) sp->sp_min = v;
        } else {
            sp->sp_min = v;
            if (sp->sp_max < v) sp->sp_max = v;
        }
        ApplyRange(hwnd, sp);
        return 1;
    }
    case ZSM_SETVALUE: {
        double v;
        if (!ReadArg(sp, lp, &v))
            return 0;
        SetValue(hwnd, sp, v, !(wp & ZSV_SILENT), true);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    }
    case ZSM_GETVALUE:
        return sp->sp_decimal ? (LRESULT)&sp->sp_value : (LRESULT)&sp->sp_intValue;
    case ZSM_INTMODE:
    case ZSM_DECIMALMODE: {
        bool decimal = msg == ZSM_DECIMALMODE;
        if (decimal == sp->sp_decimal)
            return 1;
        sp->sp_decimal = decimal;
        if (decimal) {
            if (sp->sp_decimals == 0)
                sp->sp_decimals = 2;
        } else {
            sp->sp_min = ToMode(sp, sp->sp_min);
            sp->sp_max = ToMode(sp, sp->sp_max);
            sp->sp_step = ToMode(sp, sp->sp_step);
            if (sp->sp_step < 1) sp->sp_step = 1;
        }
        WriteText(hwnd, sp, true);
        ApplyRange(hwnd, sp);
        return 1;
    }
    case ZSM_SETDECIMALS: {
        int n = (int)lp;
        if (n < 0) n = 0;
        if (n > 9) n = 9;
        sp->sp_decimals = n;
        WriteText(hwnd, sp, true);
        return 1;
    }
    case ZSM_SETSTEP: {
        double v;
        if (!ReadArg(sp, lp, &v) || v <= 0)
            return 0;
        sp->sp_step = sp->sp_decimal ? v : (ToMode(sp, v) < 1 ? 1 : ToMode(sp, v));
        return 1;
    }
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
        SetValue(hwnd, sp, v, true, true);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    }

    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return ZidezPaintMessage(hwnd, msg, wp, sp, Paint);

    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        int x = (short)LOWORD(lp), y = (short)HIWORD(lp);
        RECT rc;
        GetClientRect(hwnd, &rc);
        if (x < rc.right - ArrowWidth(hwnd, sp) || sp->sp_held)
            return 0;
        if (sp->sp_edit && GetFocus() != sp->sp_edit)
            SetFocus(sp->sp_edit);
        sp->sp_held = y < rc.bottom / 2 ? 1 : -1;
        sp->sp_heldChanged = false;
        SetCapture(hwnd);
        SetTimer(hwnd, SpinTimerId, SpinFirstDelay, nullptr);
        InvalidateRect(hwnd, nullptr, FALSE);
        Step(hwnd, sp, sp->sp_held);
        return 0;
    }
    case WM_TIMER:
        if (wp == SpinTimerId && sp->sp_held) {
            SetTimer(hwnd, SpinTimerId, SpinRepeatDelay, nullptr);
            Step(hwnd, sp, sp->sp_held);
        }
        return 0;
    case WM_LBUTTONUP:
        EndHold(hwnd, sp);
        return 0;
    case WM_CAPTURECHANGED:
        if ((HWND)lp != hwnd)
            EndHold(hwnd, sp);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}
