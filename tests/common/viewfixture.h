// viewfixture.h - a test fixture with the program's frame, MDI client and
// one image edit window in this process, on a real (Xvfb) screen: image
// memory, spill file, display and master settings are set up once per
// test program; the helpers open an image window, fill it with a known
// pattern and read back what the view shows. Included by one test file
// per test program.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <thread>
#include <vector>
#include "imagestore/dispcache.h"
#include "imagestore/display.h"
#include "imagestore/disprows.h"
#include "imagestore/imgwin.h"
#include "imagestore/viewgeom.h"
#include "imagestore/vimage.h"
#include "imagestore/vimem.h"
#include "imagestore/virow.h"
#include "imagestore/vispill.h"
#include "imagestore/winpalette.h"
#include "imagestore/zoom.h"
#include "imagestore/zoomlevels.h"
#include "rastertools/rtstartup.h"
#include "rastertools/viewbuf.h"
#include "resources/resource.h"
#include "shell/frame.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/threaddata.h"

namespace {


std::vector<std::string> Boxes;

int RecordBox(PvHandle, const char *text, const char *, u32)
{
    Boxes.push_back(text ? text : "");
    return PV_IDOK;
}

// Pattern pixel of image column x, row y (B, G, R, alpha 0xFF).
u32 Pattern(u32 x, u32 y, u32 seed)
{
    u32 b = (x * 7 + seed) & 255, g = (y * 5 + seed * 3) & 255, r = ((x + y) * 3) & 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

class ImageViewTest : public ::testing::Test {
protected:
    inline static HWND frame;

    static void SetUpTestSuite() {
        AppInstance = GetModuleHandleA(nullptr);
        MessageBoxSeam = RecordBox;
        VILockCreate();
        ASSERT_GT(InitVIMemoryBudget(), 0);
        ASSERT_EQ(0, SpillFileCreate());
        ASSERT_EQ(1, DisplayInit());
        ASSERT_EQ(1, SettingsBlocksInit(1));
        ASSERT_EQ(1, ThreadRowBuffersAlloc());
        WNDCLASSA wc = {};
        wc.lpfnWndProc = FrameWndProc;
        wc.cbWndExtra = 16;   // as the program's frame: a status bar hangs at long 8
        wc.hInstance = AppInstance;
        wc.lpszClassName = "IMAGEVIEWTESTFRAME";
        RegisterClassA(&wc);
        DrawModeMenu = LoadMenuA(AppInstance, RES_DRAWMENU);
        PaintModeMenu = DrawModeMenu;
        WindowMenu = GetSubMenu(DrawModeMenu, DRAWMENU_WINDOW_POS);
        frame = CreateWindowA("IMAGEVIEWTESTFRAME", "t", WS_OVERLAPPEDWINDOW, 0, 0, 1000, 800,
                              nullptr, DrawModeMenu, AppInstance, nullptr);
        ASSERT_NE(nullptr, frame);
        FrameWindow = frame;
        ShowWindow(frame, SW_SHOW);
        UpdateWindow(frame);
        RECT r;
        GetClientRect(frame, &r);
        MoveWindow(MdiClientWindow, 0, 0, r.right, r.bottom, TRUE);
    }
    static void TearDownTestSuite() {
        DestroyWindow(frame);
        FrameWindow = nullptr;
        MdiClientWindow = nullptr;
        Pump();
        SettingsBlocksInit(0);
        ThreadRowBuffersFree();
        SpillFileDelete();
        DisplayShutdown();
    }
    void TearDown() override {
        if (child)
            SendMessageA(MdiClientWindow, WM_MDIDESTROY, (WPARAM)child, 0);
        Pump();
        EXPECT_TRUE(Boxes.empty()) << (Boxes.empty() ? "" : Boxes[0]);
        Boxes.clear();
    }

    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

    // Opens a w x h image window, RGB unless another depth and model are
    // given.
    void Open(int w, int h, i32 bits = 32, i32 bytes = 4, i32 model = COLOR_MODEL_RGB) {
        NewImageParams p = {};
        p.ni_width = w;
        p.ni_height = h;
        p.ni_resolution = 72;
        p.ni_pixelAspect = 100;
        p.ni_pixelAspectDen = 100;
        p.ni_bitsPerPixel = bits;
        p.ni_bytesPerPixel = bytes;
        p.ni_colorModel = model;
        child = NewImageWindow(frame, &p, SW_SHOW);
        ASSERT_NE(nullptr, child);
        view = ImageViewOfChild(child);
        vi = VIRecordFromWindow(view);
        ASSERT_NE(nullptr, vi);
        Pump();
    }

    // The inks of image column x, row y of a CMYK test image (C, M, Y, K,
    // then alpha 255).
    static void CmykInk(u32 x, u32 y, u8 *px) {
        px[0] = (u8)(x * 2); px[1] = (u8)(y * 2); px[2] = (u8)(x + y); px[3] = (u8)(x & 31); px[4] = 255;
    }

    // Opens a w x h CMYK image window (5 bytes a pixel) filled with CmykInk.
    void OpenCmyk(u32 w, u32 h) {
        Open((int)w, (int)h, 40, 5, COLOR_MODEL_CMYK);
        ASSERT_NE(nullptr, vi);
        std::vector<u8> row((size_t)w * 5);
        for (u32 y = 0; y < h; ++y) {
            for (u32 x = 0; x < w; ++x)
                CmykInk(x, y, &row[x * 5]);
            ASSERT_EQ(0, PutVIRow(child, row.data(), 0, w - 1, y, 0));
        }
    }

    void Write(u32 seed, u32 flags = 0) {
        std::vector<u32> row(vi->vi_width);
        for (u32 y = 0; y < vi->vi_height; ++y) {
            for (u32 x = 0; x < vi->vi_width; ++x)
                row[x] = Pattern(x, y, seed);
            ASSERT_EQ(0, PutVIRow(child, (const u8 *)row.data(), 0, vi->vi_width - 1, y, flags));
        }
    }

    // What the view's client area shows, top row first.
    std::vector<u32> Capture(int *w, int *h) {
        RECT r;
        GetClientRect(view, &r);
        *w = r.right;
        *h = r.bottom;
        HDC dc = GetDC(view);
        HDC mem = CreateCompatibleDC(dc);
        BITMAPINFO bmi = {};
        bmi.bmiHeader = { sizeof(BITMAPINFOHEADER), *w, -*h, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
        void *bits = nullptr;
        HBITMAP bm = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, bm);
        BitBlt(mem, 0, 0, *w, *h, dc, 0, 0, SRCCOPY);
        GdiFlush();
        std::vector<u32> out((u32 *)bits, (u32 *)bits + (size_t)*w * *h);
        SelectObject(mem, old);
        DeleteObject(bm);
        DeleteDC(mem);
        ReleaseDC(view, dc);
        for (u32 &p : out)
            p &= 0xFFFFFF;
        return out;
    }

    // The screen against the pattern through the view maps; `cube`
    // expects the dithered cube colours instead.
    void ExpectShows(u32 seed, bool cube = false) {
        int w, h;
        std::vector<u32> shot = Capture(&w, &h);
        int vw = vi->vi_viewRight + 1 < w ? vi->vi_viewRight + 1 : w;
        int vh = vi->vi_viewTop + 1 < h ? vi->vi_viewTop + 1 : h;
        ASSERT_GT(vw, 0);
        ASSERT_GT(vh, 0);
        int bad = 0;
        for (int y = 0; y < vh && bad < 5; ++y)
            for (int x = 0; x < vw && bad < 5; ++x) {
                u32 ix = vi->vi_columnMap[x], iy = vi->vi_rowMap[vi->vi_viewTop - y];
                u32 want = Pattern(ix, iy, seed) & 0xFFFFFF;
                if (cube) {
                    u8 px[4] = { (u8)want, (u8)(want >> 8), (u8)(want >> 16), 0 }, idx[4];
                    DitherRowToCube(px, idx, 4, x, 1, 1, y);
                    RGBQUAD c = CubeColorTable[idx[0]];
                    want = (u32)c.rgbRed << 16 | (u32)c.rgbGreen << 8 | c.rgbBlue;
                }
                u32 got = shot[(size_t)y * w + x];
                if (got != want) {
                    ADD_FAILURE() << "client " << x << "," << y << " image " << ix << "," << iy
                                  << ": got " << std::hex << got << " want " << want;
                    ++bad;
                }
            }
    }

    void Repaint(const RECT *r = nullptr) {
        InvalidateRect(view, r, FALSE);
        UpdateWindow(view);
    }

    HWND child = nullptr, view = nullptr;
    VirtualImage *vi = nullptr;
};

} // namespace
