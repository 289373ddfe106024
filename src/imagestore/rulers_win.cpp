// rulers_win.cpp - the ruler windows of an image edit window, the guides
// drawn over the view, and the mouse handling that drags guides and the
// rulers' origin.
#include "imagestore/guides.h"
#include "imagestore/grid.h"
#include "imagestore/guideblock.h"
#include "imagestore/rulerunits.h"
#include "imagestore/imgwin.h"
#include "imagestore/msg_imagestore.h"
#include "imagestore/viewgeom.h"
#include "rastertools/densitometer.h"
#include "shell/cmdids.h"
#include "shell/command.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/msgtable.h"
#include "shell/report.h"
#include "shell/tasks.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

// Runs the ruler windows beside an image view and the mouse work that creates, moves and removes
// guides or shifts the rulers' origin. A ruler's messages go from RulerWndProc through its record
// to RulerAnyProc, which paints or passes the event to RulerMouse; events of the view itself enter
// RulerMouse as source 0. Painting and dragging both work on the image's guides block,
// vi_guidesCopy, and guide changes are then copied over GlobalGuides. A drag lives in the single
// static Drag from button down to button up. Its feedback is drawn in XOR, so each line must be
// drawn a second time at the same place to vanish.
static const char RulerClassName[] = "ZOLRulerClass";
enum { RULER_HORZ = 100, RULER_VERT = 101, RULER_CORNER = 102 };

struct RulerWindowRecord;
typedef LRESULT (*RulerProcFn)(RulerWindowRecord *r, HWND w, UINT msg, WPARAM wp, LPARAM lp);
// One heap copy belongs to each ruler window and is kept in the window's extra bytes. RulersCreate
// stores it there, and WM_DESTROY deletes it.
struct RulerWindowRecord {
    u32 rw_id;                 // child id 100, 101, 102
    u32 rw_kind;               // 1 horizontal, 2 vertical, 3 corner
    RulerProcFn rw_proc;
};

static bool RulerClassDone;

// Breadth of the rulers in pixels. Layout, cursor marks and RulerThickness all take it from here,
// so they agree on where the view begins.
static int Thickness(void) { return GetSystemMetrics(SM_CXSIZE) + 1; }

