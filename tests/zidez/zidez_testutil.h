// zidez_testutil.h - what the Windows tests of ZIDEZ.DLL share: the loaded
// library and the resource module, a parent window that logs the
// notifications it receives, and rendering a control into memory.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "zidez/zidez.h"

// Gives the control tests their common ground: the library loaded once per process, a hidden
// parent, and ways to send input and read results. CreateTestParent ties a ParentLog to a window,
// TestParentProc records there the commands, system commands and menu openings that reach it, and
// tests read the log back. Mouse sends its messages synchronously, so the log is up to date when
// it returns. Render has the control paint into a bitmap, which makes its look testable without
// showing a window.
struct ZidezLibrary {
    HMODULE zl_dll = nullptr;
    HMODULE zl_res = nullptr;     // ZIDEZTEST.DLL: bitmap and caption-bar menus
    CrackCCMessageFn zl_crack = nullptr;
    EnableGroupButtonFn zl_group = nullptr;
    ZIDEZUpdateSystemColorsFn zl_colors = nullptr;
    SetCCRowCacheLimitFn zl_rows = nullptr;
};

// Loads the two libraries once per process.
inline const ZidezLibrary &Zidez()
{
    // The first caller runs the loading, and C++ makes other threads wait for it, so tests may
    // call this from a second thread. The libraries stay loaded until the process ends.
    static ZidezLibrary lib = [] {
        ZidezLibrary l;
        l.zl_dll = LoadLibraryA(ZIDEZ_DLL_NAME);
        l.zl_res = LoadLibraryA("ZIDEZTEST.DLL");
        // If the library is absent the function pointers stay null, and tests have to check before
        // they call through them.
        if (l.zl_dll) {
            // Going through void * avoids compiler warnings about casts between unlike function
            // types.
            l.zl_crack = (CrackCCMessageFn)(void *)GetProcAddress(l.zl_dll, "CrackCCMessage");
            l.zl_group = (EnableGroupButtonFn)(void *)GetProcAddress(l.zl_dll, "EnableGroupButton");
            l.zl_colors = (ZIDEZUpdateSystemColorsFn)(void *)GetProcAddress(l.zl_dll, "ZIDEZUpdateSystemColors");
            l.zl_rows = (SetCCRowCacheLimitFn)(void *)GetProcAddress(l.zl_dll, "SetCCRowCacheLimit");
        }
        return l;
    }();
    return lib;
}

// One WM_COMMAND taken apart: id from the low word of wParam, code from the high word. A menu
// choice has code 0 and lParam 0.
struct Note {
    int n_id;
    int n_code;
    LPARAM n_lParam;
};

// What a test parent saw.
struct ParentLog {
    std::vector<Note> pl_notes;            // WM_COMMAND from controls (lParam != 0) and menus
    std::vector<WPARAM> pl_sysCommands;    // WM_SYSCOMMAND (not passed on)
    std::vector<HMENU> pl_popups;          // WM_INITMENUPOPUP
    // Both callbacks run inside the window procedure, after the event has been logged, so they can
    // act while the control is still in the middle of its work.
    std::function<void(HWND parent, const Note &)> pl_onNote;
    std::function<void(HWND parent, HMENU popup)> pl_onPopup;

    int Count(int code) const
    {
        int n = 0;
        for (const Note &note : pl_notes)
            n += note.n_code == code;
        return n;
    }
    // The callbacks are kept; only what was recorded is dropped.
    void Clear() { pl_notes.clear(); pl_sysCommands.clear(); pl_popups.clear(); }
};

