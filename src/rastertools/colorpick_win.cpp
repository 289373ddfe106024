// colorpick_win.cpp - colour picking and swatches.
#include "rastertools/colorpick.h"
#include "zidez/zidez.h"
#include <vector>

int PickColor(HWND, ColorRec *, int)
{
    // The colour dialogs are not built yet: nothing is taken.
    return 2;
}

// The swatch goes to the picture box as a picture of its client size, so
// the control paints it again whenever it repaints.
void FillColorBox(HWND control, const ColorRec *color, int flags)
{
    if (!control || !color)
        return;
    RECT r;
    GetClientRect(control, &r);
    int w = r.right, h = r.bottom;
    if (w <= 0 || h <= 0)
        return;
    BYTE a = color->cr_alpha;
    uint32_t fill = (flags & 2) ? (uint32_t)a << 16 | (uint32_t)a << 8 | a
                                : (uint32_t)color->cr_red << 16 | (uint32_t)color->cr_green << 8 | color->cr_blue;
    std::vector<uint32_t> pixels((size_t)w * h, fill);
    if (flags & 1) {
        for (int x = 0; x < w; ++x) {
            pixels[x] = pixels[(size_t)(h - 1) * w + x] = 0;
            if (h > 2)
                pixels[(size_t)w + x] = pixels[(size_t)(h - 2) * w + x] = 0xFFFFFF;
        }
        for (int y = 0; y < h; ++y) {
            pixels[(size_t)y * w] = pixels[(size_t)y * w + w - 1] = 0;
            if (w > 2 && y > 0 && y < h - 1)
                pixels[(size_t)y * w + 1] = pixels[(size_t)y * w + w - 2] = 0xFFFFFF;
        }
    }
    PictureImage pic = {};
    pic.pi_format = PICFMT_BASE | PICFMT_TOPFIRST;
    pic.pi_pixels = pixels.data();
    pic.pi_bitsPerPixel = 32;
    pic.pi_width = w;
    pic.pi_height = h;
    SendMessageA(control, ZPM_SETPICTURE, 0, (LPARAM)&pic);
}