// Guide colours are stored with red in the high byte, while a COLORREF has red in the low one:
// 0xFF8000 becomes 0x0080FF.
static COLORREF GuideColorRef(u32 rgb)
{
    return RGB((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
}

static VirtualImage *ChildRecord(HWND child)
{
    return child ? VIRecordFromWindow(child) : nullptr;
}

// ============================================================================
// { Ruler drawing
// ============================================================================

// The view's client origin in the ruler's client coordinates.
static POINT ViewOffset(const VirtualImage *vi, HWND ruler)
{
    POINT p = { 0, 0 };
    MapWindowPoints((HWND)vi->vi_viewWindow, ruler, &p, 1);
    return p;
}

// Collects the tick positions first, then draws them in two passes: the first draws every tick and
// finds the widest label, the second needs that width to leave out labels that would overlap.
static void RulerDraw(VirtualImage *vi, HDC dc, HWND ruler, const RulerWindowRecord *rec)
{
    if (!vi || !vi->vi_guidesCopy)
        return;
    const GuidesBlock *b = vi->vi_guidesCopy;
    const bool horz = rec->rw_id == RULER_HORZ;
    PvRect V;
    // Leaving here costs nothing, because no pen or font has been selected into the DC yet.
    if (!ViewImageRect(vi, &V))
        return;
    const i32 r = horz ? (i32)vi->vi_xResolution : (i32)vi->vi_yResolution;
    const POINT off = ViewOffset(vi, ruler);
    RECT rc;
    GetClientRect(ruler, &rc);
    const int cx = GetSystemMetrics(SM_CXSIZE);
    HGDIOBJ oldPen = SelectObject(dc, SysColorPens[COLOR_WINDOWTEXT]);
    // The vertical ruler turns its text by 900 tenths of a degree, so labels read upwards along
    // the ruler.
    HFONT font = CreateFontA(cx - cx / 2, 0, horz ? 0 : 900, horz ? 0 : 900, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH, "ARIAL");
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(horz ? COLOR_BTNTEXT : COLOR_WINDOWTEXT));
    SetTextAlign(dc, TA_CENTER | TA_TOP);
    SetTextCharacterExtra(dc, 1);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    const i32 pixels = horz ? V.right - V.left + 1 : V.bottom - V.top + 1;
    const i32 S = RulerSpanUnits(b->gd_rulerUnits, pixels, r);
    int u = RulerUnitIndex(b->gd_rulerUnits);
    if (u < 0)
        u = 0;
    // The origin in the ruler's current unit, x for the horizontal ruler and y for the vertical.
    // Ticks are spaced from it, so a label shows the tick's value minus o.
    const i32 o = b->gd_originU[u][horz ? 0 : 1];
    RECT vr;
    GetClientRect((HWND)vi->vi_viewWindow, &vr);
    i32 largest = 100;
    const i32 A = (horz ? vr.right : vr.bottom) - 2;
    const i32 s = RulerChooseStep(S, A, &largest);
    // The values whose image position lies in V on the ruler's axis.
    struct Tick { i32 value, at; };
    std::vector<Tick> ticks;
    const i32 lo = horz ? V.left : V.top, hi = horz ? V.right : V.bottom;
    const i32 total = RulerSpanUnits(b->gd_rulerUnits, (i32)(horz ? vi->vi_width : vi->vi_height), r);
    // Range of step numbers k for which o + k * s covers the whole image, with spare steps at both
    // ends because the division truncates towards zero. With o = 100, s = 10 and total = 500, k
    // runs from -12 to 42, that is values -20 to 520; the tests in the loop drop what lies outside
    // the view.
    const i64 kLo = ((i64)-o - s) / s - 1, kHi = ((i64)total - o + s) / s + 1;
    for (i64 k = kLo; k <= kHi; ++k) {
        i64 value = o + k * s;
        // The value was computed in 64 bits; this keeps the casts to i32 below from overflowing.
        if (value < -2000000000 || value > 2000000000)
            continue;
        i32 pos = RulerUnitsToPixels(b, (i32)value, r);
        // Image rows count from the bottom, so a value measured from the top is mirrored: in an
        // image 1000 high, 0 becomes row 999.
        if (!horz && b->gd_rulerTopOrigin)
            pos = (i32)vi->vi_height - pos - 1;
        if (pos < lo || pos > hi)
            continue;
        PvPoint ip = horz ? PvPoint{ pos, V.top } : PvPoint{ V.left, pos };
        PvPoint c;
        if (!ImageToWindowPointInViewYUp(vi, &ip, &c))
            continue;
        // Ticks are kept in the ruler's own client coordinates, hence the offset of the view.
        ticks.push_back({ (i32)value, horz ? c.x + off.x : c.y + off.y });
    }
    // The ticks come in increasing values: on the vertical ruler from the
    // top of the view down when the origin is at the top, from the bottom
    // up otherwise, and the labels' overlap test walks the same way.
    const bool down = !horz && b->gd_rulerTopOrigin;
    const i32 full = cx / 2;
    i32 M = 0;
    char label[32];
    for (const Tick &t : ticks) {
        i32 L = RulerTickLength(t.value - o, s, largest, full);
        if (horz) {
            MoveToEx(dc, t.at, rc.bottom - 2, nullptr);
            LineTo(dc, t.at, rc.bottom - 2 - L);
        } else {
            MoveToEx(dc, rc.right - 2, t.at, nullptr);
            LineTo(dc, rc.right - 2 - L, t.at);
        }
        // Only multiples of the largest step carry a label. M ends as the widest label plus one
        // average character, which serves as the gap.
        if ((t.value - o) % largest == 0) {
            RulerLabel(b->gd_rulerUnits, t.value - o, label, sizeof label);
            SIZE sz = {};
            GetTextExtentPoint32A(dc, label, (int)std::strlen(label), &sz);
            M = std::max<i32>(M, sz.cx + tm.tmAveCharWidth);
        }
    }
    bool first = true;
    i32 prev = 0;
    SelectObject(dc, SysColorPens[COLOR_ACTIVECAPTION]);
    for (const Tick &t : ticks) {
        if ((t.value - o) % largest != 0)
            continue;
        bool draw = first;
        if (!first) {
            // Each label is taken as M wide and centred on its tick, so it must start beyond the
            // end of the last one drawn. With M = 31 and prev = 100 that one ends at 116, and the
            // next tick must be at 132 or later.
            if (horz || down)
                draw = t.at - M / 2 > prev + M - M / 2;
            else
                draw = t.at + M - M / 2 < prev - M / 2;
        }
        if (!draw)
            continue;
        first = false;
        prev = t.at;
        RulerLabel(b->gd_rulerUnits, t.value - o, label, sizeof label);
        if (horz) {
            MoveToEx(dc, t.at, rc.bottom - 2, nullptr);
            LineTo(dc, t.at, rc.bottom - 2 - full);
            TextOutA(dc, t.at, 0, label, (int)std::strlen(label));
        } else {
            MoveToEx(dc, rc.right - 2, t.at, nullptr);
            LineTo(dc, rc.right - 2 - full, t.at);
            TextOutA(dc, 0, t.at, label, (int)std::strlen(label));
        }
    }
    // Painting has wiped the cursor mark, so one inverting pass at the stored position brings it
    // back. No point is given, which leaves the stored position unchanged.
    RulerCursorMarks(vi, dc, nullptr, horz ? 4 : 8);
    // The font must be out of the DC before it can be deleted.
    if (oldFont)
        SelectObject(dc, oldFont);
    if (font)
        DeleteObject(font);
    SelectObject(dc, oldPen);
}

// Kind 1 gets only the top and bottom edges, kind 2 only left and right, and the corner, kind 3,
// all four.
static void RulerEdges(HDC dc, HWND w, u32 kind)
{
    RECT rc;
    GetClientRect(w, &rc);
    HGDIOBJ old = SelectObject(dc, SysColorPens[COLOR_BTNHIGHLIGHT]);
    if (kind != 2) {                        // top
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, rc.right, 0);
    }
    if (kind != 1) {                        // left
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, 0, rc.bottom);
    }
    SelectObject(dc, SysColorPens[COLOR_WINDOWFRAME]);
    if (kind != 2) {                        // bottom
        MoveToEx(dc, 0, rc.bottom - 1, nullptr);
        LineTo(dc, rc.right, rc.bottom - 1);
    }
    if (kind != 1) {                        // right
        MoveToEx(dc, rc.right - 1, 0, nullptr);
        LineTo(dc, rc.right - 1, rc.bottom);
    }
    SelectObject(dc, old);
}

