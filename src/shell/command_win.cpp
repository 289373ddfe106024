// command_win.cpp - command dispatch.
#include "shell/command.h"
#include "shell/frame.h"
#include "shell/startup.h"

int FrameCommand(HWND, UINT, WPARAM wParam, LPARAM)
{
    switch (LOWORD(wParam)) {
    case 6013:   // File > Exit
        PostMessageA(FrameWindow, WM_CLOSE, 0, 0);
        return 0;
    case 6505:   // Window > Close All
        FrameCloseAll(false);
        return 0;
    case 6515:   // close all on shut-down: windows with a task stay
        FrameCloseAll(true);
        return 0;
    }
    return 1;
}
