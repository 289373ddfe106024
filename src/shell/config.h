// config.h - the configuration file "pv.ini" and the program-wide
// settings it holds.
#pragma once
#include "platform/pvbase.h"

// Reads "pv.ini" from the program's folder into the settings; a missing
// file leaves the defaults. Returns 1.
int IniReadConfig(void);
// Writes every key back; returns 0 or an error code.
int IniWriteConfig(void);

// Settings kept in "pv.ini" that the frame and start-up use.
extern i32 MainWindowPosition[4];    // left, top, right, bottom; -1 unset
extern i32 MainWindowState;          // 1 maximized
extern i32 MDIWindowColorRed, MDIWindowColorGrn, MDIWindowColorBlu;
extern i32 GridShow;
extern i32 ObjectEditMode;
extern i32 PaletteWindowVisible;
extern i32 StatusWindowVisible;
extern char PaletteFilePath[PV_MAX_PATH];

// Program-wide switches set at start-up whatever the file says.
extern i32 SpillDisabled;
extern i32 PaintUndoEnabled;
extern i32 BrushesToolboxVisible;
extern i32 LassoBoxVisible;
extern i32 ToolbarVisible;
extern i32 TaskManagerVisible;
extern i32 DensitometerVisible;
// Display rows per batch (PREFERENCES:DISPLAY ROWS=) and aspect.
extern i32 RowBatch;
extern i32 DisplayAspect[2];
