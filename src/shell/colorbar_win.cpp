// colorbar_win.cpp - the colour bar window ("PALETTEBARCLASS"): two arrow
// buttons and a picture box of palette patches; a click on a patch makes
// it the tool colour (Ctrl: background, Alt: second colour).
#include "shell/colorbar.h"
#include "rastertools/colorpick.h"
#include "shell/cmdids.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/framehelp.h"
#include "shell/report.h"
#include "shell/settings.h"
#include "shell/statusbar.h"
#include "shell/threaddata.h"
#include "shell/zidezlink.h"
#include "zidez/zidez.h"
#include <vector>

// Paints a strip of palette patches as one picture in a child box and turns clicks on it into
// colour changes. ShowPaletteBar creates or destroys the bar, and LayoutPaletteBar places it and
// redraws the strip. Clicks reach PaletteBarWndProc, which passes them on to ScrollPaletteBar or
// PaletteBarPick. Drawing, scrolling and picking share PaletteFirstVisible and
// PaletteVisibleCount, and DrawPaletteBar must have run first, because it sets the count that
// limits scrolling.
static const char PaletteBarClass[] = "PALETTEBARCLASS";
HWND PaletteBarWindow;
static HWND LeftArrow, RightArrow, PaletteBarBox;

static void CheckBarMenus(bool on)
{
    UINT state = MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED);
    if (DrawModeMenu)
        CheckMenuItem(DrawModeMenu, 6507, state);
    // Both handles may name the same menu, which then needs only one call.
    if (PaintModeMenu && PaintModeMenu != DrawModeMenu)
        CheckMenuItem(PaintModeMenu, 6507, state);
}

static void DrawPaletteBar(HWND box, i32 *first)
{
    if (!box)
        return;
    RECT r;
    GetClientRect(box, &r);
    i32 h = r.bottom > 0 ? (i32)r.bottom : (i32)PALETTE_BAR_HEIGHT;
    // The fit may move *first as well as count patches. In a box 604 wide with h 18, a first of
    // 250 leaves 6 patches, so it is pulled back to 222 and 34 are shown, the last one cut after
    // 10 pixels.
    i32 visible = PaletteBarFit(first, r.right, h);
    // Stored before the early returns below, so the scroll limit follows the box width even when
    // nothing can be drawn.
    PaletteVisibleCount = visible;
    SettingsBlock *s = ThreadSettings();
    if (!s)
        s = MasterSettings;
    if (!s)
        return;
    std::vector<u32> px;
    try {
        px.assign((size_t)visible * h * h, 0);
    } catch (...) {
        // Without memory the function sends no new picture, and the exception does not escape into
        // the window procedure.
        return;
    }
    bool cmyk = ColorDisplayModel() == COLOR_MODEL_CMYK;
    i32 w = visible * h;
    for (i32 i = 0; i < visible; ++i) {
        // The index stays within 255 because PaletteBarFit never returns more than 256 - *first.
        const ColorRec &c = s->sb_palette.pt_colors[*first + i];
        // CMYK fills all four bytes with yellow lowest and black highest; RGB leaves the top byte
        // 0, so red 255, green 128, blue 0 gives 0x00FF8000.
        u32 v = cmyk ? (u32)c.cr_yellow | (u32)c.cr_magenta << 8 | (u32)c.cr_cyan << 16 | (u32)c.cr_black << 24
                     : (u32)c.cr_blue | (u32)c.cr_green << 8 | (u32)c.cr_red << 16;
        // Rows are w pixels apart, the width of the whole strip and not of the box: with w 612 and
        // h 18, patch 2 starts its second row at 612 + 36 = 648.
        for (i32 y = 0; y < h; ++y)
            for (i32 x = 0; x < h; ++x)
                px[(size_t)y * w + i * h + x] = v;
    }
    PictureImage pic = {};
    pic.pi_format = cmyk ? 'S' : 'C';
    pic.pi_pixels = px.data();
    pic.pi_bitsPerPixel = 32;
    pic.pi_width = w;
    pic.pi_height = h;
    // SendMessageA returns only after the box has handled the message, so px outlives the
    // handling.
    SendMessageA(box, ZPM_SETPICTURE, 0, (LPARAM)&pic);
}

void RedrawPaletteBar(void)
{
    DrawPaletteBar(PaletteBarBox, &PaletteFirstVisible);
}

