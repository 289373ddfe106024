// layers.h - the Layers toolbox.
#pragma once
#include <windows.h>
#include "platform/pvbase.h"

extern HWND LayersToolboxWindow;   // or 0
extern i32 LayersShown;            // the toolbox is shown

// Fills the Layers toolbox's list from the active window's layer table.
void LayersListSync(void);
