// resource.h - resource names and ids shared by the resource script and
// the code. Command ids live in shell/cmdids.h.
#pragma once

#define RES_FRAME_ICON     "PICTAVORE"
#define RES_DRAWMENU       "DRAWMENU"
#define RES_ACCELERATORS   "ZMBWIN_ACCELERATORS"

// Position of the "&Window" popup in "DRAWMENU".
#define DRAWMENU_WINDOW_POS 4
