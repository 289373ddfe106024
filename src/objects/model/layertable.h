// objects/model/layertable.h - the layer tables of an image record and their operations.
//
// Objects lie on named layers. Each image record holds two tables: the
// first slot is the table in use (the one the objects' layer ids refer to,
// saved with the objects, copied by undo and edited by the Layers
// toolbox), the second a table of the same make that is swapped in when a
// window becomes a Draw window. Index 0 is the top layer (drawn last), the
// last index the bottom one; the list shows "%d:%s" with count - index.
//
// Usage:
//   1. LayerTablesCreate(record, 1) with the image's tables; (record, 0)
//      frees them.
//   2. Change a table with LayerAdd, LayerDelete, LayerTableMove,
//      LayerRename and LayerColumnClick; each keeps exactly one record
//      active and the active index naming it.
//   3. Changes the user makes are announced with LayerNotify (notices
//      7320-7325 to the frame, through LayerNoticeHook); a shown Layers
//      toolbox refills its list through LayerListHook.
//
// User-interface thread only.
#pragma once
#include "platform/pvbase.h"

struct VirtualImage;

enum { LAYER_NAME_MAX = 256 };

enum LayerFlags : u32 {
    LAYER_ACTIVE = 1,           // new objects join it
    LAYER_EDITABLE = 2,
    LAYER_VISIBLE = 4,
    LAYER_EDIT_WHEN_SHOWN = 8,  // the editable state kept while hidden
    LAYER_ALL = 15,
};

// Notices sent to the frame as commands.
enum LayerNotice {
    LAYER_NOTE_VISIBILITY = 7320,   // lParam: the layer's record
    LAYER_NOTE_ADDED = 7321,        // lParam: the record at index 0
    LAYER_NOTE_DELETED = 7322,      // lParam: the id; its objects go too
    LAYER_NOTE_DELETED_KEEP = 7323, // lParam: the id; its objects move to the active layer
    LAYER_NOTE_REORDERED = 7324,    // lParam: the record at index 0
    LAYER_NOTE_EDITABLE = 7325,     // lParam: the layer's record
};

struct LayerRecord {
    u32 lr_id;                      // unique in the table
    char lr_name[LAYER_NAME_MAX];   // NUL-terminated
    u32 lr_flags;                   // LayerFlags
};

struct LayerTable {
    i32 lt_count;                   // at least 1
    i32 lt_active;                  // index of the record with LAYER_ACTIVE
    LayerRecord *lt_records;        // lt_count records (the array may be larger)
};

// Both tables (on 1: each with the default layer; non-zero on success, 0
// when memory is short, whatever was made freed) or none (on 0).
int  LayerTablesCreate(VirtualImage *vi, int on);
// The same for the table in use only.
int  LayerTableCreate(VirtualImage *vi, int on);
// A table of one default layer, or null after reporting; and its release.
LayerTable *LayerTableNew(void);
void LayerTableFree(LayerTable *t);
// Puts a copy of the record at index 0; the new array, or null after
// reporting (the table unchanged).
LayerRecord *LayerTableAppend(LayerTable *t, const LayerRecord *record);
// Adds a layer on top (name null or empty: "<letters> Layer"); flags with
// LAYER_ACTIVE make it the active one. The new array or null.
LayerRecord *LayerAdd(VirtualImage *vi, const char *name, u32 flags);
// 1 when deleted; 0 for an index out of range or a single layer.
int  LayerDelete(VirtualImage *vi, i32 index);
// Moves the record at `from` to `to`; 1 when moved, 0 for -1 or equal.
int  LayerTableMove(LayerTable *t, i32 from, i32 to);
// Where a line dragged from `dragged` lands when dropped on line `line`
// (count: past the last line): just above the line it was dropped on, or
// last. -1 for no line.
i32  LayerDropTarget(i32 line, i32 count, i32 dragged);
// Copies the name (at most 255 characters) into the record at index.
void LayerRename(VirtualImage *vi, const char *name, i32 index);
// Applies a click at list x on the state columns of the record at index
// (columns of 15 pixels from x = 2: active, editable, visible). Returns
// the notice to send (7320, 7325) or 0; 1 when only the active layer
// changed.
int  LayerColumnClick(LayerTable *t, i32 index, i32 x);
// The list line of the record at index: "%d:%s" with count - index and
// the name.
void LayerLineText(const LayerTable *t, i32 index, char *out, size_t size);
i32  LayerIdAt(const VirtualImage *vi, i32 index);
i32  LayerIndexOf(const VirtualImage *vi, i32 id);
i32  LayerNextId(const VirtualImage *vi);
// The letters of an id (1 A ... 26 Z, 27 AA); the buffer is overwritten by
// the next call.
const char *LayerLetterName(i32 id);
// The table in use of a record, or null.
inline LayerTable *LayerTableOf(const VirtualImage *vi);

// Sends the notice to the frame: a pointer notice only for an index inside
// the table, an id notice only for an id other than -1.
void LayerNotify(VirtualImage *vi, int notice, i64 argument);
// Where notices go (the frame window's WM_COMMAND; null: nowhere).
typedef void (*LayerNoticeFn)(int notice, void *lParam);
extern LayerNoticeFn LayerNoticeHook;
// Refills a shown Layers toolbox from the record, selecting the line
// (null: no toolbox).
typedef void (*LayerListFn)(VirtualImage *vi, i32 selection);
extern LayerListFn LayerListHook;

#include "imagestore/vimage.h"
inline LayerTable *LayerTableOf(const VirtualImage *vi) { return vi ? vi->vi_layerTables[0] : nullptr; }