static LRESULT RulerPaint(RulerWindowRecord *r, HWND w)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RulerEdges(dc, w, r->rw_kind);
    VirtualImage *vi = ChildRecord(GetParent(w));
    if (vi && r->rw_kind != 3)
        RulerDraw(vi, dc, w, r);
    EndPaint(w, &ps);
    return 0;
}

// Zero from RulerMouse means the event was used; with any other result the message goes on to the
// default procedure.
static LRESULT RulerAnyProc(RulerWindowRecord *r, HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT)
        return RulerPaint(r, w);
    if (ChildRecord(GetParent(w))) {
        // Indexed by ruler kind. The horizontal ruler yields horizontal guides (source 2) and the
        // vertical ruler vertical ones (source 1), so the first two are exchanged.
        static const int source[4] = { 0, 2, 1, 3 };
        if (RulerMouse(w, msg, wp, lp, source[r->rw_kind & 3]) == 0)
            return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

static LRESULT CALLBACK RulerWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    RulerWindowRecord *r = (RulerWindowRecord *)GetWindowLongPtrA(w, 0);
    // The slot is empty while CreateWindowA is still running and again after WM_DESTROY, so
    // messages at those times take the default path.
    if (!r)
        return DefWindowProcA(w, msg, wp, lp);
    switch (msg) {
    case WM_DESTROY:
        // Clear the slot before the record goes, since the window still receives messages after
        // WM_DESTROY.
        SetWindowLongPtrA(w, 0, 0);
        delete r;
        return 0;
    case WM_SETCURSOR: {
        VirtualImage *vi = ChildRecord(GetParent(w));
        if (vi && vi->vi_busyMutex && IsMutexBusy((HANDLE)vi->vi_busyMutex)) {
            SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
            // A nonzero result ends the cursor handling, so the wait cursor stays while the
            // image's mutex is busy.
            return 1;
        }
        break;
    }
    case WM_PAINT: case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
        return r->rw_proc(r, w, msg, wp, lp);
    }
    return DefWindowProcA(w, msg, wp, lp);
}

static void RulerClassUnregister(void)
{
    UnregisterClassA(RulerClassName, AppInstance);
}

// } Ruler drawing

// ============================================================================
// { Ruler windows
// ============================================================================

