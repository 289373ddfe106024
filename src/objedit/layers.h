// layers.h - the Layers toolbox.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

extern HWND LayersToolboxWindow;   // or 0
extern i32 LayersShown;            // the toolbox is shown