static void ScrollPaletteBar(HWND box, int direction)
{
    // The limit comes from the last draw: with 34 patches shown, first stops at 222. The redraw
    // then fits the new position again.
    PaletteFirstVisible = PaletteBarScroll(PaletteFirstVisible, PaletteVisibleCount, direction, StatusPalettePatchIncr);
    DrawPaletteBar(box, &PaletteFirstVisible);
}

static ColorRec *PaletteBarPick(HWND box, int x, int)
{
    RECT r;
    GetClientRect(box, &r);
    // The patch side must be derived as in DrawPaletteBar, or a click would hit another patch than
    // the one seen. With first 222 and h 18, x 100 gives 222 + 5 = 227.
    i32 h = r.bottom > 0 ? (i32)r.bottom : (i32)PALETTE_BAR_HEIGHT;
    i32 index = PaletteBarIndexAt(PaletteFirstVisible, x, h);
    SettingsBlock *s = ThreadSettings();
    if (!s)
        return nullptr;
    ColorRec *entry = &s->sb_palette.pt_colors[index];
    int command;
    // A negative result means the key is down now. Ctrl is tested first, so it wins when Alt is
    // held too.
    if (GetAsyncKeyState(VK_CONTROL) < 0) {
        s->sb_canvasColor = *entry;
        command = CMD_COLOR_CANVAS;
    } else if (GetAsyncKeyState(VK_MENU) < 0) {
        s->sb_secondColor = *entry;
        command = CMD_COLOR_SECONDARY;
    } else {
        s->sb_toolColor = *entry;
        command = CMD_COLOR_PRIMARY;
    }
    // The colour is stored before the command goes out, since the command works on the stored
    // value. Notification code and lParam are both 0, which keeps ColourCommand from opening the
    // colour picker.
    SendMessageA(FrameWindow, WM_COMMAND, (WPARAM)command, 0);
    return entry;
}

static LRESULT CALLBACK PaletteBarWndProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Takes the message and its parameters by address, so it must run before the switch reads
    // them.
    CrackCCMessage(bar, &message, &wParam, &lParam);
    switch (message) {
    case WM_DESTROY:
        // The bar goes with its frame too: forget it, so no later layout
        // places a window that no longer exists.
        if (bar == PaletteBarWindow)
            PaletteBarWindow = LeftArrow = RightArrow = PaletteBarBox = nullptr;
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(bar, &ps);
        // The top pixel row is the bar's own separator line; the children start at y 1, and the
        // line needs drawing only when the update area reaches row 0.
        if (ps.rcPaint.top == 0) {
            HGDIOBJ old = SelectObject(dc, SysColorPens[COLOR_WINDOWFRAME] ? (HGDIOBJ)SysColorPens[COLOR_WINDOWFRAME]
                                                                          : GetStockObject(BLACK_PEN));
            MoveToEx(dc, ps.rcPaint.left, 0, nullptr);
            LineTo(dc, ps.rcPaint.right, 0);
            // The old pen goes back in before EndPaint releases the device context.
            SelectObject(dc, old);
        }
        EndPaint(bar, &ps);
        return 0;
    }
    case WM_COMMAND: {
        int id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == PALETTE_BAR_LEFT_ARROW && code == ZN_CLICKED)
            ScrollPaletteBar(PaletteBarBox, 1);
        else if (id == PALETTE_BAR_RIGHT_ARROW && code == ZN_CLICKED)
            ScrollPaletteBar(PaletteBarBox, -1);
        else if (id == PALETTE_BAR_BOX && code == ZN_PICLDOWN)
            PaletteBarPick(PaletteBarBox, (short)LOWORD(lParam), (short)HIWORD(lParam));
        return 0;
    }
    }
    return DefWindowProcA(bar, message, wParam, lParam);
}