inline LRESULT CALLBACK TestParentProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    ParentLog *log = (ParentLog *)GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    // Messages sent while the window is being created arrive before the log is attached and go to
    // the default handling.
    if (log) {
        switch (msg) {
        case WM_COMMAND: {
            Note note = { LOWORD(wp), HIWORD(wp), lp };
            log->pl_notes.push_back(note);
            if (log->pl_onNote)
                log->pl_onNote(hwnd, note);
            return 0;
        }
        case WM_SYSCOMMAND:
            log->pl_sysCommands.push_back(wp);
            // Not passing it on matters for SC_CLOSE: the default handling would send WM_CLOSE and
            // destroy the window in mid-test.
            return 0;
        case WM_INITMENUPOPUP:
            log->pl_popups.push_back((HMENU)wp);
            if (log->pl_onPopup)
                log->pl_onPopup(hwnd, (HMENU)wp);
            return 0;
        }
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// A hidden top-level window whose notifications go to *log. Hidden, so
// that no real pointer movement reaches the controls under test.
inline HWND CreateTestParent(ParentLog *log, int width = 300, int height = 200,
                             DWORD style = WS_OVERLAPPEDWINDOW)
{
    // A class name can be registered only once per process, so the registration sits in the
    // initialiser of a static.
    static const char *cls = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = TestParentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        wc.lpszClassName = "ZidezTestParent";
        RegisterClassA(&wc);
        return "ZidezTestParent";
    }();
    HWND hwnd = CreateWindowExA(0, cls, "test", style, 10, 10, width, height, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    // The window keeps a bare pointer, so the log has to outlive it, including the messages sent
    // during DestroyWindow.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)log);
    return hwnd;
}

inline HWND CreateControl(const char *cls, const char *text, HWND parent, int id, int x, int y,
                          int w, int h, DWORD style = 0, HINSTANCE module = nullptr)
{
    // For a child window the menu argument is its id. The module defaults to the test program;
    // caption bars with menus are given the resource library.
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           (HMENU)(INT_PTR)id, module ? module : GetModuleHandleA(nullptr), nullptr);
}

// A control painted into memory (WM_PRINTCLIENT) as 32-bit pixels.
struct Rendering {
    int r_width = 0, r_height = 0;
    std::vector<uint32_t> r_pixels;      // 0x00RRGGBB, top row first

    COLORREF At(int x, int y) const
    {
        // There is no range check, so the point has to lie inside the control's client area.
        uint32_t p = r_pixels[(size_t)y * r_width + x];
        return RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
    }
    int CountColor(COLORREF c, const RECT &area) const
    {
        int n = 0;
        // Right and bottom are exclusive, as usual for a RECT: { 0, 0, 50, 20 } covers 1000
        // pixels.
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                n += At(x, y) == c;
        return n;
    }
};

inline Rendering Render(HWND control)
{
    Rendering r;
    RECT rc;
    GetClientRect(control, &rc);
    r.r_width = rc.right;
    r.r_height = rc.bottom;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = rc.right;
    // A negative height makes the bitmap top-down, so row 0 in memory is the top row, as At
    // expects.
    bi.bmiHeader.biHeight = -rc.bottom;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, dib);
    PatBlt(dc, 0, 0, rc.right, rc.bottom, BLACKNESS);
    SendMessageA(control, WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT);
    // GDI may queue drawing calls, and they have to be finished before the bits are read directly.
    GdiFlush();
    // Rows of 32-bit pixels need no padding, so width times height covers the bitmap exactly.
    r.r_pixels.assign((const uint32_t *)bits, (const uint32_t *)bits + (size_t)rc.right * rc.bottom);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    return r;
}

inline void Mouse(HWND control, UINT msg, int x, int y)
{
    // Only presses and double clicks carry a button flag. Moves and releases send 0, so a control
    // knows of a drag only from the press before it.
    WPARAM keys = (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) ? MK_LBUTTON
                : (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK) ? MK_RBUTTON : 0;
    SendMessageA(control, msg, keys, MAKELPARAM(x, y));
}

inline void Click(HWND control, int x, int y)
{
    Mouse(control, WM_LBUTTONDOWN, x, y);
    Mouse(control, WM_LBUTTONUP, x, y);
}

// Codes of the notifications logged so far, in order.
inline std::vector<int> Codes(const ParentLog &log)
{
    std::vector<int> codes;
    for (const Note &n : log.pl_notes)
        codes.push_back(n.n_code);
    return codes;
}

// Fixture: library loaded, one parent window per test.
class ZidezTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(Zidez().zl_dll, nullptr) << "ZIDEZ.DLL not found";
        ASSERT_NE(Zidez().zl_res, nullptr) << "ZIDEZTEST.DLL not found";
        parent = CreateTestParent(&log);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion in SetUp has failed, and then there may be no
        // parent.
        if (parent)
            DestroyWindow(parent);
    }
    ParentLog log;
    HWND parent = nullptr;
};