void RulersCreate(HWND child)
{
    if (!RulerClassDone) {
        WNDCLASSA wc = {};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = RulerWndProc;
        // Room for the record pointer that RulerWndProc reads at offset 0.
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.hInstance = AppInstance;
        wc.hIcon = LoadIconA(AppInstance, MAKEINTRESOURCEA(1));
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = RulerClassName;
        if (!RegisterClassA(&wc)) {
            MessageBoxF(nullptr, nullptr, 0, Msg(MSG_RULER_CLASS_FAILED), RulerClassName);
            return;
        }
        RulerClassDone = true;
        std::atexit(RulerClassUnregister);
    }
    static const RulerWindowRecord kinds[3] = {
        { RULER_HORZ, 1, RulerAnyProc }, { RULER_VERT, 2, RulerAnyProc }, { RULER_CORNER, 3, RulerAnyProc },
    };
    for (const RulerWindowRecord &k : kinds) {
        if (GetDlgItem(child, (int)k.rw_id))
            continue;
        RulerWindowRecord *r = new (std::nothrow) RulerWindowRecord(k);
        if (!r)
            return;
        HWND w = CreateWindowA(RulerClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, child,
                               (HMENU)(INT_PTR)k.rw_id, AppInstance, nullptr);
        if (!w) {
            // The pointer has not reached the window's slot yet, so the window procedure cannot
            // have freed the record.
            delete r;
            return;
        }
        SetWindowLongPtrA(w, 0, (LONG_PTR)r);
    }
}