int LayoutPaletteBar(int statusHeight, int clientHeight, int clientWidth)
{
    if (!PaletteBarWindow)
        return 0;
    const int h = PALETTE_BAR_HEIGHT;
    // A client height of 600 and a status bar of 20 put the top at 561, so the 19 pixel bar ends
    // where the status bar begins. The left arrow needs no move, as it stays at the bar's left
    // edge.
    MoveWindow(PaletteBarWindow, 0, clientHeight - statusHeight - h - 1, clientWidth, h + 1, FALSE);
    MoveWindow(RightArrow, clientWidth - h, 1, h, h, FALSE);
    // A frame narrower than both arrows gives the box width 0 instead of a negative one.
    MoveWindow(PaletteBarBox, h, 1, clientWidth - 2 * h > 0 ? clientWidth - 2 * h : 0, h, FALSE);
    RedrawWindow(PaletteBarWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // A new box width changes how many patches fit, so the picture is built again after the move.
    DrawPaletteBar(PaletteBarBox, &PaletteFirstVisible);
    return h + 1;
}

// Returns the bar's height of 19, 0 when a window could not be created, or -1 when the class could
// not be registered.
static int CreatePaletteBar(HWND frame)
{
    static bool registered;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = PaletteBarWndProc;
        wc.hInstance = AppInstance;
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        wc.lpszClassName = PaletteBarClass;
        if (!RegisterClassA(&wc)) {
            MessageBoxF(nullptr, nullptr, PV_MB_ICONSTOP, "Call to RegisterClass() for class name '%s' failed.",
                        PaletteBarClass);
            return -1;
        }
        // Set only after success, so a failed registration is tried again on the next call.
        registered = true;
    }
    const int h = PALETTE_BAR_HEIGHT;
    PaletteBarWindow = CreateWindowA(PaletteBarClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, h + 1,
                                     frame, nullptr, AppInstance, nullptr);
    if (!PaletteBarWindow) {
        MessageBoxF(nullptr, nullptr, PV_MB_ICONSTOP, "Call to CreateWindow() failed.");
        return 0;
    }
    LeftArrow = CreateWindowA(ZCLASS_BITMAPBUTTON, "BMP_PALBAR_LFARROW", WS_CHILD | WS_VISIBLE, 0, 1, h, h,
                              PaletteBarWindow, (HMENU)(INT_PTR)PALETTE_BAR_LEFT_ARROW, AppInstance, nullptr);
    RightArrow = CreateWindowA(ZCLASS_BITMAPBUTTON, "BMP_PALBAR_RTARROW", WS_CHILD | WS_VISIBLE, 0, 1, h, h,
                               PaletteBarWindow, (HMENU)(INT_PTR)PALETTE_BAR_RIGHT_ARROW, AppInstance, nullptr);
    PaletteBarBox = CreateWindowA(ZCLASS_PICTUREBOX, "", WS_CHILD | WS_VISIBLE, 0, 1, 0, h, PaletteBarWindow,
                                  (HMENU)(INT_PTR)PALETTE_BAR_BOX, AppInstance, nullptr);
    if (!LeftArrow || !RightArrow || !PaletteBarBox) {
        MessageBoxF(nullptr, nullptr, PV_MB_ICONSTOP, "Call to CreateWindow() failed.");
        // Destroying the bar also destroys whichever children were created.
        DestroyWindow(PaletteBarWindow);
        PaletteBarWindow = LeftArrow = RightArrow = PaletteBarBox = nullptr;
        return 0;
    }
    // Hidden until LayoutPaletteBar has given the box its width and picture.
    ShowWindow(PaletteBarBox, SW_HIDE);
    RECT client;
    GetClientRect(frame, &client);
    int width = 0, bars = 0;
    FrameBarsExtent(frame, &width, &bars);      // the status bar and this bar
    // Takes this bar's 19 pixels off the total: 39 leaves a status bar of 20, and a total of 19 or
    // less counts as none.
    int statusHeight = bars > h + 1 ? bars - (h + 1) : 0;
    LayoutPaletteBar(statusHeight, client.bottom, client.right);
    ShowWindow(PaletteBarBox, SW_SHOW);
    return h + 1;
}

// PaletteFirstVisible survives the bar's destruction, so a bar created later starts from the same
// patch unless the fit pulls it back.
void ShowPaletteBar(void)
{
    if (!PaletteWindowVisible) {
        if (PaletteBarWindow)
            DestroyWindow(PaletteBarWindow);
        PaletteBarWindow = LeftArrow = RightArrow = PaletteBarBox = nullptr;
    } else if (PaletteBarWindow) {
        ShowWindow(PaletteBarWindow, SW_SHOW);
    } else if (FrameWindow) {
        CreatePaletteBar(FrameWindow);
    }
    CheckBarMenus(PaletteWindowVisible != 0);
}
