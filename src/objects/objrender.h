// objrender.h - rendering a window's objects into its image rows, and
// refilling the image with its canvas colour.
#pragma once
#include <windows.h>

// Renders every object into the image for command 6703 (any other command:
// nothing, 1). 1, or the strip render's result (0 when stopped).
int  ObjRenderToImage(HWND window, int command);
// Fills every image row with the window's canvas colour and redisplays the
// objects (after an export has written the rendered image).
void ObjFillBackground(HWND window);
