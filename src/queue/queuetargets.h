// queuetargets.h - where queue parameters store their values.
//
// Most parameters write a field of the staging SettingsBlock
// (StagingSettings); the macros below name the words of the records that
// the settings still hold as plain word arrays, so that the queue table
// and the records' owners agree on one position each. Preferences and
// view settings that live in process-wide variables of the shell, the
// image store and the object code are declared at the end; those that no
// module reads are defined in queuetargets.cpp.
#pragma once
#include "platform/pvbase.h"
#include "shell/config.h"
#include "shell/settings.h"
#include "imagestore/newimage.h"
#include "imagestore/gridtypes.h"
#include "imagestore/disprows.h"

#define QT_SB StagingSettings

// ---- word positions in the settings' records -----------------------------
// alpha mask (IMAGE:ALPHA-MASK): state, mode, value
#define QT_ALPHA_STATE   (&QT_SB.sb_alphaMask[ALPHAMASK_STATE])
#define QT_ALPHA_MODE    (&QT_SB.sb_alphaMask[ALPHAMASK_MODE])
#define QT_ALPHA_VALUE   (&QT_SB.sb_alphaMask[ALPHAMASK_VALUE])
// colour planes: model, channel-off flags, four random values
#define QT_PLANE_MODEL   (&QT_SB.sb_colorPlane[0])
#define QT_PLANE_FLAGS   (&QT_SB.sb_colorPlane[1])
#define QT_PLANE_RAND(i) (&QT_SB.sb_colorPlane[2 + (i)])
// a filter record's words: radius x, y, then level / limit, amount /
// relief angle, colour
#define QT_FILTER(f, w)  (&QT_SB.sb_filters[(f)].fr_words[(w)])
// effect records (a ColorRec takes four words)
#define QT_GLOW(w)       (&QT_SB.sb_glow[(w)])          // soft, thick, place, filter, colour@4
#define QT_EFXSHADOW(w)  (&QT_SB.sb_shadowEffect[(w)])  // soft, drop x, y, place, colour@4
#define QT_EMBOSS(w)     (&QT_SB.sb_emboss[(w)])        // size, angle, place, high@3, low@7
#define QT_REMAP(w)      (&QT_SB.sb_remap[(w)])         // hue in/out, lit in/out, sat in/out
#define QT_POSTER(w)     (&QT_SB.sb_posterize.po_words[(w)])  // plane, hue, lit, sat, range
#define QT_HICON(w)      (&QT_SB.sb_hiCon[(w)])         // setpoint x2, low@2, high@6
#define QT_MONO_MODE     (&QT_SB.sb_monochrome[0])
#define QT_LINK(w)       (&QT_SB.sb_windowLink[(w)])    // mode, resize, offset x, y
#define QT_LASSO(w)      (&QT_SB.sb_lassoOptions[(w)])  // fill, antialias, softness
// paste: source, mask, calc, opacity, scale x,y (doubles @4, @6), size x,y,
// angle, skew, location x,y, quality x,y, flags
#define QT_PASTE(w)      (&QT_SB.sb_paste[(w)])
enum { QT_PASTE_SCALE = 4, QT_PASTE_SIZE = 8, QT_PASTE_ANGLE = 10, QT_PASTE_SKEW = 11,
       QT_PASTE_LOCATE = 12, QT_PASTE_QUAL = 14, QT_PASTE_FLAGS = 16 };
