// objects/model/objrec.h - object records, their lists and the object world of a window.
//
// Every Draw object and every lasso is an ObjRecord that owns its
// transform, its attributes and a geometry whose form depends on its kind.
// The objects of one image window live in the ObjWorld hung at its
// VirtualImage. Object space: signed 32-bit coordinates in which the larger
// image side spans 32768 units; lengths of attributes are object units,
// angles tenths of a degree.
//
// Usage:
//   1. ObjWorldNew(lasso) once per window; ObjWorldFree with the window.
//   2. ObjNew gives a zero-filled record with a transform and default
//      attributes; set its kind, then its geometry: ObjSetBoxGeometry for
//      rectangles and ovals, ObjPathSet for curves, a member list for
//      composites (kinds 5 to 7), a text record for texts.
//   3. An object lives in exactly one list (a world's, an undo or clipboard
//      list, a member list, a text line): ObjListAppend, ObjListUnlink,
//      ObjListFree. The list's head is the bottom object, its tail the top.
//   4. ObjDuplicate deep-copies an object (members and glyphs too); ObjFree
//      frees it with everything it owns. Both leave the caller's data as it
//      was when memory runs out (reported "File: '%s', Line: %d").
//   5. The polygon list is transient: the display builds it from the
//      geometry and frees it after use (render/objdisp.h).
//
// Everything here runs on the user-interface thread; the world has no lock.
#pragma once
#include "platform/pvbase.h"
#include "objects/model/objxform.h"
#include "objects/render/poly.h"
#include "objects/model/textstyle.h"
#include "rastertools/colorrec.h"

// ---- kinds -------------------------------------------------------------------
enum ObjKind : u8 {
    OBJ_RECT = 0, OBJ_OVAL = 1, OBJ_CLOSED_PATH = 2, OBJ_OPEN_PATH = 3,
    OBJ_TEXT = 4, OBJ_JOINED = 5, OBJ_GROUP = 6, OBJ_CROPPED = 7,
    OBJ_KIND_COUNT = 8,
};
inline bool ObjIsComposite(u32 kind) { return kind == OBJ_JOINED || kind == OBJ_GROUP || kind == OBJ_CROPPED; }

// Sub-kind flags.
enum : u32 {
    OBJ_SUB_UNION = 0x1,    // kind 5: union (else join); the fill rule of the scan converter
    OBJ_SUB_DRILL = 0x2,    // kind 7: the second member cuts a hole (else crops)
};

// Display box left of an object whose boxes were never computed.
enum : i32 { OBJ_BOX_UNSET = 0x7FFFFFFF };

// The fixed square of rectangles and ovals: the transform gives the rest.
enum : i32 { OBJ_BOX_HALF = 10000 };

// ---- nodes and paths ---------------------------------------------------------
enum ObjNodeFlags : u32 {
    NODE_PICKED = 1, NODE_BANDED = 2, NODE_FREE_LENGTHS = 4, NODE_FREE_DIRECTIONS = 8,
    NODE_LINE_IN = 16, NODE_LINE_OUT = 32,
};

// One Bezier node. The segment from node i to node i + 1 is the cubic
// (point i, out control i, in control i + 1, point i + 1).
struct ObjNode {
    i32 on_x, on_y;
    i32 on_inX, on_inY;
    i32 on_outX, on_outY;
    u32 on_flags;           // ObjNodeFlags
};
static_assert(sizeof(ObjNode) == 28, "ObjNode is seven words");

// Geometry of kinds 2 and 3; both parts owned.
struct ObjPath {
    ObjNode *op_nodes;
    i32 op_count;           // at least 2 in a finished object
};

struct ObjRecord;

// A list of objects: head is the bottom object, tail the top.
struct ObjList {
    ObjRecord *ol_head;
    ObjRecord *ol_tail;
};

// One line of a text object: three words of the line, then its glyphs.
struct ObjTextLine {
    i32 tl_words[3];
    ObjList tl_glyphs;
};

// The style block a text was set in (objects/textstyle.h), carried whole.

// Geometry of kind 4.
struct ObjTextRecord {
    i32 tr_lineCount;
    ObjTextLine *tr_lines;  // owned, tr_lineCount lines; the lines own their glyphs
    TextStyleBlock tr_style;
};

// ---- attributes --------------------------------------------------------------
enum { OBJ_RAMP_ENTRIES = 20, OBJ_GRADIENT_POINTS = 8, OBJ_EDGE_PAINT_WORDS = 54 };

// Fill kinds.
enum ObjFillKind : i32 {
    OBJ_FILL_NONE = 0, OBJ_FILL_SOLID = 1, OBJ_FILL_4PT = 2, OBJ_FILL_5PT = 3,
    OBJ_FILL_CIRCULAR = 5, OBJ_FILL_BITMAP = 6, OBJ_FILL_LINEAR = 7,
};
// Nib shapes.
enum ObjNibShape : i32 { OBJ_NIB_NONE = 0, OBJ_NIB_RECT = 1, OBJ_NIB_OVAL = 2 };

