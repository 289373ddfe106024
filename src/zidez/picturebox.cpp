// picturebox.cpp - "Picture Box Class": shows a copy of a 32-bit picture
// at its top-left corner, one pixel per pixel, and reports mouse presses,
// releases and moves to its parent with the point in lParam. While a button
// is held it keeps the mouse capture.
#include "zidez/zidez_internal.h"

#include <new>
#include <string.h>

struct PictureBox {
    uint32_t *pb_pixels;        // blue, green, red, 0; top row first
    int pb_width, pb_height;
    bool pb_left, pb_right;     // buttons held
    bool pb_releasing;          // we are giving up the capture ourselves
};

// Light left by one ink under black: the product of the two complements, scaled back to 0..255 and
// cut, not rounded. Ink 55 with black 155 gives 200 * 100 / 255 = 78; full black gives 0.
static uint8_t InkToLight(uint8_t ink, uint8_t black)
{
    return (uint8_t)((255 - ink) * (255 - black) / 255);
}

// Copies a picture record into the box; false (box unchanged) for a record
// that cannot be shown.
static bool TakePicture(PictureBox *pb, const PictureImage *pic)
{
    if (!pic || !pic->pi_pixels || pic->pi_bitsPerPixel != 32 ||
        pic->pi_width <= 0 || pic->pi_height <= 0)
        return false;
    // Widened before multiplying, so two large sides cannot wrap to a small count that passes the
    // limit.
    uint64_t count = (uint64_t)pic->pi_width * (uint64_t)pic->pi_height;
    if (count > ZPICTURE_MAX_PIXELS)
        return false;
    // The copy is allocated while the old picture is still in place, so a failed allocation leaves
    // the box as it was.
    uint32_t *copy = new (std::nothrow) uint32_t[count];
    if (!copy)
        return false;
    const uint32_t *src = (const uint32_t *)pic->pi_pixels;
    bool topFirst = (pic->pi_format & PICFMT_TOPFIRST) != 0;
    bool cmyk = (pic->pi_format & PICFMT_CMYK) != 0;
    size_t w = (size_t)pic->pi_width;
    for (int32_t row = 0; row < pic->pi_height; ++row) {
        // Source rows lie w pixels apart with no padding. A bottom-up record is flipped here: with
        // height 3, row 0 of the copy comes from source row 2.
        const uint32_t *s = src + (size_t)(topFirst ? row : pic->pi_height - 1 - row) * w;
        uint32_t *d = copy + (size_t)row * w;
        if (!cmyk) {
            for (size_t x = 0; x < w; ++x)
                d[x] = s[x] & 0xFFFFFF;
        } else {
            for (size_t x = 0; x < w; ++x) {
                uint32_t p = s[x];
                // From the low byte up the inks are yellow, magenta, cyan, black. The first three
                // each take away their opposite light, so they land in the blue, green and red
                // bytes in the same order.
                uint8_t y = (uint8_t)p, m = (uint8_t)(p >> 8), c = (uint8_t)(p >> 16),
                        k = (uint8_t)(p >> 24);
                d[x] = (uint32_t)InkToLight(y, k) | (uint32_t)InkToLight(m, k) << 8 |
                       (uint32_t)InkToLight(c, k) << 16;
            }
        }
    }
    delete[] pb->pb_pixels;
    pb->pb_pixels = copy;
    pb->pb_width = pic->pi_width;
    pb->pb_height = pic->pi_height;
    return true;
}

