// config.cpp - the settings of "pv.ini".
#include "shell/config.h"

i32 MainWindowPosition[4] = { -1, -1, -1, -1 };
i32 MainWindowState;
i32 MDIWindowColorRed, MDIWindowColorGrn, MDIWindowColorBlu;
i32 GridShow;
i32 ObjectEditMode = 1;
i32 PaletteWindowVisible = 1;
i32 StatusWindowVisible = 1;
char PaletteFilePath[PV_MAX_PATH] = "COLORS\\";

i32 SpillDisabled;
i32 PaintUndoEnabled;
i32 BrushesToolboxVisible;
i32 LassoBoxVisible;
i32 ToolbarVisible;
i32 TaskManagerVisible;
i32 DensitometerVisible;
i32 RowBatch = 50;
i32 DisplayAspect[2] = { 100, 100 };

int IniReadConfig(void)
{
    // The key table and the reader replace this when pv.ini is built.
    return 1;
}

int IniWriteConfig(void)
{
    return 0;
}
