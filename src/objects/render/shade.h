// objects/render/shade.h - gradient fills: the mesh of coloured vertices laid over an
// object, and the rows of colour scan-converted from it.
//
// Four-point and five-point gradients are a fan of four triangles round a
// centre vertex; a linear ramp is a strip of quadrilaterals between
// columns of ramp colours (turned to the ramp angle as seen on a square,
// then squeezed to the box); a circular ramp is a fan from a centre to a
// circle drawn round the box. Rows are Gouraud-shaded along the mesh
// edges and across each span; a circular ramp of more than two colours
// interpolates a ramp parameter (0 at the rim, SHADE_T_ONE at the centre)
// and looks each pixel up in the ramp.
//
// Usage:
//   1. ShadePlaceMesh(attributes, edge pass, transform, base box, view):
//      the mesh of the fill (or of the edge's paint kind) over the grown
//      box, mapped through the object's transform into device pixels. It
//      replaces the mesh the attributes own (freed with them).
//      ShadeBuildMesh builds one without mapping (the ramp preview).
//   2. ShadeFillRow for each pixel row y: the colours of the row's pixels
//      inside the clip, 4 bytes (B, G, R, alpha) or 5 (Y, M, C, K, alpha).
//
// The ramp table has OBJ_RAMP_ENTRIES entries; the stored start and count
// may reach past it (older files, "RANGE=" up to 255): only the entries
// ShadeRampRange gives are ever read. All state is in the attributes: the
// mesh carries its own kind and vertex count, so rows may be filled on any
// thread. Coordinates are 32-bit; products that grow with them are 64-bit.
#pragma once
#include "platform/pvbase.h"
#include "objects/model/objrec.h"
#include "objects/model/objxform.h"
#include "rastertools/colorrec.h"

struct ShadeVertex {
    i32 sv_x, sv_y;
    ColorRec sv_colour;     // circular ramps: only the centre's is meaningful
};

// The mesh the attributes own: one block, the vertices after the header.
struct GradientMesh {
    i32 gm_kind;            // the fill kind it was built for
    i32 gm_count;           // vertices
    ShadeVertex *gm_vertices;
};

// Fixed point of the ramp parameter: 19 fraction bits.
enum { SHADE_T_SHIFT = 19, SHADE_T_ONE = 1 << SHADE_T_SHIFT, SHADE_T_MASK = SHADE_T_ONE - 1 };
// Vertices of the four- and five-point meshes.
enum { SHADE_POINT_VERTICES = 6, SHADE_CENTRE_VERTEX = 5 };
// Curve quality the circle of a circular ramp is flattened at.
enum { SHADE_CIRCLE_QUALITY = 5 };

// The ramp entries a fill uses: first entry and count, both inside the
// table (first 0..19, count >= 1, first + count <= 20). A last index above
// the table counts as its last entry.
void ShadeRampRange(const ObjAttributes *a, i32 *first, i32 *count);

// Builds the mesh of the fill kind over box {left, top, right, bottom}
// (object units) into the attributes, replacing their mesh. Kinds other
// than gradients build nothing. The vertex count goes to *count. 1, or 0
// after reporting that memory ran out.
int ShadeBuildMesh(const i32 box[4], ObjAttributes *a, i32 *count, int reserved);
// The same for a given gradient kind (the edge's paint kind).
int ShadeBuildMeshKind(const i32 box[4], ObjAttributes *a, i32 kind, i32 *count);

// Releases the mesh, builds it for the base box grown by the part's
// margin (edge: the larger nib side plus the edge softness; fill: twice
// the softness) and maps each vertex through the transform and the view's
// device mapping into device pixels. 1, or 0 when building failed.
int ShadePlaceMesh(ObjAttributes *a, int edgePass, const ObjTransform *t, const i32 box[4],
                   const ObjView *view);

// Row y of the mesh into row (pixel 0 at row[0]; the row reaches the
// clip's right pixel), only pixels inside the clip written. bpp 4 or 5;
// convert (5 only): the finished CMYK row is written as 4-byte colour
// through the CMYK calibration. The opacity is the fill's. 1, or 0 when a
// working list could not be had (the row is incomplete).
int ShadeFillRow(i32 y, const ObjAttributes *a, u8 *row, const PolyRect *clip, u32 bpp, int convert);
// The same with the opacity given and row[0] holding pixel rowOrigin.
int ShadeFillRowAt(i32 y, const ObjAttributes *a, u8 opacity, u8 *row, i32 rowOrigin, const PolyRect *clip,
                   u32 bpp, int convert);

// Test seam: the calling thread's nth allocation of this module from now
// fails (0: none fails).
void ShadeSetAllocFailure(int nth);
// Test seam: on, the calling thread's rows are made the plain way (each
// channel stepped across the row on its own, every row stepped anew); off,
// as usual. Either way the kept row is dropped.
void ShadeSetPlainRows(int on);