// The box is invalidated without erasing, so this has to cover the whole client area itself, with
// face colour wherever the picture does not reach.
static void Paint(HWND hwnd, PictureBox *pb, HDC dc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    if (!pb->pb_pixels) {
        FillRect(dc, &rc, face);
        char text[128];
        ZidezWindowText(hwnd, text, sizeof text);
        if (text[0]) {
            HFONT font = (HFONT)SendMessageA(GetParent(hwnd), WM_GETFONT, 0, 0);
            HGDIOBJ old = SelectObject(dc, font ? (HGDIOBJ)font : GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            DrawTextA(dc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            SelectObject(dc, old);
        }
        return;
    }
    // Draw in bands of the row-cache limit, top band first.
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = pb->pb_width;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    int band = ZidezRowCacheLimit();
    // A band of 0 rows would keep the loop below from ever advancing.
    if (band < 1) band = 1;
    int rows = pb->pb_height < rc.bottom ? pb->pb_height : rc.bottom;
    for (int top = 0; top < rows; top += band) {
        int n = rows - top < band ? rows - top : band;
        // The negative height marks the rows as top first, so each band can be handed over as a
        // small picture starting at its own first row. With 100 rows and a limit of 64 the bands
        // are 64 and 36 rows.
        bi.bmiHeader.biHeight = -n;   // top-down band
        SetDIBitsToDevice(dc, 0, top, (DWORD)pb->pb_width, (DWORD)n, 0, 0, 0, (UINT)n,
                          pb->pb_pixels + (size_t)top * (size_t)pb->pb_width, &bi, DIB_RGB_COLORS);
    }
    if (pb->pb_width < rc.right) {
        RECT r = { pb->pb_width, 0, rc.right, rc.bottom };
        FillRect(dc, &r, face);
    }
    // Stops at the picture's right edge, because the strip beside the picture already ran the full
    // height.
    if (rows < rc.bottom) {
        RECT r = { 0, rows, pb->pb_width < rc.right ? pb->pb_width : rc.right, rc.bottom };
        FillRect(dc, &r, face);
    }
}

static void Release(HWND hwnd, PictureBox *pb)
{
    if (!pb->pb_left && !pb->pb_right && GetCapture() == hwnd) {
        // ReleaseCapture sends WM_CAPTURECHANGED before it returns; the flag tells that handler
        // the loss is our own.
        pb->pb_releasing = true;
        ReleaseCapture();
        pb->pb_releasing = false;
    }
}

LRESULT CALLBACK PictureBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    PictureBox *pb = ZidezState<PictureBox>(hwnd);
    if (!pb && msg != WM_NCCREATE)
        return DefWindowProcA(hwnd, msg, wp, lp);

    switch (msg) {
    case WM_NCCREATE:
        pb = new (std::nothrow) PictureBox();
        if (!pb)
            return FALSE;
        ZidezSetState(hwnd, pb);
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_NCDESTROY:
        delete[] pb->pb_pixels;
        delete pb;
        ZidezSetState(hwnd, nullptr);
        return DefWindowProcA(hwnd, msg, wp, lp);

    case ZPM_SETPICTURE:
        if (!TakePicture(pb, (const PictureImage *)lp))
            return 0;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    case ZCM_SETVALUETEXT:
        SetWindowTextA(hwnd, lp ? (const char *)lp : "");
        InvalidateRect(hwnd, nullptr, FALSE);
        return 1;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
        InvalidateRect(hwnd, nullptr, FALSE);
        return r;
    }
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return ZidezPaintMessage(hwnd, msg, wp, pb, Paint);

    case WM_LBUTTONDOWN:
    // The second press of a double click can arrive as this message; counting it as a press keeps
    // it paired with its release.
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
        bool left = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
        (left ? pb->pb_left : pb->pb_right) = true;
        if (GetCapture() != hwnd)
            SetCapture(hwnd);
        // Comes last, since the parent may destroy the control while handling it and pb would then
        // be gone.
        ZidezNotifyWith(hwnd, left ? ZN_PICLDOWN : ZN_PICRDOWN, lp);
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        bool left = msg == WM_LBUTTONUP;
        (left ? pb->pb_left : pb->pb_right) = false;
        Release(hwnd, pb);
        ZidezNotifyWith(hwnd, left ? ZN_PICLUP : ZN_PICRUP, lp);
        return 0;
    }
    case WM_MOUSEMOVE:
        ZidezNotifyWith(hwnd, ZN_PICMOVE, lp);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture, so the button releases may not arrive here: both
        // buttons count as up and the parent gets one notice instead.
        if (!pb->pb_releasing && (HWND)lp != hwnd && (pb->pb_left || pb->pb_right)) {
            pb->pb_left = pb->pb_right = false;
            ZidezNotifyWith(hwnd, ZN_PICCAPTURELOST, 0);
        }
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}
