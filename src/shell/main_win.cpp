// main_win.cpp - the program's entry point.
#include <windows.h>
#include "shell/startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand)
{
    return PictavoreMain(instance, previous, commandLine, showCommand);
}
