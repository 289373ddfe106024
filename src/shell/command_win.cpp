// command_win.cpp - command dispatch.
#include "shell/command.h"
#include "shell/frame.h"
#include "shell/startup.h"
#include "imagestore/imgwin.h"
#include "imagestore/zoom.h"
#include "imagestore/zoomlevels.h"

// The View zoom commands: anchored at the view's centre, or at the mouse
// cursor for Zoom In and Out from their keys (F8, F7).
static int ViewZoomCommand(HWND window, WPARAM wParam, int command, int index)
{
    HWND view = ImageViewOfChild(window);
    if (!view)
        return 0;
    RECT client;
    GetClientRect(view, &client);
    POINT anchor = { client.right / 2, client.bottom / 2 };
    bool fromKey = HIWORD(wParam) == 1;
    if (fromKey && (command == ZOOM_CMD_IN || command == ZOOM_CMD_OUT)) {
        POINT cursor;
        if (GetCursorPos(&cursor) && ScreenToClient(view, &cursor))
            anchor = cursor;
    }
    ZoomApply(view, command, index, &anchor);
    return 0;
}

int FrameCommand(HWND window, UINT, WPARAM wParam, LPARAM)
{
    int id = LOWORD(wParam);
    if (id >= ZOOM_CMD_SELECT && id < ZOOM_CMD_SELECT + ZOOM_LEVELS)
        return ViewZoomCommand(window, wParam, ZOOM_CMD_SELECT, id - ZOOM_CMD_SELECT);
    switch (id) {
    case 6013:   // File > Exit
        PostMessageA(FrameWindow, WM_CLOSE, 0, 0);
        return 0;
    case 6505:   // Window > Close All
        FrameCloseAll(false);
        return 0;
    case 6515:   // close all on shut-down: windows with a task stay
        FrameCloseAll(true);
        return 0;
    case ZOOM_CMD_PAGE:
    case ZOOM_CMD_1TO1:
    case ZOOM_CMD_IN:
    case ZOOM_CMD_OUT:
        return ViewZoomCommand(window, wParam, id, 0);
    }
    return 1;
}
