// bitmapbutton.cpp - "Bitmap Button Class": a push button that shows a
// bitmap resource named by its window text (or the text itself), can be
// latched pressed, and reports press (1000), click end (1002, 1003) and
// double click (5) to its parent.
#include "zidez/zidez_internal.h"

#include <new>

struct BitmapButton {
    HINSTANCE bb_module;        // module whose bitmap resources the text names
    HBITMAP bb_resource;        // loaded from the module (owned)
    HBITMAP bb_given;           // set by ZBM_SETPICTURE (the caller's)
    LONG bb_colorGen;           // colour generation bb_resource was loaded for
    bool bb_latched;
    bool bb_tracking;           // mouse held down on the button
    bool bb_pushed;             // drawn down while tracking (pointer inside)
    bool bb_keyDown;            // space held
    char bb_valueText[32];
};

// The button greys of a picture of more than 256 colours follow the 3-D
// system colours, as the loader maps them in pictures with a colour table:
// the light grey ground becomes the button face, so the picture sits on
// the face instead of in a grey square.
static void MapButtonGreys(HBITMAP pic)
{
    BITMAP bm = {};
    if (!GetObjectA(pic, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return;
    const struct { uint32_t grey; int sysColor; } Greys[] = {
        { 0xC0C0C0, COLOR_3DFACE }, { 0x808080, COLOR_3DSHADOW }, { 0xDFDFDF, COLOR_3DLIGHT },
    };
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    const size_t n = (size_t)bm.bmWidth * bm.bmHeight;
    uint32_t *px = new (std::nothrow) uint32_t[n];
    HDC dc = GetDC(nullptr);
    if (px && GetDIBits(dc, pic, 0, (UINT)bm.bmHeight, px, &bi, DIB_RGB_COLORS) == bm.bmHeight) {
        bool changed = false;
        for (size_t i = 0; i < n; ++i)
            for (const auto &g : Greys)
                if ((px[i] & 0xFFFFFF) == g.grey) {
                    const COLORREF c = GetSysColor(g.sysColor);   // 0x00BBGGRR; the pixels are 0x00RRGGBB
                    px[i] = (uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 | GetBValue(c);
                    changed = true;
                    break;
                }
        if (changed)
            SetDIBits(dc, pic, 0, (UINT)bm.bmHeight, px, &bi, DIB_RGB_COLORS);
    }
    ReleaseDC(nullptr, dc);
    delete[] px;
}

static void LoadResourcePicture(HWND hwnd, BitmapButton *bb)
{
    if (bb->bb_resource) {
        DeleteObject(bb->bb_resource);
        bb->bb_resource = nullptr;
    }
    char name[128];
    ZidezWindowText(hwnd, name, sizeof name);
    bb->bb_colorGen = ZidezColorGeneration();
    if (!name[0])
        return;
    HINSTANCE tries[3] = { bb->bb_module, nullptr, GetModuleHandleA(nullptr) };
    if (HWND parent = GetParent(hwnd))
        tries[1] = (HINSTANCE)GetWindowLongPtrA(parent, GWLP_HINSTANCE);
    for (HINSTANCE inst : tries) {
        if (!inst)
            continue;
        // Greys of small-palette pictures follow the 3-D system colours.
        bb->bb_resource = (HBITMAP)LoadImageA(inst, name, IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS);
        if (bb->bb_resource) {
            MapButtonGreys(bb->bb_resource);
            return;
        }
    }
}

static HBITMAP Picture(const BitmapButton *bb)
{
    return bb->bb_given ? bb->bb_given : bb->bb_resource;
}

// The ink of a picture for its greyed look: a monochrome bitmap, black
// where the picture is dark, white where it is light (its background, the
// face of its tile). Greying a colour picture directly would compare each
// pixel with white only, and a picture on a grey or coloured ground would
// come out as one solid block.
static HBITMAP InkMask(HDC dc, HBITMAP pic, int w, int h)
{
    enum { INK_BELOW = 160 };   // luminance 0..255 under which a pixel is ink
    if (w <= 0 || h <= 0)
        return nullptr;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;   // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    const size_t stride = ((size_t)w + 15) / 16 * 2;   // monochrome rows are word-aligned
    uint32_t *px = new (std::nothrow) uint32_t[(size_t)w * h];
    uint8_t *bits = new (std::nothrow) uint8_t[stride * h]();
    HBITMAP mask = nullptr;
    if (px && bits && GetDIBits(dc, pic, 0, (UINT)h, px, &bi, DIB_RGB_COLORS) == h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = px[(size_t)y * w + x];
                const unsigned b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
                if ((r * 30 + g * 59 + b * 11) / 100 >= INK_BELOW)
                    bits[(size_t)y * stride + x / 8] |= (uint8_t)(0x80 >> (x % 8));
            }
        mask = CreateBitmap(w, h, 1, 1, bits);
    }
    delete[] px;
    delete[] bits;
    return mask;
}

static void Paint(HWND hwnd, BitmapButton *bb, HDC dc)
{
    if (bb->bb_colorGen != ZidezColorGeneration())
        LoadResourcePicture(hwnd, bb);
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool down = bb->bb_pushed || bb->bb_latched;
    bool enabled = IsWindowEnabled(hwnd) != FALSE;

    FillRect(dc, &rc, GetSysColorBrush(down && !bb->bb_pushed ? COLOR_3DLIGHT : COLOR_BTNFACE));
    int shift = down ? 1 : 0;

    HBITMAP pic = Picture(bb);
    BITMAP bm = {};
    if (pic && GetObjectA(pic, sizeof bm, &bm)) {
        int x = (rc.right - bm.bmWidth) / 2 + shift;
        int y = (rc.bottom - bm.bmHeight) / 2 + shift;
        if (enabled) {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, pic);
            BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        } else if (HBITMAP ink = InkMask(dc, pic, bm.bmWidth, bm.bmHeight)) {
            DrawStateA(dc, nullptr, nullptr, (LPARAM)ink, 0, x, y, bm.bmWidth, bm.bmHeight,
                       DST_BITMAP | DSS_DISABLED);
            DeleteObject(ink);
        }
    } else {
        char text[128];
        ZidezWindowText(hwnd, text, sizeof text);
        HFONT font = (HFONT)SendMessageA(GetParent(hwnd), WM_GETFONT, 0, 0);
        HGDIOBJ oldFont = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        RECT tr = rc;
        OffsetRect(&tr, shift, shift);
        if (enabled) {
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            DrawTextA(dc, text, -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        } else {
            OffsetRect(&tr, 1, 1);
            SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
            DrawTextA(dc, text, -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            OffsetRect(&tr, -1, -1);
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            DrawTextA(dc, text, -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        SelectObject(dc, oldFont);
    }

    // The edge goes over the picture: a picture as tall or as wide as the
    // button leaves the button's outline whole.
    RECT edge = rc;
    DrawEdge(dc, &edge, down ? BDR_SUNKENOUTER | BDR_SUNKENINNER : EDGE_RAISED, BF_RECT);

    if (bb->bb_valueText[0]) {
        HFONT font = ZidezCreateSmallFont(rc.bottom / 3, false);
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        RECT tr = rc;
        InflateRect(&tr, -2, -2);
        OffsetRect(&tr, shift, shift);
        DrawTextA(dc, bb->bb_valueText, -1, &tr, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }

    if (GetFocus() == hwnd) {
        RECT fr = rc;
        InflateRect(&fr, -3, -3);
        DrawFocusRect(dc, &fr);
    }
}

static void Redraw(HWND hwnd)
{
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

// A click ended on the button: apply the latch style, then tell the parent.
static void FinishClick(HWND hwnd, BitmapButton *bb)
{
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    if (style & ZBS_TOGGLE)
        bb->bb_latched = !bb->bb_latched;
    else if (style & ZBS_RADIO)
        bb->bb_latched = true;
    Redraw(hwnd);
    if (ZidezNotify(hwnd, ZN_GROUPSTATE))
        ZidezNotify(hwnd, ZN_CLICKED);
}

static void EndTracking(HWND hwnd, BitmapButton *bb)
{
    bb->bb_tracking = false;
    bb->bb_pushed = false;
    if (GetCapture() == hwnd)
        ReleaseCapture();
}

LRESULT CALLBACK BitmapButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    BitmapButton *bb = ZidezState<BitmapButton>(hwnd);
    if (!bb && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wp, lp);

    switch (msg) {
    case WM_NCCREATE: {
        bb = new (std::nothrow) BitmapButton();
        if (!bb)
            return FALSE;
        bb->bb_module = ZidezCreatorInstance(hwnd, (const CREATESTRUCTA *)lp);
        ZidezSetState(hwnd, bb);
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    case WM_CREATE:
        LoadResourcePicture(hwnd, bb);
        return 0;
    case WM_NCDESTROY:
        if (bb->bb_resource)
            DeleteObject(bb->bb_resource);
        delete bb;
        ZidezSetState(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wp, lp);

    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
        LoadResourcePicture(hwnd, bb);
        InvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case WM_SYSCOLORCHANGE:
        LoadResourcePicture(hwnd, bb);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return ZidezPaintMessage(hwnd, msg, wp, bb, Paint);
    case WM_ENABLE:
        if (!wp && bb->bb_tracking)
            EndTracking(hwnd, bb);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (msg == WM_KILLFOCUS && bb->bb_keyDown) {
            bb->bb_keyDown = false;
            bb->bb_pushed = false;
        }
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;

    case ZBM_SETPICTURE: {
        HBITMAP old = bb->bb_given;
        bb->bb_given = (HBITMAP)(wp ? wp : (WPARAM)lp);
        InvalidateRect(hwnd, nullptr, FALSE);
        return (LRESULT)old;
    }
    case ZBM_LATCH:
    case ZBM_RELEASE: {
        bool was = bb->bb_latched;
        bb->bb_latched = msg == ZBM_LATCH;
        if (was != bb->bb_latched)
            InvalidateRect(hwnd, nullptr, FALSE);
        return was;
    }
    case ZBM_GREY:
    case ZSM_DISABLE:
        EnableWindow(hwnd, FALSE);
        return 1;
    case ZBM_ENABLE:
    case ZSM_ENABLE:
        EnableWindow(hwnd, TRUE);
        return 1;
    case ZCM_SETVALUETEXT:
        bb->bb_valueText[0] = 0;
        if (lp)
            lstrcpynA(bb->bb_valueText, (const char *)lp, sizeof bb->bb_valueText);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    case BM_GETIMAGE:
        // The picture the button shows (0 when it shows its text instead).
        return wp == IMAGE_BITMAP ? (LRESULT)Picture(bb) : 0;
    case BM_GETCHECK:
        return bb->bb_latched ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        bb->bb_latched = wp == BST_CHECKED;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case BM_CLICK:
        // A click by program: the same notices as a click by the mouse.
        if (IsWindowEnabled(hwnd) && !bb->bb_tracking && ZidezNotify(hwnd, ZN_PRESSED))
            FinishClick(hwnd, bb);
        return 0;
    case BM_GETSTATE:
        return (bb->bb_latched ? BST_CHECKED : 0) | (bb->bb_pushed ? BST_PUSHED : 0) |
               (GetFocus() == hwnd ? BST_FOCUS : 0);

    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (bb->bb_tracking)
            return 0;
        bb->bb_tracking = true;
        bb->bb_pushed = true;
        SetCapture(hwnd);
        Redraw(hwnd);
        ZidezNotify(hwnd, msg == WM_LBUTTONDOWN ? ZN_PRESSED : ZN_DBLCLK);
        return 0;
    case WM_MOUSEMOVE:
        if (bb->bb_tracking) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            POINT pt = { (short)LOWORD(lp), (short)HIWORD(lp) };
            bool inside = PtInRect(&rc, pt) != FALSE;
            if (inside != bb->bb_pushed) {
                bb->bb_pushed = inside;
                Redraw(hwnd);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (bb->bb_tracking) {
            bool inside = bb->bb_pushed;
            EndTracking(hwnd, bb);
            if (inside)
                FinishClick(hwnd, bb);
            else
                Redraw(hwnd);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Someone else took the mouse (a screen pick, a menu): the press
        // ends without a click.
        if (bb->bb_tracking && (HWND)lp != hwnd) {
            bb->bb_tracking = false;
            bb->bb_pushed = false;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;

    case WM_GETDLGCODE:
        return DLGC_BUTTON;
    case WM_KEYDOWN:
        if (wp == VK_SPACE && !bb->bb_keyDown && !bb->bb_tracking) {
            bb->bb_keyDown = true;
            bb->bb_pushed = true;
            Redraw(hwnd);
            ZidezNotify(hwnd, ZN_PRESSED);
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wp == VK_SPACE && bb->bb_keyDown) {
            bb->bb_keyDown = false;
            bb->bb_pushed = false;
            FinishClick(hwnd, bb);
            return 0;
        }
        break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}
