// zoomlevels.h - the zoom level list of the active image window and the
// view arithmetic of zooming and scrolling, apart from any window.
//
// Levels run from the largest magnification (index 0, 8:1) to the
// smallest (1:512), with the window's page ratio placed among them by
// size; levels that would show the image smaller than a useful minimum
// are dropped from the end.
#pragma once
#include "imagestore/vimage.h"

enum { ZOOM_LEVELS = 20, ZOOM_TEMPLATE_LEVELS = 19 };

// View commands of the zoom.
enum ZoomCommand {
    ZOOM_CMD_PAGE   = 6200,
    ZOOM_CMD_1TO1   = 6201,
    ZOOM_CMD_SELECT = 6205,   // 6205 + n: the n-th level
    ZOOM_CMD_IN     = 6235,
    ZOOM_CMD_OUT    = 6236,
};

extern const ZoomRatio ZoomTemplate[ZOOM_LEVELS];
extern ZoomRatio ZoomTable[ZOOM_LEVELS];
extern i32 ZoomCount;
extern i32 ZoomIndex;
// A scroll-bar line is 1/ScrollStep of the visible width or height.
extern i32 ScrollStep;
// Pixel-aspect correction applies at 1:1 too.
extern i32 Correct1To1;

// Rebuilds ZoomTable, ZoomCount and ZoomIndex for the image; returns the
// count.
i32  ZoomBuildLevels(const VirtualImage *vi);
// Label of level i: "PAGE" for the page ratio, else "num:den".
void ZoomLevelLabel(const VirtualImage *vi, i32 i, char *out, size_t size);

// Picks the new ratio of a zoom command and moves the image in the view so
// that the anchor (view coordinates: x right, y up) lands at the view's
// centre. viewW, viewH: the view's size. Returns 0 when nothing changes.
int  ZoomApplyGeometry(VirtualImage *vi, int command, i32 index, PvPoint anchor, i32 viewW, i32 viewH);

// The level at which a client rectangle fills the view, or -1. A rectangle
// below 10 pixels on a side is a click: one level in (out with shift).
i32  ZoomFitLevel(const VirtualImage *vi, const PvRect *r, bool shift, i32 viewW, i32 viewH);

// Limits a scroll delta so that the image keeps covering the view:
// origin - delta stays <= 0 and extent - delta stays >= the view's edge.
i32  ScrollClampDelta(i32 delta, i32 origin, i32 extent, i32 edge);

// Scroll-bar codes and the delta each asks for on one axis (vertical:
// view y grows up); 0 for codes that do not scroll.
enum ScrollCode { SCROLL_LINEUP = 0, SCROLL_LINEDOWN = 1, SCROLL_PAGEUP = 2, SCROLL_PAGEDOWN = 3,
                  SCROLL_THUMBPOSITION = 4 };
i32  ScrollDeltaForCode(const VirtualImage *vi, bool vertical, int code, i32 position);

// The bar of one axis: whether it is needed, its range and position.
struct ScrollBarState { bool sb_needed; i32 sb_min, sb_max, sb_pos; };
ScrollBarState ScrollBarFor(const VirtualImage *vi, bool vertical);