// resize/rotate: source, type, image#, window x4, flags, scale (doubles
// @8, @10), size x,y, angle, dpi, borders x4, quality x,y, file name @22
#define QT_RESIZE(w)     (&QT_SB.sb_resize[(w)])
enum { QT_RESIZE_FILE = 22 };
// warp and shade: area, flags, mask, opacity, calc, type, angle x2,
// light x2, highlight x2, depth x2
#define QT_WARP(w)       (&QT_SB.sb_warpShade[(w)])
// page set-up: size (doubles @0, @2), margins (@4, @6), percent (@8),
// aspect (16-bit @10), flags @11, horizontal align, font size, weight,
// italic/underline/strike bytes @15, font colour @16, caption string @17
// (260 characters), font name @82 (32 characters)
#define QT_PAGE(w)       (&QT_SB.sb_pageSetup[(w)])
enum { QT_PAGE_STRING = 17, QT_PAGE_FONTNAME = 82, QT_PAGE_FONTNAME_MAX = 31 };
// ramp: type, mode, angle, five ColorRec (@3, 4 words each), centre x,y
// @23, strip range @25
#define QT_RAMP(w)       (&RampWords(&QT_SB.sb_ramp)[(w)])
// text style: face name (40 characters), reserved, size, width, alignment,
// tracking, spacing, flags
#define QT_TEXT_FACE     ((char *)&QT_SB.sb_textStyle.ts_words[0])
#define QT_TEXT(w)       (&QT_SB.sb_textStyle.ts_words[(w)])
// edge style: shape, angle, size x,y, place, opacity, softness
#define QT_EDGE(w)       (&RecordWords(&QT_SB.sb_edgeStyle)[(w)])
// cast shadow: mode, offset, angle (double @2), softness, opacity, colour
// @6, flags @10
#define QT_SHADOW(w)     (&RecordWords(&QT_SB.sb_shadowStyle)[(w)])
// bitmap fill: mask, calc, type, image#, flags, file name @5
#define QT_BITMAP(w)     (&QT_SB.sb_bitmapFill[(w)])
enum { QT_BITMAP_FILE = 5 };
// save options: type, bits, photometric, compression, quality, dither
#define QT_SAVE(w)       (&QT_SB.sb_saveOptions.so_words[(w)])

// ---- process-wide settings of other subsystems ---------------------------
// Grid (VIEW:GRID) and rulers and guides (VIEW:RULERS): GlobalGrid and
// GlobalGuides of imagestore/gridtypes.h.

// (ToolbarVisible, StatusWindowVisible, PaletteWindowVisible,
// BrushesToolboxVisible, LassoBoxVisible, TaskManagerVisible,
// DensitometerVisible, RowBatch, DisplayAspect and ObjectEditMode are the
// shell's, in shell/config.h.)
extern i32 LayersShown;
extern i32 TipsEnabled, TipDelay;
extern i32 Correct1To1, DisplayCachePolicy, DisplayCacheLimit, DisplayInitRows;
extern i32 PaintInactiveViews, TgaAspect, Tif1To1;   // PaintInactiveViews: imagestore/viewprefs.cpp
extern i32 MaxEfx, MaxShadow, SmartZoom, CopyOver;
extern i32 PreAllocate, DiskCache;
extern i32 WinTabQueue, NudgeStep;
extern i32 UndoEnabled, UndoLevels, UndoLevelLimit, MaxMemPercent, PhysicalMemory;
extern i32 ProcessPriority, ThreadPriority;
extern char PluginPath[PV_MAX_PATH];
extern i32 SeparateWowVdm, PluginSerial;
extern i32 ColorChooser, PaletteScroll;
// (MaskOpacity, FillOpacity, MaskColor and FillColor are the display's, in
// imagestore/disprows.h.)
extern i32 BitmapObjectQuality[2], ObjFindDistance, ObjSpace, ObjMarkerSize;
extern i32 FrameDupeOffset[2], ObjDupeOffset[2], ObjDrawMode, ObjCursor, ObjDragMode;
extern i32 ProxyQuality, ObjReturnMode, BicubicSharpness;
// (CalibFileName, CmykCalibFileName and the calibration mode are the
// raster tools', in rastertools/calib.h and cmykcalib.h.)
extern char HelpTopic[PV_MAX_PATH];
extern i32 BrushSizeLimit;
// Brush and fill tool settings.
extern i32 BrushMinPressure, BrushLineSpacing, BrushFlags, BrushCursor[3];
extern i32 BrushDodge, BrushCustomIndex, BrushConnect, BrushLine, BrushSize, BrushApplyOnce;
extern char BrushFile[PV_MAX_PATH];
extern i32 SmartFillLimit;
extern i32 DensitometerDisplayTop, DensitometerDisplayBottom, DensitometerDisplayCoords,
           DensitometerMethod, DensitometerRadius;   // the shell's, in shell/config.h