struct ObjGradientPoint {
    i32 gp_x, gp_y;         // stored, never read: the mesh places the points
    ColorRec gp_colour;
};

struct GradientMesh;        // built and owned by the gradient renderer

struct ObjAttributes {
    u8 oa_edgeOverFill;         // 1: the edge is drawn over the fill
    u8 oa_fillColoursTranslucent;   // a fill colour has alpha below 255
    u8 oa_fillTranslucent;      // blend the fill instead of copying it
    u8 oa_outlineOnly;          // set by the display: 1 for open paths
    u8 oa_reserved0;            // stored in the object file
    ColorRec oa_reservedColour; // stored in the object file
    i32 oa_reserved1[3];        // stored in the object file
    u8 oa_shadowOn;
    u8 oa_shadowOnBackground;   // 1: cast on the background (first pass)
    i32 oa_shadowDistance;      // object units
    i32 oa_shadowAngle;         // tenths of a degree
    i32 oa_shadowSoftness;      // object units
    i32 oa_shadowOpacity;       // 0..255
    ColorRec oa_shadowColour;
    i32 oa_edgeOpacity;         // 0..255
    i32 oa_nibShape;            // ObjNibShape
    i32 oa_nibWidth, oa_nibHeight;  // object units
    i32 oa_nibAngle;            // whole degrees
    i32 oa_edgeSoftness;        // object units
    ColorRec oa_edgeColour;
    i32 oa_reserved2[2];
    i32 oa_edgePaintKind;       // compared with the fill kinds by the edge renderer
    i32 oa_edgePaint[OBJ_EDGE_PAINT_WORDS];   // initialised and copied only
    i32 oa_fillSoftness;        // object units
    i32 oa_fillOpacity;         // 0..255
    i32 oa_fillKind;            // ObjFillKind
    i32 oa_gradientAngle;       // tenths of a degree
    i32 oa_gradientCentreX, oa_gradientCentreY;   // per mille of the box
    i32 oa_rampFirst, oa_rampCount;
    ColorRec *oa_rampTable;     // owned, OBJ_RAMP_ENTRIES colours (kinds 5 and 7)
    ObjGradientPoint oa_points[OBJ_GRADIENT_POINTS];  // point 0: the solid colour too
    GradientMesh *oa_mesh;      // owned, transient
    i32 oa_bitmapFill;          // index in the bitmap-fill table; -1 none
    u32 oa_maskWord;            // masking and merge mode of a bitmap fill
    i32 oa_reserved3;
};

// ---- the object --------------------------------------------------------------
struct ObjRecord {
    u8 or_kind;                 // ObjKind
    u8 or_reflatten;            // rebuild the polygon list before display
    u8 or_selected;
    u8 or_glyphChar;            // a glyph's character; " " is never displayed
    i32 or_glyphBox[4];         // a glyph's box relative to its origin (text work)
    i32 or_displayBox[4];       // left, top, right, bottom in object space; left OBJ_BOX_UNSET: none
    i32 or_baseBox[4];          // the untransformed geometry's box
    void *or_geometry;          // owned: i32[4], ObjPath, ObjTextRecord or ObjList by kind
    ObjTransform *or_transform; // owned
    ObjAttributes *or_attr;     // owned
    ContourEntry *or_polygons;  // owned, transient; ended by a null pointer; points owned
    i32 or_transient0[2];       // not copied by duplication
    ObjRecord *or_prev, *or_next;
    i32 or_transient1;          // not copied by duplication
    u32 or_subFlags;            // OBJ_SUB_*
    i32 or_layer;               // id of its LayerRecord; members carry their parent's
};

// Geometry views by kind.
inline i32 *ObjBoxGeometry(ObjRecord *o) { return (i32 *)o->or_geometry; }
inline ObjPath *ObjPathOf(ObjRecord *o) { return (ObjPath *)o->or_geometry; }
inline ObjList *ObjMembers(ObjRecord *o) { return (ObjList *)o->or_geometry; }
inline ObjTextRecord *ObjTextOf(ObjRecord *o) { return (ObjTextRecord *)o->or_geometry; }

// ---- the world -----------------------------------------------------------------
// An object set: the objects, the undo copy and its rectangle.
struct ObjSet {
    ObjList os_objects;
    ObjList os_undo;
    i32 os_undoRect[4];         // object space
    i32 os_undoPresent;
};

struct LayerTable;

// Fields of the render into the image and the soft-edge and bitmap-fill
// passes (owned by the render work).
struct ObjRenderState {
    void *rs_stripBlock;        // image-memory block of the strip buffer (the display: of the fill's pixels)
    u8 *rs_bitmapPixels;        // prepared bitmap-fill pixels, null: none
    PolyRect rs_bitmapRect;     // their rectangle (pixels, inclusive)
    i32 rs_bitmapStride;        // bytes per row
    void *rs_words[18];
};