// Bits 1, 2 and 4 of flags choose the horizontal ruler, the vertical ruler and the corner; 16
// leaves out the moving and 8 the redrawing.
int RulersLayout(HWND child, int flags)
{
    if (!GetDlgItem(child, RULER_HORZ))
        RulersCreate(child);
    HWND rulers[3] = { GetDlgItem(child, RULER_HORZ), GetDlgItem(child, RULER_VERT), GetDlgItem(child, RULER_CORNER) };
    const int T = Thickness();
    RECT rc;
    GetClientRect(child, &rc);
    const int W = rc.right, H = rc.bottom;
    if (!(flags & 16)) {
        // With a breadth of 19 and a client area of 400 by 300, the horizontal ruler becomes 381
        // by 19 at (19, 0) and the vertical one 19 by 281 at (0, 19). Lengths stop at zero when
        // the child is smaller than the corner.
        if ((flags & 1) && rulers[0])
            MoveWindow(rulers[0], T, 0, W - T > 0 ? W - T : 0, T, FALSE);
        if ((flags & 2) && rulers[1])
            MoveWindow(rulers[1], 0, T, T, H - T > 0 ? H - T : 0, FALSE);
        if ((flags & 4) && rulers[2])
            MoveWindow(rulers[2], 0, 0, T, T, FALSE);
    }
    if (!(flags & 8))
        for (int i = 0; i < 3; ++i)
            if ((flags & (1 << i)) && rulers[i])
                RedrawWindow(rulers[i], nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return 1;
}

// Brings the ruler windows into line with the image's VIVIEW_RULERS flag, which the caller must
// have set beforehand.
void RulersShow(HWND child)
{
    VirtualImage *vi = ChildRecord(child);
    if (!vi)
        return;
    if (!(vi->vi_viewFlags & VIVIEW_RULERS)) {
        for (int id : { RULER_HORZ, RULER_VERT, RULER_CORNER })
            if (HWND w = GetDlgItem(child, id))
                DestroyWindow(w);
    } else {
        RulersCreate(child);
    }
    RECT rc;
    GetClientRect(child, &rc);
    // The child's size has not changed, so Windows would send no WM_SIZE by itself; this one lets
    // the child lay out its contents with or without the rulers.
    SendMessageA(child, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
}

// Adds the rulers' breadth to both sizes and returns 1, or leaves them alone and returns 0 when
// the image has its rulers off. A null image counts as having rulers.
int RulerThickness(const VirtualImage *vi, int *width, int *height)
{
    if (vi && !(vi->vi_viewFlags & VIVIEW_RULERS))
        return 0;
    const int T = Thickness();
    *width += T;
    *height += T;
    return 1;
}

// Bits 4, 8 and 64 choose the horizontal ruler, the vertical ruler and the corner, and 128 paints
// at once instead of waiting for WM_PAINT. These are not the bits RulersLayout takes.
void RulersRedraw(VirtualImage *vi, int flags)
{
    if (!RulersShownRecord(vi) || !vi->vi_viewWindow)
        return;
    HWND child = GetParent((HWND)vi->vi_viewWindow);
    static const struct { int bit, id; } which[] = { { 4, RULER_HORZ }, { 8, RULER_VERT }, { 64, RULER_CORNER } };
    for (auto wh : which)
        if (flags & wh.bit)
            if (HWND w = GetDlgItem(child, wh.id)) {
                InvalidateRect(w, nullptr, TRUE);
                if (flags & 128)
                    UpdateWindow(w);
            }
}

// Moves the marks that show the pointer's place on the rulers, bit 4 for the horizontal and 8 for
// the vertical one. Without a dc it borrows one from each ruler and gives it back.
void RulerCursorMarks(VirtualImage *vi, HDC dc, const POINT *point, int flags)
{
    if (!RulersShownRecord(vi) || !vi->vi_viewWindow)
        return;
    GuidesBlock *b = vi->vi_guidesCopy;
    HWND child = GetParent((HWND)vi->vi_viewWindow);
    for (int axis = 0; axis < 2; ++axis) {
        if (!(flags & (axis == 0 ? 4 : 8)))
            continue;
        HWND ruler = GetDlgItem(child, axis == 0 ? RULER_HORZ : RULER_VERT);
        if (!ruler)
            continue;
        HDC d = dc ? dc : GetDC(ruler);
        if (!d)
            continue;
        const POINT off = ViewOffset(vi, ruler);
        const int T = Thickness();
        // Drawing the same line twice in this mode restores the pixels, so the old mark can be
        // removed without repainting the ruler.
        int oldRop = SetROP2(d, R2_NOTXORPEN);
        HGDIOBJ oldPen = SelectObject(d, SysColorPens[COLOR_WINDOWTEXT]);
        // Stored in the view's client coordinates, with -1 for no mark; line adds the offset to
        // the ruler.
        i32 &marker = axis == 0 ? b->gd_markerX : b->gd_markerY;
        auto line = [&](i32 at) {
            if (axis == 0) {
                MoveToEx(d, at + off.x, 0, nullptr);
                LineTo(d, at + off.x, T);
            } else {
                MoveToEx(d, 0, at + off.y, nullptr);
                LineTo(d, T, at + off.y);
            }
        };
        // With a point this removes the old mark before the new one is stored and drawn; without
        // one, after a repaint, it puts the mark back.
        if (marker != -1)
            line(marker);
        if (point) {
            marker = axis == 0 ? point->x : point->y;
            line(marker);
        }
        SelectObject(d, oldPen);
        SetROP2(d, oldRop);
        if (!dc)
            ReleaseDC(ruler, d);
    }
}

// } Ruler windows

// ============================================================================
// { Guides over the view and their mouse handling
// ============================================================================

void GuidesDraw(VirtualImage *vi, const RECT *clip)
{
    if (!GuidesShown(vi) || !vi->vi_viewWindow)
        return;
    const GuidesBlock *b = vi->vi_guidesCopy;
    ViewLines lines;
    // ViewLinesEnd is called only after a successful begin, also when there is no visible image
    // rectangle.
    if (!ViewLinesBegin(vi, (b->gd_flags & RULERF_XOR) != 0, GuideColorRef(b->gd_guidesColor), clip, &lines))
        return;
    HDC dc = lines.vl_dc;
    RECT rc;
    GetClientRect(lines.vl_view, &rc);
    PvRect V;
    if (ViewImageRect(vi, &V)) {
        i32 pos[GUIDES_MAX];
        int n = GuidesClientPositions(vi, b, &V, 0, pos, GUIDES_MAX);
        for (int i = 0; i < n; ++i) {
            MoveToEx(dc, pos[i], 0, nullptr);
            LineTo(dc, pos[i], rc.bottom);
        }
        n = GuidesClientPositions(vi, b, &V, 1, pos, GUIDES_MAX);
        for (int i = 0; i < n; ++i) {
            MoveToEx(dc, 0, pos[i], nullptr);
            LineTo(dc, rc.right, pos[i]);
        }
    }
    ViewLinesEnd(&lines);
}

// State of the one drag that can be under way. The kind is nonzero from an accepted button down
// until button up, and gd_inside tells whether any move so far fell on the image.
struct GuideDrag {
    int gd_kind;               // 0 none, 1 vertical, 2 horizontal, 3 origin
    bool gd_moved, gd_inside;
    int gd_index;              // GUIDE_NONE none
    POINT gd_last;             // last feedback point; x -1 none
    RECT gd_view;              // the view's client rectangle
    PvPoint gd_start;          // image point where it began
    int gd_source;
};
static GuideDrag Drag = { 0, false, false, GUIDE_NONE, { -1, -1 }, {}, {}, 0 };

// Inverts one line across the view, so a second call with the same point, rectangle and colour
// removes it. Uses the image's own view DC if there is one, and releases only a DC it fetched
// itself.
static void GuideLineFeedback(VirtualImage *vi, POINT p, const RECT &r, u32 colour, int kind)
{
    HWND view = (HWND)vi->vi_viewWindow;
    HDC dc = vi->vi_viewDC ? (HDC)vi->vi_viewDC : GetDC(view);
    if (!dc)
        return;
    int rop = SetROP2(dc, R2_XORPEN);
    HPEN pen = CreatePen(PS_SOLID, 1, GuideColorRef(colour));
    HGDIOBJ old = SelectObject(dc, pen);
    if (kind == 1) {
        MoveToEx(dc, p.x, r.top, nullptr);
        LineTo(dc, p.x, r.bottom);
    } else {
        MoveToEx(dc, r.left, p.y, nullptr);
        LineTo(dc, r.right, p.y);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
    SetROP2(dc, rop);
    if (!vi->vi_viewDC)
        ReleaseDC(view, dc);
}

// Works like GuideLineFeedback, but with both lines through the point, for dragging the origin.
static void GuideCrossFeedback(VirtualImage *vi, POINT p, const RECT &r)
{
    HWND view = (HWND)vi->vi_viewWindow;
    HDC dc = vi->vi_viewDC ? (HDC)vi->vi_viewDC : GetDC(view);
    if (!dc)
        return;
    int rop = SetROP2(dc, R2_XORPEN);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, r.left, p.y, nullptr);
    LineTo(dc, r.right, p.y);
    MoveToEx(dc, p.x, r.top, nullptr);
    LineTo(dc, p.x, r.bottom);
    SelectObject(dc, old);
    DeleteObject(pen);
    SetROP2(dc, rop);
    if (!vi->vi_viewDC)
        ReleaseDC(view, dc);
}

// Chooses the shape from Drag.gd_kind, so the kind must still be set when a line is to be removed.
static void Feedback(VirtualImage *vi, POINT p)
{
    if (Drag.gd_kind == 3)
        GuideCrossFeedback(vi, p, Drag.gd_view);
    else
        GuideLineFeedback(vi, p, Drag.gd_view, vi->vi_guidesCopy->gd_guidesColor, Drag.gd_kind);
}

// Invalidates the client column or row of a guide at image position g.
static void InvalidateGuide(VirtualImage *vi, int axis, i32 g)
{
    PvRect V;
    if (!ViewImageRect(vi, &V))
        return;
    PvPoint ip = axis == 0 ? PvPoint{ g, V.top } : PvPoint{ V.left, g };
    PvPoint c;
    if (!ImageToWindowPointInViewYUp(vi, &ip, &c))
        return;
    HWND view = (HWND)vi->vi_viewWindow;
    RECT rc;
    GetClientRect(view, &rc);
    RECT r = axis == 0 ? RECT{ c.x, 0, c.x + 1, rc.bottom } : RECT{ 0, c.y, rc.right, c.y + 1 };
    InvalidateRect(view, &r, FALSE);
}

// Copies the whole block, not only the guides, so it belongs after the last change to the image's
// block.
static void CopyOverGlobal(const VirtualImage *vi)
{
    GlobalGuides = *vi->vi_guidesCopy;
}

// Takes the origin in image pixels and stores it in all four units. At 300 dpi, x = 150 gives 50
// hundredths of an inch, 127 tenths of a millimetre and 360 tenths of a point.
static void SetOrigin(VirtualImage *vi, PvPoint p)
{
    GuidesBlock *b = vi->vi_guidesCopy;
    const double rx = vi->vi_xResolution ? vi->vi_xResolution : 300, ry = vi->vi_yResolution ? vi->vi_yResolution : 300;
    const double per[4] = { 0, 100, 254, 720 };
    b->gd_originU[0][0] = p.x;
    b->gd_originU[0][1] = p.y;
    for (int u = 1; u < 4; ++u) {
        b->gd_originU[u][0] = RoundHalfAway(p.x / rx * per[u]);
        b->gd_originU[u][1] = RoundHalfAway(p.y / ry * per[u]);
    }
    // Without flags this copies the origin in the current unit into gd_rulerOrigin, so it has to
    // follow the loop.
    RulerConvertUnits(b, 0);
}

// Handles one mouse event, with source 0 for the view, 1 for the vertical ruler, 2 for the
// horizontal one and 3 for the corner. Returns 0 when the event was used and 1 when the caller
// should carry on with it.
int RulerMouse(HWND window, UINT msg, WPARAM, LPARAM lp, int source)
{
    VirtualImage *vi = source ? ChildRecord(GetParent(window)) : VIRecordFromWindow(window);
    if (!RulersShownRecord(vi) || !vi->vi_viewWindow)
        return 1;
    if (msg != WM_MOUSEMOVE && msg != WM_LBUTTONDOWN && msg != WM_LBUTTONUP && msg != WM_LBUTTONDBLCLK)
        return 1;
    GuidesBlock *b = vi->vi_guidesCopy;
    HWND view = (HWND)vi->vi_viewWindow;
    POINT client;
    // A ruler's lp is relative to the ruler, so the pointer's screen position is converted to the
    // view instead. In the view the casts to short keep negative coordinates, which occur while
    // the mouse is captured.
    if (source) {
        GetCursorPos(&client);
        ScreenToClient(view, &client);
    } else {
        client = { (short)LOWORD(lp), (short)HIWORD(lp) };
    }
    PvPoint vp = { client.x, vi->vi_viewTop - client.y }, image;
    const bool haveImage = WindowToImagePointInView(vi, &vp, &image) != nullptr;
    // When magnified, one image pixel covers several client pixels; going back from the image
    // point makes the feedback jump from pixel to pixel.
    if (haveImage && (vi->vi_zoomX.num > vi->vi_zoomX.den || vi->vi_zoomY.num > vi->vi_zoomY.den)) {
        PvPoint c;
        ImageToWindowPointYUp(vi, &image, &c);
        client = { c.x, c.y };
    }
    switch (msg) {
    case WM_MOUSEMOVE:
        if (!Drag.gd_kind)
            return 1;
        if (source) {
            // Over a ruler the view gets no mouse moves of its own: the
            // densitometer and the ruler marks follow the drag from here.
            DensitometerUpdate(vi, &DensitometerSet, MAKELPARAM(client.x, client.y));
            RulerCursorMarks(vi, nullptr, &client, 12);
        }
        // Remove the previous line before drawing the next; x = -1 means none is on the screen.
        if (Drag.gd_last.x != -1)
            Feedback(vi, Drag.gd_last);
        if (haveImage) {
            Feedback(vi, client);
            Drag.gd_inside = true;
            Drag.gd_last = client;
        } else {
            Drag.gd_last = { -1, -1 };
        }
        Drag.gd_moved = true;
        return 0;
    case WM_LBUTTONDOWN:
        Drag.gd_moved = Drag.gd_inside = false;
        Drag.gd_index = GUIDE_NONE;
        if (source == 1 || source == 2) {
            i32 count = source == 1 ? b->gd_vertCount : b->gd_horzCount;
            if (count >= GUIDES_MAX)
                return 1;
            // A new guide is to take the first free slot, but the count grows only on release, so
            // an abandoned drag leaves the list as it was.
            Drag.gd_index = count;
            Drag.gd_kind = source;
        } else if (source == 3) {
            Drag.gd_kind = 3;
        } else {
            if ((b->gd_flags & RULERF_LOCKED) || !haveImage)
                return 1;
            u32 hit = GuideHitTest(vi, b, &image);
            if ((hit & 0xFFFF) == GUIDE_NONE)
                return 1;
            // The hit holds the kind in its high word and the slot in its low word: 0x20003 is
            // horizontal guide 3.
            Drag.gd_kind = (int)(hit >> 16);
            Drag.gd_index = (int)(hit & 0xFFFF);
            Drag.gd_start = image;
            if (Drag.gd_kind == 1)
                Drag.gd_start.x = b->gd_vert[Drag.gd_index];
            else
                Drag.gd_start.y = b->gd_horz[Drag.gd_index];
        }
        Drag.gd_source = source;
        // With the mouse captured, moves and the release keep coming to this window even when the
        // pointer leaves it, so a drag begun on a ruler keeps its source.
        SetCapture(window);
        Drag.gd_last = { -1, -1 };
        // Kept for the whole drag, so lines are removed with the same ends they were drawn with.
        GetClientRect(view, &Drag.gd_view);
        return 0;
    case WM_LBUTTONUP: {
        if (!Drag.gd_kind)
            return 1;
        ReleaseCapture();
        const int kind = Drag.gd_kind;
        Drag.gd_kind = 0;
        // A click without movement changes nothing and adds no guide.
        if (!Drag.gd_moved)
            return 0;
        if (kind == 3) {
            if (Drag.gd_last.x != -1)
                GuideCrossFeedback(vi, Drag.gd_last, Drag.gd_view);
            PvPoint o = { 0, 0 };
            // A drag that never touched the image puts the origin back to (0, 0). One that did but
            // ended outside leaves the origin alone.
            if (Drag.gd_inside) {
                if (!haveImage)
                    return 0;
                o = image;
                if (b->gd_rulerTopOrigin)
                    o.y = (i32)vi->vi_height - o.y - 1;
            }
            SetOrigin(vi, o);
            RulersRedraw(vi, 4 | 8);
            return 0;
        }
        if (Drag.gd_index == GUIDE_NONE)
            return 0;
        // Feedback reads the kind from Drag, so it is set again just long enough to remove the
        // last line.
        Drag.gd_kind = kind;
        if (Drag.gd_last.x != -1)
            Feedback(vi, Drag.gd_last);
        Drag.gd_kind = 0;
        const int axis = kind - 1;
        i32 *slots = axis == 0 ? b->gd_vert : b->gd_horz;
        i32 &count = axis == 0 ? b->gd_vertCount : b->gd_horzCount;
        const bool fromView = Drag.gd_source == 0;
        // Read before the slot is overwritten, since the view must also be repainted where the
        // guide used to be.
        const i32 old = fromView ? slots[Drag.gd_index] : 0;
        if (haveImage) {
            slots[Drag.gd_index] = axis == 0 ? image.x : image.y;
            if (!fromView)
                ++count;
            // GUIDE_FREE follows the last used slot as long as there is room. With two guides, a
            // new one goes to slot 2, the count becomes 3 and slot 3 is marked free.
            if (count < GUIDES_MAX)
                slots[count] = GUIDE_FREE;
        } else {
            if (fromView)
                GuideRemove(b, axis, Drag.gd_index);
            else if (count < GUIDES_MAX)
                slots[count] = GUIDE_FREE;
        }
        CopyOverGlobal(vi);
        if (fromView)
            InvalidateGuide(vi, axis, old);
        if (haveImage)
            InvalidateGuide(vi, axis, axis == 0 ? image.x : image.y);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (source == 3) {
            FrameCommand(view, WM_COMMAND, CMD_VIEW_RULERS, 0);
            return 0;
        }
        if (source == 1 || source == 2) {
            const bool horzGuide = source == 2;
            if ((horzGuide ? b->gd_horzCount : b->gd_vertCount) >= GUIDES_MAX)
                return 0;
            // Tells the dialog which direction belongs to the ruler that was clicked.
            if (horzGuide)
                b->gd_flags |= RULERF_SETHORZ;
            else
                b->gd_flags &= ~(u32)RULERF_SETHORZ;
            if (SetGuideDialog(view, b) != 1)
                return 0;
            i32 n = horzGuide ? b->gd_horzCount : b->gd_vertCount;
            if (n > 0)
                InvalidateGuide(vi, horzGuide ? 1 : 0, horzGuide ? b->gd_horz[n - 1] : b->gd_vert[n - 1]);
            CopyOverGlobal(vi);
            return 0;
        }
        if ((b->gd_flags & RULERF_LOCKED) || !haveImage)
            return 1;
        {
            u32 hit = GuideHitTest(vi, b, &image);
            if ((hit & 0xFFFF) == GUIDE_NONE)
                return 1;
            const int axis = (int)(hit >> 16) - 1, index = (int)(hit & 0xFFFF);
            // The position is needed for the repaint and must be read before GuideRemove changes
            // the list.
            const i32 g = axis == 0 ? b->gd_vert[index] : b->gd_horz[index];
            GuideRemove(b, axis, index);
            InvalidateGuide(vi, axis, g);
            CopyOverGlobal(vi);
        }
        return 0;
    }
    return 1;
}

// } Guides over the view

int GlobalRulersOn(void) { return GlobalGuides.gd_rulerState == RULER_ON; }
int GlobalGridOn(void) { return GlobalGrid.gs_state == GRID_ON; }
