// objrender_placeholder_win.cpp - PLACEHOLDER for the render of objects into
// the image until the object render lands: there is nothing to render, so
// the image rows already hold the picture and nothing needs refilling.
#include "objects/objrender.h"

int  ObjRenderToImage(HWND, int) { return 1; }
void ObjFillBackground(HWND) {}
