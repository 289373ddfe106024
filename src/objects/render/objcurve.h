// objects/render/objcurve.h - curve geometry: Bezier flattening, the polygons of paths,
// ovals and rectangles, and the span tables of the edge nib.
//
// Objects keep exact geometry and are flattened again at every display.
// A cubic segment is flattened by midpoint subdivision (de Casteljau on
// coordinates x 64) down to the depth limit ObjCurveQuality (6: at most 31
// midpoints, 33 points with the end points). Points are whole object units;
// ObjBezierFlatten also gives quarter units, which its callers shift right
// by 2.
//
// Usage:
//   1. ObjPathToPolygon, ObjOvalToPolygon or ObjRectToPolygon fill one
//      ContourEntry (its points owned by the entry; free them with
//      MemFree, or the whole list with ObjPolyListFree).
//   2. MakeDot gives the pen table of an object's edge at the current
//      device scale for the scan converter (PolyPen); the caller frees it.
//
// The subdivision depth is per thread; the quality is process-wide.
#pragma once
#include "platform/pvbase.h"
#include "objects/model/objrec.h"

// Subdivision depth limit (clamped to at most 9 before each use).
extern i32 ObjCurveQuality;
enum { OBJ_CURVE_QUALITY_MAX = 9 };

// A point in quarter or whole units, wide enough for 4 x any coordinate.
struct ObjPointQ { i64 x, y; };

// Points one segment can give at the clamped quality, and the scratch
// size callers reserve for them.
i32 ObjSegmentScratchPoints(void);

// Appends the flattened segment (end points (x0, y0), (x3, y3), controls
// (x1, y1), (x2, y2)) to pts[*count...]; quarter 1: quarter units, else
// whole units. Consecutive equal points are appended once.
void ObjBezierFlatten(i64 x0, i64 x1, i64 x2, i64 x3, i64 y0, i64 y1, i64 y2, i64 y3,
                      int quarter, ObjPointQ *pts, i32 *count);
// Appends unless equal to the last point (no capacity check).
void ObjPointListAdd(i64 x, i64 y, ObjPointQ *pts, i32 *count);

// A growable point array: starts at 34 points, grows by 34 when count + 1
// reaches the capacity.
struct ObjPointArray {
    PolyPoint *pa_points;
    i32 pa_count;
    i32 pa_capacity;
};
enum { OBJ_POINT_ARRAY_STEP = 34 };
// Appends unless equal to the last point; 1, or 0 after freeing the array
// and reporting.
int ObjPointArrayAdd(ObjPointArray *a, i32 x, i32 y);

// The polygon of a node path (closed 1: with the closing segment). A path
// of fewer than two nodes gives no polygon (count 0, no points) and 1.
// 1, or 0 after reporting.
int ObjPathToPolygon(const ObjPath *path, ContourEntry *out, int closed);
// The closed polygon of an oval in the box {left, top, right, bottom}.
int ObjOvalToPolygon(const i32 box[4], ContourEntry *out);
// The closed five-point polygon of the box.
int ObjRectToPolygon(const i32 box[4], ContourEntry *out);

// The nib of the edge at the device scale: rows from the top, each with
// its extents left and right of the centre; rows and half width out. Null
// after reporting (or, from MakeNibSpans, without a report).
PolyPenRow *MakeDot(const ObjAttributes *a, i32 *rows, i32 *halfWidth, const ObjView *view);
PolyPenRow *MakeNibSpans(const ObjAttributes *a, i32 *rows, i32 *halfWidth, const ObjView *view);
// Marks every pixel of the line in the rows (row y - rowOffset): left
// the least x, right the greatest.
void NibLine(i32 x0, i32 y0, i32 x1, i32 y1, i32 rowOffset, PolyPenRow *rows);
void NibMarkPoint(i32 x, i32 y, i32 rowOffset, PolyPenRow *rows);