struct ObjWorld {
    PvHandle ow_overlayDC;      // view DC with the XOR pen during the router's paint overlay; else null
    i32 ow_lasso;               // the world holds lassos: outline view is forced
    i32 ow_feedbackSuspended;   // objects step aside for a raster command
    ObjSet ow_active;
    ObjSet ow_parkedDraw;       // the Draw objects while the lasso set is active
    ObjSet ow_parkedLasso;      // the lassos while the Draw set is active
    ObjList ow_removedLassos[2];
    i32 ow_removedState[6];
    PolyRect ow_clip;           // inclusive, window or image pixels: all that display touches
    i32 ow_renderIntoImage;     // 1 while rendering into the image rows
    i32 ow_outlineView;         // 1: XOR outlines instead of rendered objects
    LayerTable *ow_undoLayers;  // copy of the layer table taken with the undo lists
    ObjRenderState ow_render;
    i32 ow_supersample;         // 1 while the render mapping is scaled by 4
    ObjMapping ow_mapping;      // object-to-view and render mappings
    char ow_fileName[PV_MAX_PATH];
    char ow_savedFileName[PV_MAX_PATH];
    i32 ow_renderedIn;          // 1: a Draw window's rows hold rendered objects until its canvas is filled again
    // A lasso world's content flag word: a lasso world claims content for the
    // caption, the information box and Select All only when it is not 0. Its
    // lassos themselves are selections, not objects to name or save.
    i32 ow_lassoContent;
};

// ---- operations ----------------------------------------------------------------
// A new world (lasso 1: a lasso world, outline view forced), or null after
// reporting. Draw worlds start in outline view exactly when ObjectEditMode
// is 0.
ObjWorld *ObjWorldNew(u32 lasso);
// Makes the world one of lassos (1) or of Draw objects (0), as its window
// now is: a window made in Paint mode keeps its world when it turns to
// Draw mode. A change of kind sets the outline view as a new world of that
// kind has it; the objects stay.
void ObjWorldSetKind(ObjWorld *w, u32 lasso);
// Frees the world with every object of its three sets, the undo lists,
// the removed lassos and the undo layer table.
void ObjWorldFree(ObjWorld *w);

// A zero-filled object with a transform and default attributes
// (reflatten 1, display box unset), or null after reporting.
ObjRecord *ObjNew(void);
void ObjAttrInit(ObjAttributes *a);
// Copies the record; the ramp table of kinds 5 and 7 is copied, the mesh
// is not. 1, or 0 after reporting.
int  ObjAttrCopy(ObjAttributes *dst, const ObjAttributes *src);
void ObjAttrFreeBuffers(ObjAttributes *a);
void ObjAttrFree(ObjAttributes *a);

// Deep copy (unselected, no polygon list, reflatten 1), or null.
ObjRecord *ObjDuplicate(const ObjRecord *src);
void ObjFree(ObjRecord *o);
void ObjFreeGeometry(ObjRecord *o);
// Frees a path's nodes and the path record.
void ObjNodeGeometryFree(ObjPath *path);
void ObjPolyListFree(ContourEntry *list);

// Rectangles and ovals: the fixed square, the transform from it, sized and
// placed on the box. 1, or 0 after reporting.
int  ObjSetBoxGeometry(ObjRecord *o, const ObjRect *box);
// Curves: a copy of the nodes as the geometry. 1, or 0 after reporting.
int  ObjPathSet(ObjRecord *o, const ObjNode *nodes, i32 count);
// Composites: an empty member list. 1, or 0 after reporting.
int  ObjMembersSet(ObjRecord *o);

void ObjListAppend(ObjList *list, ObjRecord *o);
void ObjListUnlink(ObjList *list, ObjRecord *o);
void ObjListFree(ObjList *list);
// Links o in just above (after) or just below (before) n, which is in the list.
void ObjListInsertAfter(ObjList *list, ObjRecord *o, ObjRecord *n);
void ObjListInsertBefore(ObjList *list, ObjRecord *o, ObjRecord *n);
// Moves every object of `from` onto the end of `to`, in order.
void ObjListConcat(ObjList *to, ObjList *from);

// Sets the layer of the object, its members and its glyphs, at every depth.
void ObjSetLayer(ObjRecord *o, i32 layer);

// The drawing tools' node buffer: grows in whole steps of 256 nodes and
// never shrinks. 1, or 0 after reporting (the old buffer stays).
enum { OBJ_TOOL_NODE_STEP = 256 };
extern ObjNode *ObjToolNodes;
extern i32 ObjToolNodeCapacity;
int  ObjToolNodesReserve(i32 count);

// Test seam: the calling thread's nth allocation of the object records from
// now fails (0: none fails).
void ObjSetAllocFailure(int nth);
// Allocation of the object modules (zeroed), honouring the test seam.
void *ObjAlloc(size_t size);
