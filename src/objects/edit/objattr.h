// objects/edit/objattr.h - the attribute setters: fill, edge and shadow records of the
// user interface (control ids, pixels, degrees) to and from the attributes
// of objects (codes, object units, tenths of a degree), and the commands
// that apply a style to every selected object.
//
// Usage:
//   1. A pick-up reads the current object into a settings record:
//      ObjGetFill, ObjGetEdgeStyle, ObjGetShadowStyle.
//   2. A style dialog edits the record.
//   3. A selection command (SelApplyFill .. SelApplyShadowStyle) takes an
//      undo checkpoint, writes the record into every selected object and
//      into its members at every depth, and redraws; when the checkpoint
//      fails it changes nothing.
//
// The records never point into an object: ObjGetFill copies a ramp table
// into the strip the fill setting owns, so deleting or refilling the
// object leaves the settings whole.
//
// User-interface thread only.
#pragma once
#include "platform/pvbase.h"
#include "objects/model/objrec.h"
#include "rastertools/rampdesc.h"
#include "shell/settings.h"

struct VirtualImage;

// ---- one object ----------------------------------------------------------------
// The masking control id and merge-mode id of a bitmap fill's mask word;
// answers the merge mode.
int  MaskModeToControlIds(u32 maskWord, int *controlId, int *mergeMode);
// The mask word of a masking control id and merge-mode id.
u32  ControlIdsToMaskWord(int controlId, int mergeMode);

// Writes the fill setting into the attributes. kind 6 bitmap (the chosen
// bitmap fill with the selection's masking), 1 solid (toolColour, when
// given), 0 none; any other kind takes the setting's type. 1, or 0 when
// the ramp table cannot be allocated (the attributes keep their old one).
int  ObjSetFill(const RampDescriptor *fill, ObjAttributes *a, int kind, i32 opacity, const ColorRec *toolColour);
// Reads the attributes' fill into the setting; a ramp table is copied
// into the setting's own strip. Always 1.
int  ObjGetFill(RampDescriptor *fill, const ObjAttributes *a);
// The strip ObjGetFill copies into when the setting has none.
extern ColorRec ObjAttrRampStrip[RAMP_TABLE_SIZE];

// Edge: the colour always; with colourOnly 0 the whole style too.
void ObjSetEdgeStyle(ObjRecord *o, const EdgeStyle *style, VirtualImage *vi, const ColorRec *colour, int colourOnly);
void ObjGetEdgeStyle(const ObjRecord *o, EdgeStyle *style, VirtualImage *vi);
void ObjSetShadowStyle(ObjRecord *o, const ShadowStyle *style, VirtualImage *vi);
void ObjGetShadowStyle(const ObjRecord *o, ShadowStyle *style, VirtualImage *vi);

// A bitmap fill in the object or any member; in any object of the world.
int  ObjHasBitmapFill(const ObjRecord *o);
int  ObjWorldHasBitmapFill(const VirtualImage *vi);

// ---- the selection -------------------------------------------------------------
// Each: 1 done, 0 nothing changed (no world, no selection or no checkpoint).
int  SelApplyFill(const RampDescriptor *fill, const ColorRec *toolColour, VirtualImage *vi);
int  SelSetFillColor(const ColorRec *colour, VirtualImage *vi);
int  SelClearFill(VirtualImage *vi);
int  SelSetBitmapFill(i32 index, VirtualImage *vi, int reload);
int  SelApplyEdgeStyle(const EdgeStyle *style, VirtualImage *vi, const ColorRec *colour, int colourOnly);
int  SelSetOpacity(i32 opacity, VirtualImage *vi);
int  SelSetSoftness(i32 softness, VirtualImage *vi);
int  SelApplyShadowStyle(const ShadowStyle *style, VirtualImage *vi);
