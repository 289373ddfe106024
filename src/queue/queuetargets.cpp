// queuetargets.cpp - the process-wide settings that the queue's preference
// and option lines write and that only the queue itself reads (MaxEfx and
// MaxShadow bound other lines' values): the words of the features the
// program keeps inert (brushes, plug-ins, undo levels, process priorities,
// the display cache and palette scrolling) and the object and frame
// preferences whose behaviour is fixed. They hold their start-up values so
// the lines parse, range-check and run.
#include "queue/queuetargets.h"

i32 DisplayInitRows;
i32 MaxEfx = 50, MaxShadow = 50, SmartZoom;
i32 DiskCache;
i32 WinTabQueue, NudgeStep = 1;
i32 UndoEnabled = 1, UndoLevels = 1, UndoLevelLimit = 1, PhysicalMemory;
i32 ProcessPriority = 32, ThreadPriority = -1;
char PluginPath[PV_MAX_PATH];
i32 SeparateWowVdm, PluginSerial;
i32 PaletteScroll;
i32 BitmapObjectQuality[2] = { 2, 2 }, ObjFindDistance = 3, ObjSpace, ObjMarkerSize = 4;
i32 FrameDupeOffset[2], ObjDupeOffset[2], ObjDrawMode, ObjCursor;
i32 ObjReturnMode;
i32 BrushSizeLimit = 100;
i32 BrushMinPressure, BrushLineSpacing = 25, BrushFlags, BrushCursor[3];
i32 BrushDodge, BrushCustomIndex, BrushConnect, BrushLine, BrushSize, BrushApplyOnce;
char BrushFile[PV_MAX_PATH];
