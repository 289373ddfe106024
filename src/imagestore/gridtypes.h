// gridtypes.h - the records of the grid and of the rulers and guides, with
// the program-wide instances GlobalGrid and GlobalGuides.
//
// Both records are plain arrays of 32-bit words in a fixed order: the
// configuration keys (Grid*, Ruler*) and the queue parameters of VIEW:GRID
// and VIEW:RULERS address their fields, and every image edit window may
// hold its own copy (VirtualImage::vi_gridCopy, vi_guidesCopy).
//
// Lengths are kept in sub-units: pixels, hundredths of an inch, tenths of
// a millimetre, tenths of a point. Each record keeps one pair per unit and
// the pair of the current unit is the one edited; conversions round half
// away from zero.
#pragma once
#include "platform/pvbase.h"

enum GridIds {
    GRID_ON = 31401, GRID_OFF = 31402,
    GRID_UNIT_PIXELS = 31405, GRID_UNIT_INCHES, GRID_UNIT_MM, GRID_UNIT_POINTS,
    GRID_SNAP_ALWAYS = 31416, GRID_SNAP_CLOSE, GRID_SNAP_NEVER,
};
enum GridFlagBits : u32 { GRIDF_XOR = 1, GRIDF_BELOW = 2 };

// The four units in the order of their codes: pixels, inches, mm, points.
enum { UNIT_COUNT = 4 };

struct GridSettings {                  // 29 words
    i32 gs_state;                      // GRID_ON / GRID_OFF
    i32 gs_snapMode;                   // GRID_SNAP_*
    i32 gs_topOrigin;                  // 1: y counts down from the top row
    i32 gs_show;                       // non-zero: drawn while on
    i32 gs_units;                      // GRID_UNIT_*
    i32 gs_spacing[UNIT_COUNT][2];     // x, y per unit
    i32 gs_originU[UNIT_COUNT][2];     // x, y per unit
    i32 gs_dpi[2];                     // resolution of every conversion
    i32 gs_freq[2];                    // spacing in the current unit (GridFrequency)
    i32 gs_origin[2];                  // origin in the current unit (GridOrigin)
    u32 gs_color;                      // 0x00RRGGBB
    u32 gs_flags;                      // GridFlagBits
};
static_assert(sizeof(GridSettings) == 29 * 4, "GridSettings is 29 words");

enum RulerIds {
    RULER_ON = 31501, RULER_OFF = 31502,
    RULER_UNIT_PIXELS = 31505, RULER_UNIT_INCHES, RULER_UNIT_MM, RULER_UNIT_POINTS,
    GUIDES_REPLACE = 31515, GUIDES_MERGE = 31516,
};
enum RulerFlagBits : u32 {
    RULERF_XOR = 1, RULERF_BELOW = 2, RULERF_LOCKED = 4, RULERF_SNAP = 8,
    RULERF_SETHORZ = 16, RULERF_RESIZE = 32, RULERF_COPYGUIDES = 64,
};
enum { GUIDES_MAX = 256, GUIDE_NONE = 65535, GUIDE_FREE = -1 };

struct GuidesBlock {                   // 601 words
    i32 gd_rulerState;                 // RULER_ON / RULER_OFF
    i32 gd_rulerTopOrigin;             // 1: the vertical ruler counts from the top
    i32 gd_showGuides;                 // 1: guides are drawn
    i32 gd_rulerUnits;                 // RULER_UNIT_*; also the guides file's unit
    i32 gd_originU[UNIT_COUNT][2];     // the rulers' zero per unit, x, y
    i32 gd_rulerDpi[2];                // resolution of this block's conversions
    i32 gd_rulerOrigin[2];             // origin in the current unit
    i32 gd_vert[GUIDES_MAX];           // image column of each vertical guide
    i32 gd_horz[GUIDES_MAX];           // image row (from the bottom) of each horizontal guide
    i32 gd_vertCount, gd_horzCount;    // 0..256
    i32 gd_guidesSize[2];              // image width, height the guides were placed on
    u32 gd_guidesColor;                // 0x00RRGGBB
    i32 gd_markerX, gd_markerY;        // pointer markers drawn in the rulers; -1 none
    char gd_guidesFile[PV_MAX_PATH];   // guides file to read (VIEW:RULERS FILENAME=)
    u32 gd_flags;                      // RulerFlagBits
};
static_assert(sizeof(GuidesBlock) == 601 * 4, "GuidesBlock is 601 words");

extern GridSettings GlobalGrid;
extern GuidesBlock GlobalGuides;

// The start-up values of the two records.
void GridSettingsDefaults(GridSettings *g);
void GuidesBlockDefaults(GuidesBlock *b);

// Rounds half away from zero, saturating at the i32 range.
i32 RoundHalfAway(double v);
