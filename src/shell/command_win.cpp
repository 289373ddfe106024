// command_win.cpp - stand-in of the command dispatcher until it is built.
#include "shell/command.h"

int FrameCommand(HWND, UINT, WPARAM, LPARAM)
{
    return 1;
}
