// startup.h - start-up, the frame window and shut-down.
#pragma once
#include <windows.h>

int PictavoreMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
