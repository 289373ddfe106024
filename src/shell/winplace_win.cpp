// winplace_win.cpp - window placement and path helpers.
#include "shell/winplace.h"
#include <cstring>

// Puts windows back where they were saved and centres those whose saved place is unusable, and
// adds lookups for file names and module procedures. PlaceWindowDlgUnits converts its record to
// pixels and leaves the decision to PlaceWindow.
static void ScreenSize(int *w, int *h)
{
    *w = GetSystemMetrics(SM_CXSCREEN);
    *h = GetSystemMetrics(SM_CYSCREEN);
}

void PlaceWindow(HWND window, RECT *rect)
{
    int sw, sh;
    ScreenSize(&sw, &sh);
    int caption = GetSystemMetrics(SM_CYCAPTION);
    // On a 1920 by 1080 screen with a 23-pixel caption, left must be below 1874 and top below
    // 1057, which keeps a corner within reach.
    if (rect && rect->right > rect->left && rect->bottom > rect->top &&
        rect->left < sw - 2 * caption && rect->top < sh - caption) {
        SetWindowPos(window, nullptr, rect->left, rect->top, rect->right - rect->left,
                     rect->bottom - rect->top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        return;
    }
    RECT now;
    GetWindowRect(window, &now);
    int w = now.right - now.left, h = now.bottom - now.top;
    int x = (sw - w) / 2, y = (sh - h) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOREDRAW);
    if (rect)
        *rect = { x, y, x + w, y + h };
}

void PlaceWindowDlgUnits(HWND window, DlgUnitRect *rec, int mode)
{
    // Only the size is in dialog units; x and y stay in pixels. With a base width of 8, 400 pixels
    // are saved as 200 units and restored as 400.
    LONG base = GetDialogBaseUnits();
    int bx = LOWORD(base), by = HIWORD(base);
    if (mode == 1) {
        RECT r;
        GetWindowRect(window, &r);
        rec->x = r.left;
        rec->y = r.top;
        rec->width = bx ? (r.right - r.left) * 4 / bx : 0;
        rec->height = by ? (r.bottom - r.top) * 8 / by : 0;
        return;
    }
    RECT r = { rec->x, rec->y, rec->x + rec->width * bx / 4, rec->y + rec->height * by / 8 };
    RECT before = r;
    PlaceWindow(window, &r);
    // PlaceWindow leaves an accepted rectangle untouched, so a difference means it centred the
    // window.
    if (!EqualRect(&before, &r)) {
        // Centred: keep the new place, the size stays in dialog units.
        rec->x = r.left;
        rec->y = r.top;
        rec->width = bx ? (r.right - r.left) * 4 / bx : 0;
        rec->height = by ? (r.bottom - r.top) * 8 / by : 0;
    }
}

char *FileNameOfPath(const char *path, char *out)
{
    out[0] = 0;
    if (!path)
        return out;
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    // The buffer needs room for MAX_PATH characters; longer names are cut. A path ending in a
    // separator gives an empty name.
    lstrcpynA(out, name, MAX_PATH);
    return out;
}

FARPROC GetModuleProc(const char *moduleName, const char *procName)
{
    HMODULE module = GetModuleHandleA(moduleName);
    return module ? GetProcAddress(module, procName) : nullptr;
}
